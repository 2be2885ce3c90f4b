/*
 * Drives the mixer's setup, player-output and help menus by item id and compares the menu that
 * gets built with the state a choice changes and the text it leaves in the settings. Menus are
 * inspected as juce::PopupMenu objects and choices go straight to the run and toggle methods, so
 * no menu has to open on screen. Messages and launched commands are read back from the `alerts`
 * and `launched` lists of the base fixture. The plug-in host and the manual provider outlive a
 * single test, which is why the fixture puts them back when a test ends.
 */
#include "CapturingMixerTest.h"
#include "MenuWalk.h"

#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "mixer/MixerHooks.h"
#include "platform/ShellOpen.h"
#include "plugins/PluginHost.h"
#include "ui/MouseWheel.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::findItem;
using ondrel::test::idsOf;

// Returns the ids in menu order, and callers compare the whole array, so moving an item in the
// menu changes the result. The iterator is told to descend into submenus; the row that opens a
// submenu is skipped even if it is ticked, because it is not a choice itself.
juce::Array<int> tickedIds (const juce::PopupMenu& menu)
{
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked && it.getItem().subMenu == nullptr)
            ids.add (it.getItem().itemID);
    return ids;
}

class MixerSetupMenuTest : public test::CapturingMixerTest
{
protected:
    void TearDown() override
    {
        // The provider is reached through a free function and outlives the fixture, so without
        // this a later test would still be served this test's bytes.
        manualDataProvider() = nullptr;
        // The host is a singleton. View 1 and grouping on are the values the preference test
        // expects to find ticked (31 and 32) before it switches them.
        PluginHost::instance().setMenuView (1);
        PluginHost::instance().setGroupBuiltIn (true);
        CapturingMixerTest::TearDown();
    }

    std::vector<int> playerOutputs() { return mixer->engine.playerOutputIds(); }
};

//==============================================================================
TEST_F (MixerSetupMenuTest, TheMaintenanceFormHoldsOnlyTheGlitchLogAndReset)
{
    const auto menu = mixer->buildSetupMenu (true);
    // The flag picks the short form: true leaves two entries, false builds the full menu checked
    // below.
    EXPECT_EQ (idsOf (menu), (juce::Array<int> { 4, 1950 }));
    EXPECT_EQ (findItem (menu, 4)->text, "Show Audio Glitch Log (clicks / pops)");
    EXPECT_EQ (findItem (menu, 1950)->text, "Reset...");

    const auto full = mixer->buildSetupMenu (false);
    EXPECT_EQ (idsOf (full), (juce::Array<int> { 1, 3, 2, 40, 46, 52, 53, 80, 81 }));
    // These ids sit in submenus: idsOf, which lists the top level, does not return them above,
    // while findItem searches deeper and must find them.
    for (int id : { 30, 31, 32, 90, 91, 100, 106 })
        EXPECT_NE (findItem (full, id), nullptr) << id;
    EXPECT_EQ (findItem (full, 80)->text, "Check for Updates");
    EXPECT_EQ (findItem (full, 81)->text, "Check for updates automatically");
}

TEST_F (MixerSetupMenuTest, PanLawItemsSetTheLawAndTickOnlyAnExactOne)
{
    // From 100 on, each id lowers the law by half a decibel, so 103 is -3.0 - 3 * 0.5 = -4.5.
    const std::pair<int, float> items[] = { { 100, -3.0f }, { 101, -3.5f }, { 102, -4.0f }, { 103, -4.5f },
                                            { 104, -5.0f }, { 105, -5.5f }, { 106, -6.0f } };
    for (const auto& [id, law] : items)
    {
        mixer->runSetupMenuChoice (id);
        EXPECT_FLOAT_EQ (beatClock::panLawDb().load(), law) << id;
        // Multiples of a half have an exact binary form, so the float law widens to double without
        // a rounding difference and can be compared this strictly.
        EXPECT_DOUBLE_EQ (stored ("panLawDb").getDoubleValue(), law) << id;
        EXPECT_EQ (findItem (mixer->buildSetupMenu (false), id)->text, juce::String (law, 1) + " dB");
        // The menu is built again after the choice because ticks are set while building; a menu
        // built earlier would still show the old law.
        const auto ticked = tickedIds (mixer->buildSetupMenu (false));
        EXPECT_TRUE (ticked.contains (id)) << id;
    }

    // Stored directly, since no item offers this value. It lies between 102 (-4.0) and 103 (-4.5),
    // and neither may be ticked as the nearest one.
    beatClock::panLawDb().store (-4.2f);
    for (int id = 100; id <= 106; ++id)
        EXPECT_FALSE (tickedIds (mixer->buildSetupMenu (false)).contains (id)) << id;
}

