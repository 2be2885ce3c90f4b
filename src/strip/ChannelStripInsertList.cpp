#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "effectui/EffectCategories.h"
#include "strip/InsertEffectList.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"

namespace ondrel
{

// The insert choosers' lists, the linked change of a slot and the row refresh.

namespace
{
/** Why a slot's plug-in is not running, as its chooser says it. */
enum class PluginMark
{
    none,      // running or loading
    missing,   // not known, its file gone, or not made
    off        // kept off by the user's choice after it stopped the program; its file is there
};

/** The chooser text of a plug-in: its name ("plug-in" when none), marked when the slot's
    plug-in is not running. */
juce::String pluginItemText (juce::String name, PluginMark mark)
{
    if (name.isEmpty())
        name = "plug-in";

    switch (mark)
    {
        case PluginMark::missing:  return translate ("{1} (missing)", name);
        case PluginMark::off:      return translate ("{1} (off)", name);
        case PluginMark::none:     break;
    }

    return name;
}

/** The mark of plug-in `id` in the strip's slot, chosen or about to be. */
PluginMark pluginMarkOf (const ChannelStrip& strip, int slot, int id)
{
    if (! strip.isPluginMissing (slot, id))
        return PluginMark::none;

    return strip.keptOffSlot[(size_t) slot] && insertPluginHost().missingFileOf (id).isEmpty() ? PluginMark::off
                                                                                                : PluginMark::missing;
}

/** Gives every item of the plug-in in the chooser's list the text: the recent list and
    both views of the plug-in menus name it. */
void setPluginItemTexts (juce::ComboBox& box, int id, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu(), true); items.next();)
        if (auto& item = items.getItem(); item.itemID == id)
            item.text = text;
}

bool propagating = false;
} // namespace

//==============================================================================
int ChannelStrip::highestUsedInsertSlot() const
{
    int highest = -1;

    for (int k = 0; k < numInsertSlots; ++k)
        if (insertBoxes[(size_t) k].getSelectedId() > emptySlotId)
            highest = k;

    return highest;
}

void ChannelStrip::refreshInsertRowCount()
{
    if (getParentComponent() != nullptr)
        for (auto* strip : siblingStrips (*this))
            strip->resized();

    const int highest = highestUsedInsertSlot();

    // Bring the next free slot into view once a further slot is in use.
    if (! suppressAutoScroll && highest >= 0 && highest > lastHighestUsedSlot)
        insertViewport.scrollToShow (insertBoxes[(size_t) juce::jmin (highest + 1, numInsertSlots - 1)].getBounds());

    lastHighestUsedSlot = highest;
}

//==============================================================================
void ChannelStrip::refreshInsertSlotBox (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;
    auto& box = insertBoxes[s];
    const int id = box.getSelectedId();

    if (listBuilt[s] && id == listBuiltForId[s])
        return;

    const auto mark = pluginMarkOf (*this, slot, id);
    listBuilt[s] = true;
    listBuiltForId[s] = id;
    box.clear (juce::dontSendNotification);
    fillInsertEffectList (box, slot, id);

    if (id >= EffectTypeId::firstPlugin && box.indexOfItemId (id) < 0 && ! insertPluginHost().isVisibleId (id))
    {
        const auto* effect = insertEffects[s].get();
        box.addItem (pluginItemText (effect != nullptr ? effect->name() : keptPluginName[s], mark), id);
    }
    else if (id > emptySlotId && id < EffectTypeId::firstPlugin)
    {
        // A stored effect the list does not offer (such as the Lip Sync Delay) stays shown.
        addInsertSlotItem (slot, id, {});
    }

    // The host's item of a plug-in that is not running says so.
    if (id >= EffectTypeId::firstPlugin && box.indexOfItemId (id) >= 0 && mark != PluginMark::none)
    {
        auto name = keptPluginName[s].isNotEmpty() ? keptPluginName[s] : pluginEffectName (id);
        setPluginItemTexts (box, id, pluginItemText (name, mark));
    }

    box.setSelectedId (juce::jmax (id, emptySlotId), juce::dontSendNotification);
}

void ChannelStrip::refreshPluginItemText (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;
    auto& box = insertBoxes[s];
    const int id = box.getSelectedId();

    if (id < EffectTypeId::firstPlugin || box.indexOfItemId (id) < 0)
        return;

    const auto* effect = insertEffects[s].get();
    auto name = effect != nullptr ? effect->name() : keptPluginName[s];

    if (name.isEmpty())
        name = pluginEffectName (id);

    const auto text = pluginItemText (name, pluginMarkOf (*this, slot, id));

    if (box.getItemText (box.indexOfItemId (id)) == text)
        return;

    setPluginItemTexts (box, id, text);
    box.setSelectedId (id, juce::dontSendNotification);   // shows the new text
}

