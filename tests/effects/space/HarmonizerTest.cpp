/*
 * Checks an effect that follows a sung note and adds up to four shifted voices to a delayed dry
 * signal, together with the functions that put notes, chords and intervals into words. Note logic
 * is tested without audio: pitch frames are handed straight to the harmonizer, which writes the
 * voice shifts into the frame and reports notes in its status. Sound is tested through complete
 * runs that measure level or pitch after a settling time. In most of these one path is turned off,
 * with -60 dB as the off position, so the other can be judged alone. The remaining tests cover
 * latency, bad input samples, allocation and reset.
 */
#include "effects/space/Harmonizer.h"
#include "effects/space/HarmonizerText.h"

#include "AllocationCounter.h"
#include "SpaceTestSupport.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    PitchFrame voicedFrame (float note, float confidence = 0.9f)
    {
        PitchFrame f;
        f.voiced = true;
        f.note = note;
        f.confidence = confidence;
        return f;
    }

    PitchFrame unvoicedFrame()
    {
        // Relies on the default frame being unvoiced with all shifts at zero, which the release
        // test below reads back.
        return PitchFrame {};
    }

    // A prepared harmonizer whose note tracking is driven by hand: the parameters are
    // taken in by an empty block, as every block does.
    class HarmonizerNotes : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Has to come first, because set already runs a block.
            h.prepare (48000.0, 512);
            set (Harmonizer::keyMode, 0.0f);   // manual key: no detection in the way
            // Without drift the shifts are exact, so the tests can compare them with plain
            // arithmetic.
            set (Harmonizer::humanize, 0.0f);
        }

        void set (int param, float value)
        {
            // The value is stored first and taken in by the block that follows. The block has
            // length zero, so no time passes and no audio reaches the detector, but valid pointers
            // are still supplied.
            h.setParamClamped (param, value);
            float l = 0.0f, r = 0.0f;
            h.process (&l, &r, 0);
        }

        PitchFrame hop (float note)
        {
            auto f = voicedFrame (note);
            // The frame is changed in place: the harmonizer fills in voiceShift. The copy returned
            // therefore holds the shifts for this hop.
            h.handlePitchFrame (f);
            return f;
        }

        // -1 stands for no held note.
        int held() const { return h.getStatus().heldNote; }

        Harmonizer h;
    };

    /** A sung-like tone: eight harmonics falling as 1 / k with a 5.5 Hz vibrato of +-0.3
        semitone. (A voice never holds as still as a synthetic tone, on which the tracker
        can settle on a multiple of the period; and resynthesis of a bare sine cancels
        itself an octave up, where the grains lie half a period apart.) */
    Stereo voiceLike (int frames, double hz, float amplitude)
    {
        Stereo s (frames);
        double phase = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            // At 220 Hz the vibrato moves the pitch between about 216.2 and 223.9 Hz.
            const double f = hz * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * i / 48000.0));
            // The phase is accumulated from the momentary frequency. Computing it as frequency
            // times time would make it jump as the vibrato changes the frequency.
            phase += 2.0 * juce::MathConstants<double>::pi * f / 48000.0;
            double v = 0.0;
            // The sum cannot exceed 1 + 1/2 + ... + 1/8 = 2.72, so an amplitude of 0.15 stays
            // below 0.41.
            for (int k = 1; k <= 8; ++k)
                v += std::sin (k * phase) / k;
            s.left[(size_t) i] = s.right[(size_t) i] = (float) (amplitude * v);
        }
        return s;
    }

    /** A harmonizer run on a sung-like tone, with the parameters given; the whole output. */
    Stereo harmonise (std::initializer_list<std::pair<int, float>> params, double hz = 220.0, int frames = 72000)
    {
        auto fx = preparedWith<Harmonizer> (48000.0, params);
        // The default length is 1.5 seconds, so that the tests can skip the first part and still
        // measure over a long stretch.
        return fx.run (voiceLike (frames, hz, 0.15f), Blocks::randomUpTo (512, 3));
    }
}

//==============================================================================
namespace
{
struct HarmonizerLatencyRow
{
    float range;
    int latency;
};

class HarmonizerLatency : public ::testing::TestWithParam<HarmonizerLatencyRow> {};
} // namespace

