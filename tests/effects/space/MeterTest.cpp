/*
 * Drives the loudness meter with synthetic tones, noise and silence and checks the values it
 * publishes as atomics once the audio has passed. A test builds a prepared meter in a harness,
 * runs a signal through it in small blocks, then loads the readings. Many expected numbers rest on
 * two facts: a measuring block lasts 100 ms, which is 4800 frames at 48 kHz, and a 1 kHz sine of
 * amplitude 0.1 on both channels reads -20 LUFS. A level of -100 stands for no reading.
 */
#include "effects/space/Meter.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    EffectHarness meterAt (double rate = 48000.0)
    {
        return EffectHarness (makeMeter(), rate, 512);
    }

    Meter& meterOf (EffectHarness& fx)
    {
        return fx.as<Meter>();
    }

    // Runs the signal in blocks of `block`, calling check (frames done) after each.
    template <typename Check>
    void runChecking (EffectHarness& fx, Stereo signal, int block, Check&& check)
    {
        // The last block is cut to what remains: 500 frames in blocks of 128 give check 128, 256,
        // 384 and 500. The signal is held by value, so processing in place leaves the caller's
        // copy alone.
        for (int start = 0; start < signal.frames(); start += block)
        {
            const int n = std::min (block, signal.frames() - start);
            fx.processBlock (signal.left.data() + start, signal.right.data() + start, nullptr, nullptr, n);
            check (start + n);
        }
    }

    Stereo concatenated (const Stereo& a, const Stereo& b)
    {
        Stereo s = a;
        s.left.insert (s.left.end(), b.left.begin(), b.left.end());
        s.right.insert (s.right.end(), b.right.begin(), b.right.end());
        return s;
    }
}

//==============================================================================
TEST (Meter, KWeightingAt48kHzHasThePublishedCoefficients)
{
    const auto k = KWeighting::design (48000.0);
    // The shelf leaves low frequencies at unity gain: b0 + b1 + b2 and 1 + a1 + a2 both come to
    // about 0.0418.
    EXPECT_NEAR (k.shelf.b0, 1.5351248596, 1e-9);
    EXPECT_NEAR (k.shelf.b1, -2.6916961894, 1e-9);
    EXPECT_NEAR (k.shelf.b2, 1.1983928109, 1e-9);
    EXPECT_NEAR (k.shelf.a1, -1.6906592932, 1e-9);
    EXPECT_NEAR (k.shelf.a2, 0.7324807742, 1e-9);
    // The numerator 1, -2, 1 sums to exactly zero, so DC is removed completely; hence the exact
    // comparisons.
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.9900474548, 1e-9);
    EXPECT_NEAR (k.highPass.a2, 0.9900722504, 1e-9);

    // At another rate both the block length (100 ms is 4410 frames) and the filters must follow.
    // Exact equality shows that the second channel's filter was designed for 44.1 kHz too.
    auto fx = meterAt (44100.0);
    EXPECT_EQ (meterOf (fx).blockLength(), 4410);
    EXPECT_EQ (meterOf (fx).kWeighting (1).shelf.a1, KWeighting::design (44100.0).shelf.a1);
}

TEST (Meter, ASineAtMinus20ReadsMinus20LufsFrom400Ms)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // Each channel has a mean square of 0.1 x 0.1 / 2 = 0.005, which is -23.01 dB RMS. Loudness
    // adds the two channels to 0.01, or -20 dB; at 1 kHz the K-weighting gain and the constant
    // loudness offset cancel.
    const auto tone = signals::sine (48000 * 4, 1000.0, 48000.0, 0.1f);

    runChecking (fx, tone, 128, [&] (int done)
    {
        // A momentary window needs four 100 ms blocks, 19200 frames. That is exactly 150 blocks of
        // 128, so the first valid reading is checked on the very call that completes the window. A
        // failing ASSERT leaves this lambda, not the test, and later blocks still run.
        if (done < 19200)
            ASSERT_EQ (m.momentaryLufs.load(), -100.0f) << done;
        else
            ASSERT_NEAR (m.momentaryLufs.load(), -20.0f, 0.05f) << done;
    });

    EXPECT_NEAR (m.shortTermLufs.load(), -20.0f, 0.05f);
    EXPECT_NEAR (m.integratedLufs.load(), -20.0f, 0.05f);
    EXPECT_NEAR (m.maxMomentaryLufs.load(), -20.0f, 0.05f);
    EXPECT_NEAR (m.maxShortTermLufs.load(), -20.0f, 0.05f);
    EXPECT_NEAR (m.loudnessRange.load(), 0.0f, 0.2f);
    EXPECT_NEAR (m.rmsDb[0].load(), -23.01f, 0.05f);
    EXPECT_NEAR (m.rmsDb[1].load(), -23.01f, 0.05f);
    EXPECT_NEAR (m.truePeakMaxDb.load(), -20.0f, 0.05f);
    EXPECT_NEAR (m.correlation.load(), 1.0f, 1e-4f);
    // Taking a peak clears it for that channel alone: channel 1 still holds its own after channel
    // 0 was read twice.
    EXPECT_NEAR (m.takeSamplePeak (0), 0.1f, 1e-4f);
    EXPECT_EQ (m.takeSamplePeak (0), 0.0f) << "a peak is taken once";
    EXPECT_NEAR (m.takeSamplePeak (1), 0.1f, 1e-4f);
}

