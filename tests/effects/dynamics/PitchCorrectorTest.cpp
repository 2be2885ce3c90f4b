/*
 * Tests the pitch corrector on two levels: single pitch frames handed straight to it, whose
 * expected note can be worked out by hand, and whole buffers run through a 48 kHz harness, which
 * cover delay, meters, chord detection and allocations. The fixture keeps a typed reference to the
 * effect inside the harness, so parameters set through one act on the other. The frame helpers
 * read the block values before each frame, because that is how a parameter change reaches the
 * decision.
 */
#include "AllocationCounter.h"
#include "PitchTestSupport.h"

#include "effects/dynamics/PitchCorrector.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct PitchCorrectorTest : DynamicsTest
{
    // Must stay declared ahead of `pc`: members are built in order of declaration, and `pc` refers
    // to the effect held here.
    EffectHarness fx { 56, 48000.0 };
    PitchCorrector& pc = fx.as<PitchCorrector>();

    /** The target note of a voiced frame at `note`, after the parameters were read. */
    float correct (float note)
    {
        pc.readBlockValues();
        pc.onPitchFrame (true, 0.9f, note);
        return target();
    }

    /** The note a voiced frame at `note` is moved to. */
    float corrected (float note)
    {
        pc.readBlockValues();
        return note + pc.onPitchFrame (true, 0.9f, note);
    }

    // The chosen note is read back from meter slot 1, because the frame call itself returns only
    // the shift.
    float target() { return fx.effect().meterValues[1].load(); }

    /** Makes the chord detector hold a major chord on C. */
    void holdCMajor()
    {
        float chroma[12] {};
        chroma[0] = chroma[4] = chroma[7] = 1.0f / 3.0f;

        for (int i = 0; i < 20; ++i)
            pc.chordDetector().update (chroma, false, 1, 0.5f);

        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // whatever chord is held.
        ASSERT_EQ (pc.chordDetector().root(), 0);
        ASSERT_EQ (pc.chordDetector().type(), 0);
    }
};

//==============================================================================
TEST_F (PitchCorrectorTest, LatencyFollowsTheLatencyChoiceOrTheRange)
{
    struct Row
    {
        float latency, range;
        int index, samples;
    };

    // With latency 0 the range picks index 0 to 2; latency 1 and 2 lead to index 3 and 4.
    const Row rows[] = { { 0, 1, 1, 1528 }, { 0, 0, 0, 2102 }, { 0, 2, 2, 993 }, { 1, 0, 3, 704 }, { 2, 1, 4, 514 } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.samples);
        EXPECT_EQ (PitchCorrector::rangeIndexFor (r.latency, r.range), r.index);
        fx.set (PitchCorrector::latency, r.latency);
        fx.set (PitchCorrector::range, r.range);
        EXPECT_EQ (fx.effect().latencySamples(), r.samples);

        // Mix 0: the dry signal, delayed by exactly that much.
        fx.set (PitchCorrector::mix, 0.0f);
        // The buffer is 600 samples longer than the delay, so the click from sample 50 still lands
        // inside it: with 1528 samples of latency it comes out at 1578 of 2128.
        auto io = signals::clicks (r.samples + 600, 0, 0.5f, 50);
        fx.process (io);
        EXPECT_EQ (pc.rangeInUse(), r.index);
        EXPECT_EQ (impulseDelay (io.left), 50 + r.samples);
        EXPECT_EQ (io.left[(size_t) (50 + r.samples)], 0.5f);
    }
}

TEST_F (PitchCorrectorTest, ChordResponseIsCountedInAnalysisHops)
{
    for (auto [ms, frames] : { std::pair { 80.0f, 2 }, { 250.0f, 6 }, { 800.0f, 19 } })
    {
        fx.set (PitchCorrector::chordResp, ms);
        pc.readBlockValues();
        EXPECT_EQ (pc.chordHoldFrames(), frames) << ms;
    }
}

