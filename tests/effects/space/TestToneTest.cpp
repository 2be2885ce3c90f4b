/*
 * Checks a signal generator: its noise, tuned waves, logarithmic sweep, channel choice, replace
 * and add modes, and level smoothing. Effects are set up before prepare, so their level starts at
 * its target, and are then run on silence or on a sine that stands for the programme. Expected
 * values come from closed formulas, measured as the amplitude at one frequency or as power in a
 * band. Reset starts noise and sweep again from the beginning, which lets runs be compared sample
 * for sample.
 */
#include "effects/space/TestTone.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    using T = TestTone;

    // Mean power per DFT bin over [loHz, hiHz) of x, in dB, averaged over segments of 4096.
    double bandPowerDb (const std::vector<float>& x, double rate, double loHz, double hiHz)
    {
        // Bins are rate / 4096 apart, 11.72 Hz at 48 kHz, so 300 to 600 Hz covers bins 26 to 50.
        // The result is not scaled to full level; only differences between bands mean anything.
        constexpr int n = 4096;
        double sum = 0.0;
        int bins = 0;

        // Only whole segments count and a remainder is dropped. The signal must hold at least one
        // segment and the band at least one bin, or the mean becomes 0 / 0.
        for (int start = 0; start + n <= (int) x.size(); start += n)
        {
            for (int k = (int) std::ceil (loHz * n / rate); k < (int) (hiHz * n / rate); ++k)
            {
                const double w = 2.0 * juce::MathConstants<double>::pi * k / n;
                double re = 0.0, im = 0.0;

                for (int i = 0; i < n; ++i)
                {
                    re += x[(size_t) (start + i)] * std::cos (w * i);
                    im += x[(size_t) (start + i)] * std::sin (w * i);
                }

                sum += re * re + im * im;
                ++bins;
            }
        }

        return 10.0 * std::log10 (sum / bins);
    }
}

//==============================================================================
TEST (TestTone, WhiteNoiseRepeatsAfterEveryReset)
{
    auto fx = preparedWith<TestTone> (48000.0, { { T::wave, (float) T::white }, { T::level, 0.0f } });

    // Each round ends with a reset, so the second and third must give the same three values as the
    // first, taken straight after prepare.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        Stereo io (3);
        fx.process (io);
        EXPECT_NEAR (io.left[0], 0.9161119f, 1e-7f);
        EXPECT_NEAR (io.left[1], -0.3969614f, 1e-7f);
        EXPECT_NEAR (io.left[2], 0.2957757f, 1e-7f);
        EXPECT_EQ (io.left, io.right);
        fx.effect().reset();
    }
}

TEST (TestTone, IncrementStaysBelowTheLimit)
{
    EXPECT_NEAR (TestTone::phaseIncrement (20000.0, 44100.0), 0.4535, 1e-4);
    // 20000 / 32000 = 0.625 cycles a sample is held at the limit of 0.49; a frequency of 0 is
    // raised to the lower bound of 0.00001.
    EXPECT_EQ (TestTone::phaseIncrement (20000.0, 32000.0), TestTone::maxIncrement);
    EXPECT_EQ (TestTone::phaseIncrement (0.0, 48000.0), 0.00001);

    // At 32 kHz a 20 kHz sine comes out at 0.49 x 32000 = 15680 Hz.
    auto fx = preparedWith<TestTone> (32000.0, { { T::freq, 20000.0f }, { T::level, 0.0f } });
    const auto out = fx.run (Stereo (32000));
    EXPECT_NEAR (amplitudeAt (out.left, 15680.0, 32000.0), 1.0, 1e-3);
}

TEST (TestTone, ChannelsAndMode)
{
    const auto in = signals::sine (4800, 220.0, 48000.0, 0.3f);

    // Mode is left at its default, which replaces the input, so the channel without a tone is
    // silent. The default level of -18 dB is an amplitude of about 0.126.
    auto replaceLeft = preparedWith<TestTone> (48000.0, { { T::channels, (float) T::leftOnly } });
    const auto replaced = replaceLeft.run (in);
    EXPECT_EQ (peak (replaced.right), 0.0f);
    EXPECT_NEAR (amplitudeAt (replaced.left, 1000.0, 48000.0), std::pow (10.0, -18.0 / 20.0), 1e-4);

    auto addLeft = preparedWith<TestTone> (48000.0, { { T::channels, (float) T::leftOnly }, { T::mode, 1.0f } });
    // Random block sizes here against the default ones above: the exact sums below hold only if
    // the tone does not depend on how the audio is divided.
    const auto added = addLeft.run (in, Blocks::randomUpTo (333, 2));
    EXPECT_EQ (added.right, in.right);

    for (int i = 0; i < in.frames(); ++i)
        ASSERT_EQ (added.left[(size_t) i], in.left[(size_t) i] + replaced.left[(size_t) i]) << i;

    auto addRight = preparedWith<TestTone> (48000.0, { { T::channels, (float) T::rightOnly }, { T::mode, 1.0f }, { T::level, -60.0f } });
    const auto quiet = addRight.run (in);
    EXPECT_EQ (quiet.left, in.left);
    // -60 dB is an amplitude of 0.001, measured beside a programme 300 times as large.
    EXPECT_NEAR (amplitudeAt (quiet.right, 1000.0, 48000.0), 0.001, 1e-5) << "a quiet tone on the programme";
    EXPECT_NEAR (amplitudeAt (quiet.right, 220.0, 48000.0), 0.3, 1e-4);
}

