/*
 * Tests how inserts change place: removal, copying between strips, moves within a strip, drags,
 * choices repeated on linked strips, and the menus a slot offers. Most tests fill a strip with
 * ids, perform one operation and compare the whole row of ids, where 1 is an empty slot; the list
 * of effect types shows 0 there instead. Plug-in loads can be held back and completed one by one,
 * which lets a test change the slots while a load is under way. Drags go through the strips'
 * begin, update and finish calls in that order and share one drag state.
 */
#include "InsertTestSupport.h"

#include "strip/InsertEffectList.h"
#include "strip/StripDragStates.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using Ids = std::vector<int>;

/** Fills the slots with the given ids (1 = empty), as ticks would. */
void fill (ChannelStrip& s, const Ids& ids)
{
    // The false leaves the choice in the box without loading it, so the whole row is in place
    // before the single sync below.
    for (size_t k = 0; k < ids.size(); ++k)
        InsertRig::choose (s, (int) k, ids[k], false);

    // Must come before the sync, which would otherwise open an editor for the effects it makes.
    s.suppressEditorOpen.fill (true);
    s.syncInsertSlots();
}

std::vector<bool> bypasses (ChannelStrip& s)
{
    std::vector<bool> v;
    for (auto& b : s.bypassButtons)
        v.push_back (b.getToggleState());
    return v;
}

//==============================================================================
TEST (InsertPositions, RemovingASlotMovesTheLaterOnesUp)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    fill (s, { 3, 4, 10, 11 });
    s.bypassButtons[1].setToggleState (true, juce::dontSendNotification);
    s.bypassButtons[3].setToggleState (true, juce::dontSendNotification);
    // Kept to show that the effect object itself moves up; an equal id alone would also fit a
    // newly made effect.
    auto* third = s.insertEffects[2].get();

    s.removeInsertSlot (1);
    EXPECT_EQ (InsertRig::ids (s), (Ids { 3, 10, 11, 1 }));
    EXPECT_EQ (InsertRig::types (s), (Ids { 3, 10, 11, 0 }));
    // The flags were false, true, false, true. Slot 1's flag goes with its effect, slot 3's moves
    // to slot 2, and the freed last slot is cleared.
    EXPECT_EQ (bypasses (s), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (s.insertEffects[1].get(), third);
    // The engine has to point at the moved effect too, and at nothing in the slot that became
    // empty.
    EXPECT_EQ (s.engineChannel.inserts[1].load(), third);
    EXPECT_EQ (s.engineChannel.inserts[3].load(), nullptr);
    // Just the removed effect dies; the two that moved are not made again.
    EXPECT_EQ (*rig.creators.deletions, 1);

    s.removeInsertSlot (9);   // ignored
    EXPECT_EQ (InsertRig::ids (s), (Ids { 3, 10, 11, 1 }));
}

TEST (InsertPositions, ACopyLandsNoFurtherThanTheNextFreeSlot)
{
    // Without `exact` the aim is limited by what the target already uses: aim 3 lands in slot 1 on
    // an empty strip and in slot 2 behind one used slot, so one gap can stay open. With `exact` it
    // lands in slot 3. Landing on a used slot pushes that effect and the later ones down, as { 3,
    // 10, 1, 1 } with aim 1 becomes { 3, 4, 10, 1 }.
    struct Row { Ids target; int aim; bool exact; int landed; Ids after; };
    const Row rows[] = {
        { { 1, 1, 1, 1 }, 1, false, 1, { 1, 4, 1, 1 } },
        { { 1, 1, 1, 1 }, 3, false, 1, { 1, 4, 1, 1 } },
        { { 1, 1, 1, 1 }, 0, false, 0, { 4, 1, 1, 1 } },
        { { 3, 1, 1, 1 }, 3, false, 2, { 3, 1, 4, 1 } },
        { { 3, 1, 1, 1 }, 3, true, 3, { 3, 1, 1, 4 } },
        { { 3, 10, 1, 1 }, 1, false, 1, { 3, 4, 10, 1 } },
        { { 3, 10, 11, 5 }, 1, false, 1, { 3, 4, 10, 11 } },   // the fourth slot's effect is retired
    };

    for (const auto& row : rows)
    {
        InsertRig rig;
        auto& source = rig.area.add (Type::audio, 1);
        auto& target = rig.area.add (Type::audio, 2);
        fill (source, { 4, 1, 1, 1 });
        source.bypassButtons[0].setToggleState (true, juce::dontSendNotification);
        fill (target, row.target);

        EXPECT_EQ (target.copyInsertFrom (source, 0, row.aim, row.exact), row.landed);
        EXPECT_EQ (InsertRig::ids (target), row.after);
        // The source was bypassed before the copy, so the flag has to travel with the effect.
        EXPECT_TRUE (target.bypassButtons[(size_t) row.landed].getToggleState());
        EXPECT_EQ (InsertRig::ids (source), (Ids { 4, 1, 1, 1 }));
    }
}

