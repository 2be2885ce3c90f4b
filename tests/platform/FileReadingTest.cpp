/*
 * Checks that opening a path for reading yields a stream for a regular file but not for a pipe,
 * folder or missing path, and that renaming or creating refuses a name already in use. The tests
 * build real files, pipes and symbolic links in the fixture's temporary home, call the function,
 * then look at the disk to see what changed.
 */
#include "platform/FileReading.h"
#include "platform/NoFollowFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

class FileDoors : public test::TempHomeTest
{
protected:
    // Only forms a path and creates nothing, so a test can also ask for a name that is missing.
    juce::File at (const char* name) const { return tempHome.home().getChildFile (name); }
};

TEST_F (FileDoors, OnlyRegularFilesOpenAsStreams)
{
    ASSERT_TRUE (at ("a.bin").replaceWithText ("abcdef"));
    auto stream = openRegularFileForReading (at ("a.bin"));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 6);
    char buffer[4] = {};
    EXPECT_TRUE (stream->setPosition (2));
    EXPECT_EQ (stream->read (buffer, 3), 3);
    EXPECT_EQ (juce::String (buffer, 3), "cde");
    // Reading started at offset 2 of "abcdef" and took "cde", so only "f" is left: a request for 3
    // bytes returns 1, not an error.
    EXPECT_EQ (stream->read (buffer, 3), 1);
    EXPECT_TRUE (stream->isExhausted());

    ASSERT_EQ (::mkfifo (at ("pipe").getFullPathName().toRawUTF8(), 0600), 0);   // would block a plain open
    at ("folder").createDirectory();
    ASSERT_EQ (::symlink (at ("a.bin").getFullPathName().toRawUTF8(), at ("link").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (openRegularFileForReading (at ("pipe")), nullptr);
    EXPECT_EQ (openRegularFileForReading (at ("folder")), nullptr);
    EXPECT_EQ (openRegularFileForReading (at ("missing")), nullptr);
    // A default File has an empty path, which must give null like any path that cannot be opened.
    EXPECT_EQ (openRegularFileForReading (juce::File()), nullptr);
    EXPECT_NE (openRegularFileForReading (at ("link")), nullptr);   // a link to a file is the file
}

TEST_F (FileDoors, RenamesAndCreatesNeverReplaceWhatIsThere)
{
    ASSERT_TRUE (at ("from").replaceWithText ("from"));
    ASSERT_TRUE (at ("there").replaceWithText ("there"));
    EXPECT_FALSE (renameWithoutReplacing (at ("from"), at ("there")));
    EXPECT_EQ (at ("there").loadFileAsString(), "there");
    EXPECT_TRUE (renameWithoutReplacing (at ("from"), at ("to")));
    EXPECT_EQ (at ("to").loadFileAsString(), "from");
    EXPECT_FALSE (at ("from").exists());

    EXPECT_TRUE (createNewFileExclusively (at ("new")));
    EXPECT_EQ (at ("new").getSize(), 0);
    EXPECT_FALSE (createNewFileExclusively (at ("new")));
    // The target "elsewhere" does not exist, so a create that followed the link would make it and
    // report success.
    ASSERT_EQ (::symlink (at ("elsewhere").getFullPathName().toRawUTF8(), at ("dangling").getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (createNewFileExclusively (at ("dangling")));   // never made through a link
    EXPECT_FALSE (at ("elsewhere").exists());
}

} // namespace
