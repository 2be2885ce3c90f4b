/*
 * Pins down the small building blocks the tone effects share: a repeatable noise source, a tanh
 * saturator that averages over each input step, and the conversions from parameter values to
 * indices and gains. Expected values come from closed formulas where there is one, otherwise from
 * fixed reference numbers. A last test creates the tone effects through both lookup routes and
 * compares what they report.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/dynamics/NoiseGenerator.h"
#include "effects/dynamics/ToneParams.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/framework/VuMeterEffect.h"

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

TEST (NoiseGenerator, StartsFromItsSeedAndRepeatsAfterReset)
{
    NoiseGenerator noise;
    EXPECT_EQ (noise.seed, 12345u);
    EXPECT_FLOAT_EQ (noise.next(), -0.95919466f);
    // The sample follows from the new seed read as unsigned: 87628868 / 2^31 - 1 = -0.959195. This
    // mapping is why -1 is allowed below but +1 is not.
    EXPECT_EQ (noise.seed, 87628868u);

    float lowest = 1.0f, highest = -1.0f;

    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.next();
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    EXPECT_GE (lowest, -1.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);

    noise.reset();
    EXPECT_EQ (noise.seed, 12345u);
    EXPECT_FLOAT_EQ (noise.next(), -0.95919466f);
}

TEST (AntiAliasedSaturator, AntiderivativeIsLogCosh)
{
    EXPECT_EQ (AntiAliasedSaturator::antiderivative (0.0), 0.0);

    for (double u : { 1.0e-4, 0.1, 0.5, 1.0, 3.0, 10.0, 40.0 })
    {
        // The tolerance grows with u because the function itself grows about as fast as |u|.
        EXPECT_NEAR (AntiAliasedSaturator::antiderivative (u), std::log (std::cosh (u)), 1e-12 * (1.0 + u)) << u;
        EXPECT_EQ (AntiAliasedSaturator::antiderivative (-u), AntiAliasedSaturator::antiderivative (u));
    }

    // Far out, where cosh would overflow, it stays |u| - ln 2.
    EXPECT_NEAR (AntiAliasedSaturator::antiderivative (1000.0), 1000.0 - std::log (2.0), 1e-9);
}

TEST (AntiAliasedSaturator, GivesTheMeanOfTanhOverEachStep)
{
    AntiAliasedSaturator sat;
    sat.reset();

    // From 0 to 1: (ln cosh 1 - 0) / 1.
    EXPECT_NEAR (sat.process (1.0), std::log (std::cosh (1.0)), 1e-12);
    // The step runs from the previous input 1.0 to -0.5, so the difference is divided by -1.5:
    // (0.1201 - 0.4338) / -1.5 = 0.209. The order of the calls matters, as each result depends on
    // the input before it.
    EXPECT_NEAR (sat.process (-0.5), (std::log (std::cosh (0.5)) - std::log (std::cosh (1.0))) / -1.5, 1e-12);

    // Steps below 1e-6 take tanh of the midpoint.
    EXPECT_EQ (sat.process (-0.5 + 4.0e-7), std::tanh (-0.5 + 2.0e-7));
    EXPECT_EQ (sat.previousInput(), -0.5 + 4.0e-7);

    // A held input settles on tanh of it; large ones on +-1.
    for (int i = 0; i < 3; ++i)
        sat.process (0.3);
    // The first call after a change still averages over the step; from the second on the step is
    // zero and the result is tanh itself.
    EXPECT_DOUBLE_EQ (sat.process (0.3), std::tanh (0.3));
    sat.process (50.0);
    EXPECT_DOUBLE_EQ (sat.process (50.0), 1.0);
    sat.process (-50.0);
    EXPECT_NEAR (sat.process (-50.0), -1.0, 1e-15);
}

TEST (AntiAliasedSaturator, ResetStartsAtTheRestInput)
{
    AntiAliasedSaturator sat;
    sat.process (0.8);
    sat.reset (0.1);
    EXPECT_EQ (sat.previousInput(), 0.1);
    // Resetting to 0.1 makes this a step of zero, giving tanh 0.1 = 0.0997. From a rest at 0 the
    // same input gives the mean over the step, about 0.0499.
    EXPECT_EQ (sat.process (0.1), std::tanh (0.1));

    sat.reset();
    EXPECT_EQ (sat.previousInput(), 0.0);
    EXPECT_NEAR (sat.process (0.1), std::log (std::cosh (0.1)) / 0.1, 1e-12);
}

TEST (ToneParams, SteppedIndexRoundsHalvesAwayAndClamps)
{
    struct Row { float value; int lo, hi, expected; };
    // 2.5 has to become 3, not the even neighbour 2. -0.5 rounds to -1 and is then clamped to 0,
    // and NaN falls back to the lower bound.
    const Row rows[] = {
        { 0.49f, 0, 3, 0 }, { 0.5f, 0, 3, 1 }, { 2.5f, 0, 3, 3 }, { 1.49f, 0, 3, 1 },
        { -0.5f, 0, 3, 0 }, { 9.0f, 0, 3, 3 }, { 0.0f, 1, 8, 1 }, { 8.6f, 1, 8, 8 },
        { std::numeric_limits<float>::quiet_NaN(), 1, 8, 1 },
    };

    for (const auto& r : rows)
        EXPECT_EQ (tone::steppedIndex (r.value, r.lo, r.hi), r.expected) << r.value;

    EXPECT_EQ (tone::gainOfDb (0.0f), 1.0f);
    EXPECT_NEAR (tone::gainOfDb (-6.0f), 0.50118723f, 1e-7f);
    // Very low levels become exact silence instead of the tiny factor 1e-5.
    EXPECT_EQ (tone::gainOfDb (-100.0f), 0.0f);
}

using ToneRegistration = DynamicsTest;

TEST_F (ToneRegistration, RegistryAndCatalogueCreateEachToneEffect)
{
    // The type id and the catalogue position are separate numbers for one effect, and both have to
    // lead to the same type.
    struct Row { int typeId, position; };
    const Row rows[] = { { 57, 47 }, { 72, 62 }, { 74, 64 }, { 68, 58 }, { 66, 56 },
                         { 69, 59 }, { 43, 34 }, { 49, 39 }, { 51, 41 } };

    for (const auto& r : rows)
    {
        auto byType = createEffect (r.typeId);
        auto byPosition = createCatalogueEffect (r.position);
        ASSERT_NE (byType, nullptr) << r.typeId;
        ASSERT_NE (byPosition, nullptr) << r.position;
        EXPECT_EQ (byPosition->typeId(), r.typeId);
        EXPECT_EQ (byType->name(), byPosition->name());
        EXPECT_EQ (byType->keyParamIndex(), -1);
        EXPECT_EQ (byType->latencySamples(), 0);
        EXPECT_EQ (byType->hasGrMeter(), r.typeId == 74) << r.typeId;
    }

    EXPECT_NE (dynamic_cast<VuMeterEffect*> (createEffect (43).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
