/*
 * Checks the fader, section, slot and meter menus in two halves: the items a build function
 * returns, flattened by itemsOf(), and the effect of feeding an item's id to the matching result
 * function, so no menu has to be shown. Menus supplies the strips and resets the shared clipboards
 * and routing defaults around each test. Its learn recorder notes which controls had learn items
 * built or handled, and the spoken announcements are compared as whole lists, which also catches
 * extra ones.
 */
#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/widgets/PanKnob.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripMenus.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
    bool operator== (const Item& o) const { return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked; }
};

// GoogleTest finds this through the argument's namespace and uses it for failed comparisons, so a
// disabled item reads "3 Paste Value off" instead of raw bytes.
void PrintTo (const Item& i, std::ostream* os) { *os << i.id << " " << i.text << (i.enabled ? "" : " off") << (i.ticked ? " ticked" : ""); }

/** The items of a menu: headers as id 0, separators left out. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& i = it.getItem();
        // Headers stay in the list and separators do not, so an index used by the tests counts
        // headers: in the fader menu 0 is the header and 3 is Paste Value.
        if (! i.isSeparator)
            items.push_back ({ i.isSectionHeader ? 0 : i.itemID, i.text, i.isEnabled, i.isTicked });
    }
    return items;
}

/** Strips with the routing defaults, clean clipboards and the learn recorder. */
struct Menus : StripArea
{
    Menus()
    {
        resetRoutingDefaults();
        sectionClipboard() = {};
        faderValueClipboard() = {};
        // The provider captures `this` and outlives the constructor, which is why the destructor
        // has to take it out again.
        setModifierProvider ([this] { return mods; });
    }

    ~Menus()
    {
        // Strips must go before anything else. Members of Menus are destroyed ahead of the
        // StripArea base, so without this line the strips would outlive `learn` and `mods`.
        strips.clear();
        setModifierProvider (nullptr);
        resetRoutingDefaults();
    }

    LearnRecorder learn;
    juce::ModifierKeys mods;
};

//==============================================================================
TEST (StripMenus, TheFaderMenuCopiesAndPastesOneStripsValue)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    auto& b = m.add (Type::audio, 2);
    auto& c = m.add (Type::audio, 3);
    b.groupNumber = c.groupNumber = 1;

    EXPECT_EQ (itemsOf (a.buildFaderMenu()), (std::vector<Item> { { 0, "Fader", true, false },
                                                                   { 1, "Reset to 0 dB", true, false },
                                                                   { 2, "Copy Value", true, false },
                                                                   { 3, "Paste Value", false, false },
                                                                   { 10, "Learn", true, false } }));
    // One build leaves one entry. The check has to stand before the later builds, which would add
    // their own.
    EXPECT_EQ (m.learn.builtFor, juce::StringArray { "0:1/fader" });

    a.fader.setValue (-7.5, juce::dontSendNotification);
    a.onFaderMenuResult (2);
    // The copied value is shared between strips, so a copy made on `a` enables Paste Value in the
    // menu of `b`.
    EXPECT_TRUE (itemsOf (b.buildFaderMenu())[3].enabled);
    b.fader.setValue (3.0, juce::dontSendNotification);
    b.onFaderMenuResult (3);
    EXPECT_DOUBLE_EQ (b.fader.getValue(), -7.5);
    EXPECT_DOUBLE_EQ (c.fader.getValue(), 0.0);   // the group does not follow
    b.onFaderMenuResult (1);
    EXPECT_DOUBLE_EQ (b.fader.getValue(), 0.0);

    // A learn item goes to the learn services; the armed state shows in the value box.
    stripLearnHooks().handleMenuResult = [] (const juce::String&, int chosen, int base, std::function<void (bool)> armed)
    {
        if (armed)
            armed (chosen == base);
        return true;
    };
    a.onFaderMenuResult (10);
    EXPECT_TRUE (a.faderValueBox.isLearning());
}

// The menu belongs to a section's caption row, not to its whole area. For the output section,
// offset 15 still hits and offset 16 misses, so the row is 16 px high; the fader caption is inset,
// so the section's corner misses and 4 px further in hits.
TEST (StripMenus, SectionsAreFoundByTheirCaptionRows)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    auto& master = m.add (Type::master, 1);

    const auto& r = a.areas;
    EXPECT_EQ (a.sectionAtPoint (r.fader.getPosition() + juce::Point<int> (4, 4)), 0);
    EXPECT_EQ (a.sectionAtPoint (r.pan.getPosition()), 1);
    EXPECT_EQ (a.sectionAtPoint (r.output.getPosition() + juce::Point<int> (10, 15)), 2);
    EXPECT_EQ (a.sectionAtPoint (r.sends.getPosition()), 3);
    EXPECT_EQ (a.sectionAtPoint (r.insert.getPosition()), 4);
    EXPECT_EQ (a.sectionAtPoint (r.input.getPosition()), 5);
    EXPECT_EQ (a.sectionAtPoint (r.filter.getPosition()), 6);
    EXPECT_EQ (a.sectionAtPoint (r.output.getPosition() + juce::Point<int> (10, 16)), -1);   // below the caption
    EXPECT_EQ (a.sectionAtPoint (r.fader.getPosition()), -1);
    // Only 5 is ruled out, because the point may fall on a section that the master does have.
    EXPECT_NE (master.sectionAtPoint (master.areas.input.getPosition()), 5);   // no input section

    EXPECT_EQ (sectionName (4), "Insert");
    // Section numbers run from 0 to 6; a number outside gives an empty name or an empty key list
    // instead of an error.
    EXPECT_EQ (sectionName (7), "");
    EXPECT_TRUE (sectionKeys (-1).isEmpty());
}

