#include "strip/ChannelStrip.h"

namespace ondrel
{

// The least bodies of the operations the engine push runs whose areas are not built yet:
// the insert slots' reconciliation with their choosers, the linked insert parameters and
// the filter followers with their knob texts. Each area replaces its line here.

void ChannelStrip::syncInsertSlots()
{
    // Until the slots reconcile with their choosers, the bypass switches reach the engine.
    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
        engineChannel.insertBypass[k].store (bypassButtons[k].getToggleState());
}

void ChannelStrip::syncLinkedInsertParams() {}
void ChannelStrip::pushFilterScToEngine() {}
void ChannelStrip::filterKnobHelpText() {}

} // namespace ondrel
