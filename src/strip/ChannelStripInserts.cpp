#include "strip/ChannelStrip.h"

namespace ondrel
{

// The insert slots: choice, editor, bypass and drag.

void ChannelStrip::onInsertBoxChange (int) {}

void ChannelStrip::onInsertListOpening (int slot)
{
    // A change that follows the opening of the list is the user's pick.
    if (juce::isPositiveAndBelow (slot, numInsertSlots))
        userPicked[(size_t) slot] = true;
}

bool ChannelStrip::openInsertEditor (int)
{
    return false;
}

void ChannelStrip::onBypassClicked (int) {}
void ChannelStrip::beginInsertDrag (int, const juce::MouseEvent&) {}
void ChannelStrip::updateInsertDragTarget (const juce::MouseEvent&) {}
void ChannelStrip::finishInsertDrag (const juce::MouseEvent&) {}

} // namespace ondrel
