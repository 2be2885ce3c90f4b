/*
 * Tests what SamplePads renders and how MIDI starts it, with samples built in memory so that each
 * output value can be computed by hand. A hit is a level stored in a pad's atomic trigger, either
 * by the test or by handleMidi, and the next rendered block consumes it and starts the voice.
 * Voices, fades and the master ramp carry over from one render call to the next, so the number of
 * blocks run before a check matters. The manual clock drives only the time between controller
 * messages, and rendering does not advance it.
 */
#include "PadTestFiles.h"

#include "AllocationCounter.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::ManualClock;

/** A sample made in memory: `frames` frames of a constant (or of a ramp 0, 1, 2, ... × step). */
std::shared_ptr<PadSample> makeSample (int frames, float value, double rate = 48000.0, float rampStep = 0.0f)
{
    auto s = std::make_shared<PadSample>();
    s->left.resize ((size_t) frames);
    // A rampStep other than 0 takes precedence, and value is then ignored.
    for (int i = 0; i < frames; ++i)
        s->left[(size_t) i] = rampStep != 0.0f ? rampStep * (float) i : value;
    s->right = s->left;
    // The length is a field of its own and has to agree with both vectors, since the player is
    // given no other frame count.
    s->length = frames;
    s->sampleRate = rate;
    return s;
}

// Normalizing is off by default here, so samples play at the values given to them unless a test
// turns it on.
class PadPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pads.normalize = false;
        // Starts away from 0. The case of a clock still at 0 has a test of its own below.
        clock.setMillis (1000.0);
    }

    // Installs a sample directly, without a file, a decoder or a computed normalize gain.
    void put (int pad, std::shared_ptr<PadSample> s)
    {
        pads.installSample (pad, std::move (s));
    }

    // Successive calls continue the same voices. One default block is 128 samples, longer than
    // both the 64-sample fade and the 96-sample rise.
    test::Rendered run (int blocks, int n = 128, double rate = 48000.0) { return test::renderPads (pads, blocks, n, rate); }

    static juce::MidiMessage noteOn (int note, int velocity) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    static juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }

    ManualClock clock;
    SamplePads pads { clock };
};

//==============================================================================
TEST_F (PadPlayback, A441SampleOnA48kDeviceStepsBy091875AndRisesOver96Samples)
{
    // The step is 44100 / 48000 = 0.91875 frames. Because each frame's value is proportional to
    // its index, the output shows the position being read, and interpolation between frames adds
    // no error to the formula below.
    put (0, makeSample (44100, 0.0f, 44100.0, 1.0f / 65536.0f));   // value i / 65536 at frame i
    pads.setPadGain (0, -6.0f);
    const float g = pads.pads[0].gain.load();
    pads.pads[0].trigger = 1.0f;
    const auto out = run (2);

    EXPECT_EQ (out.left[0], 0.0f);
    for (int k = 1; k < 256; ++k)
    {
        const double position = k * 0.91875;
        const float value = (float) (position / 65536.0);
        // The rise goes from 0 at the first sample to full level at sample 96, so at k = 48 the
        // value is halved.
        const float head = std::min ((float) k / 96.0f, 1.0f);
        ASSERT_NEAR (out.left[(size_t) k], value * head * g, 1e-7f) << k;
    }
    // After 256 samples the voice stands at frame 235.2. The fraction is kept between blocks,
    // otherwise each block border would shift the pitch slightly.
    EXPECT_NEAR (pads.pads[0].position, 256 * 0.91875, 1e-9);
    EXPECT_EQ (out.left, out.right);
}

