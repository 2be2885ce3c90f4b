/*
 * Checks how a section panel is painted and where its caption goes. Panels are drawn into small
 * blank images, then sampled at single pixels or compared pixel by pixel with a panel that has no
 * caption.
 */
#include "effectui/SectionPanel.h"

#include "PaintProbes.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Passes an empty caption, so the image holds only fill and outline and can serve as the baseline
// for the caption test.
juce::Image panel (bool highlighted)
{
    auto image = blankImage (120, 60);
    juce::Graphics g (image);
    drawSectionPanel (g, { 0, 0, 120, 60 }, {}, highlighted);
    return image;
}

TEST (SectionPanel, FillAndOutlineLeanTowardsTheHighlight)
{
    const juce::Colour highlight (0xfff0b44a);
    const auto plainPanel = panel (false);
    const auto lit = panel (true);

    EXPECT_TRUE (near (plainPanel.getPixelAt (60, 40), juce::Colour (0xff333338)))
        << describe (plainPanel.getPixelAt (60, 40));
    // The highlight tints the fill by only 3.5 %, but the outline below by 55 %.
    EXPECT_TRUE (near (lit.getPixelAt (60, 40), juce::Colour (0xff333338).interpolatedWith (highlight, 0.035f)))
        << describe (lit.getPixelAt (60, 40));

    // The one-pixel outline lies on the top row, half a pixel in.
    EXPECT_TRUE (near (plainPanel.getPixelAt (60, 0), juce::Colour (0xff151517), 12))
        << describe (plainPanel.getPixelAt (60, 0));
    EXPECT_TRUE (near (lit.getPixelAt (60, 0), juce::Colour (0xff151517).interpolatedWith (highlight, 0.55f), 12))
        << describe (lit.getPixelAt (60, 0));

    // Rounded corners (radius 7) leave the corner pixel empty.
    EXPECT_EQ (plainPanel.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (SectionPanel, CaptionAreaIsTheHeaderRow)
{
    // The row starts 10 in and 3 down, and is 13 high: x = 20 + 10, y = 30 + 3, width = 200 - 10.
    EXPECT_EQ (sectionCaptionArea ({ 20, 30, 200, 100 }), juce::Rectangle<int> (30, 33, 190, 13));
    // Only 15 - 3 = 12 pixels remain, so the height is cut.
    EXPECT_EQ (sectionCaptionArea ({ 0, 0, 200, 15 }), juce::Rectangle<int> (10, 3, 190, 12));
    // 6 - 10 and 2 - 3 would be negative, so both sizes stop at 0.
    EXPECT_EQ (sectionCaptionArea ({ 0, 0, 6, 2 }), juce::Rectangle<int> (10, 3, 0, 0));
}

TEST (SectionPanel, CaptionIsWrittenInTheHeaderOnly)
{
    auto withCaption = blankImage (120, 60);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g (withCaption);
        drawSectionPanel (g, { 0, 0, 120, 60 }, "Delay", false);
    }
    const auto without = panel (false);

    auto differs = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (withCaption.getPixelAt (x, y) != without.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_TRUE (differs (sectionCaptionArea ({ 0, 0, 120, 60 })));
    // From y = 17 to the bottom (17 + 43 = 60), below the caption row's end at 16, the images must
    // be identical.
    EXPECT_FALSE (differs ({ 0, 17, 120, 43 }));
    EXPECT_TRUE (sectionCaptionFont().isBold());
    EXPECT_FLOAT_EQ (sectionCaptionFont().getExtraKerningFactor(), 0.14f);
}

} // namespace
} // namespace ondrel::test
