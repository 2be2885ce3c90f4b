/*
 * Tests copying scenes out of another project file into the open project, from the file chooser to
 * the closing message. A fixture puts the importer over a fake mixer and fake dialogs. A typical
 * test writes a small property-list file into the rig's folder, has the importer read it, sets the
 * list and position components found in the recorded dialog and answers by button number. The
 * results are then read from the document, the recorded alerts and the fake host. An answer must
 * follow the read that opened its dialog, and the importer may be destroyed in between to act out
 * a closed mixer.
 */
#include "FakeMixerHost.h"
#include "FakeProjectHost.h"

#include "core/PropertyList.h"
#include "project/SceneImport.h"
#include "project/SceneState.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;

/** A state of `strips` plain entries (none: no "strips" array at all). */
juce::var stateWith (int strips)
{
    // The juce::var returned below takes a counted reference to this object, so the bare new needs
    // no delete.
    auto* object = new juce::DynamicObject();
    // A negative count leaves the key out, while zero stores an empty array. The dialog test
    // passes -1 to get a scene that has no strips to count.
    if (strips >= 0)
    {
        juce::Array<juce::var> list;
        for (int i = 1; i <= strips; ++i)
            list.add (FakeMixerHost::entry (0, i));
        object->setProperty ("strips", list);
    }
    // The tempo follows the count, so states of different sizes differ here too: stateWith (1)
    // holds 101 and stateWith (3) holds 103, which lets a copy be matched to its source.
    object->setProperty ("tempo", 100 + strips);
    return juce::var (object);
}

/** A scene element of a project file; a void name leaves the key out. */
juce::var sceneElement (const juce::var& name, const juce::var& state)
{
    auto* object = new juce::DynamicObject();
    if (! name.isVoid())
        object->setProperty ("name", name);
    object->setProperty ("state", state);
    return juce::var (object);
}

/** The open project's scenes and the import over a fake mixer, with the other project's
    files in the rig's folder. */
struct SceneImportFixture : test::ProjectRig
{
    // The base class is built before this member, so the rig's objects exist when the importer
    // receives them. It is held by pointer so that a test can destroy it while a chooser or dialog
    // still waits for its answer.
    std::unique_ptr<SceneImport> import = std::make_unique<SceneImport> (document, host, projectHost, dialogs, currentFile);

    void SetUp() override
    {
        ProjectRig::SetUp();
        projectHost.documents = folder.getChildFile ("Documents");
        setScenes ({ "Live", "Live 2", "Chat" });
    }

    // Replaces the whole list and makes its first scene active, so a test that needs another
    // active scene must set the index after this call.
    void setScenes (const juce::StringArray& names)
    {
        document.scenes.clear();
        for (const auto& name : names)
            document.scenes.push_back ({ name, stateWith (1) });
        document.activeSceneIndex = 0;
    }

    juce::File writeProject (const juce::String& fileName, const juce::Array<juce::var>& elements)
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("app", "Ondrel");
        root->setProperty ("scenes", elements);
        const auto file = folder.getChildFile (fileName);
        // EXPECT is used because this function returns a value; a fatal ASSERT can stand only in
        // functions that return void.
        EXPECT_TRUE (writePlistFile (file, juce::var (root)));
        return file;
    }

    /** Reads the file, ticks only `rows` (all when empty), picks position id `positionId`
        (0 keeps the end) and presses Import. */
    void importRows (const juce::File& file, std::initializer_list<int> rows, int positionId = 0)
    {
        import->readScenesToImport (file);
        auto list = dialogs.shownComponent<ImportScenesList>();
        auto picker = dialogs.shownComponent<ImportPositionPicker>();
        // A failed ASSERT leaves this helper but not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_NE (list, nullptr);
        ASSERT_NE (picker, nullptr);

        if (rows.size() > 0)
        {
            // The rows start out ticked, so all are cleared before the wanted ones are set.
            // Without this, asking for rows 0 and 2 would import row 1 as well.
            for (int i = 0; i < list->rowCount(); ++i)
                list->rowToggle (i).setToggleState (false, juce::dontSendNotification);
            for (int row : rows)
                list->rowToggle (row).setToggleState (true, juce::dontSendNotification);
        }

        if (positionId != 0)
            picker->positionBox().setSelectedId (positionId, juce::dontSendNotification);

        // Button 1 confirms and 0 cancels. The ticks and the position must be set before this
        // call, since the answer is what makes the importer read them.
        dialogs.answerComponents (1);
    }

    juce::StringArray sceneNames() const
    {
        juce::StringArray names;
        for (const auto& scene : document.scenes)
            names.add (scene.name);
        return names;
    }
};

