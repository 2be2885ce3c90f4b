// A start on a home that writes ended by kills left: a child process of the test writes a
// channel preset, a template, the settings and the recovery copy through the program's
// own replace, each on a thread of its own and each held in its sync, and is killed
// (SIGKILL) once every temporary holds its content. The next start, a second child,
// finds them: the user's files that were there stay as they were, a temporary that holds
// the only whole copy of a file that is missing becomes that file, and every other
// temporary goes; a Replace of the template then puts nothing in the trash.
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "TempHome.h"

#include "app/EmbeddedResources.h"
#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "mixer/MainComponent.h"
#include "platform/DiskSync.h"
#include "platform/FileEntries.h"
#include "platform/RecycleBin.h"
#include "project/RecoveryCopy.h"
#include "project/SceneTemplates.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using namespace ondrel;

constexpr const char* killedChildVariable = "ONDREL_KILLED_WRITES_CHILD";
constexpr const char* killedChildSuite = "KilledWritesChild";
constexpr const char* writeChild = "WritesUntilKilled";
constexpr const char* startChild = "StartsAfterTheKills";

juce::File presetFile() { return presetsFolder (false).getChildFile ("Ch 01.plist"); }
juce::File templateFile() { return sceneTemplatesFolder().getChildFile ("Scene 1.ondquentemplate"); }
juce::File recoveryFile() { return programDataFolder().getChildFile (recoveryFileName); }

/** A property list of a dictionary holding the name and which write made it. */
juce::String plistOf (const juce::String& name, const juce::String& which)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", name);
    root->setProperty ("which", which);
    root->setProperty ("state", juce::var (new juce::DynamicObject()));
    return plistDocumentText (juce::var (root));
}

/** The recovery copy of an untitled project: the default project with its "recoveryOf". */
juce::String recoveryText()
{
    int size = 0;
    const auto* bytes = findEmbeddedResource ("My_Preset_ondquen", size);
    auto document = readPlistText (juce::String::fromUTF8 (static_cast<const char*> (bytes), size), recoveryFile());
    if (auto* object = document.getDynamicObject())
        object->setProperty (recoveryProjectKey, "");
    return plistDocumentText (document);
}

/** The temporaries in the folder, by name. */
juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folderEntries (folder))
        if (isWriteTemporaryName (entry.getFileName()))
            names.add (entry.getFileName());
    return names;
}

//==============================================================================
/** The first child: four writes that wait on a disk whose every sync takes two minutes,
    until the parent kills the process. */