TEST (InsertPositions, ACopiedPluginLoadsWithTheSourceState)
{
    InsertRig rig;
    // Loads now wait until the test completes them, so the copy is taken while the source is still
    // loading.
    rig.host.immediate = false;
    auto& source = rig.area.add (Type::audio, 1);
    auto& target = rig.area.add (Type::audio, 2);
    InsertRig::choose (source, 0, pluginA, false);
    source.startPluginLoad (0, pluginA, "", "loading-state", {}, true);

    EXPECT_EQ (target.copyInsertFrom (source, 0, 0, false), 0);
    // With no loaded effect to ask, the copy takes its id, state and name from what the source's
    // slot holds for its unfinished load.
    EXPECT_EQ (target.pendingPluginId[0], pluginA);
    EXPECT_EQ (target.keptPluginState[0], "loading-state");
    EXPECT_EQ (target.keptPluginName[0], "Alpha");

    rig.host.completeNext();   // the source's
    rig.host.completeNext();   // the copy's
    ASSERT_NE (target.insertEffects[0], nullptr);
    EXPECT_EQ (static_cast<FakeInsert&> (*target.insertEffects[0]).state, "loading-state");
    EXPECT_EQ (rig.ui.windowsMade, 1);   // the source's editor only
}

TEST (InsertPositions, MovingWithinAStrip)
{
    // The insert is taken out first and then put back at `to`. For 0 to 2, { 3, 4, 10 } becomes {
    // 4, 10 } and 3 goes in at index 2. For { 3, 4, 1, 1 } and 0 to 3, taking out 3 leaves one
    // used slot, so it lands at 1. Moving the last used insert from 1 to 2 leaves slot 1 empty.
    struct Row { Ids before; int from, to; Ids after; };
    const Row rows[] = {
        { { 3, 4, 10, 1 }, 0, 2, { 4, 10, 3, 1 } },
        { { 3, 4, 10, 1 }, 2, 0, { 10, 3, 4, 1 } },
        { { 3, 4, 1, 1 }, 0, 3, { 4, 3, 1, 1 } },    // beyond the used slots: right after them
        { { 3, 4, 1, 1 }, 1, 2, { 3, 1, 4, 1 } },    // the last used one may step one further
        { { 3, 4, 10, 11 }, 3, 0, { 11, 3, 4, 10 } },
        { { 3, 4, 1, 1 }, 1, 1, { 3, 4, 1, 1 } },
    };

    for (const auto& row : rows)
    {
        InsertRig rig;
        auto& s = rig.area.add (Type::audio, 1);
        fill (s, row.before);
        s.moveInsertWithinStrip (row.from, row.to);
        EXPECT_EQ (InsertRig::ids (s), row.after) << row.from << " -> " << row.to;
        // An empty slot has id 1 but no effect, hence type 0.
        EXPECT_EQ (InsertRig::types (s)[0], row.after[0] > 1 ? row.after[0] : 0);
    }
}

