/*
 * Checks a reverb that reads a delay line through a set of taps for each side, followed by its
 * allpass and crossfade behaviour. The tests set parameters, run at least one block so that the
 * tap sets are built, and then inspect positions and gains or compare output audio. Several
 * compare two instances fed with the same seeded noise, which works because taps and noise are
 * both repeatable.
 */
#include "effects/space/NonLinReverb.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    EffectHarness nonLin (double rate, std::initializer_list<std::pair<int, float>> params = {})
    {
        return preparedWith<NonLinReverb> (rate, params);
    }

    Stereo noise (int n, std::uint32_t seed = 11)
    {
        return signals::noise (n, 0.5f, seed);
    }

    // Parameter changes reach the taps during processing, so this runs before the taps are
    // inspected.
    void runOneBlock (EffectHarness& fx, int n = 128)
    {
        Stereo s (n);
        fx.process (s, Blocks::of (n));
    }

    // Sums the squared gains of the first count entries, the ones in use.
    double energy (const NonLinTapSet& set)
    {
        double sum = 0.0;
        for (int j = 0; j < set.count; ++j)
            sum += (double) set.gains[(size_t) j] * set.gains[(size_t) j];
        return sum;
    }
}

//==============================================================================
TEST (NonLinReverb, LineIsAPowerOfTwoAboveOnePointOneSeconds)
{
    // 1.1 s is 48510, 52800, 105600 and 24255 samples at these rates; each size is the next power
    // of two above.
    const std::pair<double, int> rows[] = { { 44100.0, 65536 }, { 48000.0, 65536 }, { 96000.0, 131072 }, { 22050.0, 32768 } };
    for (const auto& [rate, size] : rows)
        EXPECT_EQ (nonLin (rate).as<NonLinReverb>().inputLineLength(), size) << rate;

    auto fx = nonLin (48000.0);
    EXPECT_EQ (fx.as<NonLinReverb>().allpassLength (0, 0), 149);
    EXPECT_EQ (fx.as<NonLinReverb>().allpassLength (0, 2), 370);
    EXPECT_EQ (fx.as<NonLinReverb>().allpassLength (1, 0), 168);
    EXPECT_EQ (fx.as<NonLinReverb>().allpassLength (1, 2), 418);

    // Not prepared: the audio passes untouched.
    NonLinReverb unprepared;
    EXPECT_EQ (unprepared.inputLineLength(), 64);
    float l = 0.25f, r = -0.5f;
    unprepared.process (&l, &r, 1);
    EXPECT_EQ (l, 0.25f);
    EXPECT_EQ (r, -0.5f);
}

namespace
{
struct DensityRow
{
    float density;
    int taps;
    float allpass;
};

// Adds nothing to the gtest base; it gives the parameterised test its own suite name and row type.
class NonLinDensity : public ::testing::TestWithParam<DensityRow>
{
};
} // namespace

TEST_P (NonLinDensity, TapCountAndAllpassFollowDensityWithAFixedEnergy)
{
    const auto& row = GetParam();
    for (int shape : { 0, 1, 2 })
    {
        // 1000 ms of length after 100 ms of pre-delay reaches 1.1 s back, the span the delay line
        // is sized for.
        auto fx = nonLin (48000.0, { { NonLinReverb::density, row.density }, { NonLinReverb::shape, (float) shape },
                                     { NonLinReverb::length, 1000.0f }, { NonLinReverb::preDelay, 100.0f } });
        runOneBlock (fx);
        EXPECT_FLOAT_EQ (fx.as<NonLinReverb>().allpassCoefficient(), row.allpass);

        for (int c = 0; c < 2; ++c)
        {
            const auto& set = fx.as<NonLinReverb>().taps (c);
            ASSERT_EQ (set.count, row.taps);
            // The sum of squares stays at 0.9 squared whatever the tap count, so density does not
            // change the level. With equal gains, 16 taps have 0.225 each and 96 taps about 0.092.
            EXPECT_NEAR (energy (set), 0.81, 1e-5) << "shape " << shape;
            for (int j = 0; j < set.count; ++j)
            {
                // 100 ms is 4800 samples, and the nearest tap sits one further. The farthest is
                // 4800 + 48000 + 1 = 52801.
                EXPECT_GE (set.positions[(size_t) j], 4801) << "after the 100 ms pre-delay";
                EXPECT_LE (set.positions[(size_t) j], 52801) << "within 1.1 s";
                // Keeps every tap at least two samples short of the line's full length, here 65534
                // at most.
                EXPECT_LE (set.positions[(size_t) j], fx.as<NonLinReverb>().inputLineLength() - 2);
                if (j > 0)
                {
                    // Positions never decrease, but two taps may share one.
                    EXPECT_GE (set.positions[(size_t) j], set.positions[(size_t) j - 1]);
                }
            }
        }
        EXPECT_NE (fx.as<NonLinReverb>().taps (0).positions, fx.as<NonLinReverb>().taps (1).positions) << "each side has its own seed";
    }
}

