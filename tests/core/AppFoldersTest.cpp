/*
 * Checks where the program keeps its settings, documents, presets and pads, and that creating the
 * media folders and the settings file works there. Expected paths are built from the temporary
 * home of the fixture, while the functions under test work theirs out from environment variables
 * and the user-dirs.dirs file. Several tests therefore change one of those first and then ask for
 * the path again. The table pathRows is shared by the tests that go through the paths as a group.
 */
#include "core/AppFolders.h"
#include "core/SettingsFile.h"
#include "platform/UserFolders.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

using namespace ondrel;

namespace
{
class AppFoldersTest : public test::TempHomeTest
{
protected:
    juce::File home() const { return tempHome.home(); }
    juce::File config() const { return tempHome.configHome(); }
    // The music folder expected when user-dirs.dirs names no usable one; tests that write a good
    // entry compare with their own folder instead.
    juce::File music() const { return home().getChildFile ("Music"); }
};

struct PathRow
{
    const char* name;
    // A function and not a stored path: the table is built before the fixture has set up its home,
    // so the path must be worked out while the test runs.
    std::function<juce::File()> path;
    const char* base;        // "config" or "music"
    const char* relative;
};

// Some places appear twice, once through a free function and once through dataFolders(), so the
// two ways of asking cannot drift apart. For example, samplePadsFolder must give
// Music/Ondrel-Varn/Sample Pads under the temporary home.
const PathRow pathRows[] = {
    { "programDataFolder", [] { return programDataFolder(); },       "config", "OndrelQuen" },
    { "familyDataFolder",  [] { return familyDataFolder(); },        "config", "Ondrel" },
    { "settingsFile",      [] { return dataFolders().settingsFile; }, "config", "OndrelQuen/Ondrel Quen.settings" },
    { "dataFolders.program", [] { return dataFolders().programDataFolder; }, "config", "OndrelQuen" },
    { "dataFolders.documents", [] { return dataFolders().documentsFolder; }, "music", "Ondrel-Quen" },
    { "dataFolders.family", [] { return dataFolders().familyDataFolder; }, "config", "Ondrel" },
    { "documentsFolder",   [] { return documentsFolder(); },         "music",  "Ondrel-Quen" },
    { "channelPresets",    [] { return presetsFolder (false); },     "music",  "Ondrel-Quen/Presets" },
    { "instrumentPresets", [] { return presetsFolder (true); },      "music",  "Ondrel-Quen/InstrumentPresets" },
    { "padsRootFolder",    [] { return padsRootFolder(); },          "music",  "Ondrel-Varn" },
    { "samplePadsFolder",  [] { return samplePadsFolder(); },        "music",  "Ondrel-Varn/Sample Pads" },
    { "recordingFolder",   [] { return recordingFolder(); },         "music",  "Ondrel-Varn/Recording" },
};
} // namespace

TEST_F (AppFoldersTest, EveryPathLiesAtItsPlaceUnderTheTwoBases)
{
    for (const auto& row : pathRows)
    {
        const auto base = juce::String (row.base) == "config" ? config() : music();
        EXPECT_EQ (row.path().getFullPathName(), base.getChildFile (row.relative).getFullPathName()) << row.name;
    }
}

TEST_F (AppFoldersTest, LookingUpPathsCreatesNothing)
{
    // The results are dropped on purpose: what counts is whether asking leaves anything on the
    // disk.
    for (const auto& row : pathRows)
        row.path();

    // These three are parents of most paths in the table, so a folder created below one of them
    // would show here too.
    EXPECT_FALSE (programDataFolder().exists());
    EXPECT_FALSE (documentsFolder().exists());
    EXPECT_FALSE (padsRootFolder().exists());
}

TEST_F (AppFoldersTest, ChannelAndInstrumentPresetsAreTwoFoldersInTheDocuments)
{
    EXPECT_NE (presetsFolder (false), presetsFolder (true));
    EXPECT_EQ (presetsFolder (false).getParentDirectory(), documentsFolder());
    EXPECT_EQ (presetsFolder (true).getParentDirectory(), documentsFolder());
}

TEST_F (AppFoldersTest, MusicFolderFollowsTheUserDirsFile)
{
    // The folder has to exist before the lookup, since an entry that names a missing folder is
    // passed over in favour of Music.
    const auto tunes = home().getChildFile ("Tunes");
    tunes.createDirectory();
    config().getChildFile ("user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");

    EXPECT_EQ (musicFolder(), tunes);
    EXPECT_EQ (documentsFolder(), tunes.getChildFile ("Ondrel-Quen"));
}

