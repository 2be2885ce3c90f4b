/*
 * Exercises opening, saving and prompting of projects against fake hosts and dialogs, with real
 * files in a temporary folder. Dialogs are answered by the test: a chooser gets a file, an alert
 * gets a button number. A save is handed to a shared background writer, so tests run the message
 * loop until it has written before they look at the file, the alerts or the unsaved flag. Many
 * tests compare the whole state, or the bytes of a file, before and after, to show that a failure
 * changes nothing and that a rewrite loses nothing.
 */
#include "FakeMixerHost.h"
#include "FakeProjectHost.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "SmallFileSystem.h"

#include "core/PropertyList.h"
#include "platform/DurableWriter.h"
#include "project/ProjectDocument.h"
#include "project/SceneState.h"
#include "strip/state/StripSettingsVar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
using namespace ondrel;
using ondrel::test::FakeDialogs;
using ondrel::test::FakeMixerHost;
using ondrel::test::keysOf;
using ondrel::test::FakeProjectHost;
using ondrel::test::ManualClock;

/** A project over a fake mixer, with its files in a temporary folder. */
struct Project : test::ProjectRig
{
    // The documents folder is set before the new document is started, so that choosers of an
    // untitled project open inside the temporary folder.
    void SetUp() override
    {
        ProjectRig::SetUp();
        projectHost.documents = folder;
        project->startNewDocument();
    }

    // Builds one scene holding a single strip. nameKey is either empty or a complete "name" entry
    // with its trailing comma, which lets a test leave the name out or give it another type.
    static juce::String sceneJson (const juce::String& nameKey, double fader)
    {
        return "{" + nameKey + "\"state\": {\"strips\": [{\"type\": 0, \"index\": 1, \"fader\": " + juce::String (fader)
               + ", \"plugin\": \"\"}]}}";
    }

    /** Everything an open must leave alone when it fails. */
    juce::String snapshotOfEverything()
    {
        // The parts are joined into one text, so a single comparison covers the live mixer, the
        // current file, the active scene, the undo depth, the pads and the stored scenes.
        juce::String text = liveStateText (host) + "|" + currentFile.getFullPathName() + "|" + juce::String (document.activeSceneIndex)
                            + "|" + juce::String ((int) document.undoHistory.size()) + "|" + juce::JSON::toString (host.pads, true);
        for (const auto& scene : document.scenes)
            text << "|" << scene.name << "=" << sceneStateText (scene.state);
        return text;
    }
};

//==============================================================================
TEST_F (Project, WrittenFileKeepsItsKeyOrderAndReadsBackExactly)
{
    // The fader is moved without a commit, so the value can be in the file only if saving first
    // copies the live mixer into the active scene.
    host.strips[0]->fader = -6.5;
    host.pads = juce::JSON::parse ("{\"midiPort\": \"*\"}");
    document.scenes.push_back ({ "Second", FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1, 3.0) }) });
    document.activeSceneIndex = 0;

    const auto file = folder.getChildFile ("Mix.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (file));

    const auto root = readPlistFile (file);
    // The order of the keys is compared, not just their presence, because two saves of the same
    // project must give identical bytes.
    EXPECT_EQ (keysOf (root), juce::StringArray ({ "app", "version", "activeScene", "scenes", "samplePads" }));
    EXPECT_EQ (root["app"].toString(), "Ondrel");
    EXPECT_EQ ((int) root["version"], 1);
    EXPECT_EQ (keysOf (root["scenes"][0]), juce::StringArray ({ "name", "state" }));
    EXPECT_EQ ((double) root["scenes"][0]["state"]["strips"][0]["fader"], -6.5);   // the live mixer was stored first
    EXPECT_EQ (juce::JSON::toString (root["samplePads"], true), juce::JSON::toString (host.pads, true));

    // Opened and written again, the file is the same byte for byte.
    ASSERT_TRUE (project->openSession (file));
    const auto again = folder.getChildFile ("Again.ondquen");
    // The second file is written from what was read out of the first, so a value lost or
    // reformatted on the way would show as a difference.
    ASSERT_TRUE (project->buildSessionDocument (again));
    EXPECT_EQ (file.loadFileAsString(), again.loadFileAsString());
    EXPECT_EQ (document.scenes.size(), 2u);
    EXPECT_EQ (document.scenes[1].name, "Second");
}

