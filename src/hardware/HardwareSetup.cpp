/*
 * Keeps the mixer's device list and answers questions about it. Stored setups are read through a
 * fixed sequence of renaming, merging and master repair, so that the rest can match devices by
 * exact name. When the list changes, channel and pair numbers are translated by walking the old
 * list to a device and position, then the new list to the same place; port names follow that
 * translation. The last functions reach the available devices through two process-wide hooks,
 * which do nothing until they are installed.
 */
#include "hardware/HardwareSetup.h"

#include "core/SafeNumbers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace ondrel
{
namespace
{
const char* const ownDeviceNames[] = { "Ondrel-Music", "Ondrel-Discord", "Ondrel-Whatsapp", "Ondrel-Zoom",
                                       "Ondrel-Browser", "Ondrel-Game", "Ondrel-TTS", "Ondrel-Stream" };

struct Rename
{
    const char* oldName;
    const char* currentName;
};

const Rename oldDeviceNames[] = { { "Ondrel 1", "Ondrel-Music" }, { "Ondrel 2", "Ondrel-Discord" },
                                  { "Ondrel 3", "Ondrel-Whatsapp" }, { "Ondrel 4", "Ondrel-Zoom" },
                                  { "Ondrel 16", "Ondrel-16" }, { "Ondrel 32", "Ondrel-32" },
                                  { "Ondrel 64", "Ondrel-64" }, { "Ondrel 128", "Ondrel-128" } };

juce::String currentDeviceName (const juce::String& name)
{
    for (const auto& rename : oldDeviceNames)
        if (name == rename.oldName)
            return rename.currentName;

    return name;
}

/** A stored channel count, kept to 0 .. maxChannelsPerDevice: a negative count would
    break the channel numbering. A text is read without the framework's exponent overflow. */
int storedCount (const juce::var& value)
{
    const double count = storedNumber (value);
    // The limit is applied while the count is still a double, so the cast to int cannot overflow.
    // The cast drops a fraction: 2.9 becomes 2.
    return std::isfinite (count) ? (int) juce::jlimit (0.0, (double) HardwareSetup::maxChannelsPerDevice, count) : 0;
}

juce::String labelOf (const OndrelCables::Device& device)
{
    return device.label.isNotEmpty() ? device.label : device.name;
}
} // namespace

juce::StringArray HardwareSetup::deviceNames() const
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}

bool HardwareSetup::operator== (const HardwareSetup& other) const
{
    // Labels and other listing details play no part here, and the same devices in another order
    // are unequal because the order numbers the channels.
    if (master != other.master || devices.size() != other.devices.size())
        return false;

    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name != other.devices[i].name || devices[i].ins != other.devices[i].ins
            || devices[i].outs != other.devices[i].outs)
            return false;

    return true;
}

// With A (2 inputs) before B (4 inputs), input 4 is position 2 on B. If the new list puts B first,
// it becomes input 2, while input 1, on A, becomes 5.
int HardwareSetup::mapChannel (const HardwareSetup& from, const HardwareSetup& to, int channel, Direction direction)
{
    if (channel < 1)
        return 0;

    const auto countOf = [direction] (const Device& device) { return direction == Direction::inputs ? device.ins : device.outs; };

    int before = 0;
    for (const auto& device : from.devices)
    {
        const int count = juce::jmax (0, countOf (device));
        if (channel > before + count)
        {
            before += count;
            continue;
        }

        const int position = channel - before;
        int newBefore = 0;
        for (const auto& candidate : to.devices)
        {
            // The first device with the name decides, even when it has too few channels; a later
            // one of the same name is not tried.
            if (candidate.name == device.name)
                return countOf (candidate) >= position ? newBefore + position : 0;

            newBefore += juce::jmax (0, countOf (candidate));
        }

        return 0;
    }

    return 0;
}

HardwareSetup::MappedPair HardwareSetup::mapPair (const HardwareSetup& from, const HardwareSetup& to, int pair, Direction direction)
{
    // Beyond half the int range the pair's channel numbers would overflow.
    if (pair < 1 || pair > std::numeric_limits<int>::max() / 2)
        return {};

    const int left = mapChannel (from, to, 2 * pair - 1, direction);
    if (left == 0)
        return {};

    const int right = mapChannel (from, to, 2 * pair, direction);
    // Adjacent channels are not enough, since a pair starts at an odd channel. If the device
    // before grows from 2 to 3 outputs, pair 2 (channels 3 and 4) lands on 4 and 5 and is returned
    // as mono 4.
    if (right == left + 1 && left % 2 == 1)
        return { (left + 1) / 2, 0 };

    return { 0, left };
}

std::map<juce::String, juce::String> remapIoNamesAfterDeviceChange (const std::map<juce::String, juce::String>& names,
                                                                     const HardwareSetup& from, const HardwareSetup& to)
{
    // A separate map is filled, so two ports that swap numbers do not overwrite each other's names
    // halfway.
    std::map<juce::String, juce::String> moved;

    for (const auto& [key, name] : names)
    {
        const auto kind = key.upToFirstOccurrenceOf (":", false, false);
        const auto numberText = key.fromFirstOccurrenceOf (":", false, false);
        const bool isHardware = kind == "im" || kind == "ip" || kind == "om" || kind == "op";

        if (! isHardware || numberText.isEmpty() || ! numberText.containsOnly ("0123456789"))
        {
            moved[key] = name;
            continue;
        }

        const auto direction = kind.startsWithChar ('i') ? HardwareSetup::Direction::inputs : HardwareSetup::Direction::outputs;
        const int number = numberText.getIntValue();
        // Only the pair field is used: a pair that lands as mono gives 0 here, and its name is
        // dropped below.
        const int target = kind.endsWithChar ('m') ? HardwareSetup::mapChannel (from, to, number, direction)
                                                   : HardwareSetup::mapPair (from, to, number, direction).pair;
        if (target > 0)
            moved[kind + ":" + juce::String (target)] = name;
    }

    return moved;
}

