/*
 * Tests the scene list of the open project: recalling, moving, deleting, duplicating, storing and
 * renaming scenes. The fixture fills the document with five scenes and makes the first one live,
 * then each test calls the project and checks the document, the fake strips and what the fake
 * hosts recorded. Dialog answers and timers do not come by themselves: a test gives the answer or
 * fires the timer, which lets it change the list or close the project in between. Writing a file
 * needs the message loop to run before its result can be checked.
 */
#include "FakeMixerHost.h"
#include "FakeProjectHost.h"
#include "ManualClock.h"
#include "MessageLoop.h"

#include "project/ProjectDocument.h"
#include "project/SceneState.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeDialogs;
using ondrel::test::FakeMixerHost;
using ondrel::test::FakeProjectHost;
using ondrel::test::ManualClock;

// The only device is also the master, so two setups made here differ exactly when their names do.
HardwareSetup oneDevice (const juce::String& name)
{
    HardwareSetup setup;
    setup.devices = { { name, 2, 2 } };
    setup.master = name;
    return setup;
}

/** A scene whose first strip has the fader, on the given device when one is named. */
juce::var sceneWith (double fader, const juce::String& device = {})
{
    // The entries name the same two strips that the fixture adds, so a recall changes settings and
    // does not make or remove a strip.
    auto state = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1, fader), FakeMixerHost::entry (4, 1) });
    // Without a device name there is no "hardware" key, and recalling the scene leaves the devices
    // alone.
    if (device.isNotEmpty())
        state.getDynamicObject()->setProperty ("hardware", hardwareSetupToVar (oneDevice (device)));
    return state;
}

/** Five scenes A..E over a fake mixer running "Card" with "Usb" present too. */
struct Scenes : test::ProjectRig
{
    void SetUp() override
    {
        ProjectRig::SetUp();
        host.addStrip (0, 1);
        host.addStrip (4, 1);
        host.running = oneDevice ("Card");
        host.present = { { "Card", 2, 2 }, { "Usb", 2, 2 } };
        // The size is read before the scene is added, so the faders run from -1 for A to -5 for E.
        // A fader value thus tells which scene is live.
        for (const char* name : { "A", "B", "C", "D", "E" })
            document.scenes.push_back ({ name, sceneWith (-1.0 - (double) document.scenes.size()) });
        document.activeSceneIndex = 0;
        // The mixer takes A's state first, then the history is reset and the change mark cleared.
        // In another order the set-up itself could count as an edit or an undo step.
        applyMixerState (host, document.scenes[0].state);
        document.resetUndoHistory();
        document.documentDirty = false;
    }

    juce::String names()
    {
        juce::StringArray list;
        for (const auto& scene : document.scenes)
            list.add (scene.name);
        return list.joinIntoString (",");
    }
};

//==============================================================================
TEST_F (Scenes, DeviceRecallFadesOutWaitsAndFadesInLater)
{
    // The second round has rate 0, as when no device gives one, and must still fade with the same
    // finite steps. It asks for "Card" because the first round left "Usb" running; the same device
    // again would not fade.
    for (const double rate : { 48000.0, 0.0 })
    {
        projectHost.fades.clear();
        projectHost.sampleRate = rate;
        document.scenes[1].state = sceneWith (-2.0, rate > 0.0 ? "Usb" : "Card");
        project->recallScene (1);

        ASSERT_EQ (projectHost.fades.size(), 1u);
        EXPECT_FLOAT_EQ (projectHost.fades[0].first, 1.0f / 240.0f);
        EXPECT_EQ (projectHost.fades[0].second, 0.0f);
        // The sleeps are not cleared between rounds, so the newest one is checked.
        EXPECT_EQ (projectHost.sleeps.back(), 8);
        ASSERT_EQ (projectHost.delayed.size(), 1u);
        EXPECT_EQ (projectHost.delayed[0].delayMs, 75);

        // The fade back in happens when the timer fires, not within the recall. Firing also takes
        // the timer off the list, which is why the next round finds one again.
        projectHost.fire();
        ASSERT_EQ (projectHost.fades.size(), 2u);
        EXPECT_FLOAT_EQ (projectHost.fades[1].first, 1.0f / 1200.0f);
        EXPECT_EQ (projectHost.fades[1].second, 1.0f);
        EXPECT_EQ (projectHost.announcements[projectHost.announcements.size() - 1], "Scene B");
    }

    // The same device: no fade.
    projectHost.fades.clear();
    // The second round ended on "Card", so this scene asks for what is already running.
    document.scenes[2].state = sceneWith (-3.0, "Card");
    project->recallScene (2);
    EXPECT_TRUE (projectHost.fades.empty());
    EXPECT_TRUE (projectHost.delayed.empty());
}