TEST_F (PadPlayback, ARetriggerFadesTheOldSoundOver64SamplesUnderTheNewRamp)
{
    put (0, makeSample (48000, 0.5f));
    pads.pads[0].trigger = 1.0f;
    // 256 samples take the voice past its rise, so the fade starts from the full 0.5.
    run (2);
    const float last = pads.pads[0].lastLeft;
    ASSERT_FLOAT_EQ (last, 0.5f);

    pads.pads[0].trigger = 1.0f;
    const auto out = run (1);
    for (int k = 0; k < 128; ++k)
    {
        // The old sound is not read on: its last value is held and faded in a straight line while
        // the new voice rises from 0. At k = 0 the sum is 0.5 + 0, so there is no jump, and at k =
        // 32 it is 0.25 + 0.1667.
        const float fade = k < 64 ? (float) (64 - k) / 64.0f * last : 0.0f;
        const float rise = std::min ((float) k / 96.0f, 1.0f) * 0.5f;
        ASSERT_NEAR (out.left[(size_t) k], fade + rise, 1e-6f) << k;
    }
    EXPECT_NEAR (pads.pads[0].level.load(), 0.5f, 1e-6f);   // the fade's first sample, with the voice's 0
}

TEST_F (PadPlayback, StopAllAndAHitInOneBlockLetTheHitSoundAndAChokeFadesItsGroup)
{
    for (int i : { 0, 1, 2 })
        put (i, makeSample (48000, 0.25f));
    pads.pads[1].choke = 2;
    pads.pads[2].choke = 2;
    pads.pads[0].trigger = 1.0f;
    pads.pads[1].trigger = 1.0f;
    run (2);

    pads.stopAllRequest = true;
    // The stop request and the hit reach the same block. The stop has to be applied first, or it
    // would silence the new hit too.
    pads.pads[0].trigger = 1.0f;
    run (1);
    EXPECT_TRUE (pads.pads[0].playing.load());    // hit in the stop-all block: it sounds
    EXPECT_FALSE (pads.pads[1].playing.load());   // stopped, fading
    // The block clears the request, so later blocks do not stop the voices again.
    EXPECT_FALSE (pads.stopAllRequest.load());

    pads.pads[1].trigger = 1.0f;
    run (2);
    pads.pads[2].trigger = 1.0f;
    run (1);
    EXPECT_FALSE (pads.pads[1].playing.load());   // choked by pad 3 of its group
    EXPECT_GT (pads.pads[1].level.load(), 0.0f);  // its fade sounded
    EXPECT_TRUE (pads.pads[2].playing.load());
    EXPECT_TRUE (pads.pads[0].playing.load());    // group 0 is no group

    // Choking acts on pads that were not hit in the same block. Otherwise the result of a double
    // hit would depend on the order of the pads.
    pads.pads[1].trigger = 1.0f;   // two pads of one group hit together both sound
    pads.pads[2].trigger = 1.0f;
    run (1);
    EXPECT_TRUE (pads.pads[1].playing.load());
    EXPECT_TRUE (pads.pads[2].playing.load());
}

TEST_F (PadPlayback, OnlyAPadOfTheSameChokeGroupCutsAPlayingPad)
{
    struct Row { int first, second; bool cut; };
    // A pad is cut only when both groups are equal and not 0. The last two rows check that a 0 on
    // either side neither cuts nor is cut.
    const Row rows[] = { { 0, 0, false },   // no group: two pads sound together
                         { 1, 1, true }, { 1, 2, false }, { 0, 3, false }, { 3, 0, false } };
    for (const auto& row : rows)
    {
        // A new bank for each row keeps voices and groups of the previous row out of the sum
        // measured below.
        SamplePads bank { clock };
        bank.normalize = false;
        bank.installSample (4, makeSample (48000, 0.25f));
        bank.installSample (9, makeSample (48000, 0.25f));
        bank.pads[4].choke = row.first;
        bank.pads[9].choke = row.second;

        bank.pads[4].trigger = 1.0f;
        test::renderPads (bank, 2, 128, 48000.0);
        ASSERT_TRUE (bank.pads[4].playing.load());

        bank.pads[9].trigger = 1.0f;
        // After 256 samples the choked pad's fade is over and the new pad has finished its rise,
        // so the last sample is a steady 0.25 or 0.5.
        const auto out = test::renderPads (bank, 2, 128, 48000.0);
        const auto what = ::testing::Message() << "groups " << row.first << " then " << row.second;
        EXPECT_EQ (bank.pads[4].playing.load(), ! row.cut) << what;
        EXPECT_TRUE (bank.pads[9].playing.load()) << what;
        EXPECT_NEAR (out.left.back(), row.cut ? 0.25f : 0.5f, 1e-6f) << what;   // heard: one pad, or both
    }
}

