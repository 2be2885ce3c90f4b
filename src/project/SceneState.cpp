#include "project/SceneState.h"

#include "core/SafeNumbers.h"
#include "core/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ondrel
{
namespace
{
/** Sets the host's plug-in state form for its lifetime and puts the previous one back. */
class ScopedInlineForm
{
public:
    ScopedInlineForm (MixerHost& m, bool inlineState) : mixer (m), previous (m.pluginStateInline())
    {
        mixer.setPluginStateInline (inlineState);
    }
    ~ScopedInlineForm() { mixer.setPluginStateInline (previous); }

    ScopedInlineForm (const ScopedInlineForm&) = delete;
    ScopedInlineForm& operator= (const ScopedInlineForm&) = delete;

private:
    MixerHost& mixer;
    const bool previous;
};

bool hasKey (const juce::var& state, const char* key)
{
    auto* object = state.getDynamicObject();
    return object != nullptr && object->hasProperty (key);
}

/** The device state of "audioDevice" when it is a non-empty text that parses as XML. */
std::unique_ptr<juce::XmlElement> storedDeviceState (const juce::var& state)
{
    const auto& value = state["audioDevice"];
    if (! value.isString() || value.toString().isEmpty())
        return nullptr;

    return parseXmlSafely (value.toString());
}

/** Whether the stored rate or buffer size asks for another than the current set-up. */
bool rateOrBufferDiffers (MixerHost& mixer, const juce::XmlElement& stored, double& rate, int& buffer)
{
    rate = stored.getDoubleAttribute ("audioDeviceRate", 0.0);
    buffer = stored.getIntAttribute ("audioDeviceBufferSize", 0);

    return (rate > 0.0 && std::abs (rate - mixer.deviceSetupSampleRate()) > 0.5)
        || (buffer > 0 && buffer != mixer.deviceSetupBufferSize());
}

/** Whether the device manager's state is missing or not the stored one. */
bool deviceStateDiffers (MixerHost& mixer, const juce::XmlElement& stored)
{
    const auto current = mixer.savedDeviceState();
    return current == nullptr || ! current->isEquivalentTo (&stored, true);
}

juce::String deviceStateText (const juce::XmlElement& state)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + singleLineXmlText (state);
}

struct Entry
{
    int type = 0;
    int index = 0;
    juce::var value;
    HostStrip* strip = nullptr;
    bool takenOver = false;
};

/** The usable entries of "strips", in order: each names a strip, the first of one type
    and index wins, and indexes stay where the next one is still a number. */
std::vector<Entry> collectEntries (MixerHost& mixer, const juce::Array<juce::var>& list)
{
    std::vector<Entry> entries;
    std::set<std::pair<int, int>> seen;

    for (const auto& value : list)
    {
        Entry entry;
        if (! mixer.entryStripRef (value, entry.type, entry.index) || entry.index > maxStripIndex)
            continue;

        if (! seen.insert ({ entry.type, entry.index }).second)
            continue;

        entry.value = value;
        entries.push_back (std::move (entry));
    }

    return entries;
}

/** Step by step, the device part of a state (both its forms of device description). */
void applyDevicePart (MixerHost& mixer, const juce::var& state, HardwareSetup& requested, HardwareSetup& resolved)
{
    if (hasKey (state, "hardware"))
    {
        juce::StringArray missing;
        requested = hardwareSetupFromVar (state["hardware"]);
        resolved = mixer.presentHardware (requested, &missing);

        if (! resolved.devices.empty() && resolved != mixer.runningHardware())
            mixer.openHardware (resolved);

        if (! missing.isEmpty())
            mixer.tellMissingDevices (missing);

        if (const auto stored = storedDeviceState (state))
        {
            double rate = 0.0;
            int buffer = 0;
            if (rateOrBufferDiffers (mixer, *stored, rate, buffer))
                mixer.chooseDeviceRateAndBuffer (rate > 0.0 ? rate : 0.0, buffer > 0 ? buffer : 0);
        }
        return;
    }

    if (hasKey (state, "audioDevice"))
        if (const auto stored = storedDeviceState (state))
            if (deviceStateDiffers (mixer, *stored))
                mixer.restoreDeviceState (*stored);
}

/** Keeps the live strip of each entry or makes one, fades out the rest and puts the
    entries' strips first, in the entries' order. */
void reconcileStrips (MixerHost& mixer, std::vector<Entry>& entries)
{
    auto candidates = mixer.liveStrips();

    for (auto& entry : entries)
    {
        const auto found = std::find_if (candidates.begin(), candidates.end(), [&] (HostStrip* s)
                                         { return mixer.stripType (s) == entry.type && mixer.stripIndex (s) == entry.index; });

        if (found != candidates.end())
        {
            entry.strip = *found;
            entry.takenOver = true;
            candidates.erase (found);
            mixer.keepStrip (entry.strip);
        }
        else
        {
            entry.strip = mixer.makeStrip (entry.type, entry.index);
        }
    }

    mixer.retireStrips (candidates);

    for (size_t i = 0; i < entries.size(); ++i)
        mixer.placeStrip (entries[i].strip, (int) i);
}

/** Reads the entries into their strips inside one routing batch; a kept strip whose
    entry is its live one already is left alone. */
void readEntries (MixerHost& mixer, const std::vector<Entry>& entries)
{
    mixer.openRoutingBatch();
    int applied = 0;

    {
        const ScopedInlineForm form (mixer, false);

        for (const auto& entry : entries)
        {
            if (entry.takenOver && sceneStateText (entry.value) == sceneStateText (mixer.entryOfStrip (entry.strip)))
                continue;

            mixer.loadEntryIntoStrip (entry.strip, entry.value);
            ++applied;
        }

        if (applied > 0)
            mixer.refreshRowsAndRouting (entries.front().strip);
    }

    mixer.closeRoutingBatch();
    mixer.relayoutStrips();
}

/** The state without the strips' remembered editor sizes ("fxWin"), which follow the
    windows a user opens and are no change of the mixer; the state itself when no strip
    remembers one. Nothing of the state is changed: the copies are shallow. */
juce::var withoutEditorSizes (const juce::var& state)
{
    static const juce::Identifier stripsKey ("strips"), sizesKey ("fxWin");
    auto* object = state.getDynamicObject();
    const auto* strips = state[stripsKey].getArray();

    if (object == nullptr || strips == nullptr
        || std::none_of (strips->begin(), strips->end(), [] (const juce::var& e) { return e.hasProperty (sizesKey); }))
        return state;

    juce::Array<juce::var> trimmed;

    for (const auto& entry : *strips)
    {
        auto* fields = entry.getDynamicObject();

        if (fields == nullptr || ! fields->hasProperty (sizesKey))
        {
            trimmed.add (entry);
            continue;
        }

        auto* copy = new juce::DynamicObject();
        for (const auto& field : fields->getProperties())
            if (field.name != sizesKey)
                copy->setProperty (field.name, field.value);
        trimmed.add (juce::var (copy));
    }

    auto* copy = new juce::DynamicObject();
    for (const auto& field : object->getProperties())
        copy->setProperty (field.name, field.name == stripsKey ? juce::var (trimmed) : field.value);
    return juce::var (copy);
}
} // namespace

