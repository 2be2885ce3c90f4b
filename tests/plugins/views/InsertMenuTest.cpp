// The plug-in half of the insert menu, walked item by item.
#include "ViewsTestSupport.h"

#include "MenuWalk.h"
#include "plugins/views/SwitchRow.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** The menu as indented lines: "id text", "> submenu", "# header", "---", "[switch] id
    text"; " *" marks a tick, " (off)" a disabled item. */
void outlineInto (const juce::PopupMenu& menu, const juce::String& indent, juce::StringArray& lines)
{
    // The iterator starts before the first item, so next() has to run before each getItem(). It
    // does not go into submenus by itself; the recursion below does, which is how each level gets
    // its own indent.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const juce::String tick = item.isTicked ? " *" : "";

        // The order of the branches decides what is printed. An item with a component of its own
        // is caught before submenus and plain items, so a switch row shows neither a tick nor "
        // (off)", whatever its item says.
        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.isSectionHeader)
            lines.add (indent + "# " + item.text);
        else if (item.customComponent != nullptr)
            lines.add (indent + "[switch] " + juce::String::toHexString (item.itemID) + " " + item.text);
        else if (item.subMenu != nullptr)
        {
            // A submenu's tick is printed on its title line, and its contents follow two spaces
            // deeper. The tests on ticks and nesting match exactly this text.
            lines.add (indent + "> " + item.text + tick);
            outlineInto (*item.subMenu, indent + "  ", lines);
        }
        else
            lines.add (indent + (item.itemID > 0x3ffffe00 && item.itemID < 0x40000000 ? juce::String::toHexString (item.itemID) : juce::String (item.itemID))
                       + " " + item.text + tick + (item.isEnabled ? "" : " (off)"));
    }
}

juce::String outline (const juce::PopupMenu& menu)
{
    // Joining leaves no newline after the last line. An expected text that ends in "\n" therefore
    // matches only where another line follows.
    juce::StringArray lines;
    outlineInto (menu, {}, lines);
    return lines.joinIntoString ("\n");
}

/** A slot's own part of the menu: "- Empty -" and a small built-in menu (EQ 3, Reverb 5). */
juce::PopupMenu slotMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "- Empty -");
    return menu;
}

// EQ sits at the top level and Reverb one submenu deeper, so a test using id 5 also shows that
// nested built-in items are found. With reverbEnabled false, id 5 is still in the menu but cannot
// be chosen.
juce::PopupMenu builtInMenu (bool reverbEnabled = true)
{
    juce::PopupMenu builtIn;
    builtIn.addItem (3, "EQ");
    juce::PopupMenu space;
    space.addItem (5, "Reverb", reverbEnabled);
    builtIn.addSubMenu ("Time and space", space);
    return builtIn;
}

const juce::PopupMenu* subMenuAt (const juce::PopupMenu& menu, std::initializer_list<const char*> path)
{
    // Follows the titles one level at a time. Once a title is not found the pointer stays null and
    // the remaining titles are skipped, so a broken path gives null instead of a crash. An empty
    // path gives the menu itself.
    const juce::PopupMenu* at = &menu;
    for (const auto* title : path)
        if (at != nullptr)
            at = findSubMenu (*at, title);
    return at;
}

// The descriptions are only data until a test hands them to add(), so each test decides what its
// host knows. The host and the ui come from the base fixture.
class InsertMenuTest : public ViewsHostTest
{
protected:
    // The category text decides the submenu: "Fx|Tools" ends up under Utility, "Fx|Dynamics" under
    // Dynamics and "Instrument|Synth" under Synth. The bool marks an instrument.
    juce::PluginDescription gain = viewsDescription ("Test Gain", "Ondrel Tests", false, "Fx|Tools");
    juce::PluginDescription key = viewsDescription ("Test Key", "Ondrel Tests", false, "Fx|Dynamics");
    juce::PluginDescription synth = viewsDescription ("Test Synth", "Ondrel Tests", true, "Instrument|Synth");

