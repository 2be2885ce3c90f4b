/*
 * Compares ReverbEffect, GateReverb and VocalReverb with a bare ReverbCore fed the same signal.
 * Where wet output is checked, a ReverbSettings value is written out by hand, engineWet() turns it
 * into the wet pair, and the effect's output must equal cos (angle) times the input plus sin
 * (angle) times that pair. The gate, duck and de-esser have no such reference, so they are
 * observed through meterValues, which hold decibels and describe the state after the latest block.
 * The comparison depends on the effect and the engine receiving settings on the same 128-frame
 * grid.
 */
#include "effects/framework/ReverbCore.h"
#include "effects/space/GateReverb.h"
#include "effects/space/ReverbEffect.h"
#include "effects/space/VocalReverb.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // The sides differ in frequency, level and phase, so swapped or summed channels would fail a
    // comparison. The left side also gets a 0.5 click every 997 samples, starting at sample 0,
    // which adds sharp onsets to the steady sines.
    Stereo testSignal (int n)
    {
        Stereo s (n);
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = 0.4f * (float) std::sin (0.021 * i) + (i % 997 == 0 ? 0.5f : 0.0f);
            s.right[(size_t) i] = 0.3f * (float) std::sin (0.047 * i + 1.0);
        }
        return s;
    }

    // The wet pair a bare engine gives for the signal with these settings.
    Stereo engineWet (const Stereo& input, const ReverbSettings& settings, double rate = 48000.0)
    {
        // A new engine starts for every call, so no tail carries over from an earlier signal.
        // Settings are handed over again at the start of each 128 frames, matching the block size
        // of the runs it is compared with; the last block may be shorter.
        ReverbCore core;
        core.prepare (rate);
        Stereo wet (input.frames());
        for (int start = 0; start < input.frames(); start += 128)
        {
            core.setParams (settings);
            for (int i = start; i < std::min (input.frames(), start + 128); ++i)
                core.processSample (input.left[(size_t) i], input.right[(size_t) i], &wet.left[(size_t) i],
                                    &wet.right[(size_t) i]);
        }
        return wet;
    }

    // Decibels to linear amplitude: -30 dB gives 10^-1.5, about 0.0316.
    float gainOfDb (float db) { return std::pow (10.0f, db / 20.0f); }
}

//==============================================================================
TEST (ReverbEffect, HandsEveryParameterToTheEngineAndMixesEqualPower)
{
    EffectHarness fx (std::make_unique<ReverbEffect>(), 48000.0, 128);
    // Listed in parameter index order with mix last, so the table needs an entry for every index
    // below numReverbParams. Percentages are given as the user sets them; the expected settings
    // below hold them as fractions, for example 80 as 0.8.
    const float values[] = { 0, 35.5f, 80, 4.5f, 10, 55, 90, 60, 300, 8000, 60 };
    for (int i = 0; i < ReverbEffect::numReverbParams; ++i)
        fx.set (i, values[i]);

    // mode, pre-delay, size, decay, damping, diffusion, modulation, width, low cut, high cut
    const ReverbSettings expected { 0, 35.5f, 80.0f * 0.01f, 4.5f, 10.0f * 0.01f,
                                    55.0f * 0.01f, 90.0f * 0.01f, 60.0f * 0.01f, 300.0f, 8000.0f };

    const auto input = testSignal (9000);
    const auto wet = engineWet (input, expected);
    auto s = input;
    fx.process (s, Blocks::of (128));

    // Mix 60 % gives 0.6 of a quarter turn, about 0.942 rad: dry gain 0.588 and wet gain 0.809,
    // whose squares add up to 1.
    const float angle = 60.0f * 0.01f * 1.5707964f;
    for (int i = 0; i < s.frames(); i += 7)
    {
        ASSERT_NEAR (s.left[(size_t) i], std::cos (angle) * input.left[(size_t) i] + std::sin (angle) * wet.left[(size_t) i], 1e-6f) << i;
        ASSERT_NEAR (s.right[(size_t) i], std::cos (angle) * input.right[(size_t) i] + std::sin (angle) * wet.right[(size_t) i], 1e-6f) << i;
    }
}

// Compared without tolerance. At mix 0 the angle is 0, so the dry gain is exactly 1 and the wet
// gain exactly 0, and nothing of the reverb may leak in.
TEST (ReverbEffect, MixZeroPassesTheInputExactly)
{
    auto fx = preparedWith<ReverbEffect> (44100.0, { { ReverbEffect::mix, 0.0f } }, 256);
    const auto input = testSignal (3000);
    auto s = input;
    fx.process (s, Blocks::of (256));
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
}

