#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace ondrel
{

//==============================================================================
/**
    Whether the machine has the ALSA sequencer, through which JUCE lists and opens MIDI
    ports. Without it every listing makes alsa-lib print an error of its own, so callers
    ask first and list nothing: the first time the sequencer is found missing, one line
    says so in the program's log. Each question looks again (a cheap access check), so
    a sequencer loaded later is found. Any thread.
*/
class MidiSequencer
{
public:
    /** Where the log line goes. */
    using Log = std::function<void (const juce::String&)>;

    /** A check of `device` (the sequencer's device file) that logs through `log`
        (empty: the framework's logger). */
    explicit MidiSequencer (juce::String device = "/dev/snd/seq", Log log = {});

    /** True when the device file can be opened for reading and writing. */
    bool isPresent();

    /** The check of the system's sequencer. */
    static MidiSequencer& system();

private:
    const juce::String devicePath;
    const Log log;
    std::atomic<bool> reported { false };

    JUCE_DECLARE_NON_COPYABLE (MidiSequencer)
};

} // namespace ondrel
