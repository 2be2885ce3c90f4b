/*
 * Checks the reading of process rows, parent chains and tree membership against a made-up process
 * folder, so that parents, names and damaged files can be chosen freely. The fixture writes small
 * stat and comm files under a temporary root, and the functions under test take that root as their
 * last argument. One last test leaves the argument out and reads the running system instead.
 */
#include "platform/capture/ProcessFiles.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

namespace
{
using namespace ondrel::appcap;

/** A folder laid out like procfs: <pid>/stat and <pid>/comm. */
class FakeProc : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    // The tail begins with the state letter and the parent id. process (10, 1, "Plain") therefore
    // writes "10 (Plain) S 1 0 0 0".
    void add (std::uint32_t pid, const std::string& comm, const std::string& statTail)
    {
        auto folder = root.getChildFile (juce::String (pid));
        folder.createDirectory();
        folder.getChildFile ("comm").replaceWithText (comm + "\n");
        folder.getChildFile ("stat").replaceWithText (juce::String (pid) + " (" + comm + ") " + statTail + " 0 0 0\n");
    }

    void process (std::uint32_t pid, std::uint32_t parent, const std::string& comm)
    {
        add (pid, comm, "S " + std::to_string (parent));
    }

    std::string path() const { return root.getFullPathName().toStdString(); }

    // This only picks an unused name. The folder comes into being with the first process added.
    juce::File root = juce::File::createTempFile ("proc");
};

TEST_F (FakeProc, StatFilesAreReadAsOutsideInput)
{
    process (10, 1, "Plain");
    // The parent must be read after the last closing mark. Reading after the first one would give
    // 99 instead of 10.
    add (11, "odd) S 99 (name", "R 10");          // a name with the closing mark and digits inside
    // Digits followed by a letter are not a number, so the whole row is refused and not cut down
    // to 12.
    add (12, "bad", "S 12x");
    add (13, "short", "");
    add (14, "huge", "S 1 " + std::string (10000, '7'));   // a stat line far beyond the bound
    root.getChildFile ("15").createDirectory();            // no files at all

    auto row = readProcessRow (10, path());
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->parentId, 1u);
    // The name was written as "Plain": rows carry it in lower case.
    EXPECT_EQ (row->exe, "plain");

    row = readProcessRow (11, path());
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->parentId, 10u);

    EXPECT_FALSE (readProcessRow (12, path()).has_value());
    EXPECT_FALSE (readProcessRow (13, path()).has_value());
    EXPECT_FALSE (readProcessRow (15, path()).has_value());
    EXPECT_FALSE (readProcessRow (16, path()).has_value());

    // The bounded read keeps the fields before the bound.
    row = readProcessRow (14, path());
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->parentId, 1u);
}

TEST_F (FakeProc, ChainsAreReadUpToTheRootsTheGroupingCanReach)
{
    // 100 .. 120 all "deep", each the child of the next; 300 under a launcher.
    for (std::uint32_t p = 100; p <= 120; ++p)
        process (p, p + 1, "deep");
    process (121, 1, "deep");
    process (300, 299, "game");
    process (299, 1, "launcher");

    ProcessTable table;
    addProcessChains ({ 100, 300 }, table, path());

    // The process, its sixteen climbs; the launcher is read to see that it differs.
    for (std::uint32_t p = 100; p <= 116; ++p)
        EXPECT_EQ (table.count (p), 1u) << p;
    EXPECT_EQ (table.count (117), 0u);
    EXPECT_EQ (table.count (300), 1u);
    EXPECT_EQ (table.count (299), 1u);
    EXPECT_EQ (table.count (1), 0u);
}

TEST_F (FakeProc, DescendantsBelongToTheTreeOfTheirRoots)
{
    process (2, 1, "init-child");
    process (50, 2, "app");
    process (51, 50, "helper");
    process (52, 51, "renderer");
    process (60, 2, "other");
    // A process that is its own parent must not keep the climb going for ever.
    process (70, 70, "loop");

    EXPECT_TRUE (isInProcessTree (50, { 50 }, path()));
    EXPECT_TRUE (isInProcessTree (52, { 50 }, path()));
    EXPECT_FALSE (isInProcessTree (60, { 50 }, path()));
    EXPECT_FALSE (isInProcessTree (70, { 50 }, path()));
    // No files exist for 99, so the climb has nothing to start from and the answer is no.
    EXPECT_FALSE (isInProcessTree (99, { 50 }, path()));
}

TEST (ProcessFiles, TheRealProcessFilesNameThisProcess)
{
    const auto row = readProcessRow ((std::uint32_t) ::getpid());
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->parentId, (std::uint32_t) ::getppid());
    EXPECT_FALSE (row->exe.empty());
}

} // namespace
