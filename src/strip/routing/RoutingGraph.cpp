/*
 * Tests whether a routing choice would bring a strip's signal back to itself, and spreads one
 * choice over a strip's edit targets. Box selections are read into StripRoutes, their RoutingUsage
 * records form the graph, and reachesItself walks it with routingFeeds as the edge test. Two
 * shared states save repeated work: the batch opened by ScopedRoutingReads holds the box reads for
 * many strips, and a cache opened by ScopedRoutingGraphCache holds the graph for one. When a
 * strip's routing changes inside a batch, routingReadsChanged has to be called for it, or later
 * tests in that batch use its old record.
 */
#include "strip/routing/RoutingGraph.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
using Type = ChannelStrip::ChannelType;

// Relies on the enum keeping the types that take part in one unbroken run from audio to group;
// reordering it changes who is in the graph.
bool takesPartInGraph (const ChannelStrip& strip) noexcept
{
    const auto t = (int) strip.getType();
    return t >= (int) Type::audio && t <= (int) Type::group;
}

bool contains (const std::vector<int>& list, int value) noexcept
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

/** The open caches, one per strip that is rebuilding its lists (rarely more than one). */
std::vector<RoutingGraphCache*>& openCaches()
{
    // Holds owning raw pointers: the ScopedRoutingGraphCache constructor adds them and its
    // destructor deletes them.
    static std::vector<RoutingGraphCache*> caches;
    return caches;
}

/** The batch of list rebuilds under way: its depth and the records it read. */
struct OpenReads
{
    // The number of ScopedRoutingReads objects alive; the records are dropped when it returns to
    // 0.
    int depth = 0;
    juce::Component* parent = nullptr;   ///< whose children the records are; null: none read
    int numChildren = 0;                 ///< the parent's children when they were read
    SiblingRoutes routes;
};

OpenReads& openReads()
{
    static OpenReads reads;
    return reads;
}

/** The graph record of a strip whose boxes show these ids. */
RoutingUsage usageWith (ChannelStrip& strip, int input, int output, const std::array<int, ChannelStrip::numSendSlots>& sends)
{
    // The main and send ids come from the caller, while key sources and the extra inputs and
    // outputs are read from the strip itself.
    RoutingUsage u;
    u.type = strip.getType();
    u.index = strip.getIndex();
    const bool group = u.type == Type::group;

    // What a Group receives is recorded on the sending strips as outputGroup, so its own input
    // fields stay 0.
    if (! group)
    {
        u.inputBus = busIndexOfSourceId (input);
        u.inputAux = auxIndexOfSourceId (input);
    }

    int index = 0;
    u.outputBus = busIndexOfDestinationId (output);
    if (output > 0 && decodeDestinationId (output, index) == DestinationKind::group)
        u.outputGroup = index;

    // Only values above 0 count as bus numbers later, since deliversTo refuses to look for 0 or
    // below.
    for (size_t row = 0; row < u.sendBuses.size(); ++row)
        u.sendBuses[row] = decodeSendId (sends[row]);

    for (auto& effect : strip.insertEffects)
    {
        if (effect == nullptr || effect->keyParamIndex() < 0)
            continue;

        // The source id is stored as a parameter value, so it is rounded: 204.9999 reads as 205,
        // where a plain cast would give 204.
        const auto key = (int) std::lround (effect->param (effect->keyParamIndex()));
        if (key > 0)
            u.keySources.push_back (key);

        // The extra sources count even when the main key source is 0.
        for (auto extra : effect->extraKeySources)
            if (extra > 0)
                u.keySources.push_back (extra);
    }

    // A follower with an amount of exactly 0 adds no edge, whatever source it names.
    for (auto& follower : strip.filterSc)
        if (follower.src > 0 && follower.amount != 0.0)
            u.keySources.push_back (follower.src);

    if (! group)
    {
        for (auto id : strip.extraInputIds)
        {
            // A source that is neither a bus nor an Aux strip is left out, because no edge in
            // routingFeeds could match it.
            if (const auto bus = busIndexOfSourceId (id); bus > 0)
                u.extraInputBuses.push_back (bus);
            else if (const auto aux = auxIndexOfSourceId (id); aux > 0)
                u.extraInputAux.push_back (aux);
        }

        for (auto id : strip.outputExtra)
        {
            if (id <= 0)
                continue;

            if (const auto bus = busIndexOfDestinationId (id); bus > 0)
                u.extraOutputBuses.push_back (bus);
            else if (decodeDestinationId (id, index) == DestinationKind::group)
                u.extraOutputGroups.push_back (index);
        }
    }

    return u;
}

