/*
 * Exercises the shared tempo and beat position in beatClock together with an ExternalClock that is
 * fed hand-made MIDI messages. Messages enter through handleMessage, which updates the clock's
 * ticks, measured tempo or time-code position. beatClock::advance then reads that clock for one
 * audio block and writes the shared tempo, tempo source, position and lock flag, which the tests
 * read back. Timestamps are passed in by hand in milliseconds, so nothing waits on real time.
 * Tests that feed messages call setPort first, because it chooses between beat clock and time code
 * and clears the current run.
 */
#include "engine/BeatClock.h"
#include "engine/ExternalClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel
{
namespace
{

// The clock member is new for each test, but the beatClock values outlive a test, so they are
// reset on both sides of it.
class BeatClockTest : public ::testing::Test
{
protected:
    void SetUp() override { beatClock::resetToDefaults(); }
    void TearDown() override { beatClock::resetToDefaults(); }

    // Sends one-byte messages only: 0xF8 tick, 0xFA start, 0xFB continue, 0xFC stop. Messages with
    // data bytes go to handleMessage directly.
    void send (juce::uint8 status, double now)
    {
        clock.handleMessage (juce::MidiMessage (status), now);
    }

    ExternalClock clock;
};

TEST_F (BeatClockTest, StartValues)
{
    EXPECT_EQ (beatClock::globalTempo().load(), 120.0f);
    EXPECT_EQ (beatClock::beatPosition().load(), 0.0);
    EXPECT_FALSE (beatClock::beatResync().load());
    EXPECT_TRUE (beatClock::beatClockLocked().load());
    EXPECT_EQ (beatClock::tempoSource().load(), 0);
    EXPECT_TRUE (beatClock::duckingEnabled().load());
    EXPECT_FALSE (beatClock::liveMode().load());
    EXPECT_FALSE (beatClock::pdcEnabled().load());
    EXPECT_EQ (beatClock::panLawDb().load(), -3.0f);
    EXPECT_EQ (clock.clockTempo.load(), 120.0f);
}

TEST_F (BeatClockTest, SetPortChoosesMode)
{
    // Only the leading "mtc:" is cut off; the colon inside "hw:2,0" stays, and chosenName keeps
    // the full text.
    clock.setPort ("mtc:hw:2,0");
    EXPECT_TRUE (clock.timeCode.load());
    EXPECT_EQ (clock.port, "hw:2,0");
    EXPECT_EQ (clock.chosenName, "mtc:hw:2,0");
    EXPECT_TRUE (clock.enabled.load());

    // The prefix is case-sensitive, so this is an ordinary port name in beat clock mode.
    clock.setPort ("MTC:x");
    EXPECT_FALSE (clock.timeCode.load());
    EXPECT_EQ (clock.port, "MTC:x");

    clock.setPort ("");
    EXPECT_FALSE (clock.enabled.load());
}

TEST_F (BeatClockTest, TempoFromTicksAfterTwelveIntervals)
{
    clock.setPort ("Clock In");
    // A marker value that differs from both the default and the measured 120, so a tempo published
    // too early would show.
    clock.clockTempo = 90.0f;
    // MIDI beat clock sends 24 ticks per quarter note, so one tick lasts 60000 / (24 × BPM) ms.
    const double interval = 60000.0 / (24.0 * 120.0);   // 20.8333 ms
    double now = 1000.0;

    send (0xF8, now);   // first tick: no interval yet

    for (int i = 1; i <= 12; ++i)
    {
        now += interval;
        send (0xF8, now);

        if (i < 12)
        {
            ASSERT_EQ (clock.clockTempo.load(), 90.0f) << "after interval " << i;
        }
    }

    EXPECT_NEAR (clock.clockTempo.load(), 120.0f, 1e-3f);

    // The measured tempo is only near 120, yet the comparison below can be exact because advance
    // rounds it to steps of 0.1 BPM.
    beatClock::advance (clock, 480, 48000.0, now + 1.0);
    EXPECT_EQ (beatClock::globalTempo().load(), 120.0f);
    EXPECT_EQ (beatClock::tempoSource().load(), 2);
}

// A rejected measurement shows as the untouched defaults, tempo 120 and source 0.
struct TempoRow
{
    float measured;
    float expectedTempo;
    int expectedSource;
};

class ClockTempoSteps : public BeatClockTest, public ::testing::WithParamInterface<TempoRow> {};

TEST_P (ClockTempoSteps, TempoInSteps)
{
    const auto row = GetParam();
    clock.setPort ("Clock In");
    send (0xF8, 100.0);            // fresh
    // Written after the tick, which makes the clock fresh but yields no interval and so cannot
    // replace this value. At 110 ms the tick is 10 ms old.
    clock.clockTempo = row.measured;
    beatClock::advance (clock, 480, 48000.0, 110.0);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), row.expectedTempo);
    EXPECT_EQ (beatClock::tempoSource().load(), row.expectedSource);
}

