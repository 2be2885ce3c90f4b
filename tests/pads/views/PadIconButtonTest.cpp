/*
 * Paints an icon button into a small transparent image and reads the pixels back, so the checks
 * hold for what is drawn, not for how. One helper renders a chosen state and the other reduces the
 * image to the points that differ from a background corner. The tests compare those points between
 * icons, or read single pixels for background and icon colour. The last test also checks that one
 * call changes icon, title, description and tooltip.
 */
#include "PadViewTestSupport.h"

#include "pads/views/PadIconButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The button's drawing in one state, 28 x 26, on a transparent image. */
juce::Image iconImageOf (PadIconButton& button, bool highlighted, bool down)
{
    button.setSize (28, 26);
    juce::Image image (juce::Image::ARGB, 28, 26, true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

/** The pixels that differ from the image's corner (the background), as a set of points. */
juce::Array<juce::Point<int>> iconPixelsOf (const juce::Image& image)
{
    juce::Array<juce::Point<int>> points;
    // The far corner of the 28 x 26 image, so the result holds only while no icon reaches it.
    const auto background = image.getPixelAt (27, 25);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                points.add ({ x, y });
    return points;
}

TEST (PadIconButton, TheStateSetsTheBackgroundAndTheIconColour)
{
    PadIconButton button (PadIconButton::stop, "Stop all pads", "Stops every pad that is playing");
    struct Row
    {
        bool highlighted, down;
        float background;
        juce::uint32 icon;
    };
    // The background follows the press first, so 0.16 holds with or without the pointer over it,
    // while the icon colour follows the pointer alone. As alpha, 0.16 is 41 and 0.09 is 23.
    const Row rows[] = { { true, true, 0.16f, PadIconButton::lightIcon },
                         { false, true, 0.16f, PadIconButton::greyIcon },
                         { true, false, 0.09f, PadIconButton::lightIcon },
                         { false, false, 0.0f, PadIconButton::greyIcon } };
    for (const auto& row : rows)
    {
        const auto image = iconImageOf (button, row.highlighted, row.down);
        EXPECT_EQ (image.getPixelAt (14, 2).getAlpha(), juce::roundToInt (row.background * 255.0f)) << row.highlighted << row.down;
        EXPECT_EQ (image.getPixelAt (14, 13), juce::Colour (row.icon)) << "the filled stop square";
        // A 10 pixel square centred in 26 rows covers 8 to 17, so row 20 must show the bare
        // background, as row 2 does.
        EXPECT_EQ (image.getPixelAt (14, 20).getAlpha(), image.getPixelAt (14, 2).getAlpha()) << "the square is 10 pixels";
    }
}

TEST (PadIconButton, EveryKindDrawsItsOwnCentredIconAndKindTenNone)
{
    PadIconButton button (PadIconButton::stop, "x", "y");
    juce::Array<juce::Array<juce::Point<int>>> drawn;
    for (int kind = 0; kind <= 9; ++kind)
    {
        button.setIcon (kind, "x", "y");
        const auto pixels = iconPixelsOf (iconImageOf (button, false, false));
        EXPECT_FALSE (pixels.isEmpty()) << kind;
        // The box is 18 x 18 centred in 28 x 26: (28 - 18) / 2 = 5 and (26 - 18) / 2 = 4.
        for (const auto& p : pixels)
            EXPECT_TRUE (juce::Rectangle<int> (5, 4, 18, 18).contains (p)) << kind << " draws at " << p.toString();
        // Points are collected row by row, so two icons with the same shape give equal arrays
        // whatever their colour.
        EXPECT_FALSE (drawn.contains (pixels)) << "kind " << kind << " looks like another";
        drawn.add (pixels);
    }

    button.setIcon (10, "x", "y");
    EXPECT_TRUE (iconPixelsOf (iconImageOf (button, false, false)).isEmpty());
    const auto pressed = iconImageOf (button, true, true);
    int marked = 0;
    for (int y = 4; y < 22; ++y)
        for (int x = 5; x < 23; ++x)
            if (pressed.getPixelAt (x, y) != pressed.getPixelAt (14, 13))
                ++marked;
    EXPECT_EQ (marked, 0) << "only the background";
    EXPECT_EQ (pressed.getPixelAt (14, 13).getAlpha(), juce::roundToInt (0.16f * 255.0f));

    // The undo and redo arrows are mirror images of each other.
    button.setIcon (PadIconButton::undo, "x", "y");
    const auto undo = iconImageOf (button, false, false);
    button.setIcon (PadIconButton::redo, "x", "y");
    const auto redo = iconImageOf (button, false, false);
    // Column x mirrors to 27 - x in a 28 pixel image. Alpha may differ by up to 8, which leaves
    // room for uneven antialiasing at the edges.
    int mismatches = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 28; ++x)
            if (std::abs (undo.getPixelAt (x, y).getAlpha() - redo.getPixelAt (27 - x, y).getAlpha()) > 8)
                ++mismatches;
    EXPECT_EQ (mismatches, 0);
}

TEST (PadIconButton, SetIconChangesKindTitleDescriptionAndTooltipTogether)
{
    PadIconButton button (PadIconButton::pin, "Pin to the mixer", "Moves the Sample Pads to the right of the master channel");
    EXPECT_EQ (button.getTitle(), "Pin to the mixer");
    EXPECT_EQ (button.getTooltip(), "Moves the Sample Pads to the right of the master channel");
    EXPECT_TRUE (button.getWantsKeyboardFocus());

    button.setIcon (PadIconButton::unpin, "Unpin from the mixer", "Makes the Sample Pads a floating window again");
    EXPECT_EQ (button.getIcon(), PadIconButton::unpin);
    EXPECT_EQ (button.getTitle(), "Unpin from the mixer");
    EXPECT_EQ (button.getDescription(), "Makes the Sample Pads a floating window again");
    EXPECT_EQ (button.getTooltip(), "Makes the Sample Pads a floating window again");

    // The unpin icon is the pin with a stroke through it.
    PadIconButton pin (PadIconButton::pin, "a", "b");
    const auto pinPixels = iconPixelsOf (iconImageOf (pin, false, false));
    const auto unpinPixels = iconPixelsOf (iconImageOf (button, false, false));
    EXPECT_GT (unpinPixels.size(), pinPixels.size());
}

} // namespace
