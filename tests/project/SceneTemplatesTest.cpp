/*
 * Runs scene templates against a fake mixer in a temporary home: templates go out as property list
 * files, come back as a list of names, and are applied, replaced or removed. The tests judge by
 * the files on the disk and by what the fake host and dialogs recorded. SceneTemplates finishes
 * its writes later, so a test runs the message loop until they are done before it looks at the
 * folder. Dialogs do not block either: the fake keeps them, and the test answers when it chooses.
 */
#include "FakeMixerHost.h"
#include "FakeProjectHost.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include "core/PropertyList.h"
#include "platform/RecycleBin.h"
#include "project/SceneTemplates.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeDialogs;
using ondrel::test::FakeMixerHost;
using ondrel::test::keysOf;
using ondrel::test::ManualClock;

HardwareSetup oneDevice (const juce::String& name, int inputs)
{
    HardwareSetup setup;
    setup.devices = { { name, inputs, 2 } };
    setup.master = name;
    return setup;
}

/** Templates of a fake mixer in the temporary home's settings folder. */
struct Templates : ondrel::test::TempHomeTest
{
    // The order of these members counts. The document is built from host and clock, the templates
    // from document, host and dialogs; destruction runs in reverse, so the templates go while all
    // of these still exist.
    FakeMixerHost host;
    ManualClock clock;
    MixerDocument document { host, clock };
    FakeDialogs dialogs;
    std::unique_ptr<SceneTemplates> templates;

    void SetUp() override
    {
        host.addStrip (0, 1, -4.0);
        host.addStrip (4, 1);
        host.running = oneDevice ("Card", 2);
        host.present = { { "Card", 2, 2 } };
        // Device state and port names are set so that their absence from a written template means
        // something; on a host without them, the checks for "audioDevice" and "ioNames" would
        // prove little.
        host.deviceState = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        host.portNames = "{\"in1\": \"Mic\"}";
        document.scenes.push_back ({ "Live", FakeMixerHost::stateOf ({}) });
        templates = std::make_unique<SceneTemplates> (document, host, dialogs);
    }

    juce::File folder() const { return templates->folder(); }

    // Puts a template straight on the disk, past the SceneTemplates writer, so no message loop has
    // to run afterwards. File name and stored name are separate because the tests need them to
    // differ or clash.
    juce::File writeTemplate (const juce::String& fileName, const juce::String& name, double fader, const HardwareSetup& layout = {})
    {
        auto state = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1, fader), FakeMixerHost::entry (4, 1) });
        if (! layout.devices.empty())
            state.getDynamicObject()->setProperty ("hardware", hardwareSetupToVar (layout));
        auto* root = new juce::DynamicObject();
        root->setProperty ("name", name);
        root->setProperty ("state", state);
        const auto file = folder().getChildFile (fileName);
        EXPECT_TRUE (writePlistFile (file, juce::var (root)));
        return file;
    }
};

