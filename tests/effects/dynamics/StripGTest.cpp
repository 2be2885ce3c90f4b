/*
 * Tests the channel strip through its outer parameters and looks at what reaches the inner
 * modules, their order, bypass flags, latency and audio. The strip copies its settings to the
 * modules when a block is processed, so most tests set a parameter, run a block and only then read
 * a module. Modules are addressed by fixed positions: 1 gate, 2 expander, 4 compressor, 5 EQ and 8
 * limiter. Where the first block must already see the settings, preparedWith applies them before
 * the harness is built.
 */
#include "DynamicsTestSupport.h"

#include "AllocationCounter.h"
#include "effects/dynamics/StripG.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct StripGFixture : DynamicsTest
{
    EffectHarness fx { 42, 48000.0 };
    StripG& strip() { return fx.as<StripG>(); }
    // Dereferences without a check, so the position must be one whose module has been created.
    InsertEffect& module (int position) { return *strip().core().createdEffect (position); }
    float inner (int position, const char* name) { auto& m = module (position); return m.param (m.findParam (name)); }

    // One short block of a quiet tone, enough to make the strip pass its current settings on.
    void runBlock()
    {
        auto io = signals::sine (256, 1000.0, 48000.0, 0.1f);
        fx.process (io);
    }

    // Module positions in processing order, with -1 for an empty slot.
    std::vector<int> order()
    {
        std::vector<int> o;
        for (auto& slot : strip().core().slotOrder)
            o.push_back (slot.load());
        return o;
    }
};

using StripGTest = StripGFixture;

/** A Channel Strip with parameters set before it is prepared, as a loaded preset is. */
EffectHarness preparedWith (std::initializer_list<std::pair<const char*, float>> settings, int maxBlock = 512)
{
    auto fx = makeStripG();

    for (const auto& [name, value] : settings)
        fx->setParamClamped (fx->findParam (name), value);

    // The harness takes over the effect here, so fx must not be used afterwards.
    return EffectHarness (std::move (fx), 48000.0, maxBlock);
}

//==============================================================================
TEST_F (StripGTest, DefaultsRunExpanderCompressorEqLimiterWithTheirLookahead)
{
    // At 48 kHz this is 48 + 96 samples. No block has run yet: latency and order are already in
    // place once the harness is built.
    EXPECT_EQ (fx.effect().latencySamples(), 144);   // Expander 1 ms + Limiter 2 ms
    EXPECT_EQ (order(), (std::vector<int> { 2, 4, 5, 8, -1, -1 }));
    EXPECT_FALSE (strip().usesKeyBuffers());

    // The gate at 1 exists although the default order leaves it out, so a later mode change finds
    // it ready.
    for (int p : { 1, 2, 4, 5, 8 })
        ASSERT_NE (strip().core().createdEffect (p), nullptr) << p;

    for (int p : { 1, 2, 4 })
        EXPECT_EQ (module (p).param (module (p).keyParamIndex()), 0.0f) << "module " << p << " not Internal";

    EXPECT_EQ (inner (4, "Ratio"), 4.0f);
    EXPECT_EQ (inner (4, "Release"), 400.0f);
    EXPECT_EQ (inner (4, "Makeup"), 3.0f);
    EXPECT_EQ (inner (2, "Range"), 24.0f);
    EXPECT_EQ (inner (8, "Ceiling"), -0.3f);
    EXPECT_EQ (module (5).param (7), 90.0f);    // B1 Freq
    EXPECT_EQ (module (5).param (23), 0.0f);    // B1 Shape: bell
    EXPECT_EQ (module (5).param (27), 0.0f);    // B5 Off
    EXPECT_EQ (module (5).param (0), 0.0f);     // HP Off
    EXPECT_EQ (strip().eqParamValue (15), 3200.0f);   // B3 Freq, as the editor reads it
    EXPECT_EQ (strip().eqParamValue (17), 1.2f);      // B3 Q

    // Live mode drops both look-aheads ("Follow Setup").
    beatClock::liveMode().store (true);
    // No block runs after the flag changes, so the latency has to follow live mode at the moment
    // of the query.
    EXPECT_EQ (fx.effect().latencySamples(), 0);
}

struct RatioRow { float stored, ratio; };

class StripGRatio : public DynamicsTestWithParam<RatioRow> {};

