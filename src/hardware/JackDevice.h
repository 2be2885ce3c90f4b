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
    client's ports only when the mixer keeps no list of connections for its client
    (jackDeviceConnections); the callback gets every channel chosen, connected or not; and
    its latency is the one the server last gave its ports, kept as it came (the framework
    asks the server at every query). Ports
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
};

JackDeviceConnections& jackDeviceConnections();

} // namespace ondrel
