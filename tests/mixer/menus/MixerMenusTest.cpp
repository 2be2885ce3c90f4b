/*
 * Tests the window title and the File, Edit, View and empty area menus without showing them. A
 * menu is a snapshot of the mixer's state when it is built, so the tests change the state, build
 * again and then look at ids, ticks and enabled items; choices are passed straight to the run
 * methods. A submenu pointer refers into the menu it was found in, so it has to be fetched again
 * after each rebuild.
 */
#include "MenuWalk.h"
#include "MixerTestRig.h"

#include "engine/RoutingIds.h"
#include "mixer/commands/StripCommandServices.h"
#include "strip/StripSelection.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::findItem;
using ondrel::test::findSubMenu;
using ondrel::test::idsOf;

class MixerMenusTest : public test::MixerWindowTest
{
protected:
    // The ASSERT leaves just this helper, not the calling test; it keeps a missing item from being
    // dereferenced.
    void expectEnabled (const juce::PopupMenu& menu, std::initializer_list<std::pair<int, bool>> expected)
    {
        for (const auto& [id, enabled] : expected)
        {
            const auto* item = findItem (menu, id);
            ASSERT_NE (item, nullptr) << id;
            EXPECT_EQ (item->isEnabled, enabled) << "item " << id;
        }
    }

    // The iterator does not descend into submenus, so a submenu has to be passed in itself.
    static juce::Array<int> tickedIds (const juce::PopupMenu& menu)
    {
        juce::Array<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ids.add (it.getItem().itemID);
        return ids;
    }
};

//==============================================================================
TEST_F (MixerMenusTest, TheTitleNamesTheDocumentAndMarksUnsavedChanges)
{
    // Just the last extension is cut, so "Show.final.oqmix" keeps its inner dot. A name whose
    // single dot comes first, such as ".show", stays whole instead of becoming empty.
    const auto folder = tempHome.home();
    struct Case { juce::File file; bool modified; const char* title; };
    const Case cases[] = {
        { {}, false, "Ondrel Quen - Untitled" },
        { folder.getChildFile ("Show.final.oqmix"), false, "Ondrel Quen - Show.final" },
        { folder.getChildFile ("Show.final.oqmix"), true, "Ondrel Quen - Show.final *" },
        { folder.getChildFile (".show"), false, "Ondrel Quen - .show" },
        { folder.getChildFile ("Plain"), true, "Ondrel Quen - Plain *" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::windowTitleFor (c.file, c.modified), c.title);

    mixer->currentFile = folder.getChildFile ("Show.final.oqmix");
    mixer->documentDirty = true;
    mixer->updateWindowTitle();   // no window around the mixer: nothing set or remembered
    EXPECT_TRUE (mixer->lastWindowTitle.isEmpty());

    juce::DocumentWindow window ("Main", juce::Colours::black, 0, false);
    // The window must not own the mixer, which belongs to the fixture; it is detached again below,
    // while both still exist.
    window.setContentNonOwned (mixer.get(), false);
    mixer->updateWindowTitle();
    EXPECT_EQ (window.getName(), "Ondrel Quen - Show.final *");

    mixer->documentDirty = false;
    mixer->updateWindowTitle();
    EXPECT_EQ (window.getName(), "Ondrel Quen - Show.final");
    // The title is remembered now that there was a window to set it on, unlike in the call before
    // the window existed.
    EXPECT_EQ (mixer->lastWindowTitle, "Ondrel Quen - Show.final");
    window.clearContentComponent();
}

//==============================================================================
TEST_F (MixerMenusTest, TheFileMenuListsItsItemsWithPlatformKeysAndOnlyRecentFilesThatExist)
{
    auto menu = mixer->buildFileMenu();
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 201, 202, 203, 204, 208, 209 }));
    EXPECT_EQ (findItem (menu, 201)->shortcutKeyDescription, "Ctrl+N");
    EXPECT_EQ (findItem (menu, 204)->shortcutKeyDescription, "Ctrl+Shift+S");
    EXPECT_EQ (findItem (menu, 209)->shortcutKeyDescription, "Ctrl+Q");

    // The submenu's own item is not among the ids above, so it is looked up by its text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().text == "Open Recent")
        {
            EXPECT_FALSE (it.getItem().isEnabled);   // no recent files yet
        }
    }

    mixer->recentFiles.clear();
    mixer->recentFiles.setMaxNumberOfItems (10);
    const auto folder = tempHome.home();
    for (int i = 9; i >= 0; --i)   // each added file goes to the front: position i holds "Show i"
    {
        const auto file = folder.getChildFile ("Show " + juce::String (i) + ".oqmix");
        // The files have to exist on disk, because the menu leaves out entries whose file is
        // missing.
        ASSERT_TRUE (file.replaceWithText ("{}"));
        mixer->recentFiles.addFile (file);
    }
    ASSERT_EQ (mixer->recentFiles.getNumFiles(), 10);
    for (int gone : { 2, 5, 9 })
        ASSERT_TRUE (mixer->recentFiles.getFile (gone).deleteFile());

    menu = mixer->buildFileMenu();
    const auto* recent = findSubMenu (menu, "Open Recent");
    ASSERT_NE (recent, nullptr);
    // Ids are 1000 plus the position in the stored list, not in the visible menu. Deleting the
    // files at 2, 5 and 9 leaves gaps, and 1003 still means "Show 3"; renumbering would open the
    // wrong file.
    EXPECT_EQ (idsOf (*recent), juce::Array<int> ({ 1000, 1001, 1003, 1004, 1006, 1007, 1008 }));
    EXPECT_EQ (findItem (*recent, 1003)->text, "Show 3.oqmix");
}

