// A save the last session left unfinished: its whole temporary, newer than the project,
// becomes the recovery copy (noted as the project's unfinished save) unless a copy holds
// newer changes, and nothing else of the folder is taken for it.
#include "app/UnfinishedSaves.h"

#include "core/PropertyList.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

/** A project document whose one scene has this tempo. */
juce::String projectText (double tempo)
{
    // The raw pointer needs no delete: juce::DynamicObject is reference counted, and the juce::var
    // made from it on the next line takes the reference.
    auto* state = new juce::DynamicObject();
    state->setProperty ("tempo", tempo);
    std::vector<MixerDocument::Scene> scenes { { "Live", juce::var (state) } };
    return plistDocumentText (projectDocumentOf (scenes, 0, juce::var (new juce::DynamicObject())));
}

struct UnfinishedRow
{
    // Also becomes the last part of the test's name, so it must be unique among the rows and hold
    // just letters, digits and underscores.
    const char* name;
    const char* temporary;       ///< the temporary's text: "whole" (a project), or as it is
    int temporaryAgeSeconds;     ///< before now (the project is 100 s old)
    const char* copy;            ///< "", "older", "newer" or "damaged"
    bool lockedByAWrite;
    bool recovered;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnfinishedRow; without it a failing row is printed as raw bytes.
void PrintTo (const UnfinishedRow& row, std::ostream* out) { *out << row.name; }

class UnfinishedSave : public test::TempHomeTest, public ::testing::WithParamInterface<UnfinishedRow>
{
};

TEST_P (UnfinishedSave, BecomesTheRecoveryCopyOnlyWhenNoCopyHoldsNewerChanges)
{
    const auto& row = GetParam();
    // One reading of the clock serves all the file times, so their order depends on the row's
    // numbers and not on how long the setup takes.
    const auto now = juce::Time::getCurrentTime();
    const auto folder = tempHome.home().getChildFile ("Shows");
    ASSERT_TRUE (folder.createDirectory());
    const auto project = folder.getChildFile ("Show.ondquen");
    ASSERT_TRUE (project.replaceWithText (projectText (100.0)));
    // Has to follow the write, which would otherwise set the time back to the present.
    ASSERT_TRUE (project.setLastModificationTime (now - juce::RelativeTime::seconds (100)));

    const auto temporary = folder.getChildFile (".Show_temp1a2b3c4d.ondquen");
    ASSERT_TRUE (temporary.replaceWithText (juce::String (row.temporary) == "whole" ? projectText (120.0) : juce::String (row.temporary)));
    ASSERT_TRUE (temporary.setLastModificationTime (now - juce::RelativeTime::seconds (row.temporaryAgeSeconds)));
    // A file of the user's that only looks like another project's temporary.
    const auto other = folder.getChildFile (".Other_temp1.ondquen");
    // Left with the time of its writing, so it is newer than the temporary, and its tempo of 130
    // would show up if it were picked instead.
    ASSERT_TRUE (other.replaceWithText (projectText (130.0)));

    const auto copy = tempHome.home().getChildFile ("settings").getChildFile (recoveryFileName);
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    const juce::String copyKind (row.copy);
    if (copyKind == "damaged")
        ASSERT_TRUE (copy.replaceWithText ("<plist><dict>"));
    else if (copyKind.isNotEmpty())
    {
        // The old copy is a valid one for the same project. At 50 s it is newer than the project
        // (100 s) yet older than a temporary of 10 s; at 1 s it is newer than both.
        RecoveryWriter writer (copy);
        auto* state = new juce::DynamicObject();
        state->setProperty ("tempo", 140.0);
        std::vector<MixerDocument::Scene> scenes { { "Kept", juce::var (state) } };
        ASSERT_TRUE (writer.writeNow (recoveryDocumentOf (scenes, 0, juce::var (new juce::DynamicObject()), project)));
        ASSERT_TRUE (copy.setLastModificationTime (now - juce::RelativeTime::seconds (copyKind == "older" ? 50 : 1)));
    }
    // An empty string when there is no copy, so the comparison further down also covers rows that
    // start without one.
    const auto copyBefore = copy.loadFileAsString();

    int fd = -1;
    if (row.lockedByAWrite)
    {
        // A flock belongs to the open file description, so this lock also conflicts with a
        // descriptor opened separately in the same process. That lets the test play the running
        // write itself.
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::flock (fd, LOCK_EX), 0);
    }

    // The descriptor must stay open across this call, as closing it releases the lock.
    EXPECT_EQ (recoverUnfinishedSave (project, copy), row.recovered);
    if (fd >= 0)
        ::close (fd);

    // Nothing is deleted here: the sweep comes after.
    EXPECT_TRUE (temporary.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());
    // The recovered changes go to the copy; the project keeps its own tempo of 100.
    EXPECT_DOUBLE_EQ ((double) readProjectFile (project).scenes[0].state["tempo"], 100.0);

    if (! row.recovered)
    {
        EXPECT_EQ (copy.loadFileAsString(), copyBefore);
        return;
    }

    const auto recovered = readRecoveryFile (copy);
    ASSERT_EQ (recovered.status, RecoveredDocument::Status::ok);
    EXPECT_EQ (recovered.project, project);
    EXPECT_EQ (recovered.unfinishedSave, project);
    // Each source has its own tempo: 100 the project, 120 the temporary, 130 the other file, 140
    // the earlier copy. So 120 proves where the contents came from.
    EXPECT_DOUBLE_EQ ((double) recovered.contents.scenes[0].state["tempo"], 120.0);
}

// Every later row changes one input of the first, so a failing row points at the one condition
// that broke.
INSTANTIATE_TEST_SUITE_P (
    Rows, UnfinishedSave,
    ::testing::Values (
        UnfinishedRow { "AWholeNewerTemporaryWithoutACopy", "whole", 10, "", false, true },
        UnfinishedRow { "AWholeNewerTemporaryNewerThanTheCopy", "whole", 10, "older", false, true },
        UnfinishedRow { "ACopyWrittenAfterTheSaveBeganHoldsIt", "whole", 10, "newer", false, false },
        UnfinishedRow { "ADamagedCopyIsLeftToBeSetAside", "whole", 10, "damaged", false, false },
        UnfinishedRow { "ATemporaryOlderThanItsProject", "whole", 200, "", false, false },
        UnfinishedRow { "ATemporaryCutShort", "<?xml version=\"1.0\"?><plist><dict><key>sce", 10, "", false, false },
        UnfinishedRow { "ATemporaryARunningWriteHolds", "whole", 10, "", true, false }),
    [] (const ::testing::TestParamInfo<UnfinishedRow>& info) { return std::string (info.param.name); });

using UnfinishedSaves = test::TempHomeTest;

TEST_F (UnfinishedSaves, NoProjectOrAMissingOneRecoversNothing)
{
    const auto copy = tempHome.home().getChildFile (recoveryFileName);
    // The braces make an empty juce::File, which stands for no project at all.
    EXPECT_FALSE (recoverUnfinishedSave ({}, copy));
    EXPECT_FALSE (recoverUnfinishedSave (tempHome.home().getChildFile ("Gone.ondquen"), copy));
    EXPECT_FALSE (copy.exists());
}

} // namespace
