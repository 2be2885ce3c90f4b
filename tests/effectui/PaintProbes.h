#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

//==============================================================================
/**
    Records the areas a component and its children ask to repaint, in the component's own
    coordinates: a stand-in for its cached image (the component owns it once set). Asks
    reach it only while the component is visible.
*/
struct RepaintRecorder : juce::CachedComponentImage
{
    /** Installs a recorder in `component` (made visible), which owns it. */
    static RepaintRecorder& attachTo (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder();
        component.setVisible (true);
        component.setCachedComponentImage (recorder);
        recorder->clear();   // what taking the image in asked for
        return *recorder;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { whole = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    void clear() { areas.clear(); whole = false; }
    bool isEmpty() const { return ! whole && areas.isEmpty(); }

    /** The pixels asked for (overlaps counted once). */
    int pixels() const
    {
        int n = 0;
        for (const auto& r : areas)
            n += r.getWidth() * r.getHeight();
        return n;
    }

    juce::RectangleList<int> areas;
    bool whole = false;
};

} // namespace ondrel::test