// The rows follow two straight lines: taps = 16 + 0.8 x density and coefficient = 0.35 + 0.003 x
// density. Density 50 gives 16 + 40 = 56 taps and 0.35 + 0.15 = 0.5.
INSTANTIATE_TEST_SUITE_P (Rows, NonLinDensity, ::testing::Values (
    DensityRow { 0.0f, 16, 0.35f }, DensityRow { 50.0f, 56, 0.5f }, DensityRow { 80.0f, 80, 0.59f },
    DensityRow { 100.0f, 96, 0.65f }));

TEST (NonLinReverb, ShapesSetTheTapEnvelopeAndIdenticalParametersGiveIdenticalTaps)
{
    auto magnitudes = [] (int shape)
    {
        auto fx = nonLin (48000.0, { { NonLinReverb::shape, (float) shape } });
        runOneBlock (fx);
        std::vector<float> m;
        // Absolute values, so that the envelope is compared without regard to the sign of a gain.
        for (int j = 0; j < fx.as<NonLinReverb>().taps (0).count; ++j)
            m.push_back (std::abs (fx.as<NonLinReverb>().taps (0).gains[(size_t) j]));
        return m;
    };

    const auto gatedTaps = magnitudes (NonLinReverb::gated);
    const auto decayingTaps = magnitudes (NonLinReverb::decaying);
    const auto reverseTaps = magnitudes (NonLinReverb::reverse);
    for (float g : gatedTaps)
        EXPECT_FLOAT_EQ (g, gatedTaps.front());
    // Decaying must fall by more than 20 dB from first tap to last; reverse must rise by more than
    // 10 dB.
    EXPECT_GT (decayingTaps.front(), 10.0f * decayingTaps.back());
    EXPECT_LT (reverseTaps.front(), 0.3f * reverseTaps.back());

    // A rebuild after a change and a change back gives the first taps again.
    auto a = nonLin (48000.0);
    auto b = nonLin (48000.0);
    runOneBlock (a);
    runOneBlock (b);
    // A copy, not a reference, since the rebuilds below would otherwise change what they are
    // compared with.
    const auto first = a.as<NonLinReverb>().taps (1);
    a.set (NonLinReverb::length, 400.0f);
    runOneBlock (a);
    EXPECT_NE (a.as<NonLinReverb>().taps (1).positions, first.positions);
    // Must equal the default length, as the first taps were built without setting it.
    a.set (NonLinReverb::length, 250.0f);
    runOneBlock (a);
    EXPECT_EQ (a.as<NonLinReverb>().taps (1).positions, first.positions);
    EXPECT_EQ (a.as<NonLinReverb>().taps (1).gains, first.gains);
    // A second instance gives the same gains, so the taps do not depend on how many reverbs exist
    // or on earlier rebuilds.
    EXPECT_EQ (b.as<NonLinReverb>().taps (1).gains, first.gains);
}