TEST (StripMenus, PasteReachesTheSelectionAndOnlyItsSection)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    auto& b = m.add (Type::audio, 2);
    auto& c = m.add (Type::audio, 3);
    auto& alone = m.add (Type::audio, 4);
    // Id 1 is the empty choice. Used and empty slots alternate, so a paste that closed the gaps
    // would put bus 3 in the wrong slot.
    const std::array<int, 4> sends { sendIdForBus (1), 1, sendIdForBus (3), 1 };
    rebuildSendBoxes (a, &sends, false);
    a.sendKnobs[0].setValue (-6.0f);
    a.prePostButtons[2].setToggleState (true, juce::dontSendNotification);
    a.sendKnobs[2].setMuted (true);
    // These two values lie outside the sends section and differ from the defaults, so a paste that
    // carried more than the sends would overwrite them.
    b.fader.setValue (-12.0, juce::dontSendNotification);
    c.panKnob.setPan (30.0f);
    Announcements said;
    ScopedScreenReader reader (true);

    EXPECT_FALSE (itemsOf (a.buildSectionMenu (3))[3].enabled);
    a.onSectionMenuResult (3, 2);
    // The clipboard remembers which section it came from: Paste is offered for Sends (3) and stays
    // disabled for Insert (4).
    EXPECT_TRUE (itemsOf (b.buildSectionMenu (3))[3].enabled);
    EXPECT_FALSE (itemsOf (b.buildSectionMenu (4))[3].enabled);

    for (auto* s : { &a, &b, &c })
        s->setSelected (true);
    // The paste is started on `b`, not on the strip that was copied, and still reaches the other
    // selected strips; `alone` is outside the selection and keeps its empty slot.
    b.onSectionMenuResult (3, 3);

    for (auto* s : { &b, &c })
    {
        EXPECT_EQ (s->sendBoxes[0].getSelectedId(), sendIdForBus (1));
        EXPECT_EQ (s->sendBoxes[2].getSelectedId(), sendIdForBus (3));
        EXPECT_FLOAT_EQ (s->sendKnobs[0].getValue(), -6.0f);
        EXPECT_TRUE (s->prePostButtons[2].getToggleState());
        EXPECT_TRUE (s->sendKnobs[2].isMuted());
    }
    EXPECT_DOUBLE_EQ (b.fader.getValue(), -12.0);
    EXPECT_FLOAT_EQ (c.panKnob.getPan(), 30.0f);
    EXPECT_EQ (alone.sendBoxes[0].getSelectedId(), 1);
    // Three strips take the paste, yet it is announced once.
    EXPECT_EQ (said.texts, (juce::StringArray { "Sends copied", "Sends pasted" }));
}

TEST (StripMenus, ResetsKeepThePanModeAndGiveMastersTheirOutput)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    auto& master = m.add (Type::master, 1);

    // A mode other than the plain one is set first, so that a reset which rebuilt the whole knob
    // would be noticed. Only pan and width go back, to 0 and 100.
    a.panKnob.setMode (PanKnob::stereoPan);
    a.panKnob.setPan (40.0f);
    a.panKnob.setWidth (30.0f);
    a.resetSection (1);
    EXPECT_EQ (a.panKnob.getMode(), PanKnob::stereoPan);
    EXPECT_FLOAT_EQ (a.panKnob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (a.panKnob.getStereoWidth(), 100.0f);

    buildRoutingCandidates (a, 0, destinationIdForOutputPair (2), false);
    a.outputExtra[0] = destinationIdForOutputPair (3);
    a.resetSection (2);
    EXPECT_EQ (a.outputBox.getSelectedId(), 1);
    // The reset also clears the additional destinations, not just the one shown in the box.
    EXPECT_EQ (a.outputExtra[0], 0);

    // Default and current output are different pairs, so a reset that left the master alone would
    // fail. An audio strip falls back to id 1, a master to this shared default.
    defaultMasterOutput() = destinationIdForOutputPair (2);
    buildRoutingCandidates (master, 0, destinationIdForOutputPair (3), false);
    master.resetSection (2);
    EXPECT_EQ (master.outputBox.getSelectedId(), destinationIdForOutputPair (2));
}

