/*
 * Holds the stereo section cascade to a bit-exact match with its plain loop. Two chains built from
 * one seed filter the same noise in consecutive blocks, one through the loop under test and one
 * through CascadeLoop::plain, and afterwards both the samples and the stored filter states are
 * compared. The chain owns the state memory its stages point into, so it has to stay alive and in
 * place while they are used. A second test checks channel separation and heap use through the
 * default loop.
 */
#include "effects/dynamics/StereoCascade.h"

#include "AllocationCounter.h"
#include "EffectHarness.h"

#include "effects/framework/Biquad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ondrel::test
{
namespace
{

/** count seeded sections (peaks, shelves, high- and low-passes) with their own states. */
struct Chain
{
    explicit Chain (int count, std::uint32_t seed)
        : states ((size_t) count * 4, 0.0f)
    {
        // Advances the by-value seed and keeps its upper 24 bits, so results lie in 0 up to but
        // not including 1, and the same seed repeats the same chain.
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return (double) (seed >> 8) / 16777216.0; };

        for (int p = 0; p < count; ++p)
        {
            // Spread evenly over octaves from 30 Hz to 18 kHz: a draw of 0.5 gives about 735 Hz.
            const double f = 30.0 * std::pow (600.0, next());
            const double g = next() * 30.0 - 15.0;
            const int kind = (int) (next() * 4.0);
            // The draw truncates to 0 to 3, so peaks and shelves get one kind each and the pass
            // filters two, told apart by kind == 2.
            const auto c = kind == 0 ? designPeakingBiquad (f, g, 0.3 + next() * 5.0, 48000.0)
                         : kind == 1 ? designShelfBiquad (next() > 0.5, f, g, 0.7, 48000.0)
                                     : designLowOrHighPassBiquad (kind == 2, f, 0.5 + next(), 48000.0);
            CascadeStage s;
            s.b0 = (float) c.b0; s.b1 = (float) c.b1; s.b2 = (float) c.b2; s.a1 = (float) c.a1; s.a2 = (float) c.a2;
            // Each section takes four floats, two per channel: section 2 has left at 8 and right
            // at 10. The vector gets its full size in the initialiser because growing it later
            // would leave these pointers dangling.
            s.zLeft = &states[(size_t) p * 4];
            s.zRight = &states[(size_t) p * 4 + 2];
            stages.push_back (s);
        }
    }

    std::vector<float> states;
    std::vector<CascadeStage> stages;
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Unlike ==, memcmp tells 0.0 from -0.0 and accepts identical NaNs.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

class StereoCascadeLoop : public ::testing::TestWithParam<CascadeLoop> {};

TEST_P (StereoCascadeLoop, GivesTheBitsOfOneSectionAfterTheOther)
{
    // Short and odd lengths, an empty block and a long one, 494 samples together; state carries
    // over from block to block.
    const int blockSizes[] = { 1, 2, 3, 7, 15, 16, 17, 128, 300, 0, 5 };

    for (int count = 0; count <= maxCascadeStages + 1; ++count)
    {
        SCOPED_TRACE (testing::Message() << count << " sections");
        Chain fast (count, 77u + (std::uint32_t) count), plain (count, 77u + (std::uint32_t) count);
        auto a = signals::noise (1000, 0.8f, 5u);
        auto b = a;
        int at = 0;

        for (int n : blockSizes)
        {
            ASSERT_LE (at + n, a.frames());
            runStereoCascade (fast.stages.data(), count, a.left.data() + at, a.right.data() + at, n, GetParam());
            runStereoCascade (plain.stages.data(), count, b.left.data() + at, b.right.data() + at, n, CascadeLoop::plain);
            at += n;
        }

        EXPECT_TRUE (sameBits (a.left, b.left));
        EXPECT_TRUE (sameBits (a.right, b.right));
        // A wrong state left by the last block would not show in the samples, so it is compared
        // separately.
        EXPECT_TRUE (sameBits (fast.states, plain.states));
    }
}

INSTANTIATE_TEST_SUITE_P (Loops, StereoCascadeLoop, ::testing::Values (CascadeLoop::best, CascadeLoop::sse2));

TEST (StereoCascade, KeepsLeftAndRightApartAndDoesNotAllocate)
{
    Chain chain (5, 3u);
    auto x = signals::noise (256, 0.5f, 1u);
    std::fill (x.right.begin(), x.right.end(), 0.0f);
    std::size_t allocations = 0;

    {
        // Armed around the call alone, so that the vectors built above are not counted.
        AllocationCounter::ScopedArm arm;
        runStereoCascade (chain.stages.data(), 5, x.left.data(), x.right.data(), x.frames());
        allocations = arm.allocations();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (peak (x.right), 0.0f);
    EXPECT_GT (peak (x.left), 0.0f);
}

} // namespace
} // namespace ondrel::test
