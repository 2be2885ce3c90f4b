#include "effects/framework/PitchShifter.h"

#include "AllocationCounter.h"
#include "PitchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ondrel;

namespace
{
    using test::sine;
    using Recorder = test::PitchFrameRecorder;

    // A voice-like tone: eight harmonics of f0 falling by 1/k, peaking near dbfs. A pure sine
    // cannot be moved an octave by overlap-add of two-period grains, a voice can.
    std::vector<float> harmonic (double rate, double hz, double dbfs, int n)
    {
        const double amp = std::pow (10.0, dbfs / 20.0) / 2.7;
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (int k = 1; k <= 8; ++k)
                v += std::sin (2.0 * juce::MathConstants<double>::pi * hz * k * i / rate) / k;
            x[(size_t) i] = (float) (amp * v);
        }
        return x;
    }

    // Runs the Voice Changer path over x (the same signal on both channels) and returns the left output.
    std::vector<float> shift (PitchShifter& shifter, const std::vector<float>& x, VoiceChangerState& state, int block,
                              const PitchVoiceParams& params = {})
    {
        std::vector<float> left = x, right = x;
        for (size_t i = 0; i < x.size(); i += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, x.size() - i);
            shifter.processVoiceChanger (left.data() + i, right.data() + i, n, params, state);
        }
        return left;
    }

    struct FixedShift : PitchFrameHandler
    {
        float semitones = 0.0f;
        void handlePitchFrame (PitchFrame& f) noexcept override { f.voiceShift[0] = f.voiced ? semitones : 0.0f; }
    };

    double medianVoicedNote (const std::vector<float>& x, int from)
    {
        PitchTracker t;
        t.prepare (48000.0);
        Recorder rec;
        std::vector<float> out (256);
        for (size_t i = (size_t) from; i + 256 <= x.size(); i += 256)
            t.analyseForPitchCorrector (x.data() + i, 256, out.data(), {}, rec);

        std::vector<float> notes;
        for (const auto& f : rec.frames)
            if (f.voiced && f.confidence > 0.5f)
                notes.push_back (f.note);
        if (notes.empty())
            return 0.0;
        std::sort (notes.begin(), notes.end());
        return notes[notes.size() / 2];
    }
}

TEST (PitchShifter, DryRingHoldsTheLongestLatency)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    EXPECT_EQ (shifter.latencySamples(), 1528);
    EXPECT_EQ (shifter.dryRingLength(), 4096);  // >= ceil (739 x 2.8) + 304 = 2374
    shifter.setRange (0);
    EXPECT_EQ (shifter.latencySamples(), 2102);
}

//==============================================================================
namespace
{
struct ZeroShiftRow
{
    int block;
    double hz;
    bool harmonics;
};

class PitchShifterZeroShift : public ::testing::TestWithParam<ZeroShiftRow> {};
} // namespace

TEST_P (PitchShifterZeroShift, ReproducesTheInputDelayedByTheLatency)
{
    const auto row = GetParam();
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;  // shift 0, no flattening, fully wet, gain 1

    const auto x = row.harmonics ? harmonic (48000.0, row.hz, -20.0, 48000) : sine (48000.0, row.hz, -20.0, 48000);
    const auto y = shift (shifter, x, state, row.block);
    const int latency = shifter.latencySamples();

    double signal = 0.0, error = 0.0;
    for (int i = 12000; i < (int) x.size(); ++i)  // after a quarter second of warm-up
    {
        const double reference = x[(size_t) (i - latency)];
        signal += reference * reference;
        error += (y[(size_t) i] - reference) * (y[(size_t) i] - reference);
    }
    EXPECT_LT (10.0 * std::log10 (error / signal), -40.0);
}

INSTANTIATE_TEST_SUITE_P (Blocks, PitchShifterZeroShift, ::testing::Values (
    ZeroShiftRow { 32, 220.0, false },
    ZeroShiftRow { 256, 220.0, false },
    ZeroShiftRow { 1000, 220.0, false },
    ZeroShiftRow { 256, 233.0, true },
    ZeroShiftRow { 512, 150.0, true }));

