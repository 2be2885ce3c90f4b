/*
 * Tests for the stereo output level meter, from the peaks an effect leaves in outPeakHoldL and
 * outPeakHoldR to the pixels on screen. A timer tick takes both peaks, moves the two bars and
 * updates the held peak, whose text a click can reset. The free functions for text, colour, layout
 * and drawing are tested apart from the component, and the last test ties its paint method to
 * them.
 */
#include "effectui/OutLevelMeter.h"

#include "effectui/SectionPanel.h"

#include "core/Translation.h"
#include "EffectUiTestSupport.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

// Inverse of 20 * log10 (x), so tests can state peaks in dB while the effect stores linear gain:
// -20 dB becomes 0.1.
float linearOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Calls the timer callback by hand, so each tick happens exactly when a test wants it, with no
// waiting for the real timer. The effect is declared before the meter because the meter is given a
// pointer to it, and members are destroyed in reverse order.
struct MeterFixture : ::testing::Test
{
    TableEffect effect { {} };
    OutLevelMeter meter { &effect };

    void tick (float leftPeak = 0.0f, float rightPeak = 0.0f)
    {
        effect.outPeakHoldL = leftPeak;
        effect.outPeakHoldR = rightPeak;
        meter.timerCallback();
    }
};

TEST_F (MeterFixture, StartsSilentWithItsTimerRunning)
{
    EXPECT_EQ (meter.shownLevel (0), -100.0f);
    EXPECT_EQ (meter.shownLevel (1), -100.0f);
    EXPECT_EQ (meter.peakHoldLevel(), -100.0f);
    EXPECT_EQ (meter.getPeakText(), "-inf");
    EXPECT_TRUE (meter.isTimerRunning());
    // 33 ms is about 30 ticks a second, so a fall of 1.5 dB a tick comes to roughly 45 dB a
    // second.
    EXPECT_EQ (meter.getTimerInterval(), 33);
}

TEST_F (MeterFixture, BarsJumpUpAtOnceAndFallOnePointFiveDbATick)
{
    tick (1.0f, linearOf (-12.0f));
    EXPECT_NEAR (meter.shownLevel (0), 0.0f, 1e-4f);
    EXPECT_NEAR (meter.shownLevel (1), -12.0f, 1e-4f);
    EXPECT_EQ (effect.outPeakHoldL.load(), 0.0f) << "the peak is taken and reset in one exchange";
    EXPECT_EQ (effect.outPeakHoldR.load(), 0.0f);

    tick();
    tick();
    EXPECT_NEAR (meter.shownLevel (0), -3.0f, 1e-4f);
    EXPECT_NEAR (meter.shownLevel (1), -15.0f, 1e-4f);

    // Without a new peak the left bar would drop from -3 to -4.5, so -1 wins. The right one drops
    // from -15 to -16.5, which is still above its new peak of -20.
    tick (linearOf (-1.0f), linearOf (-20.0f));
    EXPECT_NEAR (meter.shownLevel (0), -1.0f, 1e-4f) << "jumps up";
    EXPECT_NEAR (meter.shownLevel (1), -16.5f, 1e-4f) << "a lower peak does not stop the fall";

    // 5.0e-6 is about -106 dB. From -1 dB the bar needs 66 ticks to reach -100, so 200 ticks leave
    // plenty in which it could wrongly fall further.
    for (int i = 0; i < 200; ++i)
        tick (5.0e-6f, 0.0f);   // below 1e-5: silence

    EXPECT_EQ (meter.shownLevel (0), -100.0f) << "never below -100";
}

TEST_F (MeterFixture, HeldPeakTextAndItsAccessibleDescription)
{
    tick (1.0f, 0.0f);
    EXPECT_EQ (meter.getPeakText(), "0.0");
    EXPECT_NEAR (meter.peakHoldLevel(), 0.0f, 1e-5f);
    EXPECT_EQ (meter.getTitle(), "Output level");
    EXPECT_EQ (meter.getDescription(), "Peak 0.0 dB. Click to reset.");

    // The held value takes the louder of both channels, but neither -6 nor -3 beats the 0 dB from
    // the first tick.
    tick (linearOf (-6.0f), linearOf (-3.0f));
    EXPECT_EQ (meter.getPeakText(), "0.0") << "the peak holds the highest level";

    // Rows 0 to 35 react to a click, so y = 36 is the first row outside and y = 35 the last one
    // inside.
    meter.mouseDown (mouseAt (meter, { 10.0f, 36.0f }, leftButton));
    EXPECT_EQ (meter.getPeakText(), "0.0") << "a press below the top 36 pixels does nothing";

    meter.mouseDown (mouseAt (meter, { 10.0f, 35.0f }, leftButton));
    EXPECT_EQ (meter.getPeakText(), "-inf");
    EXPECT_EQ (meter.peakHoldLevel(), -100.0f);
    EXPECT_EQ (meter.getDescription(), "Peak minus infinity. Click to reset.");

    // The held peak follows the incoming peaks, not the bars. The left bar is still falling here,
    // at -3 dB, yet the text reads -59.9.
    tick (linearOf (-59.9f), 0.0f);
    EXPECT_EQ (meter.getPeakText(), "-59.9");
}