TEST_P (StripGRatio, ChoosesTwoFourOrTen)
{
    EffectHarness fx (42, 48000.0);
    fx.effect().setParam (StripG::compRatio, GetParam().stored);   // stored values need not lie on the step
    auto io = signals::dc (64, 0.0f);
    fx.process (io);
    auto& comp = *fx.as<StripG>().core().createdEffect (4);
    EXPECT_EQ (comp.param (comp.findParam ("Ratio")), GetParam().ratio);
    EXPECT_EQ (StripG::compressorRatio (GetParam().stored), GetParam().ratio);
}

// The rows pin the switch points: a stored value goes to the nearest step with halves going up, so
// 0.49 still gives 2:1, 0.5 gives 4:1 and 1.5 gives 10:1.
INSTANTIATE_TEST_SUITE_P (Rows, StripGRatio, ::testing::Values (
    RatioRow { 0.0f, 2.0f }, RatioRow { 0.49f, 2.0f }, RatioRow { 0.5f, 4.0f }, RatioRow { 1.0f, 4.0f },
    RatioRow { 1.4f, 4.0f }, RatioRow { 1.5f, 10.0f }, RatioRow { 2.0f, 10.0f }));

TEST_F (StripGTest, AutoReleaseFollowsThePreviousBlocksReduction)
{
    // The release falls in a line from 1200 ms at no reduction to 100 ms at 12 dB: at 6 dB it is
    // 1200 - 6 x 1100 / 12 = 650 ms. Deeper reduction stays at 100 ms.
    EXPECT_EQ (StripG::autoReleaseMs (-6.0f), 650.0f);
    EXPECT_EQ (StripG::autoReleaseMs (0.0f), 1200.0f);
    EXPECT_EQ (StripG::autoReleaseMs (-12.0f), 100.0f);
    EXPECT_EQ (StripG::autoReleaseMs (-30.0f), 100.0f);

    fx.set ("Comp Auto Rel", 1.0f);
    auto loud = signals::sine (4800, 1000.0, 48000.0, 0.9f);
    fx.process (loud);
    // Has to be read before the next block, which uses this value for its release and then
    // replaces it with a reduction of its own.
    const float reduction = strip().compressorReductionDb();
    ASSERT_LT (reduction, -3.0f);

    float l = 0.0f, r = 0.0f;
    // A single sample is enough to refresh the module settings.
    fx.processBlock (&l, &r, nullptr, nullptr, 1);
    EXPECT_FLOAT_EQ (inner (4, "Release"), StripG::autoReleaseMs (reduction));

    fx.set ("Comp Auto Rel", 0.0f);
    fx.set ("Comp Release", 250.0f);
    fx.processBlock (&l, &r, nullptr, nullptr, 1);
    EXPECT_EQ (inner (4, "Release"), 250.0f);
}

TEST_F (StripGTest, EqPositionAndExpModeChooseTheOrder)
{
    // At 0 the EQ (5) moves ahead of the compressor (4); at 1 it follows it.
    fx.set ("EQ Position", 0.0f);
    runBlock();
    EXPECT_EQ (order(), (std::vector<int> { 2, 5, 4, 8, -1, -1 }));

    fx.set ("Exp Mode", 1.0f);
    fx.set ("EQ Position", 1.0f);
    runBlock();
    EXPECT_EQ (order(), (std::vector<int> { 1, 4, 5, 8, -1, -1 }));
    EXPECT_EQ (fx.effect().latencySamples(), 48 + 96);   // the Gate's 1 ms instead
}

TEST_F (StripGTest, ExpRangeIsTheExpandersRangeAndMinusTheGates)
{
    fx.set ("Exp Mode", 1.0f);
    fx.set ("Exp Range", 24.0f);
    fx.set ("Exp Thresh", -50.0f);
    fx.set ("Exp Release", 300.0f);
    runBlock();
    // The gate takes its range as a negative gain, the expander as a positive amount, so one
    // setting of 24 arrives with opposite signs.
    EXPECT_EQ (inner (1, "Range"), -24.0f);
    // The expander is out of the order in this mode but still receives its settings.
    EXPECT_EQ (inner (2, "Range"), 24.0f);

    for (int p : { 1, 2 })
    {
        EXPECT_EQ (inner (p, "Threshold"), -50.0f);
        EXPECT_EQ (inner (p, "Release"), 300.0f);
    }

    // A value written to a module directly is overwritten at the next block.
    module (4).setParamClamped (module (4).findParam ("Threshold"), -3.0f);
    runBlock();
    // Back at the strip's own default threshold, which this test never changed.
    EXPECT_EQ (inner (4, "Threshold"), -18.0f);
}