TEST (Meter, ShortTermShowsTheBlocksSoFarBefore3Seconds)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // One second gives ten 100 ms blocks. The short-term value averages those, while its maximum
    // waits for a full window.
    fx.run (signals::sine (48000, 1000.0, 48000.0, 0.1f), Blocks::of (480));

    EXPECT_NEAR (m.shortTermLufs.load(), -20.0f, 0.1f);
    EXPECT_EQ (m.maxShortTermLufs.load(), -100.0f) << "no full 3 s window yet";
    EXPECT_EQ (m.loudnessRange.load(), 0.0f);
}

TEST (Meter, SilenceReadsNothingAnywhere)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    fx.run (signals::dc (48000 * 4, 0.0f));

    for (auto* v : { &m.momentaryLufs, &m.shortTermLufs, &m.integratedLufs, &m.maxMomentaryLufs,
                     &m.maxShortTermLufs, &m.rmsDb[0], &m.rmsDb[1], &m.truePeakMaxDb })
        EXPECT_EQ (v->load(), -100.0f);

    EXPECT_EQ (m.loudnessRange.load(), 0.0f);
    // With no energy in either channel the correlation has no defined value, and 0 is reported.
    EXPECT_EQ (m.correlation.load(), 0.0f);
    EXPECT_EQ (m.takeSamplePeak (0), 0.0f);
}

TEST (Meter, BlocksBelowMinus70AreNotCounted)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // Amplitude 0.0001 gives a summed mean square of 1e-8, or -80 LUFS. The momentary and
    // short-term values show it, but it lies below the absolute gate at -70, so nothing enters the
    // integrated loudness or the range.
    fx.run (signals::sine (48000 * 4, 1000.0, 48000.0, 0.0001f));

    EXPECT_NEAR (m.momentaryLufs.load(), -80.0f, 0.1f);
    EXPECT_NEAR (m.maxShortTermLufs.load(), -80.0f, 0.1f);
    EXPECT_EQ (m.integratedLufs.load(), -100.0f);
    EXPECT_EQ (m.loudnessRange.load(), 0.0f);
}

TEST (Meter, TheRelativeGateLeavesQuietPassagesOutOfTheIntegratedLoudness)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // The tolerance on the integrated value leaves room for the join. Of the 400 ms windows, 57
    // are fully loud and three hold 3/4, 1/2 and 1/4 of the loud tone, all above the gate. The
    // mean is 58.5 / 60 of the loud power, about -20.11 LUFS.
    const auto loud = signals::sine (48000 * 6, 1000.0, 48000.0, 0.1f);
    const auto quiet = signals::sine (48000 * 6, 1000.0, 48000.0, 0.01f);
    fx.run (concatenated (loud, quiet), Blocks::of (480));

    // -40 LUFS lies below the gate (-23 ungated - 10), so only the loud part counts.
    EXPECT_NEAR (m.integratedLufs.load(), -20.0f, 0.15f);
    EXPECT_NEAR (m.momentaryLufs.load(), -40.0f, 0.05f);
    // The quiet part does count towards the range, which therefore spans -20 to -40.
    EXPECT_NEAR (m.loudnessRange.load(), 20.0f, 0.5f);
    EXPECT_NEAR (m.maxMomentaryLufs.load(), -20.0f, 0.05f);
}

TEST (Meter, ResetClearsTheStatisticsOnceAndSwitchesItselfOff)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // These 48000 frames end exactly on a 100 ms boundary, so the 480 frames after the reset
    // cannot complete a block and refill the cleared values.
    fx.run (signals::sine (48000, 1000.0, 48000.0, 0.1f), Blocks::of (480));
    ASSERT_NEAR (m.integratedLufs.load(), -20.0f, 0.1f);
    const auto resets = m.resetCount.load();

    // One block that completes no 100 ms block: the cleared values stay cleared.
    fx.set ("Reset", 1.0f);
    auto block = signals::sine (480, 1000.0, 48000.0, 0.1f);
    fx.process (block, Blocks::of (480));

    // The parameter acts as a trigger and returns to 0 by itself; otherwise each later block would
    // clear the statistics again.
    EXPECT_EQ (fx.effect().param (Meter::resetCommand), 0.0f);
    EXPECT_EQ (m.resetCount.load(), resets + 1);
    EXPECT_EQ (m.integratedLufs.load(), -100.0f);
    EXPECT_EQ (m.momentaryLufs.load(), -100.0f);
    EXPECT_EQ (m.maxMomentaryLufs.load(), -100.0f);
    EXPECT_EQ (m.loudnessRange.load(), 0.0f);

    // Completes one more 100 ms block. Together with three blocks from before the reset it fills a
    // 400 ms window, so the readings return at once.
    fx.run (signals::sine (4800, 1000.0, 48000.0, 0.1f), Blocks::of (480));
    EXPECT_EQ (m.resetCount.load(), resets + 1);
    EXPECT_NEAR (m.momentaryLufs.load(), -20.0f, 0.1f) << "the blocks themselves are kept";
    EXPECT_NEAR (m.integratedLufs.load(), -20.0f, 0.1f);
}

