/*
 * Checks when the shared transport flag counts as running. It runs with the internal clock,
 * follows start, continue and stop messages of an external beat clock, and follows the lock in
 * time code mode. Times are passed in as milliseconds, so the tests never wait.
 */
#include "engine/BeatClock.h"
#include "engine/ExternalClock.h"

#include <gtest/gtest.h>

namespace ondrel
{
namespace
{

class TransportRunningTest : public ::testing::Test
{
protected:
    // The flag outlives the fixture, so it is reset on both sides of each test.
    void SetUp() override { beatClock::resetToDefaults(); }
    void TearDown() override { beatClock::resetToDefaults(); }

    void send (juce::uint8 status, double now) { clock.handleMessage (juce::MidiMessage (status), now); }
    bool running() const { return beatClock::transportRunning().load(); }
    // One block of 480 frames at 48000 Hz, which is 10 ms.
    void advance (double now) { beatClock::advance (clock, 480, 48000.0, now); }

    ExternalClock clock;
};

TEST_F (TransportRunningTest, RunsWithTheInternalClock)
{
    EXPECT_TRUE (running());

    // Cleared by hand so that the advance has something to set again.
    beatClock::transportRunning().store (false);
    advance (1000.0);
    EXPECT_TRUE (running()) << "the internal clock always runs";

    beatClock::transportRunning().store (false);
    beatClock::resetToDefaults();
    EXPECT_TRUE (running());
}

TEST_F (TransportRunningTest, FollowsStartContinueAndStopOfTheExternalBeatClock)
{
    clock.setPort ("Clock In");
    EXPECT_FALSE (running()) << "an external clock starts stopped";

    send (0xFA, 1000.0);
    EXPECT_TRUE (running()) << "start";
    send (0xFC, 1010.0);
    EXPECT_FALSE (running()) << "stop";
    advance (1011.0);
    EXPECT_FALSE (running()) << "the block advance keeps the stopped state";
    send (0xFB, 1020.0);
    EXPECT_TRUE (running()) << "continue";
    advance (1021.0);
    EXPECT_TRUE (running());

    clock.setPort ("");
    EXPECT_TRUE (running()) << "back on the internal clock";
}

TEST_F (TransportRunningTest, StopFromADisabledClockChangesNothing)
{
    // No port was set, so the clock is disabled and its stop must not reach the flag.
    send (0xFC, 1000.0);
    EXPECT_TRUE (running());
}

TEST_F (TransportRunningTest, FollowsTheLockInTimeCodeMode)
{
    clock.setPort ("mtc:hw:1,0");
    EXPECT_FALSE (running());

    // One full-frame message: fresh for 250 ms, so locked.
    const juce::uint8 fullFrame[] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0xF7 };
    clock.handleMessage (juce::MidiMessage (fullFrame, (int) sizeof (fullFrame)), 1000.0);
    const juce::uint8 quarterFrame[] = { 0xF1, 0x00 };
    clock.handleMessage (juce::MidiMessage (quarterFrame, 2), 1000.0);
    advance (1010.0);
    EXPECT_TRUE (running()) << "locked";

    // 1000 ms after the last message is well past the 250 ms limit; the advance at 1010 was within
    // it.
    advance (2000.0);
    EXPECT_FALSE (running()) << "no message for a second: the lock and the transport are lost";
}

} // namespace
} // namespace ondrel