TEST_P (HarmonizerLatency, FollowsTheRangeAndMatchesTheDryDelay)
{
    const auto row = GetParam();
    // With the harmony off, the impulse can reach the output through the dry path alone.
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::range, row.range }, { Harmonizer::harmony, -60.0f } });
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);
    EXPECT_EQ (fx.as<Harmonizer>().getStatus().latency, row.latency);

    // The buffer is longer than the largest latency in the table, 2102, so the delayed impulse
    // falls inside it in all rows.
    const auto out = fx.run (impulse (4096), Blocks::of (128));
    EXPECT_EQ (impulseDelay (out.left), row.latency);
    EXPECT_EQ (out.left[(size_t) row.latency], 1.0f);   // the dry path alone, at unity
}

INSTANTIATE_TEST_SUITE_P (At48kHz, HarmonizerLatency, ::testing::Values (
    HarmonizerLatencyRow { 0.0f, 2102 }, HarmonizerLatencyRow { 1.0f, 1528 }, HarmonizerLatencyRow { 2.0f, 993 }));

TEST (Harmonizer, SizesAt48kHz)
{
    Harmonizer h;
    h.prepare (48000.0, 512);
    EXPECT_EQ (h.chromaFrameSize(), 8192);
    EXPECT_EQ (h.chromaHopSize(), 2064);
    // At this rate a ring of 2048 samples would be shorter than the longest latency of 2102.
    EXPECT_EQ (h.dryRingLength(), 4096);
    EXPECT_EQ (h.voiceRingLength(), 4096);
    EXPECT_EQ (h.getStatus().sampleRate, 48000.0);
}

TEST (Harmonizer, RangeChangeClearsTheDelayAndChangesTheLatency)
{
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::harmony, -60.0f } });

    auto first = impulse (500);   // due at 1528; after the change below it would be due at 993
    fx.process (first);
    // The block ends at sample 500, well before the click is due, so the click is still inside the
    // delay when the range changes.
    EXPECT_EQ (peak (first.left), 0.0f);

    fx.set (Harmonizer::range, 2.0f);
    auto second = Stereo (4000);
    // Half the height of the first click, so the two cannot be confused. It is due at 1000 + 993 =
    // 1993; the first one, had it survived, would show at 493 or 1028 in this buffer.
    second.left[1000] = second.right[1000] = 0.5f;
    fx.process (second);

    EXPECT_EQ (fx.effect().latencySamples(), 993);
    EXPECT_EQ (fx.as<Harmonizer>().getStatus().latency, 993);
    EXPECT_EQ (peak (second.left, 0, 1993), 0.0f);   // the first click was cleared
    EXPECT_EQ (second.left[1993], 0.5f);
    EXPECT_EQ (second.right[1993], 0.5f);
}

//==============================================================================
TEST_F (HarmonizerNotes, AWobbleWithinTheHysteresisNeverMovesTheHeldNote)
{
    hop (60.0f);
    ASSERT_EQ (held(), 60);

    // Both values round to a neighbour of 60, namely 61 and 59. The held note stays because the
    // distance of 0.62 is still inside the hysteresis.
    for (int i = 0; i < 50; ++i)
        hop (i % 2 == 0 ? 60.62f : 59.38f);

    EXPECT_EQ (held(), 60);
}

TEST_F (HarmonizerNotes, ThreeHopsInARowOnANewNoteMoveIt)
{
    hop (60.0f);
    // The hops need not agree exactly: 62.1, 61.9 and 62.0 all round to 62 and count towards the
    // same new note.
    hop (62.1f);
    hop (61.9f);
    EXPECT_EQ (held(), 60);
    hop (62.0f);
    EXPECT_EQ (held(), 62);
}

TEST_F (HarmonizerNotes, AHopBackOnTheHeldNoteRestartsTheCount)
{
    hop (60.0f);
    hop (62.0f);
    hop (62.0f);
    hop (60.2f);   // within the hysteresis: the count starts again
    hop (62.0f);
    hop (62.0f);
    // Four hops on 62 have arrived by now, but no more than two in a row since the interruption. A
    // count that was merely paused would have moved the note already.
    EXPECT_EQ (held(), 60);
    hop (62.0f);
    EXPECT_EQ (held(), 62);
}

