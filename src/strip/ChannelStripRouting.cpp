#include "strip/ChannelStrip.h"

namespace ondrel
{

// The strip's name (the routing controls' callbacks live in ChannelStripRoutingControls.cpp,
// the pickers and the picks in RoutingPickers.cpp, AppCapturePicker.cpp and
// ChannelStripPicks.cpp, the send drag in ChannelStripSlotToggles.cpp).

void ChannelStrip::setChannelName (const juce::String& newName)
{
    channelName = newName;
    repaint();
    refreshAccessibleTitles();
}

} // namespace ondrel