// 119.96 rounds to the default 120.0, so there only source 2 proves the tempo was taken. 300.0 is
// accepted, which makes the upper limit inclusive.
INSTANTIATE_TEST_SUITE_P (Rows, ClockTempoSteps, ::testing::Values (
    TempoRow { 119.96f, 120.0f, 2 },
    TempoRow { 97.34f, 97.3f, 2 },
    TempoRow { 29.9f, 120.0f, 0 },      // out of range: ignored
    TempoRow { 300.5f, 120.0f, 0 },
    TempoRow { 300.0f, 300.0f, 2 }));

TEST_F (BeatClockTest, StaleClockLeavesTempo)
{
    clock.setPort ("Clock In");
    send (0xF8, 100.0);
    // 100 BPM is within the accepted range, so it is the age of the tick that keeps it from being
    // adopted.
    clock.clockTempo = 100.0f;
    beatClock::advance (clock, 480, 48000.0, 700.0);   // 600 ms later: not fresh
    EXPECT_EQ (beatClock::globalTempo().load(), 120.0f);
    EXPECT_FALSE (beatClock::beatClockLocked().load());
}

TEST_F (BeatClockTest, IntervalsOutsideWindowAreNotMeasured)
{
    clock.setPort ("Clock In");
    send (0xFA, 0.0);
    double now = 10.0;
    send (0xF8, now);
    // Taken as tick intervals, 4 ms would mean 625 BPM and 500 ms would mean 5 BPM. Neither enters
    // the average, but the song position still moves.
    send (0xF8, now += 4.0);     // 4 ms: too short
    send (0xF8, now += 500.0);   // 500 ms: too long
    EXPECT_EQ (clock.count.load(), 0);
    EXPECT_EQ (clock.ticks.load(), 3);   // still ticks
}

TEST_F (BeatClockTest, StartTicksAndSongPosition)
{
    clock.setPort ("Clock In");
    const double interval = 60000.0 / (24.0 * 120.0);
    double now = 1000.0;
    send (0xFA, now);

    for (int i = 0; i < 48; ++i)
        send (0xF8, now += interval);

    EXPECT_EQ (clock.ticks.load(), 48);

    // Locked, position = ticks / 24 plus the fraction of the current tick.
    beatClock::advance (clock, 1, 48000.0, now + interval / 2.0);
    // 48 ticks are 2 beats, and half an interval adds 0.5 / 24, giving about 2.0208. The
    // one-sample block adds almost nothing by itself.
    EXPECT_TRUE (beatClock::beatClockLocked().load());
    EXPECT_NEAR (beatClock::beatPosition().load(), 2.0 + 0.5 / 24.0, 1e-6);   // jump (> 0.25 beats)

    // Song position counts sixteenths, low data byte first: 16 sixteenths × 6 ticks = 96.
    clock.handleMessage (juce::MidiMessage (0xF2, 16, 0), now);
    EXPECT_EQ (clock.ticks.load(), 96);
}

TEST_F (BeatClockTest, ClocksWithoutStartDoNotLock)
{
    clock.setPort ("Clock In");
    // A non-zero start makes the move to the clock's position visible.
    beatClock::beatPosition() = 3.0;
    double now = 1000.0;

    for (int i = 0; i < 5; ++i)
        send (0xF8, now += 20.0);

    EXPECT_EQ (clock.ticks.load(), 0);
    beatClock::advance (clock, 480, 48000.0, now);
    EXPECT_FALSE (beatClock::beatClockLocked().load());
    EXPECT_EQ (beatClock::beatPosition().load(), 0.0);   // stands at the clock's position

    // A further block leaves the position at 0: with an external clock enabled, advance does not
    // fall back to free running.
    beatClock::advance (clock, 480, 48000.0, now + 5.0);
    EXPECT_EQ (beatClock::beatPosition().load(), 0.0);
}