TEST (InsertPositions, ALoadingOrFailedPluginMovesWithItsState)
{
    InsertRig rig;
    rig.host.immediate = false;
    auto& s = rig.area.add (Type::audio, 1);
    fill (s, { 3, 1, 1, 1 });
    InsertRig::choose (s, 1, pluginA, false);
    s.startPluginLoad (1, pluginA, "", "a-state", {}, false);
    // This load fails at once and raises the one alert, so slot 2 holds a failed id while slot 1
    // is still loading.
    InsertRig::choose (s, 2, unknownPlugin);
    ASSERT_EQ (rig.ui.alertTitles.size(), 1);

    s.removeInsertSlot (0);
    // Both records move up one slot with their ids. The failed mark has to move as well, or the
    // slot would try the plug-in again and alert a second time.
    EXPECT_EQ (InsertRig::ids (s), (Ids { pluginA, unknownPlugin, 1, 1 }));
    EXPECT_EQ (s.pendingPluginId[0], pluginA);
    EXPECT_EQ (s.keptPluginState[0], "a-state");
    EXPECT_EQ (s.failedPluginId[1], unknownPlugin);
    EXPECT_EQ (rig.ui.alertTitles.size(), 1);   // not tried again

    rig.host.completeNext();   // the load of the old arrangement
    // That load was started for slot 1 before the removal, so its result must not end up in slot
    // 0. The next completion belongs to the load started for the new position.
    EXPECT_EQ (s.insertEffects[0], nullptr);
    rig.host.completeNext();
    ASSERT_NE (s.insertEffects[0], nullptr);
    EXPECT_EQ (static_cast<FakeInsert&> (*s.insertEffects[0]).state, "a-state");
}

//==============================================================================
/** A drop at slot `slot` of `target`, from a drag that started on the source's slot. */
void dropAt (ChannelStrip& source, int fromSlot, ChannelStrip& target, int slot, juce::ModifierKeys mods = left)
{
    auto& from = source.insertBoxes[(size_t) fromSlot];
    auto& onto = target.insertBoxes[(size_t) slot];
    // Mouse events are given relative to the box where the drag began, so the centre of the
    // target's box is converted into that box's coordinates. Both strips need their layout done
    // beforehand, or the centre would not point at the wanted row.
    const auto p = from.getLocalPoint (&onto, onto.getLocalBounds().getCentre()).toFloat();
    source.beginInsertDrag (fromSlot, mouseAt (from, { 5.0f, 5.0f }, mods));
    source.updateInsertDragTarget (mouseAt (from, p, mods));
    source.finishInsertDrag (mouseAt (from, p, mods));
}

// Rig for drags between two audio strips. It replaces the modifier provider with one that reports
// no keys, so a key held on the real keyboard cannot turn a move into a copy, and removes it again
// on destruction.
struct DragRig : InsertRig
{
    DragRig()
    {
        setModifierProvider ([] { return juce::ModifierKeys(); });
    }

    ~DragRig() { setModifierProvider ({}); }

    // These initialisers use the base class's area, which is complete before the members of this
    // struct are set up.
    ChannelStrip& source = area.add (Type::audio, 1);
    ChannelStrip& target = area.add (Type::audio, 2);
};

TEST (InsertDrag, SelectedInsertsKeepTheirSpacingOnAnotherStrip)
{
    DragRig rig;
    ScopedScreenReader reader (true);
    Announcements said;
    fill (rig.source, { 3, 4, 10, 1 });
    fill (rig.target, { 5, 6, 1, 1 });
    rig.source.resized();
    rig.target.resized();
    rig.source.insertSlotSelected[0] = true;
    rig.source.insertSlotSelected[2] = true;

    // Slots 0 and 2 are selected, so the drop at 1 aims for slots 1 and 3. Effect 3 goes in at 1
    // and pushes 6 to slot 2, then 10 lands at 3. On the source the remaining 4 moves up to slot
    // 0.
    dropAt (rig.source, 0, rig.target, 1);
    EXPECT_EQ (InsertRig::ids (rig.target), (Ids { 5, 3, 6, 10 }));
    EXPECT_EQ (InsertRig::ids (rig.source), (Ids { 4, 1, 1, 1 }));
    EXPECT_TRUE (said.texts.contains ("2 inserts moved"));
    EXPECT_FALSE (insertDragState().active);
}