TEST_F (HarmonizerNotes, MoreThanTenUnvoicedHopsReleaseTheNote)
{
    set (Harmonizer::voices, 4.0f);
    hop (60.0f);
    // Voice 1 sounds before the silence begins, so the -1 expected below is a real change.
    ASSERT_EQ (h.getStatus().voiceNotes[0], 64);

    for (int i = 0; i < 10; ++i)
    {
        auto f = unvoicedFrame();
        h.handlePitchFrame (f);
        for (float s : f.voiceShift)
            EXPECT_EQ (s, 0.0f);   // no new shifts
    }

    auto status = h.getStatus();
    EXPECT_FALSE (status.voiced);
    EXPECT_EQ (status.heldNote, 60);   // still held after ten
    for (int n : status.voiceNotes)
        EXPECT_EQ (n, -1);             // but the voices are silent at once

    // The eleventh unvoiced hop in a row is the first that releases the note.
    auto f = unvoicedFrame();
    h.handlePitchFrame (f);
    EXPECT_EQ (held(), -1);

    hop (65.0f);   // a new note is held at once
    EXPECT_EQ (held(), 65);
}

//==============================================================================
namespace
{
struct TargetRow
{
    const char* what;
    // These are parameter values: mode 0 follows the scale, 1 the chord and 2 fixed semitones; key
    // counts semitones up from C.
    float mode, key, scale;
    float interval;
    float pitch;
    int expectedNote;
};

// HarmonizerNotes is already a test class, so just the parameter interface is added; TestWithParam
// would bring in a second copy of the test base.
class HarmonizerTargets : public HarmonizerNotes, public ::testing::WithParamInterface<TargetRow> {};
} // namespace

TEST_P (HarmonizerTargets, VoiceOneSingsTheTargetNote)
{
    const auto& row = GetParam();
    set (Harmonizer::mode, row.mode);
    set (Harmonizer::key, row.key);
    set (Harmonizer::scale, row.scale);
    set (Harmonizer::v1Interval, row.interval);
    // Full lock makes the shift end on the target itself, so it can be computed from the target
    // and the sung pitch.
    set (Harmonizer::pitchLock, 100.0f);

    const auto f = hop (row.pitch);
    EXPECT_EQ (h.getStatus().voiceNotes[0], row.expectedNote) << row.what;
    // The shift counts from the pitch actually sung, not from the base note. For a held C# of 61
    // with base C the target is 60 and the shift -1.
    EXPECT_FLOAT_EQ (f.voiceShift[0], (float) row.expectedNote - row.pitch) << row.what;
}

// Scale intervals count steps of the scale: two below C pass B (59) and reach A (57), and one
// above E in the pentatonic scale skips F and reaches G (67). A held note outside the scale first
// drops to a scale note, so C# plus two steps counts from C and gives E (64).
INSTANTIATE_TEST_SUITE_P (Rows, HarmonizerTargets, ::testing::Values (
    TargetRow { "scale, C major, held C#: the base is C", 0, 0, 0, 0, 61.0f, 60 },
    TargetRow { "scale, a held scale note is the base", 0, 0, 0, 0, 62.0f, 62 },
    TargetRow { "fixed, interval 0 is the held note", 2, 0, 0, 0, 61.0f, 61 },
    TargetRow { "scale, C major, two steps above C", 0, 0, 0, 2, 60.0f, 64 },
    TargetRow { "scale, C major, two steps below C", 0, 0, 0, -2, 60.0f, 57 },
    TargetRow { "scale, C major, seven steps: the octave", 0, 0, 0, 7, 60.0f, 72 },
    TargetRow { "scale, C major, from C# two steps up from C", 0, 0, 0, 2, 61.0f, 64 },
    TargetRow { "scale, A minor, third above A", 0, 9, 1, 2, 69.0f, 72 },
    TargetRow { "scale, D dorian, a step below D", 0, 2, 2, -1, 62.0f, 60 },
    TargetRow { "scale, C pentatonic major, one step above E", 0, 0, 7, 1, 64.0f, 67 },
    TargetRow { "fixed, a fifth above", 2, 0, 0, 7, 60.0f, 67 },
    TargetRow { "fixed, two octaves below", 2, 0, 0, -24, 60.0f, 36 },
    TargetRow { "chord mode without a chord is scale mode", 1, 0, 0, 2, 60.0f, 64 }));

TEST_F (HarmonizerNotes, PitchLockBlendsTheSingersDeviationIntoTheShift)
{
    set (Harmonizer::mode, 2.0f);
    set (Harmonizer::v1Interval, 4.0f);

    // The singer is 0.3 above the held 60 and the target is 64. The shift is 4 minus the locked
    // share of that deviation: 4 - 0 = 4, 4 - 0.3 = 3.7 and 4 - 0.15 = 3.85.
    set (Harmonizer::pitchLock, 0.0f);
    EXPECT_FLOAT_EQ (hop (60.3f).voiceShift[0], 4.0f);   // keeps the singer's own deviation

    set (Harmonizer::pitchLock, 100.0f);
    EXPECT_FLOAT_EQ (hop (60.3f).voiceShift[0], 3.7f);   // lands on the target

    set (Harmonizer::pitchLock, 50.0f);
    EXPECT_FLOAT_EQ (hop (60.3f).voiceShift[0], 3.85f);
}

