#include "strip/ChannelStrip.h"

namespace ondrel
{

// The preset row: the preset list, its file actions and the C / P / S / R buttons.

void ChannelStrip::refreshPresetList (const juce::String&) {}
void ChannelStrip::onPresetBoxChange() {}

void ChannelStrip::deletePreset (const juce::String&) {}
void ChannelStrip::renamePreset (const juce::String&) {}
void ChannelStrip::showSavePresetDialog() {}
void ChannelStrip::stepPreset (int) {}
void ChannelStrip::onPastePressed() {}
void ChannelStrip::onResetPressed() {}

} // namespace ondrel