TEST_F (MixerSetupMenuTest, PreferenceItemsSwitchAndStoreTheirValues)
{
    mixer->runSetupMenuChoice (40);
    EXPECT_TRUE (beatClock::liveMode().load());
    EXPECT_EQ (stored ("liveMode"), "1");
    mixer->runSetupMenuChoice (46);
    EXPECT_TRUE (reverseWheelEnabled());
    EXPECT_EQ (stored ("reverseWheel"), "1");
    // In menu order: category view, grouping, English, the two items just switched on, the -3.0 dB
    // law, and 81, which is ticked although nothing has been stored for it yet.
    EXPECT_EQ (tickedIds (mixer->buildSetupMenu (false)), (juce::Array<int> { 31, 32, 90, 40, 46, 100, 81 }));

    // Automatic update checks are on while the setting was never written; the item turns them off.
    EXPECT_EQ (stored ("updateAuto"), "<absent>");
    // Because a missing value counts as on, the first toggle has to write "0"; treating it as off
    // would write "1" here.
    mixer->runSetupMenuChoice (81);
    EXPECT_EQ (stored ("updateAuto"), "0");
    mixer->runSetupMenuChoice (81);
    EXPECT_EQ (stored ("updateAuto"), "1");

    // The plug-in host starts by category with the built-in effects grouped; the items
    // switch both and the host keeps them in its preferences file.
    mixer->runSetupMenuChoice (30);
    mixer->runSetupMenuChoice (32);
    auto& host = PluginHost::instance();
    // Items 30 and 31 are alternatives for one value, views 0 and 1, so ticking 30 must clear 31.
    // Item 32 is an independent switch.
    EXPECT_EQ (host.menuView(), 0);
    EXPECT_FALSE (host.groupBuiltIn());
    const auto ticked = tickedIds (mixer->buildSetupMenu (false));
    EXPECT_TRUE (ticked.contains (30));
    EXPECT_FALSE (ticked.contains (31));
    EXPECT_FALSE (ticked.contains (32));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());   // the file writer writes the host's files
    const auto prefs = juce::parseXML (host.prefsFile());
    // parseXML returns null for a missing or malformed file, so the test has to stop here before
    // the pointer is used.
    ASSERT_NE (prefs, nullptr);
    EXPECT_EQ (prefs->getStringAttribute ("menuView"), "0");
    EXPECT_EQ (prefs->getStringAttribute ("groupBuiltIn"), "0");
}

TEST_F (MixerSetupMenuTest, SwitchingTheLanguageSaysSoInTheNewLanguageOnlyWhenItChanged)
{
    mixer->runSetupMenuChoice (91);
    // The same choice shows up in two forms: number 1 in memory and the code "id" in the settings.
    EXPECT_EQ (uiLanguage.load(), 1);
    EXPECT_EQ (stored ("helpLang"), "id");
    EXPECT_EQ (stored ("langChosen"), "1");
    ASSERT_EQ (alerts.size(), 1u);
    // The title is already Indonesian, so the language has to be switched before the message text
    // is looked up.
    EXPECT_EQ (alerts[0].title, "Bahasa berubah");
    EXPECT_FALSE (alerts[0].atPointer);
    EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::InfoIcon);

    // Choosing the language already in use adds no second message; the count stays at one.
    mixer->runSetupMenuChoice (91);
    EXPECT_EQ (alerts.size(), 1u);

    mixer->runSetupMenuChoice (90);
    EXPECT_EQ (uiLanguage.load(), 0);
    EXPECT_EQ (stored ("helpLang"), "en");
    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[1].title, "Language changed");
}

//==============================================================================
TEST_F (MixerSetupMenuTest, PlayerMenuIdsTurnIntoDestinations)
{
    // Each kind of output has its own id range, and several change their numbering after the
    // fourth entry. Group n is item 710 + n: group 4 gives 5, but group 5 gives 14. Pair n is 750
    // + n: pair 4 gives 13, pair 5 gives 4005. Single output n is 790 + n: output 4 gives 9,
    // output 5 gives 3005. Bus n is 730 + n and gives 7000 + n throughout.
    const std::pair<int, int> cases[] = {
        { 701, 1 }, { 711, 2 }, { 714, 5 }, { 715, 14 }, { 726, 25 }, { 731, 7001 }, { 746, 7016 },
        { 751, 10 }, { 754, 13 }, { 755, 4005 }, { 782, 4032 }, { 791, 6 }, { 794, 9 }, { 795, 3005 },
        { 854, 3064 },
        // ids between the ranges name no destination
        { 700, 0 }, { 702, 0 }, { 710, 0 }, { 727, 0 }, { 730, 0 }, { 747, 0 }, { 750, 0 }, { 783, 0 },
        { 790, 0 }, { 855, 0 }, { 869, 0 },
    };
    for (const auto& [menuId, destination] : cases)
        EXPECT_EQ (MainComponent::playerOutputDestination (menuId), destination) << menuId;
}

