/*
 * Checks version parsing, marker files and the writers of small text files. parseAppVersion is
 * driven by a table and by malformed bytes. The file tests work inside a temporary home where the
 * docs folder does not exist at first, so tests that write into it create it themselves. Content
 * is compared as raw bytes, because line ends and byte-order marks are part of what is checked.
 * One test counts disk syncs through a global observer, which it has to take off again.
 */
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "platform/DiskSync.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ondrel;

namespace
{
struct VersionRow
{
    const char* text;
    const char* expected;
};

class ParseAppVersion : public ::testing::TestWithParam<VersionRow> {};

TEST_P (ParseAppVersion, KeepsAtMostThreeLeadingDigitRuns)
{
    EXPECT_EQ (parseAppVersion (GetParam().text), juce::String (GetParam().expected)) << GetParam().text;
}

// Reading ends at the first thing that breaks the pattern of digit runs joined by single dots:
// "1.2beta.5" stops at the b and never gets to the 5, and "1..2" has no digits after its first
// dot. A dot counts only with digits behind it, so "1.2." gives 1.2. The runs are kept as text,
// leading zeros included.
INSTANTIATE_TEST_SUITE_P (Table, ParseAppVersion, ::testing::Values (
    VersionRow { "1.1.3.f2", "1.1.3" },
    VersionRow { "1.1.3.4", "1.1.3" },
    VersionRow { "2.0", "2.0" },
    VersionRow { "1.2beta.5", "1.2" },
    VersionRow { "beta1.2", "" },
    VersionRow { "1..2", "1" },
    VersionRow { "", "" },
    VersionRow { "7", "7" },
    VersionRow { "01.002.0003", "01.002.0003" },
    VersionRow { "1.2.", "1.2" },
    VersionRow { ".1.2", "" },
    VersionRow { "10.20.30rc1", "10.20.30" },
    VersionRow { "3.x", "3" },
    VersionRow { "1.2 .3", "1.2" }));

TEST (ParseAppVersionBytes, TextsThatAreNotUtf8AreReadWithoutRunningPastThem)
{
    // Built byte for byte: a lone continuation byte once made the tokeniser copy a
    // negative length, and a text cut inside a character read past its end.
    EXPECT_EQ (parseAppVersion (juce::String (juce::CharPointer_UTF8 ("1.\x80" "2.3"))), "1");
    EXPECT_EQ (parseAppVersion (juce::String (juce::CharPointer_UTF8 ("1.2.\xE2"))), "1.2");
    EXPECT_EQ (parseAppVersion (juce::String (juce::CharPointer_UTF8 ("\xC3"))), "");
}

class MarkerFilesTest : public test::TempHomeTest
{
protected:
    juce::File folder() const { return tempHome.home().getChildFile ("docs"); }

    // An unreadable file gives an empty block, just like an empty file, so a test that expects no
    // content must also check that the write succeeded.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }

    static juce::MemoryBlock bytes (const char* s)
    {
        return juce::MemoryBlock (s, std::strlen (s));
    }
};
} // namespace

TEST_F (MarkerFilesTest, MarkerNamesAndPlaces)
{
    // The values are spelled out because they are file names on disk: with a changed value, a
    // marker set earlier would no longer be found.
    EXPECT_STREQ (MarkerNames::defaultsInstalled, "defaults_installed");
    EXPECT_STREQ (MarkerNames::donationShown, "donation_shown");
    EXPECT_STREQ (MarkerNames::startupSoundOff, "startup_sound_off");
    EXPECT_STREQ (MarkerNames::resetRequest, "reset_request.txt");
    EXPECT_STREQ (MarkerNames::defaultsInstallLog, "defaults_install_log.txt");
    EXPECT_STREQ (MarkerNames::versionMarker, ".ondrel-data");
    EXPECT_EQ (programDataMarker (MarkerNames::donationShown), programDataFolder().getChildFile ("donation_shown"));
}

TEST_F (MarkerFilesTest, AMarkerCountsOnlyAsAFile)
{
    for (const char* name : { MarkerNames::defaultsInstalled, MarkerNames::donationShown, MarkerNames::startupSoundOff })
    {
        const auto marker = programDataMarker (name);
        EXPECT_FALSE (isMarkerSet (marker)) << name;

        marker.createDirectory();
        EXPECT_FALSE (isMarkerSet (marker)) << name << " as a folder";
        // The folder has to go before the next step, since writeSmallTextFile refuses a target
        // that is a folder.
        marker.deleteRecursively();

        programDataFolder().createDirectory();
        // The text is empty on purpose: the existence of the file is the whole message, and
        // isMarkerSet must not ask for content.
        ASSERT_TRUE (writeSmallTextFile (marker, {}));
        EXPECT_TRUE (isMarkerSet (marker)) << name;
        EXPECT_EQ (marker.getSize(), 0);
    }
}