TEST_F (PitchCorrectorTest, HardTuneCorrectsAtOnceAndNaturalPartlyAndSmoothly)
{
    // E + 0.4 in C major.
    fx.set (PitchCorrector::style, 1.0f);
    EXPECT_EQ (corrected (64.4f), 64.0f);
    EXPECT_EQ (target(), 64.0f);
    // Slot 2 shows the size of the shift in cents without its sign: 0.4 semitones down reads as
    // 40.
    EXPECT_NEAR (fx.effect().meterValues[2].load(), 40.0f, 1e-3f);
    EXPECT_EQ (fx.effect().meterValues[3].load(), 1.0f);

    fx.effect().reset();
    fx.set (PitchCorrector::style, 0.0f);
    fx.set (PitchCorrector::amount, 50.0f);
    const float first = corrected (64.4f);
    // At 50 percent the goal is half of the 0.4, a shift of -0.2. One frame covers 1 -
    // exp(-0.108), about 0.102 of that, so the first result is about 64.38.
    EXPECT_NEAR (first, 64.4f - 0.2f * (1.0f - std::exp (-0.108f)), 1e-5f);   // 25 ms retune

    for (int i = 0; i < 300; ++i)
        corrected (64.4f);

    // After 300 frames about exp(-32.4) of the distance is left. The target still reads 64.0,
    // since the amount limits the movement and not the choice of note.
    EXPECT_NEAR (corrected (64.4f), 64.2f, 1e-4f);
    EXPECT_EQ (target(), 64.0f);

    // An unvoiced frame gets no shift, and shows "no pitch".
    EXPECT_EQ (pc.onPitchFrame (false, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ (fx.effect().meterValues[3].load(), 0.0f);
}

TEST_F (PitchCorrectorTest, ChromaticGoesToTheNearestSemitoneAndTiesGoDown)
{
    fx.set (PitchCorrector::scale, 2.0f);
    fx.set (PitchCorrector::style, 1.0f);
    EXPECT_EQ (correct (61.3f), 61.0f);
    EXPECT_EQ (correct (61.7f), 62.0f);
    EXPECT_EQ (correct (60.5f), 60.0f);
    EXPECT_EQ (pc.status().keyInUse, -1);
    EXPECT_FALSE (pc.status().minor);

    fx.set (PitchCorrector::scale, 1.0f);   // A minor
    fx.set (PitchCorrector::key, 9.0f);
    EXPECT_EQ (correct (61.0f), 60.0f);   // C# between C and D: the lower
    EXPECT_EQ (pc.status().keyInUse, 9);
    EXPECT_TRUE (pc.status().minor);
}

TEST_F (PitchCorrectorTest, BothPrefersTheHeldChordAndChordSnapsToItsNotes)
{
    fx.set (PitchCorrector::style, 1.0f);
    holdCMajor();
    EXPECT_EQ (correct (62.3f), 62.0f);   // D 0.3 against E 1.7 - 0.7
    EXPECT_EQ (correct (62.7f), 64.0f);   // E 1.3 - 0.7 against D 0.7

    fx.set (PitchCorrector::snapTo, 1.0f);
    // C costs 1.4 and E 2.6. D is nearer at 0.6, but it is not a chord note and so is not
    // considered.
    EXPECT_EQ (correct (61.4f), 60.0f);   // only C, E and G

    fx.set (PitchCorrector::snapTo, 0.0f);
    EXPECT_EQ (correct (61.4f), 62.0f);   // the scale alone
}

TEST_F (PitchCorrectorTest, ChordSnapWithoutAKeyInputBehavesAsScale)
{
    fx.set (PitchCorrector::style, 1.0f);
    fx.set (PitchCorrector::snapTo, 1.0f);
    holdCMajor();
    fx.run (harmonicTone (512, 200.0, 0.3f));   // no key routed: the chord is let go
    EXPECT_EQ (pc.chordDetector().root(), -1);
    EXPECT_EQ (pc.status().chordRoot, -1);
    EXPECT_FALSE (pc.status().keyInputPresent);
    EXPECT_EQ (correct (61.4f), 62.0f);
}

TEST_F (PitchCorrectorTest, RobotSingsTheKeysRoot)
{
    fx.set (PitchCorrector::style, 2.0f);
    fx.set (PitchCorrector::key, 7.0f);

    // 66.9 is only 0.1 away from the G at 67 but still goes to 55, so the octave does not follow
    // the sung note.
    for (float note : { 50.2f, 57.0f, 66.9f })
        EXPECT_EQ (correct (note), 55.0f) << note;
}

TEST_F (PitchCorrectorTest, AutomaticKeyUsesTheManualKeyUntilOneIsDetected)
{
    fx.set (PitchCorrector::keyMode, 1.0f);
    fx.set (PitchCorrector::key, 2.0f);
    fx.set (PitchCorrector::style, 1.0f);
    EXPECT_EQ (correct (65.0f), 64.0f);   // F is not in D major: F# and E tie, E is lower
    EXPECT_EQ (pc.status().keyInUse, 2);
    EXPECT_FALSE (pc.status().automaticKey);

    // Sung notes of A minor, until the detector decides.
    const float tune[] = { 57.0f, 60.0f, 64.0f, 62.0f, 59.0f, 57.0f, 65.0f, 64.0f, 69.0f, 67.0f };

    // Gives up after 400 rounds, so a detector that reaches no decision fails the assert below
    // instead of hanging the test.
    for (int round = 0; round < 400 && pc.keyDetector().key() < 0; ++round)
    {
        for (float n : tune)
            correct (n);

        pc.keyDetector().detectKey();
    }

    ASSERT_GE (pc.keyDetector().key(), 0);
    correct (60.0f);
    EXPECT_TRUE (pc.status().automaticKey);
    EXPECT_EQ (pc.status().keyInUse, pc.keyDetector().key());
    EXPECT_EQ (pc.status().minor, pc.keyDetector().isMinor());
}

TEST_F (PitchCorrectorTest, SnapToAllowedNoteCostsAndTies)
{
    const auto cMajor = scalePitchClasses (0, 0);
    const auto cChord = chordPitchClasses (0, 0);
    PitchClassSet none {};

    EXPECT_EQ (PitchCorrector::snapToAllowedNote (64.4f, cMajor), 64.0f);
    EXPECT_EQ (PitchCorrector::snapToAllowedNote (64.5f, cMajor), 64.0f);    // E and F: the lower
    EXPECT_EQ (PitchCorrector::snapToAllowedNote (62.3f, cMajor, &cChord), 62.0f);
    EXPECT_EQ (PitchCorrector::snapToAllowedNote (62.7f, cMajor, &cChord), 64.0f);
    // Note -1 is pitch class 11, so the class has to wrap below zero: B costs 0.4, C at 0 costs
    // 0.6.
    EXPECT_EQ (PitchCorrector::snapToAllowedNote (-0.6f, cMajor), -1.0f);    // B below note 0
    EXPECT_EQ (PitchCorrector::snapToAllowedNote (61.6f, none), 62.0f);      // nothing allowed: rounded
}

TEST_F (PitchCorrectorTest, HardTuneMovesASungNoteOntoTheScale)
{
    fx.set (PitchCorrector::style, 1.0f);
    const auto voice = harmonicTone (48000 * 2, noteHz (52.4), 0.5f);   // E3 + 0.4
    const auto out = fx.run (voice, Blocks::of (256));
    // Skips the first second, which keeps the latency and the settling of the tracker out of the
    // median.
    EXPECT_NEAR (medianVoicedNote (out.left, 48000), 52.0, 0.1);
    EXPECT_NEAR (fx.effect().meterValues[0].load(), 52.4f, 0.1f);
    EXPECT_EQ (fx.effect().meterValues[1].load(), 52.0f);
}

TEST_F (PitchCorrectorTest, TheKeyInputIsAnalysedForChordsButNeverHeard)
{
    auto key = harmonicTone (48000 * 2, noteHz (60.0), 0.3f);
    const auto e = harmonicTone (48000 * 2, noteHz (64.0), 0.3f);
    const auto g = harmonicTone (48000 * 2, noteHz (67.0), 0.3f);

    for (int i = 0; i < key.frames(); ++i)
    {
        key.left[(size_t) i] += e.left[(size_t) i] + g.left[(size_t) i];
        key.right[(size_t) i] = key.left[(size_t) i];
    }

    fx.set (PitchCorrector::mix, 0.0f);
    Stereo silence (48000 * 2);
    std::size_t allocations = 0;

    {
        // Armed around the processing call alone. The count is copied out because the scope ends
        // before the expectations, whose own allocations would otherwise be counted.
        AllocationCounter::ScopedArm arm;
        fx.process (silence, Blocks::of (512), &key);
        allocations = arm.allocations();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (peak (silence.left), 0.0f);
    const auto s = pc.status();
    EXPECT_TRUE (s.keyInputPresent);
    EXPECT_EQ (s.chordRoot, 0);
    EXPECT_EQ (s.chordType, 0);
}

} // namespace
} // namespace ondrel::test