TEST (TestTone, SweepRisesLogarithmicallyAndRestartsOnReset)
{
    EXPECT_DOUBLE_EQ (TestTone::sweepFrequency (0.0), 20.0);
    // The frequency is 20 x 1000^position, so a third of the way gives 20 x 10 = 200 Hz.
    EXPECT_NEAR (TestTone::sweepFrequency (1.0 / 3.0), 200.0, 1e-9);
    EXPECT_NEAR (TestTone::sweepFrequency (1.0), 20000.0, 1e-9);

    auto fx = preparedWith<TestTone> (48000.0, { { T::wave, (float) T::sweepWave }, { T::sweep, 2.0f }, { T::level, 0.0f } });
    auto& tone = fx.as<TestTone>();
    auto first = fx.run (Stereo (48000));
    // A sweep of 2 s lasts 96000 samples, so 48000 are half of it.
    EXPECT_NEAR (tone.sweepPosition(), 0.5, 1e-9);

    // It starts as a sine at 20 Hz, rising: the first downward zero crossing comes a little
    // before the 1200 samples of a 20 Hz half period.
    int crossing = -1;
    for (int i = 1; i < first.frames() && crossing < 0; ++i)
        if (first.left[(size_t) i - 1] > 0.0f && first.left[(size_t) i] <= 0.0f)
            crossing = i;
    EXPECT_GT (crossing, 1100);
    EXPECT_LT (crossing, 1200);

    // 48000 + 48100 passes the end by 100 samples, so the position wraps to 100 / 96000 and does
    // not stay at 1.
    fx.run (Stereo (48100));
    EXPECT_NEAR (tone.sweepPosition(), 100.0 / 96000.0, 1e-6) << "one sweep every 2 s";

    // Moves the position away from the start so that the reset has something to undo.
    fx.run (Stereo (1000));
    tone.reset();
    EXPECT_EQ (tone.sweepPosition(), 0.0);
    const auto again = fx.run (Stereo (4800));
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (again.left[(size_t) i], first.left[(size_t) i]) << i;
}

TEST (TestTone, LevelFadesInAfterConstructionAndJumpsOnReset)
{
    TestTone tone;
    tone.setParamClamped (T::level, 0.0f);
    // A new object starts its fade at 0.1, whatever level has been set.
    EXPECT_EQ (tone.smoothedLevel(), 0.1f);

    // Processed without a prepare, at the 48 kHz of construction: 10 ms to reach 1 - 0.9 / e.
    std::vector<float> l (480), r (480);
    tone.process (l.data(), r.data(), 480);
    // After one time constant of 480 samples, the distance of 0.9 to the target has shrunk by e,
    // which leaves about 0.669. That is about -3.5 dB, between the two meter bounds below.
    EXPECT_NEAR (tone.smoothedLevel(), 1.0f - 0.9f / std::exp (1.0f), 2e-3f);
    EXPECT_GT (tone.meterValues[0].load(), -4.0f);
    EXPECT_LT (tone.meterValues[0].load(), -3.0f);

    tone.reset();
    EXPECT_EQ (tone.smoothedLevel(), 1.0f);

    // Prepare puts the level straight at its target, so even the first short block reads the
    // default -18 dB with no fade.
    auto fx = preparedWith<TestTone> (48000.0, {});
    auto io = Stereo (128);
    fx.process (io);
    EXPECT_NEAR (fx.effect().meterValues[0].load(), -18.0f, 1e-4f);
}

//==============================================================================
TEST (TestTone, WaveformsHaveTheirFundamentalsAndStayBounded)
{
    struct Case { T::Wave wave; double fundamental; double tolerance; };
    const double pi = juce::MathConstants<double>::pi;

    // The expected figures are the first Fourier terms of waves with peak 1: about 1.273 for
    // square, 0.637 for saw and 0.811 for triangle.
    for (const Case c : { Case { T::sine, 1.0, 1e-4 }, Case { T::square, 4.0 / pi, 0.01 },
                          Case { T::saw, 2.0 / pi, 0.01 }, Case { T::triangle, 8.0 / (pi * pi), 0.03 } })
    {
        SCOPED_TRACE ((int) c.wave);
        // 750 Hz at 48 kHz is exactly 64 samples a period.
        auto fx = preparedWith<TestTone> (48000.0, { { T::wave, (float) c.wave }, { T::level, 0.0f }, { T::freq, 750.0f } });
        const auto out = fx.run (Stereo (48000), Blocks::randomUpTo (512, 3));
        EXPECT_NEAR (amplitudeAt (out.left, 750.0, 48000.0, 24000), c.fundamental, c.tolerance);
        // Leaves room for a slight overshoot above 1.
        EXPECT_LE (peak (out.left), 1.1f);
        EXPECT_EQ (out.left, out.right);
    }
}

TEST (TestTone, PinkFallsThreeDecibelsAnOctaveWhiteIsFlat)
{
    for (const auto& [wave, expectedDrop] : { std::pair { T::white, 0.0 }, std::pair { T::pink, 12.0 } })
    {
        SCOPED_TRACE ((int) wave);
        auto fx = preparedWith<TestTone> (48000.0, { { T::wave, (float) wave }, { T::level, 0.0f } });
        // Exactly eight segments of 4096, so the band measurement uses every sample.
        const auto out = fx.run (Stereo (8 * 4096));

        // Per bin, four octaves apart: 1/f power is 12 dB lower.
        const double drop = bandPowerDb (out.left, 48000.0, 300.0, 600.0) - bandPowerDb (out.left, 48000.0, 4800.0, 9600.0);
        // Noise power scatters from bin to bin; averaging 25 low bins over eight segments brings
        // the estimate well within 1 dB.
        EXPECT_NEAR (drop, expectedDrop, 1.0);
        EXPECT_LE (peak (out.left), 1.0f);
    }
}