TEST_F (PadPlayback, EmptyPadsShortRegionsAndSwappedSamplesMakeNoSound)
{
    // The trigger is cleared even though there is nothing to play. Left standing, it would start
    // the pad by itself once a sample was installed.
    pads.pads[3].trigger = 1.0f;
    auto out = run (1);
    EXPECT_EQ (pads.pads[3].trigger.load(), 0.0f);   // consumed
    EXPECT_FALSE (pads.pads[3].playing.load());

    put (4, makeSample (1000, 0.5f));
    // The region covers frames 500 to 501. A voice ends one frame before its region does, at 500,
    // which is where this one would start, so it never sounds.
    pads.setStartEnd (4, 0.5f, 0.5f);   // 0.5 .. 0.501: one frame
    pads.pads[4].trigger = 1.0f;
    out = run (1);
    EXPECT_FALSE (pads.pads[4].playing.load());
    for (auto v : out.left)
        ASSERT_EQ (v, 0.0f);

    put (5, makeSample (48000, 0.5f));
    pads.pads[5].trigger = 1.0f;
    run (2);
    // The playing voice does not travel with its sample: pad 6 holds the sample now and is silent
    // as well.
    pads.swapPads (5, 6);
    out = run (1);
    EXPECT_FALSE (pads.pads[5].playing.load());
    for (auto v : out.left)
        ASSERT_EQ (v, 0.0f);   // stopped without a fade
}

TEST_F (PadPlayback, AVoiceEndsWithA96SampleFall)
{
    put (0, makeSample (1000, 0.5f));
    pads.pads[0].trigger = 1.0f;
    // 1280 samples are more than the 1000 frames, so the voice reaches its end within this render.
    const auto out = run (10);
    EXPECT_FALSE (pads.pads[0].playing.load());
    // The voice ends at position endPos - 1 = 999: 999 frames sounded, the last ones falling.
    EXPECT_NEAR (out.left[998], 0.5f * 2.0f / 96.0f, 1e-6f);
    // The fall is the distance to the region's end divided by 96, held to 1. At sample 950 that is
    // 50 / 96, and it first drops below 1 at sample 905.
    EXPECT_NEAR (out.left[950], 0.5f * 50.0f / 96.0f, 1e-6f);
    EXPECT_EQ (out.left[999], 0.0f);
}

TEST_F (PadPlayback, TheMasterRampsAcrossOneBlockAndLeavesSamplesAloneAt0dB)
{
    put (0, makeSample (48000, 0.5f));
    pads.pads[0].trigger = 1.0f;
    auto out = run (2);
    // An exact comparison: at 0 dB the master must not alter even the last bit.
    EXPECT_EQ (out.left[200], 0.5f);   // untouched at 0 dB

    pads.setMasterGain (-6.0f);
    const float target = pads.masterGain.load();
    out = run (1);
    const float step = (target - 1.0f) / 128.0f;
    // The first sample already takes one step and the last reaches the target, hence k + 1.
    // Towards 0.5012 the step is about -0.0039, so the gain goes from 0.9961 down to the target.
    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR (out.left[(size_t) k], 0.5f * (1.0f + step * (float) (k + 1)), 1e-5f) << k;
    // Exact equality again, so the rounding of 128 small steps is not carried into the next block.
    EXPECT_EQ (pads.masterGainNow, target);
    out = run (1);
    EXPECT_NEAR (out.left[5], 0.5f * target, 1e-7f);
}

