#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    Asks a component to repaint a run of areas that follow one another (strips along a
    trace, bands along a needle), merging neighbours whose common box costs at most `slack`
    more pixels than the areas it holds: every area a window repaints costs it a clear, a
    pass of the paint and a copy to the display of its own, whatever its size, so a few
    boxes a little larger than what changed cost less than many tight ones. The last box is
    asked for by flush() or when the merger goes. Message thread.
*/
class RepaintMerger
{
public:
    RepaintMerger (juce::Component& componentToRepaint, int slackPixels) noexcept
        : component (componentToRepaint), slack ((juce::int64) slackPixels)
    {
    }

    ~RepaintMerger() { flush(); }

    /** The next area of the run (empty ones are left out). */
    void add (juce::Rectangle<int> area)
    {
        if (area.isEmpty())
            return;

        if (box.isEmpty())
        {
            box = area;
            held = pixelsOf (area);
            return;
        }

        const auto both = box.getUnion (area);

        if (pixelsOf (both) - held - pixelsOf (area) <= slack)
        {
            box = both;
            held += pixelsOf (area);
            return;
        }

        flush();
        box = area;
        held = pixelsOf (area);
    }

    /** Asks for the box held so far. */
    void flush()
    {
        if (! box.isEmpty())
            component.repaint (box);

        box = {};
        held = 0;
    }

private:
    static juce::int64 pixelsOf (juce::Rectangle<int> r) noexcept { return (juce::int64) r.getWidth() * r.getHeight(); }

    juce::Component& component;
    const juce::int64 slack;
    juce::Rectangle<int> box;
    juce::int64 held = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintMerger)
};

} // namespace ondrel