//==============================================================================
TEST_F (SceneImportFixture, TheChooserStartsBesideTheOpenFileElseInTheDocumentsFolder)
{
    import->importScenes();
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    EXPECT_EQ (dialogs.choosers[0].title, "Import scenes from a project file");
    EXPECT_EQ (dialogs.choosers[0].patterns, "*.ondquen");
    EXPECT_FALSE (dialogs.choosers[0].saving);
    EXPECT_EQ (dialogs.choosers[0].initial, projectHost.documents);

    // A current file that is gone does not count.
    currentFile = folder.getChildFile ("Shows").getChildFile ("gone.ondquen");
    import->importScenes();
    EXPECT_EQ (dialogs.choosers[1].initial, projectHost.documents);

    // create() also makes the missing "Shows" folder. The importer was built before currentFile
    // changed and still has to see the new path, so the path must be looked up at each call and
    // not once at construction.
    ASSERT_TRUE (currentFile.create().wasOk());
    import->importScenes();
    EXPECT_EQ (dialogs.choosers[2].initial, folder.getChildFile ("Shows"));

    // The chooser's answer after the import has gone does nothing.
    const auto file = writeProject ("other.ondquen", { sceneElement ("A", stateWith (2)) });
    import.reset();
    // The callback outlives the importer here, so it must notice that its owner has gone before it
    // reads the file. The file holds a valid scene, so a dialog would appear if it went on.
    dialogs.answerChooser (file);
    EXPECT_TRUE (dialogs.componentDialogs.empty());
}

TEST_F (SceneImportFixture, ACancelledChoiceAFolderOrAMissingFileDoNothing)
{
    // An empty File stands for a cancelled chooser. The folder does exist, so a mere test for
    // existence would let it through; the check has to ask for a file.
    for (const auto& chosen : { juce::File(), folder, folder.getChildFile ("missing.ondquen") })
        import->readScenesToImport (chosen);

    EXPECT_TRUE (dialogs.alerts.empty());
    EXPECT_TRUE (dialogs.componentDialogs.empty());
}

TEST_F (SceneImportFixture, AFileWithoutAnySceneSaysSoAndChangesNothing)
{
    const auto notPlist = folder.getChildFile ("text.ondquen");
    ASSERT_TRUE (notPlist.replaceWithText ("not a property list"));

    // Three ways to end up with no scene: a file that does not parse, an empty "scenes" array, and
    // an array whose elements all drop out because they are a bare string or have a number or
    // nothing as their state.
    const juce::File files[] = {
        notPlist,
        writeProject ("empty.ondquen", {}),
        writeProject ("f.ondquen", { juce::var ("junk"), sceneElement ("NoState", juce::var (7)),
                                     sceneElement ("Void", juce::var()) }),
    };

    const auto before = sceneNames();
    for (const auto& file : files)
    {
        // Cleared in each round so that the count of one below belongs to this file alone.
        dialogs.alerts.clear();
        import->readScenesToImport (file);

        ASSERT_EQ (dialogs.alerts.size(), 1u) << file.getFileName();
        EXPECT_EQ (dialogs.alerts[0].title, "Import Scene");
        EXPECT_EQ (dialogs.alerts[0].message, "\"" + file.getFileName() + "\" has no scenes to import.");
        EXPECT_EQ (dialogs.alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (dialogs.alerts[0].buttons, juce::StringArray ("OK"));
    }

    EXPECT_TRUE (dialogs.componentDialogs.empty());
    EXPECT_EQ (sceneNames(), before);
    EXPECT_FALSE (document.documentDirty);
}

TEST_F (SceneImportFixture, TheDialogListsEachSceneWithItsChannelCountAndThePlacesToPutThem)
{
    // Four elements give three rows, because the bare string is skipped. Row numbers therefore
    // count usable scenes, not elements of the file: "Solo" is element 2 but row 1. The last
    // element has neither name nor strips and shows the fallback name and a count of 0.
    const auto file = writeProject ("f.ondquen", { sceneElement ("Live", stateWith (12)), juce::var ("skipped"),
                                                   sceneElement ("Solo", stateWith (1)),
                                                   sceneElement (juce::var(), stateWith (-1)) });
    import->readScenesToImport (file);

    ASSERT_EQ (dialogs.componentDialogs.size(), 1u);
    const auto& dialog = dialogs.componentDialogs[0];
    EXPECT_EQ (dialog.title, "Import Scene");
    EXPECT_EQ (dialog.message, "Choose the scenes to import from \"f.ondquen\":");
    EXPECT_EQ (dialog.confirmButton, "Import");
    EXPECT_EQ (dialog.cancelButton, "Cancel");

    auto list = dialogs.shownComponent<ImportScenesList>();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getTitle(), "Scenes to import");
    ASSERT_EQ (list->rowCount(), 3);
    EXPECT_EQ (list->rowToggle (0).getButtonText(), "Live   (12 channels)");
    EXPECT_EQ (list->rowToggle (1).getButtonText(), "Solo   (1 channel)");
    EXPECT_EQ (list->rowToggle (2).getButtonText(), "Scene   (0 channels)");
    EXPECT_EQ (list->tickedRows(), juce::Array<int> ({ 0, 1, 2 }));
    // Three rows of 26 and 4 extra make a height of 82. Row 1 starts one row height down, at 26.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 420, 3 * 26 + 4));
    EXPECT_EQ (list->rowToggle (1).getBounds(), juce::Rectangle<int> (4, 26, 402, 26));

    auto picker = dialogs.shownComponent<ImportPositionPicker>();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getBounds(), juce::Rectangle<int> (0, 0, 420, 50));
    auto& box = picker->positionBox();
    // Three open scenes give five places: the top, one after each scene, and the end.
    ASSERT_EQ (box.getNumItems(), 5);
    const char* texts[] = { "At the top of the list", "After \"Live\"", "After \"Live 2\"", "After \"Chat\"",
                            "At the end of the list" };
    for (int i = 0; i < 5; ++i)
    {
        // The ids start at 1 because a juce::ComboBox uses id 0 for "nothing selected".
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), texts[i]);
    }
    EXPECT_EQ (box.getSelectedId(), 5);
    // The end entry gives 4, although index 3 is already the end of a list of three. The import
    // has to accept an index past the end, and the placement test below expects ids 4 and 5 to
    // give the same order.
    EXPECT_EQ (picker->insertIndex(), 4);
    EXPECT_EQ (box.getTitle(), "Position of the imported scenes");
    EXPECT_EQ (box.getTooltip(), "Where the imported scenes are put in the scene list.");
}

