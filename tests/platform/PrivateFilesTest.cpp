/*
 * Checks that files made while a ScopedPrivateFileCreation lives are closed to group and others,
 * and that isPrivateFifo accepts only a real pipe with no shared permission bits. The tests make
 * files and pipes in the temporary home and compare their mode bits in octal.
 */
#include "platform/PrivateFiles.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

class PrivateFiles : public test::TempHomeTest
{
protected:
    juce::File folder = tempHome.home();
};

TEST_F (PrivateFiles, FilesMadeInsideTheScopeHaveNoGroupOrOtherBits)
{
    // A known mask makes the results below exact whatever the shell had set; the old one is put
    // back afterwards.
    const auto before = ::umask (022);
    {
        const ScopedPrivateFileCreation privateFiles;
        ASSERT_TRUE (folder.getChildFile ("inside").replaceWithText ("x"));
        ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0666), 0);
    }
    ASSERT_TRUE (folder.getChildFile ("outside").replaceWithText ("x"));
    ::umask (before);

    EXPECT_EQ (permissionBitsOf (folder.getChildFile ("inside")) & 077, 0);
    // The pipe asks for 0666, and the scope must take away 077, which leaves 0600.
    EXPECT_EQ (permissionBitsOf (folder.getChildFile ("pipe")), 0600);
    // With the scope gone the mask is 022 again: 0666 without 022 is 0644.
    EXPECT_EQ (permissionBitsOf (folder.getChildFile ("outside")), 0644);
    EXPECT_EQ (permissionBitsOf (folder.getChildFile ("missing")), -1);
}

TEST_F (PrivateFiles, OnlyThisUsersOwnPipesWithoutSharedBitsArePrivate)
{
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (isPrivateFifo (pipe));

    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (pipe.createSymbolicLink (link, true));
    // The link points to a pipe that has just passed, so it is refused for being a link.
    EXPECT_FALSE (isPrivateFifo (link));

    // 0620 adds just the group's write bit, which is enough to be refused.
    ASSERT_EQ (::chmod (pipe.getFullPathName().toRawUTF8(), 0620), 0);
    EXPECT_FALSE (isPrivateFifo (pipe));

    const auto file = folder.getChildFile ("file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (isPrivateFifo (file));
    EXPECT_FALSE (isPrivateFifo (folder.getChildFile ("missing")));
}

} // namespace