//==============================================================================
TEST_F (MixerMenusTest, EditItemsFollowTheSelectionTheClipboardAndTheUndoState)
{
    auto menu = mixer->buildEditMenu();
    // With no selection, no copied strip and an unchanged state, item 6 is the one left enabled.
    expectEnabled (menu, { { 1, false }, { 2, false }, { 3, false }, { 4, false }, { 8, false },
                           { 5, false }, { 6, true }, { 7, false } });

    int clipboardType = -1;
    // The lambda refers to the local variable, so assigning to it later changes what the next
    // built menu sees; -1 stands for nothing copied.
    stripCommandServices().clipboardStripType = [&] { return clipboardType; };
    mixer->strips[0]->setSelected (true);
    menu = mixer->buildEditMenu();
    // The selection alone enables items 3, 5, 7 and 8, but item 4 also waits for a copied strip.
    expectEnabled (menu, { { 3, true }, { 4, false }, { 8, true }, { 5, true }, { 7, true } });

    clipboardType = (int) ChannelStrip::ChannelType::aux;
    menu = mixer->buildEditMenu();
    expectEnabled (menu, { { 4, true } });
    EXPECT_EQ (findItem (menu, 2)->shortcutKeyDescription, "Ctrl+Shift+Z");
    EXPECT_EQ (findItem (menu, 5)->shortcutKeyDescription, "Delete");

    mixer->undoBaseline = juce::var ("something else");   // the live state moved away from the baseline
    EXPECT_TRUE (findItem (mixer->buildEditMenu(), 1)->isEnabled);
}