TEST_F (HarmonizerNotes, HumanizeDriftsEachVoiceWithinATenthOfASemitonePerUnit)
{
    set (Harmonizer::mode, 2.0f);
    set (Harmonizer::voices, 4.0f);
    set (Harmonizer::humanize, 100.0f);
    set (Harmonizer::pitchLock, 100.0f);

    // The limits start far outside the possible range, so the first hop replaces them.
    float lowest[4] = { 99, 99, 99, 99 }, highest[4] = { -99, -99, -99, -99 };
    for (int i = 0; i < 2000; ++i)
    {
        const auto f = hop (60.0f);
        for (int v = 0; v < 4; ++v)
        {
            // With the pitch exactly on 60 and full lock, the shift without drift is the voice
            // note minus 60. What is left after removing that is the drift.
            const float drift = f.voiceShift[v] - (float) h.getStatus().voiceNotes[v] + 60.0f;
            lowest[v] = std::min (lowest[v], drift);
            highest[v] = std::max (highest[v], drift);
        }
    }

    for (int v = 0; v < 4; ++v)
    {
        EXPECT_GE (lowest[v], -0.1f);
        EXPECT_LE (highest[v], 0.1f);
        // The drift may span 0.2 semitone in all. Demanding more than 0.15 rules out a voice that
        // stands still or barely moves.
        EXPECT_GT (highest[v] - lowest[v], 0.15f) << "voice " << v << " drifts";
    }
}

TEST_F (HarmonizerNotes, ChordModeStepsThroughTheDetectedChord)
{
    set (Harmonizer::mode, 1.0f);
    set (Harmonizer::voices, 4.0f);
    set (Harmonizer::v1Interval, 1.0f);
    set (Harmonizer::v2Interval, 2.0f);
    set (Harmonizer::v3Interval, -1.0f);
    set (Harmonizer::v4Interval, 0.0f);

    // A3 C4 E4 on the key input, the main input silent: A minor.
    Stereo key (48000), quiet (48000);
    // Three sines of 0.2 can add up to 0.6 at most, so the key does not exceed full scale.
    for (int i = 0; i < key.frames(); ++i)
    {
        double v = 0.0;
        for (double hz : { 220.0, 261.63, 329.63 })
            v += 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0);
        key.left[(size_t) i] = key.right[(size_t) i] = (float) v;
    }
    // Blocks must not exceed the 512 samples given to prepare. 48000 is not a multiple of 512, so
    // the last block is shorter: 48000 - 93 x 512 = 384.
    for (int at = 0; at < key.frames(); at += 512)
        h.processWithKey (quiet.left.data() + at, quiet.right.data() + at, key.left.data() + at, key.right.data() + at,
                          std::min (512, key.frames() - at));

    auto status = h.getStatus();
    // Root 9 is A, counted from C = 0, and type 1 is minor. Without this chord the voices would
    // fall back to the scale and the notes below would mean nothing, hence the assertion.
    ASSERT_EQ (status.chordRoot, 9);
    ASSERT_EQ (status.chordType, 1);
    EXPECT_TRUE (h.keyInputUsed());

    // The intervals count chord tones from the held C: one up is E, two up A, one down the A
    // below, and 0 keeps the held note.
    hop (60.0f);   // C4
    status = h.getStatus();
    EXPECT_EQ (status.voiceNotes[0], 64);   // E4
    EXPECT_EQ (status.voiceNotes[1], 69);   // A4
    EXPECT_EQ (status.voiceNotes[2], 57);   // A3
    EXPECT_EQ (status.voiceNotes[3], 60);   // the held note
}

//==============================================================================
namespace
{
struct PitchRow
{
    const char* what;
    float mode, interval;
    double inHz, outHz;
};

class HarmonizerVoice : public ::testing::TestWithParam<PitchRow> {};
} // namespace

