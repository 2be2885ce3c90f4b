#include "platform/FileEntries.h"

#include "platform/DiskSync.h"

#include "FolderListing.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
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
        { "..show_temp1a", ".show" },                                       // a dot-file's: no extension of its own
        { "..show_temp1a.show", ".show.show" },
        { ".ondrel-new-1a2b", "" },                                         // a write's private name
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

    // Every temporary the program's write makes is one of them, and so are the framework's
    // (but for a dot-file's, which it names as another file's).
    const juce::TemporaryFile temporary (juce::File ("/tmp/Ch 01.plist"), juce::TemporaryFile::useHiddenFile);
    EXPECT_EQ (temporaryTargetName (temporary.getFile().getFileName()), "Ch 01.plist");
    for (const auto* name : { "Ch 01.plist", ".show", ".ondrel-data", "defaults_installed", "a.b.c", "Show." })
    {
        const auto written = writeTemporaryName (name, 0xdeadbeefu);
        EXPECT_EQ (temporaryTargetName (written), juce::String (name)) << written;
        EXPECT_TRUE (written.contains ("_tempdeadbeef")) << written;
    }
}

//==============================================================================
TEST_F (FileReplacing, ASweepTakesOnlyTheTemporariesOfTheFilesItIsToldAreTheProgramsAndKeepsEveryOtherByteForByte)
{
    // Left by killed writes of the program's own kind, and the user's look-alikes of others.
    const char* own[] = { ".Kit_temp1.ondrelkit", ".Kit 2_tempab_3.ondrelkit", "..show_temp9.ondrelkit" };
    const char* users[] = { ".kick_temp1.wav", ".my_temp1.txt", ".Kit_temp1.ondrelkit.bak", ".snare_tempff.WAV", "..show_temp1a" };
    for (const auto* name : own)
        ASSERT_TRUE (at (name).replaceWithText ("torn"));
    juce::MemoryBlock bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append ("\x00\xff\r\n", 4);
    for (const auto* name : users)
        ASSERT_TRUE (at (name).replaceWithData (bytes.getData(), bytes.getSize()));

    // Even a copy that holds a whole document, its file missing, is not made that file.
    const auto everything = [] (const juce::File&) { return true; };
    const auto kits = [] (const juce::String& name) { return name.endsWithIgnoreCase (".ondrelkit"); };
    const auto sweep = sweepStaleTemporaries (folder(), everything, kits, [] (const juce::File&, const juce::File&) { return false; });

    EXPECT_EQ (sweep.restored, 3);   // "Kit.ondrelkit", "Kit 2.ondrelkit" and ".show.ondrelkit"
    EXPECT_EQ (sweep.removed, 0);
    for (const auto* name : users)
    {
        juce::MemoryBlock kept;
        ASSERT_TRUE (at (name).loadFileAsData (kept)) << name;
        EXPECT_EQ (kept, bytes) << name;
    }
    EXPECT_TRUE (at ("Kit.ondrelkit").existsAsFile());
    EXPECT_FALSE (at ("kick.wav").exists());
    EXPECT_FALSE (at ("my.txt").exists());

    // A caller's keep leaves a stale temporary whose file is there.
    ASSERT_TRUE (at (".Kit_temp2.ondrelkit").replaceWithText ("newer than its file"));
    const auto keptOne = sweepStaleTemporaries (folder(), everything, kits, [this] (const juce::File& temporary, const juce::File& file)
                                                { return temporary == at (".Kit_temp2.ondrelkit") && file == at ("Kit.ondrelkit"); });
    EXPECT_EQ (keptOne.kept, 1);
    EXPECT_EQ (keptOne.removed, 0);
    EXPECT_TRUE (at (".Kit_temp2.ondrelkit").existsAsFile());
}