//==============================================================================
TEST_F (MixerMenusTest, TheViewMenuTicksTheWidthPeakHoldAndStyleInUse)
{
    auto menu = mixer->buildViewMenu();
    const auto* widths = findSubMenu (menu, "Strip Width");
    ASSERT_NE (widths, nullptr);
    EXPECT_EQ (tickedIds (*widths), juce::Array<int> ({ 200 }));
    EXPECT_EQ (findItem (*widths, 200)->text, "Normal (100)");
    EXPECT_EQ (findItem (*widths, 13)->shortcutKeyDescription, "Ctrl+Alt+-");
    EXPECT_EQ (findItem (*widths, 14)->shortcutKeyDescription, "Ctrl+Alt+=");
    EXPECT_EQ (findItem (*widths, 10)->shortcutKeyDescription, "Ctrl+=");
    EXPECT_EQ (idsOf (*widths), juce::Array<int> ({ 152, 164, 176, 188, 200, 216, 234, 256, 280, 10, 11, 12, 13, 14, 15, 16 }));

    setDefaultStripWidth (90);
    // The assignment replaces the menu that widths pointed into, so the pointer is taken from the
    // new one in the same step. Width 90 is none of the presets, and no neighbouring one is ticked
    // in its place.
    widths = findSubMenu (menu = mixer->buildViewMenu(), "Strip Width");
    EXPECT_TRUE (tickedIds (*widths).isEmpty());

    const auto* hold = findSubMenu (menu, "Peak Hold");
    ASSERT_NE (hold, nullptr);
    // Ids are 600 plus the seconds: 610 is "10 seconds", and a hold time of 30 ticks 630.
    EXPECT_EQ (idsOf (*hold), juce::Array<int> ({ 600, 605, 610, 630, 660 }));
    EXPECT_EQ (tickedIds (*hold), juce::Array<int> ({ 600 }));
    EXPECT_EQ (findItem (*hold, 610)->text, "10 seconds");
    peakHoldSeconds() = 30;
    hold = findSubMenu (menu = mixer->buildViewMenu(), "Peak Hold");
    EXPECT_EQ (tickedIds (*hold), juce::Array<int> ({ 630 }));

    const auto* styles = findSubMenu (menu, "Menu Style");
    ASSERT_NE (styles, nullptr);
    EXPECT_EQ (idsOf (*styles), juce::Array<int> ({ 120, 121, 122 }));
    EXPECT_EQ (tickedIds (*styles), juce::Array<int> ({ 122 }));
    EXPECT_EQ (findItem (*styles, 121)->text, "Glass (medium)");
    // Runs the choice as if the item had been clicked; the tick moves from 122 to 120 in the next
    // built menu.
    mixer->runViewMenuChoice (120);
    styles = findSubMenu (menu = mixer->buildViewMenu(), "Menu Style");
    EXPECT_EQ (tickedIds (*styles), juce::Array<int> ({ 120 }));

    const auto* toolbar = findSubMenu (menu, "Toolbar");
    ASSERT_NE (toolbar, nullptr);
    for (juce::PopupMenu::MenuItemIterator it (*toolbar); it.next();)
        EXPECT_FALSE (it.getItem().isSectionHeader);
    EXPECT_NE (findItem (*toolbar, 1999), nullptr);
    EXPECT_NE (findItem (*toolbar, 2001), nullptr);
    // Lists just the top level, so the ids inside the submenus do not appear here.
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 1, 4, 5 }));
}

//==============================================================================
TEST_F (MixerMenusTest, PastingOnTheEmptyAreaWithoutASelectionMakesAChannelOfTheCopiedType)
{
    // With nothing copied the paste item is there but disabled.
    EXPECT_FALSE (findItem (mixer->buildEmptyAreaMenu(), 6)->isEnabled);

    ChannelStrip* pastedOnto = nullptr;
    int selectionPastes = 0;
    auto& services = stripCommandServices();
    services.clipboardStripType = [] { return (int) ChannelStrip::ChannelType::aux; };
    services.pasteChannelOnto = [&] (ChannelStrip& strip) { pastedOnto = &strip; };
    services.pasteChannelToSelection = [&] { ++selectionPastes; };

    const auto menu = mixer->buildEmptyAreaMenu();
    EXPECT_TRUE (findItem (menu, 6)->isEnabled);
    EXPECT_TRUE (findItem (menu, 1)->isEnabled);

    const int before = mixer->strips.size();
    mixer->runEmptyAreaMenuChoice (6);
    // Without a selection the paste first adds a strip of the copied type, then hands that new
    // strip to pasteChannelOnto. The selection paste must not run as well.
    ASSERT_EQ (mixer->strips.size(), before + 1);
    ASSERT_NE (pastedOnto, nullptr);
    EXPECT_EQ (pastedOnto->getType(), ChannelStrip::ChannelType::aux);
    EXPECT_EQ (selectionPastes, 0);

    // Makes strip 0 the one selected strip, whatever the paste before left selected, so that the
    // same choice now takes the other route.
    clearStripSelection();
    mixer->strips[0]->setSelected (true);
    mixer->runEmptyAreaMenuChoice (6);   // with a selection: pasted onto it, no new strip
    EXPECT_EQ (selectionPastes, 1);
    EXPECT_EQ (mixer->strips.size(), before + 1);

    mixer->runEmptyAreaMenuChoice (0);   // dismissed: nothing
    EXPECT_EQ (mixer->strips.size(), before + 1);
}

} // namespace
