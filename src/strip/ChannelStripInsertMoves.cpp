/*
 * Rearranges a strip's inserts by taking all slots out as a list, editing the list and putting it
 * back. Taking moves the effects out of the strip, so an install must follow each time; it fills
 * choosers and effects first, then resumes plug-ins that have no running effect. Remove, copy and
 * move are each a list edit between those two steps. A drag keeps its source and target in one
 * shared state from its start to the drop, which then calls these edits.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "engine/AudioEngine.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripDragStates.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/Announce.h"

#include <vector>

namespace ondrel
{

// Installing, removing, copying and moving inserts, also by drag and drop.

namespace
{
bool isPluginId (int id) noexcept
{
    return id >= EffectTypeId::firstPlugin;
}

/** One slot taken out of a strip: what the chooser, the bypass switch and the slot hold,
    and for a plug-in still loading or failed its kept state, so a move loses nothing. */
struct SlotEntry
{
    // A default-built entry stands for an empty slot; removal and the padding in installEntries
    // rely on that.
    int id = ChannelStrip::emptySlotId;
    bool bypassed = false;
    std::unique_ptr<InsertEffect> effect;
    // Tells installEntries to restore the failed mark instead of starting another load.
    bool failed = false;
    juce::String pluginName, pluginState;
    std::vector<double> pluginParams;
};

using SlotEntries = std::vector<SlotEntry>;

SlotEntries takeSlots (ChannelStrip& strip)
{
    SlotEntries entries;

    for (size_t k = 0; k < (size_t) ChannelStrip::numInsertSlots; ++k)
    {
        SlotEntry e;
        // A combo box reports 0 when nothing is selected; that counts as an empty slot here.
        e.id = juce::jmax (strip.insertBoxes[k].getSelectedId(), ChannelStrip::emptySlotId);
        e.bypassed = strip.bypassButtons[k].isBypassedByUser();
        e.effect = std::move (strip.insertEffects[k]);

        if (isPluginId (e.id) && e.effect == nullptr)
        {
            // A slot kept off is loaded again where it goes, which keeps it off again.
            e.failed = strip.failedPluginId[k] == e.id && ! strip.keptOffSlot[k];
            e.pluginName = strip.keptPluginName[k];
            // The state still waiting for a load takes precedence; the kept one serves when none
            // is waiting.
            e.pluginState = strip.pendingPluginState[k].isNotEmpty() ? strip.pendingPluginState[k] : strip.keptPluginState[k];
            e.pluginParams = strip.pendingPluginParams[k];
        }

        entries.push_back (std::move (e));
    }

    return entries;
}

// Looks at the first count entries only and gives -1 when none of them is in use. Gaps do not
// matter: with slots 0 and 2 used the result is 2.
int lastUsed (const SlotEntries& entries, size_t count)
{
    int last = -1;

    for (size_t k = 0; k < count && k < entries.size(); ++k)
        if (entries[k].id > ChannelStrip::emptySlotId)
            last = (int) k;

    return last;
}

/** Puts the entries into the strip, then resumes the plug-ins that were loading or had
    failed where they now are. */
void installEntries (ChannelStrip& strip, SlotEntries entries)
{
    // Pads a short list with empty entries. A longer one would lose its tail, so callers bring the
    // list down to the slot count themselves.
    entries.resize ((size_t) ChannelStrip::numInsertSlots);
    std::array<int, ChannelStrip::numInsertSlots> ids {};
    std::array<bool, ChannelStrip::numInsertSlots> bypass {};
    std::array<std::unique_ptr<InsertEffect>, ChannelStrip::numInsertSlots> effects;

    for (size_t k = 0; k < entries.size(); ++k)
    {
        ids[k] = entries[k].id;
        bypass[k] = entries[k].bypassed;
        effects[k] = std::move (entries[k].effect);
    }

    // Must come before the loop below, which reads the strip's effects to find the slots that
    // still need a plug-in.
    strip.installInsertSlots (ids, bypass, std::move (effects));

    for (size_t k = 0; k < entries.size(); ++k)
    {
        auto& e = entries[k];

        // Every load in flight belongs to the old arrangement.
        ++strip.loadGeneration[k];
        // Clearing the old slot's state loses nothing, since takeSlots has already copied what a
        // plug-in without an effect needs into its entry.
        strip.pendingPluginId[k] = 0;
        strip.pendingPluginState[k].clear();
        strip.pendingPluginParams[k].clear();
        strip.failedPluginId[k] = 0;
        strip.keptOffSlot[k] = false;
        strip.keptPluginName[k].clear();
        strip.keptPluginState[k].clear();

        if (! isPluginId (e.id) || strip.insertEffects[k] != nullptr)
            continue;

        if (e.failed)
        {
            // With this id set, no effect and no pending load, isPluginMissing reports the slot,
            // and the chooser can mark it.
            strip.failedPluginId[k] = e.id;
            strip.keptPluginName[k] = e.pluginName;
            strip.keptPluginState[k] = e.pluginState;
        }
        else
        {
            strip.startPluginLoad ((int) k, e.id, e.pluginName, e.pluginState, e.pluginParams, false);
        }
    }
}
} // namespace

