/*
 * Lays out a whole mixer window without an audio device and checks where the toolbar sections
 * land, how menu results move or hide them, and what is written to the settings. A test calls
 * make, sends numbers to handleToolbarMenuResult as if a menu item had been picked, then reads
 * component bounds through barOrder and saved text through stored. Settings that should be read at
 * start must be written before make. The order of allKeys matters throughout, since a key's index
 * gives both its section and its menu numbers.
 */
#include "MixerTestRig.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

// A section at index i owns the menu results 2000 + 4 * i (hidden), + 1 (top bar) and + 2 (bottom
// bar). Tempo is at index 8, so 2033 sends it to the top. Reordering this list breaks firstItem
// and the numbers used below.
const juce::StringArray allKeys { "undo", "channels", "scenes", "pads", "ducking", "transpose", "cpu", "status", "tempo", "retro" };

class ToolbarLayoutTest : public MixerTest
{
protected:
    // The timer is stopped so that its callback cannot alter the toolbar between two checks.
    // Setting the size is what lays the window out.
    void make (int width = 1400)
    {
        mixer = makeMixerWithoutDevice();
        mixer->stopTimer();
        mixer->setSize (width, 800);
    }

    void TearDown() override
    {
        // Fixture members are destroyed after TearDown has returned, so without this reset the
        // mixer would outlive what the base class tears down.
        mixer.reset();
        MixerTest::TearDown();
    }

    /** The first item of each section, by key. */
    juce::Component& firstItem (const juce::String& key) { return *mixer->toolbarSectionItems (allKeys.indexOf (key))[0]; }

    /** The sections in one bar, left to right. */
    juce::StringArray barOrder (bool top)
    {
        std::vector<std::pair<int, juce::String>> placed;
        for (const auto& key : allKeys)
        {
            auto& item = firstItem (key);
            // The top bar is 32 px high, so a y below 32 means top and anything else bottom. One
            // item stands for its whole section, and hidden sections are left out of both bars.
            if (item.isVisible() && (item.getY() < 32) == top)
                placed.emplace_back (item.getX(), key);
        }
        // Pairs sort by x first, which turns the key order of the loop into the order on screen.
        std::sort (placed.begin(), placed.end());

        juce::StringArray keys;
        for (const auto& entry : placed)
            keys.add (entry.second);
        return keys;
    }

