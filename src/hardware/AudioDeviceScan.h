#pragma once

#include "hardware/HardwareSetup.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The audio devices one JUCE device type offers, as the device list shows them: every
    input and output device once by name (a name listed both ways is one device with
    inputs and outputs), with its channel counts and names taken from a device created
    but not opened, or from the open device itself when it has that name (so a busy ALSA
    card is not probed and JACK gets no extra client for it).

    On JACK the program's own clients are left out: JUCE leaves out only its exact client
    name, and the program's further clients get suffixed names, so a router could
    otherwise feed the mixer itself. Message thread.
*/
std::vector<OndrelCables::Device> scanAudioDevices (juce::AudioIODeviceType& type, juce::AudioIODevice* openDevice);

/** The client name JUCE gives every JACK client of this program (the JUCE build's
    JUCE_JACK_CLIENT_NAME). */
constexpr const char* ownJackClientName = JUCE_JACK_CLIENT_NAME;

/** The client name of the start-up sound, which plays before the mixer opens its device
    and must not take the mixer's name. */
constexpr const char* startupSoundJackClientName = "Ondrel Quen start-up sound";

/** The start of the client names of the shared output devices (the Output Routers'
    destinations) on JACK; the client that lists the destinations has it alone. */
constexpr const char* outputRouterJackClientName = "Ondrel Quen Output Router";

/** The client name of the shared output device that feeds the JACK client `deviceName`:
    "Ondrel Quen Output Router to " and the name, the same at every start and distinct
    for each destination. A name that would pass JACK's limit (with room for the
    server's "-NN") is cut at a character and ends in six hex digits of a hash of the
    whole name instead, so two long names still differ. */
juce::String outputRouterJackClientNameFor (const juce::String& deviceName);

/** True for the program's own JACK client names: "Ondrel Quen", the start-up sound's, the
    server's suffixed forms of them ("Ondrel Quen-01", ...), and every name that begins
    with the Output Router's. */
bool isOwnJackClientName (const juce::String& name);

/** True for a name the device type offers that is one of the program's own devices. */
bool isOwnDeviceOfType (const juce::String& typeName, const juce::String& deviceName);

/** The maker's virtual devices by their names: an own virtual device or one of its
    endpoints, or a numbered own device. */
bool isVirtualCableName (const juce::String& name);

} // namespace ondrel
