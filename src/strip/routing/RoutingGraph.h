#pragma once

#include "strip/ChannelStrip.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/*
    The routing graph of the strips: who feeds whom through buses, Groups, Aux channels
    and side-chain (key) sources, the feedback test that keeps a routing choice from
    bringing a strip's signal back to itself, and the operations that spread one routing
    choice over a strip's edit targets. Message thread.
*/

/** What one Audio, Instrument, Aux or Group strip takes and delivers (Masters take no part). */
struct RoutingUsage
{
    ChannelStrip::ChannelType type = ChannelStrip::ChannelType::audio;
    int index = 0;
    int inputBus = 0;                    ///< bus number of the main input (0 on a Group)
    int outputBus = 0;                   ///< bus number of the main output
    std::array<int, ChannelStrip::numSendSlots> sendBuses {};
    std::vector<int> keySources;         ///< side-chain source ids above 0
    int outputGroup = 0;                 ///< Group number of the main output
    int inputAux = 0;                    ///< Aux index of the main input (0 on a Group)
    std::vector<int> extraInputBuses, extraInputAux, extraOutputGroups, extraOutputBuses;

    /** Whether the strip delivers to bus n (main output, an extra output or a send). */
    bool deliversTo (int bus) const noexcept;
};

/** Whether record a feeds record b along one of the six edges. */
bool routingFeeds (const RoutingUsage& a, const RoutingUsage& b) noexcept;

/**
    The graph one full list rebuild of its owner reuses for all its feedback tests: built
    by the first test, kept true to the choices the rebuild makes as it goes, and detached
    when the rebuild ends. A strip holds at most one.
*/
struct RoutingGraphCache
{
    ChannelStrip* owner = nullptr;
    std::vector<RoutingUsage> graph;
    int ownPosition = -1;
    bool built = false;
};

/** The open cache of a strip, or null. */
RoutingGraphCache* routingGraphCacheOf (const ChannelStrip& strip);

/** Opens a cache for a strip for its lifetime (nothing when the strip already has one). */
class ScopedRoutingGraphCache
{
public:
    explicit ScopedRoutingGraphCache (ChannelStrip& strip);
    ~ScopedRoutingGraphCache();

private:
    ChannelStrip* opened = nullptr;
    JUCE_DECLARE_NON_COPYABLE (ScopedRoutingGraphCache)
};

/**
    The routing of a strip and its siblings as their boxes show it, read once for a batch
    of list rebuilds: while a ScopedRoutingReads is open, the feedback tests and the cable
    usage of every strip rebuilt read these records instead of every sibling's boxes again
    (which made a batch of n strips cost n * n reads). A rebuilt strip's own record is read
    again at the end of its rebuild (routingReadsChanged). Without an open batch each call
    reads afresh. Message thread.
*/
struct StripRoutes
{
    ChannelStrip* strip = nullptr;
    int inputId = 0, outputId = 0;
    std::array<int, ChannelStrip::numSendSlots> sendIds {};
    std::array<std::int32_t, EngineChannel::numExtraOutputs> outputExtra {};
    RoutingUsage usage;                  ///< valid when inGraph
    bool inGraph = false;

    bool sameIds (const StripRoutes& other) const noexcept;
};

/** The routes of a strip's siblings (the strip itself when it has no parent), in their
    order; the open batch's records when one is open. */
struct SiblingRoutes
{
    std::vector<StripRoutes> strips;
    bool cablesRead = false;             ///< the cable usage below is the records' own
    std::set<juce::String> cableInputs, cableOutputs;
};

/** Opens a batch of list rebuilds for its lifetime (batches nest; the outermost one keeps
    the records). */
class ScopedRoutingReads
{
public:
    ScopedRoutingReads();
    ~ScopedRoutingReads();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedRoutingReads)
};

/** The routes of the strip's siblings: the open batch's, read on first use; else read now
    into `scratch` and returned. */
SiblingRoutes& siblingRoutesOf (ChannelStrip& strip, SiblingRoutes& scratch);

/** The strip's routing was rebuilt: the open batch reads its record again. */
void routingReadsChanged (ChannelStrip& strip);

/** Routing change kinds of routingLoopCheck and applyRoutingToTargets. */
namespace RoutingWhat
{
    constexpr int input = 0;
    constexpr int output = 1;
    constexpr int send = 2;
}

/**
    True when the change would create a feedback loop. With keySlot below 0 it is a
    routing change: the main input (target n > 0 bus n, -n Aux channel n), the main output
    (n > 0 bus n, -n Group n) or send row sendRow (target = bus number); these use the
    strip's open cache. With keySlot 0..3 (an insert slot) or 4 (the filter followers),
    the slot would take keySource in addition to its present sources. Masters: never.
*/
bool routingLoopCheck (ChannelStrip& strip, int what, int sendRow, int target, int keySlot = -1, int keySource = 0);

/** The result of shiftRoutingId. */
struct ShiftedRoutingId
{
    bool ok = false;
    int id = 0;
};

/** The id moved `steps` channels further within its kind, for an input, output or send;
    not ok when that channel does not exist (the id is then returned unchanged). */
ShiftedRoutingId shiftRoutingId (int what, int id, int steps);

/**
    Applies the strip's current input (what 0) or send row target (what 2) to its edit
    targets, left to right; with spread, only the targets to its right, each one channel
    further. Targets that do not take the kind, lack the channel or would loop keep their
    routing. Then refreshes the routing signature and asks for an Aux strip for each bus a
    target newly sends to.
*/
void applyRoutingToTargets (ChannelStrip& strip, int what, int sendRow, bool spread);

/** Copies the strip's MIDI port (portMode) or channel to the Instrument strips among its
    edit targets; with spread (a device port, or a single channel), each further one. */
void applyMidiInputToTargets (ChannelStrip& strip, bool portMode, bool spread);

} // namespace ondrel
