/*
 * Tests a stereo utility effect: routing, width, pan, gain and a DC filter. Constant input pairs
 * make the routing results plain arithmetic on two numbers, so each table row can be checked by
 * hand. The gain and DC filter tests follow state across several runs of one harness, so there the
 * order of runs, resets and parameter changes is part of the test.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/Utility.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::test
{
namespace
{

struct UtilityTest : DynamicsTest
{
    // Declared first because the reference below is taken from it.
    EffectHarness fx { 49, 48000.0 };
    Utility& utility = fx.as<Utility>();
};

TEST_F (UtilityTest, DefaultsPassTheSignal)
{
    const auto in = signals::noise (9600, 0.9f, 5u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 6));

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_NEAR (out.left[(size_t) i], in.left[(size_t) i], 1e-7f) << i;
        ASSERT_NEAR (out.right[(size_t) i], in.right[(size_t) i], 1e-7f) << i;
    }
}

/** One setting and what a constant pair (l, r) = (0.6, -0.2) becomes. */
struct RoutingRow
{
    const char* label;
    // Parameter index and value, applied in the order given.
    std::vector<std::pair<int, float>> settings;
    float expectedL, expectedR;
};

class UtilityRouting : public DynamicsTestWithParam<RoutingRow> {};

TEST_P (UtilityRouting, ConstantPairComesOutAsExpected)
{
    const auto& row = GetParam();
    EffectHarness fx (49, 48000.0);

    for (const auto& [param, value] : row.settings)
        fx.set (param, value);

    // The mid of this pair is (0.6 - 0.2) / 2 = 0.2 and the side is (0.6 + 0.2) / 2 = 0.4; the
    // table's mono, solo and width rows build on these two.
    Stereo in (256);
    std::fill (in.left.begin(), in.left.end(), 0.6f);
    std::fill (in.right.begin(), in.right.end(), -0.2f);
    // A gain set before the first block must hold at once. Gliding there by 0.002 per sample, it
    // would have covered only about 40 % of the way after 256 samples.
    const auto out = fx.run (in);
    EXPECT_NEAR (out.left.back(), row.expectedL, 2e-7f);
    EXPECT_NEAR (out.right.back(), row.expectedR, 2e-7f);
}

// The square root of one half, the factor for the part of a channel that pan moves to the other
// side.
constexpr float k = 0.70710677f;

// Some rows fix the order of the stages. Swap comes before mute, so muting left after a swap
// leaves (0, 0.6). Mono must not act before the side is taken, or the side solo would be silent.
// Width 200 doubles the side to 0.8 around the mid 0.2, giving 1.0 and -0.6.
INSTANTIATE_TEST_SUITE_P (Routing, UtilityRouting, testing::Values (
    RoutingRow { "PhaseL",            { { Utility::phaseL, 1.0f } },                      -0.6f, -0.2f },
    RoutingRow { "PhaseR",            { { Utility::phaseR, 1.0f } },                       0.6f,  0.2f },
    RoutingRow { "Swap",              { { Utility::swap, 1.0f } },                        -0.2f,  0.6f },
    RoutingRow { "SwapWithMuteL",     { { Utility::swap, 1.0f }, { Utility::muteL, 1.0f } },     0.0f,  0.6f },
    RoutingRow { "MuteR",             { { Utility::muteR, 1.0f } },                        0.6f,  0.0f },
    RoutingRow { "Mono",              { { Utility::mono, 1.0f } },                         0.2f,  0.2f },
    RoutingRow { "MidSolo",           { { Utility::listenMode, 1.0f } },                   0.2f,  0.2f },
    RoutingRow { "SideSolo",          { { Utility::listenMode, 2.0f } },                   0.4f,  0.4f },
    RoutingRow { "SideSoloWithMono",  { { Utility::listenMode, 2.0f }, { Utility::mono, 1.0f } }, 0.4f, 0.4f },
    RoutingRow { "LeftOnly",          { { Utility::listenMode, 3.0f } },                   0.6f,  0.6f },
    RoutingRow { "RightOnly",         { { Utility::listenMode, 4.0f } },                  -0.2f, -0.2f },
    RoutingRow { "WidthZero",         { { Utility::width, 0.0f } },                        0.2f,  0.2f },
    RoutingRow { "WidthDouble",       { { Utility::width, 200.0f } },                      1.0f, -0.6f },
    RoutingRow { "PanRight",          { { Utility::pan, 100.0f } },                        0.0f, -0.2f + k * 0.6f },
    RoutingRow { "PanLeft",           { { Utility::pan, -100.0f } },                       0.6f + k * -0.2f, 0.0f },
    RoutingRow { "GainMinusSix",      { { Utility::gain, -6.0f } },                        0.6f * 0.50118723f, -0.2f * 0.50118723f }),
    [] (const testing::TestParamInfo<RoutingRow>& info) { return std::string (info.param.label); });