TEST_F (MixerSetupMenuTest, TogglingPlayerOutputsKeepsAtMostEightInOrder)
{
    // One output from each kind, taking both numbering ranges of the groups, pairs and single
    // outputs. The expected list follows the order of the clicks, not the order of the ids.
    for (int id : { 711, 715, 731, 751, 755, 791, 795 })
        mixer->togglePlayerOutput (id);
    EXPECT_EQ (playerOutputs(), (std::vector<int> { 2, 14, 7001, 10, 4005, 6, 3005 }));
    EXPECT_EQ (stored ("playerOutIds"), "2,14,7001,10,4005,6,3005");
    EXPECT_EQ (mixer->playerOutputSummary(), "7 outputs");

    // Item 701 adds the Master (1) as the eighth and last entry. Item 732 would add 7002, so
    // finding 1 still at the end shows that it was turned away.
    mixer->togglePlayerOutput (701);
    mixer->togglePlayerOutput (732);   // a ninth is ignored
    EXPECT_EQ (playerOutputs().size(), 8u);
    EXPECT_EQ (playerOutputs().back(), 1);

    mixer->togglePlayerOutput (860);   // no destination: nothing changes
    mixer->togglePlayerOutput (702);
    EXPECT_EQ (playerOutputs().size(), 8u);

    mixer->togglePlayerOutput (715);   // a ticked one is removed, the rest keep their order
    EXPECT_EQ (playerOutputs(), (std::vector<int> { 2, 7001, 10, 4005, 6, 3005, 1 }));
    // Removing 14 moves the later entries up one place. The last of the eight engine slots must
    // then be zeroed, or the Master would stay there a second time.
    EXPECT_EQ (mixer->engine.playerOutIds[7].load(), 0);

    // Item 700 names no destination but clears the whole list. The setting becomes an empty text
    // rather than being removed.
    mixer->togglePlayerOutput (700);
    EXPECT_TRUE (playerOutputs().empty());
    EXPECT_EQ (stored ("playerOutIds"), "");
    EXPECT_EQ (mixer->playerOutputSummary(), "Channel only");

    mixer->togglePlayerOutput (731);
    // A single output is shown by its own name; the count is used for the longer list above.
    EXPECT_EQ (mixer->playerOutputSummary(), destinationDisplayName (7001));
}

TEST_F (MixerSetupMenuTest, ThePlayerMenuListsGroupsBusesAndDeviceOutputs)
{
    // Builds the menu anew on each call, so groups created between two calls are picked up.
    const auto groupRows = [this]
    {
        juce::Array<int> rows;
        for (int id : idsOf (mixer->buildPlayerOutputMenu()))
            if (id >= 711 && id <= 726)
                rows.add (id);
        return rows;
    };
    EXPECT_TRUE (groupRows().isEmpty());

    mixer->ensureGroupChannel (9);
    // Creating group 9 alone is enough to list groups 1 to 9: the rows run up to the highest group
    // in use.
    EXPECT_EQ (groupRows(), (juce::Array<int> { 711, 712, 713, 714, 715, 716, 717, 718, 719 }));

    mixer->togglePlayerOutput (733);
    const auto menu = mixer->buildPlayerOutputMenu();
    const auto ids = idsOf (menu);
    EXPECT_EQ (ids.getFirst(), 700);
    EXPECT_EQ (ids[1], 701);
    for (int b = 1; b <= 16; ++b)
        EXPECT_TRUE (ids.contains (730 + b));
    // The device decides how far both lists go. With 8 outputs the last pair is 750 + 4 = 754 and
    // 755 is absent; the last single output is 798 and 799 is absent.
    const auto outputs = mixer->hardwareOutputCount();
    EXPECT_TRUE (ids.contains (750 + outputs / 2));
    EXPECT_FALSE (ids.contains (751 + outputs / 2));
    EXPECT_TRUE (ids.contains (790 + outputs));
    EXPECT_FALSE (ids.contains (791 + outputs));
    EXPECT_EQ (tickedIds (menu), (juce::Array<int> { 733 }));
    EXPECT_EQ (findItem (menu, 733)->text, destinationDisplayName (7003));
}