// The harmonic tones below have periods of 216 and 108 samples: a multiple of the
// decimation, so that both the tone and its octave are exactly periodic at the analysis
// rate. (On a perfectly steady synthetic tone with a fractional period, the detector's
// deepest dip can lie at a multiple of the period; voices are never that steady, see
// PitchTrackerVoices.)
constexpr double lowTone = 48000.0 / 216.0;   // note 57.17
constexpr double highTone = 48000.0 / 108.0;  // note 69.17

double noteOf (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

namespace
{
struct ShiftRow
{
    float semitones;
    bool keepInputGrain;
    double expectedNoteChange;
};

class PitchShifterShifts : public ::testing::TestWithParam<ShiftRow> {};
} // namespace

// Grains are as long as the longer of the input and output periods unless the input
// grain is kept. A grain of four periods placed every two periods rebuilds the tone
// unchanged, so an octave down needs the kept input grain; an octave up places two
// grains per input mark and keeps the even harmonics.
TEST_P (PitchShifterShifts, MovesTheDetectedPitchOfAHarmonicTone)
{
    const auto row = GetParam();
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.shiftSemitones = row.semitones;
    PitchVoiceParams params;
    params.keepInputGrain = row.keepInputGrain;

    const auto x = harmonic (48000.0, lowTone, -20.0, 48000);
    std::vector<float> left = x, right = x;
    for (size_t i = 0; i < x.size(); i += 256)
        shifter.processVoiceChanger (left.data() + i, right.data() + i, (int) std::min ((size_t) 256, x.size() - i),
                                     params, state);

    ASSERT_NEAR (medianVoicedNote (x, 0), noteOf (lowTone), 0.1);
    EXPECT_NEAR (medianVoicedNote (left, 12000), noteOf (lowTone) + row.expectedNoteChange, 0.1)
        << row.semitones << (row.keepInputGrain ? " keeping the input grain" : "");
}

INSTANTIATE_TEST_SUITE_P (Shifts, PitchShifterShifts, ::testing::Values (
    ShiftRow { 12.0f, false, 12.0 },
    ShiftRow { 12.0f, true, 12.0 },
    ShiftRow { 7.0f, false, 7.0 },
    ShiftRow { -5.0f, true, -5.0 },
    ShiftRow { -12.0f, true, -12.0 },
    ShiftRow { -12.0f, false, 0.0 }));

TEST (PitchShifter, PureSineUpAnOctaveCancelsItself)
{
    // Two grains per input mark, half a period apart, each two periods of the sine:
    // they meet in opposite phase. A voice keeps its even harmonics (test above); a
    // sine has none, so the octave-up voice of a sine is silent.
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.shiftSemitones = 12.0f;
    const auto x = sine (48000.0, lowTone, -20.0, 48000);
    const auto y = shift (shifter, x, state, 256);

    double in = 0.0, out = 0.0;
    for (size_t i = 12000; i < x.size(); ++i)
    {
        in += (double) x[i] * x[i];
        out += (double) y[i] * y[i];
    }
    EXPECT_LT (10.0 * std::log10 (out / in), -40.0);
}

TEST (PitchShifter, VoiceChangerFlatteningTargetsNote48PlusTheShift)
{
    PitchTracker t;
    t.prepare (48000.0);
    const auto x = sine (48000.0, 220.0, -20.0, 24000);
    std::vector<float> out (x.size());
    t.analyseForVoiceChanger (x.data(), (int) x.size(), out.data(), {}, 7.0f, 0.75f);

    int voiced = 0;
    for (auto n = t.latestFrameNumber() - 100; n <= t.latestFrameNumber(); ++n)
    {
        const auto* f = t.frame (n);
        ASSERT_NE (f, nullptr);
        ASSERT_TRUE (f->voiced);
        ++voiced;
        EXPECT_NEAR (f->voiceShift[0], 0.75f * (7.0f + 48.0f - f->note) + 0.25f * 7.0f, 1e-4f);
    }
    EXPECT_EQ (voiced, 101);
}

TEST (PitchShifter, PitchCorrectorOwnerSetsTheShift)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    FixedShift owner;
    owner.semitones = -12.0f;
    PitchCorrectorState state;

    // Grains as long as the input period: longer grains would each hold two periods of
    // the tone and rebuild it unchanged an octave down.
    PitchVoiceParams params;
    params.keepInputGrain = true;

    const auto x = harmonic (48000.0, highTone, -20.0, 48000);
    std::vector<float> left = x, right = x;
    for (size_t i = 0; i < x.size(); i += 256)
        shifter.processPitchCorrector (left.data() + i, right.data() + i, (int) std::min ((size_t) 256, x.size() - i),
                                       params, owner, state);

    EXPECT_NEAR (medianVoicedNote (x, 0), noteOf (highTone), 0.1);
    EXPECT_NEAR (medianVoicedNote (left, 12000), noteOf (highTone) - 12.0, 0.1);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (left[i], right[i]);
}