TEST_F (BeatClockTest, LockedClockGlidesWhenClose)
{
    clock.setPort ("Clock In");
    double now = 1000.0;
    send (0xFA, now);
    send (0xF8, now += 20.0);
    beatClock::beatPosition() = 0.0;
    // Target 1/24 (one tick, fraction 0), expected 120/60 × 480/48000 = 0.02.
    beatClock::advance (clock, 480, 48000.0, now);
    // The gap of about 0.0217 beats is under 0.25, so the position covers 15 % of it and lands
    // near 0.02325 instead of jumping.
    const double expected = 0.02, target = 1.0 / 24.0;
    EXPECT_NEAR (beatClock::beatPosition().load(), expected + 0.15 * (target - expected), 1e-9);
}

TEST_F (BeatClockTest, QuarterFramesGivePosition)
{
    clock.setPort ("mtc:port");
    // 01:02:03 frame 10 at 25 fps: rate code 1.
    const int hours = 1, minutes = 2, seconds = 3, frames = 10, rateCode = 1;
    // Each quarter frame carries four bits, low half before high half. The last one shares its
    // bits between the top hour bit and the rate code, here 1 << 1 = 2.
    const int values[8] = { frames & 15, frames >> 4, seconds & 15, seconds >> 4,
                            minutes & 15, minutes >> 4, hours & 15, ((hours >> 4) & 1) | (rateCode << 1) };

    for (int t = 0; t < 8; ++t)
        clock.handleMessage (juce::MidiMessage (0xF1, (t << 4) | values[t]), 500.0 + t);

    // Two frames are added to the decoded ten, since eight quarter frames take two frames to
    // arrive: 3723 + 12 / 25 = 3723.48 s, valid at the time of the eighth message.
    EXPECT_NEAR (clock.position.load(), 3600.0 + 120.0 + 3.0 + 12.0 / 25.0, 1e-9);
    EXPECT_EQ (clock.positionTime.load(), 507.0);
    EXPECT_TRUE (clock.isLocked (507.0 + 100.0));
    EXPECT_FALSE (clock.isLocked (507.0 + 250.0));
}

TEST_F (BeatClockTest, FullFrameMessage)
{
    clock.setPort ("mtc:port");
    const juce::uint8 sysex[] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x00, 0x00, 0x0F, 0xF7 };
    clock.handleMessage (juce::MidiMessage (sysex, (int) sizeof (sysex)), 900.0);
    // hr 0x61: rate code 3 (30 fps), hour 1; 15 frames.
    EXPECT_NEAR (clock.position.load(), 3600.0 + 15.0 / 30.0, 1e-9);
    EXPECT_EQ (clock.positionTime.load(), 900.0);
    // A full frame sets the position without counting as a running signal. It also gets no
    // two-frame correction, as the whole time arrives at once.
    EXPECT_EQ (clock.lastMessageTime.load(), 0.0);
}

TEST_F (BeatClockTest, TimeCodeTargetAddsElapsedTime)
{
    clock.setPort ("mtc:port");
    // Position is in seconds, the two times in milliseconds. positionTime is the base for the
    // elapsed time, lastMessageTime decides freshness.
    clock.position = 30.0;
    clock.positionTime = 1000.0;
    clock.lastMessageTime = 1000.0;
    beatClock::advance (clock, 480, 48000.0, 1100.0);
    // Locked; target = 120 × 30.1 / 60 = 60.2 beats: a jump.
    EXPECT_TRUE (beatClock::beatClockLocked().load());
    EXPECT_NEAR (beatClock::beatPosition().load(), 60.2, 1e-9);
    EXPECT_EQ (beatClock::tempoSource().load(), 0);   // time code never sets the tempo
}

TEST_F (BeatClockTest, BeatClockMessagesIgnoredInTimeCodeMode)
{
    clock.setPort ("mtc:port");
    send (0xFA, 10.0);
    send (0xF8, 20.0);
    EXPECT_FALSE (clock.running.load());
    EXPECT_EQ (clock.lastMessageTime.load(), 0.0);
}

TEST_F (BeatClockTest, InternalClockAdvanceAndFold)
{
    beatClock::advance (clock, 480, 48000.0, 0.0);
    EXPECT_NEAR (beatClock::beatPosition().load(), 0.02, 1e-12);

    // The step passes one million beats, and the result comes out folded by 1024: 1000000.01
    // becomes 576.01. A whole number of beats is removed, so the phase within the beat survives.
    beatClock::beatPosition() = 1000000.0 - 0.01;
    beatClock::advance (clock, 480, 48000.0, 0.0);
    EXPECT_NEAR (beatClock::beatPosition().load(), std::fmod (1000000.01, 1024.0), 1e-6);

    // A block without samples or without a sample rate must leave the position alone; a zero rate
    // would otherwise be a divisor.
    beatClock::advance (clock, 0, 48000.0, 0.0);
    beatClock::advance (clock, 480, 0.0, 0.0);
    EXPECT_NEAR (beatClock::beatPosition().load(), std::fmod (1000000.01, 1024.0), 1e-6);
}

