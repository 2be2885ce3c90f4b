#include "strip/ChannelStrip.h"

#include "strip/InsertEffectList.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripServices.h"

namespace ondrel
{

// The insert rows' own callbacks: the choice in a slot (with the list's own commands and
// searches) and the bypass switch.

namespace
{
constexpr int byManufacturer = 0x3FFFFF01;
constexpr int byCategory = 0x3FFFFF02;
constexpr int groupBuiltInToggle = 0x3FFFFF03;

/** Shows the slot's effect again in its chooser after a list command or search entry. */
void restoreShownInsert (ChannelStrip& strip, int slot)
{
    const auto s = (size_t) slot;
    int previous = ChannelStrip::emptySlotId;

    if (const auto* effect = strip.insertEffects[s].get())
        previous = effect->typeId();
    else if (strip.lastInsertId[s] != 0)
        previous = strip.lastInsertId[s];

    auto& box = strip.insertBoxes[s];

    if (box.indexOfItemId (previous) >= 0)
        box.setSelectedId (previous, juce::dontSendNotification);
}
} // namespace

void ChannelStrip::onInsertBoxChange (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;
    auto& box = insertBoxes[s];
    const int id = box.getSelectedId();

    // The menu's switch rows act on their own click; a delivered id sets the view it
    // names, and the grouping (a toggle the row already made) is left as it is.
    if (id >= byManufacturer && id <= groupBuiltInToggle)
    {
        restoreShownInsert (*this, slot);

        if (id != groupBuiltInToggle)
            postDeferred ([id] (ChannelStrip&) { insertPluginHost().setMenuView (id == byCategory ? 1 : 0); });

        return;
    }

    if (const int scope = insertMenuChoiceIndex (id); scope >= 0)
    {
        restoreShownInsert (*this, slot);
        const bool instruments = channelType == ChannelType::instrument && slot == 0;
        insertPluginHost().showSearch (box, [safe = juce::Component::SafePointer<ChannelStrip> (this), slot] (int picked)
        {
            auto* strip = safe.getComponent();

            if (strip == nullptr || picked <= emptySlotId || isInsertSearchEntry (picked))
                return;

            strip->refreshInsertSlotBox (slot);
            strip->addInsertSlotItem (slot, picked, {});
            strip->userPicked[(size_t) slot] = true;
            strip->insertBoxes[(size_t) slot].setSelectedId (picked, juce::sendNotificationSync);
        }, instruments, scope);
        return;
    }

    const bool chosenByUser = userPicked[s];
    userPicked[s] = false;

    if (id <= emptySlotId)
    {
        if (auto& bypass = bypassButtons[s]; bypass.getToggleState())
        {
            bypass.setToggleState (false, juce::dontSendNotification);
            bypass.repaint();
        }

        editorSizes[s] = {};
        lastInsertId[s] = 0;
    }

    refreshInsertRowCount();

    if (chosenByUser)
    {
        insertPluginHost().noteRecent (id);
        propagateSlotChange (slot, id);
    }
}

void ChannelStrip::onInsertListOpening (int slot)
{
    // A change that follows the opening of the list is the user's pick; the list is
    // brought up to date first.
    if (juce::isPositiveAndBelow (slot, numInsertSlots))
    {
        userPicked[(size_t) slot] = true;
        refreshInsertSlotBox (slot);
    }
}

void ChannelStrip::onBypassClicked (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const bool state = bypassButtons[(size_t) slot].getToggleState();
    setInsertBypassLinked (slot, state);

    if (currentModifiers().isAltDown())
        setAllSlotToggles (false, state);
}

} // namespace ondrel
