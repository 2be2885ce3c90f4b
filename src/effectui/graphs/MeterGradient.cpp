#include "effectui/graphs/MeterGradient.h"

#include <cmath>

namespace ondrel
{

juce::ColourGradient makeMeterGradient (float topY, float bottomY, float alpha)
{
    // NaN counts as transparent, like an alpha at or below 0.
    const auto alphaByte = ! (alpha > 0.0f) ? 0
                         : alpha >= 1.0f    ? 255
                                            : (int) std::lround (alpha * 255.0f);
    const auto shade = [alphaByte] (juce::uint32 rgb)
    {
        return juce::Colour ((juce::uint32) (((juce::uint32) alphaByte << 24) | (rgb & 0xffffffu)));
    };

    juce::ColourGradient gradient (shade (0xe04040), 0.0f, topY, shade (0x236a23), 0.0f, bottomY, false);
    gradient.addColour (0.12, shade (0xe04040));
    gradient.addColour (0.26, shade (0xe0c040));
    gradient.addColour (0.48, shade (0x40c040));
    return gradient;
}

} // namespace ondrel
