#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The routing lists of a strip's input, output and send boxes: which sources,
    destinations and send targets each channel type is offered, in which order and under
    which names, and which are shown disabled because they would loop or collide with a
    loopback cable in use. Also the names of routing ids, the side-chain sources an insert
    slot or filter follower may take, and the routing signature that tells when every
    strip's lists must be rebuilt. Message thread.
*/

/** The hardware channel counts the lists offer (8 and 8 at start); the mixer sets them
    when the audio device set-up changes. */
int& hardwareInputChannels() noexcept;
int& hardwareOutputChannels() noexcept;

/**
    Rebuilds the input and output lists of a strip and selects the given ids (an id of 0
    or below keeps the box's selection). Normalises what breaks a type rule (an Aux strip's
    non-bus input, a Group's Group output, a Master that no longer exists, a Master's
    non-hardware output), keeps any other id that the list no longer offers as its name
    with " (n/a)", and compacts the extra outputs. `quick` fills each box with its chosen
    entry only (no feedback tests), as a routing batch asks.
*/
void buildRoutingCandidates (ChannelStrip& strip, int inputId, int outputId, bool quick);

/** Rebuilds the four send lists and selects `sendIds` (null keeps each box's selection).
    A Master strip has no bus sends. */
void rebuildSendBoxes (ChannelStrip& strip, const std::array<int, 4>* sendIds, bool quick);

/** Updates the input box's extra-source count and the App Capture button's tooltip. */
void refreshInputExtras (ChannelStrip& strip);

//==============================================================================
/** The display name of an input source id. */
juce::String inputSourceName (int id);

/** The name of a captured application: its name, with " (not running)" when it does not
    play now; "Application (unknown)" for a hash that is not known. */
juce::String appCaptureSourceName (std::int32_t hash);

/** The name of hardware output pair n: its user name, the device's pair name when the
    device names both channels, else "HW Out 3-4" for pair 2. */
juce::String hardwareOutputName (int pair);

/** The cable device of a send to a hardware output pair (its first channel), else empty. */
juce::String sendOutputPairLabel (int sendId);

/** The loopback cable device that holds hardware channel `channel` (from 1), else empty. */
juce::String hardwareChannelLabel (bool isInput, int channel);

/** The cable devices in use as inputs and as outputs over the strip's siblings. */
struct CableUsage
{
    std::set<juce::String> inputs, outputs;
};
CableUsage cableUsage (ChannelStrip& strip);

/** The summing buses (above 256) that exist, with `bus` added when it is above 256; ascending. */
std::vector<int> busNumbersWith (int bus);

//==============================================================================
/** The side-chain sources of insert slot 0..3, or 4 for the filter followers: "Internal",
    the other Audio, Instrument and Aux strips, the buses; each disabled when it would loop. */
std::vector<KeyOption> sidechainSourceOptions (ChannelStrip& strip, int slot);

/** The display name of a side-chain source id ("Internal" for 0 or below). */
juce::String sidechainSourceName (ChannelStrip& strip, int id);

/** The signature of all strips' routing and of the summing buses. */
juce::String routingSignatureText (ChannelStrip& strip);

/** Recomputes the signature; when it changed, stores it and rebuilds every strip's lists. */
void routingSignature (ChannelStrip& strip);

/** The last signature computed (empty at start). */
juce::String& lastRoutingSignature();

} // namespace ondrel
