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
            if (entry.takenOver && sameSceneStateText (entry.value, mixer.entryOfStrip (entry.strip)))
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

/** Whether the two values are written as the same text, the members named `passedOver`
    of dictionaries (if any) left out at this level. */
bool sameWrittenText (const juce::var& a, const juce::var& b, const juce::Identifier* passedOver = nullptr)
{
    // What the JSON writer writes, value kind by value kind: "null" for nothing and for a
    // number that is not finite, whole numbers in digits, other numbers in the framework's
    // shortest form for them (never without a point or an exponent), texts quoted and
    // escaped one for one, objects' members in their order.

    // The pairs a state is made of, first: real numbers, lists, dictionaries and texts.
    if (a.isDouble() && b.isDouble())
    {
        const auto x = (double) a, y = (double) b;
        if (x == y && std::signbit (x) == std::signbit (y))
            return true;

        if (! std::isfinite (x) || ! std::isfinite (y))
            return ! std::isfinite (x) && ! std::isfinite (y);

        // Numbers that differ beyond the digits the writer keeps are written alike.
        return a.toString() == b.toString();
    }

    if (a.isString() && b.isString())
        return a == b;

    const auto writtenAsNull = [] (const juce::var& v)
    {
        return v.isVoid() || (v.isDouble() && ! std::isfinite ((double) v));
    };

    if (writtenAsNull (a) || writtenAsNull (b))
        return writtenAsNull (a) && writtenAsNull (b);

    // A text beside anything else, a truth value beside anything else, a real number
    // beside a whole one: never written alike.
    if (a.isString() || b.isString() || a.isDouble() || b.isDouble())
        return false;

    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;

    if ((a.isInt() || a.isInt64()) && (b.isInt() || b.isInt64()))
        return (juce::int64) a == (juce::int64) b;

    if (const auto* listA = a.getArray())
    {
        const auto* listB = b.getArray();
        if (listB == nullptr || listA->size() != listB->size())
            return false;

        if (listA == listB)
            return true;

        for (int i = 0; i < listA->size(); ++i)
            if (! sameWrittenText (listA->getReference (i), listB->getReference (i)))
                return false;

        return true;
    }

    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();
        if (objectB == nullptr)
            return false;

        if (objectA == objectB)
            return true;

        const auto& membersA = objectA->getProperties();
        const auto& membersB = objectB->getProperties();
        if (passedOver == nullptr && membersA.size() != membersB.size())
            return false;

        // The members in their order, those passed over left out on both sides.
        const auto next = [passedOver] (const juce::NamedValueSet& members, int i)
        {
            while (i < members.size() && passedOver != nullptr && members.getName (i) == *passedOver)
                ++i;
            return i;
        };

        int i = next (membersA, 0), j = next (membersB, 0);
        for (; i < membersA.size() && j < membersB.size(); i = next (membersA, i + 1), j = next (membersB, j + 1))
            if (membersA.getName (i) != membersB.getName (j)
                || ! sameWrittenText (*membersA.getVarPointerAt (i), *membersB.getVarPointerAt (j)))
                return false;

        return i >= membersA.size() && j >= membersB.size();
    }

    if (a.isArray() || b.isArray() || a.isObject() || b.isObject())
        return sceneStateText (a) == sceneStateText (b);

    // Anything else the writer writes as its text.
    return a.isUndefined() == b.isUndefined() && a.toString() == b.toString();
}
} // namespace

//==============================================================================
juce::String sceneStateText (const juce::var& state)
{
    // What the windows remember of their sizes is kept with the state but is no change
    // the user made: it neither makes an undo step nor marks the document unsaved.
    return juce::JSON::toString (withoutEditorSizes (state), true, 15);
}

bool sameSceneStateText (const juce::var& a, const juce::var& b)
{
    // Two states: their strips' entries compare without the editor sizes, as in the text.
    static const juce::Identifier stripsKey ("strips"), sizesKey ("fxWin");
    auto* stateA = a.getDynamicObject();
    auto* stateB = b.getDynamicObject();
    const auto* stripsA = a[stripsKey].getArray();
    const auto* stripsB = b[stripsKey].getArray();

    if (stateA == nullptr || stateB == nullptr || stripsA == nullptr || stripsB == nullptr)
        return sameWrittenText (a, b);

    if (stateA == stateB)
        return true;

    const auto& membersA = stateA->getProperties();
    const auto& membersB = stateB->getProperties();
    if (membersA.size() != membersB.size())
        return false;

    for (int i = 0; i < membersA.size(); ++i)
    {
        if (membersA.getName (i) != membersB.getName (i))
            return false;

        if (membersA.getName (i) != stripsKey)
        {
            if (! sameWrittenText (*membersA.getVarPointerAt (i), *membersB.getVarPointerAt (i)))
                return false;

            continue;
        }

        if (stripsA->size() != stripsB->size())
            return false;

        for (int k = 0; k < stripsA->size(); ++k)
            if (! sameWrittenText (stripsA->getReference (k), stripsB->getReference (k), &sizesKey))
                return false;
    }

    return true;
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