    juce::String menuFor (bool instrument, int current, bool withBuiltIn = true)
    {
        // The slot's own items are there before the ui appends its part, so each outline begins
        // with "1 - Empty -". The id in current is the one to be ticked; tests pass 1 for an empty
        // slot.
        auto menu = slotMenu();
        const auto builtIn = builtInMenu();
        ui->addInsertMenuItems (menu, instrument, withBuiltIn ? &builtIn : nullptr, current);
        return outline (menu);
    }
};

//==============================================================================
TEST_F (InsertMenuTest, WithoutVisiblePlugInsOnlyTheBuiltInMenuAndAHintAreAdded)
{
    // With nothing to offer, the plug-in submenu stays and holds one disabled item with id -1,
    // which tells the user what to do. There is no search item and no sort submenu.
    EXPECT_EQ (menuFor (false, 1), "1 - Empty -\n---\n> Default Plug-In\n  3 EQ\n  > Time and space\n    5 Reverb\n"
                                   "> Plug-In\n  -1 (no plug-ins - open Setup > Plug-Ins to scan) (off)");
    // Without a built-in menu the "Default Plug-In" submenu is left out as well, and the
    // instrument slot has its own title and hint.
    EXPECT_EQ (menuFor (true, 1, false), "1 - Empty -\n---\n> Instrument\n"
                                         "  -1 (no instrument plug-ins - open Setup > Plug-Ins to scan) (off)");

    // A switched-off plug-in is not visible either.
    add ({ gain });
    // The host still knows the plug-in here; being switched off is enough to take the search and
    // sort items away again.
    host->setEnabled (gain, false);
    EXPECT_FALSE (menuFor (false, 1).contains ("Search"));
    EXPECT_FALSE (menuFor (false, 1).contains ("Sort"));
}

TEST_F (InsertMenuTest, WithTheTestPlugInsTheMenuHasSearchRecentBuiltInFormatAndSortParts)
{
    add ({ gain, key, synth });
    // The entry noted last comes first: the plug-in is noted before effect 5, and the expected
    // text lists Reverb above Test Gain.
    host->noteRecent (idOf (gain));
    host->noteRecent (5);
    // The host gives out the plug-in ids, so the expected text is built from them instead of from
    // fixed numbers.
    const auto g = juce::String (idOf (gain)), k = juce::String (idOf (key));

    // Test Gain appears three times under one id: in Recent, in its category and under its
    // manufacturer. Choosing any of them therefore means the same plug-in. The format submenu has
    // a search item of its own, with a different id from the one at the top.
    EXPECT_EQ (menuFor (false, 1),
               "1 - Empty -\n---\n"
               "3fffff00 Search All Plug-Ins\n"
               "# Recent\n5 Reverb\n" + g + " Test Gain\n---\n"
               "> Default Plug-In\n  3 EQ\n  > Time and space\n    5 Reverb\n"
               "> VST3 Plug-In\n"
               "  3fffff06 Search VST3\n  ---\n"
               "  > Dynamics\n    " + k + " Test Key\n"
               "  > Utility\n    " + g + " Test Gain\n"
               "  ---\n"
               "  > By manufacturer\n    > Ondrel Tests\n      " + g + " Test Gain\n      " + k + " Test Key\n"
               "---\n"
               "> Sort plug-ins\n"
               "  [switch] 3fffff02 By category (Dynamics, EQ, Reverb ...)\n"
               "  [switch] 3fffff01 By manufacturer\n"
               "  ---\n"
               "  [switch] 3fffff03 Group built-in effects by category");

    // In the manufacturer view the category view is the inner one.
    host->setMenuView (0);
    auto menu = slotMenu();
    const auto builtIn = builtInMenu();
    ui->addInsertMenuItems (menu, false, &builtIn, 1);
    const auto* vst3 = findSubMenu (menu, "VST3 Plug-In");
    ASSERT_NE (vst3, nullptr);
    EXPECT_NE (findSubMenu (*vst3, "Ondrel Tests"), nullptr);
    // View 0 swaps the two levels: manufacturers sit directly in the format submenu, and the
    // categories move into "By category". The check below makes sure that the old inner submenu is
    // gone and not merely joined by the new one.
    EXPECT_NE (subMenuAt (*vst3, { "By category", "Utility" }), nullptr);
    EXPECT_EQ (findSubMenu (*vst3, "By manufacturer"), nullptr);
}

