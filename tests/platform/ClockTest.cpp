// The game's clock and how long the message loop sleeps until a tick.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/sdl/SdlApplication.h"

namespace {

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

TEST(ClockTest, TicksStartAboveZeroAndCountMilliseconds)
{
    SdlClock clock;
    const uint32_t first = clock.TickCount();
    EXPECT_GE(first, 1000u);  // no tick is ever 0, which means "not set"
    EXPECT_LT(first, 1100u);
    const int64_t from = MonotonicNanoseconds();
    while (MonotonicNanoseconds() - from < 30000000) {
    }
    const uint32_t later = clock.TickCount();
    EXPECT_GE(later - first, 30u);
    EXPECT_LT(later - first, 1000u);
}

TEST(ClockTest, ATickAlreadyBegunIsNoTimeAway)
{
    SdlClock clock;
    const uint32_t now = clock.TickCount();
    EXPECT_EQ(clock.NanosecondsUntil(now), 0);
    EXPECT_EQ(clock.NanosecondsUntil(now - 1), 0);
    EXPECT_EQ(clock.NanosecondsUntil(now - 100000), 0);
}

// The time named runs to the tick's first nanosecond: a sleep for it wakes
// in the tick asked for, never before it and not a whole tick after it.
TEST(ClockTest, TheTimeToATickEndsWhereTheTickBegins)
{
    SdlClock clock;
    for (int ahead : {1, 2, 15, 33, 250}) {
        const uint32_t due = clock.TickCount() + static_cast<uint32_t>(ahead);
        const int64_t wait = clock.NanosecondsUntil(due);
        EXPECT_GT(wait, (ahead - 1) * int64_t{1000000}) << ahead << " ticks ahead";
        EXPECT_LE(wait, ahead * int64_t{1000000}) << ahead << " ticks ahead";
        const int64_t wake = MonotonicNanoseconds() + wait;
        while (MonotonicNanoseconds() < wake) {
        }
        EXPECT_GE(clock.TickCount(), due) << ahead << " ticks ahead";
        EXPECT_EQ(clock.NanosecondsUntil(due), 0) << ahead << " ticks ahead";
    }
}