TEST (PitchShifter, DryMixGivesTheDelayedInput)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.mix = 0.0f;
    state.outputGain = 0.5f;

    const auto x = sine (48000.0, 330.0, -10.0, 9600);
    const auto y = shift (shifter, x, state, 128);
    const int latency = shifter.latencySamples();
    for (int i = latency; i < (int) x.size(); ++i)
        ASSERT_NEAR (y[(size_t) i], 0.5f * x[(size_t) (i - latency)], 1e-6f) << i;
}

TEST (PitchShifter, CharacterModesStayBoundedAndFinite)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        PitchShifter shifter;
        shifter.prepare (48000.0);
        VoiceChangerState state;
        state.characterMode = mode;
        state.noiseAmount = 0.5f;
        designBandPass (state.noiseFilter, 2000.0, 1.0, 48000.0);
        state.character[0].setLowOrHighPass (true, 200.0f, 48000.0, 0.707);
        state.character[1].setLowOrHighPass (false, 4000.0f, 48000.0, 0.707);

        const auto y = shift (shifter, sine (48000.0, 220.0, 0.0, 24000), state, 256);
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v)) << mode;
    }
}

TEST (PitchShifter, NoiseIsTheGeneratorShapedByTheDryLevel)
{
    // A fully noisy voice through a pass-through noise filter, with an envelope that
    // follows the dry level at once: every output sample is 4 x |dry| x white noise.
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.noiseAmount = 1.0f;
    state.envelopeCoef = 1.0f;

    const auto x = sine (48000.0, 220.0, -10.0, 6000);
    const auto y = shift (shifter, x, state, 256);
    const int latency = shifter.latencySamples();

    std::uint32_t generator = 12345;
    for (int i = 0; i < (int) x.size(); ++i)
    {
        generator = generator * 1664525u + 1013904223u;
        const float white = (float) (generator >> 8) * (1.0f / 8388608.0f) - 1.0f;
        const float dry = i >= latency ? x[(size_t) (i - latency)] : 0.0f;
        ASSERT_NEAR (y[(size_t) i], 4.0f * std::abs (dry) * white, 1e-6f) << i;
    }
}

