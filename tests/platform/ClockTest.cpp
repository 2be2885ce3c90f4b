/*
 * Measures a Deadline against a clock the test moves by hand, then checks that clock's units
 * against each other and that the system clock advances.
 */
#include "platform/Deadline.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

using ondrel::Deadline;
using ondrel::test::ManualClock;

TEST (Clock, ManualClockDrivesADeadlineWithoutWaiting)
{
    ManualClock clock;
    const Deadline sixSeconds (clock, 6000.0);
    EXPECT_FALSE (sixSeconds.expired());

    clock.advanceMillis (5999.5);
    EXPECT_FALSE (sixSeconds.expired());
    EXPECT_NEAR (sixSeconds.millisLeft(), 0.5, 1e-9);

    // 5999.5 and 0.5 make 6000 exactly: a deadline has expired at its limit, not only past it.
    clock.advanceMillis (0.5);
    EXPECT_TRUE (sixSeconds.expired());
}

TEST (Clock, ManualReadingsAgreeWithEachOther)
{
    ManualClock clock (1000000);
    // 2500 microseconds read as 2 whole milliseconds or 2.5; only currentTimeMillis includes the
    // start value.
    clock.advanceMicros (2500);
    EXPECT_EQ (clock.millisecondCounter(), 2u);
    EXPECT_DOUBLE_EQ (clock.millisecondCounterHiRes(), 2.5);
    EXPECT_EQ (clock.highResolutionTicks() * 1000 / clock.highResolutionTicksPerSecond(), 2);
    EXPECT_EQ (clock.currentTimeMillis(), 1000002);
}

TEST (Clock, SystemClockMovesForward)
{
    auto& clock = ondrel::Clock::system();
    const auto t0 = clock.millisecondCounterHiRes();
    juce::Thread::sleep (5);
    EXPECT_GT (clock.millisecondCounterHiRes(), t0);
    EXPECT_GT (clock.highResolutionTicksPerSecond(), 0);
    EXPECT_GT (clock.currentTimeMillis(), 1600000000000);
}
