/*
 * Checks a six-slot effect chain with fake effects that count their calls and remember what they
 * were given. The fakes are installed first; then a Core is built, in many tests prepared and
 * given a slot order, effects are created by position, and blocks are processed in place. The
 * fakes' parameters set gain, latency and key source, so the expected output can be worked out by
 * hand. A position names an effect and a slot is a place in the order: bypass flags go by
 * position, extra keys by slot.
 */
#include "FakeCatalogue.h"

#include "effects/framework/ChannelStripCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ondrel;
using ondrel::EffectStrip::Core;
using ondrel::test::CatalogueFake;

namespace
{
    using test::denoisePos, test::gatePos, test::compressorPos, test::eqPos, test::limiterPos, test::duckingPos;

    CatalogueFake& fake (const Core& core, int position)
    {
        // Finds an effect that has been created even if it is not live yet. The position must have
        // been made before, by ensure or as one of the defaults.
        auto* fx = dynamic_cast<CatalogueFake*> (core.createdEffect (position));
        EXPECT_NE (fx, nullptr);
        return *fx;
    }

    CatalogueFake& dynamicFake (const Core& core)
    {
        auto* fx = dynamic_cast<CatalogueFake*> (core.dynamicEqEffect());
        EXPECT_NE (fx, nullptr);
        return *fx;
    }

    void setOrder (Core& core, std::initializer_list<int> order)
    {
        // Slots that are not named stay -1, which means empty. The list may hold at most numSlots
        // positions. filterSlotOrder also stores its result in the core, so the return value can
        // be dropped.
        int requested[Core::numSlots] = { -1, -1, -1, -1, -1, -1 };
        int i = 0;

        for (int p : order)
            requested[i++] = p;

        core.filterSlotOrder (requested);
    }

    /** Stereo buffers of one test signal. */
    struct Block
    {
        explicit Block (int n, float value = 1.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
        std::vector<float> left, right;
        int size() const { return (int) left.size(); }
    };

    float process (Core& core, Block& b, const float* keyL = nullptr, const float* keyR = nullptr)
    {
        // Works in place, so b holds the output afterwards. The last argument is the offset at
        // which slot keys are read.
        return core.process (b.left.data(), b.right.data(), keyL, keyR, b.size(), 0);
    }

    class CoreTest : public ::testing::Test
    {
    protected:
        // Runs before the test body, so a Core built there finds the fakes. A Core held as a
        // fixture member would be built too early.
        void SetUp() override { test::installFakeCatalogue(); }
    };

    //==============================================================================
    struct OrderRow
    {
        std::vector<int> requested, expected;
    };

    class FilterSlotOrder : public CoreTest, public ::testing::WithParamInterface<OrderRow> {};

    TEST_P (FilterSlotOrder, KeepsFirstValidUseOfEachPosition)
    {
        Core core (false);
        const auto& row = GetParam();
        const auto result = core.filterSlotOrder (row.requested.data());

        for (int i = 0; i < Core::numSlots; ++i)
        {
            EXPECT_EQ (result[(size_t) i], row.expected[(size_t) i]) << "slot " << i;
            EXPECT_EQ (core.slotOrder[i].load(), row.expected[(size_t) i]) << "slot " << i;
        }
    }

    // A repeat or a number outside 0 .. 71 becomes -1, and the others keep their slots instead of
    // moving up. In the first row the later 5s and the 80 are dropped, while 3 stays in slot 4.
    INSTANTIATE_TEST_SUITE_P (Table, FilterSlotOrder, ::testing::Values (
        OrderRow { { 5, 5, -1, 80, 3, 5 }, { 5, -1, -1, -1, 3, -1 } },
        OrderRow { { 0, 71, 72, -7, 24, 0 }, { 0, 71, -1, -1, 24, -1 } },
        OrderRow { { -1, -1, -1, -1, -1, -1 }, { -1, -1, -1, -1, -1, -1 } },
        OrderRow { { 9, 8, 7, 6, 5, 4 }, { 9, 8, 7, 6, 5, 4 } }));