//==============================================================================
TEST_F (Templates, WrittenUnderTheLegalNameWithoutDeviceAndPortNames)
{
    EXPECT_EQ (folder(), tempHome.configHome().getChildFile ("OndrelQuen/SceneTemplates"));
    // The legal form drops ':' and '?', so "A:B?" goes to "AB.ondquentemplate" while the name
    // inside the file stays as typed.
    ASSERT_TRUE (templates->writeSceneTemplate ("A:B?"));
    // Asked for again before the first is on the disk: a file of its own all the same.
    ASSERT_TRUE (templates->writeSceneTemplate ("AB"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());

    const auto file = folder().getChildFile ("AB.ondquentemplate");
    const auto root = readPlistFile (file);
    EXPECT_EQ (keysOf (root), juce::StringArray ({ "app", "version", "name", "state" }));
    EXPECT_EQ (root["name"].toString(), "A:B?");
    EXPECT_FALSE (root["state"].hasProperty ("audioDevice"));
    EXPECT_FALSE (root["state"].hasProperty ("ioNames"));
    EXPECT_TRUE (root["state"].hasProperty ("hardware"));
    EXPECT_EQ ((double) root["state"]["strips"][0]["fader"], -4.0);

    // Another name of the same legal form gets a file of its own.
    EXPECT_TRUE (folder().getChildFile ("AB 2.ondquentemplate").existsAsFile());
    EXPECT_EQ (templates->list(), juce::StringArray ({ "AB", "A:B?" }));   // "AB 2" sorts first

    // Writing a name again goes to its own file.
    host.strips[0]->fader = -8.0;
    // The file is found by the name stored in it: "AB" is in "AB 2.ondquentemplate", so that one
    // is overwritten, and not "AB.ondquentemplate", which holds "A:B?". The count stays at two.
    ASSERT_TRUE (templates->writeSceneTemplate ("AB"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ ((double) readPlistFile (folder().getChildFile ("AB 2.ondquentemplate"))["state"]["strips"][0]["fader"], -8.0);
    EXPECT_EQ (sceneTemplateFiles (folder()).size(), 2);
}

TEST_F (Templates, DuplicateNamesApplyTheFirstAndDeleteToTheTrash)
{
    writeTemplate ("b.ondquentemplate", "Live", -2.0);
    writeTemplate ("A.ondquentemplate", "Live", -1.0);
    // An empty stored name falls back to the file name without its extension, here "c". The
    // unreadable file below is listed the same way, as "d".
    writeTemplate ("c.ondquentemplate", "", -3.0);
    folder().getChildFile ("d.ondquentemplate").replaceWithText ("not a list");

    EXPECT_EQ (templates->list(), juce::StringArray ({ "Live", "Live", "c", "d" }));

    ASSERT_TRUE (templates->applySceneTemplate ("Live"));
    EXPECT_EQ (host.strips[0]->fader, -1.0);   // A sorts before b, case ignored

    // An unreadable template is listed and applying it changes nothing.
    ASSERT_TRUE (templates->applySceneTemplate ("d"));
    EXPECT_EQ (host.strips[0]->fader, -1.0);
    // False means that no template has the name. The unreadable "d" returned true, so true does
    // not promise that the mixer changed.
    EXPECT_FALSE (templates->applySceneTemplate ("none"));

    // Removal goes by name, so both files called "Live" leave the folder and both must turn up in
    // the trash.
    templates->remove ("Live");
    EXPECT_EQ (templates->list(), juce::StringArray ({ "c", "d" }));
    const auto trashed = userTrashFolder().getChildFile ("files").findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (trashed.size(), 2);
}

TEST_F (Templates, OtherHardwareMovesThePortsButNotTheDeviceOrNames)
{
    writeTemplate ("Big.ondquentemplate", "Big", -6.0, oneDevice ("Desk", 8));
    writeTemplate ("Same.ondquentemplate", "Same", -6.0, host.running);
    writeTemplate ("Bare.ondquentemplate", "Bare", -6.0);

    ASSERT_TRUE (templates->applySceneTemplate ("Big"));
    ASSERT_EQ (host.portMoves.size(), 1u);
    // The move runs from the template's layout to the running one. "Same" and "Bare" below add no
    // move: one has an equal layout, the other has none to move from.
    EXPECT_EQ (host.portMoves[0].first, oneDevice ("Desk", 8));
    EXPECT_EQ (host.portMoves[0].second, host.running);
    EXPECT_FALSE (host.portMovesWithNames);
    EXPECT_EQ (host.portNameLoads, 0);
    EXPECT_EQ (host.restores, 0);
    EXPECT_TRUE (host.opened.empty());

    templates->applySceneTemplate ("Same");
    templates->applySceneTemplate ("Bare");
    EXPECT_EQ (host.portMoves.size(), 1u);
}

TEST_F (Templates, SaveDialogAsksBeforeReplacing)
{
    templates->saveSceneAsTemplate();
    ASSERT_EQ (dialogs.names.size(), 1u);
    EXPECT_EQ (dialogs.names[0].title, "Save as Template");
    EXPECT_EQ (dialogs.names[0].text, "Live");
    dialogs.answerName (1, "Live");
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (dialogs.alerts.empty());
    EXPECT_EQ (templates->list(), juce::StringArray ({ "Live" }));

    // A second file bearing the name goes when the name is replaced.
    writeTemplate ("Zeta.ondquentemplate", "Live", -9.0);
    // Takes the dialog's result, 1 to confirm or 0 to cancel, and the typed name. As the name is
    // in use, a question comes first and the replacement follows from its answer.
    templates->storeTemplateNamed (1, "Live");
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Replace Template");
    EXPECT_EQ (dialogs.alerts[0].message, "A template named \"Live\" already exists.\nDo you want to replace it?");
    dialogs.answerAlert (1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (sceneTemplateFiles (folder()).size(), 1);

    // Cancel, an empty name, and an answer after the mixer closed: nothing.
    templates->storeTemplateNamed (0, "New");
    templates->storeTemplateNamed (1, "");
    templates->saveSceneAsTemplate();
    // Destroyed with its name dialog still open: the late answer must not reach the dead object.
    // The list is then read through free functions, which need no SceneTemplates.
    templates.reset();
    dialogs.answerName (1, "Late");
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ (listSceneTemplates (sceneTemplatesFolder()), juce::StringArray ({ "Live" }));
}

TEST_F (Templates, AKilledWritesTemporaryIsNoTemplateAndAReplaceLeavesNothingInTheTrash)
{
    // A save of "Scene 1" killed after its temporary was written whole, and a template
    // whose name only looks like a temporary's.
    writeTemplate ("Scene 1.ondquentemplate", "Scene 1", -1.0);
    // A leading dot together with "_temp" and hex digits at the end marks a temporary, even one
    // made from another temporary as on the next line. The dot alone does not, so ".hidden" is
    // listed. The faders differ, so -1.0 after applying shows that the real file was taken.
    writeTemplate (".Scene 1_temp1a2b3c4d.ondquentemplate", "Scene 1", -2.0);
    writeTemplate ("..Scene 1_temp1a2b3c4d_temp99.ondquentemplate", "Scene 1", -3.0);
    writeTemplate (".hidden.ondquentemplate", "Hidden", -4.0);

    EXPECT_EQ (templates->list(), juce::StringArray ({ "Hidden", "Scene 1" }));
    ASSERT_TRUE (templates->applySceneTemplate ("Scene 1"));
    EXPECT_EQ (host.strips[0]->fader, -1.0);

    // Replaced: the user's file holds the new template, and no write put anything in the trash.
    host.strips[0]->fader = -7.0;
    templates->storeTemplateNamed (1, "Scene 1");
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    dialogs.answerAlert (1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_EQ ((double) readPlistFile (folder().getChildFile ("Scene 1.ondquentemplate"))["state"]["strips"][0]["fader"], -7.0);
    EXPECT_FALSE (userTrashFolder().exists());

    // A second file bearing the name is replaced too: deleted, not put in the trash.
    writeTemplate ("Zeta.ondquentemplate", "Scene 1", -5.0);
    templates->storeTemplateNamed (1, "Scene 1");
    dialogs.answerAlert (1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_FALSE (folder().getChildFile ("Zeta.ondquentemplate").exists());
    EXPECT_FALSE (userTrashFolder().exists());

    // A name the user types that would be a temporary's gets a file of its own that is listed.
    ASSERT_TRUE (templates->writeSceneTemplate (".x_temp1"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (templates->list().contains (".x_temp1"));
}

TEST_F (Templates, AFailedWriteSaysSo)
{
    // With a plain file at its path the folder cannot be made. This shows at once, so the call
    // returns false and the alert is there without running the message loop.
    sceneTemplatesFolder().getParentDirectory().createDirectory();
    sceneTemplatesFolder().replaceWithText ("in the way");
    EXPECT_FALSE (templates->writeSceneTemplate ("X"));
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Save Failed");
    EXPECT_EQ (dialogs.alerts[0].message, "Could not write \"X.ondquentemplate\".\nA file stands where the folder should be.");
    EXPECT_TRUE (dialogs.alerts[0].overWindow);
}

TEST_F (Templates, AWriteThatFailsOnTheDiskSaysWhyOnTheMixerWindowAndListsNothingNew)
{
    // Mounted before anything is written, as a mount hides what the folder held. "Kept" goes in
    // before fill(), while there is still room for it.
    test::SmallFileSystem disk (folder(), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    writeTemplate ("Kept.ondquentemplate", "Kept", -3.0);
    ASSERT_TRUE (disk.fill());

    // The folder is there: only the writer's own write can fail.
    EXPECT_TRUE (templates->writeSceneTemplate ("Full"));
    EXPECT_TRUE (dialogs.alerts.empty()) << "told before the writer tried";
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    test::runMessageLoopFor (20);

    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Save Failed");
    EXPECT_EQ (dialogs.alerts[0].message, "Could not write \"Full.ondquentemplate\".\nThere is no space left on the disk.");
    EXPECT_TRUE (dialogs.alerts[0].overWindow) << "opened at the pointer";
    EXPECT_EQ (templates->list(), juce::StringArray ({ "Kept" }));
}

} // namespace