//==============================================================================
void ChannelStrip::installInsertSlots (const std::array<int, numInsertSlots>& ids, const std::array<bool, numInsertSlots>& bypass,
                                       std::array<std::unique_ptr<InsertEffect>, numInsertSlots> effects)
{
    for (int k = 0; k < numInsertSlots; ++k)
    {
        const auto s = (size_t) k;
        auto& box = insertBoxes[s];
        closeInsertEditor (k);

        // The item has to exist before it is selected, or the chooser could not show the name of
        // an effect its list lacks.
        if (ids[s] > emptySlotId && box.indexOfItemId (ids[s]) < 0)
            addInsertSlotItem (k, ids[s], effects[s] != nullptr ? effects[s]->name() : juce::String());

        // No change message is sent: the effect is handed over below, and the chooser's listeners
        // must not react as if the user had picked it.
        box.setSelectedId (ids[s] < 2 ? emptySlotId : ids[s], juce::dontSendNotification);
        bypassButtons[s].setUserBypassed (bypass[s]);
        setSlotEffect (k, std::move (effects[s]));
    }

    refreshInsertRowCount();
}

// Later inserts move up to close the gap and an empty slot is added at the end: A B C D without
// slot 1 becomes A C D and an empty slot.
void ChannelStrip::removeInsertSlot (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    auto entries = takeSlots (*this);
    auto removed = std::move (entries[(size_t) slot]);
    // The effect is handed over before its entry is erased, as erasing would destroy whatever the
    // entry still owned.
    retireRemovedEffect (std::move (removed.effect), removed.bypassed);
    entries.erase (entries.begin() + slot);
    entries.emplace_back();
    installEntries (*this, std::move (entries));
}

// Returns the slot where the copy was put, or -1 when a slot number is out of range or the source
// slot is empty. With exactSlot the target is used as given, even if that leaves a gap above it.
int ChannelStrip::copyInsertFrom (ChannelStrip& source, int sourceSlot, int targetSlot, bool exactSlot)
{
    if (! ChannelStrip::isInsertSlot (sourceSlot) || ! ChannelStrip::isInsertSlot (targetSlot))
        return -1;

    const auto from = (size_t) sourceSlot;
    const int id = source.insertBoxes[from].getSelectedId();

    if (id <= emptySlotId)
        return -1;

    // The copy is taken before this strip's slots move: the source may be this strip.
    SlotEntry copy;
    copy.id = id;
    copy.bypassed = source.bypassButtons[from].isBypassedByUser();

    // Built-in effects are cloned directly. A plug-in is carried over as name and state only, so
    // its entry has no effect and installEntries starts a fresh load for it.
    if (auto* effect = source.insertEffects[from].get(); effect != nullptr && ! isPluginId (id))
    {
        if (auto* engine = AudioEngine::current())
            copy.effect = cloneEffect (*effect, engine->publishedRate.load(), engine->publishedBlock.load());
    }
    else if (isPluginId (id))
    {
        if (effect != nullptr && insertPluginHost().isHostedPlugin (*effect))
        {
            copy.pluginState = source.insertPluginStateForSave (sourceSlot);
            copy.pluginName = effect->name();
        }
        else
        {
            // The source plug-in is not running, so its waiting or kept state is used. The copy's
            // failed flag stays false, so a plug-in that failed in the source is tried again here.
            copy.pluginState = source.pendingPluginState[from].isNotEmpty() ? source.pendingPluginState[from]
                                                                            : source.keptPluginState[from];
            copy.pluginName = source.keptPluginName[from];
        }
    }

    auto entries = takeSlots (*this);
    // A strip using none of its second to fourth slots offers its second (or its first,
    // when empty) to a copy aimed further down.
    const int last = lastUsed (entries, entries.size());
    const int used = last >= 1 ? last + 1 : (entries[0].id > emptySlotId ? 2 : 1);

    const int position = juce::jlimit (0, numInsertSlots - 1, (exactSlot || targetSlot <= used) ? targetSlot : used);

    // Inserting pushes the later slots down, so the last one drops out, used or not. Its effect is
    // retired first to keep the list at its fixed length.
    auto& fourth = entries.back();
    retireRemovedEffect (std::move (fourth.effect), fourth.bypassed);
    entries.pop_back();
    entries.insert (entries.begin() + position, std::move (copy));
    installEntries (*this, std::move (entries));
    return position;
}