StripRoutes readRoutes (ChannelStrip& strip)
{
    StripRoutes r;
    // In these functions the pointer serves only to find a record by identity; it is not
    // dereferenced.
    r.strip = &strip;
    r.inputId = selectedIdOf (strip.inputBox);
    r.outputId = selectedIdOf (strip.outputBox);

    for (size_t row = 0; row < r.sendIds.size(); ++row)
        r.sendIds[row] = selectedIdOf (strip.sendBoxes[row]);

    r.outputExtra = strip.outputExtra;
    r.inGraph = takesPartInGraph (strip);

    if (r.inGraph)
        r.usage = usageWith (strip, r.inputId, r.outputId, r.sendIds);

    return r;
}

void readSiblings (ChannelStrip& strip, SiblingRoutes& routes)
{
    // The cable usage is cleared together with the records, as it would otherwise describe the
    // selections read before.
    routes.strips.clear();
    routes.cablesRead = false;
    routes.cableInputs.clear();
    routes.cableOutputs.clear();

    for (auto* s : siblingStrips (strip))
        routes.strips.push_back (readRoutes (*s));
}

/** The records of the strip's siblings that take part in the graph, and the strip's own position. */
std::vector<RoutingUsage> buildGraph (ChannelStrip& strip, int& ownPosition)
{
    // A position in the graph differs from the position among the siblings, because strips outside
    // the graph are skipped: with Audio, Master, Aux the Aux gets position 1. ownPosition stays -1
    // when the strip has no record, and routingLoopCheck then reports no loop.
    std::vector<RoutingUsage> graph;
    ownPosition = -1;

    SiblingRoutes scratch;
    const auto& routes = siblingRoutesOf (strip, scratch);
    graph.reserve (routes.strips.size());

    for (const auto& r : routes.strips)
    {
        if (! r.inGraph)
            continue;

        if (r.strip == &strip)
            ownPosition = (int) graph.size();

        // A copy, so a trial change made in the graph leaves the batch's records as they were.
        graph.push_back (r.usage);
    }

    return graph;
}

/** Depth-first search from the own record: true when some path leads back to it. */
bool reachesItself (const std::vector<RoutingUsage>& graph, int own)
{
    const auto count = graph.size();
    // One bit per record, rounded up to whole words: 65 records take (65 + 63) / 64 = 2 words.
    std::vector<std::uint64_t> visited ((count + 63) / 64, 0);
    std::vector<int> stack;
    stack.reserve (count + 1);
    stack.push_back (own);

    while (! stack.empty())
    {
        const auto from = (size_t) stack.back();
        stack.pop_back();

        for (size_t to = 0; to < count; ++to)
        {
            if (! routingFeeds (graph[from], graph[to]))
                continue;

            // Tested before the visited bits, and the own record is not marked at the start, so a
            // direct edge from the strip to itself also counts as a loop.
            if ((int) to == own)
                return true;

            auto& word = visited[to / 64];
            const auto bit = std::uint64_t (1) << (to % 64);

            // Marking on push rather than on pop lets each record enter the stack once at most, so
            // the search ends even when other strips form a cycle that does not include this one.
            if ((word & bit) == 0)
            {
                word |= bit;
                stack.push_back ((int) to);
            }
        }
    }

    return false;
}
} // namespace

//==============================================================================
bool RoutingUsage::deliversTo (int bus) const noexcept
{
    // 0 means "no bus" in the record's fields; without this test it would match a strip whose
    // output goes to no bus.
    if (bus <= 0)
        return false;

    return outputBus == bus || contains (extraOutputBuses, bus)
        || std::find (sendBuses.begin(), sendBuses.end(), bus) != sendBuses.end();
}

