#include "strip/ChannelStrip.h"

namespace ondrel
{

// The routing controls' callbacks: input, output, MIDI and sends (the pickers and the
// picks live in RoutingPickers.cpp, AppCapturePicker.cpp and ChannelStripPicks.cpp).

void ChannelStrip::onInputBoxChange() {}
void ChannelStrip::onOutputBoxChange() {}
void ChannelStrip::onSendBoxChange (int) {}
void ChannelStrip::onMidiChannelBoxChange() {}
void ChannelStrip::onMidiPortBoxChange() {}
void ChannelStrip::beginSendDrag (int, const juce::MouseEvent&) {}
void ChannelStrip::finishSendDrag (const juce::MouseEvent&) {}
void ChannelStrip::nudgeSendOfTargets (int, float) {}
void ChannelStrip::resetSendOfTargets (int) {}
void ChannelStrip::toggleSendMuteOfTargets (int) {}
void ChannelStrip::onSendMuteClicked (int) {}
void ChannelStrip::showSendKnobMenu (int) {}

void ChannelStrip::setChannelName (const juce::String& newName)
{
    channelName = newName;
    repaint();
    refreshAccessibleTitles();
}

} // namespace ondrel
