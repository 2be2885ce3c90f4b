/*
 * Checks the import of channels from another scene, from the menu through the dialog to the new
 * strips, and the rewriting of their routing ids. ImportMixer plays the live mixer and the dialogs
 * at once: it records what it is given and keeps the menu and dialog callbacks, which the tests
 * call as the user's answers. New strips are loaded with the scene's entries, and their routing
 * and key sources then follow a map from old to new indices. The last test runs the id rewriting
 * alone.
 */
#include "FakeMixerHost.h"
#include "ManualClock.h"

#include "project/ChannelImport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;
using ondrel::test::ManualClock;

constexpr int audio = 0, aux = 2, group = 3, master = 4;

/** A channel entry of a stored scene with its routing ids. */
juce::var channel (int type, int index, const juce::String& name, int input = 1, int output = 1,
                   std::array<int, 4> sends = { 1, 1, 1, 1 })
{
    auto* settings = new juce::DynamicObject();
    settings->setProperty ("inputId", input);
    settings->setProperty ("outputId", output);
    settings->setProperty ("sendId", juce::Array<juce::var> { sends[0], sends[1], sends[2], sends[3] });

    auto entry = FakeMixerHost::entry (type, index);
    entry.getDynamicObject()->setProperty ("name", name);
    entry.getDynamicObject()->setProperty ("settings", juce::var (settings));
    return entry;
}

// Passing the var by value copies only the reference, so the key is set in the caller's object
// too. Calls can be nested to add several keys to one fresh entry.
juce::var with (juce::var entry, const char* key, const juce::var& value)
{
    entry.getDynamicObject()->setProperty (key, value);
    return entry;
}

/** The live mixer: new strips take the next index, their routing is that of the entry
    loaded into them; the menu and the dialog are kept for the test to answer. */
struct ImportMixer : FakeMixerHost, ChannelImportHost, DialogPresenter
{
    std::map<Strip*, juce::var> loaded;
    std::map<Strip*, ImportRouting> routed;
    std::map<Strip*, ImportedChannelMap> keyMaps;
    std::vector<Strip*> selected;
    std::vector<Alert> alerts;

    juce::String menuHeader;
    std::vector<std::pair<int, juce::String>> menuItems;
    std::function<void (int)> menuResult;
    juce::String dialogTitle, dialogMessage;
    juce::StringArray dialogButtons;
    std::shared_ptr<ImportChannelsPanel> panel;
    std::function<void (int)> dialogResult;

    void loadEntryIntoStrip (HostStrip* s, const juce::var& value) override
    {
        FakeMixerHost::loadEntryIntoStrip (s, value);
        loaded[of (s)] = value;
    }

    // One above the highest index of the type, or 1 when there is no such strip; gaps are not
    // filled.
    int nextChannelIndex (int type) override
    {
        int highest = 0;
        for (auto& s : strips)
            if (s->type == type)
                highest = std::max (highest, s->index);
        return highest + 1;
    }
    HostStrip* addChannelOfType (int type) override { return handle (&addStrip (type, nextChannelIndex (type))); }
    // Gives the ids as stored in the loaded entry, so a strip must have been loaded first, from an
    // entry with four sends. setImportedRouting() changes none of this; the rewritten ids go to
    // routed.
    ImportRouting stripRouting (HostStrip* s) override
    {
        ImportRouting r;
        const auto settings = loaded[of (s)]["settings"];
        r.inputId = settings["inputId"];
        r.outputId = settings["outputId"];
        for (int i = 0; i < 4; ++i)
            r.sendIds[(size_t) i] = settings["sendId"][i];
        return r;
    }
    void setImportedRouting (HostStrip* s, const ImportRouting& r) override { routed[of (s)] = r; }
    void remapImportedKeySources (HostStrip* s, const ImportedChannelMap& m) override { keyMaps[of (s)] = m; }
    void selectStrip (HostStrip* s) override { selected.push_back (of (s)); }

