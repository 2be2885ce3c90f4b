#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    Output-only devices on the running JACK server under a client name of the caller's
    choosing, as a JUCE device type named "JACK".

    JUCE opens every JACK client of the program under one name fixed at build time
    (JUCE_JACK_CLIENT_NAME), and the server gives the second one to arrive a suffixed
    name ("Ondrel Quen-01"). A short-lived player that opens its client first would so
    push the mixer onto the suffixed name for the whole session, and a patchbay that keeps
    the mixer's connections by client name would not find it again. Such a player opens
    its client here instead.

    The type offers one output device, "system", when a server answers: the device
    connects its outputs to the server's physical playback ports. It runs at the server's
    rate and block size, never starts a server, and has no inputs. libjack is loaded when
    first needed, so a machine without it simply finds no device.

    Every call that waits for the server runs on the JACK server thread
    (JackServerThread), and the caller waits for it a bounded time: a scan at most 0.6 s,
    a scan and the opening after it 0.9 s together, a closing 0.2 s (the rest is done
    there); a server that does not answer lists nothing and opens nothing.

    Scanning and creating happen on any one thread at a time; the device's callback runs
    on the JACK thread.
*/
std::unique_ptr<juce::AudioIODeviceType> makeJackPlaybackType (const juce::String& clientName);

/**
    Output devices on the running JACK server, one for each other client that has audio
    inputs (named as that client; the program's own clients are left out), as a JUCE
    device type named "JACK". A device is a client of its own, named clientNameFor (the
    device's name), whose outputs (at most two, as many as the destination has inputs)
    connect to the destination's first inputs; a scan opens a client named scanClientName
    for a moment. So the same destination gives the same client name at every start,
    where JUCE's own JACK type gives every client the program's name and the server
    numbers the second one by start order.

    The devices' active outputs are those with a connection, as the server says after each
    change; the type's listeners hear of every change, on the message thread. Devices are
    made, opened and closed on the message thread, waiting for the server as above; the
    callback runs on the JACK thread.
*/
std::unique_ptr<juce::AudioIODeviceType> makeJackClientOutputType (const juce::String& scanClientName,
                                                                   std::function<juce::String (const juce::String&)> clientNameFor);

} // namespace ondrel