TEST (PitchShifter, UnpitchedInputIsRebuiltWithTheUnvoicedGain)
{
    // White noise has no pitch: every mark is unvoiced, one default period apart, and
    // the grains rebuild the noise unshifted at the unvoiced gain.
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.shiftSemitones = 7.0f;  // ignored where there is no pitch
    PitchVoiceParams params;
    params.unvoicedGain = 0.5f;

    std::vector<float> x (48000);
    std::uint32_t g = 1;
    for (auto& v : x)
    {
        g = g * 1664525u + 1013904223u;
        v = 0.1f * ((float) (g >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    std::vector<float> left = x, right = x;
    for (size_t i = 0; i < x.size(); i += 256)
        shifter.processVoiceChanger (left.data() + i, right.data() + i, (int) std::min ((size_t) 256, x.size() - i),
                                     params, state);

    double in = 0.0, out = 0.0;
    for (size_t i = 6000; i < x.size(); ++i)
    {
        in += (double) x[i - 6000] * x[i - 6000];
        out += (double) left[i] * left[i];
    }
    EXPECT_NEAR (std::sqrt (out / in), 0.5, 0.02);
    for (auto n = shifter.pitchTracker().markCount() - 20; n < shifter.pitchTracker().markCount(); ++n)
    {
        EXPECT_FALSE (shifter.pitchTracker().mark (n)->voiced);
        EXPECT_EQ (shifter.pitchTracker().mark (n)->period, 288.0f);
    }
}

TEST (PitchShifter, FormantShiftKeepsThePitch)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    PitchVoiceParams params;
    params.formantSemitones = 4.0f;

    const auto x = harmonic (48000.0, lowTone, -20.0, 48000);
    const auto y = shift (shifter, x, state, 256, params);

    EXPECT_NEAR (medianVoicedNote (y, 12000), noteOf (lowTone), 0.1);
    double difference = 0.0;
    for (int i = 12000; i < (int) x.size(); ++i)
        difference += std::abs (y[(size_t) i] - x[(size_t) (i - shifter.latencySamples())]);
    EXPECT_GT (difference / (x.size() - 12000), 0.001);  // the timbre did change
}

namespace
{
    struct TwoVoices : PitchFrameHandler
    {
        void handlePitchFrame (PitchFrame& f) noexcept override
        {
            f.voiceShift[0] = 0.0f;
            f.voiceShift[1] = f.voiced ? 7.0f : 0.0f;
        }
    };
}

TEST (PitchTracker, HarmonizerVoicesTakeTheirOwnShifts)
{
    PitchTracker t;
    t.prepare (48000.0);
    TwoVoices owner;
    const auto x = harmonic (48000.0, lowTone, -20.0, 48000);
    std::vector<float> first (x.size()), second (x.size());
    for (size_t i = 0; i < x.size(); i += 512)
    {
        float* outs[2] = { first.data() + i, second.data() + i };
        t.analyseForHarmonizer (x.data() + i, (int) std::min ((size_t) 512, x.size() - i), outs, 2, {}, owner);
    }

    EXPECT_NEAR (medianVoicedNote (first, 12000), noteOf (lowTone), 0.1);
    EXPECT_NEAR (medianVoicedNote (second, 12000), noteOf (lowTone) + 7.0, 0.1);
}

TEST (PitchShifter, ProcessingDoesNotAllocate)
{
    PitchShifter shifter;
    shifter.prepare (48000.0);
    VoiceChangerState state;
    state.shiftSemitones = 3.0f;
    state.noiseAmount = 0.2f;
    designBandPass (state.noiseFilter, 1500.0, 2.0, 48000.0);
    std::vector<float> left = sine (48000.0, 200.0, -20.0, 4096), right = left;

    ondrel::test::AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 10; ++i)
        shifter.processVoiceChanger (left.data(), right.data(), 4096, {}, state);
    shifter.reset();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST (BandPassBiquad, SameFrequencyAndQLeaveTheCoefficientsUntouched)
{
    BandPassBiquad f;
    designBandPass (f, 1000.0, 2.0, 48000.0);
    EXPECT_EQ (f.b1, 0.0f);
    EXPECT_FLOAT_EQ (f.b2, -f.b0);
    f.b0 = 123.0f;  // a marker the next call would overwrite if it recomputed
    designBandPass (f, 1000.0, 2.0, 48000.0);
    EXPECT_EQ (f.b0, 123.0f);
    designBandPass (f, 1000.0, 3.0, 48000.0);
    EXPECT_NE (f.b0, 123.0f);
}

TEST (BandPassBiquad, PeakGainIsZeroDecibelsAtTheCentre)
{
    BandPassBiquad f;
    designBandPass (f, 1000.0, 4.0, 48000.0);
    double peak = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const float y = f.processSample ((float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        if (i > 24000)
            peak = std::max (peak, (double) std::abs (y));
    }
    EXPECT_NEAR (peak, 1.0, 0.01);
}