// Read between two frames of opposite signs near the largest float, a + (b - a) × f
// overflowed to infinity and gave NaN.
TEST_F (PadPlayback, SamplesNearTheLargestFloatPlayFiniteBetweenTheirFrames)
{
    auto s = makeSample (4000, 0.0f, 44100.0);
    for (std::size_t i = 0; i < s->left.size(); ++i)
    {
        // Neighbouring frames differ by 6e38, more than the largest float of about 3.4e38, so
        // their difference alone would already be infinite. The right channel has the opposite
        // signs, which covers both directions at each position.
        s->left[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
        s->right[i] = -s->left[i];
    }
    put (0, s);
    pads.pads[0].trigger = 1.0f;
    // 1024 samples pass about 941 of the 4000 frames, so the fall at the end is not reached.
    const auto out = run (8);   // 0.91875 frames a sample: every fraction, the steady run included

    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        ASSERT_LE (std::abs (out.left[i]), 3.0e38f) << i;
    }
    // The output must also be truly loud, as silence would pass the checks for finite values.
    EXPECT_GT (std::abs (out.left[500]), 1.0e37f);
}

TEST_F (PadPlayback, NormalizeAndVelocityScaleTheHit)
{
    auto s = makeSample (48000, 0.25f);
    // Set by hand, because makeSample does not measure a peak.
    s->normalizeGain = 2.0f;
    put (0, s);
    pads.normalize = true;
    pads.pads[0].trigger = 0.5f;
    const auto out = run (2);
    EXPECT_NEAR (out.left[200], 0.25f * 2.0f * 0.5f, 1e-7f);
}

TEST_F (PadPlayback, RenderingAndMidiNeverTouchTheHeap)
{
    for (int i = 0; i < SamplePads::numPads; ++i)
    {
        put (i, makeSample (48000, 0.1f, 44100.0));
        // The groups 0, 1 and 2 bring choking into the run, and the controller numbers go from 20
        // up, so controller 25 belongs to pad 5.
        pads.pads[(size_t) i].choke = i % 3;
        pads.pads[(size_t) i].cc = 20 + i;
    }
    pads.setMasterGain (-6.0f);
    std::vector<float> l (512), r (512);
    const auto on = noteOn (40, 100);
    const auto controller = cc (25, 64);

    // Armed only after the samples, buffers and messages exist. From here to the end of the test,
    // each allocation or release made by a call below is counted.
    test::AllocationCounter::ScopedArm arm;
    for (int block = 0; block < 200; ++block)
    {
        if (block % 7 == 0)
            pads.pads[(size_t) (block % 16)].trigger = 1.0f;
        if (block % 50 == 0)
            pads.stopAllRequest = true;
        pads.handleMidi (on);
        pads.handleMidi (controller);
        // The controller arrives every 10 ms and may trigger once in 80 ms, so both the accepted
        // and the held back case run under the counter.
        clock.advanceMillis (10.0);
        // The block size alternates, and 512 is the most the two buffers can take.
        pads.render (l.data(), r.data(), block % 2 == 0 ? 128 : 512, 48000.0);
    }
    EXPECT_EQ (arm.allocations(), 0u);
    EXPECT_EQ (arm.releases(), 0u);
}

//==============================================================================
TEST_F (PadPlayback, AControllerTriggersAgainOnlyAfter80ms)
{
    put (2, makeSample (4800, 0.5f));
    pads.pads[2].cc = 20;
    pads.pads[3].cc = 21;
    put (3, makeSample (4800, 0.5f));

    struct Row { double gapMs; int triggers; };
    // The limit is inclusive: after 79 ms the second message is dropped, and after 80 ms it
    // triggers.
    const Row rows[] = { { 50.0, 1 }, { 100.0, 2 }, { 79.0, 1 }, { 80.0, 2 } };
    for (const auto& row : rows)
    {
        // Moves well beyond the 80 ms, so the last message of one row does not hold back the first
        // of the next.
        clock.advanceMillis (1000.0);
        int triggers = 0;
        pads.handleMidi (cc (20, 64));
        // Nothing is rendered here, so the test consumes the trigger itself. Without the reset,
        // the second check would count the first message again.
        triggers += pads.pads[2].trigger.exchange (0.0f) > 0.0f ? 1 : 0;
        pads.handleMidi (cc (21, 64));   // another number is not held back by 20
        EXPECT_GT (pads.pads[3].trigger.exchange (0.0f), 0.0f) << row.gapMs;

        clock.advanceMillis (row.gapMs);
        pads.handleMidi (cc (20, 64));
        triggers += pads.pads[2].trigger.exchange (0.0f) > 0.0f ? 1 : 0;
        EXPECT_EQ (triggers, row.triggers) << row.gapMs;
    }
}

