// Every sync the program asks for is told to the observer with the system's answer: one
// that the system refused, or that was never made, is no sync that passes.
#include "platform/DiskSync.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

struct ToldSync
{
    juce::File path;
    bool folder = false;
    bool synced = false;
};

// recordToldSync captures nothing, so it hands its records to the tests through this global. SetUp
// empties it before setting the observer, and each test then counts from zero.
std::vector<ToldSync> toldSyncs;

void recordToldSync (const juce::File& path, bool folder, bool synced)
{
    toldSyncs.push_back ({ path, folder, synced });
}

class DiskSyncTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        toldSyncs.clear();
        setDiskSyncObserver (recordToldSync);
    }

    void TearDown() override { setDiskSyncObserver (nullptr); }
};

TEST_F (DiskSyncTest, AFileOrFolderTheSystemSyncsIsToldDoneAndOneItRefusesIsToldNot)
{
    const auto file = tempHome.home().getChildFile ("synced.txt");
    ASSERT_TRUE (file.replaceWithText ("on the disk"));
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);

    // A pipe cannot be synced (the system says so), nor a descriptor already closed.
    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (pipeEnds), 0);
    // The duplicate gives a descriptor number that was valid a moment ago. Closing it leaves fd
    // open for the first two rows.
    const int closed = ::dup (fd);
    ASSERT_GE (closed, 0);
    ::close (closed);

    const juce::File pipePath ("/pipe"), closedPath ("/closed"), missing (tempHome.home().getChildFile ("missing"));
    struct Row { const char* what; bool answer; bool folder; juce::File path; };
    // The syncs run while this array is being filled. A braced list is evaluated from left to
    // right, so the observer's records come in row order and the loop below can pair them by
    // index.
    const Row rows[] = {
        { "a file", syncToDisk (fd, file), false, file },
        { "a file, its data only", syncToDisk (fd, file, true), false, file },
        { "a pipe", syncToDisk (pipeEnds[1], pipePath), false, pipePath },
        { "a closed descriptor", syncToDisk (closed, closedPath), false, closedPath },
        { "no descriptor", syncToDisk (-1, closedPath), false, closedPath },
        { "a folder", syncFolderToDisk (tempHome.home()), true, tempHome.home() },
        { "a missing folder", syncFolderToDisk (missing), true, missing },
    };
    const bool expected[] = { true, true, false, false, false, true, false };
    ::close (fd);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);

    // Seven calls must give seven records, the refused ones and the one with descriptor -1
    // included. It is asserted because the loop indexes toldSyncs by row.
    ASSERT_EQ (toldSyncs.size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].what);
        EXPECT_EQ (rows[i].answer, expected[i]);
        EXPECT_EQ (toldSyncs[i].synced, expected[i]);
        EXPECT_EQ (toldSyncs[i].folder, rows[i].folder);
        EXPECT_EQ (toldSyncs[i].path, rows[i].path);
    }
}

} // namespace
