/*
 * Checks the reset of an application's data: the settings file is copied and stripped of keys, and
 * other files are moved into a dated reset folder with a log. An integer bit mask picks the groups
 * to reset. The fixture fills the data folders with small known files, then the tests run a reset
 * with one mask and compare the remaining keys, the moved files and the log lines. Other tests
 * cover the request file that triggers a reset, numbered folder names, failed copies, symbolic
 * links and moves between file systems.
 */
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "core/SettingsReset.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace ondrel;
using ::testing::ElementsAreArray;

namespace
{
// The gmock container matchers want a standard container, so the string array is copied into a
// vector before it is compared.
std::vector<juce::String> items (const juce::StringArray& a)
{
    return { a.begin(), a.end() };
}

struct MaskRow
{
    const char* text;
    int mask;
};

class ResetMaskText : public ::testing::TestWithParam<MaskRow> {};

// The rules are those of strtol: skip leading white space, accept one sign, read digits up to the
// first other character, give 0 when there is no number, and clamp what does not fit.
TEST_P (ResetMaskText, ReadsLikeTheCLibrary)
{
    EXPECT_EQ (parseResetMask (GetParam().text), GetParam().mask) << GetParam().text;
}

// "1 2" stops at the space and gives 1, while "- 1" has no digit straight after the sign and gives
// 0. 99999999999 is above the 32-bit limit of 2147483647, so it becomes INT_MAX instead of
// wrapping.
INSTANTIATE_TEST_SUITE_P (Table, ResetMaskText, ::testing::Values (
    MaskRow { "1", 1 }, MaskRow { "2", 2 }, MaskRow { "128", 128 }, MaskRow { "-1", -1 },
    MaskRow { "1 2", 1 }, MaskRow { "  16\r\n", 16 }, MaskRow { "+8", 8 }, MaskRow { "", 0 },
    MaskRow { "abc", 0 }, MaskRow { "- 1", 0 }, MaskRow { "99999999999", INT_MAX },
    MaskRow { "-99999999999", INT_MIN }));

// The order matters, because it becomes the order of the XML and the tests compare remaining keys
// in sequence. The first seven are the hardware keys that mask 2 removes, the next two are the key
// command keys, and the last four are what mask 1 removes.
const char* const allKeys[] = { "audioDeviceState", "hardwareSetup", "ioNames", "namesFollowHardware",
                                "defaultMasterOut", "midiDisabledPorts", "clockPort", "keyCommands",
                                "faderKeyMap", "recentFiles", "samplePads", "theme", "stripWidth" };

class SettingsResetTest : public test::TempHomeTest
{
protected:
    // The folders must be set first, since every path below is built from them. The fixture runs
    // this before each test, so each one starts with all thirteen keys and the same files.
    void SetUp() override
    {
        folders = dataFolders();
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        for (const auto* key : allKeys)
            xml << "  <VALUE name=\"" << key << "\" val=\"v\"/>\n";
        xml << "</PROPERTIES>\n";
        write (folders.settingsFile, xml);

        write (folders.programDataFolder.getChildFile ("Themes/dark.json"), "theme");
        write (folders.programDataFolder.getChildFile ("startup_sound_off"), "");
        write (folders.programDataFolder.getChildFile ("ChannelPresets/a.plist"), "a");
        write (folders.programDataFolder.getChildFile ("SceneTemplates/t.ondquen"), "t");
        write (folders.programDataFolder.getChildFile ("defaults_installed"), "1");
        write (folders.familyDataFolder.getChildFile ("KnownPlugins.xml"), "<x/>");
        write (folders.documentsFolder.getChildFile ("Presets/Vocal.plist"), "p");
        write (folders.documentsFolder.getChildFile ("Show.ondquen"), "s");
        write (folders.documentsFolder.getChildFile ("Old.ondrel"), "o");
        // Lies one level down so that a test can show that scene files are collected from the top
        // level only.
        write (folders.documentsFolder.getChildFile ("Sub/Deep.ondquen"), "d");
        // This and the next file sit in folders with the same name under two different roots, so a
        // reset has to keep them apart in its folder.
        write (folders.documentsFolder.getChildFile ("Recording/old take.wav"), "r");
        write (padsRootFolder().getChildFile ("Recording/take.wav"), "r");
        write (padsRootFolder().getChildFile ("Sample Pads/kit.json"), "k");
    }

