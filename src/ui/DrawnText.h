#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/** One glyph a paint drew: its character, the font it was drawn in, and the height that
    font reached the pixels at (the font's height times the scale it was painted at). */
struct DrawnGlyph
{
    juce::juce_wchar character = 0;
    juce::Font font;
    float pixelHeight = 0.0f;
};

/**
    Paints `component` and its visible children as they are now, at their own size, into
    an image that is thrown away, and lists every glyph that drew on the way, in order.
    Text a component paints into a picture of its own beforehand (a cached image) is not
    seen. Message thread.
*/
std::vector<DrawnGlyph> glyphsDrawnBy (juce::Component& component);

/** The smallest pixel height of the visible text `component` draws (spaces left out), or
    0 when it draws none. Message thread. */
float smallestTextHeight (juce::Component& component);

} // namespace ondrel
