/*
 * Compares the available MIDI inputs with a kept list, which is updated before the callback runs
 * so that one change is reported once.
 */
#include "mixer/learn/MidiDeviceListPoll.h"

namespace ondrel
{

MidiDeviceListPoll::MidiDeviceListPoll (MidiInputPorts& portsIn, std::function<void()> onChangeIn)
    : ports (&portsIn), onChange (std::move (onChangeIn)), last (portsIn.availableInputs())
{
}

void MidiDeviceListPoll::poll()
{
    if (ports == nullptr)
        return;

    auto now = ports->availableInputs();
    if (now == last)
        return;

    last = std::move (now);
    if (onChange)
        onChange();
}

} // namespace ondrel
