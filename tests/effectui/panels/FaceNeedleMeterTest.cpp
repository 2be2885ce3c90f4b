/*
 * Pins down the needle meter's motion, spoken description, scale geometry and painting. A level
 * given to setLevel becomes a target between 0 (left) and 1 (right), and a damped spring moves the
 * needle towards it by one sixtieth of a second. No timer runs here: one setLevel call is one
 * step, so the tests count calls to reach a settled needle or the thirtieth step, which renews the
 * description. The painting tests find the needle through the meter's own geometryFor and
 * angleFor, and the repaint tests record which areas a step asks for.
 */
#include "effectui/panels/FaceNeedleMeter.h"

#include "effectui/panels/FaceDial.h"

#include "PaintProbes.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

using Needle = Face::NeedleMeter;

/** Steps `meter` `steps` times at `levelDb`; answers the lowest and highest position seen. */
juce::Range<float> stepNeedle (Needle& meter, float levelDb, int steps)
{
    // Starts from the position before the first step, so the range covers the whole travel and not
    // just the places where steps ended.
    auto low = meter.getPosition();
    auto high = low;

    for (int i = 0; i < steps; ++i)
    {
        meter.setLevel (levelDb);
        low = juce::jmin (low, meter.getPosition());
        high = juce::jmax (high, meter.getPosition());
    }

    return { low, high };
}

//==============================================================================
TEST (FaceNeedleMeter, ANewMeterStandsAtTheRightEndWithItsTitles)
{
    Needle meter;
    EXPECT_EQ (meter.getPosition(), 1.0f);
    EXPECT_EQ (meter.getVelocity(), 0.0f);
    EXPECT_EQ (meter.face, Needle::gainReduction);
    EXPECT_FALSE (meter.dark);
    EXPECT_EQ (meter.getTitle(), "Meter");
    EXPECT_EQ (meter.getDescription(), "Needle meter.");
    EXPECT_TRUE (meter.isAccessible());
}

TEST (FaceNeedleMeter, WithoutReductionTheNeedleRestsAtTheRightEnd)
{
    Needle meter;
    // Target and start are both 1, so the spring has nothing to pull and exact comparison holds.
    // The low end of the range shows that the needle did not dip on the way.
    const auto seen = stepNeedle (meter, 0.0f, 200);
    EXPECT_EQ (meter.getPosition(), 1.0f);
    EXPECT_EQ (seen.getStart(), 1.0f);
}

struct NeedleSwingCase
{
    Needle::Face face;
    float levelDb;
    float restsAt;
};

class FaceNeedleSwing : public ::testing::TestWithParam<NeedleSwingCase> {};

TEST_P (FaceNeedleSwing, SwingsToItsTargetAndStaysWithinTheStops)
{
    Needle meter;
    meter.face = GetParam().face;
    // 200 steps are 200 / 60, about 3.3 seconds of needle time, which is enough to settle. The
    // range check covers the travel as well and allows 0.05 beyond either end.
    const auto seen = stepNeedle (meter, GetParam().levelDb, 200);

    EXPECT_NEAR (meter.getPosition(), GetParam().restsAt, 0.01f);
    EXPECT_GE (seen.getStart(), -0.05f);
    EXPECT_LE (seen.getEnd(), 1.05f);
}

// Gain reduction maps to 1 + dB / 20, so -10 dB rests at 0.5. VU maps to (dB + 20) / 23, since its
// scale runs from -20 to +3, so 0 dB rests at about 0.87. Both are clamped to 0..1.
INSTANTIATE_TEST_SUITE_P (Levels, FaceNeedleSwing, ::testing::Values (
    NeedleSwingCase { Needle::gainReduction, -20.0f, 0.0f },
    NeedleSwingCase { Needle::gainReduction, -10.0f, 0.5f },
    NeedleSwingCase { Needle::gainReduction, -100.0f, 0.0f },   // far past the scale: the stop
    NeedleSwingCase { Needle::gainReduction, 6.0f, 1.0f },      // no reduction above 0
    NeedleSwingCase { Needle::vu, -20.0f, 0.0f },
    NeedleSwingCase { Needle::vu, 0.0f, 20.0f / 23.0f },
    NeedleSwingCase { Needle::vu, 50.0f, 1.0f },
    NeedleSwingCase { Needle::vu, -80.0f, 0.0f }));

