/*
 * Tests for read and write access to the sequencer's device file on each call, and logs its
 * absence once per object.
 */
#include "platform/MidiSequencer.h"

#include <unistd.h>

namespace ondrel
{

MidiSequencer::MidiSequencer (juce::String device, Log logIn)
    : devicePath (std::move (device)), log (std::move (logIn))
{
}

bool MidiSequencer::isPresent()
{
    if (::access (devicePath.toRawUTF8(), R_OK | W_OK) == 0)
        return true;

    // exchange lets just one of several threads asking at once write the line.
    if (! reported.exchange (true))
    {
        const auto line = "MIDI: no ALSA sequencer (" + devicePath + "); no MIDI ports are listed.";

        if (log)
            log (line);
        else
            juce::Logger::writeToLog (line);
    }

    return false;
}

MidiSequencer& MidiSequencer::system()
{
    static MidiSequencer sequencer;
    return sequencer;
}

} // namespace ondrel