TEST_F (InsertMenuTest, AnInstrumentSlotListsInstrumentsOnlyWithoutBuiltInEffects)
{
    // Effects and an instrument are added, and both kinds are noted as recent. The single Recent
    // line expected below thus shows that Test Gain and effect 5 were filtered out, not that they
    // were never there.
    add ({ gain, key, synth });
    host->noteRecent (idOf (gain));
    host->noteRecent (idOf (synth));
    host->noteRecent (5);
    const auto s = juce::String (idOf (synth));

    // The sort submenu ends after the two view switches: without built-in effects in the menu
    // there is no row for grouping them.
    EXPECT_EQ (menuFor (true, 1, false),
               "1 - Empty -\n---\n"
               "3fffff00 Search Instrument\n"
               "# Recent\n" + s + " Test Synth\n---\n"
               "> VST3 Instrument\n"
               "  3fffff06 Search VST3\n  ---\n"
               "  > Synth\n    " + s + " Test Synth\n"
               "  ---\n"
               "  > By manufacturer\n    > Ondrel Tests\n      " + s + " Test Synth\n"
               "---\n"
               "> Sort plug-ins\n"
               "  [switch] 3fffff02 By category (Dynamics, EQ, Reverb ...)\n"
               "  [switch] 3fffff01 By manufacturer");
}

struct RecentRow
{
    const char* what;
    juce::StringArray keys;   // set after adding; "$gain" stands for Test Gain's key
    bool reverbEnabled;
    bool withBuiltIn;
    const char* expected;     // the Recent lines, "" when the section is missing
};

TEST_F (InsertMenuTest, RecentEntriesThatCannotBeInsertedHereAreSkipped)
{
    add ({ gain, synth });
    // A recent key is "p:" and the identifier string for a plug-in, or "b:" and the item id for a
    // built-in effect.
    const auto gainKey = "p:" + gain.createIdentifierString();
    const auto g = juce::String (idOf (gain));

    // The keys are listed newest first. In the fourth row Reverb (5) is disabled in the built-in
    // menu, so of "b:5" and "b:3" only "3 EQ" remains.
    const RecentRow rows[] = {
        { "a plug-in and a built-in effect", { "b:5", gainKey }, true, true, "5 Reverb\n$g Test Gain" },
        { "an instrument in an effect slot", { "p:" + synth.createIdentifierString() }, true, true, "" },
        { "an unknown plug-in", { "p:VST3-Nothing-1-2" }, true, true, "" },
        { "a built-in effect disabled in the menu", { "b:5", "b:3" }, false, true, "3 EQ" },
        { "built-in effects without a built-in menu", { "b:5", gainKey }, true, false, "$g Test Gain" },
        { "a built-in key without digits", { "b:abc" }, true, true, "" },
    };

    for (const auto& row : rows)
    {
        // The row's keys go into a copy of the preferences and reach the second host through the
        // file, so the file has to be written before that host loads.
        PluginPrefs prefs = host->prefs();
        prefs.recent = row.keys;
        ASSERT_TRUE (prefs.toXml()->writeTo (host->prefsFile()));

        PluginHost reread { PluginHost::Options() };
        reread.ensureLoaded();
        // Loading keeps even the keys that cannot be used. They are dropped later, when the menu
        // is built, because that depends on the slot and on the built-in menu.
        ASSERT_EQ (reread.recentKeys(), row.keys) << row.what;

        auto menu = slotMenu();
        const auto builtIn = builtInMenu (row.reverbEnabled);
        PluginHostUi (reread).addInsertMenuItems (menu, false, row.withBuiltIn ? &builtIn : nullptr, 1);
        const auto text = outline (menu);
        const juce::String expected (row.expected);

        // Nothing usable means no heading either, so there is no section to cut out and the
        // comparison below is skipped.
        if (expected.isEmpty())
        {
            EXPECT_FALSE (text.contains ("# Recent")) << row.what << "\n" << text;
            continue;
        }

        // The heading and its newline are 9 characters. In a menu that opens like the long one
        // above, the heading is at 45 and the entries start at 54; they end before the next
        // separator. A missing heading gives -1 + 9 = 8, and the comparison then fails with the
        // outline printed.
        const auto start = text.indexOf ("# Recent\n") + 9;
        const auto end = text.indexOf (start, "\n---");
        EXPECT_EQ (text.substring (start, end), expected.replace ("$g", g)) << row.what << "\n" << text;
    }

    // A disabled plug-in leaves the recent list too.
    host->noteRecent (idOf (gain));
    // The plug-in was noted while still enabled, so the missing heading is due to switching it
    // off.
    host->setEnabled (gain, false);
    host->setEnabled (synth, false);
    EXPECT_FALSE (menuFor (false, 1).contains ("# Recent"));
}

