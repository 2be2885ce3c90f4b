#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondrel
{

/**
    The level gradient of the analyser displays (the Spectrum and both EQ editors): a
    vertical gradient at x 0 from red 0xe04040 at `topY` (and still at 12 %) through amber
    0xe0c040 at 26 % and green 0x40c040 at 48 % to dark green 0x236a23 at `bottomY`. Every
    colour takes the alpha byte alpha x 255 rounded, 0 at alpha 0 or below and 255 at 1 or
    above. Pure; any thread.
*/
juce::ColourGradient makeMeterGradient (float topY, float bottomY, float alpha);

} // namespace ondrel