TEST_F (Project, FileWithoutScenesFailsToOpenAndChangesNothing)
{
    struct Row { const char* file; const char* json; const char* reason; };
    const Row rows[] = {
        { "empty.ondquen", "{\"scenes\": []}", "It is not a project file." },
        { "missing.ondquen", "{\"app\": \"Ondrel\"}", "It is not a project file." },
        { "string.ondquen", "{\"scenes\": \"no\"}", "It is not a project file." },
        { "unusable.ondquen", "{\"scenes\": [1, {\"name\": \"x\"}, {\"state\": 3}]}", "None of its scenes could be read." },
    };

    host.strips[0]->fader = -2.0;
    // The live change is committed first, so the snapshot is taken of a settled document and any
    // later difference comes from the failed open.
    document.commitIfChanged();
    const auto before = snapshotOfEverything();

    for (const auto& row : rows)
    {
        dialogs.alerts.clear();
        EXPECT_FALSE (project->openSession (writeRoot (row.file, row.json)));
        ASSERT_EQ (dialogs.alerts.size(), 1u) << row.file;
        EXPECT_EQ (dialogs.alerts[0].title, "Open Failed");
        EXPECT_EQ (dialogs.alerts[0].message, "\"" + juce::String (row.file) + "\" is not a valid Ondrel Quen file.\n" + row.reason);
        // The snapshot is compared after each file, since a half-taken project from one row would
        // otherwise be blamed on the next.
        EXPECT_EQ (snapshotOfEverything(), before) << row.file;
    }

    dialogs.alerts.clear();
    const auto bad = folder.getChildFile ("bad.ondquen");
    // The text stops in the middle of a dictionary. It is reported as no project, while a file
    // that does not exist has its own reason, that it could not be read.
    bad.replaceWithText ("<plist><dict><key>scenes</key>");
    EXPECT_FALSE (project->openSession (bad));
    EXPECT_FALSE (project->openSession (folder.getChildFile ("gone.ondquen")));
    ASSERT_EQ (dialogs.alerts.size(), 2u);
    EXPECT_TRUE (dialogs.alerts[0].message.endsWith ("\nIt is not a project file."));
    EXPECT_EQ (dialogs.alerts[1].message, "\"gone.ondquen\" is not a valid Ondrel Quen file.\nThe file could not be read.");
    EXPECT_EQ (snapshotOfEverything(), before);
}

TEST_F (Project, AnOpenInStepsReadsTheFileAndTheMixerTakesItEachAFrameAfterTheStepBefore)
{
    const auto file = writeRoot ("show.ondquen", "{\"scenes\": [" + sceneJson ("\"name\": \"One\", ", -4.0) + "]}");
    const auto before = snapshotOfEverything();
    // Steps queued earlier are dropped, so the first entry is the one this open adds.
    projectHost.delayed.clear();

    // The next step, called as its timer would call it once the delay has passed.
    const auto nextStep = [this]
    {
        ASSERT_FALSE (projectHost.delayed.empty());
        EXPECT_EQ (projectHost.delayed.front().delayMs, ProjectDocument::openStepDelayMs);
        // The call is moved out and its entry erased before it runs, because running it may queue
        // the next step; afterwards the list holds just what the step added.
        auto call = std::move (projectHost.delayed.front().call);
        projectHost.delayed.erase (projectHost.delayed.begin());
        // The call is made by hand, so the delay has to pass in real time as well.
        std::this_thread::sleep_for (std::chrono::milliseconds (ProjectDocument::openStepDelayMs + 5));
        call();
    };

    // Nothing happens at once, nor when the file is read: the window may draw between.
    project->openSessionInSteps (file);
    EXPECT_EQ (snapshotOfEverything(), before);
    nextStep();
    EXPECT_EQ (snapshotOfEverything(), before);
    // Reading the file has queued a second step, and it is that one which changes the mixer.
    ASSERT_EQ (projectHost.delayed.size(), 1u);

    // Taken.
    nextStep();
    EXPECT_TRUE (projectHost.delayed.empty());
    EXPECT_EQ (currentFile, file);
    ASSERT_EQ (document.scenes.size(), 1u);
    EXPECT_EQ (document.scenes[0].name, "One");
    EXPECT_DOUBLE_EQ (host.strips[0]->fader, -4.0);
    EXPECT_FALSE (document.documentDirty);

    // A file that is no project says so when it is read and leaves no step after.
    dialogs.alerts.clear();
    // The missing file is noticed in the reading step, not in this call, so there is no alert yet.
    project->openSessionInSteps (folder.getChildFile ("gone.ondquen"));
    EXPECT_TRUE (dialogs.alerts.empty());
    nextStep();
    EXPECT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_TRUE (projectHost.delayed.empty());

    // The project gone before a step: the step does nothing.
    project->openSessionInSteps (file);
    // The queued step outlives the project here, so it must notice that the project is gone and
    // not touch it.
    project.reset();
    nextStep();
    EXPECT_TRUE (projectHost.delayed.empty());
}

