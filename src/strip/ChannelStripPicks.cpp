#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "engine/MidiInputPorts.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/routing/RoutingPickers.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/KnobValueText.h"

#include <algorithm>
#include <map>

namespace ondrel
{

// What one routing pick does to a strip: the input's extra sources, the output list's
// additive and exclusive destinations, the input width, and the MIDI port box.

namespace
{
using Type = ChannelStrip::ChannelType;

constexpr int maxOutputs = 1 + EngineChannel::numExtraOutputs;

bool isNoInput (int id) noexcept
{
    return id == RoutingId::noInputSource || id < 1;
}

template <typename Array, typename Value>
int indexIn (const Array& slots, Value value)
{
    const auto it = std::find (slots.begin(), slots.end(), value);
    return it == slots.end() ? -1 : (int) (it - slots.begin());
}

/** Takes out the first extra application (or marker) and returns the source it stands
    for, or 0 when no slot is in use. */
int takeFirstAppSlot (ChannelStrip& strip)
{
    for (auto& slot : strip.extraAppHashes)
    {
        if (slot >= 0)
        {
            const int source = sourceIdOfAppSlot (slot);
            slot = -1;
            return source;
        }
    }

    return 0;
}

/** Takes out the first extra input and returns it, or 0 when none is set. */
int takeFirstExtraInput (ChannelStrip& strip)
{
    for (auto& slot : strip.extraInputIds)
    {
        if (slot != 0)
        {
            const int id = slot;
            slot = 0;
            return id;
        }
    }

    return 0;
}

int appSlotsInUse (const ChannelStrip& strip)
{
    return (int) std::count_if (strip.extraAppHashes.begin(), strip.extraAppHashes.end(), [] (int v) { return v >= 0; });
}

bool addToFirstFreeAppSlot (ChannelStrip& strip, int value)
{
    for (auto& slot : strip.extraAppHashes)
    {
        if (slot < 0)
        {
            slot = value;
            return true;
        }
    }

    return false;
}

void finishInputChange (ChannelStrip& strip)
{
    juce::Component::SafePointer<ChannelStrip> safe (&strip);
    refreshInputExtras (strip);
    routingSignature (strip);

    if (safe != nullptr)
        strip.repaint();
}

/** Identifier -> name of every MIDI input the port boxes have listed, so that a port
    that came back under a new identifier is still found by its name. */
std::map<juce::String, juce::String>& knownMidiInputNames()
{
    static std::map<juce::String, juce::String> names;
    return names;
}

std::function<juce::Array<juce::MidiDeviceInfo>()>& midiInputSource()
{
    static std::function<juce::Array<juce::MidiDeviceInfo>()> source;
    return source;
}

juce::String spokenFilterValue (double hz)
{
    return translate ("{1} hertz", formatKnobValue (hz, 0));
}
} // namespace

//==============================================================================
void setMainInputQuietly (ChannelStrip& strip, int sourceId)
{
    buildRoutingCandidates (strip, sourceId, 0, isInRoutingBatch());
}

void setMainInputNotifying (ChannelStrip& strip, int sourceId)
{
    if (strip.inputBox.indexOfItemId (sourceId) >= 0)
    {
        strip.inputBox.setSelectedId (sourceId, juce::sendNotificationSync);
        return;
    }

    // The list offers the new source once it is the chosen one.
    const int before = strip.inputBox.getSelectedId();
    setMainInputQuietly (strip, sourceId);

    if (strip.inputBox.getSelectedId() != before && strip.inputBox.onChange)
        strip.inputBox.onChange();
}

void toggleInputApplication (ChannelStrip& strip, int hash)
{
    hash &= 0x0FFFFFFF;
    const int main = strip.inputBox.getSelectedId();
    int mainHash = 0;
    const bool mainIsApp = decodeSourceId (main, mainHash) == SourceKind::application;

    if (mainIsApp && mainHash == hash)
    {
        // The main application leaves: the first extra source moves up.
        int next = takeFirstAppSlot (strip);

        if (next == 0)
            next = takeFirstExtraInput (strip);

        setMainInputQuietly (strip, next != 0 ? next : RoutingId::noInputSource);
    }
    else if (const int slot = indexIn (strip.extraAppHashes, hash); slot >= 0)
    {
        strip.extraAppHashes[(size_t) slot] = -1;
    }
    else if (! mainIsApp && isNoInput (main))
    {
        setMainInputQuietly (strip, sourceIdForApplication (hash));
    }
    else if (appSlotsInUse (strip) < (int) strip.extraAppHashes.size())
    {
        addToFirstFreeAppSlot (strip, hash);
    }

    finishInputChange (strip);
}

//==============================================================================
void ChannelStrip::toggleInputSource (int marker)
{
    const int source = marker == samplePadsMarker ? RoutingId::samplePadsSource : RoutingId::playerSource;
    const int main = inputBox.getSelectedId();

    if (main == source)
        setMainInputQuietly (*this, noInput);   // no extra source moves up
    else if (const int slot = indexIn (extraAppHashes, marker); slot >= 0)
        extraAppHashes[(size_t) slot] = -1;
    else if (isNoInput (main))
        setMainInputQuietly (*this, source);
    else
        addToFirstFreeAppSlot (*this, marker);

    finishInputChange (*this);
}

void ChannelStrip::pickInputSource (int id)
{
    const int main = inputBox.getSelectedId();

    if (selected && selectedStrips().size() > 1)
    {
        // In a selection the pick goes to the edit targets through the box's handler.
        extraInputIds.fill (0);

        if (id != main)
        {
            setMainInputNotifying (*this, id);
            refreshInputExtras (*this);
            return;
        }

        juce::Component::SafePointer<ChannelStrip> safe (this);
        applyRoutingToTargets (*this, RoutingWhat::input, 0, currentModifiers().isAltDown());

        if (safe != nullptr)
        {
            refreshInputExtras (*this);
            repaint();
        }

        return;
    }

    if (id == noInput)
    {
        extraAppHashes.fill (-1);
        extraInputIds.fill (0);
        appMono = false;
        engineChannel.appMono.store (false);
        setMainInputQuietly (*this, noInput);
    }
    else if (id == main)
    {
        // Picking the main input again removes it: the first extra input, else the first
        // extra application, moves up.
        int next = takeFirstExtraInput (*this);

        if (next == 0 || next == noInput)
            next = takeFirstAppSlot (*this);

        setMainInputQuietly (*this, next != 0 ? next : noInput);
    }
    else if (const int slot = indexIn (extraInputIds, id); slot >= 0)
    {
        extraInputIds[(size_t) slot] = 0;
    }
    else if (isNoInput (main))
    {
        setMainInputQuietly (*this, id);
    }
    else if (const int free = indexIn (extraInputIds, 0); free >= 0)
    {
        extraInputIds[(size_t) free] = id;
    }

    finishInputChange (*this);
}

//==============================================================================
void ChannelStrip::toggleOutput (int id)
{
    int n = 0;
    const auto kind = decodeDestinationId (id, n);
    const bool master = channelType == Type::master;
    const bool sumBus = kind == DestinationKind::bus && n > 256;

    const bool additive = kind == DestinationKind::outputChannel || kind == DestinationKind::outputPair
                          || (kind == DestinationKind::master && ! master)
                          || ((kind == DestinationKind::group || (kind == DestinationKind::bus && ! sumBus))
                              && isAudioInstrumentOrAux (*this));

    auto list = selectedOutputIds (*this);
    const bool listed = std::find (list.begin(), list.end(), id) != list.end();

    if (additive)
    {
        list.erase (std::remove_if (list.begin(), list.end(), [] (int d)
                                    {
                                        int b = 0;
                                        return decodeDestinationId (d, b) == DestinationKind::bus && b > 256;
                                    }),
                    list.end());

        auto has = [&list] (int d) { return std::find (list.begin(), list.end(), d) != list.end(); };

        if (! listed)
        {
            // A mono output inside a listed pair, or a pair over a listed mono output, overlaps.
            const bool overlaps = (kind == DestinationKind::outputChannel && has (destinationIdForOutputPair ((n + 1) / 2)))
                                  || (kind == DestinationKind::outputPair
                                      && (has (destinationIdForOutputChannel (2 * n - 1)) || has (destinationIdForOutputChannel (2 * n))));

            if (overlaps)
                return;

            if ((int) list.size() < maxOutputs)
                list.push_back (id);
        }
        else if (! (master && list.size() == 1))
        {
            list.erase (std::remove (list.begin(), list.end(), id), list.end());
        }
    }
    else if (list.size() == 1 && list.front() == id && ! master)
    {
        list.clear();
    }
    else
    {
        list = { id };
    }

    const int main = ! list.empty() ? list.front() : (master ? defaultMasterOutput() : RoutingId::noOutputDestination);
    outputExtra.fill (0);

    for (size_t i = 1; i < list.size() && i - 1 < outputExtra.size(); ++i)
        outputExtra[i - 1] = list[i];

    juce::Component::SafePointer<ChannelStrip> safe (this);
    buildRoutingCandidates (*this, 0, main, isInRoutingBatch());

    if (safe != nullptr)
        repaint();
}

//==============================================================================
void ChannelStrip::toggleInputWidth()
{
    int n = 0;
    int target = 0;

    switch (decodeSourceId (inputBox.getSelectedId(), n))
    {
        case SourceKind::application:
            appMono = ! appMono;
            engineChannel.appMono.store (appMono);
            repaint();
            routingSignature (*this);
            return;

        case SourceKind::inputChannel:
            target = sourceIdForInputPair ((n + 1) / 2);
            break;

        case SourceKind::inputPair:
            target = sourceIdForInputChannel (2 * n - 1);
            break;

        case SourceKind::none:
        case SourceKind::bus:
        case SourceKind::samplePads:
        case SourceKind::player:
        case SourceKind::auxStrip:
        default:
            return;
    }

    // The change reaches the edit targets through the box's handler.
    if (inputBox.indexOfItemId (target) >= 0)
        inputBox.setSelectedId (target, juce::sendNotificationSync);
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> stripMidiInputs()
{
    if (auto& source = midiInputSource())
        return source();

    return MidiInputPorts::system().availableInputs();
}

void setStripMidiInputSource (std::function<juce::Array<juce::MidiDeviceInfo>()> source)
{
    midiInputSource() = std::move (source);
}

void ChannelStrip::refreshMidiInputBox()
{
    // Only Instrument strips show the box; the others do not ask the MIDI system.
    const auto devices = channelType == Type::instrument ? stripMidiInputs() : juce::Array<juce::MidiDeviceInfo>();
    auto& known = knownMidiInputNames();

    midiPortBox.clear (juce::dontSendNotification);
    midiPortNames.clear();

    midiPortNames.add ({});
    midiPortBox.addItem (translate ("None"), 1);
    midiPortNames.add ("*");
    midiPortBox.addItem (translate ("All"), 2);
    midiPortBox.addSeparator();

    for (auto& device : devices)
    {
        midiPortNames.add (device.identifier);

        if (device.name.isNotEmpty())
        {
            midiPortBox.addItem (device.name, midiPortNames.size());
            known[device.identifier] = device.name;
        }
    }

    int position = midiPortNames.indexOf (midiPortName);

    // A port that came back under a new identifier is found by its name, as the MIDI
    // router finds it.
    if (position < 0)
    {
        if (const auto name = known.find (midiPortName); name != known.end())
            for (int i = 0; i < devices.size() && position < 0; ++i)
                if (devices.getReference (i).name == name->second && devices.getReference (i).identifier != midiPortName)
                    position = midiPortNames.indexOf (devices.getReference (i).identifier);
    }

    if (position < 0)
    {
        midiPortBox.addSeparator();
        midiPortNames.add (midiPortName);
        midiPortBox.addItem (translate ("(missing device)"), midiPortNames.size());
        position = midiPortNames.size() - 1;
    }

    midiPortBox.setSelectedId (position + 1, juce::dontSendNotification);
    refreshMidiPortTip();
}

//==============================================================================
juce::String lpfAccessibleText (double hz)
{
    return hz >= ChannelStrip::lpfOffHz ? juce::String ("off") : spokenFilterValue (hz);
}

juce::String hpfAccessibleText (double hz)
{
    return hz <= ChannelStrip::hpfOffHz ? juce::String ("off") : spokenFilterValue (hz);
}

} // namespace ondrel