    juce::String stored (const char* key) { return storedSettings()->getValue (key); }

    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (ToolbarLayoutTest, TheFixedItemsAndTheFirstSectionsSitAtTheirPlaces)
{
    make();

    EXPECT_EQ (mixer->titleLabel.getBounds(), juce::Rectangle<int> (6, 5, 96, 22));
    std::vector<int> menuXs;
    for (auto* b : { &mixer->fileButton, &mixer->editButton, &mixer->viewButton, &mixer->setupButton,
                     &mixer->helpButton, &mixer->aboutButton })
    {
        menuXs.push_back (b->getX());
        EXPECT_EQ (b->getWidth(), 46);
        EXPECT_EQ (b->getY(), 5);
    }
    EXPECT_EQ (menuXs, (std::vector<int> { 110, 156, 202, 248, 294, 340 }));
    // The right edge is 1368 + 26 = 1394, which leaves the same 6 px margin as on the left.
    EXPECT_EQ (mixer->helpTipsButton.getBounds(), juce::Rectangle<int> (1368, 5, 26, 22));

    // The sections start at 394, each item and gap in turn.
    EXPECT_EQ (mixer->undoButton.getBounds(), juce::Rectangle<int> (394, 5, 30, 22));
    // Items of one section are 2 px apart (394 + 30 + 2 = 426), sections 8 px (426 + 30 + 8 =
    // 464).
    EXPECT_EQ (mixer->redoButton.getX(), 426);
    EXPECT_EQ (mixer->deleteChannelButton.getX(), 464);
    EXPECT_EQ (mixer->addChannelButton.getX(), 500);
    EXPECT_EQ (mixer->scenePrevButton.getX(), 542);
    EXPECT_EQ (mixer->sceneBox.getBounds(), juce::Rectangle<int> (564, 5, 150, 22));
    // The x is blanked out, so just the size and the y of 1 are held here.
    EXPECT_EQ (mixer->cpuMeter.getBounds().withX (0), juce::Rectangle<int> (0, 1, 76, 30));

    // The bottom bar, 28 high at the bottom, from x 6; the strip area between the bars.
    EXPECT_EQ (mixer->midiActivityLabel.getBounds(), juce::Rectangle<int> (6, 774, 40, 24));
    EXPECT_EQ (mixer->sampleRateIndicator.getX(), 52);
    EXPECT_EQ (mixer->statusLabel.getBounds(), juce::Rectangle<int> (112, 774, 170, 24));
    // Items are centred in the bar, which starts at 800 - 28 = 772: a 24 px label sits at 774, a
    // 22 px button at 775.
    EXPECT_EQ (mixer->tapButton.getBounds(), juce::Rectangle<int> (290, 775, 38, 22));
    EXPECT_EQ (mixer->viewport.getBounds(), juce::Rectangle<int> (0, 32, 1400, 740));
}

TEST_F (ToolbarLayoutTest, TheDefaultBarsAndMovingSectionsBetweenThem)
{
    make();
    EXPECT_EQ (barOrder (true), juce::StringArray ({ "undo", "channels", "scenes", "pads", "ducking", "transpose", "cpu" }));
    EXPECT_EQ (barOrder (false), juce::StringArray ({ "status", "tempo", "retro" }));

    mixer->handleToolbarMenuResult (2002);        // undo: bottom bar
    // Undo comes first in allKeys but lands last here: the bottom bar follows its stored list, and
    // a section moved down is added at the end.
    EXPECT_EQ (barOrder (false), juce::StringArray ({ "status", "tempo", "retro", "undo" }));
    EXPECT_EQ (mixer->deleteChannelButton.getX(), 394);

    mixer->handleToolbarMenuResult (2000 + 4 * 8 + 1);   // tempo: top bar
    EXPECT_EQ (barOrder (true), juce::StringArray ({ "channels", "scenes", "pads", "ducking", "transpose", "cpu", "tempo" }));
    EXPECT_EQ (barOrder (false), juce::StringArray ({ "status", "retro", "undo" }));
    EXPECT_EQ (stored ("toolbarBottom"), "status,retro,undo");
    EXPECT_EQ (stored ("toolbarHidden"), "none");

    mixer->handleToolbarMenuResult (2000 + 4 * 4);        // ducking: hidden
    EXPECT_FALSE (mixer->duckingButton.isVisible());
    // The word "none" stays in the list as an entry that matches no section, and the new key is
    // put after it.
    EXPECT_EQ (stored ("toolbarHidden"), "none,ducking");

    // Results that name no item change nothing.
    for (int result : { 2003, 2040, 1996, 2000 + 4 * 10 + 1 })
        mixer->handleToolbarMenuResult (result);
    EXPECT_EQ (stored ("toolbarHidden"), "none,ducking");
}

TEST_F (ToolbarLayoutTest, DisableAllStoresEveryKeyAfterWhatWasThereAndEnableAllBringsThemBack)
{
    make();
    mixer->handleToolbarMenuResult (1997);
    // At start the hidden list already holds "none", so the ten keys follow it.
    EXPECT_EQ (stored ("toolbarHidden"), "none," + allKeys.joinIntoString (","));

    // 1999 goes back to the default placement, with nothing hidden and three sections at the
    // bottom.
    mixer->handleToolbarMenuResult (1999);
    EXPECT_EQ (stored ("toolbarHidden"), "none");
    EXPECT_EQ (stored ("toolbarBottom"), "status,tempo,retro");

    mixer->handleToolbarMenuResult (2002);   // undo to the bottom, then all off
    mixer->handleToolbarMenuResult (1997);
    // The same command as above now gives the bare keys: after 1999 the saved text says "none",
    // but the list in use no longer carries that word.
    EXPECT_EQ (stored ("toolbarHidden"), allKeys.joinIntoString (","));
    EXPECT_TRUE (barOrder (true).isEmpty());
    EXPECT_TRUE (barOrder (false).isEmpty());
    EXPECT_TRUE (mixer->fileButton.isVisible());
    // The bottom bar keeps its 28 px even with no section left in it, so the strips do not grow.
    EXPECT_EQ (mixer->viewport.getBottom(), 800 - 28);

    // 1998 shows all sections again but leaves them in their bars, so undo is still at the bottom,
    // unlike after 1999.
    mixer->handleToolbarMenuResult (1998);
    EXPECT_EQ (barOrder (false), juce::StringArray ({ "status", "tempo", "retro", "undo" }));
    EXPECT_EQ (stored ("toolbarHidden"), "none");
}

TEST_F (ToolbarLayoutTest, StoredPlacementsAreReadBackKeysThatNameNoSectionDoNothing)
{
    writeSettings ({ { "toolbarHidden", "bogus,undo,," }, { "toolbarBottom", "none" } });
    make (1900);

    EXPECT_FALSE (mixer->undoButton.isVisible());
    EXPECT_FALSE (mixer->redoButton.isVisible());
    EXPECT_TRUE (mixer->deleteChannelButton.isVisible());
    // Empty entries from the trailing commas are dropped, while the unknown key is kept.
    EXPECT_EQ (mixer->toolbarHiddenKeys, juce::StringArray ({ "bogus", "undo" }));
    // A stored "none" for the bottom bar means no section goes there, so the three default bottom
    // sections join the top bar.
    EXPECT_EQ (barOrder (true), juce::StringArray ({ "channels", "scenes", "pads", "ducking", "transpose", "cpu", "status",
                                                     "tempo", "retro" }));
    EXPECT_TRUE (barOrder (false).isEmpty());
}

TEST_F (ToolbarLayoutTest, TheUpdateNoticeTakesTheRightEndOfWhatTheBottomBarLeaves)
{
    // free is the room left beside the sections, and x is the distance from the window's right
    // edge to the notice's left edge, with -1 for not checked. With 800 free the window is 1431
    // wide and the notice starts at 1431 - 386 = 1045.
    struct Case
    {
        int free, x, width;
    };
    // The default bottom sections take 619 px of the W - 12 px bar.
    for (const auto& c : { Case { 800, 380 + 6 + 0, 380 }, Case { 500, 256, 120 }, Case { 300, -1, 0 } })
    {
        // 631 is the 619 px of the sections plus the 12 px of margins.
        make (c.free + 631);
        const auto notice = mixer->updateNoticeLabel.getBounds();
        EXPECT_EQ (notice.getWidth(), c.width) << c.free;
        EXPECT_EQ (notice.getHeight(), 24) << c.free;
        if (c.x >= 0)
        {
            EXPECT_EQ (mixer->getWidth() - notice.getX(), c.x) << c.free;
        }
        // Assigning in make would build the next mixer while the old one still lives, so the old
        // one goes first.
        mixer.reset();
    }
}

TEST_F (ToolbarLayoutTest, ThePlacementMenuTicksWhereEachSectionIs)
{
    make();
    mixer->handleToolbarMenuResult (2000 + 4 * 3);   // pads hidden

    auto menu = mixer->buildToolbarMenu();
    juce::StringArray names;
    std::vector<int> ids;
    // With false the iterator stays on the top level, and the submenus are walked separately
    // below.
    juce::PopupMenu::MenuItemIterator it (menu, false);
    while (it.next())
    {
        auto& item = it.getItem();
        names.add (item.text);
        ids.push_back (item.itemID);

        if (item.subMenu != nullptr)
        {
            // The heading takes names[0] and the current name is already added, so the second name
            // gives 2 - 2 = 0, the undo section.
            const int i = names.size() - 2;
            std::vector<std::pair<int, bool>> entries;
            juce::PopupMenu::MenuItemIterator sub (*item.subMenu, false);
            while (sub.next())
                entries.emplace_back (sub.getItem().itemID, sub.getItem().isTicked);

            // Pads, index 3, was hidden above. Indices 7 to 9 are status, tempo and retro, the
            // default bottom sections.
            const bool hidden = i == 3, bottom = i >= 7;
            EXPECT_EQ (item.isTicked, ! hidden) << i;
            // One of the three entries is ticked, and they run top, bottom, hidden although hidden
            // has the lowest number. For pads they are 2013, 2014 and 2012, with the tick on 2012.
            EXPECT_EQ (entries, (std::vector<std::pair<int, bool>> { { 2001 + 4 * i, ! hidden && ! bottom },
                                                                     { 2002 + 4 * i, bottom },
                                                                     { 2000 + 4 * i, hidden } }))
                << i;
        }
    }

    EXPECT_EQ (names[0], "Toolbar");
    EXPECT_EQ (names[1], "Undo / Redo");
    EXPECT_EQ (names[10], "Record Transport");
    EXPECT_EQ (std::vector<int> (ids.end() - 3, ids.end()), (std::vector<int> { 1998, 1997, 1999 }));
}

TEST_F (ToolbarLayoutTest, HelpTextsAndTitlesFollowTheTableAndTheLanguage)
{
    make();
    EXPECT_EQ (mixer->fileButton.getTooltip(), helpText ("h.tb.file"));
    EXPECT_EQ (mixer->fileButton.getTitle(), "File menu");
    EXPECT_EQ (mixer->fileButton.getDescription(), helpText ("h.tb.file"));
    // A click on the button must leave the keyboard focus where it was.
    EXPECT_FALSE (mixer->fileButton.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (mixer->playerButton.getTooltip(), helpText ("h.tb.recorder"));
    EXPECT_EQ (mixer->cpuMeter.getTitle(), "CPU load");
    EXPECT_EQ (mixer->updateNoticeLabel.getTooltip(), helpText ("update.tip"));
    EXPECT_EQ (mixer->bpmLabel.getTooltip(), helpText ("h.tb.bpm"));

    // The tempo source lives outside the mixer, so the refresh is called by hand to pick the
    // matching help text.
    beatClock::tempoSource().store (2);
    mixer->refreshToolbarHelp();
    EXPECT_EQ (mixer->bpmLabel.getTooltip(), helpText ("h.tb.bpmExt"));

    uiLanguage = 1;
    mixer->refreshToolbarHelp();
    EXPECT_EQ (mixer->fileButton.getTitle(), translate ("File menu"));
    // Without this the check above would also pass if translate gave its input back unchanged.
    EXPECT_NE (mixer->fileButton.getTitle(), "File menu");
    EXPECT_EQ (mixer->padsButton.getTitle(), "Sample pads");
    EXPECT_EQ (mixer->aboutButton.getTitle(), "About");
}

} // namespace