    void showSceneMenu (const juce::String& header, const std::vector<std::pair<int, juce::String>>& items,
                        std::function<void (int)> onResult) override
    {
        menuHeader = header;
        menuItems = items;
        menuResult = std::move (onResult);
    }
    void showComponents (const ComponentDialog& dialog, std::function<void (int)> onResult) override
    {
        dialogTitle = dialog.title;
        dialogMessage = dialog.message;
        dialogButtons = { dialog.confirmButton, dialog.cancelButton };
        panel = dialog.components.size() == 1 ? std::dynamic_pointer_cast<ImportChannelsPanel> (dialog.components[0]) : nullptr;
        dialogResult = std::move (onResult);
    }

    void showAlert (const Alert& alert, std::function<void (int)>) override { alerts.push_back (alert); }
    void askName (const NameDialog&, std::function<void (int, const juce::String&)>) override {}
    void chooseFile (const FileChoice&, std::function<void (const juce::File&)>) override {}
};

struct ChannelImportFixture : ::testing::Test
{
    ImportMixer mixer;
    ManualClock clock;
    MixerDocument document { mixer, clock };
    // One mixer object fills all three roles. The member comes last and is thus destroyed before
    // the document and the mixer it uses; as a pointer it can also be reset early to act out a
    // closed mixer.
    std::unique_ptr<ChannelImport> import = std::make_unique<ChannelImport> (document, mixer, mixer, mixer);

    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i)
            mixer.addStrip (audio, i);
        mixer.addStrip (master, 1);
        document.scenes.push_back ({ "Live", FakeMixerHost::stateOf ({}) });
        document.resetUndoHistory();
    }

    // Scene 0 is the active "Live", so the first scene added has index 1.
    void addScene (const juce::String& name, std::initializer_list<juce::var> entries)
    {
        document.scenes.push_back ({ name, FakeMixerHost::stateOf (entries) });
    }

    /** Opens the dialog of scene 1, ticks the rows and presses Import. */
    void importRows (std::initializer_list<int> rows)
    {
        import->importChannelsFromScene (1);
        ASSERT_NE (mixer.panel, nullptr);
        for (int row : rows)
            mixer.panel->rowToggle (row).setToggleState (true, juce::dontSendNotification);
        // 1 stands for Import, 0 for Cancel.
        mixer.dialogResult (1);
    }

    FakeMixerHost::Strip* newest (int type) { return mixer.find (type, mixer.nextChannelIndex (type) - 1); }
};

//==============================================================================
TEST_F (ChannelImportFixture, MenuListsTheOtherScenesOrSaysThereIsNone)
{
    import->chooseSceneToImportFrom();
    ASSERT_EQ (mixer.alerts.size(), 1u);
    EXPECT_EQ (mixer.alerts[0].title, "Import from other scene");
    EXPECT_EQ (mixer.alerts[0].message, "There is no other scene in this project to import from.");
    EXPECT_EQ (mixer.alerts[0].buttons, juce::StringArray ("OK"));

    addScene ("Intro", { channel (audio, 1, "Voice") });
    addScene ("Outro", {});
    document.activeSceneIndex = 1;
    import->chooseSceneToImportFrom();
    EXPECT_EQ (mixer.menuHeader, "Import from scene:");
    ASSERT_EQ (mixer.menuItems.size(), 2u);
    // A menu id is 100 plus the scene's index; 101 is missing because scene 1 is the active one.
    EXPECT_EQ (mixer.menuItems[0], std::make_pair (100, juce::String ("Live")));
    EXPECT_EQ (mixer.menuItems[1], std::make_pair (102, juce::String ("Outro")));

    // With scene 0 active again, 101 is a scene that may be imported from. The answer is judged
    // against the active scene of that moment, not of when the menu opened.
    document.activeSceneIndex = 0;
    mixer.menuResult (0);
    EXPECT_EQ (mixer.panel, nullptr);
    mixer.menuResult (101);
    ASSERT_NE (mixer.panel, nullptr);
    EXPECT_EQ (mixer.dialogTitle, "Import from other scene");
    EXPECT_EQ (mixer.dialogMessage, "Tick the channels to import from \"Intro\" into this scene:");
    EXPECT_EQ (mixer.dialogButtons, juce::StringArray ({ "Import", "Cancel" }));

    // A closed mixer: the menu's answer does nothing.
    mixer.panel = nullptr;
    // The copied callback outlives the ChannelImport and has to notice that its owner is gone.
    auto answer = mixer.menuResult;
    import.reset();
    answer (101);
    EXPECT_EQ (mixer.panel, nullptr);
}