TEST (Meter, TheTruePeakSeesBetweenTheSamples)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // A quarter-rate sine sampled 45 degrees off its peaks: the samples reach 0.354 only.
    fx.run (signals::sine (4800, 12000.0, 48000.0, 0.5f, juce::MathConstants<double>::pi / 4.0));

    EXPECT_NEAR (m.takeSamplePeak (0), 0.3536f, 1e-3f);
    // The expected peak is about 0.442, or -7.1 dB: above the samples' -9.0 dB, yet below the
    // sine's own crest of 0.5.
    EXPECT_NEAR (m.truePeakMaxDb.load(), 20.0f * std::log10 (1.25f * 0.35355f), 0.05f);
}

TEST (Meter, CorrelationFollowsTheChannels)
{
    struct Row { const char* what; float rightGain; bool independent; float expected; float tolerance; };
    const Row rows[] = {
        { "equal", 1.0f, false, 1.0f, 1e-4f },
        { "opposite", -1.0f, false, -1.0f, 1e-4f },
        { "unrelated", 1.0f, true, 0.0f, 0.1f },
    };

    for (const auto& row : rows)
    {
        // A fresh meter for each row keeps the previous row's signal out of the reading.
        auto fx = meterAt();
        auto s = signals::noise (48000, 0.3f, 11);
        const auto other = signals::noise (48000, 0.3f, 12345);
        for (int i = 0; i < s.frames(); ++i)
            s.right[(size_t) i] = row.rightGain * (row.independent ? other.left[(size_t) i] : s.left[(size_t) i]);
        fx.run (s);
        EXPECT_NEAR (meterOf (fx).correlation.load(), row.expected, row.tolerance) << row.what;
    }
}

TEST (Meter, TheScopeCountWrapsWithoutLosingItsPlace)
{
    auto fx = meterAt();
    auto& m = meterOf (fx);
    // 256 below the 32-bit limit, so the counter wraps halfway through the 512 frames and ends at
    // 256.
    const std::uint32_t start = 0xFFFFFF00u;
    m.scopeWritePos.store (start);
    auto ramp = signals::dc (512, 0.0f);
    for (int i = 0; i < 512; ++i)
        ramp.left[(size_t) i] = ramp.right[(size_t) i] = (float) i;
    fx.run (ramp);

    EXPECT_EQ (m.scopeWritePos.load(), start + 512u);
    EXPECT_EQ (m.scopeWritePos.load(), 0x100u);

    // Each ramp value names its frame, so a misplaced sample shows. Masking the wrapped index
    // finds the right slot because the scope length is a power of two and divides the counter's
    // range evenly.
    for (std::uint32_t i = 0; i < 512; ++i)
        ASSERT_EQ (m.scopeLeft[(start + i) & Meter::scopeMask].load(), (float) i) << i;
}

TEST (Meter, MeterValueText)
{
    struct Row { float value; const char* text; };
    // The "-inf" limit is tested before rounding: -99.0 itself is "-inf", while -98.96 is above it
    // and rounds to "-99.0".
    const Row rows[] = { { -100.0f, "-inf" }, { -99.0f, "-inf" }, { -98.96f, "-99.0" }, { -14.04f, "-14.0" },
                         { 0.0f, "0.0" }, { 3.27f, "3.3" } };

    for (const auto& row : rows)
        EXPECT_EQ (meterValueText (row.value), row.text) << row.value;
}

TEST (Meter, LeavesTheAudioAndDoesNothingBeforePrepare)
{
    Meter m;
    auto io = signals::sine (256, 1000.0, 48000.0, 0.5f);
    const auto in = io;
    m.process (io.left.data(), io.right.data(), 256);
    EXPECT_EQ (io.left, in.left);
    EXPECT_EQ (m.scopeWritePos.load(), 0u);
    EXPECT_EQ (m.takeSamplePeak (0), 0.0f);

    auto fx = meterAt();
    const auto out = fx.run (in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}