TEST_F (MarkerFilesTest, SmallTextFilesUseCrLfWithoutByteOrderMark)
{
    folder().createDirectory();
    const auto file = folder().getChildFile ("note.txt");

    struct Row { const char* text; const char* written; };
    // A lone line feed becomes CR LF, while a pair that is already there stays: "a\r\nb" must not
    // turn into "a\r\r\nb".
    const Row rows[] = {
        { "1", "1" },
        { "a\nb\n", "a\r\nb\r\n" },
        { "a\r\nb", "a\r\nb" },
        { "", "" },
        { "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9" },   // UTF-8, no byte-order mark
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (writeSmallTextFile (file, juce::String::fromUTF8 (row.text)));
        EXPECT_EQ (bytesOf (file), bytes (row.written)) << row.text;
    }
}

std::atomic<int> markerFileSyncs { 0 };

// Adds 1 only when synced is true; a call that reports false leaves the count alone.
void countMarkerFileSync (const juce::File&, bool, bool synced)
{
    markerFileSyncs += synced ? 1 : 0;
}

TEST_F (MarkerFilesTest, ALogIsWrittenAsASmallTextFileIsButNotSynced)
{
    folder().createDirectory();
    const auto small = folder().getChildFile ("note.txt"), log = folder().getChildFile ("Log.txt");
    setDiskSyncObserver (countMarkerFileSync);
    markerFileSyncs = 0;
    const bool smallWritten = writeSmallTextFile (small, "a\nb\n");
    // exchange reads the count and sets it back to 0 in one step, so the log write below starts
    // from zero.
    const int smallSyncs = markerFileSyncs.exchange (0);
    const bool logWritten = writeLogTextFile (log, "a\nb\n");
    const int logSyncs = markerFileSyncs.exchange (0);
    // Taken off before the assertions: a failing ASSERT_TRUE returns from the test at once and
    // would leave the observer in place for later tests.
    setDiskSyncObserver (nullptr);

    ASSERT_TRUE (smallWritten && logWritten);
    EXPECT_EQ (smallSyncs, 2);   // the file, then its folder
    EXPECT_EQ (logSyncs, 0);
    EXPECT_EQ (bytesOf (log), bytesOf (small));
    EXPECT_FALSE (writeLogTextFile (folder(), "a folder"));
    // Hidden files are counted here too, so 2 stands for the note and the log alone: the refused
    // write left nothing behind.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (MarkerFilesTest, VersionMarkerReplacesTheOldContentWithNoTemporaryLeftBehind)
{
    folder().createDirectory();
    const auto marker = folder().getChildFile (".ondrel-data");
    // Longer than the versions written below, so a write that did not cut the file would show the
    // tail of this text.
    marker.replaceWithText ("an older and much longer version text");

    writeVersionMarker (folder(), "1.1.3");
    EXPECT_EQ (bytesOf (marker), bytes ("1.1.3"));

    writeVersionMarker (folder(), "1.2\n");
    EXPECT_EQ (bytesOf (marker), bytes ("1.2\r\n"));

    // The marker's own name starts with a dot and is hidden: 0 visible entries here and 1 with
    // hidden ones included mean that the marker is all there is.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (MarkerFilesTest, VersionMarkerSkipsAFolderThatDoesNotExist)
{
    writeVersionMarker (folder(), "1.1.3");
    EXPECT_FALSE (folder().exists());
    EXPECT_FALSE (folder().getChildFile (".ondrel-data").exists());

    // A file where the folder should be is not a folder either.
    folder().replaceWithText ("x");
    writeVersionMarker (folder(), "1.1.3");
    EXPECT_TRUE (folder().existsAsFile());
}

TEST_F (MarkerFilesTest, SmallTextFileIsNotWrittenOverAFolder)
{
    const auto target = folder().getChildFile ("reset_request.txt");
    target.createDirectory();
    EXPECT_FALSE (writeSmallTextFile (target, "3"));
    EXPECT_TRUE (target.isDirectory());
}