TEST_F (BeatClockTest, ResyncRestartsFromZero)
{
    beatClock::beatPosition() = 17.5;
    beatClock::beatResync() = true;
    beatClock::advance (clock, 480, 48000.0, 0.0);
    // The position is zeroed before the block's own 0.02 beats are added, and the request is used
    // up.
    EXPECT_NEAR (beatClock::beatPosition().load(), 0.02, 1e-12);
    EXPECT_FALSE (beatClock::beatResync().load());
}

TEST_F (BeatClockTest, SetPortResetsTheRunButKeepsTempoAndPosition)
{
    clock.setPort ("Clock In");
    double now = 1000.0;
    send (0xFA, now);

    for (int i = 0; i < 14; ++i)
        send (0xF8, now += 25.0);   // 100 BPM

    // Beat clock ticks do not write this time-code field, so it is planted by hand to see whether
    // setPort keeps it.
    clock.position = 12.5;
    ASSERT_TRUE (clock.running.load());
    ASSERT_EQ (clock.ticks.load(), 14);
    ASSERT_NEAR (clock.clockTempo.load(), 100.0f, 1e-3f);

    clock.setPort ("Other In");
    EXPECT_FALSE (clock.running.load());
    EXPECT_EQ (clock.ticks.load(), 0);
    EXPECT_EQ (clock.lastMessageTime.load(), 0.0);
    EXPECT_EQ (clock.count.load(), 0);
    EXPECT_EQ (clock.writePosition.load(), 0);
    EXPECT_NEAR (clock.clockTempo.load(), 100.0f, 1e-3f);   // kept
    EXPECT_EQ (clock.position.load(), 12.5);                 // kept
    // Asked at the very time of the last tick, so the reset is what makes the clock stale.
    EXPECT_FALSE (clock.isFresh (now));
}

TEST_F (BeatClockTest, TempoIsTheMeanOfTheLatest48Intervals)
{
    clock.setPort ("Clock In");
    double now = 1000.0;
    send (0xF8, now);

    // 48 intervals at 120 BPM, then 24 at 100 BPM: the ring holds 24 of each.
    for (int i = 0; i < 48; ++i)
        send (0xF8, now += 60000.0 / (24.0 * 120.0));

    EXPECT_NEAR (clock.clockTempo.load(), 120.0f, 1e-3f);

    for (int i = 0; i < 24; ++i)
        send (0xF8, now += 25.0);

    EXPECT_EQ (clock.count.load(), 48);
    // 72 intervals went into 48 places, so the write index has wrapped to 72 − 48 = 24.
    EXPECT_EQ (clock.writePosition.load(), 24);
    // Intervals are averaged, not tempos: (500 + 600) / 48 = 22.917 ms gives 109.09 BPM, whereas
    // the mean of the two tempos would be 110.
    const double mean = (24.0 * 60000.0 / (24.0 * 120.0) + 24.0 * 25.0) / 48.0;
    EXPECT_NEAR (clock.clockTempo.load(), (float) (60000.0 / (24.0 * mean)), 1e-3f);
}

TEST_F (BeatClockTest, StopHoldsTheTicksAndContinueCarriesOn)
{
    clock.setPort ("Clock In");
    double now = 1000.0;
    send (0xFA, now);

    for (int i = 0; i < 30; ++i)
        send (0xF8, now += 20.0);

    send (0xFC, now);
    send (0xF8, now += 20.0);          // stopped: no tick counted
    EXPECT_EQ (clock.ticks.load(), 30);
    // The tick just received is recent, but a lock also needs the clock to be running.
    EXPECT_FALSE (clock.isLocked (now));

    // Stopped and unlocked: the position stands at ticks / 24 without the tick fraction.
    beatClock::advance (clock, 480, 48000.0, now + 10.0);
    EXPECT_FALSE (beatClock::beatClockLocked().load());
    EXPECT_DOUBLE_EQ (beatClock::beatPosition().load(), 30.0 / 24.0);

    // The second data byte counts 128 each, so 128 sixteenths × 6 ticks = 768.
    clock.handleMessage (juce::MidiMessage (0xF2, 0, 1), now);   // song position 128 sixteenths
    EXPECT_EQ (clock.ticks.load(), 768);

    // Continue keeps the ticks set by the song position, so the next tick makes 769.
    send (0xFB, now);
    send (0xF8, now += 20.0);
    EXPECT_EQ (clock.ticks.load(), 769);
    EXPECT_TRUE (clock.isLocked (now));
}

