/*
 * Draws the CPU load as a coloured bar with a percentage, both taken from one value limited to 0
 * to 1.
 */
#include "mixer/CpuMeter.h"

#include "ui/Fonts.h"

namespace ondrel
{

CpuMeter::CpuMeter()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void CpuMeter::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (area, 3.0f);

    const auto level = juce::jlimit (0.0f, 1.0f, load);
    // The higher threshold is tested first: 0.9 is red, 0.7 yellow and 0.3 green.
    const auto colour = level >= 0.85f ? juce::Colour (0xffe04040)
                                       : (level >= 0.6f ? juce::Colour (0xffe0c040) : juce::Colour (0xff40c040));
    g.setColour (colour);
    // At least 1.5 pixels wide, so that an idle meter still shows a sliver.
    g.fillRoundedRectangle (area.withWidth (juce::jmax (1.5f, area.getWidth() * level)), 3.0f);

    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (boldFont (11.0f));
    g.drawText ("CPU " + juce::String (juce::roundToInt (level * 100.0f)) + "%", area, juce::Justification::centred, false);
}

} // namespace ondrel
