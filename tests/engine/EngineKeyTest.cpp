/*
 * Tests how inserts and filter followers get their side-chain signals, using two strips fed with
 * constant levels. A source number picks the strip whose tap serves as the key; the engine passes
 * that buffer, a sum, silence or a null pointer to the effect, which records what it was given.
 * The tests set the routing before the rig starts, run a few blocks of 128 samples and compare
 * pointers or levels. Pointer checks tell a buffer passed straight on from one that was summed or
 * kept from the previous block.
 */
#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

// The number is type * 100 + index + 1: Audio 1 gives 2, and Group 7 gives 3 * 100 + 7 + 1 = 308.
constexpr int keyOfAudio1 = 0 * 100 + 1 + 1;   // side-chain number of Audio channel 1

struct KeyRig : EngineRig
{
    KeyRig() : EngineRig ({ 2, 2, 48000.0, 128 })
    {
        // The two levels tell the strips apart: keySource reads 0.5 from the first input and keyed
        // 0.25 from the second.
        device.setInputGenerator ([] (int c, float* d, int n, std::int64_t)
                                  { juce::FloatVectorOperations::fill (d, c == 0 ? 0.5f : 0.25f, n); });
        keySource = &addChannel (EngineChannel::audio, 1, 1, masterOut);
        keyed = &addChannel (EngineChannel::audio, 2, 2, masterOut);
    }

    // Empties the slot before the base rig is taken down. The tests declare their effects after
    // the rig, so these are already gone by then. Only slot 0 is cleared, so effects belong in
    // that slot.
    ~KeyRig() { keyed->inserts[0] = nullptr; }

    EngineChannel* keySource;
    EngineChannel* keyed;
};

TEST (EngineKeys, KeyFromAnotherChannelsTap)
{
    KeyRig rig;
    TestEffect fx;
    fx.keyParam = 0;
    fx.setParam (0, (float) keyOfAudio1);
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    // The same address, not just the same samples: a single source is passed on without a copy.
    EXPECT_EQ (fx.lastKeyL, rig.keySource->tapL.data());
    EXPECT_EQ (fx.lastKeyR, rig.keySource->tapR.data());
    EXPECT_NEAR (fx.keyHistory[0].load(), -100.0f, 1e-3f);   // no point yet after 256 samples
}

struct MissingKeyRow
{
    int typeId;
    bool silentKey;
};

class MissingKey : public ::testing::TestWithParam<MissingKeyRow> {};

TEST_P (MissingKey, CompressorAndDuckingGetASilentKey)
{
    KeyRig rig;
    TestEffect fx (1.0f, GetParam().typeId);
    fx.keyParam = 0;
    // The number is 308, which no strip in this rig answers to. Types 4 and 29 then get a buffer
    // of zeros, while type 5 gets a null pointer.
    fx.setParam (0, 3 * 100 + 7 + 1.0f);   // Group 7: not registered
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);

    if (GetParam().silentKey)
    {
        ASSERT_NE (fx.lastKeyL, nullptr);
        EXPECT_EQ (fx.lastKeyL[5], 0.0f);
        EXPECT_EQ (fx.lastKeyR[100], 0.0f);
    }
    else
    {
        EXPECT_EQ (fx.lastKeyL, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, MissingKey, ::testing::Values (
    MissingKeyRow { 4, true }, MissingKeyRow { 29, true }, MissingKeyRow { 5, false }));

TEST (EngineKeys, ExtraKeySourcesAreSummed)
{
    KeyRig rig;
    TestEffect fx;
    fx.keyParam = 0;
    fx.setParam (0, (float) keyOfAudio1);
    fx.extraKeySources[0] = 0;   // the effect's own input
    // A level no key here can have, so a hook that was never called, or got a null key, fails the
    // check.
    float seen = -1.0f;
    fx.custom = [&] (float*, float*, const float* kl, const float*, int) { if (kl != nullptr) seen = kl[64]; };
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (seen, 0.5f + 0.25f);
}

TEST (EngineKeys, NonFiniteKeyIsSanitised)
{
    KeyRig rig;
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t)
    {
        juce::FloatVectorOperations::fill (d, 0.25f, n);

        if (c == 0)
            d[7] = std::numeric_limits<float>::infinity();
    });
    TestEffect fx;
    fx.keyParam = 0;
    fx.setParam (0, (float) keyOfAudio1);
    bool finite = false;
    fx.custom = [&] (float*, float*, const float* kl, const float* kr, int n)
    {
        // Starts from whether there is a key at all, so a missing one counts as a failure and not
        // as a finite signal.
        finite = kl != nullptr;
        for (int i = 0; i < n && finite; ++i)
            finite = std::isfinite (kl[i]) && std::isfinite (kr[i]);
    };
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    EXPECT_TRUE (finite);
    EXPECT_EQ (fx.lastKeyL[7], 0.0f);
}