TEST_F (StripGTest, InSwitchesBypassTheirModules)
{
    fx.set ("Expander In", 0.0f);
    runBlock();
    auto& core = strip().core();
    // One switch covers both the gate and the expander, whichever of them is in the order.
    EXPECT_TRUE (core.bypassed[1].load());
    EXPECT_TRUE (core.bypassed[2].load());
    EXPECT_FALSE (core.bypassed[4].load());

    fx.set ("Compressor In", 0.0f);
    fx.set ("EQ In", 0.0f);
    fx.set ("Limiter In", 0.0f);
    runBlock();
    EXPECT_TRUE (core.bypassed[4].load());
    EXPECT_TRUE (core.bypassed[5].load());
    EXPECT_TRUE (core.bypassed[8].load());
}

TEST_F (StripGTest, EverythingOutPassesTheInputDelayedByTheLookaheadsAfterTrimAndPolarity)
{
    // Hides the fixture's fx, because trim and polarity must be in force from the first sample for
    // the exact comparison below.
    auto fx = preparedWith ({ { "Expander In", 0.0f }, { "Compressor In", 0.0f }, { "EQ In", 0.0f },
                              { "Limiter In", 0.0f }, { "Trim", 6.0f }, { "Invert", 1.0f } });
    const auto in = signals::noise (4800, 0.3f, 21u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 5));
    // 6 dB is a factor of about 1.995, negative because of the inversion.
    const float gain = -std::pow (10.0f, 6.0f / 20.0f);

    // Bypassed modules still delay by their look-ahead, so input sample 0 appears at output sample
    // 144. The bound keeps i + 144 inside the output.
    for (int i = 0; i + 144 < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i + 144], in.left[(size_t) i] * gain) << i;
        ASSERT_EQ (out.right[(size_t) i + 144], in.right[(size_t) i] * gain) << i;
    }
}

TEST_F (StripGTest, FiltersRunOnlyInsideTheirRanges)
{
    // With the modules switched out, only the two filters can make the outputs differ, and the
    // fixed noise seed lets runs be compared sample for sample.
    auto plain = [] (float hpf, float lpf)
    {
        auto fx = preparedWith ({ { "Expander In", 0.0f }, { "Compressor In", 0.0f }, { "EQ In", 0.0f },
                                  { "Limiter In", 0.0f }, { "HPF", hpf }, { "LPF", lpf } });
        return fx.run (signals::noise (4800, 0.3f, 22u));
    };

    const auto none = plain (20.0f, 20000.0f);
    EXPECT_EQ (none.left, plain (20.0f, 19900.0f).left);   // 19900 Hz and up: no low-pass
    EXPECT_EQ (none.left, plain (20.4f, 20000.0f).left);   // up to 20.5 Hz: no high-pass
    EXPECT_NE (none.left, plain (20.6f, 20000.0f).left);
    EXPECT_NE (none.left, plain (20.0f, 19899.0f).left);

    // The high-pass at 200 Hz takes most of a 50 Hz tone; the low-pass at 2 kHz most of 10 kHz.
    EffectHarness hp (42, 48000.0);
    hp.set ("HPF", 200.0f);
    // Compression and makeup gain would otherwise enter the measured level.
    hp.set ("Compressor In", 0.0f);
    EXPECT_LT (gainDbAt (hp, 50.0, 0.1f), -20.0);
    EffectHarness lp (42, 48000.0);
    lp.set ("LPF", 2000.0f);
    lp.set ("Compressor In", 0.0f);
    EXPECT_LT (gainDbAt (lp, 10000.0, 0.1f), -20.0);
}

TEST_F (StripGTest, KeyModesFollowFiltersToDynAndCompPeak)
{
    auto& comp = module (4);
    const int key = comp.keyParamIndex();

    struct Row { float filtersToDyn, compPeak; bool keyBuffers; };

    // Only filters feeding the dynamics together with peak detection can do without key buffers.
    // The last row repeats the first to show that the modules return to their internal key.
    for (const auto& row : { Row { 1.0f, 1.0f, false }, Row { 1.0f, 0.0f, true }, Row { 0.0f, 1.0f, true },
                             Row { 0.0f, 0.0f, true }, Row { 1.0f, 1.0f, false } })
    {
        fx.set ("Filters To Dyn", row.filtersToDyn);
        fx.set ("Comp Peak", row.compPeak);
        runBlock();
        EXPECT_EQ (strip().usesKeyBuffers(), row.keyBuffers);
        EXPECT_EQ (comp.param (key), row.keyBuffers ? 1.0f : 0.0f);
        EXPECT_EQ (module (2).param (module (2).keyParamIndex()), row.keyBuffers ? 1.0f : 0.0f);
    }
}

