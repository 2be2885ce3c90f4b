/*
 * Checks how the presence of the ALSA sequencer is judged, with an ordinary file in the temporary
 * home standing in for the device node. Each call to isPresent looks at the path afresh, while the
 * log callback collects the lines so the tests can count them.
 */
#include "platform/MidiSequencer.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ondrel::test
{
namespace
{
using MidiSequencerTest = TempHomeTest;

TEST_F (MidiSequencerTest, AMissingSequencerIsToldOnceAndAskedForAgainEachTime)
{
    const auto device = tempHome.home().getChildFile ("seq");
    juce::StringArray logged;
    MidiSequencer sequencer (device.getFullPathName(), [&logged] (const juce::String& line) { logged.add (line); });

    EXPECT_FALSE (sequencer.isPresent());
    EXPECT_FALSE (sequencer.isPresent());
    ASSERT_EQ (logged.size(), 1);
    EXPECT_EQ (logged[0], "MIDI: no ALSA sequencer (" + device.getFullPathName() + "); no MIDI ports are listed.");

    // Loaded later: found at the next question.
    ASSERT_TRUE (device.replaceWithText ({}));
    EXPECT_TRUE (sequencer.isPresent());
    EXPECT_EQ (logged.size(), 1);
}

TEST_F (MidiSequencerTest, ADeviceThatCannotBeOpenedForWritingCountsAsMissing)
{
    const auto device = tempHome.home().getChildFile ("seq");
    // The file has to exist first, so that the missing write permission is the only reason left
    // for a "no".
    ASSERT_TRUE (device.replaceWithText ({}));
    ASSERT_TRUE (device.setReadOnly (true));
    juce::StringArray logged;
    MidiSequencer sequencer (device.getFullPathName(), [&logged] (const juce::String& line) { logged.add (line); });

    // Root passes the permission check even on a read-only file, so the expectations below would
    // not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write every file";

    EXPECT_FALSE (sequencer.isPresent());
    EXPECT_EQ (logged.size(), 1);
}

} // namespace
} // namespace ondrel::test