TEST_F (ChannelImportFixture, ListsOnlyImportableChannels)
{
    // Each entry is left out for a reason of its own: the master, a stack head, a pads channel, a
    // value that is no object, the unknown type 7 and the index 0.
    addScene ("Pads", { channel (master, 1, "Main"), with (channel (audio, 1, "Sum"), "stackHead", true),
                        with (channel (audio, 2, "Pads"), "padsChannel", true), juce::var ("junk"),
                        channel (7, 1, "Odd"), channel (audio, 0, "Zero") });
    import->importChannelsFromScene (1);
    ASSERT_EQ (mixer.alerts.size(), 1u);
    EXPECT_EQ (mixer.alerts[0].message, "\"Pads\" has no channels to import.");
    EXPECT_EQ (mixer.panel, nullptr);

    const auto state = FakeMixerHost::stateOf ({ FakeMixerHost::entry (aux, 3), channel (group, 2, "Band"),
                                                 channel (1, 1, "Keys"), channel (audio, 5, "Mic") });
    const auto items = listImportableChannels (state);
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].name, "Channel");
    // The index from the scene, not the place in the list, which is 0.
    EXPECT_EQ (items[0].sourceIndex, 3);
    EXPECT_EQ (channelTypeLabel (items[1].type), "Group");
    EXPECT_EQ (channelTypeLabel (items[2].type), "Instrument");
    EXPECT_EQ (channelTypeLabel (9), "Group");

    // The invalid and the active scene open nothing.
    for (int index : { -1, 0, 2 })
        import->importChannelsFromScene (index);
    // -1 and 2 lie outside the two scenes, and 0 is the active one.
    EXPECT_EQ (mixer.panel, nullptr);
}

TEST_F (ChannelImportFixture, SummaryCountsAndWarns)
{
    // The ids at work: output 3 is Group 2, which is G; output 15 is Group 6, which the scene
    // lacks; 6300, 5300 and 7300 are Channel Sum links in a send, an input and an output.
    addScene ("Show", { channel (audio, 1, "A", 1, 3), channel (audio, 2, "B", 1, 1, { 6300, 1, 1, 1 }),
                        channel (audio, 3, "C", 5300), channel (audio, 4, "D", 1, 7300),
                        channel (audio, 5, "E", 1, 15), channel (group, 2, "G") });
    import->importChannelsFromScene (1);
    auto& panel = *mixer.panel;
    EXPECT_EQ (panel.summaryText(), "0 channels selected");
    EXPECT_EQ (panel.getWidth(), 420);
    EXPECT_EQ (panel.getHeight(), 6 * 30 + 134);
    EXPECT_EQ (panel.rowToggle (5).getButtonText(), "G   (Group)");

    // The toggle is set silently, so the click handler has to be called by hand to renew the
    // summary.
    panel.rowToggle (0).setToggleState (true, juce::dontSendNotification);
    panel.onRowClicked (0);
    EXPECT_EQ (panel.summaryText(), "1 channel selected\nA: OUTPUT to its Group will be None (the Group is not selected)");

    panel.rowToggle (5).setToggleState (true, juce::dontSendNotification);
    panel.onRowClicked (5);
    EXPECT_EQ (panel.summaryText(), "2 channels selected");

    panel.setAll (true);
    EXPECT_EQ (panel.tickedRows().size(), 6);
    // Four rows have a warning but three are written out; the rest, here E with its missing Group
    // 6, is only counted. A has none, as G is ticked.
    EXPECT_EQ (panel.summaryText(), "6 channels selected\n"
                                    "B: its Channel Sum link will be None\n"
                                    "C: its Channel Sum link will be None\n"
                                    "D: its Channel Sum link will be None\n"
                                    "... and 1 more");
    panel.setAll (false);
    EXPECT_EQ (panel.summaryText(), "0 channels selected");
}

