#include "engine/MidiRouter.h"

#include <algorithm>

namespace ondrel
{

namespace
{

bool isWildcard (const juce::String& device) noexcept
{
    return device == "*";
}

/** Whether a route's channel filter lets the message through. */
bool channelMatches (int routeChannel, const juce::MidiMessage& message) noexcept
{
    if (routeChannel == 0 || message.getRawDataSize() < 1)
        return true;

    const auto status = (int) message.getRawData()[0];

    if (status >= 0xf0)
        return true;    // system messages (clock, transport, time code, SysEx) pass any filter

    return routeChannel == (status & 0x0f) + 1;
}

/** Counts a delivery in for the reader parity it started in, and out again on every exit. */
class ScopedReader
{
public:
    ScopedReader (std::atomic<int>& counterToUse) noexcept : counter (counterToUse)
    {
        counter.fetch_add (1);
    }

    ~ScopedReader()
    {
        counter.fetch_sub (1);
    }

private:
    std::atomic<int>& counter;
};

} // namespace

//==============================================================================
MidiRouter::MidiRouter (MidiInputPorts& portsToUse, Clock& clockToUse)
    : ports (portsToUse), clock (clockToUse)
{
}

MidiRouter::~MidiRouter()
{
    // Closing the inputs first ends every delivery they could still start.
    openInputs.clear();
    delete current.exchange (nullptr);
    retired.clear();
}

//==============================================================================
juce::String MidiRouter::resolveDevice (const MidiRoute& route,
                                        const juce::Array<juce::MidiDeviceInfo>& enabled) const
{
    if (isWildcard (route.device))
        return route.device;

    for (auto& info : enabled)
        if (info.identifier == route.device)
            return route.device;

    // The identifier is gone. ALSA gives a reconnected port a new one, so an input of
    // the same name stands in for it, unless the stored one is only switched off.
    if (disabledMidiPorts().count (route.device) > 0)
        return route.device;

    auto name = route.deviceName;

    if (name.isEmpty())
    {
        auto known = knownNames.find (route.device);

        if (known != knownNames.end())
            name = known->second;
    }

    if (name.isNotEmpty())
        for (auto& info : enabled)
            if (info.name == name)
                return info.identifier;

    return route.device;
}

void MidiRouter::setRoutes (std::vector<MidiRoute> routes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto available = ports.availableInputs();

    for (auto& info : available)
        knownNames[info.identifier] = info.name;

    juce::Array<juce::MidiDeviceInfo> enabled;

    for (auto& info : available)
        if (disabledMidiPorts().count (info.identifier) == 0)
            enabled.add (info);

    auto list = std::make_unique<RouteList>();
    list->reserve (routes.size());

    std::set<juce::String> wanted;

    for (auto& route : routes)
    {
        auto match = resolveDevice (route, enabled);

        if (isWildcard (match))
        {
            for (auto& info : enabled)
                wanted.insert (info.identifier);
        }
        else
        {
            for (auto& info : enabled)
                if (info.identifier == match)
                    wanted.insert (match);
        }

        list->push_back ({ std::move (route), match });
    }

    for (auto it = openInputs.begin(); it != openInputs.end();)
    {
        if (wanted.count (it->first) == 0)
            it = openInputs.erase (it);
        else
            ++it;
    }

    for (auto& identifier : wanted)
    {
        if (openInputs.count (identifier) > 0)
            continue;

        // An input that fails to open is tried again at the next replacement.
        if (auto input = ports.open (identifier, *this))
            openInputs.emplace (identifier, std::move (input));
    }

    if (auto* old = current.exchange (list.release()))
        retired.push_back ({ std::unique_ptr<const RouteList> (old), phasesStarted });

    releaseRetiredRoutes();
}

void MidiRouter::releaseRetiredRoutes()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A grace period ("phase") flips the reader parity and waits, without blocking,
    // for the deliveries of the old parity to leave. Two phases begun after a list was
    // replaced cover every delivery that could have loaded it.
    for (;;)
    {
        if (phaseOpen)
        {
            if (readers[drainParity].load() != 0)
                return;

            phaseOpen = false;
            ++phasesCompleted;
        }

        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [this] (const RetiredList& r) { return r.phaseTag + 2 <= phasesCompleted; }),
                       retired.end());

        if (retired.empty())
            return;

        drainParity = epoch.fetch_add (1) & 1u;
        phaseOpen = true;
        ++phasesStarted;
    }
}

juce::StringArray MidiRouter::openInputIdentifiers() const
{
    juce::StringArray result;

    for (auto& entry : openInputs)
        result.add (entry.first);

    return result;
}

//==============================================================================
void MidiRouter::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (source == nullptr)
        return;

    deliver (source->getIdentifier(), message);
}

void MidiRouter::deliver (const juce::String& sourceIdentifier, const juce::MidiMessage& message)
{
    const ScopedReader reader (readers[epoch.load() & 1u]);
    const auto* list = current.load();

    lastActivity.store (std::max<std::uint32_t> (clock.millisecondCounter(), 1));

    if (list == nullptr)
        return;

    for (auto& published : *list)
    {
        auto& route = published.route;

        if (route.collector == nullptr && ! route.callback)
            continue;

        if (! isWildcard (published.matchDevice) && published.matchDevice != sourceIdentifier)
            continue;

        if (! channelMatches (route.channel, message))
            continue;

        if (route.collector != nullptr)
        {
            // The collector places a message in the next block by its time, in seconds of
            // the high-resolution counter as an input stamps it: a message without one
            // is taken as arriving now.
            if (message.getTimeStamp() > 0.0)
                route.collector->addMessageToQueue (message);
            else
                route.collector->addMessageToQueue (message.withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        }
        else
            route.callback (message);
    }
}

//==============================================================================
std::set<juce::String>& disabledMidiPorts()
{
    static std::set<juce::String> ports;
    return ports;
}

std::function<void()>& midiPortsChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

void addDisabledMidiPortsFromText (const juce::String& text)
{
    for (auto& part : juce::StringArray::fromTokens (text, "\n", ""))
        if (part.isNotEmpty())
            disabledMidiPorts().insert (part);
}

juce::String disabledMidiPortsText()
{
    juce::StringArray parts;

    for (auto& identifier : disabledMidiPorts())
        parts.add (identifier);

    return parts.joinIntoString ("\n");
}

} // namespace ondrel
