/*
 * Checks a ducker that turns the signal down by a fixed range while its key, or the input when
 * there is no key, is loud. Two pieces of state are followed: the ducked flag, which opens at the
 * threshold and closes 4 dB lower, and the linear gain, which glides towards its target with the
 * attack and release times. Both persist between process calls, so the steps within a test build
 * on each other. A switch shared through beatClock can also hold the ducking off, and the toolbar
 * tests store it before audio runs.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/Ducking.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct DuckingFixture : DynamicsTest
{
    EffectHarness fx { 29, 48000.0 };
    Ducking& duck = fx.as<Ducking>();
    float meter() const { return duck.meterValues[0].load(); }

    /** Runs a second of a quiet input keyed by a constant key level. */
    void keyed (float keyLevel, int frames = 48000)
    {
        auto io = signals::dc (frames, 0.01f);
        const auto key = signals::dc (frames, keyLevel);
        fx.process (io, Blocks::of (128), &key);
    }
};

using DuckingTest = DuckingFixture;

float dbToLinear (float db) { return std::pow (10.0f, db / 20.0f); }

// The four steps share one effect: -27.9 dB stays ducked only because the -23.9 dB step opened it
// first.
TEST_F (DuckingTest, KeyMustPassTheThresholdAndFallFourDecibelsBelowIt)
{
    // Exactly at the threshold (the same single-precision level) it does not duck.
    keyed (dbToLinear (-24.0f));
    EXPECT_FALSE (duck.isDucked());
    EXPECT_EQ (duck.currentGain(), 1.0f);

    keyed (dbToLinear (-23.9f));
    EXPECT_TRUE (duck.isDucked());
    EXPECT_NEAR (duck.currentGain(), dbToLinear (-12.0f), 1e-5f);

    keyed (dbToLinear (-27.9f));
    EXPECT_TRUE (duck.isDucked()) << "within the 4 dB of hysteresis";

    // 600000 frames are 12.5 s, about 10.4 release times of 1200 ms. The gain's distance from 1
    // shrinks from 0.75 to roughly 0.00002, inside the tolerance below.
    keyed (dbToLinear (-28.1f), 600000);
    EXPECT_FALSE (duck.isDucked());
    EXPECT_NEAR (duck.currentGain(), 1.0f, 1e-4f);
}

TEST_F (DuckingTest, DcKeyedOnItselfSettlesAtTheRange)
{
    const auto out = fx.run (signals::dc (3 * 48000, 0.5f));
    EXPECT_NEAR (duck.currentGain(), 0.251189f, 1e-5f);
    EXPECT_NEAR (out.left.back(), 0.5f * 0.251189f, 1e-5f);
    EXPECT_EQ (out.right.back(), out.left.back());
    EXPECT_NEAR (meter(), -12.0f, 1e-3f);
}

TEST_F (DuckingTest, GainMovesLinearlyWithTheAttackTime)
{
    // A one-pole step on the linear gain: after 50 ms, 1 - 1/e of the way from 1 to 0.25.
    auto io = signals::dc (2400, 0.5f);
    fx.process (io, Blocks::of (2400));
    const float d = dbToLinear (-12.0f);
    // With d = 0.2512 this is 0.2512 + 0.7488 x 0.3679, about 0.527.
    EXPECT_NEAR (duck.currentGain(), d + (1.0f - d) * std::exp (-1.0f), 1e-4f);
}

TEST_F (DuckingTest, FullRangeMutesWhileDuckedAndTheMeterStopsAtMinusEighty)
{
    fx.set (Ducking::range, -60.0f);
    const auto out = fx.run (signals::dc (2 * 48000, 0.5f));
    EXPECT_LT (std::abs (out.left.back()), 1e-7f);
    // A gain of 0 has no finite level in dB, so the meter needs a floor. At -59.8 dB the effect no
    // longer mutes but settles at the ordinary gain of about 0.00102.
    EXPECT_NEAR (meter(), -80.0f, 1e-4f);

    EffectHarness nearlyFull (29, 48000.0);
    nearlyFull.set (Ducking::range, -59.8f);
    nearlyFull.run (signals::dc (2 * 48000, 0.5f));
    EXPECT_NEAR (nearlyFull.as<Ducking>().currentGain(), dbToLinear (-59.8f), 1e-6f);
}

struct ToolbarRow { float toolbar; bool switchOn; bool ducks; };

class DuckingToolbar : public DynamicsTestWithParam<ToolbarRow> {};

TEST_P (DuckingToolbar, ToolbarChoiceTiesItToTheMixersSwitch)
{
    const auto row = GetParam();
    // The switch lives outside the effect, so each row stores its own value instead of relying on
    // what an earlier test left.
    beatClock::duckingEnabled().store (row.switchOn);
    EffectHarness fx (29, 48000.0);
    fx.set (Ducking::toolbar, row.toolbar);
    fx.run (signals::dc (48000, 0.5f));
    EXPECT_NEAR (fx.as<Ducking>().currentGain(), row.ducks ? dbToLinear (-12.0f) : 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P (Rows, DuckingToolbar, ::testing::Values (
    ToolbarRow { 1.0f, false, false }, ToolbarRow { 1.0f, true, true },
    ToolbarRow { 0.0f, false, true }, ToolbarRow { 0.0f, true, true }));

TEST_F (DuckingTest, SwitchingTheToolbarOffReleasesWithTheReleaseTime)
{
    beatClock::duckingEnabled().store (true);
    fx.set (Ducking::toolbar, 1.0f);
    fx.run (signals::dc (48000, 0.5f));
    const float d = duck.currentGain();
    ASSERT_NEAR (d, dbToLinear (-12.0f), 1e-5f);

    beatClock::duckingEnabled().store (false);
    auto io = signals::dc (57600, 0.5f);   // the 1200 ms release
    fx.process (io, Blocks::of (57600 / 450));
    // The signal is still loud, so the detector stays ducked. The switch changes the gain's
    // target, not the flag, and after one release time the gain is about 0.725.
    EXPECT_TRUE (duck.isDucked());
    EXPECT_NEAR (duck.currentGain(), 1.0f - (1.0f - d) * std::exp (-1.0f), 1e-3f);
}

TEST_F (DuckingTest, SilentKeyNeverDucks)
{
    auto io = signals::dc (48000, 0.9f);
    const Stereo silentKey (48000);
    fx.process (io, Blocks::of (128), &silentKey);
    EXPECT_EQ (duck.currentGain(), 1.0f);
    EXPECT_EQ (peak (io.left), 0.9f);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (DuckingTest, EitherKeyChannelOpensIt)
{
    auto io = signals::dc (48000, 0.01f);
    Stereo key (48000);
    // The left key channel stays silent, so a detector that followed only the left would not open.
    key.right = signals::dc (48000, 0.5f).right;
    fx.process (io, Blocks::of (128), &key);
    EXPECT_TRUE (duck.isDucked());

    fx.effect().reset();
    EXPECT_FALSE (duck.isDucked());
    EXPECT_EQ (duck.currentGain(), 1.0f);
}

} // namespace
} // namespace ondrel::test