TEST (OutLevelMeter, WithoutAnEffectTicksDoNothing)
{
    // A null effect is allowed: the callback must return with the silent state intact instead of
    // reading peaks through the pointer.
    OutLevelMeter meter (nullptr);
    meter.timerCallback();
    EXPECT_EQ (meter.getPeakText(), "-inf");
}

struct PeakTextRow
{
    float db;
    const char* text;
    juce::uint32 colour;
};

class OutputPeakText : public ::testing::TestWithParam<PeakTextRow>
{
};

TEST_P (OutputPeakText, TextAndColour)
{
    const auto& row = GetParam();
    EXPECT_EQ (outputPeakText (row.db), juce::String (row.text)) << row.db;
    EXPECT_EQ (outputPeakColour (row.db).getARGB(), row.colour) << row.db;
}

// The colour depends on the exact level, the text on the rounded one: -0.04 reads "0.0", without a
// minus sign, but stays white because it is below 0 dB. At -60 and under the text becomes "-inf",
// while -59.9 is still a number.
INSTANTIATE_TEST_SUITE_P (Table, OutputPeakText, ::testing::Values (
    PeakTextRow { 0.0f, "0.0", 0xffff2a2a },
    PeakTextRow { 3.25f, "3.3", 0xffff2a2a },
    PeakTextRow { -0.04f, "0.0", 0xffffffff },
    PeakTextRow { -59.9f, "-59.9", 0xffffffff },
    PeakTextRow { -60.0f, "-inf", 0xffffffff },
    PeakTextRow { -100.0f, "-inf", 0xffffffff }));

//==============================================================================
TEST (OutputMeterLayout, PartsOfATallMeter)
{
    // The peak text sits directly on top of the box and shares its left edge and width. Across the
    // box, 2 + 10 + 2 + 10 + 2 = 26 pixels hold the two wells with their borders and gap;
    // vertically the wells are inset by 4 at each end.
    const auto layout = outputMeterLayout ({ 0, 0, 60, 200 });
    EXPECT_EQ (layout.peakText, juce::Rectangle<int> (30, 20, 26, 12));
    EXPECT_EQ (layout.scale, juce::Rectangle<int> (4, 32, 22, 164));
    EXPECT_EQ (layout.box, juce::Rectangle<int> (30, 32, 26, 164));
    EXPECT_EQ (layout.wells[0], juce::Rectangle<int> (32, 36, 10, 156));
    EXPECT_EQ (layout.wells[1], juce::Rectangle<int> (44, 36, 10, 156));

    // Parts are placed relative to the area's origin, so moving the area moves them by the same
    // offset.
    const auto moved = outputMeterLayout ({ 100, 50, 60, 200 });
    EXPECT_EQ (moved.wells[1], layout.wells[1].translated (100, 50));
}

TEST (OutputMeterLayout, SmallMetersLoseTheirParts)
{
    const auto low = outputMeterLayout ({ 0, 0, 60, 20 });
    EXPECT_TRUE (low.peakText.isEmpty());
    EXPECT_TRUE (low.box.isEmpty());
    EXPECT_TRUE (low.wells[0].isEmpty());

    // The bottom margin of 4 leaves rows up to 26, and the text starts at 20, so 6 of its 12 rows
    // remain. The box would start at 32 and gets nothing.
    const auto shortRow = outputMeterLayout ({ 0, 0, 60, 30 });
    EXPECT_EQ (shortRow.peakText.getHeight(), 6);
    EXPECT_TRUE (shortRow.box.isEmpty());

    const auto narrow = outputMeterLayout ({ 0, 0, 34, 200 });   // t 26: box 4 wide
    EXPECT_EQ (narrow.box.getWidth(), 4);
    EXPECT_TRUE (narrow.wells[0].isEmpty()) << "no wells in a box below 5 px";
    EXPECT_TRUE (narrow.wells[1].isEmpty());

    // Narrower than the margins: widths must stop at zero and not turn negative.
    const auto tiny = outputMeterLayout ({ 0, 0, 3, 200 });
    EXPECT_EQ (tiny.box.getWidth(), 0);
    EXPECT_EQ (tiny.peakText.getWidth(), 0);
}