struct FrameRateRow
{
    int code;
    double fps;
};

class QuarterFrameRates : public BeatClockTest, public ::testing::WithParamInterface<FrameRateRow> {};

TEST_P (QuarterFrameRates, RateCodeGivesFramesPerSecond)
{
    clock.setPort ("mtc:port");
    const int frames = 5;
    // Only the frame and rate pieces are non-zero, so the position is just (5 + 2) / fps.
    const int values[8] = { frames & 15, frames >> 4, 0, 0, 0, 0, 0, GetParam().code << 1 };

    for (int t = 0; t < 8; ++t)
        clock.handleMessage (juce::MidiMessage (0xF1, (t << 4) | values[t]), 100.0 + t);

    EXPECT_NEAR (clock.position.load(), (frames + 2) / GetParam().fps, 1e-12);

    // The same code in a full frame: hours in the low five bits, the rate above them.
    const juce::uint8 sysex[] = { 0xF0, 0x7F, 0x01, 0x01, 0x01, (juce::uint8) ((GetParam().code << 5) | 2),
                                  0x03, 0x04, (juce::uint8) frames, 0xF7 };
    // The device byte is 0x01 here and 0x7F in FullFrameMessage; both are accepted.
    clock.handleMessage (juce::MidiMessage (sysex, (int) sizeof (sysex)), 200.0);
    // Hours, minutes and seconds count as real seconds even at 29.97; only the frames are divided
    // by the rate.
    EXPECT_NEAR (clock.position.load(), 2 * 3600.0 + 3 * 60.0 + 4.0 + frames / GetParam().fps, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (Rows, QuarterFrameRates, ::testing::Values (
    FrameRateRow { 0, 24.0 }, FrameRateRow { 1, 25.0 }, FrameRateRow { 2, 29.97 }, FrameRateRow { 3, 30.0 }));

TEST_F (BeatClockTest, ShortSysExIsNoFullFrame)
{
    clock.setPort ("mtc:port");
    clock.position = 7.0;
    // Nine bytes, one short of a full frame, so the planted 7.0 must survive.
    const juce::uint8 shortSysex[] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0xF7 };
    clock.handleMessage (juce::MidiMessage (shortSysex, (int) sizeof (shortSysex)), 100.0);
    EXPECT_EQ (clock.position.load(), 7.0);
}

TEST_F (BeatClockTest, StaleTimeCodeStandsAtItsPosition)
{
    clock.setPort ("mtc:port");
    clock.position = 30.0;
    clock.positionTime = 1000.0;
    clock.lastMessageTime = 1000.0;
    beatClock::beatPosition() = 5.0;

    // 250 ms after the last quarter frame the clock is stale: unlocked, no elapsed time added.
    beatClock::advance (clock, 480, 48000.0, 1250.0);
    EXPECT_FALSE (beatClock::beatClockLocked().load());
    EXPECT_DOUBLE_EQ (beatClock::beatPosition().load(), 120.0 * 30.0 / 60.0);

    // Fresh again but 400 ms after the position was set: the elapsed time is clamped to 0.25 s.
    clock.lastMessageTime = 1390.0;
    // The last message is 10 ms old while positionTime is still 1000, so freshness and elapsed
    // time are judged separately.
    beatClock::advance (clock, 480, 48000.0, 1400.0);
    EXPECT_TRUE (beatClock::beatClockLocked().load());
    EXPECT_NEAR (beatClock::beatPosition().load(), 120.0 * 30.25 / 60.0, 1e-9);   // a jump: 0.48 beats off
}

TEST_F (BeatClockTest, LockedClockJumpsWhenFarAndEnabledClockNeverAdvancesFreely)
{
    clock.setPort ("Clock In");
    double now = 1000.0;
    send (0xFA, now);
    send (0xF8, now += 20.0);
    beatClock::beatPosition() = 10.0;
    // The resync must not zero the position first: expected would then be 0.02, close enough to
    // glide to about 0.02325 instead of jumping to 1 / 24.
    beatClock::beatResync() = true;
    beatClock::advance (clock, 480, 48000.0, now);
    EXPECT_DOUBLE_EQ (beatClock::beatPosition().load(), 1.0 / 24.0);   // |target − expected| > 0.25
    EXPECT_FALSE (beatClock::beatResync().load());                      // cleared by the external clock too
}

} // namespace
} // namespace ondrel