//==============================================================================
TEST (GateReverb, ClosedOnSilenceAndAFullScaleKeyDoesNotPassZeroDb)
{
    GateReverb fx;
    fx.prepare (48000.0, 128);

    // With silence in, both meters rest on their floors: -60 dB for the gate's gain and -100 dB
    // for the key level.
    Stereo silence (128);
    fx.process (silence.left.data(), silence.right.data(), 128);
    EXPECT_FLOAT_EQ (fx.meterValues[0].load(), -60.0f);
    EXPECT_FLOAT_EQ (fx.meterValues[1].load(), -100.0f);

    // The envelope must be strictly above the threshold: a key of exactly 1.0 at 0 dB stays shut.
    fx.setParamClamped (GateReverb::threshold, 0.0f);
    const auto key = signals::dc (128, 1.0f);
    for (int b = 0; b < 10; ++b)
    {
        // The audio itself is silent in each block; the key alone drives the gate.
        Stereo s (128);
        fx.processWithKey (s.left.data(), s.right.data(), key.left.data(), key.right.data(), 128);
        EXPECT_FLOAT_EQ (fx.meterValues[0].load(), -60.0f);
    }
    // Shows that the envelope did climb to 0 dB, so the gate stayed shut because of the strict
    // comparison and not because the key was still rising.
    EXPECT_NEAR (fx.meterValues[1].load(), 0.0f, 1e-5f);

    // 1.01 is about 0.09 dB over the threshold, which is enough to open the gate completely within
    // 384 samples.
    const auto louder = signals::dc (128, 1.01f);
    for (int b = 0; b < 3; ++b)
    {
        Stereo s (128);
        fx.processWithKey (s.left.data(), s.right.data(), louder.left.data(), louder.right.data(), 128);
    }
    EXPECT_EQ (fx.meterValues[0].load(), 0.0f);
}

TEST (GateReverb, HoldsAfterTheLastSampleAboveThresholdThenFadesOverRelease)
{
    GateReverb fx;
    fx.setParamClamped (GateReverb::threshold, -30.0f);
    fx.setParamClamped (GateReverb::hold, 100.0f);     // 4800 samples
    fx.setParamClamped (GateReverb::release, 10.0f);   // 480 samples
    // A block size of 1 lets the meter be read after every sample, so the loop below records the
    // gate's gain sample by sample.
    fx.prepare (48000.0, 1);

    // One key sample of 1.0: the envelope falls with a 5 ms time constant and last
    // exceeds -30 dB about 829 samples later.
    const float fall = std::exp (-1.0f / 240.0f);
    // Solves fall^n = 0.0316 for n: 3.454 * 240 is about 828.9, so sample 828 is the last one
    // above the threshold. The hold counts from there, which puts the start of the release at 828
    // + 4800 = 5628.
    const int lastAbove = (int) std::floor (std::log (gainOfDb (-30.0f)) / std::log (fall));
    const int closesAt = lastAbove + 4800;

    std::vector<float> gain;
    const int total = closesAt + 1000;
    for (int i = 0; i < total; ++i)
    {
        float l = 0.0f, r = 0.0f;
        const float k = i == 0 ? 1.0f : 0.0f;
        fx.processWithKey (&l, &r, &k, &k, 1);
        gain.push_back (std::pow (10.0f, fx.meterValues[0].load() / 20.0f));
    }

    // Opening takes 24 samples, so index 12 is about half way up, and index 30 is past the end of
    // the ramp.
    EXPECT_NEAR (gain[12], 0.5f, 0.05f) << "opens in 0.5 ms";
    EXPECT_FLOAT_EQ (gain[30], 1.0f);
    EXPECT_FLOAT_EQ (gain[(size_t) closesAt - 3], 1.0f) << "still held";
    EXPECT_NEAR (gain[(size_t) closesAt + 240], 0.5f, 0.01f) << "half way through the release";
    // The meter stops at -60 dB, so a shut gate reads back as 10^-3 and not as 0.
    EXPECT_NEAR (gain[(size_t) closesAt + 485], 0.001f, 1e-6f) << "shut (the meter floor)";
}

TEST (GateReverb, DryPathIsNeverGatedAndAMissingKeySideIsTheInput)
{
    GateReverb fx;
    fx.setParamClamped (GateReverb::mix, 50.0f);
    fx.prepare (48000.0, 256);

    const auto input = testSignal (2048);
    auto s = input;
    // The silent key takes the place of the loud input, so the gate stays shut although the input
    // alone could open it.
    Stereo quietKey (2048);
    for (int start = 0; start < s.frames(); start += 256)
        fx.processWithKey (s.left.data() + start, s.right.data() + start, quietKey.left.data() + start,
                           quietKey.right.data() + start, 256);

    // With the wet side gated off, the output must be exactly the dry share, cos (pi / 4) or about
    // 0.707 of the input.
    for (int i = 0; i < s.frames(); ++i)
        ASSERT_EQ (s.left[(size_t) i], std::cos (50.0f * 0.01f * 1.5707964f) * input.left[(size_t) i]) << i;
    EXPECT_FLOAT_EQ (fx.meterValues[0].load(), -60.0f);

    // A silent left key with no right key: the right input, loud enough, opens the gate
    // (the second block is open throughout).
    for (int b = 0; b < 2; ++b)
    {
        auto loud = testSignal (1024);
        fx.processWithKey (loud.left.data(), loud.right.data(), quietKey.left.data(), nullptr, 1024);
    }
    EXPECT_EQ (fx.meterValues[0].load(), 0.0f);
}