TEST_P (HarmonizerVoice, SingsAtTheTargetPitch)
{
    const auto& row = GetParam();
    const auto out = harmonise ({ { Harmonizer::keyMode, 0.0f }, { Harmonizer::mode, row.mode },
                                  { Harmonizer::voices, 1.0f }, { Harmonizer::v1Interval, row.interval },
                                  { Harmonizer::v1Pan, 0.0f }, { Harmonizer::v1Level, 0.0f },
                                  { Harmonizer::pitchLock, 100.0f }, { Harmonizer::humanize, 0.0f },
                                  { Harmonizer::dry, -60.0f } },
                                row.inHz);

    // Skips the first 0.75 seconds, in which the delay fills and the tracker finds the note.
    const int from = 36000;
    const double wanted = amplitudeAt (out.left, row.outHz, 48000.0, from);
    EXPECT_GT (wanted, 0.03) << row.what;   // the input's fundamental is 0.15
    // Needed beside the level check: the input has a harmonic at 440 Hz, so in the octave row
    // leaked input could pass as the voice. The leak would also show at 220 Hz, which has to stay
    // below a fifth of the wanted level.
    EXPECT_LT (amplitudeAt (out.left, row.inHz, 48000.0, from), 0.2 * wanted) << row.what;
    EXPECT_TRUE (allFinite (out));
}

// Five semitones down from 220 Hz is 220 x 2^(-5/12) = 164.81 Hz. In the scale row A3 goes up
// through B3 to C4, three semitones, which is 261.63 Hz.
INSTANTIATE_TEST_SUITE_P (Rows, HarmonizerVoice, ::testing::Values (
    PitchRow { "fixed, an octave up", 2, 12, 220.0, 440.0 },
    PitchRow { "fixed, a fourth down", 2, -5, 220.0, 164.81 },
    PitchRow { "scale, C major, A3 two steps up: C4", 0, 2, 220.0, 261.63 }));

//==============================================================================
namespace
{
struct VoiceMixRow
{
    const char* what;
    float voices;
    int mutedVoice, soloVoice;   // 0 none, else 1..4
    bool leftSounds, rightSounds;
};

class HarmonizerVoiceMix : public ::testing::TestWithParam<VoiceMixRow> {};
} // namespace

// Voice 1 is panned hard left, voice 2 hard right, voices 3 and 4 hard left; the dry
// path is off, so each side shows whether its voices play.
TEST_P (HarmonizerVoiceMix, MuteAndSoloCountOnlyTheVoicesInUse)
{
    const auto& row = GetParam();
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::keyMode, 0.0f }, { Harmonizer::voices, row.voices },
                                                  { Harmonizer::v1Pan, -100.0f }, { Harmonizer::v2Pan, 100.0f },
                                                  { Harmonizer::v3Pan, -100.0f }, { Harmonizer::v4Pan, -100.0f },
                                                  { Harmonizer::humanize, 0.0f }, { Harmonizer::dry, -60.0f } });
    // Voice numbers start at 1, and 0 means none. The mute parameters of the voices must stay
    // consecutive for this sum to find the right one; the solo line below depends on the same
    // order.
    if (row.mutedVoice > 0)
        fx.set (Harmonizer::v1Mute + row.mutedVoice - 1, 1.0f);
    if (row.soloVoice > 0)
        fx.set (Harmonizer::v1Solo + row.soloVoice - 1, 1.0f);

    const auto out = fx.run (voiceLike (48000, 220.0, 0.15f), Blocks::of (256));
    // Measures the second half of the run, after the voices have settled. The comparison is
    // between two booleans, so an unexpected sound fails as well as a missing one.
    EXPECT_EQ (rms (out.left, 24000) > 0.01f, row.leftSounds) << row.what << ", left " << rms (out.left, 24000);
    EXPECT_EQ (rms (out.right, 24000) > 0.01f, row.rightSounds) << row.what << ", right " << rms (out.right, 24000);
}

// In the second row a solo on unused voice 3 must be ignored. If it counted, it would silence
// voices 1 and 2 and leave both sides empty.
INSTANTIATE_TEST_SUITE_P (Rows, HarmonizerVoiceMix, ::testing::Values (
    VoiceMixRow { "two voices, no solo", 2, 0, 0, true, true },
    VoiceMixRow { "solo on voice 3 with two voices is inactive", 2, 0, 3, true, true },
    VoiceMixRow { "solo on voice 1", 2, 0, 1, true, false },
    VoiceMixRow { "solo on voice 2", 2, 0, 2, false, true },
    VoiceMixRow { "voice 1 muted", 2, 1, 0, false, true },
    VoiceMixRow { "one voice: voice 2 is off", 1, 0, 0, true, false }));

