#include "strip/MeterOverlay.h"

#include "strip/ChannelStrip.h"

namespace ondrel::StripWidgets
{

MeterOverlay::MeterOverlay (ChannelStrip& owner) : strip (owner)
{
    setAccessible (false);
    setInterceptsMouseClicks (false, false);
    setPaintingIsUnclipped (true);
}

MeterOverlay::~MeterOverlay() = default;

void MeterOverlay::paint (juce::Graphics&)
{
    // The meter drawing belongs to the strip painting.
}

} // namespace ondrel::StripWidgets