TEST (EngineKeys, SameLoopKeyUsesThePreviousBlock)
{
    KeyRig rig;
    rig.keySource->loopId = 1;
    rig.keyed->loopId = 1;
    // Filled with zeros before the start and longer than a block. After two blocks the 0.5 found
    // here can only have come from the copy at a block's end.
    rig.keySource->prevTapL.assign (512, 0.0f);
    rig.keySource->prevTapR.assign (512, 0.0f);
    TestEffect fx;
    fx.keyParam = 0;
    fx.setParam (0, (float) keyOfAudio1);
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    EXPECT_EQ (fx.lastKeyL, rig.keySource->prevTapL.data());
    // The loop copy at the end of the block keeps the previous block.
    EXPECT_FLOAT_EQ (rig.keySource->prevTapL[50], 0.5f);
}

TEST (EngineKeys, FollowerMovesTheCutoff)
{
    KeyRig rig;
    auto& f = rig.keyed->hpfFollower;
    f.keySource = keyOfAudio1;
    f.depth = 1.0f;
    f.direction = 1.0f;
    f.threshold = -40.0f;
    f.attack = 10.0f;
    f.release = 100.0f;
    rig.keyed->hpfHz = 100.0f;
    rig.start();
    rig.device.runBlocks (1);

    // The key peaks at 0.5 (−6 dB): 34 dB above the threshold, so the target is 1.
    const double env = 1.0 - std::exp (-128.0 / (10.0 * 48.0));
    EXPECT_NEAR (f.level.load(), 20.0 * std::log10 (0.5), 1e-4);
    EXPECT_NEAR (f.envelope.load(), env, 1e-5);
    // One block of 128 samples against an attack of 10 ms, or 480 samples, brings the envelope to
    // about 0.234. With a depth of 1 that is 0.234 octaves, so 100 Hz moves to about 117.6 Hz.
    EXPECT_NEAR (f.cutoff.load(), std::exp2 (env) * 100.0, 1e-3);
    EXPECT_TRUE (rig.keyed->hpfWasOn);
    EXPECT_NEAR (rig.keyed->lastHpfHz, std::exp2 (env) * 100.0, 1e-3);

    f.direction = 0.0f;   // an amount of 0 is inactive: idle outputs, the base cutoff
    rig.device.runBlocks (1);
    EXPECT_EQ (f.cutoff.load(), 0.0f);
    EXPECT_EQ (f.envelope.load(), 0.0f);
    EXPECT_EQ (rig.keyed->lastHpfHz, 100.0f);
}

// The amount decides whether a follower runs: a source with a range but an amount of 0
// moves nothing and measures nothing, and a range of 0 with an amount still counts.
TEST (EngineKeys, AFollowerIsActiveWhenItsAmountIsNotZero)
{
    FilterFollower f;
    f.keySource = keyOfAudio1;
    EXPECT_FALSE (f.isActive());   // range 3, amount 0
    f.direction = -0.5f;
    EXPECT_TRUE (f.isActive());
    f.depth = 0.0f;
    EXPECT_TRUE (f.isActive());
    f.keySource = 0;
    EXPECT_FALSE (f.isActive());

    KeyRig rig;
    auto& g = rig.keyed->lpfFollower;
    g.keySource = keyOfAudio1;
    g.depth = 3.0f;
    g.direction = 0.0f;
    rig.start();
    rig.device.runBlocks (2);
    EXPECT_EQ (g.cutoff.load(), 0.0f);
    EXPECT_EQ (g.level.load(), -120.0f);
    EXPECT_EQ (g.envelope.load(), 0.0f);
}

TEST (EngineKeys, InnerKeyInputsGetTheirSources)
{
    // Input 0 names a main source and input 1 only an extra one, which takes the two ways a key
    // buffer is chosen. given keeps the left pointers for the checks below.
    struct ChainLike : TestEffect
    {
        int numKeyInputs() const override { return 2; }
        int keyInputSource (int input) const override { return input == 0 ? keyOfAudio1 : 0; }
        int keyInputExtraSource (int input, int j) const override { return input == 1 && j == 0 ? keyOfAudio1 : 0; }
        void setKeyInputBuffers (int input, const float* l, const float*) noexcept override { given[input] = l; }
        const float* given[2] { nullptr, nullptr };
    };

    KeyRig rig;
    ChainLike fx;
    rig.keyed->inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    EXPECT_EQ (fx.given[0], rig.keySource->tapL.data());            // one source: its own buffer
    ASSERT_NE (fx.given[1], nullptr);                                 // a list: summed in the work set
    EXPECT_NE (fx.given[1], rig.keySource->tapL.data());
    // The main source 0 adds nothing, so the sum is the extra source's 0.5 alone, in a buffer
    // other than the tap.
    EXPECT_FLOAT_EQ (fx.given[1][10], 0.5f);
}

} // namespace
} // namespace ondrel::test
