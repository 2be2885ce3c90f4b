/*
 * Checks the ducking display: an upper pane with the key level and threshold, a lower pane with
 * the gain reduction, and a status text. Scale and status are tested through static functions, the
 * drawing by filling the effect's history rings and looking for a curve's colour at a computed
 * pixel. Those pixel positions come from one struct that repeats the visual's pane layout, so a
 * layout change has to be made there too. The global ducking switch is shared state, and tests
 * that turn it off restore it through a scope object.
 */
#include "effectui/visuals/DuckingVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/Ducking.h"
#include "effectui/CreateVisual.h"
#include "engine/BeatClock.h"

#include "EffectUiTestSupport.h"
#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

// The scale is the range without its sign, but not less than 6 dB. A range of -3 still gives 6,
// which keeps small reductions from filling the pane, and -12 gives 12.
TEST (DuckingVisual, TheReductionPaneSpansAtLeastSixDecibels)
{
    EXPECT_EQ (DuckingVisual::reductionScale (-3.0f), 6.0f);
    EXPECT_EQ (DuckingVisual::reductionScale (0.0f), 6.0f);
    EXPECT_EQ (DuckingVisual::reductionScale (-6.0f), 6.0f);
    EXPECT_EQ (DuckingVisual::reductionScale (-12.0f), 12.0f);
    EXPECT_EQ (DuckingVisual::reductionScale (-60.0f), 60.0f);
}

TEST (DuckingVisual, TheStatusShowsTheReductionAndTheRangeOrTheSwitch)
{
    // The range in the text is the pane's scale, not the raw parameter: -3 is shown as -6.0 dB
    // because of the 6 dB minimum.
    auto status = DuckingVisual::statusFor (-4.0f, -3.0f, false);
    EXPECT_EQ (status.text, "REDUCTION -4.0 dB  (RANGE -6.0 dB)");
    EXPECT_EQ (status.colour, juce::Colour (0xffff5a5a));

    status = DuckingVisual::statusFor (-0.01f, -24.0f, false);
    EXPECT_EQ (status.text, "REDUCTION 0.0 dB  (RANGE -24.0 dB)") << "no minus sign on a reduction that rounds to 0";

    status = DuckingVisual::statusFor (-4.0f, -3.0f, true);
    EXPECT_EQ (status.text, "DUCKING IS OFF (toolbar button)");
    EXPECT_EQ (status.colour, juce::Colour (0xffd9605a));
}

// Switches ducking back on at the end of a test, even when an ASSERT returns early. It has no
// constructor, so the test sets the switch itself.
struct DuckingSwitchScope
{
    ~DuckingSwitchScope() { beatClock::duckingEnabled() = true; }
};

TEST (DuckingVisual, OnlyAnEffectThatFollowsTheToolbarIsSwitchedOff)
{
    DuckingSwitchScope restore;
    auto ducking = makeDucking();
    DuckingVisual visual (*ducking, "Key and reduction");
    const auto toolbar = ducking->findToolbarParam();
    // The index is used as a parameter number below, so a negative result has to stop the test
    // here.
    ASSERT_GE (toolbar, 0);

    // Two conditions must meet: the global switch is off and the effect's toolbar parameter is on.
    // Each is changed alone to show that one is not enough, and an effect without the parameter
    // ignores the switch.
    beatClock::duckingEnabled() = false;
    EXPECT_FALSE (visual.isSwitchedOff()) << "Toolbar Off";
    ducking->setParamClamped (toolbar, 1.0f);
    EXPECT_TRUE (visual.isSwitchedOff());
    beatClock::duckingEnabled() = true;
    EXPECT_FALSE (visual.isSwitchedOff());

    TableEffect withoutToolbar ({ { "Threshold", -60.0f, 0.0f, -24.0f } }, "Ducking", 29);
    DuckingVisual plain (withoutToolbar, "Key and reduction");
    beatClock::duckingEnabled() = false;
    EXPECT_FALSE (plain.isSwitchedOff());
}

// Pane geometry for a 300 x 200 visual. With a plot 100 px high starting at 0, the key pane runs
// from 2 to 58 and the reduction pane from 64 to 98. The members are initialised in declaration
// order and build on one another, so they must not be reordered.
struct DuckingPanes
{
    juce::Rectangle<float> plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    float keyTop = plot.getY() + 2.0f;
    float keyHeight = 0.6f * plot.getHeight() - 4.0f;
    float keyBottom = keyTop + keyHeight;
    float grTop = keyBottom + 6.0f;
    float grHeight = plot.getBottom() - (keyBottom + 4.0f) - 4.0f;
};

