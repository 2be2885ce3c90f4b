#include "effects/space/PlateReverb.h"

#include "BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using ondrel::test::Stereo;

namespace
{
    std::unique_ptr<PlateReverb> plate (double rate, std::initializer_list<std::pair<int, float>> params = {})
    {
        auto fx = newPlateReverb();
        for (const auto& [index, value] : params)
            fx->setParamClamped (index, value);
        fx->prepare (rate, 512);
        return fx;
    }

    Stereo noise (int n, int seed = 7)
    {
        juce::Random random (seed);
        Stereo s (n);
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = random.nextFloat() - 0.5f;
            s.right[(size_t) i] = random.nextFloat() - 0.5f;
        }
        return s;
    }

    // RMS level in dB of the left and right channels over [from, from + n).
    float windowDb (const Stereo& s, int from, int n)
    {
        double sum = 0.0;
        for (int i = from; i < from + n; ++i)
            sum += (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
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
        EXPECT_EQ (fx->lineLength (i), lines[i]) << i;
    for (int i = 0; i < PlateReverb::numDiffusers; ++i)
        EXPECT_EQ (fx->diffuserLength (i), diffusers[i]) << i;
    EXPECT_EQ (fx->preDelayLength(), 4850);

    fx->prepare (96000.0, 512);
    EXPECT_EQ (fx->lineLength (0), 2042);
    EXPECT_EQ (fx->diffuserLength (3), 622);
    EXPECT_EQ (fx->preDelayLength(), 9698);
}

TEST (PlateReverb, WidthZeroIsMonoAndMixIsALinearCrossfade)
{
    const auto input = noise (6000);

    auto mono = plate (48000.0, { { PlateReverb::width, 0.0f }, { PlateReverb::mix, 100.0f } });
    auto s = input;
    ondrel::test::runBlocks (*mono, s);
    EXPECT_EQ (s.left, s.right);

    auto dry = plate (48000.0, { { PlateReverb::mix, 0.0f } });
    auto d = input;
    ondrel::test::runBlocks (*dry, d);
    EXPECT_EQ (d.left, input.left);
    EXPECT_EQ (d.right, input.right);

    // Mix 100 is the wet signal alone; 40 % is 0.4 of it plus 0.6 of the input.
    auto full = plate (48000.0, { { PlateReverb::mix, 100.0f } });
    auto part = plate (48000.0, { { PlateReverb::mix, 40.0f } });
    auto w = input, p = input;
    ondrel::test::runBlocks (*full, w);
    ondrel::test::runBlocks (*part, p);
    for (int i = 0; i < p.size(); i += 3)
        ASSERT_NEAR (p.left[(size_t) i], 0.4f * w.left[(size_t) i] + 0.6f * input.left[(size_t) i], 1e-6f) << i;
    EXPECT_NE (w.left, w.right);
}

TEST (PlateReverb, PreDelayShiftsTheWholeResponse)
{
    auto none = plate (48000.0, { { PlateReverb::mix, 100.0f } });
    auto late = plate (48000.0, { { PlateReverb::mix, 100.0f }, { PlateReverb::preDelay, 100.0f } });

    auto a = ondrel::test::impulse (16000);
    auto b = ondrel::test::impulse (16000);
    ondrel::test::runBlocks (*none, a);
    ondrel::test::runBlocks (*late, b);

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (b.left[(size_t) i], 0.0f) << i;
    for (int i = 0; i + 4800 < b.size(); i += 3)
        ASSERT_FLOAT_EQ (b.left[(size_t) i + 4800], a.left[(size_t) i]) << i;
}

class PlateDecay : public ::testing::TestWithParam<double>
{
};

TEST_P (PlateDecay, FallsSixtyDbInTheDecayTimeAtEveryRate)
{
    // Damping 0: the whole band decays at "Decay" (1 s).
    const double rate = GetParam();
    auto fx = plate (rate, { { PlateReverb::decay, 1.0f }, { PlateReverb::damping, 0.0f },
                             { PlateReverb::mix, 100.0f }, { PlateReverb::lowCut, 20.0f } });
    auto s = noise ((int) (rate * 1.6));
    std::fill (s.left.begin() + (int) (rate * 0.1), s.left.end(), 0.0f);
    std::fill (s.right.begin() + (int) (rate * 0.1), s.right.end(), 0.0f);
    ondrel::test::runBlocks (*fx, s);

    const int window = (int) (rate * 0.1);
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
        auto s = noise (48000);
        std::fill (s.left.begin() + 2400, s.left.end(), 0.0f);
        std::fill (s.right.begin() + 2400, s.right.end(), 0.0f);
        ondrel::test::runBlocks (*fx, s);
        double level = 0.0, treble = 0.0;
        for (int i = 24000; i < 28800; ++i)
        {
            level += (double) s.left[(size_t) i] * s.left[(size_t) i];
            const double d = s.left[(size_t) i] - s.left[(size_t) i - 1];
            treble += d * d;
        }
        return treble / level;
    };

    EXPECT_LT (trebleShare (100.0f), 0.5 * trebleShare (0.0f));
}