TEST (GateReverb, WithoutAKeyGatesOnItsInputAndOpenWetIsTheEngine)
{
    // Only threshold and mix are set, so the expected settings also pin the effect's defaults for
    // the other values.
    auto fx = preparedWith<GateReverb> (48000.0, { { GateReverb::threshold, -60.0f }, { GateReverb::mix, 100.0f } }, 128);

    // mode, pre-delay, size, decay, damping, diffusion, modulation, width, low cut, high cut
    const ReverbSettings expected { 2, 5.0f, 70.0f * 0.01f, 2.5f, 35.0f * 0.01f,
                                    0.85f, 0.15f, 100.0f * 0.01f, 150.0f, 9000.0f };

    // A steady loud input keeps the gate open after its 24-sample opening.
    const auto input = signals::dc (4096, 0.5f);
    const auto wet = engineWet (input, expected);
    auto s = input;
    fx.process (s, Blocks::of (128));
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);

    // The float constant is not exactly pi / 2, so this is a tiny non-zero number; the dry term is
    // kept for that reason, while the wet gain rounds to 1 and is left out.
    const float dry = std::cos (1.5707964f);
    for (int i = 100; i < s.frames(); i += 5)
        ASSERT_NEAR (s.left[(size_t) i], dry * input.left[(size_t) i] + wet.left[(size_t) i], 1e-6f) << i;
}

//==============================================================================
namespace
{
// One steady input level and the duck gain, in dB, that the meter should settle at.
struct DuckRow
{
    float levelDb;
    float expectedMeterDb;
};

class VocalReverbDuck : public ::testing::TestWithParam<DuckRow>
{
};
} // namespace

// Between the two corners the gain falls by 0.5 dB per dB of input: at -45 dB, 3 of the 12 dB are
// covered, so 3 / 12 * 6 = 1.5 dB of ducking. The rows at -70 and -20 dB check that it stays flat
// outside that range. Three seconds of DC give the detector time to settle.
TEST_P (VocalReverbDuck, DucksLinearlyInDbBetweenMinus48AndMinus36)
{
    EffectHarness fx (std::make_unique<VocalReverb>(), 48000.0, 512);
    auto s = signals::dc (48000 * 3, gainOfDb (GetParam().levelDb));
    fx.process (s, Blocks::of (512));
    EXPECT_NEAR (fx.effect().meterValues[0].load(), GetParam().expectedMeterDb, 0.05f) << GetParam().levelDb << " dBFS";
}

INSTANTIATE_TEST_SUITE_P (Rows, VocalReverbDuck, ::testing::Values (
    DuckRow { -70.0f, 0.0f }, DuckRow { -48.0f, 0.0f }, DuckRow { -45.0f, -1.5f }, DuckRow { -42.0f, -3.0f },
    DuckRow { -36.0f, -6.0f }, DuckRow { -20.0f, -6.0f }));

TEST (VocalReverb, DuckZeroAndDeEssZeroLeaveTheEngineAndWetUntouched)
{
    auto fx = preparedWith<VocalReverb> (48000.0, { { VocalReverb::duck, 0.0f }, { VocalReverb::deEss, 0.0f },
                                                    { VocalReverb::mix, 70.0f } }, 128);

    // mode, pre-delay, size, decay, damping, diffusion, modulation, width, low cut, high cut
    const ReverbSettings expected { 2, 60.0f, 55.0f * 0.01f, 1.8f, 45.0f * 0.01f,
                                    0.8f, 0.35f, 100.0f * 0.01f, 250.0f, 9000.0f };

    const auto input = testSignal (9600);
    const auto wet = engineWet (input, expected);
    auto s = input;
    fx.process (s, Blocks::of (128));

    const float angle = 70.0f * 0.01f * 1.5707964f;
    for (int i = 0; i < s.frames(); i += 3)
        ASSERT_NEAR (s.right[(size_t) i], std::cos (angle) * input.right[(size_t) i] + std::sin (angle) * wet.right[(size_t) i], 1e-6f) << i;

    // Exactly 0 dB on both meters: neither the duck nor the de-esser may apply even a slight
    // reduction at amount zero.
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
    EXPECT_EQ (fx.effect().meterValues[1].load(), 0.0f);
}

TEST (VocalReverb, DeEsserReactsToSibilanceOnly)
{
    // Runs half a second of a sine through a new effect at full de-ess and returns the gain the
    // de-esser's meter shows at the end.
    auto deEssDb = [] (double frequency)
    {
        auto fx = preparedWith<VocalReverb> (48000.0, { { VocalReverb::deEss, 100.0f } }, 480);
        auto s = signals::sine (24000, frequency, 48000.0, 0.3f);
        fx.process (s, Blocks::of (480));
        return fx.effect().meterValues[1].load();
    };

    EXPECT_GT (deEssDb (200.0), -0.1f);
    // Full depth takes 85 % of the high band: 20 log10 (0.15) dB.
    EXPECT_NEAR (deEssDb (9000.0), 20.0f * std::log10 (0.15f), 0.5f);
}