TEST_F (Scenes, OnlyTheNewestFadeComesBackIn)
{
    // The mixer starts on "Card", so going to "Usb" and back to "Card" changes the device twice.
    // Both recalls fade out and both leave a timer behind.
    document.scenes[1].state = sceneWith (-2.0, "Usb");
    document.scenes[2].state = sceneWith (-3.0, "Card");
    project->recallScene (1);
    project->recallScene (2);
    ASSERT_EQ (projectHost.delayed.size(), 2u);
    ASSERT_EQ (projectHost.fades.size(), 2u);

    projectHost.fire();   // the first fade's timer: a newer fade began
    EXPECT_EQ (projectHost.fades.size(), 2u);
    projectHost.fire();
    ASSERT_EQ (projectHost.fades.size(), 3u);
    EXPECT_EQ (projectHost.fades[2].second, 1.0f);

    // A timer that fires after the mixer closed does nothing.
    project->recallScene (1);
    project.reset();
    projectHost.fire();
    // Four fades are three fade-outs and the one fade-in above. The last timer fired after the
    // project was destroyed and added none.
    EXPECT_EQ (projectHost.fades.size(), 4u);
}

TEST_F (Scenes, RecallIsOneUndoStepAndLeavesTheDocumentClean)
{
    const auto steps = document.undoHistory.size();
    project->recallScene (1);

    EXPECT_FALSE (document.documentDirty);
    EXPECT_EQ (host.strips[0]->fader, -2.0);
    EXPECT_EQ (document.activeSceneIndex, 1);
    EXPECT_EQ (document.undoHistory.size(), steps + 1);

    document.undo();
    EXPECT_EQ (host.strips[0]->fader, -1.0);   // A's state, B still active
    EXPECT_EQ (document.activeSceneIndex, 1);

    // A live edit becomes a step of its own and is not written back into the scene.
    host.strips[0]->fader = -20.0;
    // The edit to -20 is not in the history yet, so the recall must record it before it applies C.
    // One undo then goes back to -20; without that step it would go back to B's -2 and the edit
    // would be lost.
    project->recallScene (2);
    EXPECT_EQ ((double) document.scenes[1].state["strips"][0]["fader"], -2.0);
    document.undo();
    EXPECT_EQ (host.strips[0]->fader, -20.0);

    project->recallScene (-1);
    // The valid indices are 0 to 4, so 5 tests the first one past the end. Both calls leave scene
    // 2 active.
    project->recallScene (5);
    EXPECT_EQ (document.activeSceneIndex, 2);
}

TEST_F (Scenes, MovesCarryTheActiveScene)
{
    struct Row { int from, to, active; const char* order; };
    // "to" is the index that the scene has after the move. C is active at 2: it goes along to 4,
    // drops to 1 when A passes from before it to after it, and rises to 3 when E comes in front.
    // Moving A to 1 stays before C and changes nothing for it. The index 5 is out of range and is
    // ignored.
    const Row rows[] = { { 2, 4, 4, "A,B,D,E,C" }, { 0, 3, 1, "B,C,D,A,E" }, { 4, 1, 3, "A,E,B,C,D" }, { 0, 1, 2, "B,A,C,D,E" },
                         { 2, 2, 2, "A,B,C,D,E" }, { 5, 1, 2, "A,B,C,D,E" } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.from) + " to " + juce::String (row.to));
        document.scenes.clear();
        for (const char* name : { "A", "B", "C", "D", "E" })
            document.scenes.push_back ({ name, sceneWith (0.0) });
        document.activeSceneIndex = 2;

        project->moveScene (row.from, row.to);
        EXPECT_EQ (document.activeSceneIndex, row.active);
        EXPECT_EQ (names(), row.order);
    }
}

TEST_F (Scenes, DeleteAsksAndKeepsTheRightSceneActive)
{
    // The active last scene: the new last one is active and live.
    document.activeSceneIndex = 4;
    project->confirmDeleteScene (4);
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Delete Scene");
    EXPECT_EQ (dialogs.alerts[0].message, "Delete scene \"E\"?");
    dialogs.answerAlert (1);
    EXPECT_EQ (names(), "A,B,C,D");
    EXPECT_EQ (document.activeSceneIndex, 3);
    // The fader of -4 is D's, so deleting the active scene also applies its successor to the
    // mixer.
    EXPECT_EQ (host.strips[0]->fader, -4.0);
    EXPECT_TRUE (document.documentDirty);

    // Before the active one: the same scene, one index lower.
    project->confirmDeleteScene (0);
    dialogs.answerAlert (1);
    EXPECT_EQ (names(), "B,C,D");
    EXPECT_EQ (document.activeSceneIndex, 2);

    // A list changed while the box was open, and Cancel: nothing.
    project->confirmDeleteScene (1);
    // The name changes between question and answer, so the answer no longer fits the scene that
    // was asked about and must not delete what now stands at that index.
    document.scenes[1].name = "Renamed";
    dialogs.answerAlert (1);
    project->confirmDeleteScene (1);
    dialogs.answerAlert (0);
    EXPECT_EQ (names(), "B,Renamed,D");

    // One scene left: no box.
    document.scenes.resize (1);
    dialogs.alerts.clear();
    project->confirmDeleteScene (0);
    EXPECT_TRUE (dialogs.alerts.empty());
}