TEST_F (PadPlayback, TheFirstControllerMoveAfterStartTriggers)
{
    // A stored time of 0 for "never triggered" would make this first message look 0 ms old and
    // hold it back.
    ManualClock early;   // the millisecond counter still at 0
    SamplePads bank { early };
    bank.installSample (0, makeSample (100, 0.5f));
    bank.pads[0].cc = 7;
    bank.handleMidi (cc (7, 100));
    EXPECT_GT (bank.pads[0].trigger.load(), 0.0f);
}

TEST_F (PadPlayback, MidiLearnTakesTheNextNoteAndPlaysNothing)
{
    put (3, makeSample (4800, 0.5f));
    pads.pads[3].cc = 9;
    pads.learnPad = 3;

    // Learning passes over messages that mark a release: a note-on with velocity 0, a controller
    // at 0 and a real note-off. Otherwise letting go of a key could be learned before the intended
    // one was pressed.
    pads.handleMidi (noteOn (60, 0));        // a note-off in disguise
    pads.handleMidi (cc (9, 0));
    pads.handleMidi (juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (pads.learnPad.load(), 3);     // still waiting
    EXPECT_EQ (pads.pads[3].trigger.load(), 0.0f);

    pads.handleMidi (noteOn (60, 100));
    EXPECT_EQ (pads.pads[3].midiNote.load(), 60);
    // Learning a note replaces only the note. The controller learned further down likewise leaves
    // the note at 60.
    EXPECT_EQ (pads.pads[3].cc.load(), 9);
    // Learning ends after one message, while the rising count lets an observer notice that
    // something was learned.
    EXPECT_EQ (pads.learnPad.load(), -1);
    EXPECT_EQ (pads.learnCount.load(), 1);
    EXPECT_EQ (pads.pads[3].trigger.load(), 0.0f);

    pads.learnPad = 3;
    pads.handleMidi (cc (33, 10));
    EXPECT_EQ (pads.pads[3].cc.load(), 33);
    EXPECT_EQ (pads.pads[3].midiNote.load(), 60);
    EXPECT_EQ (pads.learnCount.load(), 2);
}

TEST_F (PadPlayback, VelocitySetsTheLevelWithAFloorOf001)
{
    put (0, makeSample (100, 0.5f));
    put (1, makeSample (100, 0.5f));
    pads.pads[1].midiNote = 36;   // two pads on one note: both play
    pads.pads[0].cc = 5;

    struct Row { bool velocityOn; juce::MidiMessage message; float level; };
    // The level is velocity / 127 with a floor of 0.01: velocity 1 would be 0.0079 and is raised,
    // and 64 gives 0.504. With velocity off, each hit has the full level of 1.
    const Row rows[] = { { true, noteOn (36, 1), 0.01f }, { true, noteOn (36, 127), 1.0f }, { true, noteOn (36, 64), 64.0f / 127.0f },
                         { true, cc (5, 1), 0.01f }, { false, noteOn (36, 1), 1.0f }, { false, cc (5, 2), 1.0f } };
    for (const auto& row : rows)
    {
        // 200 ms between rows keeps the 80 ms controller limit from swallowing the second
        // controller row.
        clock.advanceMillis (200.0);
        pads.velocity = row.velocityOn;
        pads.handleMidi (row.message);
        EXPECT_FLOAT_EQ (pads.pads[0].trigger.exchange (0.0f), row.level);
        const float second = pads.pads[1].trigger.exchange (0.0f);
        // Pad 1 shares the note but not controller 5, so the controller rows must leave it at 0.
        EXPECT_FLOAT_EQ (second, row.message.isNoteOn() ? row.level : 0.0f);
    }

    pads.pads[2].midiNote = 50;   // an empty pad is not triggered
    pads.handleMidi (noteOn (50, 100));
    EXPECT_EQ (pads.pads[2].trigger.load(), 0.0f);
}

} // namespace
