#include "platform/FileEntries.h"

#include "platform/DiskSync.h"

#include "FolderListing.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

} // namespace