TEST (InsertDrag, AMoveIntoAFullStripRemovesOnlyTheSourcesThatLanded)
{
    DragRig rig;
    fill (rig.source, { 3, 4, 10, 1 });
    fill (rig.target, { 5, 6, 11, 5 });
    rig.source.resized();
    rig.target.resized();
    rig.source.insertSlotSelected = { true, true, true, false };

    // Three inserts are dropped on the last slot of a full strip and just 10 ends up there. It
    // alone leaves the source; 3 and 4 found no place, so removing them as well would lose them
    // from both strips.
    dropAt (rig.source, 0, rig.target, 3);
    EXPECT_EQ (InsertRig::ids (rig.target), (Ids { 5, 6, 11, 10 }));
    EXPECT_EQ (InsertRig::ids (rig.source), (Ids { 3, 4, 1, 1 }));
}

TEST (InsertDrag, ControlCopiesAndAPlainDragMovesWithinTheStrip)
{
    DragRig rig;
    fill (rig.source, { 3, 4, 10, 1 });
    rig.source.resized();

    dropAt (rig.source, 0, rig.source, 2);
    EXPECT_EQ (InsertRig::ids (rig.source), (Ids { 4, 10, 3, 1 }));

    // The first drag left { 4, 10, 3, 1 }. With Control held, 4 is copied from slot 0 into the
    // empty slot 3 and the original stays.
    dropAt (rig.source, 0, rig.source, 3, ctrlLeft);
    EXPECT_EQ (InsertRig::ids (rig.source), (Ids { 4, 10, 3, 4 }));

    // A drag from an empty slot starts nothing.
    fill (rig.target, { 1, 1, 1, 1 });
    rig.target.beginInsertDrag (0, mouseAt (rig.target.insertBoxes[0], { 5.0f, 5.0f }));
    EXPECT_FALSE (insertDragState().active);
}

TEST (InsertDrag, TheDropTargetIsTheRowUnderThePointerUpToTheNextFreeSlot)
{
    DragRig rig;
    fill (rig.target, { 5, 1, 1, 1 });
    rig.target.resized();
    // The search takes its point in the top-level component's coordinates, so each point in a box
    // is converted before the call. It returns the strip and writes the slot through the second
    // argument.
    auto* top = rig.source.getTopLevelComponent();
    int slot = -1;

    const auto above = top->getLocalPoint (&rig.target.insertBoxes[0], juce::Point<int> (10, 2));
    EXPECT_EQ (rig.source.findInsertDropTarget (above, slot), &rig.target);
    EXPECT_EQ (slot, 0);

    const auto second = top->getLocalPoint (&rig.target.insertBoxes[1], juce::Point<int> (10, 10));
    EXPECT_EQ (rig.source.findInsertDropTarget (second, slot), &rig.target);
    EXPECT_EQ (slot, 1);

    // This point lies over no insert row, so there is no target strip.
    EXPECT_EQ (rig.source.findInsertDropTarget ({ 5, 875 }, slot), nullptr);
}