TEST_F (ChannelImportFixture, GroupOutputsFollowTheImportedGroupOrBecomeNone)
{
    addScene ("Show", { channel (audio, 1, "Lead", 1, 3), channel (group, 2, "Band"), channel (audio, 2, "Solo", 1, 3) });
    for (int i = 1; i <= 4; ++i)
        mixer.addStrip (group, i);

    importRows ({ 0, 1 });
    auto* lead = newest (audio);
    ASSERT_NE (lead, nullptr);
    EXPECT_EQ (lead->index, 5);
    // Output ids are the index plus 1 for Groups 1 to 4 and the index plus 9 from Group 5 on, so 3
    // (Group 2) turns into 5 + 9 = 14.
    EXPECT_EQ (mixer.routed[lead].outputId, 14);   // the new Group 5

    // Without its group the output is None.
    importRows ({ 2 });
    // 26 is the None output; a stored Group 2 is not matched with the live strip of the same
    // number.
    EXPECT_EQ (mixer.routed[newest (audio)].outputId, 26);
}

TEST_F (ChannelImportFixture, AGroupBeyondSixteenLeavesItsMembersWithoutOutput)
{
    addScene ("Show", { channel (audio, 1, "Lead", 1, 3), channel (group, 2, "Band") });
    for (int i = 1; i <= 16; ++i)
        mixer.addStrip (group, i);

    import->importChannelsFromScene (1);
    mixer.panel->setAll (true);
    // Both rows are ticked and the warning still shows, because the next group would be number 17.
    EXPECT_EQ (mixer.panel->summaryText(),
               "2 channels selected\nLead: OUTPUT to its Group will be None (the Group is not selected)");
    mixer.dialogResult (1);
    // Group 16 has the last group output, 16 + 9 = 25; the 17th is added as a strip but cannot be
    // an output.
    EXPECT_EQ (mixer.routed[newest (audio)].outputId, 26);
    EXPECT_EQ (newest (group)->index, 17);
}

TEST_F (ChannelImportFixture, ImportAddsSelectsAndMarksTheDocument)
{
    // Mic takes its input from Aux 2 and Guitar from Aux 3 (0x61000000 plus the index). Only Aux 3
    // is in the scene, so one link can follow and the other is cut. Mic also carries the keys
    // "group" and "stackOf", which must not reach the new strip.
    addScene ("Show", { with (with (channel (audio, 2, "Mic", 0x61000002, 1, { 6300, 5, 0, 1 }), "group", 3), "stackOf", 4),
                        channel (aux, 3, "Verb", 5300, 7300), channel (audio, 1, "Guitar", 0x61000003) });
    importRows ({ 0, 1, 2 });

    auto* mic = mixer.find (audio, 5);
    auto* guitar = mixer.find (audio, 6);
    auto* verb = mixer.find (aux, 1);
    ASSERT_TRUE (mic != nullptr && guitar != nullptr && verb != nullptr);

    EXPECT_EQ (mixer.routed[mic].inputId, 17);               // Aux 2 did not come along
    EXPECT_EQ (mixer.routed[mic].sendIds, (std::array<int, 4> { 1, 5, 1, 1 }));
    EXPECT_EQ (mixer.routed[guitar].inputId, 0x61000001);    // Aux 3 is now Aux 1
    EXPECT_EQ (mixer.routed[verb].inputId, 17);
    EXPECT_EQ (mixer.routed[verb].outputId, 26);

    EXPECT_FALSE (mixer.loaded[mic].hasProperty ("group"));
    EXPECT_FALSE (mixer.loaded[mic].hasProperty ("stackOf"));
    // Removing the keys from a shared object would have changed the stored scene as well.
    EXPECT_TRUE (document.scenes[1].state["strips"][0].hasProperty ("group"));   // the other scene is untouched

    // Mic is the first strip, yet its map already holds Guitar's new index 6, so the map has to be
    // complete before key sources are remapped.
    const ImportedChannelMap expected { { { audio, 2 }, 5 }, { { aux, 3 }, 1 }, { { audio, 1 }, 6 } };
    EXPECT_EQ (mixer.keyMaps[mic], expected);
    EXPECT_EQ (mixer.selected, (std::vector<FakeMixerHost::Strip*> { mic, verb, guitar }));
    EXPECT_EQ (mixer.deselects, 1);
    EXPECT_EQ (mixer.batchDepth, 0);
    EXPECT_EQ (mixer.batchDepthAtReads, 1);
    EXPECT_EQ (mixer.rowRefreshStrip, mic);
    EXPECT_TRUE (document.documentDirty);
}

