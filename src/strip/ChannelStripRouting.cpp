#include "strip/ChannelStrip.h"

namespace ondrel
{

// The send drag (the routing controls' callbacks live in ChannelStripRoutingControls.cpp,
// the pickers and the picks in RoutingPickers.cpp, AppCapturePicker.cpp and
// ChannelStripPicks.cpp).

void ChannelStrip::beginSendDrag (int, const juce::MouseEvent&) {}
void ChannelStrip::finishSendDrag (const juce::MouseEvent&) {}

void ChannelStrip::setChannelName (const juce::String& newName)
{
    channelName = newName;
    repaint();
    refreshAccessibleTitles();
}

} // namespace ondrel
