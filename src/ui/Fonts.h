#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondrel
{

//==============================================================================
/** A copy of `font` with its height replaced (pixels). Any thread. */
juce::Font fontWithHeight (const juce::Font& font, float height);

/**
    The interface's "Semibold" text at `height` pixels: the default sans-serif face
    when it has a semibold style, else Open Sans Semibold when installed, else bold.
    Message thread.
*/
juce::Font semiboldFont (float height);

/** The interface's "Bold" text at `height` pixels, from the same family as semiboldFont. Message thread. */
juce::Font boldFont (float height);

/** Whether semiboldFont finds a real semibold face (false: it falls back to bold). Message thread. */
bool hasRealSemiboldFace();

} // namespace ondrel