    // ASSERT_TRUE needs a void function and returns only from this helper: a failed write marks
    // the test as failed, but the caller carries on.
    static void write (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text));
    }

    // Returns the names in file order. A settings file that is missing or does not parse gives an
    // empty list, the same as one without any keys.
    juce::StringArray remainingKeys() const
    {
        juce::StringArray keys;
        if (auto xml = juce::parseXML (folders.settingsFile))
            for (auto* e : xml->getChildIterator())
                keys.add (e->getStringAttribute ("name"));
        return keys;
    }

    // Blank lines are dropped so that the line break at the end of the log does not count as an
    // entry. A missing log gives an empty list.
    static juce::StringArray logOf (const juce::File& resetFolder)
    {
        juce::StringArray lines;
        lines.addLines (resetFolder.getChildFile ("ResetLog.txt").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::String path (const juce::File& f) const { return f.getFullPathName(); }

    // juce::Time counts months from 0, so the 2 means March and the folder name reads 2026-03-04
    // 09-05-07.
    const juce::Time when { 2026, 2, 4, 9, 5, 7 };
    AppFolders folders;
};
} // namespace

TEST_F (SettingsResetTest, SettingsAloneKeepsOnlyHardwareAndKeyCommandKeysAndMovesThemes)
{
    const auto folder = performReset (folders, 1, when);
    EXPECT_EQ (folder, folders.documentsFolder.getSiblingFile ("Ondrel Reset 2026-03-04 09-05-07"));
    EXPECT_THAT (items (remainingKeys()), ElementsAreArray ({ "audioDeviceState", "hardwareSetup", "ioNames",
                                                      "namesFollowHardware", "defaultMasterOut", "midiDisabledPorts",
                                                      "clockPort", "keyCommands", "faderKeyMap" }));
    EXPECT_EQ (folder.getChildFile ("Themes/dark.json").loadFileAsString(), "theme");
    EXPECT_TRUE (folder.getChildFile ("startup_sound_off").existsAsFile());
    EXPECT_FALSE (folders.programDataFolder.getChildFile ("Themes").exists());
    // This marker stays with mask 1 but goes when every group is reset.
    EXPECT_TRUE (folders.programDataFolder.getChildFile ("defaults_installed").existsAsFile());

    // The copy holds every key as it was.
    EXPECT_TRUE (folder.getChildFile ("Ondrel Quen.settings").loadFileAsString().contains ("\"stripWidth\""));
    // The sequence is checked too: the settings are copied before anything is moved. The action
    // word is padded to seven characters, so "moved" takes two spaces and the paths line up.
    EXPECT_THAT (items (logOf (folder)), ElementsAreArray ({
        "copied " + path (folders.settingsFile),
        "moved  " + path (folders.programDataFolder.getChildFile ("Themes")),
        "moved  " + path (folders.programDataFolder.getChildFile ("startup_sound_off")) }));
    EXPECT_TRUE (folder.getChildFile ("ResetLog.txt").loadFileAsString().endsWith ("startup_sound_off\r\n"));
    // Written back in the framework's XML format.
    EXPECT_TRUE (folders.settingsFile.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

TEST_F (SettingsResetTest, HardwareAloneRemovesTheSevenHardwareKeysAndMovesNothing)
{
    const auto folder = performReset (folders, 2, when);
    EXPECT_THAT (items (remainingKeys()), ElementsAreArray ({ "keyCommands", "faderKeyMap", "recentFiles", "samplePads",
                                                      "theme", "stripWidth" }));
    // The whole settings file is copied even when only some of its keys are removed.
    EXPECT_THAT (items (logOf (folder)), ElementsAreArray ({ "copied " + path (folders.settingsFile) }));
}

TEST_F (SettingsResetTest, RecordingsAloneLeaveTheSettingsAndMoveBothRecordingFolders)
{
    // Mask 128 changes no keys, so the file must stay identical and no copy of it may appear in
    // the reset folder.
    const auto before = folders.settingsFile.loadFileAsString();
    const auto folder = performReset (folders, 128, when);

    EXPECT_EQ (folders.settingsFile.loadFileAsString(), before);
    EXPECT_FALSE (folder.getChildFile ("Ondrel Quen.settings").exists());
    EXPECT_EQ (folder.getChildFile ("Music/Recording/old take.wav").loadFileAsString(), "r");
    EXPECT_EQ (folder.getChildFile ("Ondrel-Varn/Recording/take.wav").loadFileAsString(), "r");
    EXPECT_THAT (items (logOf (folder)), ElementsAreArray ({
        "moved  " + path (folders.documentsFolder.getChildFile ("Recording")),
        "moved  " + path (padsRootFolder().getChildFile ("Recording")) }));
}

TEST_F (SettingsResetTest, EveryGroupMovesItsFilesAndTheDefaultsComeBack)
{
    // -1 has every bit set, so it selects all groups at once.
    const auto folder = performReset (folders, -1, when);

    EXPECT_TRUE (remainingKeys().isEmpty());
    for (const auto* moved : { "Themes/dark.json", "startup_sound_off", "KnownPlugins.xml", "Music/Presets/Vocal.plist",
                               "App/ChannelPresets/a.plist", "Music/Show.ondquen", "Music/Old.ondrel",
                               "SceneTemplates/t.ondquen", "Ondrel-Varn/Sample Pads/kit.json",
                               "Ondrel-Varn/Recording/take.wav", "Music/Recording/old take.wav" })
        EXPECT_TRUE (folder.getChildFile (moved).existsAsFile()) << moved;

    // Top level only for scene files; a missing source gives no line.
    EXPECT_TRUE (folders.documentsFolder.getChildFile ("Sub/Deep.ondquen").existsAsFile());
    EXPECT_FALSE (folders.programDataFolder.getChildFile ("defaults_installed").exists());
    // SetUp creates nothing of this name, so the log must not mention it.
    EXPECT_FALSE (logOf (folder).joinIntoString ("\n").contains ("PluginPrefs"));
    // Rules out "FAILED" and "skip" entries as well, so every logged step has succeeded.
    for (const auto& line : logOf (folder))
        EXPECT_TRUE (line.startsWith ("copied ") || line.startsWith ("moved  ")) << line;
}

TEST_F (SettingsResetTest, TwoResetsInOneSecondGetNumberedFolders)
{
    // All three calls pass the same time and so ask for the same folder name. The first gets it
    // plain, the later ones get " 2" and " 3".
    const auto first = performReset (folders, 2, when);
    const auto second = performReset (folders, 2, when);
    const auto third = performReset (folders, 2, when);
    EXPECT_EQ (second, first.getSiblingFile (first.getFileName() + " 2"));
    EXPECT_EQ (third, first.getSiblingFile (first.getFileName() + " 3"));
    EXPECT_TRUE (second.getChildFile ("ResetLog.txt").existsAsFile());
    // An empty mask starts no reset and returns an invalid File.
    EXPECT_EQ (performReset (folders, 0, when), juce::File());
}

TEST_F (SettingsResetTest, ARequestIsCarriedOutOnceAndDeletedFirst)
{
    ASSERT_TRUE (writeResetRequest (folders, 2));
    const auto request = folders.programDataFolder.getChildFile ("reset_request.txt");
    EXPECT_EQ (request.loadFileAsString(), "2");

    const auto folder = processResetRequest (folders, when);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (request.exists());
    EXPECT_FALSE (remainingKeys().contains ("ioNames"));
    // The request file is gone by now, so a second call finds nothing to do.
    EXPECT_EQ (processResetRequest (folders, when), juce::File());

    // No number: deleted, nothing reset.
    write (request, "soon");
    EXPECT_EQ (processResetRequest (folders, when), juce::File());
    EXPECT_FALSE (request.exists());
    // The earlier reset used mask 2, which leaves this key alone, so its presence shows that the
    // bad request removed nothing.
    EXPECT_TRUE (remainingKeys().contains ("theme"));

    // A folder of that name is no request.
    request.createDirectory();
    EXPECT_EQ (processResetRequest (folders, when), juce::File());
}

TEST_F (SettingsResetTest, AFailedCopyOfTheSettingsLeavesThemUntouched)
{
    const auto before = folders.settingsFile.loadFileAsString();
    // A reset folder that cannot exist: its parent is a file.
    const auto blocker = folders.documentsFolder.getSiblingFile ("blocker");
    write (blocker, "");
    juce::StringArray log;

    // Called directly because performReset picks its own folder. Mask -1 would strip every key, so
    // unchanged text proves that nothing is removed unless the copy succeeded.
    resetSettingsFile (folders.settingsFile, -1, blocker.getChildFile ("reset"), log);

    EXPECT_THAT (items (log), ElementsAreArray ({ "FAILED " + path (folders.settingsFile) }));
    EXPECT_EQ (folders.settingsFile.loadFileAsString(), before);
}

TEST_F (SettingsResetTest, AnUnparsableSettingsFileIsDeletedOnlyWithTheSettingsGroup)
{
    // Cut off inside an attribute, so the XML parser returns no document and single keys cannot be
    // removed.
    write (folders.settingsFile, "<PROPERTIES><VALUE name=");
    const auto kept = performReset (folders, 2, when);
    EXPECT_TRUE (folders.settingsFile.existsAsFile());
    EXPECT_TRUE (kept.getChildFile ("Ondrel Quen.settings").existsAsFile());

    // Without a parsed document the settings group can only be cleared by deleting the file, which
    // is acceptable because the copy comes first. The time is the same as above, so this copy goes
    // into a second folder.
    const auto gone = performReset (folders, 1, when);
    EXPECT_FALSE (folders.settingsFile.exists());
    EXPECT_EQ (gone.getChildFile ("Ondrel Quen.settings").loadFileAsString(), "<PROPERTIES><VALUE name=");
}

TEST_F (SettingsResetTest, ALinkIsMovedAsALinkAndNeverFollowed)
{
    // A scene "file" that is a link to a file outside: not moved, logged, its target untouched.
    const auto outside = tempHome.home().getChildFile ("outside.ondquen");
    write (outside, "mine");
    const auto link = folders.documentsFolder.getChildFile ("Linked.ondquen");
    // symlink takes the target first and the path of the new link second.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // Presets holding a link to the home folder: the folder moves by rename, the link with it.
    const auto presetLink = folders.documentsFolder.getChildFile ("Presets/home");
    ASSERT_EQ (::symlink (tempHome.home().getFullPathName().toRawUTF8(), presetLink.getFullPathName().toRawUTF8()), 0);

    // The two bits combine to 48, covering both the scene files and the presets in one reset.
    const auto folder = performReset (folders, 16 | 32, when);

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (link.getLinkedTarget() == outside);
    EXPECT_TRUE (logOf (folder).contains ("skip   " + path (link)));
    // Still being a link shows that the home folder's contents were not copied in its place.
    EXPECT_TRUE (folder.getChildFile ("Music/Presets/home").isSymbolicLink());
    EXPECT_TRUE (tempHome.home().getChildFile ("outside.ondquen").existsAsFile());
}

TEST_F (SettingsResetTest, ACopyAcrossFileSystemsThatMeetsALinkKeepsTheSource)
{
    // /dev/shm is another file system on most machines: there the move has to copy.
    const juce::File shm ("/dev/shm");
    struct stat a {}, b {};
    // The device numbers are compared only once both stat calls have succeeded. The parent of the
    // documents folder is used because the reset folder is created there. If the devices match, a
    // plain rename would work and the copy path would not run.
    if (! shm.isDirectory() || ::stat ("/dev/shm", &a) != 0
        || ::stat (folders.documentsFolder.getParentDirectory().getFullPathName().toRawUTF8(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system for the copy path";

    // This only picks a free name; the folder itself is created on the next line.
    const auto source = shm.getNonexistentChildFile ("ondrel-reset-test", {});
    ASSERT_TRUE (source.createDirectory());
    write (source.getChildFile ("kit.json"), "k");
    // Points at the root of the file system, so a copy that followed it would try to take in the
    // whole machine.
    ASSERT_EQ (::symlink ("/", source.getChildFile ("root").getFullPathName().toRawUTF8()), 0);
    const auto plain = shm.getNonexistentChildFile ("ondrel-reset-plain", {});
    ASSERT_TRUE (plain.createDirectory());
    write (plain.getChildFile ("sub/a.txt"), "a");

    const auto resetFolder = folders.documentsFolder.getSiblingFile ("reset here");
    juce::StringArray log;
    // The link cannot be carried over, so the move reports failure. The next call uses the same
    // reset folder and must still succeed.
    EXPECT_FALSE (moveToResetFolder (source, resetFolder, "Music/Sample Pads", log));
    EXPECT_TRUE (moveToResetFolder (plain, resetFolder, "Music/Plain", log));

    EXPECT_TRUE (source.getChildFile ("kit.json").existsAsFile());   // partial copy: source kept
    EXPECT_FALSE (plain.exists());
    EXPECT_EQ (resetFolder.getChildFile ("Music/Plain/sub/a.txt").loadFileAsString(), "a");
    EXPECT_TRUE (log.contains ("FAILED " + source.getFullPathName()));
    EXPECT_TRUE (log.contains ("moved  " + plain.getFullPathName()));
    // The false means that links are not followed. This is essential here, since the folder still
    // holds the link to "/". The other folder needs no clean-up because its move removed it.
    source.deleteRecursively (false);
}