TEST_F (InsertMenuTest, TheSameMakerAndNameTwiceShowsTheFormatInRecentOnly)
{
    auto first = viewsDescription ("Twin", "Maker", false, "Fx|Reverb");
    auto second = first;
    second.fileOrIdentifier = "/elsewhere/Twin.vst3";
    // The other file and uid make this a plug-in of its own; an exact copy would count as a
    // duplicate in the list. The size check below confirms that both are there before the names
    // are compared.
    second.uniqueId = second.deprecatedUid = 77;
    add ({ first, second });
    ASSERT_EQ (host->visibleEffectIds().size(), 2u);
    host->noteRecent (idOf (first));

    const auto text = menuFor (false, 1);
    EXPECT_TRUE (text.contains ("# Recent\n" + juce::String (idOf (first)) + " Twin (VST3)\n")) << text;
    // Equal first and last positions mean one occurrence. Both would also be equal at -1, but the
    // check above has already found the text.
    EXPECT_EQ (text.indexOf ("(VST3)"), text.lastIndexOf ("(VST3)")) << text;
    // Four spaces put the line inside a category of the format submenu, and the newline straight
    // after the name rules out a format suffix.
    EXPECT_TRUE (text.contains ("    " + juce::String (idOf (second)) + " Twin\n")) << text;
}

TEST_F (InsertMenuTest, APlugInWithoutMakerIsUnderOtherAndOwnCategoriesFollowTheFixedOnes)
{
    auto anonymous = viewsDescription ("Nameless", "", false, "Fx|Delay");
    auto own = viewsDescription ("Odd One", "Zed", false, "Fx|Reverb");
    auto named = viewsDescription ("Comp", "Acme", false, "Fx|Dynamics");
    add ({ anonymous, own, named });
    // The name sorts before "Delay" on purpose: only then does its place after "Dynamics" show
    // that own categories follow the fixed ones and are not sorted in among them.
    host->setCategory (own, "Aardvark Effects");

    auto menu = slotMenu();
    ui->addInsertMenuItems (menu, false, nullptr, 1);
    const auto* vst3 = findSubMenu (menu, "VST3 Plug-In");
    ASSERT_NE (vst3, nullptr);

    juce::StringArray categoryTitles;
    // Only submenus are collected, which passes over the search item and the separators.
    for (juce::PopupMenu::MenuItemIterator it (*vst3); it.next();)
        if (it.getItem().subMenu != nullptr)
            categoryTitles.add (it.getItem().text);
    EXPECT_EQ (categoryTitles.joinIntoString (","), "Delay,Dynamics,Aardvark Effects,By manufacturer");

    const auto* makers = findSubMenu (*vst3, "By manufacturer");
    ASSERT_NE (makers, nullptr);
    juce::StringArray makerTitles;
    for (juce::PopupMenu::MenuItemIterator it (*makers); it.next();)
        makerTitles.add (it.getItem().text);
    // "Other" is sorted by its letters like a manufacturer's name and does not go to the end.
    EXPECT_EQ (makerTitles.joinIntoString (","), "Acme,Other,Zed");
    EXPECT_NE (findItem (*findSubMenu (*makers, "Other"), idOf (anonymous)), nullptr);
}