TEST_F (UtilityTest, HalfPanFollowsTheSineLaw)
{
    fx.set (Utility::pan, 50.0f);
    Stereo in (64, 0.5f);
    const auto out = fx.run (in);
    // Half pan is an angle of 45 degrees. The left keeps 0.5 * 0.707 = 0.354, and the right gains
    // 0.707 * 0.707 * 0.5 = 0.25 to reach 0.75.
    const float t = 0.5f * 1.5707964f;
    EXPECT_NEAR (out.left.back(), 0.5f * std::cos (t), 1e-7f);
    EXPECT_NEAR (out.right.back(), 0.5f + k * std::sin (t) * 0.5f, 1e-7f);
}

TEST_F (UtilityTest, GainStepGlidesSixtyThreePercentInFiveHundredSamples)
{
    Stereo in (500, 0.25f);
    // Settles the gain at unity first. Without this run the new gain would hold from the first
    // sample and there would be no glide to measure.
    fx.run (in);

    fx.set (Utility::gain, 6.0f);
    const auto out = fx.run (in, Blocks::of (500));
    const float target = std::pow (10.0f, 0.3f);
    // The part of the way from 1 to the target covered after 500 samples. The rest shrinks by
    // 0.998 per sample, and 0.998^500 = 0.368, which leaves 0.632.
    const float share = (out.left[499] / 0.25f - 1.0f) / (target - 1.0f);
    EXPECT_NEAR (share, 1.0f - std::pow (0.998f, 500.0f), 1e-4f);
    EXPECT_NEAR (share, 0.63f, 0.005f);

    // After a reset the target holds from the first sample.
    fx.effect().reset();
    const auto fresh = fx.run (in);
    EXPECT_NEAR (fresh.left[0], 0.25f * target, 1e-7f);
}

TEST_F (UtilityTest, DcFilterIsATenHertzOnePole)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        fx.prepare (rate, 512);
        // 62.83 is 2 pi * 10 Hz. At 48 kHz the coefficient is about 0.00131.
        EXPECT_EQ (utility.dcCoefficient(), 1.0f - std::exp (-62.831856f / (float) rate)) << rate;
    }

    fx.prepare (48000.0, 512);
    fx.set (Utility::dcFilter, 1.0f);
    auto io = signals::dc (48000, 0.5f);
    fx.process (io);
    // The state moves towards the input before it is subtracted, so even the first sample is
    // already slightly reduced, to about 0.4993.
    EXPECT_NEAR (io.left[0], 0.5f * (1.0f - utility.dcCoefficient()), 1e-7f);
    EXPECT_LT (std::abs (io.left.back()), 3e-5f);   // where the single-precision state stops

    // Off, the state stays where it was: on again, the filter carries on from it.
    fx.set (Utility::dcFilter, 0.0f);
    auto off = signals::dc (480, 0.5f);
    fx.process (off);
    EXPECT_NEAR (off.left.back(), 0.5f, 1e-7f);
    fx.set (Utility::dcFilter, 1.0f);
    auto on = signals::dc (1, 0.5f);
    fx.process (on);
    // A cleared state would let the step through again at almost 0.5.
    EXPECT_LT (std::abs (on.left[0]), 3e-5f);
}

} // namespace
} // namespace ondrel::test
