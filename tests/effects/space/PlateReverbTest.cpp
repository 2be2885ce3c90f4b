/*
 * Checks the plate reverb's buffer sizes, output mixing, pre-delay, decay time and damping from
 * its output alone. Each test prepares its own harness and processes a Stereo buffer in place, so
 * inputs needed later are copied first. The decay and damping tests feed a short noise burst, then
 * silence, and measure only the tail. Mix 100 removes the dry signal wherever the wet response is
 * measured.
 */
#include "effects/space/PlateReverb.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    EffectHarness plate (double rate, std::initializer_list<std::pair<int, float>> params = {})
    {
        return preparedWith<PlateReverb> (rate, params);
    }

    Stereo plateNoise (int n, std::uint32_t seed = 7)
    {
        return signals::noise (n, 0.5f, seed);
    }

    // RMS level in dB of the left and right channels over [from, from + n).
    float windowDb (const Stereo& s, int from, int n)
    {
        double sum = 0.0;
        for (int i = from; i < from + n; ++i)
            sum += (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
        // Dividing by 2n averages over both channels. The added 1e-30 turns pure silence into -300
        // dB instead of the logarithm of zero.
        return (float) (10.0 * std::log10 (sum / (2.0 * n) + 1e-30));
    }
}

//==============================================================================
TEST (PlateReverb, LineLengthsAt48kHzAndTwiceAsLongAt96kHz)
{
    auto fx = plate (48000.0);
    const int lines[] = { 1021, 1303, 1597, 1847, 2161, 2441, 2713, 3001 };
    const int diffusers[] = { 113, 167, 233, 311 };
    for (int i = 0; i < PlateReverb::numLines; ++i)
        EXPECT_EQ (fx.as<PlateReverb>().lineLength (i), lines[i]) << i;
    for (int i = 0; i < PlateReverb::numDiffusers; ++i)
        EXPECT_EQ (fx.as<PlateReverb>().diffuserLength (i), diffusers[i]) << i;
    // 100 ms is 4800 samples here, so the line has 50 to spare. At 96 kHz it is 9698, not 9700:
    // part of the length is a fixed count that doesn't scale with the rate.
    EXPECT_EQ (fx.as<PlateReverb>().preDelayLength(), 4850);

    // Preparing the same instance again must resize every buffer checked below, as in 1021 to 2042
    // and 311 to 622.
    fx.prepare (96000.0, 512);
    EXPECT_EQ (fx.as<PlateReverb>().lineLength (0), 2042);
    EXPECT_EQ (fx.as<PlateReverb>().diffuserLength (3), 622);
    EXPECT_EQ (fx.as<PlateReverb>().preDelayLength(), 9698);
}

TEST (PlateReverb, WidthZeroIsMonoAndMixIsALinearCrossfade)
{
    const auto input = plateNoise (6000);

    auto mono = plate (48000.0, { { PlateReverb::width, 0.0f }, { PlateReverb::mix, 100.0f } });
    auto s = input;
    mono.process (s);
    // Exact equality requires both channels to get the same value at width 0, not merely close
    // ones.
    EXPECT_EQ (s.left, s.right);

    auto dry = plate (48000.0, { { PlateReverb::mix, 0.0f } });
    auto d = input;
    dry.process (d);
    EXPECT_EQ (d.left, input.left);
    EXPECT_EQ (d.right, input.right);

    // Mix 100 is the wet signal alone; 40 % is 0.4 of it plus 0.6 of the input.
    auto full = plate (48000.0, { { PlateReverb::mix, 100.0f } });
    auto part = plate (48000.0, { { PlateReverb::mix, 40.0f } });
    auto w = input, p = input;
    full.process (w);
    part.process (p);
    // A wet sample of 0.5 over an input of 0.2 must give 0.2 + 0.12 = 0.32. Asserting stops at the
    // first mismatch instead of reporting thousands.
    for (int i = 0; i < p.frames(); i += 3)
        ASSERT_NEAR (p.left[(size_t) i], 0.4f * w.left[(size_t) i] + 0.6f * input.left[(size_t) i], 1e-6f) << i;
    // Shows that the default width gives two different channels, so the mono result above really
    // comes from width 0.
    EXPECT_NE (w.left, w.right);
}

