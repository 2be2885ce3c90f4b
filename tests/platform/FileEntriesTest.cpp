#include "platform/FileEntries.h"

#include "platform/DiskSync.h"

#include "FolderListing.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

//==============================================================================
// The moves a sweep makes, made to fail while a test asks: this program's own renameat2
// and link, which the sweep reaches first. The system's at once otherwise.
namespace ondrel::test::failingMoves
{
std::atomic<bool> failing { false };
} // namespace ondrel::test::failingMoves

extern "C" int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    using Real = int (*) (int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Real> (::dlsym (RTLD_NEXT, "renameat2"));
    if (ondrel::test::failingMoves::failing.load() || real == nullptr)
    {
        errno = EIO;
        return -1;
    }
    return real (fromFolder, from, toFolder, to, flags);
}

namespace
{
using namespace ondrel;

class FileReplacing : public test::TempHomeTest
{
protected:
    juce::File at (const char* name) const { return folder().getChildFile (name); }
    juce::File folder() const { return tempHome.home().getChildFile ("files"); }
    void SetUp() override { ASSERT_TRUE (folder().createDirectory()); }
};

TEST_F (FileReplacing, ANewContentReplacesTheOldWholeAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE (at ("a.txt").replaceWithText ("the old content, longer than the new"));
    ASSERT_TRUE (replaceFileText (at ("a.txt"), "one\ntwo\n", "\r\n"));
    EXPECT_EQ (at ("a.txt").loadFileAsString(), "one\r\ntwo\r\n");

    ASSERT_TRUE (replaceFileText (at ("a.txt"), "three\n"));
    EXPECT_EQ (at ("a.txt").loadFileAsString(), "three\n");

    const char bytes[] = { 0, 1, 2, 3 };
    ASSERT_TRUE (replaceFileContent (at ("b.bin"), bytes, sizeof (bytes)));
    EXPECT_EQ (at ("b.bin").getSize(), 4);
    ASSERT_TRUE (replaceFileContent (at ("b.bin"), bytes, 0));
    EXPECT_TRUE (at ("b.bin").existsAsFile());
    EXPECT_EQ (at ("b.bin").getSize(), 0);

    EXPECT_EQ (test::everythingUnder (folder()), juce::StringArray ({ "a.txt", "b.bin" }));
}

TEST_F (FileReplacing, AFolderThatCannotBeWrittenFailsAndKeepsWhatWasThere)
{
    // A file where the folder would be, a missing folder, and a folder at the file's own path.
    ASSERT_TRUE (at ("blocked").replaceWithText ("a file"));
    ASSERT_TRUE (at ("folder").createDirectory());
    const juce::File targets[] = { at ("blocked/a.txt"), at ("missing/a.txt"), at ("folder"), juce::File() };

    for (const auto& target : targets)
    {
        EXPECT_FALSE (replaceFileText (target, "text")) << target.getFullPathName();
        EXPECT_FALSE (replaceFileContent (target, "data", 4)) << target.getFullPathName();
    }

    EXPECT_EQ (at ("blocked").loadFileAsString(), "a file");
    EXPECT_TRUE (at ("folder").isDirectory());
    EXPECT_FALSE (at ("missing").exists());
}

//==============================================================================
/** One sync as the observer saw it: what, whether the system made it, and what the
    target held at that moment. */
struct SeenSync
{
    juce::File path;
    bool folder = false;
    bool synced = false;
    juce::String targetHeld;
};

std::vector<SeenSync> seenSyncs;
juce::File watchedTarget;

void recordSync (const juce::File& path, bool folder, bool synced)
{
    seenSyncs.push_back ({ path, folder, synced, watchedTarget.loadFileAsString() });
}

TEST_F (FileReplacing, TheNewContentIsOnTheDiskBeforeItReplacesTheOldAndTheFolderAfterwards)
{
    ASSERT_TRUE (at ("a.ondquen").replaceWithText ("old"));
    seenSyncs.clear();
    watchedTarget = at ("a.ondquen");
    setDiskSyncObserver (recordSync);
    const bool written = replaceFileText (at ("a.ondquen"), "new");
    setDiskSyncObserver (nullptr);
    ASSERT_TRUE (written);

    ASSERT_EQ (seenSyncs.size(), 2u);
    EXPECT_TRUE (seenSyncs[0].synced);
    EXPECT_TRUE (seenSyncs[1].synced);
    EXPECT_FALSE (seenSyncs[0].folder);
    EXPECT_TRUE (seenSyncs[0].path.getFileName().startsWith (".a_temp")) << seenSyncs[0].path.getFullPathName();
    EXPECT_EQ (seenSyncs[0].targetHeld, "old");
    EXPECT_TRUE (seenSyncs[1].folder);
    EXPECT_EQ (seenSyncs[1].path, folder());
    EXPECT_EQ (seenSyncs[1].targetHeld, "new");
    EXPECT_EQ (test::everythingUnder (folder()), juce::StringArray ({ "a.ondquen" }));
}

TEST_F (FileReplacing, TemporariesLeftBesideAFileGoWhileOnesAProgramHoldsAndOtherNamesStay)
{
    const auto project = at ("Show.ondquen");
    ASSERT_TRUE (project.replaceWithText ("project"));
    const char* kept[] = { ".Show_tempdeadbeef.ondquen",   // held: a save in progress
                           ".Other_temp12ab.ondquen",      // another file's
                           ".Show_tempnothex.ondquen",     // not a temporary's name
                           ".Show_temp.ondquen",
                           "Show_temp12ab.ondquen" };
    for (const auto* name : kept)
        ASSERT_TRUE (at (name).replaceWithText ("kept"));
    ASSERT_TRUE (at (".Show_temp1a2b3c.ondquen").replaceWithText ("left by a killed save"));
    ASSERT_TRUE (at (".Show_temp77.ondquen").createDirectory());
    const auto outside = tempHome.home().getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("not in the folder"));
    ASSERT_TRUE (outside.createSymbolicLink (at (".Show_temp99.ondquen"), true));