TEST (FaceNeedleMeter, TheSpringStepsByASixtiethOfASecond)
{
    Needle meter;
    meter.setLevel (-20.0f);   // target 0 from 1: v = -1421.223 / 60, p = 1 + v / 60
    const auto v = -1421.223f / 60.0f;
    EXPECT_NEAR (meter.getVelocity(), v, 1e-4f);
    // The position moves with the velocity just updated, not with the old one, which was 0 and
    // would have left the needle at 1. Here v is about -23.69 and the position about 0.605.
    EXPECT_NEAR (meter.getPosition(), 1.0f + v / 60.0f, 1e-5f);

    meter.setLevel (-20.0f);
    // From the second step on, damping counts too: the spring pulls with about -860 and the
    // damping pushes back with about 1429, so the velocity goes from -23.69 to about -14.21.
    const auto v2 = v + ((0.0f - (1.0f + v / 60.0f)) * 1421.223f - v * 60.31858f) / 60.0f;
    EXPECT_NEAR (meter.getVelocity(), v2, 1e-3f);
}

TEST (FaceNeedleMeter, AReadingThatIsNotFiniteCountsAsNoReductionAndTheNeedleKeepsMoving)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        Needle meter;
        // Takes the needle to the left end first, so that a pull to the right can be seen. These
        // 20 steps and the 40 bad ones make 60, which ends on a describing step.
        stepNeedle (meter, -20.0f, 20);
        const auto before = meter.getPosition();
        stepNeedle (meter, bad, 40);

        EXPECT_TRUE (std::isfinite (meter.getPosition())) << bad;
        EXPECT_TRUE (std::isfinite (meter.getVelocity())) << bad;
        EXPECT_GT (meter.getPosition(), before) << "no reduction pulls the needle back right";
        EXPECT_EQ (meter.getDescription(), "Gain reduction 0 decibels.") << "steps 30 and 60 read the bad level as 0 dB";

        // A NaN that got into the position or velocity would stay there through all later steps,
        // so a good level must still bring the needle to its target.
        stepNeedle (meter, -20.0f, 200);
        EXPECT_NEAR (meter.getPosition(), 0.0f, 0.01f) << "the needle still follows after " << bad;
    }

    Needle vu;
    vu.face = Needle::vu;
    // The fallback depends on the face: for VU it is the bottom of the scale, the opposite end
    // from gain reduction.
    stepNeedle (vu, std::numeric_limits<float>::quiet_NaN(), 200);
    EXPECT_NEAR (vu.getPosition(), 0.0f, 0.01f) << "a VU needle falls back to the bottom";
}

TEST (FaceNeedleMeter, EveryThirtiethStepDescribesTheRoundedLevel)
{
    Needle meter;
    // 29 calls stop one short of the describing step, and the single call after them completes the
    // thirty.
    stepNeedle (meter, -12.0f, 29);
    EXPECT_EQ (meter.getDescription(), "Needle meter.");
    meter.setLevel (-12.0f);
    EXPECT_EQ (meter.getDescription(), "Gain reduction 12 decibels.");

    // -0.2 rounds to zero, and the text must then read 0 without a minus sign.
    stepNeedle (meter, -0.2f, 30);
    EXPECT_EQ (meter.getDescription(), "Gain reduction 0 decibels.");

    Needle vu;
    vu.face = Needle::vu;
    stepNeedle (vu, -3.4f, 30);
    EXPECT_EQ (vu.getDescription(), "Output level -3 VU.");
    stepNeedle (vu, 2.6f, 30);
    EXPECT_EQ (vu.getDescription(), "Output level 3 VU.");
}

