#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    An opened MIDI input: it delivers its messages to the callback it was opened
    with from the moment it exists; destroying it stops and closes the input.
*/
class OpenMidiInput
{
public:
    virtual ~OpenMidiInput() = default;
};

//==============================================================================
/**
    The MIDI inputs of the machine, as the MIDI router sees them: the list of
    available ports and a way to open one. The system instance goes to the
    framework's MIDI devices; tests hand the router ports of their own.
    Message thread.
*/
class MidiInputPorts
{
public:
    virtual ~MidiInputPorts() = default;

    /** The inputs available now (identifier and name of each). Message thread. */
    virtual juce::Array<juce::MidiDeviceInfo> availableInputs() = 0;

    /** Opens and starts the input with this identifier, delivering to `callback`;
        returns null when it cannot be opened. Message thread. */
    virtual std::unique_ptr<OpenMidiInput> open (const juce::String& identifier,
                                                 juce::MidiInputCallback& callback) = 0;

    /** The framework's MIDI inputs (polled: JUCE 7 gives no device-change notice). */
    static MidiInputPorts& system();
};

} // namespace ondrel