void ChannelStrip::addInsertSlotItem (int slot, int id, const juce::String& name)
{
    if (! ChannelStrip::isInsertSlot (slot) || id <= emptySlotId)
        return;

    auto& box = insertBoxes[(size_t) slot];

    if (box.indexOfItemId (id) >= 0)
        return;

    if (id < EffectTypeId::firstPlugin)
        box.addItem (effectTypeLabel (id), id);
    else
        box.addItem (pluginItemText (name.isNotEmpty() ? name : pluginEffectName (id), pluginMarkOf (*this, slot, id)), id);
}

bool ChannelStrip::isPluginMissing (int slot) const
{
    return ChannelStrip::isInsertSlot (slot) && isPluginMissing (slot, insertBoxes[(size_t) slot].getSelectedId());
}

bool ChannelStrip::isPluginMissing (int slot, int id) const
{
    if (! ChannelStrip::isInsertSlot (slot))
        return false;

    const auto s = (size_t) slot;
    return id >= EffectTypeId::firstPlugin && insertEffects[s] == nullptr && pendingPluginId[s] != id
           && failedPluginId[s] == id;
}

void ChannelStrip::fillInsertEffectList (InsertSlotBox& box, int slot, int currentId)
{
    auto& host = insertPluginHost();
    auto& root = *box.getRootMenu();
    root.addItem (InsertListIds::empty, translate ("- Empty -"));

    const auto& effects = builtInInsertEffects();
    const bool instrumentSlot = channelType == ChannelType::instrument && slot == 0;
    juce::PopupMenu builtIn;

    if (! instrumentSlot)
    {
        builtIn.addItem (InsertListIds::searchDefault, translate ("Search Default"));
        builtIn.addSeparator();
        builtIn.addItem (InsertListIds::channelStrip, translate ("Channel Strip"));
        builtIn.addItem (InsertListIds::fxChain, translate ("FX Chain"));
        builtIn.addSeparator();

        if (host.groupBuiltIn())
        {
            for (const auto& category : effectCategoryNames())
            {
                juce::PopupMenu sub;
                bool holdsCurrent = false;

                for (const auto& e : effects)
                {
                    if (menuCategoryOf (e.name) != category)
                        continue;

                    sub.addItem (e.id, translate (e.name));
                    holdsCurrent = holdsCurrent || e.id == currentId;
                }

                if (sub.getNumItems() > 0)
                    builtIn.addSubMenu (translate (category), sub, true, nullptr, holdsCurrent);
            }
        }
        else
        {
            for (const auto& e : effects)
                builtIn.addItem (e.id, translate (e.name));
        }
    }

    // The search panel offers the same built-in effects.
    std::vector<PluginSearch::Entry> entries;
    entries.push_back ({ InsertListIds::channelStrip, translate ("Channel Strip"), {}, "Multi Effects", 1 });
    entries.push_back ({ InsertListIds::fxChain, translate ("FX Chain"), {}, "Multi Effects", 1 });

    for (const auto& e : effects)
        entries.push_back ({ e.id, translate (e.name), {}, menuCategoryOf (e.name), 1 });

    host.setSearchEntries (std::move (entries));
    host.addInsertMenuItems (root, instrumentSlot, instrumentSlot ? nullptr : &builtIn, currentId);
}

//==============================================================================
void ChannelStrip::propagateSlotChange (int slot, int id)
{
    if (propagating || ! ChannelStrip::isInsertSlot (slot) || id <= 0 || isInsertSearchEntry (id))
        return;

    const auto s = (size_t) slot;
    const auto targets = editTargetStrips (*this);
    propagating = true;
    int count = 0;

    for (auto* target : targets)
    {
        // An Instrument strip's first slot holds its instrument.
        if (slot == 0 && target->channelType == ChannelType::instrument && channelType != ChannelType::instrument)
            continue;

        auto& box = target->insertBoxes[s];

        if (box.getSelectedId() == id)
            continue;

        target->refreshInsertSlotBox (slot);

        if (id == emptySlotId || box.indexOfItemId (id) >= 0)
        {
            target->suppressEditorOpen[s] = id != emptySlotId;
            box.setSelectedId (id, juce::sendNotificationSync);
            ++count;
        }
    }

    propagating = false;

    if (count > 0 && isScreenReaderActive())
    {
        const auto n = juce::String (count);

        if (id == emptySlotId)
            announce (translate (count == 1 ? "Slot also cleared in {1} other channel" : "Slot also cleared in {1} other channels", n));
        else
            announce (translate (count == 1 ? "Plug-in also put in {1} other channel" : "Plug-in also put in {1} other channels", n));
    }
}

} // namespace ondrel