bool routingFeeds (const RoutingUsage& a, const RoutingUsage& b) noexcept
{
    // Edge into a Group: the sender names the Group's number as its main or an extra output.
    if (b.type == Type::group && (a.outputGroup == b.index || contains (a.extraOutputGroups, b.index)))
        return true;

    if (b.inputBus > 0 && a.deliversTo (b.inputBus))
        return true;

    for (auto bus : b.extraInputBuses)
        if (a.deliversTo (bus))
            return true;

    // Aux channels can be taken directly as an input, so this edge goes by the Aux index with no
    // bus in between.
    if (a.type == Type::aux && (contains (b.extraInputAux, a.index) || (b.inputAux > 0 && b.inputAux == a.index)))
        return true;

    // A key source above 4999 is 5000 plus a bus number, so 5003 is bus 3. A lower one packs a
    // strip as type * 100 + index + 1: for 206, 205 / 100 gives type value 2 and 205 % 100 gives
    // index 5.
    for (auto k : b.keySources)
    {
        if (k > 4999)
        {
            if (a.deliversTo (k - 5000))
                return true;
        }
        else if ((k - 1) / 100 == (int) a.type && (k - 1) % 100 == a.index)
        {
            return true;
        }
    }

    return false;
}

//==============================================================================
bool StripRoutes::sameIds (const StripRoutes& other) const noexcept
{
    // The usage record is not compared, so a strip whose key sources alone changed counts as the
    // same.
    return strip == other.strip && inputId == other.inputId && outputId == other.outputId && sendIds == other.sendIds
        && outputExtra == other.outputExtra;
}

ScopedRoutingReads::ScopedRoutingReads()
{
    // Reads nothing yet; the first siblingRoutesOf call inside the batch fills the records.
    ++openReads().depth;
}

ScopedRoutingReads::~ScopedRoutingReads()
{
    auto& reads = openReads();

    if (--reads.depth > 0)
        return;

    // A null parent marks the records as unread, so the next batch starts with a fresh read.
    reads.parent = nullptr;
    reads.routes = {};
}

SiblingRoutes& siblingRoutesOf (ChannelStrip& strip, SiblingRoutes& scratch)
{
    auto& reads = openReads();
    auto* parent = strip.getParentComponent();

    // Here the result refers to scratch, which the caller must keep alive for as long as it uses
    // the reference.
    if (reads.depth <= 0 || parent == nullptr)
    {
        readSiblings (strip, scratch);
        return scratch;
    }

    // Read again when the strips are others than those read (one was added or removed).
    const auto& strips = reads.routes.strips;
    // The child count alone would miss one strip being replaced by another, so the strip asked for
    // must also have a record.
    if (reads.parent != parent || reads.numChildren != parent->getNumChildComponents()
        || std::none_of (strips.begin(), strips.end(), [&strip] (const StripRoutes& r) { return r.strip == &strip; }))
    {
        readSiblings (strip, reads.routes);
        reads.parent = parent;
        reads.numChildren = parent->getNumChildComponents();
    }

    // Refers to the batch's own records: a later read overwrites them and the end of the outermost
    // batch clears them, so the reference must not be kept.
    return reads.routes;
}

void routingReadsChanged (ChannelStrip& strip)
{
    auto& reads = openReads();

    // With nothing read for this parent there is no record to update; the next read sees the new
    // selections anyway.
    if (reads.depth <= 0 || reads.parent == nullptr || reads.parent != strip.getParentComponent())
        return;

    for (auto& r : reads.routes.strips)
    {
        if (r.strip != &strip)
            continue;

        auto now = readRoutes (strip);

        // The comparison needs the old record, so it comes before the assignment below. With
        // unchanged ids the cable usage is kept and need not be worked out again.
        if (! now.sameIds (r))
        {
            reads.routes.cablesRead = false;
            reads.routes.cableInputs.clear();
            reads.routes.cableOutputs.clear();
        }

        r = std::move (now);
        return;
    }
}

//==============================================================================
RoutingGraphCache* routingGraphCacheOf (const ChannelStrip& strip)
{
    for (auto* cache : openCaches())
        if (cache->owner == &strip)
            return cache;

    return nullptr;
}

ScopedRoutingGraphCache::ScopedRoutingGraphCache (ChannelStrip& strip)
{
    // For a nested scope on the same strip, opened stays null, so its destructor leaves the outer
    // scope's cache alone.
    if (routingGraphCacheOf (strip) != nullptr)
        return;

    auto* cache = new RoutingGraphCache();
    cache->owner = &strip;
    openCaches().push_back (cache);
    opened = &strip;
}