//==============================================================================
TEST (StripMenus, SlotMenusBypassMuteAndLearnTheirSlot)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    Announcements said;
    ScopedScreenReader reader (true);

    // A slot without an effect has no menu at all, so nothing is registered for learning either.
    EXPECT_TRUE (itemsOf (a.buildInsertSlotMenu (0)).empty());
    a.addInsertSlotItem (0, 4, {});
    a.insertBoxes[0].setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (itemsOf (a.buildInsertSlotMenu (0)), (std::vector<Item> { { 0, "Insert 1", true, false },
                                                                        { 1, "Bypass (mute this effect)", true, false },
                                                                        { 0, "MIDI / Key Learn of the bypass", true, false },
                                                                        { 20, "Learn", true, false } }));
    // Result 1 toggles: the first call bypasses and ticks the item, the second makes the effect
    // active again.
    a.onInsertSlotMenuResult (0, 1);
    EXPECT_TRUE (itemsOf (a.buildInsertSlotMenu (0))[1].ticked);
    a.onInsertSlotMenuResult (0, 1);
    EXPECT_FALSE (a.bypassButtons[0].getToggleState());
    a.onInsertSlotMenuResult (0, 20);

    const std::array<int, 4> sends { 1, 1, 1, sendIdForBus (3) };
    rebuildSendBoxes (a, &sends, false);
    EXPECT_TRUE (itemsOf (a.buildSendSlotMenu (0)).empty());
    const auto items = itemsOf (a.buildSendSlotMenu (3));
    // Slots are numbered from 0 in code and from 1 for the user, so slot 3 reads "Send 4".
    EXPECT_EQ (items.front().text, "Send 4");
    EXPECT_EQ (items.back(), (Item { 2, "Port name...", true, false }));
    a.onSendSlotMenuResult (3, 1);
    EXPECT_TRUE (a.sendKnobs[3].isMuted());
    EXPECT_TRUE (itemsOf (a.buildSendSlotMenu (3))[1].ticked);
    a.onSendSlotMenuResult (3, 20);

    // Entries follow the builds and results above: two builds for insert 0 and two for send 3, one
    // handled result 20 for each. The menus of empty slots left no entry.
    EXPECT_EQ (m.learn.builtFor, (juce::StringArray { "0:1/bypass0", "0:1/bypass0", "0:1/sendmute3", "0:1/sendmute3" }));
    EXPECT_EQ (m.learn.handledFor, (juce::StringArray { "0:1/bypass0", "0:1/sendmute3" }));
    EXPECT_EQ (said.texts, (juce::StringArray { "Insert 1 bypassed", "Insert 1 active", "Send 4 muted" }));

    // Hardware pairs have a port name too.
    const std::array<int, 4> pair { sendIdForOutputPair (5), 1, 1, 1 };
    rebuildSendBoxes (a, &pair, false);
    EXPECT_EQ (itemsOf (a.buildSendSlotMenu (0)).back().id, 2);
}

TEST (StripMenus, TheMeterSourceReachesItsCompanions)
{
    Menus m;
    auto& a = m.add (Type::audio, 1);
    auto& b = m.add (Type::audio, 2);
    auto& c = m.add (Type::audio, 3);
    a.setSelected (true);
    b.setSelected (true);
    Announcements said;
    ScopedScreenReader reader (true);
    auto sources = [&] { return std::vector<int> { a.meterSource, b.meterSource, c.meterSource }; };

    EXPECT_EQ (itemsOf (a.buildMeterMenu (true, false)).front().text, "Meter Source (all channels)");
    EXPECT_EQ (itemsOf (a.buildMeterMenu (false, true)).front().text, "Meter Source (selected channels)");
    const auto plain = itemsOf (c.buildMeterMenu (false, false));
    EXPECT_EQ (plain.front().text, "Meter Source");
    // The tick matches the current source: after the header at index 0, item n stands for source n
    // - 1, so index 3 is source 2, post fader.
    EXPECT_TRUE (plain[3].ticked);

    // The flags choose the reach: the second one covers the selected strips, so `c` keeps 2; the
    // first covers all channels; with neither set, only the strip itself changes, even while
    // others are selected.
    a.onMeterMenuResult (false, true, 1);
    EXPECT_EQ (sources(), (std::vector<int> { 0, 0, 2 }));
    a.onMeterMenuResult (true, false, 2);
    EXPECT_EQ (sources(), (std::vector<int> { 1, 1, 1 }));
    c.onMeterMenuResult (false, false, 3);
    c.onMeterMenuResult (false, false, 3);
    EXPECT_EQ (sources(), (std::vector<int> { 1, 1, 2 }));
    a.onMeterMenuResult (false, false, 4);
    // Five results give four texts: choosing the same source again is announced again, while item
    // 4 is not a source and says nothing.
    EXPECT_EQ (said.texts, (juce::StringArray { "Meter source input, selected channels", "Meter source pre fader, all channels",
                                                "Meter source post fader", "Meter source post fader" }));

    a.heldPeak = -3.0f;
    a.peakHoldTicks = 12;
    a.resetPeakHold();
    // The held peak falls back to -100, which the label shows as "-inf", and the hold counter is
    // cleared along with it.
    EXPECT_FLOAT_EQ (a.heldPeak, -100.0f);
    EXPECT_EQ (a.peakHoldTicks, 0);
    EXPECT_EQ (a.peakLabel.getText(), "-inf");
}

} // namespace
} // namespace ondrel::test
