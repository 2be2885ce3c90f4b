#pragma once

#include "engine/MidiInputPorts.h"
#include "platform/Clock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One target of incoming MIDI: the input and channel it listens to and where the
    matching messages go. */
struct MidiRoute
{
    /** Identifier of the MIDI input (juce::MidiDeviceInfo::identifier), or "*" for every enabled input. */
    juce::String device;

    /** 0 for all channels, else 1..16. System messages (status 0xF0 and up) pass any channel. */
    int channel = 0;

    /** When set, matching messages are queued into it (for a hosted instrument's next block). */
    std::shared_ptr<juce::MidiMessageCollector> collector;

    /** Called with each matching message when there is no collector. */
    std::function<void (const juce::MidiMessage&)> callback;

    /** Name of the input, used to find it again when its identifier has changed
        (ALSA renumbers ports across reconnects); may be empty. */
    juce::String deviceName;
};

//==============================================================================
/**
    The one receiver of all MIDI input. It keeps open exactly the inputs that some
    route needs and that the user has not switched off, and hands every incoming
    message to each route that matches the message's input and channel, in route order.

    The route list is immutable once published: a replacement builds a new list and
    swaps it in with one atomic exchange. Deliveries on the MIDI input threads never
    wait and never exclude each other, so no message is ever dropped; a replaced
    list is freed on the message thread once no delivery can still be inside it.
    Messages of one input are delivered in their order of arrival; callbacks of
    different inputs may run at the same time, so they must be thread-safe, short,
    and must not call setRoutes.
*/
class MidiRouter final : public juce::MidiInputCallback
{
public:
    /** A router with no routes and no open input. Message thread. */
    explicit MidiRouter (MidiInputPorts& ports = MidiInputPorts::system(),
                         Clock& clock = Clock::system());

    /** Closes every open input, then frees the routes. Message thread. */
    ~MidiRouter() override;

    //==============================================================================
    /** Replaces the whole route list and opens and closes inputs to match it
        (polling the available inputs). Message thread. */
    void setRoutes (std::vector<MidiRoute> routes);

    /** MIDI input threads: forwards the message of an opened input to the routes
        that match it. A null source is ignored. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Any thread: forwards a message that came from the input with this identifier;
        handleIncomingMidiMessage calls it with the source's identifier. A message for a
        collector without a time stamp gets the time of its arrival. */
    void deliver (const juce::String& sourceIdentifier, const juce::MidiMessage& message);

    //==============================================================================
    /** Millisecond counter when the last message arrived (at least 1); 0 when none
        has arrived yet. Any thread. */
    std::uint32_t lastActivityTime() const noexcept    { return lastActivity.load(); }

    /** Identifiers of the inputs that are open now, in ascending order. Message thread. */
    juce::StringArray openInputIdentifiers() const;

    /** Frees the replaced route lists that no delivery can still be using. setRoutes
        does this too; the list of a delivery in progress stays until a later call.
        Message thread. */
    void releaseRetiredRoutes();

    /** Number of replaced route lists not yet freed. Message thread. */
    int retiredRouteListCount() const noexcept         { return (int) retired.size(); }

private:
    //==============================================================================
    struct PublishedRoute
    {
        MidiRoute route;
        juce::String matchDevice;   // identifier the route answers to after name matching, or "*"
    };

    using RouteList = std::vector<PublishedRoute>;

    struct RetiredList
    {
        std::unique_ptr<const RouteList> list;
        std::uint64_t phaseTag = 0;
    };

    juce::String resolveDevice (const MidiRoute& route, const juce::Array<juce::MidiDeviceInfo>& enabled) const;

    MidiInputPorts& ports;
    Clock& clock;

    std::map<juce::String, std::unique_ptr<OpenMidiInput>> openInputs;   // message thread
    std::map<juce::String, juce::String> knownNames;                      // identifier -> name, message thread

    std::atomic<const RouteList*> current { nullptr };
    std::atomic<std::uint32_t> epoch { 0 };
    std::atomic<int> readers[2] { { 0 }, { 0 } };

    // Grace periods of replaced lists (message thread only): a list retired while
    // `phasesStarted` was k is freed once phase k + 2 has drained.
    std::vector<RetiredList> retired;
    std::uint64_t phasesStarted = 0, phasesCompleted = 0;
    bool phaseOpen = false;
    std::uint32_t drainParity = 0;

    std::atomic<std::uint32_t> lastActivity { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouter)
};

//==============================================================================
/** The process-wide set of MIDI input identifiers the user switched off. Message thread. */
std::set<juce::String>& disabledMidiPorts();

/** The hook told after the disabled set changed (the mixer saves it). Message thread. */
std::function<void()>& midiPortsChangedHook();

/** Adds the identifiers of a settings text (joined by "\n"; empty parts skipped) to the disabled set. Message thread. */
void addDisabledMidiPortsFromText (const juce::String& text);

/** The disabled set as settings text: its identifiers joined by "\n". Message thread. */
juce::String disabledMidiPortsText();

} // namespace ondrel