TEST (NonLinReverb, AShapeChangeCrossfadesOver40MsWithoutAJump)
{
    // Fully wet, so the differences measured below come from the taps and not from a dry share.
    // The second reverb never changes shape and serves as the reference.
    auto changed = nonLin (48000.0, { { NonLinReverb::mix, 100.0f } });
    auto steady = nonLin (48000.0, { { NonLinReverb::mix, 100.0f } });
    EXPECT_EQ (changed.as<NonLinReverb>().crossfadeRemaining(), 0);

    const auto input = noise (24064);
    auto a = input, b = input;
    const int split = 12032;  // whole blocks of 128 on both sides
    for (int start = 0; start < split; start += 128)
    {
        changed.processBlock (a.left.data() + start, a.right.data() + start, nullptr, nullptr, 128);
        steady.processBlock (b.left.data() + start, b.right.data() + start, nullptr, nullptr, 128);
    }
    EXPECT_EQ (changed.as<NonLinReverb>().crossfadeRemaining(), 0) << "the first sets come without a crossfade";

    changed.set (NonLinReverb::shape, (float) NonLinReverb::reverse);
    changed.processBlock (a.left.data() + split, a.right.data() + split, nullptr, nullptr, 128);
    steady.processBlock (b.left.data() + split, b.right.data() + split, nullptr, nullptr, 128);
    // 40 ms is 1920 samples, and the block just processed has used 128 of them.
    EXPECT_EQ (changed.as<NonLinReverb>().crossfadeRemaining(), 1920 - 128);

    // The first sample after the change is still all old taps; the new ones fade in.
    EXPECT_EQ (a.left[(size_t) split], b.left[(size_t) split]);
    float early = 0.0f;
    // Over these 32 samples the fade covers less than 2 % of its 1920, so the outputs may differ
    // only slightly.
    for (int i = split; i < split + 32; ++i)
        early = std::max (early, std::abs (a.left[(size_t) i] - b.left[(size_t) i]));

    for (int start = split + 128; start < input.frames(); start += 128)
    {
        changed.processBlock (a.left.data() + start, a.right.data() + start, nullptr, nullptr, 128);
        steady.processBlock (b.left.data() + start, b.right.data() + start, nullptr, nullptr, 128);
    }
    EXPECT_EQ (changed.as<NonLinReverb>().crossfadeRemaining(), 0);

    float later = 0.0f;
    // Starts well after the fade has ended, where the two shapes differ in full. This gives the
    // scale for judging the early difference.
    for (int i = split + 4000; i < split + 8000; ++i)
        later = std::max (later, std::abs (a.left[(size_t) i] - b.left[(size_t) i]));
    EXPECT_LT (early, 0.1f * later);
}

TEST (NonLinReverb, WidthAndHighCutLimit)
{
    // Width 100: a left-only input never reaches the right output.
    auto wide = nonLin (48000.0, { { NonLinReverb::mix, 100.0f }, { NonLinReverb::width, 100.0f } });
    auto s = noise (20000);
    // The right side must be silent before processing; the exact zeros below then prove that
    // nothing crosses over.
    std::fill (s.right.begin(), s.right.end(), 0.0f);
    wide.process (s);
    for (float x : s.right)
        ASSERT_EQ (x, 0.0f);

    // Width 0: both outputs are the average of the two results.
    auto narrow = nonLin (48000.0, { { NonLinReverb::mix, 100.0f }, { NonLinReverb::width, 0.0f } });
    auto n = noise (20000);
    narrow.process (n);
    for (int i = 0; i < n.frames(); i += 5)
        ASSERT_NEAR (n.left[(size_t) i], n.right[(size_t) i], 1e-6f) << i;

    // Above 0.45 of the rate the high cut goes no further.
    auto output = [] (float hiCut)
    {
        auto fx = nonLin (44100.0, { { NonLinReverb::hiCut, hiCut }, { NonLinReverb::mix, 100.0f } });
        auto x = noise (15000);
        fx.process (x);
        return x.left;
    };
    // The limit is 0.45 x 44100 = 19845 Hz. Both 20000 and 19900 lie above it and give identical
    // samples, while 19000 lies below and still changes the sound.
    EXPECT_EQ (output (20000.0f), output (19900.0f));
    EXPECT_NE (output (19000.0f), output (19900.0f));
}
