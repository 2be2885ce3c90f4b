/*
 * Checks what picking in an insert row's list and clicking its bypass button do to the strip, to
 * linked strips and to the fake plug-in host. Rows::pick goes the user's way, opening the list
 * before changing the selection, while InsertRig::choose sets a slot up silently. An effect the
 * user picks is recorded and spread to the selected strips; a selection made without opening the
 * list stays on its strip.
 */
#include "InsertTestSupport.h"

#include "MessageLoop.h"
#include "strip/InsertEffectList.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** The insert rig with a modifier provider the test sets. */
struct Rows : InsertRig
{
    // The provider reads mods at each call, so a test can press and release Alt midway. It holds
    // this, so the destructor takes it away before mods dies.
    Rows() { setModifierProvider ([this] { return mods; }); }
    ~Rows() { setModifierProvider (nullptr); }

    /** The user opens slot `slot`'s list and picks `id` in it. */
    static void pick (ChannelStrip& s, int slot, int id)
    {
        auto& box = s.insertBoxes[(size_t) slot];
        // Opening the list marks the next change as the user's; without this call it is neither
        // recorded nor spread.
        s.onInsertListOpening (slot);
        // ComboBox reports 0 for a selected id that has no item, so a missing item is added first.
        if (box.indexOfItemId (id) < 0)
            box.addItem ("entry " + juce::String (id), id);
        box.setSelectedId (id, juce::sendNotificationSync);
    }

    juce::ModifierKeys mods;
};

//==============================================================================
TEST (InsertRowCallbacks, ListCommandsKeepTheSlotAndChangeTheHostsView)
{
    Rows rig;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 1, 4);

    // shown is the chooser's id after the command; view and grouped are the host's state. The rows
    // share one strip and host: the first sets view 1, the second sets it back to 0, the last two
    // leave it there.
    struct Case { int slot; int id; int shown; int view; bool grouped; };
    const Case cases[] = {
        { 0, 0x3FFFFF02, 1, 1, false },   // by category, in an empty slot
        { 1, 0x3FFFFF01, 4, 0, false },   // by manufacturer, over a compressor
        { 1, 0x3FFFFF03, 4, 0, false },   // the grouping: its switch row toggled it already
        { 0, 0x3FFFFF03, 1, 0, false },
    };

    for (const auto& c : cases)
    {
        Rows::pick (s, c.slot, c.id);
        EXPECT_EQ (s.insertBoxes[(size_t) c.slot].getSelectedId(), c.shown) << c.id;
        // The chooser is back on its old id as soon as pick returns; the host is checked after the
        // message loop has run.
        runMessageLoopFor (10);
        EXPECT_EQ (rig.host.menuView, c.view) << c.id;
        EXPECT_EQ (rig.host.grouped, c.grouped) << c.id;
    }

    EXPECT_TRUE (rig.host.recent.empty());
    EXPECT_EQ (InsertRig::types (s), (std::vector<int> { 0, 4, 0, 0 }));
}

TEST (InsertRowCallbacks, ASearchPickIsTheUsersChoice)
{
    Rows rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    auto& inst = rig.area.add (Type::instrument, 1);
    a.setSelected (true);
    b.setSelected (true);

    // The command only opens the search: the chooser returns to 1, the empty slot, and nothing is
    // recorded until onPick is called.
    Rows::pick (a, 0, InsertListIds::searchEffects);
    EXPECT_EQ (rig.host.searches, 1);
    EXPECT_EQ (rig.host.lastSearch.anchor, &a.insertBoxes[0]);
    EXPECT_EQ (rig.host.lastSearch.scope, 2);
    EXPECT_FALSE (rig.host.lastSearch.instrumentSlot);
    EXPECT_EQ (a.insertBoxes[0].getSelectedId(), 1);
    EXPECT_TRUE (rig.host.recent.empty());

    rig.host.lastSearch.onPick (4);
    EXPECT_EQ (a.insertBoxes[0].getSelectedId(), 4);
    EXPECT_EQ (b.insertBoxes[0].getSelectedId(), 4);
    EXPECT_EQ (rig.host.recent, (std::vector<int> { 4 }));

    // The instrument slot searches instruments, the other slots effects.
    Rows::pick (inst, 0, InsertListIds::searchAll);
    EXPECT_TRUE (rig.host.lastSearch.instrumentSlot);
    EXPECT_EQ (rig.host.lastSearch.scope, 0);
    Rows::pick (inst, 1, InsertListIds::searchInstruments);
    // The scope follows the command, the flag follows the slot: searchInstruments in slot 1 gives
    // scope 3 but no instrument slot.
    EXPECT_FALSE (rig.host.lastSearch.instrumentSlot);
    EXPECT_EQ (rig.host.lastSearch.scope, 3);

    // A pick after the strip went does nothing.
    auto pickLater = rig.host.lastSearch.onPick;
    // inst is the last strip added, so this destroys it while the copied callback lives on.
    rig.area.strips.pop_back();
    pickLater (3);
    EXPECT_EQ (rig.host.recent, (std::vector<int> { 4 }));
}