ScopedRoutingGraphCache::~ScopedRoutingGraphCache()
{
    if (opened == nullptr)
        return;

    auto& caches = openCaches();

    // Searched by owner, since scopes of other strips may have added or removed entries in the
    // meantime.
    for (auto it = caches.begin(); it != caches.end(); ++it)
    {
        if ((*it)->owner == opened)
        {
            delete *it;
            caches.erase (it);
            // erase invalidates the iterator, so the loop has to stop here.
            break;
        }
    }
}

//==============================================================================
bool routingLoopCheck (ChannelStrip& strip, int what, int sendRow, int target, int keySlot, int keySource)
{
    if (! takesPartInGraph (strip))
        return false;

    // A key test builds its own graph and bypasses the open cache, so the source added below
    // disappears with the call.
    if (keySlot >= 0)
    {
        int own = -1;
        auto graph = buildGraph (strip, own);

        if (own < 0)
            return false;

        // With a keySource of 0 nothing is added, and the result tells whether the present routing
        // already loops.
        if (keySource > 0)
            graph[(size_t) own].keySources.push_back (keySource);

        return reachesItself (graph, own);
    }

    std::vector<RoutingUsage> fresh;
    std::vector<RoutingUsage>* graph = &fresh;
    int own = -1;

    // With an open cache, the first test pays for the graph and later ones reuse it; without one,
    // each call builds its own.
    if (auto* cache = routingGraphCacheOf (strip))
    {
        if (! cache->built)
        {
            cache->graph = buildGraph (strip, cache->ownPosition);
            cache->built = true;
        }

        graph = &cache->graph;
        own = cache->ownPosition;
    }
    else
    {
        fresh = buildGraph (strip, own);
    }

    if (own < 0)
        return false;

    auto& record = (*graph)[(size_t) own];
    // The trial change is made in place, possibly in the cached graph, so the record is restored
    // after the search. Otherwise the next test would start from this target as if it had been
    // chosen.
    const auto saved = record;

    switch (what)
    {
        // The sign selects the field: 3 sets inputBus to 3 and inputAux to 0, -2 sets inputAux to
        // 2 and inputBus to 0. Both are written because the new input replaces the old one,
        // whichever kind it was.
        case RoutingWhat::input:
            record.inputBus = std::max (target, 0);
            record.inputAux = target < 0 ? -target : 0;
            break;
        case RoutingWhat::output:
            record.outputBus = std::max (target, 0);
            record.outputGroup = target < 0 ? -target : 0;
            break;
        case RoutingWhat::send:
            // A row out of range changes nothing, so the search then judges the present routing.
            if (sendRow >= 0 && sendRow < (int) record.sendBuses.size())
                record.sendBuses[(size_t) sendRow] = target;
            break;
        default:
            break;
    }

    const bool loop = reachesItself (*graph, own);
    record = saved;
    return loop;
}