TEST_F (FileReplacing, ADotFilesTemporaryIsNamedForItAndASweepOfItsNameMakesItThatFileAgain)
{
    // A write to ".show" held in its sync: its temporary is seen as ".show"'s.
    setExtraDiskSyncDelay (400);
    std::thread writer ([this] { EXPECT_TRUE (replaceFileText (at (".show"), "whole")); });
    juce::String seen;
    for (int i = 0; i < 200 && seen.isEmpty(); ++i)
    {
        for (const auto& entry : folderEntries (folder()))
            if (isWriteTemporaryName (entry.getFileName()))
                seen = entry.getFileName();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    writer.join();
    setExtraDiskSyncDelay (0);
    EXPECT_EQ (temporaryTargetName (seen), ".show") << seen;
    EXPECT_EQ (at (".show").loadFileAsString(), "whole");
    EXPECT_EQ (test::everythingUnder (folder()), juce::StringArray ({ ".show" }));

    // Left by a killed write, its whole copy is ".show" again.
    ASSERT_TRUE (at (".show").moveFileTo (folder().getChildFile (writeTemporaryName (".show", 7))));
    const auto sweep = sweepStaleTemporaries (folder(), [] (const juce::File&) { return true; }, juce::String (".show"));
    EXPECT_EQ (sweep.restored, 1);
    EXPECT_EQ (at (".show").loadFileAsString(), "whole");
}

/** Writes of the program's own, in a loop, while another thread sweeps the same folder in
    a loop as another copy's start would: not one write may fail, on either road of making
    the temporary. */
class SweepBesideWrites : public FileReplacing, public ::testing::WithParamInterface<bool>
{
protected:
    void TearDown() override { useUnnamedTemporaries (true); }
};

TEST_P (SweepBesideWrites, NoWriteFailsAndNothingButTheFilesIsLeft)
{
    useUnnamedTemporaries (GetParam());
    std::atomic<bool> writing { true };
    std::atomic<int> sweeps { 0 }, swept { 0 };
    const auto sweepInALoop = [&]
    {
        const auto whole = [] (const juce::File& f) { return f.getSize() > 0; };
        const auto all = [] (const juce::String&) { return true; };
        while (writing.load())
        {
            const auto sweep = sweepStaleTemporaries (folder(), whole, all);
            swept += sweep.removed + sweep.restored;
            ++sweeps;
        }
    };
    // Two, as two copies starting at once.
    std::thread sweeper (sweepInALoop), another (sweepInALoop);

    // The disk's syncs left out: the writes are the same, many more of them in a second.
    int failed = 0;
    juce::String errors;
    const UnsyncedWrites unsynced;
    for (int i = 0; i < 2000; ++i)
    {
        const auto text = "write " + juce::String (i) + "\n";
        const bool done = i % 2 == 0 ? replaceFileText (at ("Ondrel Quen.settings"), text)
                                     : replaceFileTextWithoutSync (at ("PluginsInProgress-4242.xml"), text);
        if (! done)
        {
            ++failed;
            errors << std::strerror (lastReplaceError()) << "; ";
        }
    }
    writing = false;
    sweeper.join();
    another.join();

    EXPECT_EQ (failed, 0) << errors;
    EXPECT_EQ (swept.load(), 0);
    EXPECT_GT (sweeps.load(), 10);
    EXPECT_EQ (at ("Ondrel Quen.settings").loadFileAsString(), "write 1998\n");
    EXPECT_EQ (at ("PluginsInProgress-4242.xml").loadFileAsString(), "write 1999\n");
    EXPECT_EQ (test::everythingUnder (folder()), juce::StringArray ({ "Ondrel Quen.settings", "PluginsInProgress-4242.xml" }));
}

INSTANTIATE_TEST_SUITE_P (Roads, SweepBesideWrites, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "Unnamed" : "PrivatelyNamed"; });

TEST_F (FileReplacing, ASweepMakesTheNewestWholeTemporaryOfAMissingFileItsFileAndRemovesEveryOtherItMayHave)
{
    const auto whole = [] (const juce::File& f) { return f.loadFileAsString().startsWith ("whole"); };
    const auto plists = [] (const juce::String& name) { return name.endsWith (".plist"); };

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
    const auto sweep = sweepStaleTemporaries (folder(), whole, plists);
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