TEST (InsertRowCallbacks, OnlyAUserChoiceIsRecordedAndSpread)
{
    Rows rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    a.setSelected (true);
    b.setSelected (true);

    Rows::pick (a, 0, 3);
    EXPECT_EQ (rig.host.recent, (std::vector<int> { 3 }));
    EXPECT_EQ (b.insertBoxes[0].getSelectedId(), 3);

    // A program's change (a preset, a paste, undo) stays on its strip.
    a.addInsertSlotItem (1, 5, {});
    a.insertBoxes[1].setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (rig.host.recent, (std::vector<int> { 3 }));
    EXPECT_EQ (b.insertBoxes[1].getSelectedId(), 1);

    // The flag is spent by the choice it allowed.
    EXPECT_FALSE (a.userPicked[0]);
}

TEST (InsertRowCallbacks, EmptyingASlotClearsItsBypassAndRememberedEditor)
{
    Rows rig;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, 4);
    s.bypassButtons[0].setToggleState (true, juce::dontSendNotification);
    s.editorSizes[0] = { 300, 200 };
    s.lastInsertId[0] = 4;

    Rows::pick (s, 0, ChannelStrip::emptySlotId);
    EXPECT_FALSE (s.bypassButtons[0].getToggleState());
    EXPECT_EQ (s.editorSizes[0].width, 0);
    EXPECT_EQ (s.lastInsertId[0], 0);
    s.syncInsertSlots();
    EXPECT_FALSE (s.engineChannel.insertBypass[0].load());
}

TEST (InsertRowCallbacks, BypassIsLinkedAndAltSetsEverySlot)
{
    Rows rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    auto& c = rig.area.add (Type::audio, 3);
    for (auto* s : { &a, &b, &c })
        s->groupNumber = 2;
    InsertRig::choose (a, 0, 4);
    InsertRig::choose (b, 0, 4);
    // c is in the same group but holds 3 where a and b hold 4, so a's click does not reach it.
    InsertRig::choose (c, 0, 3);
    InsertRig::choose (a, 2, 5);

    // onBypassClicked acts on the state the button already has, so the test flips it first.
    a.bypassButtons[0].setToggleState (true, juce::dontSendNotification);
    a.onBypassClicked (0);
    EXPECT_TRUE (b.bypassButtons[0].getToggleState());
    EXPECT_FALSE (c.bypassButtons[0].getToggleState());

    // Alt: every slot of this strip that holds an effect.
    rig.mods = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    a.bypassButtons[0].setToggleState (false, juce::dontSendNotification);
    a.onBypassClicked (0);
    a.bypassButtons[2].setToggleState (true, juce::dontSendNotification);
    // Created after the first Alt click, so it collects the second one's announcement alone.
    Announcements said;
    ScopedScreenReader reader (true);
    a.onBypassClicked (2);
    rig.mods = {};

    std::vector<bool> states;
    for (auto& button : a.bypassButtons)
        states.push_back (button.getToggleState());
    // Slots 1 and 3 are empty and stay off. b keeps the bypass of the plain click, as Alt works
    // within one strip.
    EXPECT_EQ (states, (std::vector<bool> { true, false, true, false }));
    EXPECT_TRUE (b.bypassButtons[0].getToggleState());
    EXPECT_EQ (said.texts, juce::StringArray { "All inserts bypassed" });
}

} // namespace
} // namespace ondrel::test