TEST_F (StripGTest, AnRmsKeyOfASineReducesLikeItsPeak)
{
    auto reductionWith = [] (float compPeak, float filtersToDyn)
    {
        // The expander is out so that it cannot change the level the compressor sees.
        auto fx = preparedWith ({ { "Comp Peak", compPeak }, { "Filters To Dyn", filtersToDyn }, { "Expander In", 0.0f } });
        fx.run (signals::sine (48000, 1000.0, 48000.0, 0.5f));
        return fx.as<StripG>().compressorReductionDb();
    };

    const float peak = reductionWith (1.0f, 1.0f);
    ASSERT_LT (peak, -3.0f);
    // For an amplitude of 0.5 the mean square is 0.125, and sqrt (2 x 0.125) is 0.5 again. The
    // wider tolerance leaves room for the averaging.
    EXPECT_NEAR (reductionWith (0.0f, 1.0f), peak, 0.5f);   // sqrt (2 x mean square) is the amplitude
    EXPECT_NEAR (reductionWith (1.0f, 0.0f), peak, 0.05f);  // unfiltered key, filters off anyway
}

TEST_F (StripGTest, ALongBlockIsProcessedInChunksWithoutAllocating)
{
    // One block of 10000 samples (chunks of 4096, 4096 and 1808) gives what those three
    // blocks give, with the key buffers in use.
    const std::initializer_list<std::pair<const char*, float>> settings {
        { "Comp Peak", 0.0f }, { "HPF", 80.0f }, { "Filters To Dyn", 0.0f } };
    // Both are prepared for 10000 samples, so they differ only in how the input is handed over.
    auto whole = preparedWith (settings, 10000);
    auto parts = preparedWith (settings, 10000);
    const auto in = signals::noise (10000, 0.5f, 31u);

    auto a = in;
    {
        AllocationCounter::ScopedArm arm;
        whole.processBlock (a.left.data(), a.right.data(), nullptr, nullptr, 10000);
        EXPECT_EQ (arm.allocations(), 0u);
    }

    auto b = in;
    // State carries over between the three calls, so a chunk that restarted a filter, key average
    // or envelope in the whole run would show up as a difference.
    for (auto [at, n] : { std::pair { 0, 4096 }, std::pair { 4096, 4096 }, std::pair { 8192, 1808 } })
        parts.processBlock (b.left.data() + at, b.right.data() + at, nullptr, nullptr, n);

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_TRUE (allFinite (a));
}

TEST_F (StripGTest, ReadOutsShowTheModulesAndTheOutput)
{
    // The tone peaks at about -26 dBFS, 6 dB below the expander's threshold and 34 dB above the
    // compressor's, so both have something to reduce.
    fx.set ("Exp Thresh", -20.0f);
    fx.set ("Comp Thresh", -60.0f);
    const auto out = fx.run (signals::sine (9600, 1000.0, 48000.0, 0.05f));
    EXPECT_LT (strip().compressorReductionDb(), -1.0f);
    EXPECT_LT (strip().dynamicsReductionDb(), -1.0f);

    // The output level is the peak of the last block the core ran.
    const int last = out.frames() - 128;
    // Starts at frame 9600 - 128 = 9472, which matches the read-out only if the harness ends its
    // run with a block of 128 samples.
    const float lastPeak = std::max (peak (out.left, last), peak (out.right, last));
    EXPECT_NEAR (strip().outputLevelDb(), (float) toDb (lastPeak), 1e-3f);

    fx.run (signals::dc (4800, 0.0f));
    // Silence reads as a floor of -100 dB instead of minus infinity.
    EXPECT_EQ (strip().outputLevelDb(), -100.0f);
    // An index outside the EQ's parameters, negative or too large, reads as 0.
    EXPECT_EQ (strip().eqParamValue (-1), 0.0f);
    EXPECT_EQ (strip().eqParamValue (5000), 0.0f);
}

} // namespace
} // namespace ondrel::test
