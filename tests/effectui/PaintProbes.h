#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <string>

namespace ondrel::test
{

/** A transparent ARGB image of the given size, for painting tests; at least one pixel each
    way (the framework has no image without pixels), so a component of no size paints too. */
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
}

/** Whether two colours differ by at most `tolerance` in each channel (alpha included). */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

/** A readable form of a colour for failure messages. */
inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

/** Whether two images of the same size hold the same pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Whether any pixel of `image` inside `area` is not fully transparent. */
inline bool anyPainted (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

} // namespace ondrel::test