void writeUntilKilled()
{
    setExtraDiskSyncDelay (120000);
    const std::vector<std::pair<juce::File, juce::String>> writes {
        { presetFile(), plistOf ("Ch 01", "killed") },
        { templateFile(), plistOf ("Scene 1", "killed") },
        { dataFolders().settingsFile,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"helpBalloons\" val=\"0\"/>\n</PROPERTIES>\n" },
        { recoveryFile(), recoveryText() },
    };

    std::vector<std::thread> writers;
    for (const auto& [file, text] : writes)
        writers.emplace_back ([file = file, text = text] { replaceFileText (file, text); });

    // Every temporary holds its whole content and waits on the disk.
    const auto whole = [&writes]
    {
        for (const auto& [file, text] : writes)
        {
            bool found = false;
            for (const auto& name : temporariesIn (file.getParentDirectory()))
                found = found || (temporaryTargetName (name) == file.getFileName()
                                  && file.getSiblingFile (name).getSize() == (juce::int64) text.getNumBytesAsUTF8());
            if (! found)
                return false;
        }
        return true;
    };
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (! whole() && juce::Time::getMillisecondCounter() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    std::cout << (whole() ? "child: writing " : "child: not all written ") << ::getpid() << std::endl;
    std::this_thread::sleep_for (std::chrono::seconds (60));
    std::cout << "child: not killed" << std::endl;
    std::_Exit (1);
}

/** The second child: the start, what it found, a Replace of the template. */
void startAndTell()
{
    test::StartedProgram program;
    ASSERT_TRUE (program.start());
    test::runMessageLoopFor (500);

    auto* mixer = program.mixer;
    std::cout << "child: title " << program.title() << std::endl;
    std::cout << "child: balloons " << (helpBalloonsEnabled() ? "on" : "off") << std::endl;
    std::cout << "child: templates " << mixer->sceneTemplates().list().joinIntoString ("|") << std::endl;
    std::cout << "child: template " << readPlistFile (templateFile())["which"].toString() << std::endl;

    // The template replaced, as Save as Template's Replace does.
    ASSERT_TRUE (mixer->sceneTemplates().writeSceneTemplate ("Scene 1"));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    std::cout << "child: replaced " << readPlistFile (templateFile())["name"].toString() << std::endl;

    program.shutDown();
    std::cout << "child: ended" << std::endl;
}

[[maybe_unused]] const bool writeRegistered = test::registerChildTest (killedChildVariable, killedChildSuite, writeChild, writeUntilKilled);
[[maybe_unused]] const bool startRegistered = test::registerChildTest (killedChildVariable, killedChildSuite, startChild, startAndTell);

class KilledWrites : public test::ProgramChildTest<int>
{
};

TEST_F (KilledWrites, TheNextStartLeavesNoTemporaryKeepsTheUsersFilesAndPutsNothingInTheTrash)
{
    // What the user had: a channel preset and a template; no settings saved yet, no recovery copy.
    ASSERT_TRUE (presetFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFile().replaceWithText (plistOf ("Ch 01", "old")));
    ASSERT_TRUE (templateFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (templateFile().replaceWithText (plistOf ("Scene 1", "old")));
    ASSERT_FALSE (dataFolders().settingsFile.exists());

    bool killed = false;
    const auto writes = test::runChildTest (killedChildVariable, tempHome.home(), killedChildSuite, writeChild,
                                            [&killed] (const juce::String& line)
    {
        if (line.startsWith ("child: writing "))
            killed = ::kill (test::afterPrefix (line, "child: writing ").getIntValue(), SIGKILL) == 0;
    });
    ASSERT_TRUE (killed) << writes.output;
    ASSERT_EQ (temporariesIn (presetFile().getParentDirectory()).size(), 1) << writes.output;
    ASSERT_EQ (temporariesIn (templateFile().getParentDirectory()).size(), 1) << writes.output;
    ASSERT_EQ (temporariesIn (programDataFolder()).size(), 2) << writes.output;

    juce::String title, balloons, templates, templateWhich, replaced;
    const auto start = test::runChildOnJack (killedChildVariable, tempHome.home(), killedChildSuite, startChild,
                                             [&] (const juce::String& line)
    {
        const auto after = [&line] (const char* prefix) { return test::afterPrefix (line, prefix); };
        if (line.startsWith ("child: title "))           title = after ("child: title ");
        else if (line.startsWith ("child: balloons "))   balloons = after ("child: balloons ");
        else if (line.startsWith ("child: templates "))  templates = after ("child: templates ");
        else if (line.startsWith ("child: template "))   templateWhich = after ("child: template ");
        else if (line.startsWith ("child: replaced "))   replaced = after ("child: replaced ");
    });
    ASSERT_TRUE (start.finished) << start.output;
    ASSERT_TRUE (start.output.contains ("child: ended")) << start.output;

    // The user's template and preset as they were; the template listed once.
    EXPECT_EQ (templates, "Scene 1") << start.output;
    EXPECT_EQ (templateWhich, "old") << start.output;
    EXPECT_EQ (readPlistFile (presetFile())["which"].toString(), "old");

    // The only whole copies of the missing settings and recovery copy came back.
    EXPECT_EQ (balloons, "off") << start.output;
    EXPECT_TRUE (title.endsWith (" *")) << "the recovered changes are unsaved: " << start.output;

    // Every temporary gone; the replaced template whole in its own file; nothing in the trash.
    for (const auto& folder : { presetFile().getParentDirectory(), templateFile().getParentDirectory(), programDataFolder(),
                                familyDataFolder(), documentsFolder() })
        EXPECT_TRUE (temporariesIn (folder).isEmpty()) << folder.getFullPathName() << ": " << temporariesIn (folder).joinIntoString (", ");
    EXPECT_EQ (replaced, "Scene 1") << start.output;
    EXPECT_EQ (sceneTemplateFiles (sceneTemplatesFolder()).size(), 1);
    EXPECT_TRUE (userTrashFolder().getChildFile ("files").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty())
        << start.output;
}

} // namespace