//==============================================================================
ShiftedRoutingId shiftRoutingId (int what, int id, int steps)
{
    if (steps == 0)
        return { true, id };

    int n = 0;
    const auto fail = ShiftedRoutingId { false, id };

    if (what == RoutingWhat::input)
    {
        const auto kind = decodeSourceId (id, n);
        const int m = n + steps;

        // Kinds without a channel number to move keep their id and count as ok, so with spread the
        // targets can share the same source.
        if (kind != SourceKind::inputChannel && kind != SourceKind::inputPair && kind != SourceKind::bus)
            return { true, id };

        if (m < 1)
            return fail;

        // Ids are not continuous: channels 1 to 8 are their own id, later ones 1000 plus the
        // number. Channel 7 moved by 2 gives m = 9 and id 1009, if the hardware has 9 inputs.
        if (kind == SourceKind::inputChannel)
            return m <= hardwareInputChannels() ? ShiftedRoutingId { true, m <= 8 ? m : 1000 + m } : fail;

        // With 8 input channels there are 4 pairs, so pair 3 moves by 1 to id 12, while pair 4
        // fails.
        if (kind == SourceKind::inputPair)
            return m <= hardwareInputChannels() / 2 ? ShiftedRoutingId { true, m <= 4 ? 8 + m : 2000 + m } : fail;

        // Bus 4 moved by 1 becomes id 5005. Summing buses, above 256, are neither moved nor
        // reached.
        return n <= 256 && m <= 256 ? ShiftedRoutingId { true, m <= 4 ? 12 + m : 5000 + m } : fail;
    }

    if (what == RoutingWhat::output)
    {
        const auto kind = decodeDestinationId (id, n);
        const int m = n + steps;

        if (kind == DestinationKind::master || kind == DestinationKind::none)
            return { true, id };

        if (m < 1)
            return fail;

        switch (kind)
        {
            case DestinationKind::group:
                // Group 4 moved by 1 gives id 14, not 6, because 6 to 13 belong to the first
                // output channels and pairs.
                return m <= 16 ? ShiftedRoutingId { true, m <= 4 ? 1 + m : 9 + m } : fail;
            case DestinationKind::outputChannel:
                return m <= hardwareOutputChannels() ? ShiftedRoutingId { true, m <= 4 ? 5 + m : 3000 + m } : fail;
            case DestinationKind::outputPair:
                return m <= hardwareOutputChannels() / 2 ? ShiftedRoutingId { true, m <= 4 ? 9 + m : 4000 + m } : fail;
            case DestinationKind::bus:
                return n <= 256 && m <= 256 ? ShiftedRoutingId { true, 7000 + m } : fail;
            case DestinationKind::master:
            case DestinationKind::none:
            default:
                return fail;
        }
    }

    if (what == RoutingWhat::send)
    {
        if (id <= RoutingId::noSend)
            return { true, id };

        if (const auto bus = decodeSendId (id); bus > 0)
        {
            const int m = bus + steps;
            // Bus 8 has id 9 and bus 9 has id 6009, so the id jumps between them.
            return bus <= 256 && m >= 1 && m <= 256 ? ShiftedRoutingId { true, m <= 8 ? 1 + m : 6000 + m } : fail;
        }

        if (const auto pair = sendOutputPairIndex (id); pair > 0)
        {
            const int m = pair + steps;
            // At least two pairs count, even when the hardware has fewer than four outputs.
            const int pairs = std::max (hardwareOutputChannels() / 2, 2);
            return m >= 1 && m <= pairs ? ShiftedRoutingId { true, m <= 2 ? 9 + m : 8000 + m } : fail;
        }
    }

    return fail;
}

