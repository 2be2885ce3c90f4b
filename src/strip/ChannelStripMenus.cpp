#include "strip/ChannelStrip.h"

#include "strip/StripDragStates.h"

namespace ondrel
{

// The strip's menus, the peak readout and the slot operations over rows.

void ChannelStrip::showFaderMenu() {}
void ChannelStrip::showLearnMenu (const juce::String&) {}
void ChannelStrip::showSectionMenu (int) {}
void ChannelStrip::showInsertSlotMenu (int) {}
void ChannelStrip::showSendSlotMenu (int) {}
void ChannelStrip::resetPeakHold() {}
void ChannelStrip::beginSlotTogglePaint (bool, int, const juce::MouseEvent&) {}
void ChannelStrip::continueSlotTogglePaint (const juce::MouseEvent&) {}

void ChannelStrip::endSlotTogglePaint()
{
    slotTogglePaint().reset();
}

void ChannelStrip::toggleSlotSelection (bool, int) {}
void ChannelStrip::clearSlotSelection() {}

} // namespace ondrel