TEST (FaceNeedleMeter, AHoveringLevelChangesTheSpokenValueAtMostOncePerThirtySteps)
{
    Needle meter;
    int changes = 0;
    auto last = meter.getDescription();

    for (int i = 0; i < 300; ++i)
    {
        // The two levels round to 0 and 1, so a text renewed on every step could change with each
        // call. 300 steps hold 300 / 30 = 10 describing steps, hence the limit below.
        meter.setLevel (i % 2 == 0 ? -0.49f : -0.51f);

        if (meter.getDescription() != last)
        {
            ++changes;
            last = meter.getDescription();
        }
    }

    EXPECT_LE (changes, 10);

    Needle steady;
    stepNeedle (steady, -6.0f, 30);
    const auto described = steady.getDescription();
    stepNeedle (steady, -6.0f, 300);
    EXPECT_EQ (steady.getDescription(), described);
}

//==============================================================================
TEST (FaceNeedleMeter, TheScaleLabelsStandWhereTheirLevelsPointTheNeedle)
{
    const auto vuLabels = Needle::labelsOf (Needle::vu);
    const std::pair<const char*, float> vuExpected[] = { { "-20", 0.0f }, { "-10", 0.435f }, { "-5", 0.652f },
                                                         { "-2", 0.783f }, { "0", 0.87f }, { "+3", 1.0f } };
    ASSERT_EQ (vuLabels.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (vuLabels[i].text, vuExpected[i].first);
        EXPECT_FLOAT_EQ (vuLabels[i].position, vuExpected[i].second);
        const auto db = juce::String (vuExpected[i].first).getFloatValue();
        // Label positions are rounded to three decimals, (-10 + 20) / 23 = 0.4348 becoming 0.435,
        // so the mapping is compared within 0.001.
        EXPECT_NEAR (Needle::targetFor (Needle::vu, db), vuLabels[i].position, 0.001f) << vuExpected[i].first;
    }

    const auto grLabels = Needle::labelsOf (Needle::gainReduction);
    ASSERT_EQ (grLabels.size(), 6);

    // Reduction labels are printed without a sign, so the text is negated to get the level.
    for (const auto& label : grLabels)
        EXPECT_NEAR (Needle::targetFor (Needle::gainReduction, -juce::String (label.text).getFloatValue()), label.position,
                     1e-6f)
            << label.text;

    // The last argument shifts the start of the VU red zone: 0.85 is outside with true, yet 0.8 is
    // inside with false. On the gain reduction face the red lies towards the low end, where
    // reduction is heavy.
    EXPECT_TRUE (Needle::inRedZone (Needle::vu, 0.87f, true));
    EXPECT_FALSE (Needle::inRedZone (Needle::vu, 0.85f, true));
    EXPECT_TRUE (Needle::inRedZone (Needle::vu, 0.8f, false));
    EXPECT_TRUE (Needle::inRedZone (Needle::gainReduction, 0.2f, false));
    EXPECT_FALSE (Needle::inRedZone (Needle::gainReduction, 0.4f, true));
}

TEST (FaceNeedleMeter, ASmallMeterClampsItsWindowAtZero)
{
    // The window loses 11 pixels on each side: 290 x 190 leaves 268 x 168, while 10 - 22 would be
    // -12 and is held at 0.
    const auto tiny = Needle::geometryFor (10, 15);
    EXPECT_EQ (tiny.window, juce::Rectangle<float> (11.0f, 11.0f, 0.0f, 0.0f));
    EXPECT_EQ (tiny.radius, 0.0f);

    const auto usual = Needle::geometryFor (290, 190);
    EXPECT_EQ (usual.window, juce::Rectangle<float> (11.0f, 11.0f, 268.0f, 168.0f));
    EXPECT_FLOAT_EQ (usual.pivot.x, 145.0f);
    // This is y = 215.96, below the 190-pixel component, so the needle turns about a point that is
    // out of sight.
    EXPECT_FLOAT_EQ (usual.pivot.y, 11.0f + 1.22f * 168.0f);
    EXPECT_FLOAT_EQ (usual.radius, 0.98f * 168.0f);

    // 21 is one pixel short of the two margins. Even a component of zero size is painted into an
    // image one pixel wide.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (10, 15), juce::Point<int> (21, 21) })
    {
        Needle meter;
        meter.setSize (size.x, size.y);
        const auto image = paintTextFree (meter);
        EXPECT_EQ (image.getWidth(), juce::jmax (1, size.x));
    }
}

