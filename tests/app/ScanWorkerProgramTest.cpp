/*
 * Starts the built program as a plugin scan worker with a pipe argument it must turn down, once a
 * name nobody listens on and once a file path. A right run ends by itself with exit code 1 and
 * leaves the temporary home as it was, which the tests check by comparing listings taken before
 * and after.
 */
#include "FolderListing.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::everythingUnder;

class ScanWorkerProgram : public test::TempHomeTest
{
};

TEST_F (ScanWorkerProgram, AWorkerWhoseScannerIsGoneEndsAtOnceWithAFailureAndMakesNothing)
{
    const auto before = everythingUnder (tempHome.home());

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { test::builtProgram().getFullPathName(), "--ondrelpluginscan:nosuchpipe" }));

    // A mixer started instead would not end by itself.
    ASSERT_TRUE (program.waitForProcessToFinish (20000));
    EXPECT_EQ (program.getExitCode(), 1u);
    EXPECT_EQ (everythingUnder (tempHome.home()), before);
}

TEST_F (ScanWorkerProgram, AWorkerArgumentThatNamesAPathIsRefused)
{
    // A pipe "name" that is a path would make the worker open files of someone's choosing.
    const auto target = tempHome.home().getChildFile ("victim");
    ASSERT_TRUE (target.replaceWithText ("keep"));
    // Listed after the file is written, or the test's own file would count as a change.
    const auto before = everythingUnder (tempHome.home());

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { test::builtProgram().getFullPathName(), "--ondrelpluginscan:" + target.getFullPathName() }));
    ASSERT_TRUE (program.waitForProcessToFinish (20000));
    EXPECT_EQ (program.getExitCode(), 1u);
    // Reads the text back, so a rewrite under the same name fails here whatever the listing
    // compares.
    EXPECT_EQ (target.loadFileAsString(), "keep");
    EXPECT_EQ (everythingUnder (tempHome.home()), before);
}

} // namespace
