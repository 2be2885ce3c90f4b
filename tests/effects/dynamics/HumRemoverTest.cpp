/*
 * Checks the mains hum filter, a chain of narrow cuts at a base frequency of 50 or 60 Hz and its
 * harmonics. Tests set parameters, run a block so that the sections are designed, and then read
 * either the response of single sections or the level of a processed tone. The automatic choice of
 * the base frequency is tested through the published meter value, with signals sized to fill whole
 * detection windows, so the order and length of the blocks matter there.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/HumRemover.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct HumRemoverTest : DynamicsTest
{
    EffectHarness fx { 51, 48000.0 };
    HumRemover& hum = fx.as<HumRemover>();

    float published() { return fx.effect().meterValues[0].load(); }

    void designNow()
    {
        // Changed parameters show up in the sections and the meter once a block has run, and one
        // sample is enough. Call this between set and section.
        Stereo one (1);
        fx.process (one);
    }
};

bool sameSection (const HumRemover::Section& a, const HumRemover::Section& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST_F (HumRemoverTest, FiftyHertzWithEightHarmonicsCutsEachOfThem)
{
    fx.set (HumRemover::mains, 0.0f);
    fx.set (HumRemover::harmonics, 8.0f);
    designNow();

    for (int k = 1; k <= 8; ++k)
    {
        EXPECT_NEAR (sectionGainDb (hum.section (k - 1), 50.0 * k, 48000.0), -30.0, 0.05) << k;
        // The probe sits a quarter above each harmonic, at 62.5 Hz for the first and 500 Hz for
        // the eighth, and shows that the cut is narrow.
        EXPECT_GT (sectionGainDb (hum.section (k - 1), 50.0 * k * 1.25, 48000.0), -0.75) << k;
    }

    // Measured once the narrow cuts have settled: 30 dB down at 50 Hz, untouched between.
    const auto in = signals::sine (48000 * 4, 50.0, 48000.0, 0.5f);
    const auto out = fx.run (in, Blocks::of (512));
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 50.0, 48000.0, 48000 * 3) / 0.5), -30.0, 0.3);

    // Clears the filters, which may still ring from the 50 Hz tone and would disturb the next
    // measurement.
    fx.effect().reset();
    const auto between = fx.run (signals::sine (48000 * 2, 75.0, 48000.0, 0.5f));
    double sum = 0.0;

    // The sections run in series, so their gains in decibels add up to that of the whole chain.
    for (int j = 0; j < 8; ++j)
        sum += sectionGainDb (hum.section (j), 75.0, 48000.0);

    EXPECT_GT (sum, -1.0);
    EXPECT_NEAR (toDb (amplitudeAt (between.left, 75.0, 48000.0, 48000) / 0.5), sum, 0.05);
}

TEST_F (HumRemoverTest, HarmonicsAboveTheLimitGetPassThroughSections)
{
    // The low rate brings the upper frequency limit down among the harmonics of 60 Hz: the
    // seventh, at 420 Hz, lies below it.
    fx.prepare (1000.0, 512);
    fx.set (HumRemover::mains, 1.0f);
    fx.set (HumRemover::harmonics, 8.0f);
    designNow();

    // 0.45 x 1000 Hz = 450 Hz: the eighth harmonic (480 Hz) is not cut.
    EXPECT_NEAR (sectionGainDb (hum.section (6), 420.0, 1000.0), -30.0, 0.05);

    for (double f : { 100.0, 300.0, 480.0 })
        EXPECT_NEAR (sectionGainDb (hum.section (7), f, 1000.0), 0.0, 1e-5) << f;
}

TEST_F (HumRemoverTest, DepthZeroPassesTheSignalUnchanged)
{
    fx.set (HumRemover::depth, 0.0f);
    fx.set (HumRemover::harmonics, 8.0f);
    const auto in = signals::noise (9600, 0.8f, 9u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 8));
    // Exact equality, although eight harmonics are selected: a depth of 0 dB must not leave even
    // rounding errors.
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (HumRemoverTest, RedesignsOnlyForAWholeUnitOfQ)
{
    fx.set (HumRemover::mains, 0.0f);
    designNow();
    const auto atThirty = hum.section (0);

    // The fraction is dropped, not rounded: 30.7 counts as 30, whereas rounding would give 31 and
    // a different section.
    fx.set (HumRemover::widthQ, 30.7f);
    designNow();
    EXPECT_TRUE (sameSection (hum.section (0), atThirty));

    fx.set (HumRemover::widthQ, 31.0f);
    designNow();
    EXPECT_FALSE (sameSection (hum.section (0), atThirty));
}

TEST_F (HumRemoverTest, AutoDecidesAtTheEndOfAHalfSecondWindow)
{
    ASSERT_EQ (hum.detectedMainsHz(), 60.0f);
    const auto tone = signals::sine (48000, 50.0, 48000.0, 0.1f);
    auto first = tone;

    for (int block = 0; block < 50; ++block)
    {
        // 50 blocks of 480 samples make 24000, half a second. After block 48 only 23520 have been
        // seen, so the old value still stands.
        fx.processBlock (first.left.data() + block * 480, first.right.data() + block * 480, nullptr, nullptr, 480);
        ASSERT_EQ (published(), block < 49 ? 60.0f : 50.0f) << "after " << (block + 1) * 480 << " samples";
    }

    // Silence never changes the frequency.
    auto quiet = signals::dc (48000 * 2, 0.0f);
    fx.process (quiet);
    EXPECT_EQ (published(), 50.0f);

    // Equal power at 50 and 60 Hz decides nothing; 60 Hz alone turns it back.
    auto both = signals::sine (24000, 50.0, 48000.0, 0.1f);
    const auto sixty = signals::sine (24000, 60.0, 48000.0, 0.1f);

    // Half a second holds 25 whole periods of 50 Hz and 30 of 60 Hz, so neither tone gains from a
    // cut-off period.
    for (int i = 0; i < both.frames(); ++i)
    {
        both.left[(size_t) i] += sixty.left[(size_t) i];
        both.right[(size_t) i] += sixty.right[(size_t) i];
    }

    fx.effect().reset();
    auto again = tone;
    // One second is two full windows, so the mixture that follows starts on a window boundary and
    // is judged alone.
    fx.process (again, Blocks::of (480));
    ASSERT_EQ (published(), 50.0f);
    fx.process (both, Blocks::of (480));
    EXPECT_EQ (published(), 50.0f);

    auto sixtyOnly = sixty;
    fx.process (sixtyOnly, Blocks::of (480));
    EXPECT_EQ (published(), 60.0f);
}

TEST_F (HumRemoverTest, PublishesZeroAfterResetAndTheMainsAfterABlock)
{
    fx.effect().reset();
    // Zero means that no block has run since the reset. The next block publishes the frequency in
    // use, which is 60 Hz until detection decides otherwise.
    EXPECT_EQ (published(), 0.0f);
    designNow();
    EXPECT_EQ (published(), 60.0f);

    fx.set (HumRemover::mains, 0.0f);
    designNow();
    EXPECT_EQ (published(), 50.0f);
    EXPECT_NEAR (sectionGainDb (hum.section (0), 50.0, 48000.0), -30.0, 0.05);
}

} // namespace
} // namespace ondrel::test