TEST_F (ChannelImportFixture, CancelNothingTickedOrAClosedMixerImportNothing)
{
    addScene ("Show", { channel (audio, 1, "Mic") });
    const auto before = mixer.strips.size();

    importRows ({});
    import->importChannelsFromScene (1);
    mixer.panel->setAll (true);
    mixer.dialogResult (0);
    EXPECT_EQ (mixer.strips.size(), before);

    auto answer = mixer.dialogResult;
    import.reset();
    answer (1);
    EXPECT_EQ (mixer.strips.size(), before);
    EXPECT_FALSE (document.documentDirty);
}

//==============================================================================
TEST (ImportedRouting, RewritesLinksByTable)
{
    // Aux 2 becomes 7, Group 1 becomes 3 and Group 4 becomes 12; every other aux or group counts
    // as not imported.
    const ImportedChannelMap imported { { { aux, 2 }, 7 }, { { group, 1 }, 3 }, { { group, 4 }, 12 } };
    struct Case { ImportRouting stored; ImportRouting expected; };
    // In the first row Aux 2 becomes Aux 7, output 2 (Group 1) becomes 3 + 1 = 4, and the sends 0
    // and 6257 become 1. In the second Aux 5 is not imported and gives 17, while output 5 (Group
    // 4) becomes 12 + 9 = 21. The next two rows mark the limit: 256 above 5000, 6000 or 7000 is
    // kept, 257 is cut.
    const Case cases[] = {
        { { 0x61000002, 2, { 0, 9, 6009, 6257 } }, { 0x61000007, 4, { 1, 9, 6009, 1 } } },
        { { 0x61000005, 5, { 6256, 6999, 1, -3 } }, { 17, 21, { 6256, 1, 1, 1 } } },
        { { 5257, 7257, { 1, 1, 1, 1 } }, { 17, 26, { 1, 1, 1, 1 } } },
        { { 5256, 7256, { 1, 1, 1, 1 } }, { 5256, 7256, { 1, 1, 1, 1 } } },
        { { 3, 14, { 1, 1, 1, 1 } }, { 3, 26, { 1, 1, 1, 1 } } },
        { { 9001, 9305, { 1, 1, 1, 1 } }, { 9001, 9305, { 1, 1, 1, 1 } } },
        { { 17, 26, { 1, 1, 1, 1 } }, { 17, 26, { 1, 1, 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        // Input 3 is kept in the fifth row, although 3 as an output would be Group 2: group ids
        // are looked at only in outputs. Output 14 there is Group 5, not imported, hence 26.
        const auto r = rewriteImportedRouting (c.stored, imported);
        EXPECT_EQ (r.inputId, c.expected.inputId) << c.stored.inputId;
        EXPECT_EQ (r.outputId, c.expected.outputId) << c.stored.outputId;
        EXPECT_EQ (r.sendIds, c.expected.sendIds) << c.stored.inputId;
    }
}
} // namespace
