#pragma once
#include <cstdint>

// Milliseconds since the system started, as timeGetTime counts them; the count wraps after
// 49.7 days, so intervals are taken as unsigned differences.
using ClockFunction = uint32_t (*)();

// timeGetTime of the system's winmm.dll, loaded at the first call (the library imports no WinMM:
// the hook maps it into every program); GetTickCount when WinMM or its export is absent.
uint32_t SystemMilliseconds();

// GetTickCount: steps of 10 to 16 ms, but read in a few nanoseconds where timeGetTime takes
// about a hundred under Wine; for ages of about a second asked at every shader creation.
uint32_t TickMilliseconds();

// The clock the per-frame work reads: SystemMilliseconds unless a test put its own in place
// (and puts it back).
extern ClockFunction FrameClock;

// Milliseconds from since to now on the wrapping clock.
inline uint32_t MillisecondsSince(uint32_t since, uint32_t now) { return now - since; }

// A timer that fires when more than its period has passed since it last fired, and at its
// first check wherever the clock stands.
struct IntervalTimer {
    bool Started = false;
    uint32_t Last = 0;  // the clock when it last fired
};

// True, and the timer restarted at now, when it is due.
inline bool IntervalElapsed(IntervalTimer& timer, uint32_t now, uint32_t period) {
    if (timer.Started && MillisecondsSince(timer.Last, now) <= period) return false;
    timer.Started = true;
    timer.Last = now;
    return true;
}