//==============================================================================
namespace
{
juce::Array<ChannelStrip*> targetsLeftToRight (ChannelStrip& strip)
{
    // Spread hands out channels in this order. The sort is stable, so strips with the same x keep
    // the order editTargetStrips gave them.
    auto targets = editTargetStrips (strip);
    std::stable_sort (targets.begin(), targets.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return targets;
}
} // namespace

void applyRoutingToTargets (ChannelStrip& strip, int what, int sendRow, bool spread)
{
    // Outputs are not handled here; onOutputPicked toggles them on the targets itself.
    if (what != RoutingWhat::input && what != RoutingWhat::send)
        return;

    if (what == RoutingWhat::send && (sendRow < 0 || sendRow >= ChannelStrip::numSendSlots))
        return;

    const auto targets = targetsLeftToRight (strip);

    if (targets.isEmpty())
        return;

    // The targets' rebuilds read the strips' routing once.
    auto reads = std::make_unique<ScopedRoutingReads>();

    const int e = what == RoutingWhat::input ? strip.inputBox.getSelectedId()
                                             : strip.sendBoxes[(size_t) sendRow].getSelectedId();
    // The distance for the next target grows only when a target took its routing, so a refused one
    // leaves no gap: from input 1, if the first strip to the right is refused, the second gets
    // input 2.
    int k = 1;
    std::vector<int> newSendBuses;

    for (auto* t : targets)
    {
        int id = e;

        if (spread)
        {
            if (t->getX() <= strip.getX())
                continue;

            const auto shifted = shiftRoutingId (what, e, k);
            if (! shifted.ok)
                continue;

            id = shifted.id;
        }

        if (what == RoutingWhat::input)
        {
            const auto type = t->getType();
            if (type != Type::audio && type != Type::aux)
                continue;

            // An Aux strip takes only a bus or nothing as its input.
            int index = 0;
            const auto kind = decodeSourceId (id, index);
            if (type == Type::aux && kind != SourceKind::bus && kind != SourceKind::none)
                continue;
        }

        const int bus = what == RoutingWhat::input ? busIndexOfSourceId (id) : decodeSendId (id);

        if (bus > 0 && routingLoopCheck (*t, what, sendRow, bus))
            continue;

        if (what == RoutingWhat::input)
        {
            if (const auto aux = auxIndexOfSourceId (id); aux > 0)
            {
                // The negative number tells routingLoopCheck that the source is an Aux channel and
                // not a bus.
                if ((t->getType() == Type::aux && t->getIndex() == aux)
                    || routingLoopCheck (*t, RoutingWhat::input, 0, -aux))
                    continue;
            }

            // Output id 0 keeps the target's output selection.
            buildRoutingCandidates (*t, id, 0, false);
        }
        else
        {
            std::array<int, ChannelStrip::numSendSlots> ids {};
            // rebuildSendBoxes sets all the rows, so the present ids of the others are passed
            // along with the new one.
            for (size_t row = 0; row < ids.size(); ++row)
                ids[row] = t->sendBoxes[row].getSelectedId();

            ids[(size_t) sendRow] = id;
            rebuildSendBoxes (*t, &ids, false);
            t->refreshSendRowCount();

            // Each bus is noted once, so several targets on the same bus lead to one onBusNeeded
            // call.
            if (bus > 0 && std::find (newSendBuses.begin(), newSendBuses.end(), bus) == newSendBuses.end())
                newSendBuses.push_back (bus);
        }

        t->repaint();
        ++k;
    }

    // Ends this batch first, so that routingSignature does not read from its records.
    reads.reset();
    // Becomes null if the strip is deleted during routingSignature or a callback, hence the test
    // before each further use.
    juce::Component::SafePointer<ChannelStrip> self (&strip);
    routingSignature (strip);

    if (self != nullptr && strip.onBusNeeded)
        for (auto bus : newSendBuses)
            if (self != nullptr && strip.onBusNeeded)
                strip.onBusNeeded (bus);
}

void applyMidiInputToTargets (ChannelStrip& strip, bool portMode, bool spread)
{
    // The targets never include the strip itself: one other Instrument strip is enough.
    const auto targets = targetsLeftToRight (strip);

    if (targets.isEmpty())
        return;

    const int p = strip.midiPortBox.getSelectedId();
    const int c = strip.midiChannelBox.getSelectedId();
    // Spread takes effect from port id 3 or channel id 2 on; below that the targets on both sides
    // simply get the same choice.
    const bool active = spread && (portMode ? p >= 3 : c > 1);
    int k = 1;

    auto takePort = [] (ChannelStrip& t, int position, int boxId)
    {
        // The name comes from the target's own port list, so a position that list lacks leaves the
        // target unchanged.
        if (position < 0 || position >= t.midiPortNames.size())
            return false;

        t.midiPortName = t.midiPortNames[position];
        t.midiPortBox.setSelectedId (boxId, juce::dontSendNotification);
        t.refreshMidiPortTip();
        return true;
    };

    for (auto* t : targets)
    {
        if (t == &strip || t->getType() != Type::instrument)
            continue;

        if (active)
        {
            if (t->getX() <= strip.getX())
                continue;

            if (portMode)
            {
                // Box id p belongs to position p - 1: from port id 3, the first target takes
                // position 3 with id 4.
                const int position = p - 1 + k;
                if (position < t->midiPortNames.size() && t->midiPortNames[position].isNotEmpty())
                    takePort (*t, position, p + k);
            }
            else if (c + k <= 17)
            {
                // Channel ids end at 17: from 16, the first target gets 17 and the next keeps its
                // own.
                t->midiChannelBox.setSelectedId (c + k, juce::dontSendNotification);
            }

            // Unlike in applyRoutingToTargets, the distance also grows when the target took
            // nothing.
            ++k;
        }
        else if (portMode)
        {
            // An empty selection gives p = 0 and position -1, which takePort refuses.
            takePort (*t, p - 1, p);
        }
        else
        {
            t->midiChannelBox.setSelectedId (c, juce::dontSendNotification);
        }

        t->repaint();
    }
}

} // namespace ondrel
