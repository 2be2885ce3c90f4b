#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The audio devices the mixer uses together, in the order that numbers their
    channels (the first device's inputs are hardware inputs 1..ins, the next device's
    follow, and the same for outputs), and the clock master among them. Stored as JSON
    text under the setting "hardwareSetup" and as a value in every scene. Message thread.
*/
struct HardwareSetup
{
    struct Device
    {
        juce::String name;
        int ins = 0;
        int outs = 0;
    };

    std::vector<Device> devices;
    juce::String master;

    /** The most channels a stored device counts in each direction. */
    static constexpr int maxChannelsPerDevice = 1024;

    /** Which channels of a device a channel number counts. */
    enum class Direction
    {
        inputs,
        outputs
    };

    /** Where 1-based hardware channel `channel` of `from` lies in `to`: the same position
        on the first device of `to` with the same name. 0 when the channel is below 1 or
        beyond `from`, when `to` has no such device, or when it has fewer channels there. */
    static int mapChannel (const HardwareSetup& from, const HardwareSetup& to, int channel, Direction direction);

    /** Where hardware pair `pair` (channels 2 pair - 1 and 2 pair) lands: as a pair when its
        two channels land as an odd channel and the next one, else as the mono channel of
        its left channel; both 0 when its left channel is lost. */
    struct MappedPair
    {
        int pair = 0;   ///< the new pair, 0 when it does not land as a pair
        int mono = 0;   ///< the new channel of its left channel, when it does not land as a pair
    };

    static MappedPair mapPair (const HardwareSetup& from, const HardwareSetup& to, int pair, Direction direction);

    /** The device names in order. */
    juce::StringArray deviceNames() const;

    /** Same master and the same devices (names exactly, counts) in the same order. */
    bool operator== (const HardwareSetup& other) const;
    bool operator!= (const HardwareSetup& other) const { return ! operator== (other); }
};

/** The stored form: {"devices": [{"name", "ins", "outs"}, ...], "master"}. */
juce::var hardwareSetupToVar (const HardwareSetup& setup);

/** Reads the stored form: counts are kept to 0 .. 1024, old names of the own virtual
    devices become their current names, their " In" / " Out" / " Mix" endpoints merge
    into one device, and a master that names no device becomes the first device's name.
    Never fails. */
HardwareSetup hardwareSetupFromVar (const juce::var& value);

/** The user names of hardware ports ("im", "ip", "om", "op" keys such as "op:2") moved
    to the numbering of `to`: a channel's name follows its channel, a pair's name its pair
    while it lands as a pair. Names of ports that are lost, or of a pair that no longer
    lands as a pair, are left out; all other names are kept as they are. */
std::map<juce::String, juce::String> remapIoNamesAfterDeviceChange (const std::map<juce::String, juce::String>& names,
                                                                     const HardwareSetup& from, const HardwareSetup& to);

/** Whether the name is one of the eight current names of the own virtual devices. */
bool isOwnVirtualDevice (const juce::String& name);

/** The own virtual device a name belongs to (itself, or without its endpoint suffix), else empty. */
juce::String ownVirtualDeviceName (const juce::String& name);

/** Lists each own virtual device once, as 2 in and 2 out, at the place of its first endpoint. */
void mergeOwnVirtualDeviceEndpoints (HardwareSetup& setup);

/** "Ondrel - ", "Ondrel Stream " or "Ondrel-" followed by decimal digits only (at least one). */
bool isNumberedOwnDeviceName (const juce::String& name);

//==============================================================================
namespace OndrelCables
{
    /** One listed audio device. */
    struct Device
    {
        juce::String name;
        juce::String detail;              ///< a second text; nothing reads it
        int inputs = 0;
        int outputs = 0;
        bool isVirtualCable = false;
        juce::StringArray inputChannelNames;
        juce::StringArray outputChannelNames;
        juce::String label;               ///< display name; empty = use the name
    };
}

/** The process-wide lister of the available devices (installed by the mixer window). */
std::function<std::vector<OndrelCables::Device>()>& deviceListSource();

/** The listed devices; empty while no lister is installed. */
std::vector<OndrelCables::Device> listAudioDevices();

/** What the installed lister does when a window asks for a fresh list (the mixer keeps
    its last scan until then, or until its device manager changes). */
std::function<void()>& deviceListRefresher();

/** Asks the lister to scan again at its next listing; nothing while none is installed. */
void refreshAudioDeviceList();

/** The label of the listed device of that name when it has one, else the name itself. */
juce::String deviceLabel (const juce::String& name);

/** True when another listed device shows the same label and both have inputs, or both
    have outputs, so the label alone would not tell them apart. */
bool deviceLabelIsAmbiguous (const juce::String& name);

} // namespace ondrel
