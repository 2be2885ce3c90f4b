/*
 * Checks the pill's pictures, its layout and its painted colours. Paths are flattened into point
 * lists and compared with the formula of each shape, while painting is checked by rendering into a
 * fresh image and sampling single pixels within a tolerance. Pictures live in a unit square with y
 * pointing down, so a higher level has a smaller y.
 */
#include "effectui/PicturePill.h"

#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ondrel::test
{
namespace
{

// The corners of a path in drawing order. Only moves and straight lines add points, so a picture
// drawn with curve elements would fail the point count.
struct PathPoints
{
    std::vector<juce::Point<float>> points;
    bool startsWithMove = false, closed = false;
    int lines = 0;
};

PathPoints pointsOf (const juce::Path& path)
{
    PathPoints result;
    juce::Path::Iterator it (path);
    bool first = true;

    while (it.next())
    {
        using Kind = juce::Path::Iterator::PathElementType;

        if (it.elementType == Kind::startNewSubPath)
        {
            // Written at every sub-path start, so a second sub-path turns it false again; the test
            // thereby also demands a single outline.
            result.startsWithMove = first;
            result.points.push_back ({ it.x1, it.y1 });
        }
        else if (it.elementType == Kind::lineTo)
        {
            ++result.lines;
            result.points.push_back ({ it.x1, it.y1 });
        }
        else if (it.elementType == Kind::closePath)
        {
            result.closed = true;
        }

        first = false;
    }

    return result;
}

class PillPicture : public ::testing::TestWithParam<int>
{
};

TEST_P (PillPicture, ClosedFromTheBottomLeftThroughTwentyFivePointsToTheBottomRight)
{
    const auto k = GetParam();
    const auto shape = pointsOf (pillPicture (k));

    ASSERT_TRUE (shape.startsWithMove);
    ASSERT_TRUE (shape.closed);
    // One starting corner, 25 points along the curve and one closing corner.
    ASSERT_EQ (shape.points.size(), (size_t) 27);
    EXPECT_EQ (shape.points.front(), juce::Point<float> (0.0f, 1.0f));
    EXPECT_NEAR (shape.points.back().x, 0.92f, 1e-6f);
    EXPECT_NEAR (shape.points.back().y, 1.0f, 1e-6f);

    for (int j = 0; j <= 24; ++j)
    {
        const auto t = j / 24.0;
        // The expected level: flat at 0.85, falling from 1 to 0, or rising from 0.15 to 1. For k =
        // 1 and j = 12, t is 0.5 and c about 0.354, so the point is near (0.46, 0.646).
        const auto c = k == 0 ? 0.85 : (k == 1 ? std::pow (1.0 - t, 1.5) : 0.85 * t * t + 0.15);
        // Index 0 is the bottom left corner, so curve point j sits one further on.
        const auto p = shape.points[(size_t) j + 1];
        EXPECT_NEAR (p.x, 0.92 * t, 1e-6) << k << " " << j;
        EXPECT_NEAR (p.y, 1.0 - c, 1e-6) << k << " " << j;
    }
}

// 5 stands for numbers past the last shape, which are expected to give the rising one.
INSTANTIATE_TEST_SUITE_P (Shapes, PillPicture, ::testing::Values (0, 1, 2, 5));

TEST (PillPicture, GateDecayAndRise)
{
    const auto gate = pointsOf (pillPicture (0)).points;
    const auto decay = pointsOf (pillPicture (1)).points;
    const auto rise = pointsOf (pillPicture (2)).points;

    // Indices 1 and 25 are the first and last curve points; 0 and 26 are the corners on the base
    // line.
    EXPECT_NEAR (gate[1].y, gate[25].y, 1e-6f);
    EXPECT_LT (decay[1].y, decay[25].y) << "a decay starts high (small y) and ends low";
    EXPECT_GT (rise[1].y, rise[25].y);
    EXPECT_EQ (pointsOf (pillPicture (-3)).points[5], gate[5]) << "negative counts as the first shape";
}

TEST (PicturePill, AreasOfThePictureAndCaption)
{
    // The margins take 17 from the width and 24 from the height: 80 x 60 leaves 63 x 36. At 10 x
    // 20 both would be negative and stop at 0, with the position unchanged.
    EXPECT_EQ (EffectUi::PicturePill::pictureArea ({ 80, 60 }), juce::Rectangle<float> (8.5f, 5.5f, 63.0f, 36.0f));
    EXPECT_EQ (EffectUi::PicturePill::pictureArea ({ 10, 20 }), juce::Rectangle<float> (8.5f, 5.5f, 0.0f, 0.0f));
    // h - 15.5 ends in .5 and goes to the even neighbour.
    EXPECT_EQ (EffectUi::PicturePill::captionArea ({ 80, 40 }), juce::Rectangle<int> (0, 24, 79, 15));
    // 41 - 15.5 = 25.5 goes up to 26, whereas 40 - 15.5 = 24.5 goes down to 24.
    EXPECT_EQ (EffectUi::PicturePill::captionArea ({ 80, 41 }), juce::Rectangle<int> (0, 26, 79, 15));
}

// Calls paintButton directly, so hover and press are plain arguments and need no mouse. Each call
// starts from a blank image, so no state shows through another.
juce::Image paintPill (EffectUi::PicturePill& pill, bool over, bool down)
{
    auto image = blankImage (pill.getWidth(), pill.getHeight());
    juce::Graphics g (image);
    pill.paintButton (g, over, down);
    return image;
}

TEST (PicturePill, SelectedLeansToTheAccentAndFillsThePicture)
{
    EffectUi::PicturePill pill ("Gate");
    pill.setSize (80, 60);
    pill.accent = juce::Colour (0xffd98aa6);
    pill.picture = pillPicture (0);

    const juce::Colour idle (0xff33333a);
    const auto selectedFill = idle.interpolatedWith (pill.accent, 0.3f);

    auto unselected = paintPill (pill, false, false);
    // x = 4 lies left of the picture area, which starts at 8.5, so this pixel shows the bare fill;
    // (40, 27) lies inside the gate and shows the accent over it.
    EXPECT_TRUE (near (unselected.getPixelAt (4, 30), idle)) << describe (unselected.getPixelAt (4, 30));
    EXPECT_TRUE (near (unselected.getPixelAt (40, 27), idle.overlaidWith (pill.accent.withAlpha (0.25f))))
        << describe (unselected.getPixelAt (40, 27));

    auto hovered = paintPill (pill, true, false);
    EXPECT_TRUE (near (hovered.getPixelAt (4, 30), juce::Colour (0xff424248)));

    pill.setToggleState (true, juce::dontSendNotification);
    auto selected = paintPill (pill, false, false);
    EXPECT_TRUE (near (selected.getPixelAt (4, 30), selectedFill)) << describe (selected.getPixelAt (4, 30));
    EXPECT_TRUE (near (selected.getPixelAt (40, 27), selectedFill.overlaidWith (pill.accent.withAlpha (0.45f))))
        << describe (selected.getPixelAt (40, 27));
    EXPECT_TRUE (near (selected.getPixelAt (40, 0), pill.accent, 40)) << "outlined in the accent";

    // The pill is still selected here, so the black veil lies over the selected fill, not the idle
    // one.
    auto pressed = paintPill (pill, false, true);
    EXPECT_TRUE (near (pressed.getPixelAt (4, 30), selectedFill.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x26))))
        << describe (pressed.getPixelAt (4, 30));

    // Above the picture (its top lies at 15 % of its height) nothing of it is drawn.
    EXPECT_TRUE (near (selected.getPixelAt (40, 8), selectedFill)) << describe (selected.getPixelAt (40, 8));

    pill.picture.clear();
    auto noPicture = paintPill (pill, false, false);
    EXPECT_TRUE (near (noPicture.getPixelAt (40, 27), selectedFill)) << "an empty picture draws nothing";
}

} // namespace
} // namespace ondrel::test