TEST (Harmonizer, HarmonyOffGivesTheDelayedDryAlone)
{
    const auto in = signals::sine (24000, 220.0, 48000.0, 0.3f);
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::harmony, -60.0f } });
    const auto out = fx.run (in, Blocks::randomUpTo (512, 5));
    const int latency = fx.effect().latencySamples();

    // Starts at the latency, where the first input sample comes out, and checks one sample in 97.
    // Equality is exact, so the dry path may delay the signal but not filter or scale it.
    for (int i = latency; i < in.frames(); i += 97)
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) (i - latency)]) << i;
}

TEST (Harmonizer, DryOffGivesTheHarmonyAlone)
{
    const auto voicesOnly = harmonise ({ { Harmonizer::dry, -60.0f } });
    EXPECT_GT (rms (voicesOnly.left, 36000), 0.02f);

    // Muting voices 1 and 2 is enough to silence the default setting. The exact zero below also
    // shows that -60 dB is a true off position: a gain of 0.001 would leave a faint dry signal.
    const auto silent = harmonise ({ { Harmonizer::dry, -60.0f }, { Harmonizer::v1Mute, 1.0f }, { Harmonizer::v2Mute, 1.0f } });
    EXPECT_EQ (peak (silent.left), 0.0f);
    EXPECT_EQ (peak (silent.right), 0.0f);
}

//==============================================================================
TEST (Harmonizer, NonFiniteInputSamplesCountAsZero)
{
    auto withNan = signals::sine (12000, 220.0, 48000.0, 0.3f);
    auto withZero = withNan;
    for (int i = 5; i < withNan.frames(); i += 501)
    {
        withNan.left[(size_t) i] = notANumber;
        // The right channel goes bad three samples after the left, so at each bad sample the other
        // channel still holds a good value.
        withNan.right[(size_t) (i + 3)] = std::numeric_limits<float>::infinity();
        withZero.left[(size_t) i] = 0.0f;
        withZero.right[(size_t) (i + 3)] = 0.0f;
    }

    auto a = preparedWith<Harmonizer> (48000.0, {});
    auto b = preparedWith<Harmonizer> (48000.0, {});
    a.process (withNan, Blocks::of (300));
    b.process (withZero, Blocks::of (300));

    EXPECT_TRUE (allFinite (withNan));
    EXPECT_EQ (a.nonFiniteBlocks(), 0);
    // Exact equality shows that a single bad sample is replaced in its own channel. Dropping the
    // frame or the block would also remove good samples, which the reference keeps.
    EXPECT_EQ (withNan.left, withZero.left);
    EXPECT_EQ (withNan.right, withZero.right);
}

TEST (Harmonizer, AKeyWithANonFiniteSampleIsDroppedForItsBlock)
{
    Harmonizer withBadKey, withoutKey;
    withBadKey.prepare (48000.0, 512);
    withoutKey.prepare (48000.0, 512);

    // 16 blocks of 512 make 8192 samples, the length of a chroma frame at this rate, so the chroma
    // comparison below covers a full frame.
    auto input = signals::sine (8192, 330.0, 48000.0, 0.3f);
    auto copy = input;
    auto key = signals::sine (8192, 440.0, 48000.0, 0.3f);

    for (int at = 0; at < input.frames(); at += 512)
    {
        // One NaN in each block is enough to reject the key for that block. The twin instance gets
        // no key at all, so its output and chroma are what the rejection must produce.
        key.left[(size_t) at + 100] = notANumber;
        withBadKey.processWithKey (input.left.data() + at, input.right.data() + at, key.left.data() + at, nullptr, 512);
        EXPECT_FALSE (withBadKey.keyInputUsed());
        withoutKey.processWithKey (copy.left.data() + at, copy.right.data() + at, nullptr, nullptr, 512);
    }

    EXPECT_TRUE (allFinite (input));
    EXPECT_EQ (input.left, copy.left);
    const auto a = withBadKey.getStatus(), b = withoutKey.getStatus();
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ (a.chroma[c], b.chroma[c]);   // chroma came from the main signal

    // A finite key, also a mono one (no right side), is used.
    key.left[100] = 0.0f;
    // The null right side must not be mistaken for a missing key. Being used again at once also
    // shows that earlier rejections leave no lasting effect.
    withBadKey.processWithKey (input.left.data(), input.right.data(), key.left.data(), nullptr, 512);
    EXPECT_TRUE (withBadKey.keyInputUsed());
    withBadKey.processWithKey (input.left.data(), input.right.data(), key.left.data(), key.right.data(), 512);
    EXPECT_TRUE (withBadKey.keyInputUsed());
}