//==============================================================================
TEST_F (MixerSetupMenuTest, HelpMenuTogglesTooltipsAndStoresThem)
{
    const auto menu = mixer->buildHelpMenu();
    EXPECT_EQ (idsOf (menu), (juce::Array<int> { 5, 1, 4 }));
    EXPECT_EQ (findItem (menu, 1)->text, "Show tooltips");
    EXPECT_TRUE (findItem (menu, 1)->isTicked);
    EXPECT_NE (mixer->helpTooltipWindow, nullptr);

    mixer->runHelpMenuChoice (1);
    EXPECT_FALSE (helpBalloonsEnabled());
    // Switching tooltips off destroys the window instead of hiding it, so the pointer has to be
    // checked before use; switching them on creates it again.
    EXPECT_EQ (mixer->helpTooltipWindow, nullptr);
    EXPECT_EQ (stored ("helpBalloons"), "0");
    EXPECT_FALSE (findItem (mixer->buildHelpMenu(), 1)->isTicked);

    mixer->runHelpMenuChoice (1);
    EXPECT_TRUE (helpBalloonsEnabled());
    EXPECT_NE (mixer->helpTooltipWindow, nullptr);
    EXPECT_EQ (stored ("helpBalloons"), "1");
}

TEST_F (MixerSetupMenuTest, TheManualOfTheLanguageIsWrittenPrivatelyAndOpened)
{
    // The provider hands out raw pointers, so the bytes must outlive the call. Being static also
    // lets the lambda use them without a capture.
    static const char english[] = "%PDF english", indonesian[] = "%PDF indonesia";
    manualDataProvider() = [] (int language, std::size_t& size) -> const void*
    {
        // sizeof counts the terminating zero as well, so the English manual is 13 bytes, and the
        // file size below is expected to match that.
        size = language == 1 ? sizeof (indonesian) : sizeof (english);
        return language == 1 ? indonesian : english;
    };

    const auto folder = tempHome.runtimeDir().getChildFile ("OndrelQuen");
    uiLanguage = 1;
    mixer->runHelpMenuChoice (5);
    ASSERT_EQ (launched.size(), 1);
    // A launch is recorded as the program and its argument joined by a bar. The file name carries
    // the language code.
    EXPECT_EQ (launched[0], "xdg-open|" + folder.getChildFile ("Ondrel-Manual-id.pdf").getFullPathName());
    EXPECT_TRUE (alerts.empty());

    uiLanguage = 0;
    mixer->openManual (mixer.get());
    EXPECT_EQ (launched[1], "xdg-open|" + folder.getChildFile ("Ondrel-Manual-en.pdf").getFullPathName());
    EXPECT_EQ (folder.getChildFile ("Ondrel-Manual-en.pdf").getSize(), (juce::int64) sizeof (english));

    // No viewer: the user is told where the file is.
    launchWorks = false;
    mixer->openManual (mixer.get());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Manual");
    EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (alerts[0].message.contains (folder.getChildFile ("Ondrel-Manual-en.pdf").getFullPathName()));
}

TEST_F (MixerSetupMenuTest, ALinkInPlaceOfTheManualIsNotOpened)
{
    static const char english[] = "%PDF english";
    manualDataProvider() = [] (int, std::size_t& size) -> const void* { size = sizeof (english); return english; };
    const auto folder = tempHome.runtimeDir().getChildFile ("OndrelQuen");
    // The folder has to exist beforehand so that the link can wait at the exact path where the
    // manual would be written.
    ASSERT_TRUE (folder.createDirectory());
    const auto decoy = tempHome.home().getChildFile ("decoy.desktop");
    ASSERT_TRUE (decoy.replaceWithText ("decoy"));
    // JUCE calls this on the target and passes the place of the link, so the manual's path now
    // leads to the decoy.
    ASSERT_TRUE (decoy.createSymbolicLink (folder.getChildFile ("Ondrel-Manual-en.pdf"), true));

    mixer->openManual (mixer.get());
    EXPECT_TRUE (launched.isEmpty());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Manual");
    // Writing through the link would have replaced this text, so the unchanged content shows that
    // the link was not followed for writing either.
    EXPECT_EQ (decoy.loadFileAsString(), "decoy");
}

} // namespace