juce::var hardwareSetupToVar (const HardwareSetup& setup)
{
    juce::Array<juce::var> devices;
    for (const auto& device : setup.devices)
    {
        // The raw pointer is handed to a juce::var, which shares ownership by reference count, so
        // nothing here deletes it.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", device.name);
        entry->setProperty ("ins", device.ins);
        entry->setProperty ("outs", device.outs);
        devices.add (juce::var (entry));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("devices", devices);
    object->setProperty ("master", setup.master);
    return juce::var (object);
}

// The order matters: old names become current ones first, because merging recognises only current
// names, and the master is checked last against the merged list.
HardwareSetup hardwareSetupFromVar (const juce::var& value)
{
    HardwareSetup setup;

    if (const auto* devices = value["devices"].getArray())
        for (const auto& element : *devices)
        {
            HardwareSetup::Device device;
            device.name = currentDeviceName (storedText (element["name"]));
            // An element that is not an object still becomes a device, with no channels.
            device.ins = element.isObject() ? storedCount (element["ins"]) : 0;
            device.outs = element.isObject() ? storedCount (element["outs"]) : 0;
            setup.devices.push_back (device);
        }

    setup.master = currentDeviceName (storedText (value["master"]));
    mergeOwnVirtualDeviceEndpoints (setup);

    // With no devices the stored master is left as it is, since there is no first device to fall
    // back on.
    if (! setup.devices.empty() && ! setup.deviceNames().contains (setup.master))
        setup.master = setup.devices.front().name;

    return setup;
}

bool isOwnVirtualDevice (const juce::String& name)
{
    for (const auto* own : ownDeviceNames)
        if (name == own)
            return true;

    return false;
}

juce::String ownVirtualDeviceName (const juce::String& name)
{
    if (isOwnVirtualDevice (name))
        return name;

    // The suffix counts only when what remains is one of the eight names: "Ondrel-Music In" gives
    // "Ondrel-Music", but "Ondrel-16 In" gives the empty name.
    for (const auto* suffix : { " In", " Out", " Mix" })
        if (name.endsWith (suffix))
        {
            const auto base = name.dropLastCharacters ((int) std::strlen (suffix));
            if (isOwnVirtualDevice (base))
                return base;
        }

    return {};
}

void mergeOwnVirtualDeviceEndpoints (HardwareSetup& setup)
{
    std::vector<HardwareSetup::Device> merged;
    std::set<juce::String> seen;

    for (const auto& device : setup.devices)
    {
        const auto base = ownVirtualDeviceName (device.name);
        if (base.isEmpty())
        {
            merged.push_back (device);
            continue;
        }

        // The master follows its endpoint to the merged name; otherwise it would name a device
        // that is no longer in the list.
        if (setup.master == device.name)
            setup.master = base;

        // Only the first endpoint adds an entry, and its stored counts are replaced. "Ondrel-Music
        // In", a microphone, "Ondrel-Music Out" becomes "Ondrel-Music", then the microphone.
        if (seen.insert (base).second)
            merged.push_back ({ base, 2, 2 });
    }

    setup.devices = std::move (merged);
}

bool isNumberedOwnDeviceName (const juce::String& name)
{
    // No name can begin with two of these prefixes, so the first match settles the answer:
    // "Ondrel-16" passes, "Ondrel-Music" does not.
    for (const auto* prefix : { "Ondrel - ", "Ondrel Stream ", "Ondrel-" })
        if (name.startsWith (prefix))
        {
            const auto rest = name.substring ((int) std::strlen (prefix));
            return rest.isNotEmpty() && rest.containsOnly ("0123456789");
        }

    return false;
}

//==============================================================================
std::function<std::vector<OndrelCables::Device>()>& deviceListSource()
{
    // Created at the first call and returned by reference, so assigning to the result installs the
    // lister.
    static std::function<std::vector<OndrelCables::Device>()> source;
    return source;
}

std::vector<OndrelCables::Device> listAudioDevices()
{
    // An empty std::function tests false; calling it would throw.
    if (auto& source = deviceListSource())
        return source();

    return {};
}

std::function<void()>& deviceListRefresher()
{
    static std::function<void()> refresher;
    return refresher;
}

void refreshAudioDeviceList()
{
    if (auto& refresher = deviceListRefresher())
        refresher();
}

juce::String deviceLabel (const juce::String& name)
{
    // Asks the lister again on every call, so a label is as current as the list it returns.
    for (const auto& device : listAudioDevices())
        if (device.name == name)
            return labelOf (device);

    return name;
}

bool deviceLabelIsAmbiguous (const juce::String& name)
{
    // Taken once, so that both indices below refer to the same list.
    const auto devices = listAudioDevices();

    for (size_t d = 0; d < devices.size(); ++d)
    {
        if (devices[d].name != name)
            continue;

        const auto label = labelOf (devices[d]);
        // Entries are told apart by index, so two devices with the same name also count as a
        // clash. An input-only and an output-only device sharing a label do not.
        for (size_t e = 0; e < devices.size(); ++e)
            if (e != d && labelOf (devices[e]) == label
                && ((devices[d].inputs > 0 && devices[e].inputs > 0) || (devices[d].outputs > 0 && devices[e].outputs > 0)))
                return true;
    }

    return false;
}

} // namespace ondrel