//==============================================================================
TEST (LinkedSlots, AChoiceReachesTheOtherSelectedStripsWithoutEditors)
{
    InsertRig rig;
    ScopedScreenReader reader (true);
    Announcements said;
    std::vector<ChannelStrip*> row;

    for (int i = 1; i <= 4; ++i)
    {
        row.push_back (&rig.area.add (Type::audio, i));
        row.back()->setSelected (true);
    }

    InsertRig::choose (*row[0], 1, pluginA);
    // Counted after the first strip's own choice, so that a window opened there is not blamed on
    // the linked strips.
    const auto windows = rig.ui.windowsMade;
    row[0]->propagateSlotChange (1, pluginA);
    EXPECT_EQ (said.texts.joinIntoString ("|"), "Plug-in also put in 3 other channels");

    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ (row[i]->insertBoxes[1].getSelectedId(), pluginA);
        // The propagated choice is so far just an id in the box; this sync makes the effect, and
        // it must do so without opening a window.
        row[i]->syncInsertSlots();
        ASSERT_NE (row[i]->insertEffects[1], nullptr);
    }

    EXPECT_EQ (rig.ui.windowsMade, windows);

    // Search entries and ids of 0 are not repeated.
    row[0]->propagateSlotChange (1, InsertListIds::searchDefault);
    row[0]->propagateSlotChange (1, 0);
    EXPECT_EQ (said.texts.size(), 1);

    // Leaves strips 0 and 1 selected, so the next message has to count one channel and use the
    // singular.
    for (size_t i = 2; i < 4; ++i)
        row[i]->setSelected (false);

    row[0]->propagateSlotChange (1, 1);
    EXPECT_EQ (said.texts[1], "Slot also cleared in 1 other channel");
    EXPECT_EQ (row[1]->insertBoxes[1].getSelectedId(), 1);
    // Clearing a slot must not set the flag, which would otherwise still be there for the next
    // effect picked in it.
    EXPECT_FALSE (row[1]->suppressEditorOpen[1]);
}

TEST (LinkedSlots, AnInstrumentsFirstSlotKeepsItsInstrument)
{
    InsertRig rig;
    auto& audio = rig.area.add (Type::audio, 1);
    auto& instrument = rig.area.add (Type::instrument, 1);
    audio.setSelected (true);
    instrument.setSelected (true);
    InsertRig::choose (audio, 0, 4);
    audio.propagateSlotChange (0, 4);
    // Slot 0 of an instrument strip is reserved for its instrument, so the linked choice skips it,
    // while slot 1 follows as usual.
    EXPECT_EQ (instrument.insertBoxes[0].getSelectedId(), 1);
    audio.propagateSlotChange (1, 4);
    EXPECT_EQ (instrument.insertBoxes[1].getSelectedId(), 4);
}

//==============================================================================
juce::PopupMenu* subMenuNamed (juce::PopupMenu& menu, const juce::String& name)
{
    // Looks through this menu's own rows and does not go into submenus. The returned menu belongs
    // to its item, so it must not be used after the parent menu is rebuilt.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();

    return nullptr;
}

Ids itemIds (juce::PopupMenu& menu)
{
    Ids v;
    // Rows with id 0, such as separators and submenu titles, cannot be chosen and are left out.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            v.push_back (it.getItem().itemID);
    return v;
}

TEST (InsertList, TheBuiltInMenuInItsOrder)
{
    InsertRig rig;
    rig.host.visible = false;
    auto& s = rig.area.add (Type::audio, 1);
    s.refreshInsertSlotBox (0);
    auto& root = *s.insertBoxes[0].getRootMenu();

    EXPECT_EQ (itemIds (root).front(), 1);
    EXPECT_EQ (s.insertBoxes[0].getItemText (0), "- Empty -");
    auto* builtIn = subMenuNamed (root, "Default Plug-In");
    ASSERT_NE (builtIn, nullptr);

    // Search, Channel Strip and FX Chain, then the registry's insert list in its order.
    const auto ids = itemIds (*builtIn);
    Ids expected { InsertListIds::searchDefault, InsertListIds::channelStrip, InsertListIds::fxChain };

    // Built from the registry instead of written out, so an effect added there does not break the
    // test, but a different order in the menu does.
    for (const auto& e : builtInInsertEffects())
        expected.push_back (e.id);

    EXPECT_EQ (ids, expected);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 50), 0);
    EXPECT_EQ (rig.host.searchEntries.size(), builtInInsertEffects().size() + 2);
    EXPECT_EQ (rig.host.searchEntries[1].category, "Multi Effects");
    EXPECT_EQ (rig.host.searchEntries[2].name, "EQ");
    EXPECT_EQ (rig.host.searchEntries[2].category, "Equaliser");

    // The list is made again only when the selection moved on.
    s.insertBoxes[0].addItem ("extra", 999);
    // The extra item serves as a marker: it survives this refresh because the selection is
    // unchanged, and is gone below once the selection has become 50 and the list is rebuilt.
    s.refreshInsertSlotBox (0);
    EXPECT_GE (s.insertBoxes[0].indexOfItemId (999), 0);

    // A stored Lip Sync Delay is still shown.
    InsertRig::choose (s, 0, 50, false);
    s.refreshInsertSlotBox (0);
    EXPECT_EQ (s.insertBoxes[0].getSelectedId(), 50);
    EXPECT_EQ (s.insertBoxes[0].indexOfItemId (999), -1);
}