TEST_F (Project, ReadingRulesForNamesActiveSceneAppAndPads)
{
    const auto three = "\"scenes\": [" + sceneJson ("", -1.0) + ", " + sceneJson ("\"name\": 42, ", -2.0) + ", "
                       + sceneJson ("\"name\": \"Last\", ", -3.0) + "]";

    struct Row { int active; int expected; };
    // An active scene outside 0 to 2 is brought to the nearest end: -3 becomes 0 and 99 becomes 2.
    for (const auto& row : { Row { -3, 0 }, Row { 99, 2 }, Row { 1, 1 } })
    {
        host.pads = juce::JSON::parse ("{\"kept\": 1}");
        // Another app name and version 7 are accepted; neither keeps the file from being opened.
        const auto file = writeRoot ("r.ondquen", "{\"app\": \"Other\", \"version\": 7, \"activeScene\": " + juce::String (row.active)
                                                       + ", " + three + "}");
        ASSERT_TRUE (project->openSession (file));
        ASSERT_EQ (document.scenes.size(), 3u);
        // A scene without a name gets the default "Scene".
        EXPECT_EQ (document.scenes[0].name, "Scene");
        EXPECT_EQ (document.scenes[1].name, "42");   // a name stored as a number reads as its text
        EXPECT_EQ (document.activeSceneIndex, row.expected);
        // The scenes hold -1, -2 and -3, so the live fader tells which one was applied: index 2
        // gives -1 - 2 = -3.
        EXPECT_EQ (host.strips[0]->fader, -1.0 - row.expected);   // the active scene is live
        EXPECT_EQ ((int) host.pads["kept"], 1);                    // no pads in the file: kept
        EXPECT_FALSE (document.documentDirty);
        EXPECT_EQ (currentFile, file);
    }

    // Pads that are in the file do replace the ones in the mixer.
    ASSERT_TRUE (project->openSession (writeRoot ("p.ondquen", "{" + three + ", \"samplePads\": {\"bank\": 2}}")));
    EXPECT_EQ ((int) host.pads["bank"], 2);
}