    //==============================================================================
    TEST_F (CoreTest, DefaultSlotsAreMadeAndEmptyPlacesMakeNothing)
    {
        Core core (true);

        // The default effects are live at once, although nothing has been prepared and the rate is
        // still 0.
        for (int p : { gatePos, eqPos, compressorPos })
            EXPECT_TRUE (core.isLive (p)) << p;

        EXPECT_NE (core.dynamicEqEffect(), nullptr);
        EXPECT_EQ (core.preparedRate(), 0.0);
        EXPECT_EQ (core.slotOrder[0].load(), 1);
        EXPECT_EQ (core.slotOrder[1].load(), 5);
        EXPECT_EQ (core.slotOrder[2].load(), 4);

        // 24 is accepted in a slot order, yet no effect can be made for it; the numbers out of
        // range fail in the same way.
        for (int p : { 24, test::unregisteredPosition, -1, 72 })
        {
            EXPECT_FALSE (core.ensure (p)) << p;
            EXPECT_FALSE (core.isLive (p)) << p;
        }

        Core empty (false);
        EXPECT_FALSE (empty.isLive (gatePos));
    }

    TEST_F (CoreTest, ASlotWithoutAnEffectPassesTheSignal)
    {
        Core core (false);
        core.prepare (48000.0, 256);
        setOrder (core, { 24, test::unregisteredPosition });

        Block b (256, 0.25f);
        process (core, b);

        for (int i = 0; i < b.size(); ++i)
            ASSERT_EQ (b.left[(size_t) i], 0.25f);
    }

    TEST_F (CoreTest, ANewPositionIsSetUpBeforeItGoesLive)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        // These start values fail the checks below, so a callback that does not run is noticed.
        bool wasLive = true;
        int preparedCalls = -1;

        // ensure creates the effect, prepares it, hands the position to the callback and only then
        // makes it live. The owner can so set parameters before process is able to run the effect.
        ASSERT_TRUE (core.ensure (compressorPos, [&] (int p)
        {
            wasLive = core.isLive (p);
            preparedCalls = fake (core, p).prepareCalls;
        }));

        EXPECT_FALSE (wasLive);
        EXPECT_EQ (preparedCalls, 1);   // prepared at the core's rate before the owner's turn
        EXPECT_TRUE (core.isLive (compressorPos));
        EXPECT_EQ (fake (core, compressorPos).sampleRate, 48000.0);
    }

    //==============================================================================
    TEST_F (CoreTest, ABypassedEffectKeepsItsLatency)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        setOrder (core, { gatePos });
        ASSERT_TRUE (core.ensure (gatePos));
        fake (core, gatePos).setParam (1, 100.0f);    // 100 samples of latency
        fake (core, gatePos).setParam (0, -60.0f);    // the wet path is nearly silent
        EXPECT_EQ (core.latencySamples(), 100);

        // From here on the dry path has to supply the 100 samples of delay, or bypassing would
        // move the signal in time.
        core.bypassed[gatePos] = true;
        // t runs on across the blocks, so the sine has no jump at their edges and the delay can be
        // followed over them.
        int t = 0;
        std::vector<float> in, out;

        for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
        {
            Block b (512);

            for (int i = 0; i < 512; ++i, ++t)
                b.left[(size_t) i] = b.right[(size_t) i] = std::sin (0.01f * (float) t);

            in.insert (in.end(), b.left.begin(), b.left.end());
            process (core, b);
            out.insert (out.end(), b.left.begin(), b.left.end());
        }

        EXPECT_EQ (core.latencySamples(), 100);   // bypassed positions still count