TEST_F (Scenes, DuplicateCopiesTheStoredStateAfterTheActiveScene)
{
    document.activeSceneIndex = 1;
    // The live fader now differs from B's stored -2. The copy must equal the stored state, and the
    // mixer must keep the -30 even though the copy becomes the active scene.
    host.strips[0]->fader = -30.0;
    project->duplicateActiveScene();

    EXPECT_EQ (names(), "A,B,B copy,C,D,E");
    EXPECT_EQ (document.activeSceneIndex, 2);
    EXPECT_EQ (sceneStateText (document.scenes[2].state), sceneStateText (document.scenes[1].state));
    EXPECT_EQ (host.strips[0]->fader, -30.0);
    EXPECT_TRUE (document.documentDirty);
}

TEST_F (Scenes, StoreUnderANameReplacesOrAppendsAndSaves)
{
    currentFile = folder.getChildFile ("Show.ondquen");
    // An unsaved live value that no scene holds, so finding -7 in C later proves that the mixer
    // was captured.
    host.strips[0]->fader = -7.0;

    project->confirmAndStoreScene ("C");
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Replace Scene");
    EXPECT_EQ (dialogs.alerts[0].message, "A scene named \"C\" already exists.\nDo you want to replace it?");
    dialogs.answerAlert (1);
    EXPECT_EQ (document.activeSceneIndex, 2);
    EXPECT_EQ ((double) document.scenes[2].state["strips"][0]["fader"], -7.0);
    EXPECT_EQ (projectHost.storeCaption, "Store") << "\"Saved\" before the file was written";
    // The file is written after the call returns. The loop must run before the caption, the change
    // mark and the file on disk can be checked.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (currentFile.existsAsFile());
    EXPECT_FALSE (document.documentDirty);
    EXPECT_EQ (projectHost.storeCaption, "Saved");
    ASSERT_EQ (projectHost.delayed.size(), 1u);
    EXPECT_EQ (projectHost.delayed[0].delayMs, 1000);
    projectHost.fire();
    EXPECT_EQ (projectHost.storeCaption, "Store");

    project->confirmAndStoreScene ("New");
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (names(), "A,B,C,D,E,New");
    EXPECT_EQ (document.activeSceneIndex, 5);
    EXPECT_EQ (readProjectFile (currentFile).scenes.size(), 6u);

    // Untitled: the Save As chooser, and "Store" stays.
    currentFile = juce::File();
    // The store of "New" left a timer and the caption "Saved". Both are reset, so the checks below
    // see what the untitled store does.
    projectHost.delayed.clear();
    projectHost.storeCaption = "Store";
    project->confirmAndStoreScene ("Other");
    EXPECT_EQ (dialogs.choosers.size(), 1u);
    EXPECT_EQ (projectHost.storeCaption, "Store");
    EXPECT_TRUE (projectHost.delayed.empty());
}

TEST_F (Scenes, NameDialogsStoreAndRename)
{
    project->showStoreSceneDialog();
    ASSERT_EQ (dialogs.names.size(), 1u);
    EXPECT_EQ (dialogs.names[0].title, "Store Scene");
    EXPECT_EQ (dialogs.names[0].text, "A");
    dialogs.answerName (1, "");   // empty: nothing
    EXPECT_EQ (document.scenes.size(), 5u);

    // The index -1 stands for the active scene, here A at 0.
    project->showRenameSceneDialog (-1);
    EXPECT_EQ (dialogs.names[1].title, "Rename Scene");
    EXPECT_EQ (dialogs.names[1].confirmButton, "Rename");
    dialogs.answerName (1, "B");   // a name another scene has is accepted
    EXPECT_EQ (names(), "B,B,C,D,E");
    EXPECT_TRUE (document.documentDirty);

    project->showRenameSceneDialog (3);
    // Index 3 was valid when the dialog opened but is past the end when the answer comes, so the
    // index must be checked again at that point.
    document.scenes.resize (2);
    dialogs.answerName (1, "Late");   // the list shrank meanwhile
    EXPECT_EQ (names(), "B,B");
}

} // namespace
