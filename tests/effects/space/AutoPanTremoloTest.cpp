/*
 * Checks the gain curves of two modulation effects, a panner and a tremolo, by feeding them mostly
 * a constant signal, so that the output itself traces the gain. A shared helper builds each effect
 * with tempo sync and smoothing off, which lets the tests predict single samples from the rate.
 * Tests that need smoothing or sync switch it back on through the harness before running. The last
 * test also sets the shared beat position first, because its phase follows that clock and not the
 * effect's own rate.
 */
#include "effects/space/AutoPan.h"
#include "effects/space/ModulationLfo.h"
#include "effects/space/Tremolo.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Free running at `rateHz`, no smoothing: the gains follow the oscillator sample by sample.
    template <typename T>
    EffectHarness freeRunning (float rateHz, std::initializer_list<std::pair<int, float>> more)
    {
        // T must provide the indices sync, rate and smooth. The extra settings are applied last,
        // so a test can override these three, and the harness then takes ownership of the finished
        // effect.
        auto fx = std::make_unique<T>();
        fx->setParamClamped (T::sync, 0.0f);
        fx->setParamClamped (T::rate, rateHz);
        fx->setParamClamped (T::smooth, 0.0f);
        for (const auto& [index, value] : more)
            fx->setParamClamped (index, value);
        return EffectHarness (std::move (fx), 48000.0, 512);
    }

    // 20 Hz at 48 kHz: 2400 samples a cycle.
    constexpr int cycleSamples = 2400;
}

using AutoPanTest = BeatClockFixture;
using TremoloTest = BeatClockFixture;

//==============================================================================
TEST_F (AutoPanTest, DepthZeroAtTheCentreIsUnityGain)
{
    // With no depth the pan rests at the centre, where both gains are cos (45 degrees) times the
    // square root of 2, which is 1. Noise in random block sizes would expose a gain that changes
    // at block borders.
    auto fx = freeRunning<AutoPan> (3.0f, { { AutoPan::depth, 0.0f } });
    const auto in = signals::noise (4800, 0.5f, 9u);
    const auto out = fx.run (in, Blocks::randomUpTo (300, 2));

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_NEAR (out.left[(size_t) i], in.left[(size_t) i], 1e-6f) << i;
        ASSERT_NEAR (out.right[(size_t) i], in.right[(size_t) i], 1e-6f) << i;
    }

    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
}

TEST_F (AutoPanTest, CentreAtOneSideSilencesTheOther)
{
    // Centre 100 puts the pan at +1 and the angle at 90 degrees. The left gain is then 0 and the
    // right one the square root of 2, so 0.5 comes out as about 0.707.
    auto fx = freeRunning<AutoPan> (3.0f, { { AutoPan::depth, 0.0f }, { AutoPan::centre, 100.0f } });
    const auto out = fx.run (signals::dc (1024, 0.5f));
    EXPECT_LT (peak (out.left), 1e-6f);
    EXPECT_NEAR (out.right.back(), 0.5f * std::sqrt (2.0f), 1e-6f) << "constant power: all of it on the right";
    EXPECT_EQ (fx.effect().meterValues[0].load(), 1.0f) << "the meter shows the pan position";
}

TEST_F (AutoPanTest, RandomShapeHoldsOneValueEachCycle)
{
    auto fx = freeRunning<AutoPan> (20.0f, { { AutoPan::shape, (float) LfoShape::random } });
    const auto out = fx.run (signals::dc (cycleSamples * 3, 1.0f), Blocks::randomUpTo (512, 4));
    // The values expected to be held in the first three cycles. They pin the start of the random
    // sequence, so a change to the generator or its starting state fails here.
    const float values[] = { 0.0212267f, 0.2102206f, 0.6247800f };

    for (int k = 0; k < 3; ++k)
    {
        // Maps a pan of -1 to +1 onto 0 to 90 degrees; the factor is a quarter of pi. The first
        // value, 0.0212, gives about 0.802 radians, hence gains near 0.983 on the left and 1.017
        // on the right.
        const float angle = (values[k] + 1.0f) * 0.78539816f;

        // The boundary samples themselves may fall either side in floating point.
        for (int i = k * cycleSamples + 1; i < (k + 1) * cycleSamples - 1; ++i)
        {
            ASSERT_NEAR (out.left[(size_t) i], std::cos (angle) * std::sqrt (2.0f), 1e-5f) << "cycle " << k << ", sample " << i;
            ASSERT_NEAR (out.right[(size_t) i], std::sin (angle) * std::sqrt (2.0f), 1e-5f) << "cycle " << k << ", sample " << i;
        }
    }
}

