#pragma once

#include "engine/MidiInputPorts.h"

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    Notices changes of the machine's list of MIDI inputs. JUCE 7 sends no notice of
    its own, so the list is polled: each poll compares the available inputs with the
    list of the previous poll and, when they differ, runs the callback once.
    Message thread.
*/
class MidiDeviceListPoll
{
public:
    /** Not watching anything: polls do nothing. */
    MidiDeviceListPoll() = default;

    /** Takes the current list as the one to compare with. */
    MidiDeviceListPoll (MidiInputPorts& ports, std::function<void()> onChange);

    /** Runs the callback when the available inputs differ from the last poll's. */
    void poll();

private:
    MidiInputPorts* ports = nullptr;
    std::function<void()> onChange;
    juce::Array<juce::MidiDeviceInfo> last;
};

} // namespace ondrel
