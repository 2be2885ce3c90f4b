/*
 * Lists the system MIDI inputs repeatedly and tries one open on a machine without the ALSA
 * sequencer, then checks what reached standard error meanwhile. The capture redirects the file
 * descriptor itself, so text written by a C library is caught as well as the process's own. Where
 * the sequencer device exists the test is skipped.
 */
#include "engine/MidiInputPorts.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel::test
{
namespace
{
/** What the process writes to its standard error while `run` runs. */
juce::String standardErrorOf (const juce::File& file, const std::function<void()>& run)
{
    std::fflush (stderr);
    const int saved = ::dup (STDERR_FILENO);
    const int capture = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (capture, STDERR_FILENO);
    ::close (capture);

    run();

    // Text still buffered has to be flushed while the descriptor points at the file; after the
    // next dup2 it would go to the restored stream.
    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);
    return file.loadFileAsString();
}

class NoSoundCardNoise : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // F_OK asks only whether the device node exists, not whether it can be opened.
        if (::access ("/dev/snd/seq", F_OK) == 0)
            GTEST_SKIP() << "this machine has the ALSA sequencer";
    }
};

TEST_F (NoSoundCardNoise, PollingTheMidiInputsPrintsNothingWithoutTheAlsaSequencer)
{
    auto& ports = MidiInputPorts::system();
    const auto text = standardErrorOf (tempHome.home().getChildFile ("stderr.txt"), [&ports]
    {
        for (int poll = 0; poll < 5; ++poll)
            EXPECT_TRUE (ports.availableInputs().isEmpty());

        struct Ignore final : juce::MidiInputCallback
        {
            void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
        } callback;
        EXPECT_EQ (ports.open ("hw:1", callback), nullptr);
    });

    // At most the one line that says the sequencer is missing, never alsa-lib's errors.
    EXPECT_FALSE (text.contains ("snd_seq")) << text;
    EXPECT_FALSE (text.contains ("ALSA lib")) << text;
    juce::StringArray lines;
    lines.addLines (text.trimEnd());
    lines.removeEmptyStrings();
    EXPECT_LE (lines.size(), 1) << text;
}

} // namespace
} // namespace ondrel::test