TEST (DuckingVisual, TheThresholdLineSpansTheKeyPane)
{
    auto ducking = makeDucking();
    DuckingVisual visual (*ducking, "Key and reduction");
    const DuckingPanes panes;
    const auto x = (int) panes.plot.getX() + 1;
    // The threshold's yellow has far more red than the key curve's green.
    const auto thresholdAt = [&] (float y)
    {
        const auto image = paintVisual (visual, 300, 200);
        // Looks one row up and down as well, since the line's position is a fraction that may
        // round either way.
        for (int dy = -1; dy <= 1; ++dy)
            if (const auto c = image.getPixelAt (x, (int) y + dy); c.getRed() > 0x70 && c.getGreen() > 0x80)
                return true;
        return false;
    };

    ducking->setParamClamped (0, 0.0f);
    EXPECT_TRUE (thresholdAt (panes.keyTop)) << "0 dB on the top edge";
    EXPECT_FALSE (thresholdAt (panes.keyBottom));
    ducking->setParamClamped (0, -60.0f);
    EXPECT_TRUE (thresholdAt (panes.keyBottom)) << "-60 dB on the bottom edge";
    EXPECT_FALSE (thresholdAt (panes.keyTop));
}

TEST (DuckingVisual, TheReductionCurveUsesTheScaleOfTheRange)
{
    auto ducking = makeDucking();
    DuckingVisual visual (*ducking, "Key and reduction");
    const DuckingPanes panes;
    const auto red = juce::Colour (0xffff5a5a);
    const auto x = 170;

    // The whole ring gets one value, so the curve is flat and neither the history count nor the
    // chosen column matters.
    for (int i = 0; i < InsertEffect::historySize; ++i)
        ducking->grHistory[i] = -3.0f;

    ducking->setParamClamped (1, -3.0f);   // Range: the scale stays 6 dB
    auto image = paintVisual (visual, 300, 200);
    EXPECT_TRUE (colourNear (image, x, (int) std::round (panes.grTop + 0.5f * panes.grHeight), red, 1, 40));

    // The same -3 dB now lies at 3 / 12 = 0.25 of the pane instead of 3 / 6 = 0.5. The old row
    // must be free of red, or the curve would have kept its former scale.
    ducking->setParamClamped (1, -12.0f);
    image = paintVisual (visual, 300, 200);
    EXPECT_TRUE (colourNear (image, x, (int) std::round (panes.grTop + 0.25f * panes.grHeight), red, 1, 40));
    EXPECT_FALSE (colourNear (image, x, (int) std::round (panes.grTop + 0.5f * panes.grHeight), red, 1, 40));
}

TEST (DuckingVisual, TheKeyCurveShowsTheNewestLevelsAtTheRight)
{
    auto ducking = makeDucking();
    DuckingVisual visual (*ducking, "Key and reduction");
    const DuckingPanes panes;
    const auto green = juce::Colour (0xff5dff8a);

    // The newest 70 of 140 points at -30 dB: half-way up the key pane at the right only.
    std::uint32_t count = 1023;
    // Starting at 1023 makes the second write land in slot 0, so the drawn window crosses the
    // ring's end. The 280 px plot shows 140 points, one per 2 px.
    for (int k = 0; k < 140; ++k, ++count)
        ducking->keyHistory[count & 1023u] = k < 70 ? -100.0f : -30.0f;
    // The count is the position of the next write, so the newest point lies just before it.
    ducking->historyCount = count;

    const auto image = paintVisual (visual, 300, 200);
    const auto half = (int) std::round (panes.keyBottom - 0.5f * panes.keyHeight);
    EXPECT_TRUE (colourNear (image, 260, half, green, 1, 40));
    EXPECT_FALSE (colourNear (image, 40, half, green, 1, 40));
    // Silence at -100 dB is far below the pane's -60 dB and must be drawn on the bottom edge, not
    // outside the pane.
    EXPECT_TRUE (colourNear (image, 40, (int) panes.keyBottom, green, 1, 40));
}

TEST (DuckingVisual, IsMadeForTheDucking)
{
    auto ducking = makeDucking();
    auto visual = createVisual (*ducking);
    ASSERT_NE (dynamic_cast<DuckingVisual*> (visual.get()), nullptr);
    EXPECT_EQ (visual->getCaption(), translate ("Key and reduction"));
    EXPECT_FALSE (visual->isAccessible());
    EXPECT_TRUE (visual->animates());
}

TEST (DuckingVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    DuckingSwitchScope restore;
    auto ducking = makeDucking();
    auto* fx = ducking.get();

    // Key levels run from -70 to +4 dB, past both ends of the 0 to -60 dB pane, and reductions
    // from 0 to -29 dB.
    for (int i = 0; i < InsertEffect::historySize; ++i)
    {
        fx->keyHistory[i] = -70.0f + (float) (i % 75);
        fx->grHistory[i] = -(float) (i % 30);
    }

    fx->meterValues[0] = -5.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<DuckingVisual> (*fx, "Key and reduction"); });
    beatClock::duckingEnabled() = false;
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<DuckingVisual> (*fx, "Key and reduction"); });
}

} // namespace
} // namespace ondrel::test
