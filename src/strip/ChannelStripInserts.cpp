#include "strip/ChannelStrip.h"

namespace ondrel
{

// The insert rows' own callbacks: choice and bypass.

void ChannelStrip::onInsertBoxChange (int) {}

void ChannelStrip::onInsertListOpening (int slot)
{
    // A change that follows the opening of the list is the user's pick; the list is
    // brought up to date first.
    if (juce::isPositiveAndBelow (slot, numInsertSlots))
    {
        refreshInsertSlotBox (slot);
        userPicked[(size_t) slot] = true;
    }
}

void ChannelStrip::onBypassClicked (int) {}

} // namespace ondrel
