#include "base/frame_clock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

// The clock the per-frame work reads by default is the system's millisecond count.
TEST(FrameClock, CountsTheSystemsMilliseconds) {
    ASSERT_EQ(FrameClock, SystemMilliseconds);
    uint32_t before = SystemMilliseconds();
    uint32_t ticks = GetTickCount();
    Sleep(50);
    uint32_t elapsed = MillisecondsSince(before, SystemMilliseconds());
    EXPECT_GE(elapsed, 40u);
    EXPECT_LT(elapsed, 5000u);
    // Both count from the system's start.
    const int32_t drift = static_cast<int32_t>(before - ticks);
    EXPECT_LT(std::abs(drift), 1000) << before << " against " << ticks;
}
