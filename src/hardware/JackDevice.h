#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The mixer's JACK devices, as a JUCE device type named "JACK": the program's own, in
    place of the framework's.

    As the framework's type does, it offers each other client of the running server as a
    device (its output ports as an input device, its input ports as an output device; the
    program's own clients are left out), and a device opens one client named "Ondrel Quen"
    (the server may number it) with ports "in_1".. and "out_1".., one for each port of the
    named clients, at the server's rate and block size.

    Where it differs: a device opens its client without waiting on the message thread for
    a server that does not answer (a stopped or just starting server: the scan and the
    open give up after less than a second together, and the device is not listed or not
    opened, while libjack goes on waiting on a thread of its own); no call of it meets a
    dead server (every call is made on that thread, inside JackServerGate, and a client
    whose server died is never called again); it connects the ports chosen to the named
    client's ports only when the mixer keeps no list of connections for its client, or
    when the device is another than the one opened last (jackDeviceConnections: a change
    of device the user made, whose old list goes); the callback gets every channel chosen,
    connected or not; and its latency is the one the server last gave its ports, kept as it
    came (the framework asks the server at every query). Ports
    and client names are read with their size and checked, and handed back to libjack as
    the bytes it gave.

    Scanning, making, opening and closing: the message thread. The callback runs on the
    JACK thread.
*/
std::unique_ptr<juce::AudioIODeviceType> makeJackDeviceType();

/** What the mixer tells its JACK devices of the connections it keeps. Message thread. */
struct JackDeviceConnections
{
    /** Whether the mixer keeps a list of the connections of the client of this name (the
        name the server last gave the mixer's client, else "Ondrel Quen"): an opening
        device then makes no connection of its own, the list is made instead. Empty: no
        list, the device connects as a first start does. */
    std::function<bool (const juce::String& client)> hasListFor;

    /** The client of this name is about to close (its ports go): what it had stays kept. */
    std::function<void (const juce::String& client)> going;

    /** The user chose another device (other clients to connect to) than the one opened
        last for the client of this name: its list goes, and the new device connects to
        the chosen ports as a first start does. */
    std::function<void (const juce::String& client)> changing;

    /** The clients of the device opened last ("input\noutput"), which the devices keep:
        empty before the first opening. */
    juce::String lastDevice;
};

JackDeviceConnections& jackDeviceConnections();

/** Tests: runs on the JACK server thread as a device's client has opened, before any call
    on it (where a server death another client saw ends the opening). Set while no device
    opens. */
std::function<void()>& jackDeviceClientOpenedHook();

} // namespace ondrel