TEST_F (InsertMenuTest, TheCurrentPlugInTicksItsFormatViewAndGroupSubmenus)
{
    add ({ gain, key });
    const int current = idOf (gain);

    auto menu = slotMenu();
    const auto builtIn = builtInMenu();
    ui->addInsertMenuItems (menu, false, &builtIn, current);
    const auto text = outline (menu);

    EXPECT_TRUE (text.contains ("> VST3 Plug-In *")) << text;
    // The tick is expected on every level that leads to the plug-in, and on the plug-in itself.
    EXPECT_TRUE (text.contains ("  > Utility *\n    " + juce::String (current) + " Test Gain *")) << text;
    // The newline directly after the title is what proves that there is no tick.
    EXPECT_TRUE (text.contains ("  > Dynamics\n")) << text;
    EXPECT_TRUE (text.contains ("  > By manufacturer *\n    > Ondrel Tests *")) << text;
    EXPECT_TRUE (text.contains ("> Default Plug-In\n")) << text;

    // A built-in effect in the slot ticks the built-in submenu instead.
    EXPECT_TRUE (menuFor (false, 5).contains ("> Default Plug-In *\n"));
    EXPECT_TRUE (menuFor (false, 5).contains ("> VST3 Plug-In\n"));
}

TEST_F (InsertMenuTest, TheSwitchRowsSetTheViewAndTheGroupingAtOnce)
{
    add ({ gain });
    auto menu = slotMenu();
    const auto builtIn = builtInMenu();
    ui->addInsertMenuItems (menu, false, &builtIn, 1);
    const auto* sort = findSubMenu (menu, "Sort plug-ins");
    ASSERT_NE (sort, nullptr);

    // The menu item owns its row, so the pointer is good only while the menu above lives. An
    // unknown id, or a component of another class, gives null.
    const auto rowOf = [sort] (int id) -> SwitchRow*
    {
        for (juce::PopupMenu::MenuItemIterator it (*sort); it.next();)
            if (it.getItem().itemID == id)
                return dynamic_cast<SwitchRow*> (it.getItem().customComponent.get());
        return nullptr;
    };

    auto* byCategory = rowOf (PluginHostUi::byCategoryId);
    auto* byMaker = rowOf (PluginHostUi::byManufacturerId);
    auto* grouping = rowOf (PluginHostUi::groupBuiltInId);
    ASSERT_TRUE (byCategory != nullptr && byMaker != nullptr && grouping != nullptr);
    EXPECT_TRUE (byCategory->isSwitchedOn());
    EXPECT_FALSE (byMaker->isSwitchedOn());
    EXPECT_TRUE (grouping->isSwitchedOn());

    // The category row is never clicked. It is watched below to see that it follows the
    // manufacturer row.
    for (auto* row : { byMaker, grouping })
    {
        // No menu window shows these rows, so they have no size until they are given one here for
        // the click at 20, 10.
        row->setBounds (0, 0, 200, SwitchRow::rowHeight);
        const auto where = juce::Point<float> (20.0f, 10.0f);
        // Mouse down and mouse up share one position, with one click and no drag, so the row sees
        // a plain click.
        row->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, {}, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), where,
                                        juce::Time::getCurrentTime(), 1, false));
    }

    EXPECT_EQ (host->menuView(), 0);
    EXPECT_FALSE (host->groupBuiltIn());
    // The two view rows work as a pair: switching one on switches the other off.
    EXPECT_FALSE (byCategory->isSwitchedOn());
    EXPECT_TRUE (byMaker->isSwitchedOn());

    // Saved with the preferences.
    PluginHost reread { PluginHost::Options() };
    // A second host has to find both choices although no message loop has run since the clicks.
    reread.ensureLoaded();
    EXPECT_EQ (reread.menuView(), 0);
    EXPECT_FALSE (reread.groupBuiltIn());
}

} // namespace
} // namespace ondrel::test