void ChannelStrip::moveInsertWithinStrip (int from, int to)
{
    if (from == to || ! ChannelStrip::isInsertSlot (from) || ! ChannelStrip::isInsertSlot (to))
        return;

    auto entries = takeSlots (*this);
    // Taken before the erase, because the test below compares it with slot numbers of the old
    // arrangement.
    const int highest = lastUsed (entries, entries.size());
    auto taken = std::move (entries[(size_t) from]);
    entries.erase (entries.begin() + from);

    // First slot after the remaining inserts. With A and B in slots 0 and 1, moving A to slot 3
    // leaves B, gives 1 here and ends as B A without a gap.
    const int used = lastUsed (entries, 3) + 1;
    // The last case lets the lowest insert step down by one and leave a gap: B moved from slot 1
    // to 2 stays at 2, though slot 1 is then empty.
    const bool keepTarget = to <= used || taken.id <= emptySlotId || (from == highest && to == highest + 1);
    const int position = juce::jlimit (0, numInsertSlots - 1, keepTarget ? to : used);
    entries.insert (entries.begin() + position, std::move (taken));
    installEntries (*this, std::move (entries));
}

//==============================================================================
void ChannelStrip::beginInsertDrag (int slot, const juce::MouseEvent& e)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    // Grabbing a slot outside the selection drops the selection, so the drop will carry this slot
    // alone. This happens for an empty slot too, before the return below.
    if (! insertSlotSelected[(size_t) slot])
        clearSlotSelection();

    if (insertBoxes[(size_t) slot].getSelectedId() < 2)
        return;

    auto& drag = insertDragState();
    drag.active = true;
    drag.sourceStrip = this;
    drag.sourceSlot = slot;
    // Starting with the source as its own target makes a plain drop without movement change
    // nothing.
    drag.targetStrip = this;
    drag.targetSlot = slot;
    updateInsertDragTarget (e);
}

ChannelStrip* ChannelStrip::findInsertDropTarget (juce::Point<int> windowPosition, int& slot)
{
    auto* top = getTopLevelComponent();

    for (auto* strip : siblingStrips (*this))
    {
        auto& viewport = strip->insertViewport;

        // Tests the visible part of the list, so rows scrolled out of view cannot be hit.
        if (! top->getLocalArea (&viewport, viewport.getLocalBounds()).contains (windowPosition))
            continue;

        // The content's own coordinates take scrolling into account. A y of 50 gives row 2; floor
        // turns -5 into row -1, which becomes slot 0 below.
        const int row = juce::roundToIntAccurate (std::floor (strip->insertContent.getLocalPoint (top, windowPosition).y / 22.0));
        // Limits the target to the slot after the last used one: with only slot 0 in use, pointing
        // at row 3 gives slot 1.
        slot = juce::jlimit (0, numInsertSlots - 1, row < 0 ? 0 : juce::jmin (row, strip->highestUsedInsertSlot() + 1));
        return strip;
    }

    slot = -1;
    return nullptr;
}

