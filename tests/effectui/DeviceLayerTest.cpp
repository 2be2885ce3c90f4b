// The layer drawn once at the display's resolution: copied back it shows what drawing
// directly shows, at the scales and fractions of a pixel an effect window puts it at, over
// the whole component and within a repaint's clip; it is drawn again only when the scale,
// the fraction or the area changed, or after invalidate().
#include "effectui/DeviceLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ondrel::test
{
namespace
{

/** A picture with edges that fall between pixels: what a layer copied pixel for pixel must
    keep as drawing directly makes it. */
struct LayeredPicture final : juce::Component
{
    explicit LayeredPicture (bool layered) : useLayer (layered) { setBounds (0, 0, 120, 80); }

    static void paintPicture (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff3f3f44));
        g.setColour (juce::Colour (0xffd8c8a0));
        g.fillEllipse (10.3f, 8.7f, 61.0f, 41.4f);
        g.setColour (juce::Colour (0x80202020));
        g.drawLine (2.0f, 75.5f, 117.3f, 3.2f, 1.5f);
        g.setColour (juce::Colour (0xff1d1a17));
        g.fillRect (juce::Rectangle<float> (80.25f, 40.5f, 30.0f, 0.8f));
    }

    void paint (juce::Graphics& g) override
    {
        if (! useLayer)
        {
            paintPicture (g);
            return;
        }

        layer.update (g, *this, getLocalBounds(), [this] (juce::Graphics& lg)
        {
            ++draws;
            paintPicture (lg);
        });
        layer.draw (g, g.getClipBounds());
    }

    const bool useLayer;
    DeviceLayer layer { juce::Image::RGB };
    int draws = 0;
};

/** The picture inside a window-sized holder, placed by `transform` as an effect window
    places its editor. */
struct Placed
{
    Placed (bool layered, const juce::AffineTransform& transform) : picture (layered)
    {
        holder.setBounds (0, 0, 300, 200);
        holder.addAndMakeVisible (picture);
        picture.setTransform (transform);
    }

    void paintInto (juce::Image& image, juce::Rectangle<int> clip)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        holder.paintEntireComponent (g, false);
    }

    juce::Component holder;
    LayeredPicture picture;
};

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }

    return largest;
}

struct Placement
{
    float scale, dx, dy;
};

struct DeviceLayerPlacement : ::testing::TestWithParam<Placement>
{
    juce::AffineTransform transform() const
    {
        return juce::AffineTransform::scale (GetParam().scale).translated (GetParam().dx, GetParam().dy);
    }
};

TEST_P (DeviceLayerPlacement, ShowsWhatDrawingDirectlyShowsWholeAndWithinARepaint)
{
    Placed direct (false, transform());
    Placed viaLayer (true, transform());
    const juce::Rectangle<int> all (0, 0, 300, 200);

    juce::Image expected (juce::Image::RGB, 300, 200, true), actual (juce::Image::RGB, 300, 200, true);
    direct.paintInto (expected, all);
    viaLayer.paintInto (actual, all);
    EXPECT_LE (largestDifference (expected, actual), 2);

    // A repaint of a part over a picture gone stale shows the same pixels there.
    const auto part = viaLayer.holder.getLocalArea (&viaLayer.picture, juce::Rectangle<int> (17, 11, 45, 33));
    juce::Graphics (actual).fillAll (juce::Colours::magenta);
    viaLayer.paintInto (actual, part);
    const auto expectedPart = expected.getClippedImage (part).createCopy();
    const auto actualPart = actual.getClippedImage (part).createCopy();
    EXPECT_LE (largestDifference (expectedPart, actualPart), 2);
    EXPECT_EQ (viaLayer.picture.draws, 1) << "drawn once, copied twice";
}

INSTANTIATE_TEST_SUITE_P (ScalesAndFractions, DeviceLayerPlacement,
                          ::testing::Values (Placement { 1.0f, 0.0f, 0.0f }, Placement { 1.28f, 0.37f, 66.6f },
                                             Placement { 1.5f, 10.5f, 0.25f }, Placement { 2.0f, 0.1f, 7.9f }));

TEST (DeviceLayer, IsDrawnAgainOnlyForAnotherScaleFractionOrAfterInvalidate)
{
    Placed placed (true, juce::AffineTransform::translation (3.0f, 4.0f));
    juce::Image image (juce::Image::RGB, 300, 200, true);
    const juce::Rectangle<int> all (0, 0, 300, 200);
    auto& picture = placed.picture;

    placed.paintInto (image, all);
    placed.paintInto (image, all);
    EXPECT_EQ (picture.draws, 1);

    picture.setTransform (juce::AffineTransform::translation (5.0f, 9.0f));
    placed.paintInto (image, all);
    EXPECT_EQ (picture.draws, 1) << "whole pixels away: the same pixels";

    picture.setTransform (juce::AffineTransform::translation (5.5f, 9.0f));
    placed.paintInto (image, all);
    EXPECT_EQ (picture.draws, 2) << "half a pixel away";

    picture.setTransform (juce::AffineTransform::scale (1.28f).translated (5.5f, 9.0f));
    placed.paintInto (image, all);
    EXPECT_EQ (picture.draws, 3) << "another scale";
    EXPECT_GE (picture.layer.getImage().getWidth(), (int) (120 * 1.28f)) << "at the display's resolution";

    picture.layer.invalidate();
    EXPECT_FALSE (picture.layer.isValid());
    placed.paintInto (image, all);
    EXPECT_EQ (picture.draws, 4);
    EXPECT_TRUE (picture.layer.isValid());
}

} // namespace
} // namespace ondrel::test
