#include "base/frame_clock.h"

#include <windows.h>

#include "base/system_library.h"

namespace {
using TimeGetTimeFn = DWORD(WINAPI*)();

TimeGetTimeFn LoadTimeGetTime() {
    return ExportOf<TimeGetTimeFn>(LoadSystemLibrary("winmm.dll"), "timeGetTime");
}
}  // namespace

ClockFunction FrameClock = SystemMilliseconds;

uint32_t SystemMilliseconds() {
    static const TimeGetTimeFn realTimeGetTime = LoadTimeGetTime();
    return realTimeGetTime ? realTimeGetTime() : GetTickCount();
}

uint32_t TickMilliseconds() { return GetTickCount(); }
