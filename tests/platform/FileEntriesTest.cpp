#include "platform/FileEntries.h"

#include "FolderListing.h"
#include "TempHome.h"

#include <gtest/gtest.h>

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

} // namespace