    const int held = ::open (at (kept[0]).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    EXPECT_EQ (removeStaleTemporaries (project), 1);
    ::close (held);

    EXPECT_FALSE (at (".Show_temp1a2b3c.ondquen").exists());
    for (const auto* name : kept)
        EXPECT_TRUE (at (name).existsAsFile()) << name;
    EXPECT_TRUE (at (".Show_temp77.ondquen").isDirectory());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (project.loadFileAsString(), "project");

    // Once nothing holds it, the next open removes that one too.
    EXPECT_EQ (removeStaleTemporaries (project), 1);
    EXPECT_FALSE (at (kept[0]).exists());
}

//==============================================================================
struct TemporaryNameRow
{
    const char* name;
    const char* target;   // empty: no temporary's name
};

TEST (TemporaryNames, TheNamesOfTheWritesTemporariesAreKnownWhateverTheirExtensionAndTellTheirFile)
{
    // The temporaries of the program's writes and of the framework's replace operations,
    // a temporary of a temporary, and names that only look like them.
    const TemporaryNameRow rows[] = {
        { ".Scene 1_temp1a2b3c4d.ondquentemplate", "Scene 1.ondquentemplate" },
        { ".Ch 01_tempffffffff.plist", "Ch 01.plist" },
        { ".Ondrel Quen_temp0.settings", "Ondrel Quen.settings" },
        { ".defaults_installed_temp9a", "defaults_installed" },
        { "._temp12.ondrel-data", ".ondrel-data" },
        { ".Kit_temp12_3.ondrelkit", "Kit.ondrelkit" },                    // the framework's number for a taken name
        { "..Scene 1_tempabc_tempdef.ondquentemplate", "Scene 1.ondquentemplate" },
        { ".a.b_temp1.c", "a.b.c" },
        { "Scene 1.ondquentemplate", "" },
        { "Scene 1_temp1a.ondquentemplate", "" },                           // not hidden
        { ".Scene 1_temp.ondquentemplate", "" },                            // no digits
        { ".Scene 1_tempXY.ondquentemplate", "" },                          // not hex
        { ".Scene 1_temp1A.ondquentemplate", "" },                          // the framework writes lower case
        { ".Kit_temp12_.ondrelkit", "" },
        { ".hidden.plist", "" },
        { "._temp12", "" },                                                 // a temporary of no name
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (temporaryTargetName (row.name), juce::String (row.target)) << row.name;
        EXPECT_EQ (isWriteTemporaryName (row.name), *row.target != 0) << row.name;
    }

    // A name the user types that would be one is kept apart from them.
    EXPECT_EQ (nonTemporaryFileName (".a_temp1.plist"), "_.a_temp1.plist");
    EXPECT_FALSE (isWriteTemporaryName (nonTemporaryFileName (".a_temp1.plist")));
    EXPECT_EQ (nonTemporaryFileName ("Vocal.plist"), "Vocal.plist");

    // Every temporary the program's write makes is one of them.
    const juce::TemporaryFile temporary (juce::File ("/tmp/Ch 01.plist"), juce::TemporaryFile::useHiddenFile);
    EXPECT_EQ (temporaryTargetName (temporary.getFile().getFileName()), "Ch 01.plist");
}

TEST_F (FileReplacing, ASweepMakesTheNewestWholeTemporaryOfAMissingFileItsFileAndRemovesEveryOtherItMayHave)
{
    const auto whole = [] (const juce::File& f) { return f.loadFileAsString().startsWith ("whole"); };

    // "A": its file is gone; two whole copies and a torn one are left.
    ASSERT_TRUE (at (".A_temp01.plist").replaceWithText ("whole, older"));
    ASSERT_TRUE (at (".A_temp02.plist").replaceWithText ("whole, newer"));
    ASSERT_TRUE (at (".A_temp03.plist").replaceWithText ("torn"));
    ASSERT_TRUE (at (".A_temp01.plist").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
    ASSERT_TRUE (at (".A_temp02.plist").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    ASSERT_TRUE (at (".A_temp03.plist").setLastModificationTime (juce::Time::getCurrentTime()));
    // "B": its file is there; its whole temporary goes all the same.
    ASSERT_TRUE (at ("B.plist").replaceWithText ("the user's"));
    ASSERT_TRUE (at (".B_temp0a.plist").replaceWithText ("whole, never moved"));
    // "C": a write in progress, whole or not, is left to its writer.
    ASSERT_TRUE (at (".C_temp0b.plist").replaceWithText ("whole, being written"));
    // "D": only a torn temporary: nothing comes back.
    ASSERT_TRUE (at (".D_temp0c.plist").replaceWithText ("torn"));
    // A link of a temporary's name is never followed nor removed.
    const auto outside = tempHome.home().getChildFile ("outside.plist");
    ASSERT_TRUE (outside.replaceWithText ("whole, outside"));
    ASSERT_TRUE (outside.createSymbolicLink (at (".E_temp0d.plist"), true));

    const int held = ::open (at (".C_temp0b.plist").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);
    const auto sweep = sweepStaleTemporaries (folder(), whole);
    ::close (held);

    EXPECT_EQ (sweep.restored, 1);
    EXPECT_EQ (sweep.removed, 4);
    EXPECT_EQ (at ("A.plist").loadFileAsString(), "whole, newer");
    EXPECT_EQ (at ("B.plist").loadFileAsString(), "the user's");
    EXPECT_FALSE (at ("C.plist").exists());
    EXPECT_FALSE (at ("D.plist").exists());
    EXPECT_EQ (outside.loadFileAsString(), "whole, outside");
    EXPECT_EQ (test::everythingUnder (folder()), juce::StringArray ({ ".C_temp0b.plist", ".E_temp0d.plist", "A.plist", "B.plist" }));

    // A whole copy that cannot be moved to its missing file now stays for the next sweep.
    ASSERT_TRUE (at (".F_temp0f.plist").replaceWithText ("whole, the only copy"));
    test::failingMoves::failing = true;
    const auto failed = sweepStaleTemporaries (folder(), whole, "F.plist");
    test::failingMoves::failing = false;
    EXPECT_EQ (failed.restored + failed.removed, 0);
    EXPECT_EQ (at (".F_temp0f.plist").loadFileAsString(), "whole, the only copy");
    EXPECT_EQ (sweepStaleTemporaries (folder(), whole, "F.plist").restored, 1);
    EXPECT_EQ (at ("F.plist").loadFileAsString(), "whole, the only copy");

    // Only one file's temporaries, when asked for one.
    ASSERT_TRUE (at (".B_temp0e.plist").replaceWithText ("whole"));
    EXPECT_EQ (sweepStaleTemporaries (folder(), whole, "A.plist").removed, 0);
    EXPECT_EQ (sweepStaleTemporaries (folder(), whole, "B.plist").removed, 1);
}

TEST_F (FileReplacing, ACopyOntoAFullDiskFailsSaysWhyAndLeavesNoPartOfItself)
{
    test::SmallFileSystem disk (at ("stick"), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const auto source = at ("take.wav");
    ASSERT_TRUE (source.replaceWithText (juce::String::repeatedString ("sample ", 4096)));
    ASSERT_TRUE (disk.fill());

    // The framework's copy wrote into its stream's buffer and called that a whole copy.
    const auto copy = disk.folder().getChildFile ("take.wav");
    errno = 0;
    EXPECT_FALSE (copyRegularFile (source, copy));
    EXPECT_EQ (errno, ENOSPC);
    EXPECT_EQ (entryKindAt (copy), EntryKind::missing);

    // With room, the copy is whole.
    ASSERT_TRUE (disk.folder().getChildFile ("filler").deleteFile());
    ASSERT_TRUE (copyRegularFile (source, copy));
    EXPECT_TRUE (copy.hasIdenticalContentTo (source));
}

} // namespace