        // After the 240-sample fade the output is the input, 100 samples late.
        for (size_t i = 512; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], in[i - 100]) << i;
    }

    struct FadeRow
    {
        double rate;
        // The rate times 0.005, cut to a whole number: 44100 gives 220.5 and so 220. 2000 would
        // give 10 and is raised to 16.
        int fadeSamples;
    };

    class BypassFade : public CoreTest, public ::testing::WithParamInterface<FadeRow> {};

    TEST_P (BypassFade, LastsFiveMillisecondsAndAtLeastSixteenSamples)
    {
        Core core (false);
        core.prepare (GetParam().rate, 512);
        setOrder (core, { compressorPos });
        ASSERT_TRUE (core.ensure (compressorPos));
        fake (core, compressorPos).setParam (0, 20.0f * std::log10 (0.5f));   // wet = dry / 2

        // One block with the effect switched on, so that the fade starts from the wet level of
        // 0.5.
        Block first (512);
        process (core, first);
        ASSERT_NEAR (first.left[0], 0.5f, 1e-6f);

        core.bypassed[compressorPos] = true;
        Block fade (512);
        process (core, fade);

        const int n = GetParam().fadeSamples;
        // Sample k of the fade is 0.5 + 0.5 (k + 1) / n. With n = 240 the first is 0.50208, sample
        // 238 is 0.99792 and sample 239 reaches the dry level of 1.
        EXPECT_LT (fade.left[(size_t) n - 2], 1.0f);
        EXPECT_FLOAT_EQ (fade.left[(size_t) n - 1], 1.0f);
        EXPECT_NEAR (fade.left[0], 0.5f + 0.5f / (float) n, 1e-5f);
        EXPECT_FLOAT_EQ (fade.left[511], 1.0f);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, BypassFade, ::testing::Values (
        FadeRow { 48000.0, 240 }, FadeRow { 44100.0, 220 }, FadeRow { 96000.0, 480 }, FadeRow { 2000.0, 16 }));

    TEST_F (CoreTest, UnbypassingAFullyBypassedEffectResetsItFirst)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        setOrder (core, { compressorPos });
        ASSERT_TRUE (core.ensure (compressorPos));
        auto& fx = fake (core, compressorPos);

        core.bypassed[compressorPos] = true;

        for (int i = 0; i < 2; ++i)
        {
            Block b (512);
            process (core, b);
        }

        // Counted after the 240-sample fade, during which the effect still runs because its output
        // is being mixed in.
        const int processed = fx.processCalls, resets = fx.resetCalls;
        Block idle (512);
        process (core, idle);
        EXPECT_EQ (fx.processCalls, processed);   // fully bypassed: not run at all

        core.bypassed[compressorPos] = false;
        Block back (512);
        process (core, back);
        // What the effect holds dates from before the bypass, so it is cleared once before it is
        // heard again.
        EXPECT_EQ (fx.resetCalls, resets + 1);
        EXPECT_EQ (fx.processCalls, processed + 1);
    }

    //==============================================================================
    TEST_F (CoreTest, TrimsRampAcrossOneBlockAndSilenceAtTheFloor)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        setOrder (core, {});

        // The gain moves from 1 to 0.5 in equal steps over the block, whatever its length: 0.995
        // at the first of these 100 samples and 0.5 at the last.
        core.inTrimDb = 20.0f * std::log10 (0.5f);
        Block ramp (100);
        process (core, ramp);

        for (int k = 0; k < 100; ++k)
            ASSERT_NEAR (ramp.left[(size_t) k], 1.0f - 0.5f * (float) (k + 1) / 100.0f, 1e-6f) << k;

        // The peak is taken after the trim, so it is the first sample, 0.995 or about -0.04 dB,
        // and not the 1.0 that came in.
        EXPECT_NEAR (core.inPeakDb.load(), 20.0f * std::log10 (1.0f - 0.5f / 100.0f), 1e-4f);

        // -100 dB counts as a gain of exactly 0. The first block still ramps down from 0.5, so
        // full silence is expected from the second.
        core.inTrimDb = -100.0f;
        Block settle (100), silent (100);
        process (core, settle);
        process (core, silent);

        for (float v : silent.left)
            ASSERT_EQ (v, 0.0f);

        EXPECT_EQ (core.inPeakDb.load(), -100.0f);
        EXPECT_EQ (core.outPeakDb.load(), -100.0f);
    }

    TEST_F (CoreTest, LiveModeHoldsLookaheadEditsAside)
    {
        Core core (true);
        auto& gate = fake (core, gatePos);
        const int lookahead = gate.indexOf ("Lookahead");
        EXPECT_EQ (core.lookahead[0].param.load(), lookahead);
        EXPECT_EQ (core.lookahead[0].effect.load(), &gate);

        core.liveMode = true;
        // The edit goes into savedLookahead while the effect keeps the 1.5 it had, so nothing the
        // user sets is lost and the running effect is left alone.
        core.setSlotParam (gatePos, lookahead, 7.0f);
        EXPECT_FLOAT_EQ (core.savedLookahead[0].load(), 7.0f);
        EXPECT_FLOAT_EQ (gate.param (lookahead), 1.5f);

        core.setSlotParam (gatePos, lookahead, 99.0f);   // clamped to the range
        EXPECT_FLOAT_EQ (core.savedLookahead[0].load(), 10.0f);

        core.setSlotParam (gatePos, 0, -3.0f);            // other parameters go through
        EXPECT_FLOAT_EQ (gate.param (0), -3.0f);

        // A Limiter made while Live mode is on starts with its Lookahead held.
        ASSERT_TRUE (core.ensure (limiterPos));
        // The index was looked up in the Gate, so this needs both fakes to have Lookahead at the
        // same index.
        EXPECT_FLOAT_EQ (fake (core, limiterPos).param (lookahead), 0.0f);
    }

    //==============================================================================
    TEST_F (CoreTest, KeysFollowTheInnerKeyChoice)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        // Must come before ensure: an effect made while the chain key is on starts with Sidechain
        // chosen.
        core.setSidechainKey (true);
        setOrder (core, { compressorPos });
        ASSERT_TRUE (core.ensure (compressorPos));
        auto& comp = fake (core, compressorPos);
        // The values used for this parameter below are 0 for Internal, 1 for Sidechain and 2 for a
        // routed source, which lies past the two choices that the effect lists here.
        const int key = comp.keyParamIndex();
        EXPECT_FLOAT_EQ (comp.param (key), 1.0f);        // made while the chain key is on
        ASSERT_EQ (comp.keySourceChoices().size(), 2u);
        EXPECT_EQ (comp.keySourceChoices()[1].label, "Sidechain");

        std::vector<float> chainKey (512, 0.3f), extra (1024, 0.0f);
        // With an offset of 256 this is the first key sample read; if the offset were ignored, the
        // key would start at 0.5 instead of 0.625.
        extra[256] = 0.125f;

        // Sidechain: the chain's key.
        Block a (512, 0.5f);
        process (core, a, chainKey.data(), nullptr);
        EXPECT_FALSE (comp.lastKeyNull);
        EXPECT_FLOAT_EQ (comp.lastKeyFirst, 0.3f);
        EXPECT_FLOAT_EQ (comp.lastKeyFirstR, 0.3f);   // a mono key feeds both sides

        // Internal plus the slot's extra key: own input + extra, read at the offset.
        comp.setParam (key, 0.0f);
        // Index 0 is the slot, not the position: the Compressor is in the first one.
        core.slotKeyL[0] = extra.data();
        core.slotKeyR[0] = extra.data();
        Block b (256, 0.5f);
        core.process (b.left.data(), b.right.data(), chainKey.data(), nullptr, 256, 256);
        EXPECT_FLOAT_EQ (comp.lastKeyFirst, 0.5f + 0.125f);

        // Internal without an extra key: the effect keys on its own input.
        core.slotKeyL[0] = core.slotKeyR[0] = nullptr;
        Block c (512, 0.5f);
        process (core, c, chainKey.data(), chainKey.data());
        EXPECT_TRUE (comp.lastKeyNull);

        // A routed source that delivers nothing: silence, not the effect's own input.
        comp.setParam (key, 2.0f);
        Block d (512, 0.5f);
        process (core, d, chainKey.data(), chainKey.data());
        EXPECT_FALSE (comp.lastKeyNull);
        EXPECT_EQ (comp.lastKeyFirst, 0.0f);

        // Chain key off: Sidechain has no key.
        comp.setParam (key, 1.0f);
        core.sidechainKey = false;
        Block e (512, 0.5f);
        process (core, e, chainKey.data(), chainKey.data());
        EXPECT_TRUE (comp.lastKeyNull);
    }

    TEST_F (CoreTest, OnlyCompressorAndDuckingGetASilentKeyForAnEmptyRoute)
    {
        Core core (false);
        core.prepare (48000.0, 512);
        setOrder (core, { duckingPos, gatePos });

        // 5 is a routed source with nothing delivered for it. The Ducking gets a buffer of zeros
        // and so reacts to nothing, while the Gate gets null and falls back on its own input.
        for (int p : { duckingPos, gatePos })
        {
            ASSERT_TRUE (core.ensure (p));
            fake (core, p).setParam (fake (core, p).keyParamIndex(), 5.0f);
        }

        Block b (512);
        process (core, b);
        EXPECT_FALSE (fake (core, duckingPos).lastKeyNull);
        EXPECT_EQ (fake (core, duckingPos).lastKeyFirst, 0.0f);
        EXPECT_TRUE (fake (core, gatePos).lastKeyNull);
    }

    //==============================================================================
    TEST_F (CoreTest, TheDynamicEqStandsInForTheEqInDynamicMode)
    {
        Core core (true);
        core.prepare (48000.0, 512);
        setOrder (core, { eqPos });
        auto& eq = fake (core, eqPos);
        auto& dyn = dynamicFake (core);
        dyn.setParam (1, 64.0f);   // the Dynamic EQ's latency

        EXPECT_EQ (core.activeEffect (eqPos), &eq);
        EXPECT_EQ (core.latencySamples(), 0);

        // The mode decides which effect eqPos stands for, in processing as well as in the latency,
        // which goes from 0 to 64 samples.
        core.dynamicMode = true;
        EXPECT_EQ (core.activeEffect (eqPos), &dyn);
        EXPECT_EQ (core.liveActiveEffect (eqPos), &dyn);
        EXPECT_EQ (core.latencySamples(), 64);

        Block b (512);
        process (core, b);
        EXPECT_EQ (dyn.processCalls, 1);
        EXPECT_EQ (eq.processCalls, 0);

        // The EQ's own parameters reach both, in either mode; the band section only the
        // Dynamic EQ.
        for (bool mode : { true, false })
        {
            core.dynamicMode = mode;
            // The sign changes with the mode, so a value left over from the first pass cannot
            // satisfy the second.
            core.setSlotParam (eqPos, 3, mode ? 4.0f : -4.0f);
            EXPECT_FLOAT_EQ (eq.param (3), mode ? 4.0f : -4.0f);
            EXPECT_FLOAT_EQ (dyn.param (3), mode ? 4.0f : -4.0f);
        }

        core.dynamicMode = true;
        core.setSlotParam (eqPos, 40, 77.0f);
        EXPECT_FLOAT_EQ (dyn.param (40), 77.0f);
    }

    TEST_F (CoreTest, PrepareSizesAndPreparesEveryCreatedEffect)
    {
        Core core (true);
        core.prepare (96000.0, 64);
        // The block size has a lower limit of 512, so the requested 64 is raised; the 2048 asked
        // for later is taken as it is.
        EXPECT_EQ (core.blockSize(), 512);

        for (int p : { gatePos, eqPos, compressorPos })
        {
            // A count of one shows that effects made before the core had a rate were left
            // unprepared until now.
            EXPECT_EQ (fake (core, p).prepareCalls, 1);
            EXPECT_EQ (fake (core, p).sampleRate, 96000.0);
        }

        EXPECT_EQ (dynamicFake (core).prepareCalls, 1);

        core.prepare (48000.0, 2048);
        EXPECT_EQ (core.blockSize(), 2048);

        Block b (2048, 0.1f);
        process (core, b);
        EXPECT_EQ (fake (core, gatePos).lastBlock, 2048);
    }

    TEST_F (CoreTest, LatencyIsClampedPerPosition)
    {
        Core core (true);
        fake (core, gatePos).setParam (1, 9000.0f);   // more than the dry path can hold
        fake (core, compressorPos).setParam (1, 200.0f);
        // Each position is limited before the sum is made, so the Compressor's 200 samples come on
        // top. A limit on the total would swallow them.
        EXPECT_EQ (core.latencySamples(), Core::maxLatency + 200);

        core.bypassed[compressorPos] = true;
        EXPECT_EQ (core.latencySamples(), Core::maxLatency + 200);

        // The Compressor still exists but is no longer in the order, so its 200 samples drop out;
        // 24 has no effect and adds nothing.
        setOrder (core, { gatePos, 24 });
        EXPECT_EQ (core.latencySamples(), Core::maxLatency);
    }
}