TEST (Harmonizer, ExtremeSettingsStayFinite)
{
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::voices, 4.0f }, { Harmonizer::formant, 6.0f },
                                                  { Harmonizer::v1Level, 6.0f }, { Harmonizer::v2Level, 6.0f },
                                                  { Harmonizer::v3Level, 6.0f }, { Harmonizer::v4Level, 6.0f },
                                                  { Harmonizer::v1Interval, 24.0f }, { Harmonizer::v4Interval, -24.0f },
                                                  { Harmonizer::glide, 0.0f }, { Harmonizer::humanize, 100.0f },
                                                  { Harmonizer::harmony, 6.0f }, { Harmonizer::dry, 6.0f },
                                                  { Harmonizer::gate, -70.0f } });
    auto loud = signals::sine (48000, 110.0, 48000.0, 1.0f);
    const auto noise = signals::noise (48000, 1.0f, 9u);
    // The second half puts noise on the left while the right keeps the sine, so a clean tone
    // changes abruptly into a signal without pitch and the channels disagree.
    for (int i = 24000; i < 48000; ++i)
        loud.left[(size_t) i] = noise.left[(size_t) i];
    fx.process (loud, Blocks::randomUpTo (512, 11));
    EXPECT_TRUE (allFinite (loud));
    EXPECT_EQ (fx.nonFiniteBlocks(), 0);
}

TEST (Harmonizer, NoAllocationWhileRangeAndVoicesJump)
{
    for (double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto fx = preparedWith<Harmonizer> (rate, {}, 512);
        auto io = signals::sine ((int) rate, 220.0, rate, 0.3f);
        // Declared outside the inner scope because the count is read while counting is armed and
        // checked afterwards.
        std::size_t allocations = 0;

        {
            // Counting starts after preparation and after the test buffers exist, so allocations
            // there are not included.
            AllocationCounter::ScopedArm arm;
            for (int at = 0, b = 0; at + 512 <= io.frames(); at += 512, ++b)
            {
                // The range changes with each block, and with it the latency. Range repeats after
                // 3 blocks and voices after 4, so 12 blocks go through all pairs of the two.
                fx.effect().setParamClamped (Harmonizer::range, (float) (b % 3));
                fx.effect().setParamClamped (Harmonizer::voices, (float) (1 + b % 4));
                fx.effect().setParamClamped (Harmonizer::mode, (float) (b % 3));
                fx.processBlock (io.left.data() + at, io.right.data() + at, nullptr, nullptr, 512);
            }
            // Read before the scope closes, so that allocations made by the checks below cannot be
            // counted.
            allocations = arm.allocations();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allFinite (io));
    }
}

TEST (Harmonizer, ResetForgetsTheNoteKeyAndChord)
{
    auto fx = preparedWith<Harmonizer> (48000.0, { { Harmonizer::keyMode, 0.0f } });
    fx.run (signals::sine (24000, 220.0, 48000.0, 0.3f));
    auto& h = fx.as<Harmonizer>();
    // 220 Hz is A3, note 57. Asserted first, because a reset with nothing to forget would prove
    // nothing.
    ASSERT_EQ (h.getStatus().heldNote, 57);

    h.reset();
    // -1 means none for the note, key and chord root, since 0 is a valid value meaning C.
    const auto s = h.getStatus();
    EXPECT_FALSE (s.voiced);
    EXPECT_EQ (s.heldNote, -1);
    EXPECT_EQ (s.key, -1);
    EXPECT_EQ (s.chordRoot, -1);
    for (int n : s.voiceNotes)
        EXPECT_EQ (n, -1);
    for (float c : s.chroma)
        EXPECT_EQ (c, 0.0f);
}

//==============================================================================
namespace
{
struct NoteTextRow
{
    int note;
    const char* text;
};

class HarmonizerNoteName : public ::testing::TestWithParam<NoteTextRow> {};
} // namespace

TEST_P (HarmonizerNoteName, NamesTheNoteAndOctave)
{
    EXPECT_EQ (noteNameOf (GetParam().note), juce::String (GetParam().text));
}

// The octave is note / 12 - 1: 60 gives 4, and 127 gives 9 with remainder 7, which is G. Note 0 is
// a real note, C-1, while -1 means no note.
INSTANTIATE_TEST_SUITE_P (Rows, HarmonizerNoteName, ::testing::Values (
    NoteTextRow { 60, "C4" }, NoteTextRow { 69, "A4" }, NoteTextRow { -1, "--" }, NoteTextRow { 0, "C-1" },
    NoteTextRow { 61, "C#4" }, NoteTextRow { 127, "G9" }));