TEST_F (SceneImportFixture, ALongListScrollsAfterTenRows)
{
    juce::StringArray rows;
    for (int i = 0; i < 12; ++i)
        rows.add ("Scene " + juce::String (i));

    ImportScenesList list (rows);
    // The height stops growing at ten rows, 264 in all, while the content inside stays 12 * 26 =
    // 312 high, which is why the vertical bar shows.
    EXPECT_EQ (list.getHeight(), 10 * 26 + 4);
    EXPECT_EQ (list.listViewport().getViewedComponent()->getHeight(), 12 * 26);
    EXPECT_TRUE (list.listViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (list.listViewport().isHorizontalScrollBarShown());

    // A list without rows keeps the height of one row, 30, and does not shrink to the bare 4.
    ImportScenesList empty ({});
    EXPECT_EQ (empty.getHeight(), 26 + 4);
}

TEST_F (SceneImportFixture, CopiesTakeNamesNoSceneHasYet)
{
    struct Case
    {
        juce::StringArray open;
        juce::Array<juce::var> imported;
        juce::StringArray expected;   // the names the copies take
    };
    // A copy takes its own name if that is free, otherwise the first free number from 2 up. "Live"
    // becomes "Live 3" because "Live" and "Live 2" are taken. Names given earlier in the same
    // import count too: the second "Intro" becomes "Intro 2", and a nameless scene beside an open
    // "Scene" becomes "Scene 2", which pushes the next one to "Scene 3".
    const Case cases[] = {
        { { "Live", "Live 2" }, { "Live" }, { "Live 3" } },
        { { "Chat" }, { "Intro", "Intro" }, { "Intro", "Intro 2" } },
        { { "Chat" }, { juce::var() }, { "Scene" } },
        { { "Scene" }, { juce::var(), "Scene" }, { "Scene 2", "Scene 3" } },
        { { "live" }, { "Live" }, { "Live" } },   // names compare with their case
    };

    for (const auto& c : cases)
    {
        // The list is set anew for each case, or the copies of the case before would still hold
        // their names.
        setScenes (c.open);
        juce::Array<juce::var> elements;
        for (const auto& name : c.imported)
            elements.add (sceneElement (name, stateWith (2)));

        importRows (writeProject ("names.ondquen", elements), {});

        const auto names = sceneNames();
        juce::StringArray added;
        // No position was picked, so the copies stand after the scenes that were open, and the
        // first copy has the index c.open.size().
        for (int i = c.open.size(); i < names.size(); ++i)
            added.add (names[i]);
        EXPECT_EQ (added, c.expected) << c.expected.joinIntoString (",");
    }
}

TEST_F (SceneImportFixture, CopiesGoWhereThePickerSaysAndTheActiveSceneStaysActive)
{
    struct Case
    {
        int positionId;     // 1 top, i + 2 after scene i, 5 end (three open scenes)
        int active;
        juce::StringArray expected;
        int activeAfter;
    };
    // The active index grows by the three copies when they land at or before it. At the top, 2
    // becomes 5. After scene 0, the insert index is 1: an active scene 0 stays at 0, and an active
    // scene 1 moves to 4.
    const Case cases[] = {
        { 1, 2, { "A", "B", "C", "Live", "Live 2", "Chat" }, 5 },
        { 5, 2, { "Live", "Live 2", "Chat", "A", "B", "C" }, 2 },
        { 4, 2, { "Live", "Live 2", "Chat", "A", "B", "C" }, 2 },   // after the last one: the end
        { 2, 0, { "Live", "A", "B", "C", "Live 2", "Chat" }, 0 },
        { 2, 1, { "Live", "A", "B", "C", "Live 2", "Chat" }, 4 },
    };

    const auto file = writeProject ("abc.ondquen", { sceneElement ("A", stateWith (1)), sceneElement ("B", stateWith (2)),
                                                     sceneElement ("C", stateWith (3)) });
    for (const auto& c : cases)
    {
        setScenes ({ "Live", "Live 2", "Chat" });
        // Set after setScenes, which puts the index back to 0.
        document.activeSceneIndex = c.active;
        importRows (file, {}, c.positionId);

        EXPECT_EQ (sceneNames(), c.expected) << "position " << c.positionId;
        EXPECT_EQ (document.activeSceneIndex, c.activeAfter) << "position " << c.positionId;
    }
}

TEST_F (SceneImportFixture, TickedScenesArriveAsStoredAndTheLiveMixerStaysAsItWas)
{
    const auto liveBefore = liveStateText (host);
    // The three states differ in strip count and tempo, so the comparisons below would notice C
    // arriving with B's state.
    const auto states = juce::Array<juce::var> { stateWith (1), stateWith (2), stateWith (3) };
    const auto file = writeProject ("abc.ondquen", { sceneElement ("A", states[0]), sceneElement ("B", states[1]),
                                                     sceneElement ("C", states[2]) });
    const int titlesBefore = host.titles;

    importRows (file, { 0, 2 });

    EXPECT_EQ (sceneNames(), juce::StringArray ({ "Live", "Live 2", "Chat", "A", "C" }));
    EXPECT_EQ (sceneStateText (document.scenes[3].state), sceneStateText (states[0]));
    EXPECT_EQ (sceneStateText (document.scenes[4].state), sceneStateText (states[2]));
    EXPECT_EQ (liveStateText (host), liveBefore);

    EXPECT_TRUE (document.documentDirty);
    EXPECT_GT (host.titles, titlesBefore);
    // The last item of the scene box is the last copy, so the box was filled again after the
    // import and not just the document changed.
    EXPECT_EQ (host.sceneBox.getItemText (host.sceneBox.getNumItems() - 1), "C");

    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Import Scene");
    EXPECT_EQ (dialogs.alerts[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (dialogs.alerts[0].message, "2 scenes imported:\n- A\n- C\n\nThe mixer does not change until you recall the scene.");

    dialogs.alerts.clear();
    // "A" and "C" are in the list by now but "B" is not, so it keeps its name. One scene also
    // switches the message to the singular.
    importRows (file, { 1 });
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].message, "1 scene imported:\n- B\n\nThe mixer does not change until you recall the scene.");
}

// Takes the three ways out in turn: the Cancel button, Import with no row ticked, and Import after
// the importer was destroyed. The last must come at the end, as the fixture's importer is gone
// after it. None of them may show a message or mark the document as changed.
TEST_F (SceneImportFixture, CancelNoTickedSceneOrAClosedMixerChangeNothing)
{
    const auto file = writeProject ("abc.ondquen", { sceneElement ("A", stateWith (1)) });
    const auto before = sceneNames();

    import->readScenesToImport (file);
    dialogs.answerComponents (0);

    import->readScenesToImport (file);
    dialogs.shownComponent<ImportScenesList>()->rowToggle (0).setToggleState (false, juce::dontSendNotification);
    dialogs.answerComponents (1);

    import->readScenesToImport (file);
    import.reset();
    dialogs.answerComponents (1);

    EXPECT_EQ (sceneNames(), before);
    EXPECT_FALSE (document.documentDirty);
    EXPECT_TRUE (dialogs.alerts.empty());
}
} // namespace