TEST (FaceNeedleMeter, TheNeedleIsDrawnAtItsPosition)
{
    Needle meter;
    meter.setSize (290, 190);
    const auto geometry = Needle::geometryFor (290, 190);
    const auto probeAt = [&geometry] (float position)
    {
        return Face::dialPoint (geometry.pivot, geometry.radius - 40.0f, Needle::angleFor (position)).roundToInt();
    };

    // The darkest pixel around a point, so that the needle's anti-aliased edge does not matter.
    const auto darkestNear = [] (const juce::Image& image, juce::Point<int> p)
    {
        auto darkest = 1.0f;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = juce::jmin (darkest, image.getPixelAt (p.x + dx, p.y + dy).getBrightness());

        return darkest;
    };

    const auto atRest = paintTextFree (meter);
    stepNeedle (meter, -20.0f, 200);
    const auto reduced = paintTextFree (meter);

    const auto right = probeAt (1.0f);
    const auto left = probeAt (0.0f);
    EXPECT_LT (darkestNear (atRest, right), 0.25f) << "the needle at the right end";
    EXPECT_GT (darkestNear (atRest, left), 0.6f) << "the dial at the left";
    EXPECT_LT (darkestNear (reduced, left), 0.25f) << "the needle at the left end";
    EXPECT_GT (darkestNear (reduced, right), 0.6f);

    meter.dark = true;
    const auto darkCase = paintTextFree (meter);
    // x = 4 is left of the window, which begins at 11, so this pixel belongs to the surrounding
    // case and not to the dial.
    EXPECT_LT (darkCase.getPixelAt (4, 95).getBrightness(), reduced.getPixelAt (4, 95).getBrightness());
}

//==============================================================================
TEST (FaceNeedleMeter, AStepRepaintsOnlyTheStripTheNeedleSwept)
{
    Needle meter;
    meter.setSize (290, 190);
    // Attached after setSize, so a repaint caused by the resize is not among the recorded areas.
    auto* log = &RepaintRecorder::attachTo (meter);

    const auto from = meter.getPosition();
    meter.setLevel (-10.0f);
    const auto to = meter.getPosition();
    ASSERT_NE (from, to);

    EXPECT_FALSE (log->whole);
    ASSERT_FALSE (log->areas.isEmpty());
    const auto swept = meter.sweptArea (from, to);
    // The bounds of several areas can cover more than the areas do, so matching the bounds of the
    // swept area is accepted too.
    EXPECT_TRUE (swept.containsRectangle (log->areas.getBounds()) || log->areas.getBounds() == swept.getBounds());

    EXPECT_LT (log->pixels(), 290 * 190 / 5) << "a first step of the needle moves it by a few pixels only";

    // Both needles lie inside the area, tip and all, wherever they stand.
    const auto geometry = Needle::geometryFor (290, 190);
    for (auto [a, b] : { std::pair (0.0f, 0.02f), std::pair (0.5f, 0.48f), std::pair (0.97f, 1.0f) })
        for (auto p : { a, b })
            for (auto along : { 0.35f, 0.7f, 1.0f })
            {
                // The tip is 6 pixels inside the dial radius. Points that fall outside the
                // component are skipped, since the pivot itself lies below it.
                const auto at = Face::dialPoint (geometry.pivot, (geometry.radius - 6.0f) * along, Needle::angleFor (p)).roundToInt();
                if (meter.getLocalBounds().contains (at))
                {
                    EXPECT_TRUE (meter.sweptArea (a, b).containsPoint (at)) << p << " at " << along << " of its length";
                }
            }
}

TEST (FaceNeedleMeter, ASettledNeedleAsksForNoRepaint)
{
    Needle meter;
    meter.setSize (290, 190);
    auto* log = &RepaintRecorder::attachTo (meter);

    stepNeedle (meter, -6.0f, 300);
    // Only the areas are cleared here. The flag for a whole repaint is left alone, so the check
    // below covers the settling steps too.
    log->areas.clear();
    stepNeedle (meter, -6.0f, 30);   // a description step among them
    EXPECT_TRUE (log->areas.isEmpty());
    EXPECT_FALSE (log->whole);

    meter.setLevel (-12.0f);
    EXPECT_FALSE (log->areas.isEmpty()) << "a new level moves the needle again";
}

} // namespace
} // namespace ondrel::test