TEST_F (Project, NumbersOutOfRangeDamagedElementsAndCarriageReturnsComeBackAsTheyWereRead)
{
    // By hand, as a damaged or hostile file would hold them: an active scene and a key
    // beyond the int range (read unchecked, they wrapped to scene 3 and became -12), a
    // send level list whose first element is binary data, CRs in a scene name and a port.
    const auto strip = [] (double fader) { return "<dict><key>type</key><integer>0</integer><key>index</key><integer>1</integer>"
                                                  "<key>fader</key><real>" + juce::String (fader) + "</real><key>plugin</key><string></string>"; };
    const auto file = folder.getChildFile ("Damaged.ondquen");
    // The strip text leaves its dictionary open so that settings can be added, and each use closes
    // it. The carriage returns are written as &#13; because an XML reader turns a bare one into a
    // line feed.
    file.replaceWithText ("<plist version=\"1.0\"><dict><key>app</key><string>Ondrel</string><key>activeScene</key><integer>4294967298</integer>"
                          "<key>scenes</key><array>"
                          "<dict><key>name</key><string>Scene&#13;One</string><key>state</key><dict><key>strips</key><array>"
                          + strip (-1.0) + "</dict></array><key>toolbarKey</key><real>1e300</real></dict></dict>"
                          "<dict><key>name</key><string>Two</string><key>state</key><dict><key>strips</key><array>"
                          + strip (-2.0) + "<key>settings</key><dict><key>sendLevel</key><array><data>AA==</data><real>-10</real></array>"
                          "<key>midiPort</key><string>Port&#13;A</string></dict></dict></array></dict></dict>"
                          "<dict><key>name</key><string>Three</string><key>state</key><dict><key>strips</key><array>"
                          + strip (-3.0) + "</dict></array></dict></dict></array></dict></plist>");

    // A non-zero key beforehand makes the 0 below meaningful: it must have come from handling the
    // unusable number.
    host.key = 5;
    ASSERT_TRUE (project->openSession (file));
    // The number is 2 to the power 32 plus 2. Cut to 32 bits it would be 2, the third scene; it is
    // refused instead and the first scene is used.
    EXPECT_EQ (document.activeSceneIndex, 0);
    EXPECT_EQ (host.strips[0]->fader, -1.0);
    EXPECT_EQ (host.key, 0);
    EXPECT_EQ (document.scenes[0].name, "Scene\rOne");

    const auto saved = folder.getChildFile ("Saved.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (saved));
    const auto root = readPlistFile (saved);
    EXPECT_EQ ((int) root["activeScene"], 0);
    EXPECT_EQ (root["scenes"][0]["name"].toString(), "Scene\rOne");

    const auto settings = root["scenes"][1]["state"]["strips"][0]["settings"];
    // The binary element keeps its place in the list. Had it been dropped, -10 would have moved up
    // and become the level of send 1.
    ASSERT_EQ (settings["sendLevel"].size(), 2);
    const auto read = stripSettingsFromVar (settings);
    // An unreadable element and the elements missing at the end both read as -60.
    EXPECT_EQ (read.sendLevel, (std::array<double, 4> { -60.0, -10.0, -60.0, -60.0 }));   // send 2 stays send 2
    EXPECT_EQ (read.midiPort, "Port\rA");

    // Opened and saved again: the same file byte for byte.
    ASSERT_TRUE (project->openSession (saved));
    const auto again = folder.getChildFile ("Again.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (again));
    // The comparison is with the first save and not with the damaged file, because that save
    // already wrote the repaired values.
    EXPECT_EQ (again.loadFileAsString(), saved.loadFileAsString());
}

TEST_F (Project, SceneNamesStoredAsNumbersReadAsTheirTextsAndOtherTextsAsTheirDefaults)
{
    // A damaged or hostile file: a scene name and a slot's plug-in name stored as NaN (the
    // framework's text of a NaN casts it to an int), the next scene's name as infinity,
    // then names stored as an integer, a whole real, a real and a flag.
    const auto file = folder.getChildFile ("Numbers.ondquen");
    // An empty strip list is enough for a scene to be accepted, so these scenes differ in their
    // names alone.
    const auto scene = [] (const char* name)
    {
        return juce::String ("<dict><key>name</key>") + name + "<key>state</key><dict><key>strips</key><array/></dict></dict>";
    };
    file.replaceWithText ("<plist version=\"1.0\"><dict><key>scenes</key><array>"
                          "<dict><key>name</key><real>nan</real><key>state</key><dict><key>strips</key><array>"
                          "<dict><key>type</key><integer>0</integer><key>index</key><integer>1</integer><key>fader</key><real>-1</real>"
                          "<key>settings</key><dict><key>insertPluginName</key><array><real>nan</real><string>Synth</string></array></dict>"
                          "</dict></array></dict></dict>"
                          + scene ("<real>-inf</real>") + scene ("<integer>7</integer>") + scene ("<real>42.0</real>")
                          + scene ("<real>2.5</real>") + scene ("<true/>")
                          + "</array></dict></plist>");

    ASSERT_TRUE (project->openSession (file));
    juce::StringArray names;
    for (const auto& s : document.scenes)
        names.add (s.name);
    // Finite numbers become their text, and the whole real 42.0 loses its fraction to read "42".
    // NaN, infinity and the flag have no usable text and give the default name.
    EXPECT_EQ (names, (juce::StringArray { "Scene", "Scene", "7", "42", "2.5", "Scene" }));

    const auto settings = stripSettingsFromVar (document.scenes[0].state["strips"][0]["settings"]);
    // The NaN gives an empty name in its own slot, and "Synth" stays in the second one.
    EXPECT_EQ (settings.insertPluginName, (std::array<juce::String, 4> { "", "Synth", "", "" }));

    // Saved, the names are texts.
    const auto saved = folder.getChildFile ("Saved.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (saved));
    const auto written = readPlistFile (saved)["scenes"];
    // The number 7 was read into a text, so the saved file holds a string and a later open no
    // longer depends on the conversion.
    EXPECT_TRUE (written[0]["name"].isString());
    EXPECT_TRUE (written[2]["name"].isString());
    EXPECT_EQ (written[2]["name"].toString(), "7");
}

TEST_F (Project, SaveAsGivesTheProjectExtension)
{
    struct Row { const char* chosen; const char* written; };
    // The name's own extension stays part of it; a dot-file has none; a write's temporary's
    // name is kept apart from them, so that the saved project opens.
    const Row rows[] = { { "Mix", "Mix.ondquen" },
                         { "Mix.old", "Mix.old.ondquen" },
                         { "Mix.ONDQUEN", "Mix.ONDQUEN" },
                         { "Stream 26.12", "Stream 26.12.ondquen" },
                         { ".show", ".show.ondquen" },
                         { "Mix.", "Mix.ondquen" },
                         { ".Show_temp1a2b.ondquen", "_.Show_temp1a2b.ondquen" },
                         { ".Show_temp1a2b", "_.Show_temp1a2b.ondquen" } };
    for (const auto& row : rows)
    {
        // Several rows end in the same file, such as "Mix" and "Mix.". Removing it first keeps the
        // question about replacing a file out of this test.
        folder.getChildFile (row.written).deleteFile();
        project->saveFileAs();
        ASSERT_FALSE (dialogs.choosers.empty());
        EXPECT_EQ (dialogs.choosers.back().title, "Save Ondrel Quen file");
        EXPECT_TRUE (dialogs.choosers.back().saving);
        dialogs.answerChooser (folder.getChildFile (row.chosen));
        ASSERT_TRUE (test::runMessageLoopUntilWritten());

        EXPECT_TRUE (folder.getChildFile (row.written).existsAsFile()) << row.chosen;
        EXPECT_EQ (currentFile.getFileName(), row.written);
        EXPECT_FALSE (document.documentDirty);
        // Reading the file back matters most for the last two rows: without the added underscore
        // the saved file would have the name of a temporary and be refused on opening.
        EXPECT_EQ (readProjectFile (currentFile).status, ProjectFileContents::Status::ok) << row.chosen;
        EXPECT_TRUE (dialogs.alerts.empty()) << row.chosen;
    }

    // The first chooser of the untitled project started at Documents/Untitled.ondquen.
    EXPECT_EQ (dialogs.choosers[0].initial, folder.getChildFile ("Untitled.ondquen"));
    // Once the first save has given the project a file, the next chooser starts at that file.
    EXPECT_EQ (dialogs.choosers[1].initial, folder.getChildFile ("Mix.ondquen"));
}

TEST_F (Project, SaveAsAsksBeforeReplacingTheFileItReallyWritesWhenThatIsNotTheNameTyped)
{
    // Two shows saved under names that differ only after their last dot are two files.
    host.strips[0]->fader = -1.0;
    // Each save gets its own fader value, so the value in a file tells which save wrote it.
    document.commitIfChanged();
    project->saveFileAs();
    dialogs.answerChooser (folder.getChildFile ("Stream 26.12"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    host.strips[0]->fader = -2.0;
    document.commitIfChanged();
    project->saveFileAs();
    dialogs.answerChooser (folder.getChildFile ("Stream 26.11"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (dialogs.alerts.empty());
    const auto first = folder.getChildFile ("Stream 26.12.ondquen");
    // If the part after the last dot were taken for an extension, both names would become "Stream
    // 26.ondquen" and the second save would overwrite the first.
    EXPECT_EQ ((double) readProjectFile (first).scenes[0].state["strips"][0]["fader"], -1.0);
    EXPECT_EQ ((double) readProjectFile (folder.getChildFile ("Stream 26.11.ondquen")).scenes[0].state["strips"][0]["fader"], -2.0);

    // "Stream 26.12" again: the chooser asked about that name, which is no file; the file
    // the save would replace is asked about. Cancel keeps it and the open project.
    const auto before = first.loadFileAsString();
    host.strips[0]->fader = -3.0;
    document.commitIfChanged();
    project->saveFileAs();
    dialogs.answerChooser (folder.getChildFile ("Stream 26.12"));
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Replace File");
    EXPECT_EQ (dialogs.alerts[0].message, "A file named \"Stream 26.12.ondquen\" already exists.\nDo you want to replace it?");
    EXPECT_EQ (dialogs.alerts[0].buttons, juce::StringArray ({ "Replace", "Cancel" }));
    // Button numbers follow JUCE: the last button answers 0 and the others count from 1, so 0 is
    // Cancel and 1 is Replace.
    dialogs.answerAlert (0);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (first.loadFileAsString(), before);
    EXPECT_EQ (currentFile.getFileName(), "Stream 26.11.ondquen");
    // After Cancel the change is still unsaved and the project keeps the file it had.
    EXPECT_TRUE (document.documentDirty);

    // Replace writes it and makes it the open project.
    project->saveFileAs();
    dialogs.answerChooser (folder.getChildFile ("Stream 26.12"));
    ASSERT_EQ (dialogs.alerts.size(), 2u);
    dialogs.answerAlert (1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ ((double) readProjectFile (first).scenes[0].state["strips"][0]["fader"], -3.0);
    EXPECT_EQ (currentFile, first);
    EXPECT_FALSE (document.documentDirty);

    // The name typed in full is the chooser's own question: none here.
    project->saveFileAs();
    dialogs.answerChooser (first);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // The count is still the 2 from before, so this save raised no alert of its own.
    EXPECT_EQ (dialogs.alerts.size(), 2u);
}

TEST_F (Project, RecentListKeepsTheLastTenNewestFirst)
{
    juce::Array<juce::File> files;
    // Eleven files are one more than the list holds, so opening them all must push out the oldest.
    for (int i = 0; i < 11; ++i)
    {
        files.add (folder.getChildFile ("p" + juce::String (i) + ".ondquen"));
        ASSERT_TRUE (project->buildSessionDocument (files.getLast()));
    }
    for (const auto& file : files)
        ASSERT_TRUE (project->openSession (file));

    ASSERT_EQ (recent.getNumFiles(), 10);
    EXPECT_EQ (recent.getFile (0), files[10]);
    // The files were opened from 0 to 10, so the list runs from 10 down to 1 and file 0 is gone.
    EXPECT_EQ (recent.getFile (9), files[1]);

    // Opening a file already in the list moves it to the front and adds no second entry, so the
    // length stays 10.
    ASSERT_TRUE (project->openSession (files[4]));
    EXPECT_EQ (recent.getFile (0), files[4]);
    EXPECT_EQ (recent.getNumFiles(), 10);
    // The setting kept by the host is the list itself, one path to a line, and must match after
    // the last change.
    EXPECT_EQ (projectHost.recentSetting, recent.getAllFilenames().joinIntoString ("\n"));
}

TEST_F (Project, FailedSavesSaySoAndKeepTheDocumentDirty)
{
    // A file where the folder should be: nothing can be written below it.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    currentFile = blocker.getChildFile ("x.ondquen");

    project->saveFile();
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // No edit comes before this save, yet the document must count as unsaved after it has failed.
    EXPECT_TRUE (document.documentDirty);
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Save Failed");
    EXPECT_EQ (dialogs.alerts[0].message, "Could not write \"x.ondquen\".\nA file stands where the folder should be.");
    EXPECT_TRUE (dialogs.alerts[0].overWindow) << "a failed save's box opens on the mixer window, not at the pointer";

    // Save As to an unwritable place: the box names the chosen file; file and list stay.
    const auto good = folder.getChildFile ("good.ondquen");
    // The current file is put back to an ordinary path, so that the failure comes from the chosen
    // place alone. It never has to exist for this.
    currentFile = good;
    const auto recentBefore = recent.getAllFilenames();
    project->saveFileAs();
    dialogs.answerChooser (blocker.getChildFile ("y"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_EQ (dialogs.alerts.size(), 2u);
    EXPECT_EQ (dialogs.alerts[1].message, "Could not write \"y.ondquen\".\nA file stands where the folder should be.");
    EXPECT_TRUE (dialogs.alerts[1].overWindow);
    EXPECT_EQ (currentFile, good);
    EXPECT_EQ (recent.getAllFilenames(), recentBefore);
    EXPECT_TRUE (document.documentDirty);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);   // only the blocker, no temporary
}

TEST_F (Project, ASaveOntoAFullDiskSaysSaveFailedWithTheReasonAndKeepsTheDocumentUnsaved)
{
    test::SmallFileSystem disk (folder.getChildFile ("stick"), 64);
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();

    // The project and its folder are there: only the writer's own write can fail.
    const auto file = disk.folder().getChildFile ("Show.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (file));
    const auto before = file.loadFileAsString();
    currentFile = file;
    // The disk is filled after the project has been written once, so there is an earlier version
    // that the failed save must leave intact.
    ASSERT_TRUE (disk.fill());

    host.strips[0]->fader = -7.0;
    document.commitIfChanged();
    int savedCalls = 0;
    // The callback is counted as well as checked, since a callback that never ran would let the
    // check inside it pass unnoticed.
    project->saveFile ([&] (bool saved) { ++savedCalls; EXPECT_FALSE (saved); });
    EXPECT_TRUE (dialogs.alerts.empty()) << "the failure was told before the writer tried";
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (savedCalls, 1);
    EXPECT_TRUE (document.documentDirty);
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Save Failed");
    EXPECT_TRUE (dialogs.alerts[0].message.startsWith ("Could not write \"Show.ondquen\".")) << dialogs.alerts[0].message;
    EXPECT_TRUE (dialogs.alerts[0].message.contains ("space")) << "no reason: " << dialogs.alerts[0].message;
    // The old bytes are still there, so the failed write did not begin by emptying the file.
    EXPECT_EQ (file.loadFileAsString(), before);

    // Save As onto the same disk: the box too, and the current file and the list stay.
    const auto recentBefore = recent.getAllFilenames();
    project->saveFileAs();
    dialogs.answerChooser (disk.folder().getChildFile ("Other"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_EQ (dialogs.alerts.size(), 2u);
    EXPECT_EQ (dialogs.alerts[1].title, "Save Failed");
    EXPECT_EQ (dialogs.alerts[1].message, "Could not write \"Other.ondquen\".\nThere is no space left on the disk.");
    EXPECT_TRUE (dialogs.alerts[1].overWindow);
    EXPECT_EQ (currentFile, file);
    EXPECT_EQ (recent.getAllFilenames(), recentBefore);
    EXPECT_TRUE (document.documentDirty);
}

TEST_F (Project, PromptSavesDiscardsOrCancels)
{
    int runs = 0;
    // The counter shows whether the guarded step went ahead, and how often.
    const auto then = [&runs] { ++runs; };

    // Clean: runs at once. A live change the timer has not seen still asks.
    project->confirmUnsaved (then);
    EXPECT_EQ (runs, 1);
    // The fader moves without a commit, so the prompt has to look at the live mixer itself.
    host.strips[0]->fader = -9.0;
    project->newFile();
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Unsaved Changes");
    EXPECT_EQ (dialogs.alerts[0].buttons, juce::StringArray ({ "Save", "Don't Save", "Cancel" }));
    EXPECT_TRUE (dialogs.alerts[0].overWindow) << "asked on the mixer window, also on quitting";
    dialogs.answerAlert (0);   // Cancel
    // Cancel must also stop newFile, and the moved fader shows that no new project was started.
    EXPECT_EQ (host.strips[0]->fader, -9.0);

    project->confirmUnsaved (then);
    dialogs.answerAlert (2);   // Don't Save
    EXPECT_EQ (runs, 2);

    // Save on an untitled project: the chooser, and the step never goes on.
    project->confirmUnsaved (then);
    dialogs.answerAlert (1);
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    dialogs.answerChooser (folder.getChildFile ("Saved"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_FALSE (document.documentDirty);
    // The save through the chooser succeeded, and the count is still 2.
    EXPECT_EQ (runs, 2);

    // Save with a file: saved, then the step, once the file holds it.
    host.strips[0]->fader = -1.0;
    project->confirmUnsaved (then);
    dialogs.answerAlert (1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (runs, 3);
    EXPECT_FALSE (document.documentDirty);
    // The value is read from disk, which shows that the save finished with the new fader and not
    // with the one stored before.
    EXPECT_EQ ((double) readProjectFile (currentFile).scenes[0].state["strips"][0]["fader"], -1.0);
}

TEST_F (Project, AWritesTemporaryIsNoProjectWhateverItHolds)
{
    const auto file = folder.getChildFile ("Show.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (file));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_EQ (readProjectFile (file).status, ProjectFileContents::Status::ok);

    const auto temporary = folder.getChildFile (".Show_temp5eed1e55.ondquen");
    // The copy has the same bytes as a file that was just read without trouble, so the name alone
    // decides the result.
    ASSERT_TRUE (file.copyFileTo (temporary));
    EXPECT_EQ (readProjectFile (temporary).status, ProjectFileContents::Status::notProject);
}

TEST_F (Project, ASaveClearsTheStarOnlyOnceTheFileHoldsItAndNotForAChangeMadeMeanwhile)
{
    const auto file = folder.getChildFile ("Show.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (file));
    currentFile = file;

    // The writer held, as a disk that takes its time: the save waits on it.
    const auto holdWriter = []
    {
        auto opened = std::make_shared<std::promise<void>>();
        // The job blocks the writer until the promise is given its value. A shared future is used
        // because it can be copied along with the function that holds it.
        DurableWriter::shared().run ([future = opened->get_future().share()] { future.wait(); return true; });
        return opened;
    };

    struct Row { const char* name; bool changeMeanwhile; bool dirtyAfter; };
    for (const auto& row : { Row { "unchanged", false, false }, Row { "changed meanwhile", true, true } })
    {
        // The rows use different values, so that the second one has a change to commit after the
        // first was saved.
        host.strips[0]->fader = row.changeMeanwhile ? -3.0 : -4.0;
        document.commitIfChanged();
        ASSERT_TRUE (document.documentDirty) << row.name;
        const auto titles = host.titles;

        const auto gate = holdWriter();
        int savedCalls = 0;
        bool savedResult = false;
        project->saveFile ([&] (bool saved) { ++savedCalls; savedResult = saved; });
        // The loop runs while the writer is blocked, which gives a callback sent too early the
        // time to arrive.
        test::runMessageLoopFor (50);
        EXPECT_TRUE (document.documentDirty) << row.name << ": the star went before the file was written";
        EXPECT_EQ (savedCalls, 0) << row.name;

        if (row.changeMeanwhile)
        {
            // This change comes after the save was asked for but before the file is written, so it
            // is not part of that file.
            host.strips[0]->fader = -8.0;
            document.commitIfChanged();
        }

        gate->set_value();
        ASSERT_TRUE (test::runMessageLoopUntilWritten()) << row.name;
        EXPECT_EQ (savedCalls, 1) << row.name;
        // The result follows the document and not just the write: in the second row the file is
        // written with -3, but the callback gets false because -8 is still unsaved.
        EXPECT_EQ (savedResult, ! row.dirtyAfter) << row.name;
        EXPECT_EQ (document.documentDirty, row.dirtyAfter) << row.name;
        // The window title has to be refreshed after the write too, also when the document stays
        // unsaved.
        EXPECT_GT (host.titles, titles) << row.name;
        EXPECT_EQ ((double) readProjectFile (file).scenes[0].state["strips"][0]["fader"], row.changeMeanwhile ? -3.0 : -4.0)
            << row.name << ": the file holds the mixer as it was when the save was asked";
    }
}

TEST_F (Project, AnswersAfterTheProjectIsGoneDoNothing)
{
    int runs = 0;
    host.strips[0]->fader = -9.0;
    project->confirmUnsaved ([&runs] { ++runs; });
    project->openFileDialog();
    // The dialogs belong to the test and outlive the project, so their callbacks are still there
    // to be answered.
    project.reset();
    // The answer is "Don't Save", which would run the step at once if the project were still
    // there.
    dialogs.answerAlert (2);
    EXPECT_EQ (runs, 0);
}

TEST_F (Project, OpenChooserStartsInTheCurrentFilesFolder)
{
    project->openFileDialog();
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    EXPECT_EQ (dialogs.choosers[0].title, "Open Ondrel Quen file");
    // With no current file the chooser starts in the host's documents folder.
    EXPECT_EQ (dialogs.choosers[0].initial, folder);
    EXPECT_FALSE (dialogs.choosers[0].saving);

    const auto sub = folder.getChildFile ("sub/a.ondquen");
    ASSERT_TRUE (project->buildSessionDocument (sub));
    currentFile = sub;
    // Cleared by hand so that the chooser opens directly, without a question about unsaved changes
    // first.
    document.documentDirty = false;
    project->openFileDialog();
    ASSERT_EQ (dialogs.choosers.size(), 2u);
    EXPECT_EQ (dialogs.choosers[1].initial, sub.getParentDirectory());
    // An empty file is how a cancelled chooser answers, and it must not be taken for a file to
    // open.
    dialogs.answerChooser (juce::File());   // cancelled
    EXPECT_EQ (currentFile, sub);

    project->newFile();
    // A new project forgets the file it came from, so a later save cannot overwrite it unasked.
    EXPECT_EQ (currentFile, juce::File());
    EXPECT_EQ (document.scenes.size(), 1u);
    EXPECT_EQ (document.scenes[0].name, "Init Scene");
}

} // namespace