TEST (PlateReverb, PreDelayShiftsTheWholeResponse)
{
    auto none = plate (48000.0, { { PlateReverb::mix, 100.0f } });
    auto late = plate (48000.0, { { PlateReverb::mix, 100.0f }, { PlateReverb::preDelay, 100.0f } });

    auto a = impulse (16000);
    auto b = impulse (16000);
    none.process (a);
    late.process (b);

    // 100 ms at 48 kHz is 4800 samples, and with no dry signal these must be exactly zero.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (b.left[(size_t) i], 0.0f) << i;
    // Matching sample for sample also requires a response that doesn't depend on when the impulse
    // arrives; a modulated line would break this.
    for (int i = 0; i + 4800 < b.frames(); i += 3)
        ASSERT_FLOAT_EQ (b.left[(size_t) i + 4800], a.left[(size_t) i]) << i;
}

namespace
{
// The parameter is the sample rate in Hz, so every time in the test is derived from it.
class PlateDecay : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (PlateDecay, FallsSixtyDbInTheDecayTimeAtEveryRate)
{
    // Damping 0: the whole band decays at "Decay" (1 s).
    const double rate = GetParam();
    auto fx = plate (rate, { { PlateReverb::decay, 1.0f }, { PlateReverb::damping, 0.0f },
                             { PlateReverb::mix, 100.0f }, { PlateReverb::lowCut, 20.0f } });
    // The noise lasts 0.1 s, and the 1.6 s buffer leaves room for the later window, which ends at
    // 1.3 s.
    auto s = plateNoise ((int) (rate * 1.6));
    std::fill (s.left.begin() + (int) (rate * 0.1), s.left.end(), 0.0f);
    std::fill (s.right.begin() + (int) (rate * 0.1), s.right.end(), 0.0f);
    fx.process (s);

    const int window = (int) (rate * 0.1);
    // The windows start at 0.2 s and 1.2 s, exactly one decay time apart, so their levels should
    // differ by 60 dB. Both lie after the burst has stopped.
    const float early = windowDb (s, (int) (rate * 0.2), window);
    const float later = windowDb (s, (int) (rate * 1.2), window);
    EXPECT_NEAR (early - later, 60.0f, 4.0f) << rate;
}

INSTANTIATE_TEST_SUITE_P (Rates, PlateDecay, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (PlateReverb, DampingShortensTheHighBandOnly)
{
    // A 100 % damped plate loses its treble faster: later in the tail the first
    // difference (a crude high-pass) has fallen further below the level than undamped.
    auto trebleShare = [] (float damping)
    {
        auto fx = plate (48000.0, { { PlateReverb::damping, damping }, { PlateReverb::mix, 100.0f } });
        auto s = plateNoise (48000);
        // Only the first 50 ms keep their noise, so the window from 0.5 s to 0.6 s holds nothing
        // but tail.
        std::fill (s.left.begin() + 2400, s.left.end(), 0.0f);
        std::fill (s.right.begin() + 2400, s.right.end(), 0.0f);
        fx.process (s);
        double level = 0.0, treble = 0.0;
        for (int i = 24000; i < 28800; ++i)
        {
            level += (double) s.left[(size_t) i] * s.left[(size_t) i];
            const double d = s.left[(size_t) i] - s.left[(size_t) i - 1];
            treble += d * d;
        }
        // Dividing by the level cancels the overall loudness, so a tail that is only quieter
        // doesn't count as duller.
        return treble / level;
    };

    EXPECT_LT (trebleShare (100.0f), 0.5 * trebleShare (0.0f));
}