TEST (HarmonizerText, ChordNames)
{
    EXPECT_EQ (chordName (9, 4), "Am7");
    // A root of -1 gives "N.C." although the type, 0, is a valid one.
    EXPECT_EQ (chordName (-1, 0), "N.C.");
    EXPECT_EQ (chordName (0, 0), "C");
    EXPECT_EQ (chordName (7, 2), "G7");
    EXPECT_EQ (chordName (5, 3), "Fmaj7");
    EXPECT_EQ (chordName (2, 5), "Dsus4");
    EXPECT_EQ (chordName (11, 6), "Bdim");
    // 99 is limited to the last type, 6, the same "dim" as in the line above.
    EXPECT_EQ (chordName (1, 99), "C#dim");   // the type is clamped
}

namespace
{
struct IntervalTextRow
{
    int mode, interval;
    // Filled when the parameter values are generated, before the tests run, whereas intervalText
    // is called during the test. The interface language must be the same at both times, so a test
    // that changes it has to put it back.
    juce::String expected;
};

class HarmonizerIntervalText : public ::testing::TestWithParam<IntervalTextRow> {};
} // namespace

TEST_P (HarmonizerIntervalText, WordsTheInterval)
{
    EXPECT_EQ (intervalText (GetParam().mode, GetParam().interval), GetParam().expected);
}

// In scale mode the words count the start note, so 1 step is a 2nd and 8 steps a 9th, while
// multiples of 7 become octaves: 14 / 7 = 2. In fixed mode 14 semitones are 12 + 2, a major 2nd
// plus an octave, but 12 stays a plain octave.
INSTANTIATE_TEST_SUITE_P (Rows, HarmonizerIntervalText, ::testing::Values (
    IntervalTextRow { 0, -7, translate ("{1} below", "Octave") },
    IntervalTextRow { 2, 14, translate ("{1} + oct above", "Maj 2nd") },
    IntervalTextRow { 1, 0, translate ("Same note") },
    IntervalTextRow { 1, 2, translate ("Chord tone {1}", "+2") },
    IntervalTextRow { 1, -1, translate ("Chord tone {1}", "-1") },
    IntervalTextRow { 0, 0, translate ("Unison") },
    IntervalTextRow { 2, 0, translate ("Unison") },
    IntervalTextRow { 0, 1, translate ("{1} above", "2nd") },
    IntervalTextRow { 0, -2, translate ("{1} below", "3rd") },
    IntervalTextRow { 0, 3, translate ("{1} above", "4th") },
    IntervalTextRow { 0, 8, translate ("{1} above", "9th") },
    IntervalTextRow { 0, 11, translate ("{1} above", "12th") },
    IntervalTextRow { 0, 12, translate ("{1} above", "13th") },
    IntervalTextRow { 0, 14, translate ("{1} octaves above", "2") },
    IntervalTextRow { 0, -21, translate ("{1} octaves below", "3") },
    IntervalTextRow { 0, 20, translate ("{1} above", "21st") },
    IntervalTextRow { 0, 22, translate ("{1} above", "23rd") },
    IntervalTextRow { 0, 24, translate ("{1} above", "25th") },
    IntervalTextRow { 2, 1, translate ("{1} above", "Min 2nd") },
    IntervalTextRow { 2, -6, translate ("{1} below", "Tritone") },
    IntervalTextRow { 2, 12, translate ("{1} above", "Octave") },
    IntervalTextRow { 2, -24, translate ("{1} + oct below", "Octave") }));

TEST (HarmonizerText, DirectionAndChordWordsAreTranslatedButIntervalNamesAreNot)
{
    // The language is global, so the old value is saved here and restored before the first check;
    // a failing check then cannot leave other tests in the wrong language.
    const int before = uiLanguage.load();
    uiLanguage.store (1);
    const auto fixed = intervalText (2, 14);
    const auto chord = intervalText (1, 2);
    const auto scale = intervalText (0, 2);
    uiLanguage.store (before);

    // The interval name still leads the text and keeps its English form, while the word for the
    // direction must have changed.
    EXPECT_TRUE (fixed.startsWith ("Maj 2nd"));
    EXPECT_FALSE (fixed.contains ("above"));
    EXPECT_FALSE (chord.contains ("Chord tone"));
    // The signed number is filled into the translated phrase and stays as it is.
    EXPECT_TRUE (chord.endsWith ("+2"));
    EXPECT_TRUE (scale.startsWith ("3rd"));
}
