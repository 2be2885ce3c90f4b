#include "strip/ChannelStrip.h"

namespace ondrel
{

// The routing controls: input, output, MIDI, sends and their pickers.

void ChannelStrip::onInputBoxChange() {}
void ChannelStrip::onOutputBoxChange() {}
void ChannelStrip::onSendBoxChange (int) {}
void ChannelStrip::onMidiChannelBoxChange() {}
void ChannelStrip::onMidiPortBoxChange() {}
void ChannelStrip::renamePortOf (bool, const juce::MouseEvent&) {}
void ChannelStrip::showInputMenu() {}
void ChannelStrip::showOutputMenu() {}
void ChannelStrip::showSendMenu (int) {}
void ChannelStrip::showAppCaptureMenu() {}
void ChannelStrip::refreshMidiInputBox() {}
void ChannelStrip::toggleInputWidth() {}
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