TEST_F (AppFoldersTest, RelativeOrEmptyConfigHomeFallsBackToDotConfig)
{
    // Set but empty, relative and not set at all are three separate states of the variable, and
    // all three must lead to .config in the home.
    for (const char* value : { "", "relative/config" })
    {
        ::setenv ("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ (appDataFolder(), home().getChildFile (".config")) << value;
    }

    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (appDataFolder(), home().getChildFile (".config"));
}

TEST_F (AppFoldersTest, PathsNeverDependOnTheWorkingDirectory)
{
    ::setenv ("XDG_CONFIG_HOME", "config-here", 1);

    // Had the relative value been used as it is, the config rows would start with the working
    // directory and not with the home.
    for (const auto& row : pathRows)
        EXPECT_TRUE (row.path().getFullPathName().startsWith (home().getFullPathName())) << row.name;
}

TEST_F (AppFoldersTest, CreateMediaFoldersMakesAllThreeWithTheirParents)
{
    // Starting without even the Music folder is what shows that missing parents are created as
    // well.
    ASSERT_FALSE (music().exists());
    EXPECT_TRUE (createMediaFolders());
    EXPECT_TRUE (padsRootFolder().isDirectory());
    EXPECT_TRUE (recordingFolder().isDirectory());
    EXPECT_TRUE (samplePadsFolder().isDirectory());

    // Existing folders stay as they are, with their content.
    const auto kept = samplePadsFolder().getChildFile ("kick.wav");
    kept.replaceWithText ("x");
    EXPECT_TRUE (createMediaFolders());
    EXPECT_TRUE (kept.existsAsFile());
}

TEST_F (AppFoldersTest, CreateMediaFoldersFailsWhenAFileBlocksAFolder)
{
    // The parent must be there first, so that a plain file can take the place of the recording
    // folder.
    padsRootFolder().createDirectory();
    recordingFolder().replaceWithText ("not a folder");

    EXPECT_FALSE (createMediaFolders());
    EXPECT_TRUE (samplePadsFolder().isDirectory());   // the others are still made
    EXPECT_TRUE (recordingFolder().existsAsFile());
}

TEST_F (AppFoldersTest, FirstRunDocumentIsOneWritablePath)
{
    // The function returns a reference to one variable shared by the whole process, so the value
    // is kept here and put back at the end for the tests that run later.
    const auto before = firstRunDocument();
    EXPECT_EQ (&firstRunDocument(), &firstRunDocument());

    firstRunDocument() = documentsFolder().getChildFile ("Default.ondrelproj");
    EXPECT_EQ (firstRunDocument(), documentsFolder().getChildFile ("Default.ondrelproj"));
    firstRunDocument() = before;
}

TEST_F (AppFoldersTest, SettingsFileOptionsAreThoseOfTheProgram)
{
    const auto options = settingsFileOptions();
    // The name and the suffix together make the file name "Ondrel Quen.settings" that the path
    // table expects.
    EXPECT_EQ (options.applicationName, "Ondrel Quen");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, "OndrelQuen");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    // Must stay false for keys that differ just in case, such as helpLang and HelpLang, to be kept
    // as two values.
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST_F (AppFoldersTest, SettingsFileIsWrittenAsXmlAtItsPlace)
{
    {
        // The inner block destroys this object before the file is opened again, so the later reads
        // get their values from the disk and not from this instance.
        auto settings = openSettingsFile();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getFile(), config().getChildFile ("OndrelQuen/Ondrel Quen.settings"));
        settings->setValue ("helpLang", "id");
        settings->setValue ("HelpLang", "en");
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    const auto file = config().getChildFile ("OndrelQuen/Ondrel Quen.settings");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    // On Linux, JUCE's default place for this folder name is directly in the home; a folder there
    // would mean that the default had been used.
    EXPECT_FALSE (home().getChildFile ("OndrelQuen").exists());

    auto reopened = openSettingsFile();
    EXPECT_EQ (reopened->getValue ("helpLang"), "id");   // key names keep their case
    EXPECT_EQ (reopened->getValue ("HelpLang"), "en");
}

TEST_F (AppFoldersTest, RuntimeFolderIsUsedOnlyWhenItExists)
{
    EXPECT_EQ (perUserRuntimeFolder(), tempHome.runtimeDir());

    ::setenv ("XDG_RUNTIME_DIR", home().getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    // A missing folder gives an empty juce::File and is not created; the relative value below
    // gives the same.
    EXPECT_EQ (perUserRuntimeFolder(), juce::File());

    ::setenv ("XDG_RUNTIME_DIR", "run", 1);
    EXPECT_EQ (perUserRuntimeFolder(), juce::File());
}

TEST_F (AppFoldersTest, MusicFolderIgnoresUserDirsEntriesThatAreRelativeOrMissing)
{
    // Because this folder exists, the entry "Tunes" can be turned down only for being relative,
    // while "$HOME/Missing" is turned down for naming nothing on the disk.
    home().getChildFile ("Tunes").createDirectory();
    config().createDirectory();

    for (const char* entry : { "XDG_MUSIC_DIR=\"Tunes\"", "XDG_MUSIC_DIR=\"$HOME/Missing\"", "XDG_MUSIC_DIR=\"\"" })
    {
        config().getChildFile ("user-dirs.dirs").replaceWithText (juce::String (entry) + "\n");
        EXPECT_EQ (musicFolder(), music()) << entry;
    }
}

TEST_F (AppFoldersTest, AUserDirsFileThatIsAPipeOrNotUtf8NeverStallsOrMisreadsTheStart)
{
    const auto tunes = home().getChildFile ("Tunes");
    ASSERT_TRUE (tunes.createDirectory());
    ASSERT_TRUE (config().createDirectory());
    const auto dirs = config().getChildFile ("user-dirs.dirs");

    // A pipe would have stalled the start until something wrote to it.
    ASSERT_EQ (::mkfifo (dirs.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer opens it, and none does here, so a
    // plain blocking read would hang the test at this line.
    EXPECT_EQ (musicFolder(), music());
    ASSERT_TRUE (dirs.deleteFile());

    // Lines cut inside a character, overlong or holding a NUL are skipped; the good line
    // still counts, also after a line ending in CR LF.
    const char bytes[] = "XDG_DESKTOP_DIR=\"$HOME/Desk\xE2\"\r\n"
                         "XDG_MUSIC_DIR=\"$HOME/\xC0\xAFTunes\"\n"
                         "XDG_MUSIC_DIR=\"$HOME/Tu\0nes\"\n"
                         "XDG_MUSIC_DIR=\"$HOME/Tunes\"\r\n"
                         "\xF0\x9F";
    // The explicit size keeps the NUL inside "Tu\0nes", where a string length would stop, and the
    // minus one leaves out the terminator that the compiler adds.
    ASSERT_TRUE (dirs.replaceWithData (bytes, sizeof (bytes) - 1));
    EXPECT_EQ (musicFolder(), tunes);
}

TEST_F (AppFoldersTest, ARelativeHomeNeverPutsFoldersUnderTheWorkingDirectory)
{
    // The working directory belongs to the whole process, so it is remembered here and restored
    // after the checks.
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    const auto workingDirectory = home().getChildFile ("work");
    // With this folder present, a relative HOME resolved against the working directory would find
    // a real folder, so the mistake could not hide behind a check for existence.
    workingDirectory.getChildFile ("relative-home").createDirectory();
    ASSERT_TRUE (workingDirectory.setAsCurrentWorkingDirectory());
    ::setenv ("HOME", "relative-home", 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    for (const auto& folder : { appDataFolder(), musicFolder(), programDataFolder(), documentsFolder(), padsRootFolder() })
    {
        EXPECT_TRUE (folder.getFullPathName().startsWithChar ('/')) << folder.getFullPathName();
        EXPECT_FALSE (folder.isAChildOf (workingDirectory)) << folder.getFullPathName();
        EXPECT_TRUE (folder.isAChildOf (userHomeFolder())) << folder.getFullPathName();
    }

    previousDirectory.setAsCurrentWorkingDirectory();
}

TEST_F (AppFoldersTest, CreateMediaFoldersReportsEachBlockedFolder)
{
    struct Row { const char* blocked; bool padsRoot, recording, samplePads; };
    // The flags tell which folders must exist afterwards. A file in place of Ondrel-Varn makes all
    // three false, because nothing can be created below a file.
    const Row rows[] = {
        { "",                        true,  true,  true },
        { "Ondrel-Varn/Recording",   true,  false, true },
        { "Ondrel-Varn/Sample Pads", true,  true,  false },
        { "Ondrel-Varn",             false, false, false },
    };

    for (const auto& row : rows)
    {
        // Clears the blocking file and the folders of the row before, so each row starts from an
        // empty music folder.
        musicFolder().deleteRecursively();
        musicFolder().createDirectory();

        const juce::String blocked (row.blocked);

        // create() also makes missing parents, so blocking Ondrel-Varn/Recording leaves
        // Ondrel-Varn itself as a proper folder.
        if (blocked.isNotEmpty())
            musicFolder().getChildFile (blocked).create();   // a file where a folder belongs

        EXPECT_EQ (createMediaFolders(), blocked.isEmpty()) << row.blocked;
        EXPECT_EQ (padsRootFolder().isDirectory(), row.padsRoot) << row.blocked;
        EXPECT_EQ (recordingFolder().isDirectory(), row.recording) << row.blocked;
        EXPECT_EQ (samplePadsFolder().isDirectory(), row.samplePads) << row.blocked;
    }
}