//==============================================================================
juce::String sceneStateText (const juce::var& state)
{
    // What the windows remember of their sizes is kept with the state but is no change
    // the user made: it neither makes an undo step nor marks the document unsaved.
    return juce::JSON::toString (withoutEditorSizes (state), true, 15);
}

juce::var captureMixerState (MixerHost& mixer, bool full)
{
    const ScopedInlineForm form (mixer, full);

    std::vector<HostStrip*> kept;
    juce::Array<juce::var> entries;
    for (auto* strip : mixer.liveStrips())
    {
        if (mixer.stripIsLeaving (strip))
            continue;

        kept.push_back (strip);
        entries.add (mixer.entryOfStrip (strip));
    }

    auto* state = new juce::DynamicObject();
    state->setProperty ("strips", entries);
    state->setProperty ("trackGroups", mixer.channelGroupsOf (kept));
    state->setProperty ("tempo", mixer.manualTempo());

    if (full)
    {
        if (const auto device = mixer.savedDeviceState())
            state->setProperty ("audioDevice", deviceStateText (*device));

        state->setProperty ("ioNames", mixer.portNamesText());
        state->setProperty ("ducking", mixer.duckingOn());
        state->setProperty ("toolbarKey", mixer.transposeKey());

        const auto hardware = mixer.runningHardware();
        if (! hardware.devices.empty())
            state->setProperty ("hardware", hardwareSetupToVar (hardware));
    }
    else
    {
        state->setProperty ("samplePads", mixer.padBankRecord());
    }

    return juce::var (state);
}

juce::String liveStateText (MixerHost& mixer)
{
    return sceneStateText (captureMixerState (mixer, false));
}

void applyMixerState (MixerHost& mixer, const juce::var& state)
{
    const auto* list = state["strips"].getArray();
    if (list == nullptr || list->isEmpty())
        return;

    HardwareSetup requested, resolved;
    applyDevicePart (mixer, state, requested, resolved);

    auto entries = collectEntries (mixer, *list);
    if (entries.empty())
        return;

    mixer.loadChannelGroups (state["trackGroups"]);
    mixer.deselectAllStrips();
    reconcileStrips (mixer, entries);
    mixer.relayoutStrips();
    readEntries (mixer, entries);

    if (hasKey (state, "ioNames"))
    {
        const auto names = storedText (state["ioNames"]);
        if (names != mixer.portNamesText())
            mixer.loadPortNames (names);

        // Routing stored for the requested devices follows the devices that are present.
        if (hasKey (state, "hardware") && ! resolved.devices.empty() && resolved != requested)
            mixer.moveStripPorts (requested, resolved, true);
    }

    if (hasKey (state, "samplePads"))
        mixer.loadPadBank (state["samplePads"]);

    if (hasKey (state, "ducking"))
        mixer.setDuckingOn ((bool) state["ducking"]);

    if (hasKey (state, "toolbarKey"))
        mixer.setTransposeKey (juce::jlimit (-12, 12, storedInteger (state["toolbarKey"], 0)));

    const double tempo = hasKey (state, "tempo") ? (double) state["tempo"] : mixer.manualTempo();
    mixer.setManualTempo (juce::jlimit (minSceneTempo, maxSceneTempo, std::isfinite (tempo) ? tempo : mixer.manualTempo()));

    mixer.repaintMixer();
}

bool sceneDeviceDiffers (MixerHost& mixer, const juce::var& state)
{
    if (hasKey (state, "hardware"))
    {
        const auto resolved = mixer.presentHardware (hardwareSetupFromVar (state["hardware"]), nullptr);
        if (! resolved.devices.empty() && resolved != mixer.runningHardware())
            return true;

        double rate = 0.0;
        int buffer = 0;
        const auto stored = storedDeviceState (state);
        return stored != nullptr && rateOrBufferDiffers (mixer, *stored, rate, buffer);
    }

    if (! hasKey (state, "audioDevice"))
        return false;

    const auto stored = storedDeviceState (state);
    return stored != nullptr && deviceStateDiffers (mixer, *stored);
}

void resetMixer (MixerHost& mixer)
{
    mixer.deselectAllStrips();
    mixer.deleteAllStripsNow();
    mixer.makeDefaultChannels();
    mixer.relayoutStrips();
}

} // namespace ondrel