TEST (InsertList, GroupedByCategoryAndNoneForAnInstrumentSlot)
{
    InsertRig rig;
    rig.host.grouped = true;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 2, 4, false);
    s.refreshInsertSlotBox (2);
    auto* builtIn = subMenuNamed (*s.insertBoxes[2].getRootMenu(), "Default Plug-In");
    ASSERT_NE (builtIn, nullptr);

    juce::StringArray categories;
    for (juce::PopupMenu::MenuItemIterator it (*builtIn); it.next();)
        if (it.getItem().subMenu != nullptr)
        {
            categories.add (it.getItem().text);
            // Slot 2 holds effect 4, a compressor, so its category alone carries the tick and
            // leads the user to the current choice.
            EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "Dynamics");
        }

    EXPECT_EQ (categories.joinIntoString (","), "Dynamics,Cleanup,Equaliser,Time and space,Modulation,Pitch,Colour,Metering,Utility");
    EXPECT_EQ (itemIds (*subMenuNamed (*builtIn, "Cleanup")), (Ids { 30, 11, 51, 54 }));

    auto& instrument = rig.area.add (Type::instrument, 1);
    instrument.refreshInsertSlotBox (0);
    // The flag tells whether the latest refresh passed the built-in menu to the host, so it is
    // read after each refresh separately.
    EXPECT_FALSE (rig.host.builtInMenuGiven);
    instrument.refreshInsertSlotBox (1);
    EXPECT_TRUE (rig.host.builtInMenuGiven);
}

TEST (InsertList, APluginTheMenusDoNotListGetsAnItem)
{
    InsertRig rig;
    rig.host.visible = false;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, pluginA, false);
    s.refreshInsertSlotBox (0);
    EXPECT_EQ (s.insertBoxes[0].getText(), "plug-in");   // nothing loaded, no kept name

    // Named as it is until the slot has tried it (it may be loading).
    s.addInsertSlotItem (1, unknownPlugin, "Gone");
    EXPECT_EQ (s.insertBoxes[1].getItemText (s.insertBoxes[1].indexOfItemId (unknownPlugin)), "Gone");
    s.addInsertSlotItem (1, 4, "ignored");
    // A built-in effect takes its name from the program and not from the caller, so the text
    // passed for id 4 has no effect.
    EXPECT_EQ (s.insertBoxes[1].getItemText (s.insertBoxes[1].indexOfItemId (4)), "Compressor");
}

TEST (InsertList, TheRowRefreshScrollsOnlyWhenAFurtherSlotIsUsed)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    fill (s, { 3, 1, 1, 1 });
    s.refreshInsertRowCount();
    EXPECT_EQ (s.lastHighestUsedSlot, 0);
    fill (s, { 3, 4, 10, 1 });
    s.refreshInsertRowCount();
    EXPECT_EQ (s.lastHighestUsedSlot, 2);
    EXPECT_EQ (s.insertRowCount(), 4);
    s.removeInsertSlot (0);
    // Slots count from 0. Removing the first of three used slots leaves two, and the removal
    // updates the value itself without a separate refresh.
    EXPECT_EQ (s.lastHighestUsedSlot, 1);
}

} // namespace
} // namespace ondrel::test
