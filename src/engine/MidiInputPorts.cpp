/*
 * Backs the MidiInputPorts interface with JUCE's MIDI devices. Both listing and opening first
 * check that the system sequencer is present, and give an empty result without it. An opened
 * device is wrapped in an object whose lifetime is the time it delivers messages.
 */
#include "engine/MidiInputPorts.h"

#include "platform/MidiSequencer.h"

namespace ondrel
{

namespace
{

class FrameworkMidiInput final : public OpenMidiInput
{
public:
    explicit FrameworkMidiInput (std::unique_ptr<juce::MidiInput> openedInput)
        : input (std::move (openedInput))
    {
        // JUCE opens a device without starting it, so no message would reach the callback before
        // this call. The pointer must not be null, which open() checks beforehand.
        input->start();
    }

    ~FrameworkMidiInput() override
    {
        input->stop();
    }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class FrameworkMidiInputPorts final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> availableInputs() override
    {
        // Without the sequencer JUCE's listing only makes alsa-lib print an error.
        if (! MidiSequencer::system().isPresent())
            return {};

        return juce::MidiInput::getAvailableDevices();
    }

    std::unique_ptr<OpenMidiInput> open (const juce::String& identifier,
                                         juce::MidiInputCallback& callback) override
    {
        if (! MidiSequencer::system().isPresent())
            return {};

        if (auto input = juce::MidiInput::openDevice (identifier, &callback))
            return std::make_unique<FrameworkMidiInput> (std::move (input));

        return {};
    }
};

} // namespace

MidiInputPorts& MidiInputPorts::system()
{
    // Built on the first call and shared by all later callers, who get a reference and do not own
    // it.
    static FrameworkMidiInputPorts ports;
    return ports;
}

} // namespace ondrel