TEST_F (AutoPanTest, FirstSampleAfterAResetJumpsThenSmoothingGlides)
{
    // Square wave, full depth, 8 ms smoothing: the first sample is hard right at once, the
    // swing to the left at half a cycle glides.
    auto fx = freeRunning<AutoPan> (20.0f, { { AutoPan::shape, (float) LfoShape::square } });
    // Replaces the zero smoothing set by the helper.
    fx.set ("Smooth", 8.0f);
    const auto out = fx.run (signals::dc (cycleSamples, 1.0f));
    EXPECT_LT (std::abs (out.left[0]), 1e-6f);
    // Sample 1210 comes ten samples, about 0.2 ms, after the swing. With 8 ms smoothing the left
    // channel must have left zero but still be far from its target of 1.414.
    EXPECT_GT (out.left[cycleSamples / 2 + 10], 1e-3f);
    EXPECT_LT (out.left[cycleSamples / 2 + 10], 0.2f) << "glides, does not jump";
    // Nearly 25 ms after the swing, about three times the smoothing setting, the glide must be
    // almost complete.
    EXPECT_GT (out.left[cycleSamples - 1], 1.2f);
}

//==============================================================================
TEST_F (TremoloTest, OppositePhasesAlternateFullGainBetweenTheChannels)
{
    // Half a cycle of offset puts the square wave high in one channel while it is low in the
    // other. At full depth without smoothing the gains are exactly 0 and 1, which is why the loop
    // can compare floats for equality.
    auto fx = freeRunning<Tremolo> (20.0f, { { Tremolo::shape, (float) LfoShape::square }, { Tremolo::stereo, 180.0f },
                                             { Tremolo::depth, 100.0f } });
    const auto out = fx.run (signals::dc (cycleSamples * 3, 1.0f), Blocks::randomUpTo (256, 6));
    int leftOn = 0, rightOn = 0;

    for (int i = 0; i < out.frames(); ++i)
    {
        const float l = out.left[(size_t) i], r = out.right[(size_t) i];
        ASSERT_TRUE ((l == 1.0f && r == 0.0f) || (l == 0.0f && r == 1.0f)) << i << ": " << l << ", " << r;
        (l == 1.0f ? leftOn : rightOn)++;
    }

    // Of 7200 samples each side should have about 3600. The tolerance leaves room for samples at
    // the edges that rounding puts on either side.
    EXPECT_NEAR (leftOn, rightOn, 4);
}

TEST_F (TremoloTest, FullDepthSineReachesSilenceAtTheBottom)
{
    auto fx = freeRunning<Tremolo> (20.0f, { { Tremolo::depth, 100.0f } });
    const auto out = fx.run (signals::dc (cycleSamples * 2, 1.0f));
    EXPECT_LT (*std::min_element (out.left.begin(), out.left.end()), 1e-6f);
    // Sample 4200 is 1.75 cycles in, where the sine is -1 and the gain 0.5 + 0.5 * -1 = 0. At
    // sample 600, a quarter of a cycle, the sine is +1 and the gain is 1.
    EXPECT_NEAR (out.left[(size_t) (cycleSamples * 7 / 4)], 0.0f, 1e-6f) << "three quarters of a cycle";
    EXPECT_NEAR (out.left[(size_t) (cycleSamples / 4)], 1.0f, 1e-6f);
    EXPECT_EQ (out.left, out.right) << "no stereo offset";
}

TEST_F (TremoloTest, RandomShapeHoldsOneGainEachCycle)
{
    auto fx = freeRunning<Tremolo> (20.0f, { { Tremolo::shape, (float) LfoShape::random }, { Tremolo::depth, 100.0f } });
    const auto out = fx.run (signals::dc (cycleSamples * 3, 1.0f), Blocks::of (100));
    const float values[] = { -0.0670187f, -0.9789422f, 0.6367090f };

    // The gain is half of one plus the held value: -0.979 leaves about 0.011, and 0.637 gives
    // about 0.818. The first and last sample of each cycle are left out because rounding may move
    // the change by a sample.
    for (int k = 0; k < 3; ++k)
        for (int i = k * cycleSamples + 1; i < (k + 1) * cycleSamples - 1; ++i)
            ASSERT_NEAR (out.left[(size_t) i], 0.5f + 0.5f * values[k], 1e-5f) << "cycle " << k << ", sample " << i;
}

TEST_F (TremoloTest, TempoModeFollowsTheBeat)
{
    // "1/8" at 120 BPM: a quarter second a cycle; the bottom of the sine lies at 0.75 of it.
    auto fx = freeRunning<Tremolo> (5.0f, { { Tremolo::depth, 100.0f } });
    // From here the tempo sets the cycle, 12000 samples long. The 5 Hz given above would make it
    // 9600, so an effect that ignored the switch would miss the expected positions.
    fx.set ("Sync", 1.0f);
    // Has to come before the run: the phase is read from this shared position, and the sample
    // numbers below count from beat 0.
    beatClock::beatPosition().store (0.0);
    auto io = signals::dc (24000, 1.0f);
    runWithBeatClock (fx, io, 128);

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        // The bottoms lie at samples 9000 and 21000. Half a cycle earlier, at 3000 and 15000, the
        // sine is at its top and the input passes at full gain.
        const int bottom = cycle * 12000 + 9000;
        EXPECT_NEAR (io.left[(size_t) bottom], 0.0f, 1e-5f) << cycle;
        EXPECT_NEAR (io.left[(size_t) (bottom - 6000)], 1.0f, 1e-5f) << cycle;
    }
}