//==============================================================================
juce::Image paintMeter (juce::Rectangle<int> area, float left, float right)
{
    auto image = blankImage (area.getRight(), area.getBottom());
    juce::Graphics g (image);
    drawOutputMeter (g, area, left, right, -100.0f, "-inf");
    return image;
}

TEST (DrawOutputMeter, WellsFillFromTheBottomInTheLevelGradient)
{
    const juce::Rectangle<int> area (0, 0, 60, 200);
    const auto image = paintMeter (area, 0.0f, -100.0f);
    const auto layout = outputMeterLayout (area);
    const auto& full = layout.wells[0];
    const auto& empty = layout.wells[1];
    const auto cx = full.getCentreX(), ex = empty.getCentreX();

    EXPECT_TRUE (near (image.getPixelAt (cx, full.getY()), juce::Colour (0xffe04040), 6))
        << describe (image.getPixelAt (cx, full.getY()));
    EXPECT_TRUE (near (image.getPixelAt (cx, full.getBottom() - 1), juce::Colour (0xff40c040), 6))
        << describe (image.getPixelAt (cx, full.getBottom() - 1));
    // Measured from the top, 0.3 of 156 rows is row 46, where the gradient passes through yellow
    // between red at the top and green at the bottom.
    EXPECT_TRUE (near (image.getPixelAt (cx, full.getY() + (int) (0.3 * full.getHeight())), juce::Colour (0xffe0c040), 8));
    EXPECT_TRUE (near (image.getPixelAt (ex, empty.getY() + 5), juce::Colour (0xff101014)));
    EXPECT_TRUE (near (image.getPixelAt (ex, empty.getBottom() - 1), juce::Colour (0xff101014)));

    // 0.42 * 156 = 65.52 rounds to 66 rows, so the fill starts at 192 - 66 = 126. The probes at
    // 124 and 127 keep clear of the edge row itself.
    const auto half = paintMeter (area, -20.0f, -20.0f);   // 0.42 of the well
    const auto top = full.getBottom() - juce::roundToInt (0.42 * full.getHeight());
    EXPECT_TRUE (near (half.getPixelAt (cx, top - 2), juce::Colour (0xff101014)));
    EXPECT_FALSE (near (half.getPixelAt (cx, top + 1), juce::Colour (0xff101014)));
}

TEST (DrawOutputMeter, TwentyPixelsHighShowsOnlyThePanel)
{
    const juce::Rectangle<int> area (0, 0, 60, 20);
    // Both levels are at 0 dB, so a bar drawn by mistake would show up against the bare panel.
    const auto meter = paintMeter (area, 0.0f, 0.0f);

    auto panelOnly = blankImage (60, 20);
    {
        juce::Graphics g (panelOnly);
        drawSectionPanel (g, area, translate ("OUT"), false);
    }

    EXPECT_TRUE (samePixels (meter, panelOnly));
}

TEST (OutLevelMeter, PaintsTheMeterPictureOfItsState)
{
    TableEffect effect { {} };
    OutLevelMeter meter (&effect);
    meter.setSize (60, 200);
    // Just the left peak is set, so the two bars differ and a swap of the channels in paint would
    // show in the comparison.
    effect.outPeakHoldL = 1.0f;
    meter.timerCallback();

    auto painted = blankImage (60, 200);
    {
        juce::Graphics g (painted);
        meter.paint (g);
    }
    auto drawn = blankImage (60, 200);
    {
        juce::Graphics g (drawn);
        drawOutputMeter (g, { 0, 0, 60, 200 }, meter.shownLevel (0), meter.shownLevel (1), meter.peakHoldLevel(),
                         meter.getPeakText());
    }

    EXPECT_TRUE (samePixels (painted, drawn));
}

} // namespace
} // namespace ondrel::test
