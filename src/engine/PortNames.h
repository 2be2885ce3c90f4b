#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/*
    Names of hardware ports, buses and groups. A name comes from the user (a rename kept
    in the process-wide userPortNames map and saved as "ioNames"), from the audio device
    (when names follow the hardware), or from a default built from the number.

    Everything here belongs to the message thread; no locks.
*/
namespace IoNames
{
    /** The kind of a named port; the value is also the key text of the map. */
    enum Kind : int
    {
        inputChannel  = 0,  ///< "im", hardware input channel
        inputPair     = 1,  ///< "ip", hardware input pair (channels 2n-1, 2n)
        outputChannel = 2,  ///< "om", hardware output channel
        outputPair    = 3,  ///< "op", hardware output pair
        bus           = 4,  ///< "b", bus
        group         = 5   ///< "g", group
    };

    /** The longest user name kept by setUserPortName, in characters. */
    constexpr int maxUserNameLength = 24;

    /** The characters of a pair's name that its two channel names keep before " L" / " R". */
    constexpr int pairChannelBaseLength = 22;

    /** The highest hardware channel a stored name may belong to: the most channels a
        device counts (pairs go to half of it). */
    constexpr int maxHardwareChannel = 1024;

    /** The highest bus or group number a stored name may belong to. */
    constexpr int maxBusOrGroup = 999;
}

/** User names by key ("im:3", "b:12"); std::less of juce::String compares code points. */
using PortNameMap = std::map<juce::String, juce::String>;

/** One (bus number, name) entry of a channel stack's summing bus. */
using SumBusEntry = std::pair<int, juce::String>;

//==============================================================================
/** The process-wide map of user port names (empty at start). Message thread. */
PortNameMap& userPortNames();

/** The key of (kind, n): key text, ":" and n, such as "op:1"; empty for a kind outside 0..5. */
juce::String userPortNameKey (int kind, int n);

/** The user name of (kind, n), or an empty String. Message thread. */
juce::String userPortName (int kind, int n);

/** Trims the name, keeps its first 24 characters, stores it (an empty result removes the
    entry) and then calls portNamesChangedHook when set. Message thread. */
void setUserPortName (int kind, int n, const juce::String& name);

/** The user interface's rename of one port, pair, bus or group: a channel, bus or group
    name is set as setUserPortName does. A pair's name (trimmed, at most 24 characters)
    also names its two channels: its first 22 characters and " L" / " R". Clearing a pair
    removes only the channel names still equal to the ones its old name gave them.
    portNamesChangedHook is called once, after every name is in place. Message thread. */
void setIoUserName (IoNames::Kind kind, int index, const juce::String& name);

/** The whole map as one-line JSON object text, keys ascending ("ioNames"). Message thread. */
juce::String userPortNamesToVar();

/** Replaces the map from "ioNames" JSON text: every member with a non-empty text value is
    kept unchanged when its key is one userPortNameKey makes for a number the kind can
    have (channels 1..1024, pairs 1..512, buses and groups 1..999); other members are
    dropped. Anything that is not a JSON object leaves the map empty. Does not call
    portNamesChangedHook. Message thread. */
void userPortNamesFromVar (const juce::String& jsonText);

/** As userPortNamesFromVar, from an already parsed value (an object; anything else clears). */
void userPortNamesFromObject (const juce::var& value);

//==============================================================================
/** Names of every input channel of the current hardware set-up, channel 1 first. */
juce::StringArray& deviceInputChannelNames();

/** Names of every output channel of the current hardware set-up, channel 1 first. */
juce::StringArray& deviceOutputChannelNames();

/** Whether device channel names are used (on at start). Message thread. */
bool& namesFollowHardware();

/** Device name of input or output channel n (1-based) when names follow the hardware and
    the list has it, else empty. Message thread. */
juce::String deviceChannelName (bool isInput, int n);

/** Name of a port without its user name: device names, else "In 3", "Out 1-2", "Bus 5",
    "Group 2"; empty for a kind outside 0..5. Message thread. */
juce::String portDisplayName (int kind, int n);

/** Name of a stereo pair from the names of its two channels ("Mic L"+"Mic R" -> "Mic",
    "Ch 1"+"Ch 2" -> "Ch 1-2", otherwise "left / right"). Any thread. */
juce::String pairDisplayName (const juce::String& left, const juce::String& right);

/** The summing buses of channel stacks (the provider's list, or empty). Message thread. */
std::vector<SumBusEntry> listSumBuses();

/** Name of summing bus n (> 256): the listed name, else "Sum " + (n - 256). Message thread. */
juce::String sumBusName (int n);

/** Name of bus n: user name or "Bus n" for n <= 256, sumBusName for n > 256. Message thread. */
juce::String busDisplayName (int n);

//==============================================================================
/** Hooks the mixer installs at construction and empties at destruction. A caller tests
    that a hook is set before calling it. Message thread. */
std::function<std::vector<SumBusEntry>()>& sumBusNamesProvider();
/** (Master number) -> that Master strip's name, empty when none. */
std::function<juce::String (int)>& masterNameProvider();
/** (Aux number) -> that Aux strip's name. */
std::function<juce::String (int)>& auxNameProvider();
/** (is input, channel number) -> a device name of the hardware channel, empty when none. */
std::function<juce::String (bool, int)>& channelNameProvider();
/** Told after a user name or the device channel lists changed. */
std::function<void()>& portNamesChangedHook();

} // namespace ondrel