void ChannelStrip::updateInsertDragTarget (const juce::MouseEvent& e)
{
    auto& drag = insertDragState();
    auto* source = drag.sourceStrip.getComponent();

    if (! drag.active || source == nullptr)
        return;

    auto* top = source->getTopLevelComponent();
    int slot = -1;
    // The event's position belongs to the component that received it, so it is converted to the
    // window's coordinates that the search expects.
    auto* target = source->findInsertDropTarget (top->getLocalPoint (e.eventComponent, e.getPosition()), slot);
    auto* previous = drag.targetStrip.getComponent();

    if (target == previous && slot == drag.targetSlot)
        return;

    drag.targetStrip = target;
    drag.targetSlot = slot;

    for (auto* strip : { previous, target, source })
        if (strip != nullptr)
            strip->repaint();
}

void ChannelStrip::finishInsertDrag (const juce::MouseEvent& e)
{
    // Brings the target up to the point of release before it is read.
    updateInsertDragTarget (e);
    auto& state = insertDragState();
    const bool active = state.active;
    auto* source = state.sourceStrip.getComponent();
    auto* target = state.targetStrip.getComponent();
    const int sourceSlot = state.sourceSlot;
    const int targetSlot = state.targetSlot;
    // Everything needed was copied above, so the drag is over whichever way this method returns.
    state.reset();

    if (! active || source == nullptr)
        return;

    if (target == nullptr || ! ChannelStrip::isInsertSlot (targetSlot))
    {
        source->repaint();
        return;
    }

    const auto held = currentModifiers();
    // Either the event or the modifiers read just now may ask for a copy.
    const bool copying = e.mods.isCtrlDown() || e.mods.isAltDown() || held.isCtrlDown() || held.isAltDown();

    if (target == source)
    {
        if (copying)
            target->copyInsertFrom (*source, sourceSlot, targetSlot, false);
        else if (sourceSlot != targetSlot)
            target->moveInsertWithinStrip (sourceSlot, targetSlot);
    }
    else
    {
        // Filled in ascending slot order; the spacing of the copies and the removal from the back
        // depend on it.
        std::vector<int> listed;

        if (source->insertSlotSelected[(size_t) sourceSlot])
        {
            for (int k = 0; k < numInsertSlots; ++k)
                if (source->insertSlotSelected[(size_t) k] && source->insertBoxes[(size_t) k].getSelectedId() > emptySlotId)
                    listed.push_back (k);
        }
        else
        {
            listed.push_back (sourceSlot);
        }

        // Where each copy sits after the later ones: a copy pushed past the fourth slot,
        // or replaced there, did not land, and its source must stay.
        std::vector<int> positions;

        for (const int k : listed)
        {
            // Keeps the distances between the dragged slots: slots 0 and 2 dropped on slot 1 aim
            // at 1 and 3. Targets beyond the last slot are held at 3.
            const int landed = target->copyInsertFrom (*source, k, juce::jmin (targetSlot + k - listed.front(), 3),
                                                       listed.size() > 1);

            // Each landing pushes earlier copies at or below it down by one. For slots 0 and 1
            // dropped on 3, both land at 3; the first becomes -1, so only slot 1 is removed from
            // the source.
            for (auto& p : positions)
                if (p >= 0 && landed >= 0 && p >= landed)
                    p = (p == numInsertSlots - 1) ? -1 : p + 1;

            positions.push_back (landed);
        }

        int count = 0;

        for (auto p : positions)
            if (p >= 0)
                ++count;

        // Goes from the last slot to the first, since each removal moves later inserts up and
        // would change the numbers still to be removed.
        if (! copying)
            for (size_t i = listed.size(); i-- > 0;)
                if (positions[i] >= 0)
                    source->removeInsertSlot (listed[i]);

        if (count >= 2 && isScreenReaderActive())
            announce (translate (copying ? "{1} inserts copied" : "{1} inserts moved", juce::String (count)));
    }

    // The selection goes by slot number, which may now point at other inserts.
    source->clearSlotSelection();
    source->repaint();
    target->repaint();
}

} // namespace ondrel
