/*
 * Turns channel routing into a run order: a list of positions cut into levels, where a channel
 * comes after those it takes audio or keys from unless a loop makes that impossible.
 * ChannelRouting::of copies the atomic fields once, and the later steps work on these copies
 * alone. computeProcessingOrder decodes the ids, builds audio and key edges, drops the key edges
 * of loops that close only through keys, and sorts the rest into levels. Channels that cannot be
 * sorted, because they sit on an audio loop or behind one, are appended afterwards, component by
 * component. routingSummary flattens the same inputs into numbers that can be compared to detect a
 * change.
 */
#include "engine/ProcessingOrder.h"

#include "effects/framework/InsertEffect.h"
#include "engine/EngineChannel.h"
#include "engine/RoutingIds.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace ondrel
{

namespace
{

constexpr int groupType = 3;
constexpr int auxType = 2;

bool feedsExtraOutputs (int type) noexcept
{
    return type >= 0 && type <= 2;   // Audio, Instrument and Aux channels
}

/** The dependency-relevant numbers of one channel, decoded from its ids. */
struct DecodedRouting
{
    int inBus = 0, inAux = 0, outBus = 0;
    std::vector<int> extraBuses, extraAux;
    std::array<int, 8> sendBus {};
};

// A Group gets no input bus, input Aux or extra inputs, whatever its ids say: its audio
// predecessors come from the members table instead. Callers count only numbers above 0 as a real
// bus or Aux.
DecodedRouting decode (const ChannelRouting& c)
{
    DecodedRouting d;
    const bool isGroup = c.type == groupType;

    d.inBus = isGroup ? 0 : busIndexOfSourceId (c.inputId);
    d.inAux = isGroup ? 0 : auxIndexOfSourceId (c.inputId);
    d.outBus = busIndexOfDestinationId (c.outputId);

    if (! isGroup)
    {
        for (auto id : c.extraInputs)
        {
            if (id == 0)
                continue;

            if (auto bus = busIndexOfSourceId (id); bus > 0)
                d.extraBuses.push_back (bus);

            if (auto aux = auxIndexOfSourceId (id); aux > 0)
                d.extraAux.push_back (aux);
        }
    }

    for (size_t k = 0; k < c.sendIds.size(); ++k)
        d.sendBus[k] = decodeSendId (c.sendIds[k]);

    return d;
}

using Graph = std::vector<std::vector<int>>;

/** Tarjan's strongly connected components over the nodes that `inGraph` admits: roots in
    ascending order, successors in list order; components in emission order. */
class ComponentFinder
{
public:
    // The whole search runs here, so components is complete once the object exists. A number of -1
    // means not visited yet.
    ComponentFinder (const Graph& successorsToUse, const std::vector<char>& inGraphToUse)
        : successors (successorsToUse), inGraph (inGraphToUse),
          number (successorsToUse.size(), -1), low (successorsToUse.size(), 0),
          onStack (successorsToUse.size(), 0)
    {
        for (int v = 0; v < (int) successors.size(); ++v)
            if (inGraph[(size_t) v] && number[(size_t) v] < 0)
                visit (v);
    }

    // A component is emitted only after every other component it leads to, so walking this list
    // backwards meets predecessors before their successors. The depth pass in
    // computeProcessingOrder relies on that.
    std::vector<std::vector<int>> components;

private:
    // low[v] ends as the smallest visit number found from v through its subtree and one edge back
    // to a node on the stack. The recursion can go as deep as the longest chain of channels.
    void visit (int v)
    {
        number[(size_t) v] = low[(size_t) v] = counter++;
        stack.push_back (v);
        onStack[(size_t) v] = 1;

        for (auto w : successors[(size_t) v])
        {
            if (! inGraph[(size_t) w])
                continue;

            if (number[(size_t) w] < 0)
            {
                visit (w);
                low[(size_t) v] = std::min (low[(size_t) v], low[(size_t) w]);
            }
            else if (onStack[(size_t) w])
            {
                // A visited node that has left the stack belongs to a finished component and
                // cannot share a loop with v, so only nodes still on the stack may lower the
                // value.
                low[(size_t) v] = std::min (low[(size_t) v], number[(size_t) w]);
            }
        }

        // Nothing reachable from v led to an earlier node on the stack, so v and all above it form
        // one component. With edges 0->1, 1->0 and 1->2, node 2 is emitted first as {2}, then {1,
        // 0}.
        if (low[(size_t) v] == number[(size_t) v])
        {
            std::vector<int> component;

            for (;;)
            {
                auto w = stack.back();
                stack.pop_back();
                onStack[(size_t) w] = 0;
                component.push_back (w);

                if (w == v)
                    break;
            }

            components.push_back (std::move (component));
        }
    }

    const Graph& successors;
    const std::vector<char>& inGraph;
    std::vector<int> number, low;
    std::vector<char> onStack;
    std::vector<int> stack;
    int counter = 0;
};

/** Whether the audio edges between the members of a component reach every member (Kahn). */
bool audioEdgesAreAcyclic (const std::vector<int>& members, const Graph& audioPredecessors)
{
    const std::set<int> inComponent (members.begin(), members.end());
    std::map<int, int> inDegree;
    std::map<int, std::vector<int>> successors;

    for (auto v : members)
    {
        inDegree[v];

        for (auto p : audioPredecessors[(size_t) v])
        {
            if (inComponent.count (p) > 0)
            {
                ++inDegree[v];
                successors[p].push_back (v);
            }
        }
    }

    std::vector<int> queue;

    for (auto v : members)
        if (inDegree[v] == 0)
            queue.push_back (v);

    for (size_t head = 0; head < queue.size(); ++head)
        for (auto w : successors[queue[head]])
            if (--inDegree[w] == 0)
                queue.push_back (w);

    // A member on an audio loop, or behind one, never drops to an in-degree of zero and never
    // enters the queue, so equal sizes mean that the audio edges hold no loop.
    return queue.size() == members.size();
}

// Skipping self keeps a channel that writes the bus it reads from waiting for itself. Skipping
// repeats keeps one edge per pair of channels, however many routes join them.
void appendUnique (std::vector<int>& list, int value, int self)
{
    if (value != self && std::find (list.begin(), list.end(), value) == list.end())
        list.push_back (value);
}

} // namespace

//==============================================================================
std::vector<int> collectKeySources (const EngineChannel& channel)
{
    std::vector<int> keys;

    for (auto& slot : channel.inserts)
    {
        auto* effect = slot.load();

        if (effect == nullptr)
            continue;

        if (auto k = effect->keyParamIndex(); k >= 0)
        {
            const auto value = effect->param (k);

            // The finite test comes first because limiting does not remove a NaN, and the limits
            // keep the value inside the range of int for the cast. A value of 2.6 gives key 3, and
            // 0.4 rounds to 0 and is left out.
            if (std::isfinite (value))
            {
                const auto rounded = std::round (juce::jlimit (-2.0e9f, 2.0e9f, value));

                if (rounded > 0.0f)
                    keys.push_back ((int) rounded);
            }

            // Extra keys count only for an effect that has a main key parameter, even when that
            // parameter itself is 0.
            for (auto extra : effect->extraKeySources)
                if (extra > 0)
                    keys.push_back (extra);
        }

        const auto inputs = effect->numKeyInputs();

        // The additional key inputs count from 2 upwards, whereas the main key counts from 1.
        for (int j = 0; j < inputs; ++j)
            if (auto source = effect->keyInputSource (j); source > 1)
                keys.push_back (source);

        for (int j = 0; j < inputs; ++j)
            for (int e = 0; e < InsertEffect::numExtraKeySources; ++e)
                if (auto source = effect->keyInputExtraSource (j, e); source > 1)
                    keys.push_back (source);
    }

    // The followers' keys are passed on without a range test. computeProcessingOrder ignores
    // values below 1 and the value 5000.
    for (auto* follower : { &channel.hpfFollower, &channel.lpfFollower })
        if (follower->isActive())
            keys.push_back (follower->keySource.load());

    return keys;
}

ChannelRouting ChannelRouting::of (const EngineChannel& channel)
{
    ChannelRouting r;
    // The address serves only as a number to compare; computeProcessingOrder does not use it.
    r.identity = (std::int64_t) reinterpret_cast<std::intptr_t> (&channel);
    r.type = channel.type.load();
    r.index = channel.index.load();
    r.inputId = channel.inputId.load();
    r.outputId = channel.outputId.load();

    for (size_t k = 0; k < r.extraOutputs.size(); ++k)
        r.extraOutputs[k] = channel.extraOutputs[k].load();

    for (size_t k = 0; k < r.extraInputs.size(); ++k)
        r.extraInputs[k] = channel.extraInputs[k].load();

    for (size_t k = 0; k < r.sendIds.size(); ++k)
        r.sendIds[k] = channel.sendIds[k].load();

    r.keys = collectKeySources (channel);
    return r;
}

//==============================================================================
std::vector<std::int64_t> routingSummary (const std::vector<std::int64_t>& allIdentities,
                                          const std::vector<ChannelRouting>& nonMasters)
{
    std::vector<std::int64_t> summary (allIdentities);
    // Each channel has 4 + 7 + 8 + 2 = 21 fixed entries, which leaves 19 for extra inputs and
    // keys. A longer list costs a reallocation and nothing else.
    summary.reserve (allIdentities.size() + nonMasters.size() * 40);

    for (auto& c : nonMasters)
    {
        const auto d = decode (c);

        summary.insert (summary.end(), { c.type, c.index, c.inputId, c.outputId });

        // The offsets keep the kinds apart, since the lists of extra buses and Aux inputs vary in
        // length: bus 7 becomes 100007 and Aux 7 becomes 200007, so swapping one for the other
        // changes the summary.
        for (auto id : c.extraOutputs)
            summary.push_back ((std::int64_t) id + 300000);

        for (auto bus : d.extraBuses)
            summary.push_back ((std::int64_t) bus + 100000);

        for (auto aux : d.extraAux)
            summary.push_back ((std::int64_t) aux + 200000);

        summary.insert (summary.end(), d.sendBus.begin(), d.sendBus.end());
        // The two marks enclose the key list, whose length varies, so its end cannot be mistaken
        // for the start of the next channel.
        summary.push_back (-1);
        summary.insert (summary.end(), c.keys.begin(), c.keys.end());
        summary.push_back (-2);
    }

    return summary;
}

//==============================================================================
ProcessingOrder computeProcessingOrder (const std::vector<ChannelRouting>& channels)
{
    const auto n = (int) channels.size();
    ProcessingOrder result;
    result.loopMarks.assign ((size_t) n, 0);

    std::vector<DecodedRouting> decoded;
    decoded.reserve ((size_t) n);

    for (auto& c : channels)
        decoded.push_back (decode (c));

    // Lookup tables: who writes a bus, who feeds a Group, who is channel (type, index).
    std::map<int, std::vector<int>> writers, members;
    // Several channels may share one type and index; all of them are kept and all become
    // predecessors.
    std::map<std::pair<int, int>, std::vector<int>> byIdent;

    for (int i = 0; i < n; ++i)
    {
        auto& c = channels[(size_t) i];
        auto& d = decoded[(size_t) i];

        if (d.outBus > 0)
            writers[d.outBus].push_back (i);

        // A channel whose output and send go to the same bus is listed twice here; appendUnique
        // removes the repeat when the edges are built.
        for (auto bus : d.sendBus)
            if (bus > 0)
                writers[bus].push_back (i);

        int mainGroup = 0;

        // decodeDestinationId also fills in the number for other kinds, so it is reset when the
        // output is not a Group. Otherwise an output to bus 3 would hide an extra output to Group
        // 3 below.
        if (decodeDestinationId (c.outputId, mainGroup) == DestinationKind::group)
            members[mainGroup].push_back (i);
        else
            mainGroup = 0;

        if (feedsExtraOutputs (c.type))
        {
            for (auto id : c.extraOutputs)
            {
                int x = 0;
                const auto kind = decodeDestinationId (id, x);

                // Extra outputs create writers only for buses up to 256. One that repeats the main
                // destination is already in the table.
                if (kind == DestinationKind::bus && x <= 256 && x != d.outBus)
                    writers[x].push_back (i);
                else if (kind == DestinationKind::group && x != mainGroup)
                    members[x].push_back (i);
            }
        }

        byIdent[{ c.type, c.index }].push_back (i);
    }

    // Looks a key up without inserting it, and returns a shared empty list when there is none, so
    // the result can be used as a reference either way.
    auto listOf = [] (auto& table, auto key) -> const std::vector<int>&
    {
        static const std::vector<int> none;
        auto it = table.find (key);
        return it != table.end() ? it->second : none;
    };

    // Dependencies: the channels that must run before channel i.
    Graph audioPredecessors ((size_t) n), keyPredecessors ((size_t) n);
    bool anyChannelKey = false;

    for (int i = 0; i < n; ++i)
    {
        auto& c = channels[(size_t) i];
        auto& d = decoded[(size_t) i];
        auto& audio = audioPredecessors[(size_t) i];

        auto addAll = [&] (std::vector<int>& into, const std::vector<int>& from)
        {
            for (auto p : from)
                appendUnique (into, p, i);
        };

        if (c.type == groupType)
            addAll (audio, listOf (members, c.index));

        if (d.inBus > 0)
            addAll (audio, listOf (writers, d.inBus));

        for (auto bus : d.extraBuses)
            addAll (audio, listOf (writers, bus));

        for (auto aux : d.extraAux)
            addAll (audio, listOf (byIdent, std::make_pair (auxType, aux)));

        if (d.inAux > 0)
            addAll (audio, listOf (byIdent, std::make_pair (auxType, d.inAux)));

        // Keys from 5001 name a bus: 5003 waits for the writers of bus 3. These are audio edges,
        // so a loop through them is not broken as a side-chain loop.
        for (auto key : c.keys)
            if (key >= 5001)
                addAll (audio, listOf (writers, key - 5000));

        // This needs its own pass after the bus keys, because the test against the audio list
        // below is right only once that list is complete.
        for (auto key : c.keys)
        {
            if (key < 1 || key > 4999)
                continue;

            anyChannelKey = true;

            // The key packs type and index: 302 gives 301 / 100 = 3 and 301 % 100 = 1, so Group 1.
            // A channel that is already an audio predecessor gets no key edge, so dropping key
            // edges never loosens an audio dependency.
            for (auto p : listOf (byIdent, std::make_pair ((key - 1) / 100, (key - 1) % 100)))
                if (std::find (audio.begin(), audio.end(), p) == audio.end())
                    appendUnique (keyPredecessors[(size_t) i], p, i);
        }
    }

    // A loop that closes only through side-chain keys is broken: its keys hear the previous block.
    std::set<std::pair<int, int>> droppedKeyEdges;

    if (anyChannelKey)
    {
        Graph both ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            for (auto p : audioPredecessors[(size_t) i])
                both[(size_t) p].push_back (i);

            for (auto p : keyPredecessors[(size_t) i])
                both[(size_t) p].push_back (i);
        }

        const std::vector<char> everyone ((size_t) n, 1);
        ComponentFinder finder (both, everyone);
        int loopNumber = 1;

        for (auto& component : finder.components)
        {
            // A single channel is no loop, as self edges are never made. A component with an audio
            // loop inside keeps its key edges and is placed at the end of the function.
            if (component.size() < 2 || ! audioEdgesAreAcyclic (component, audioPredecessors))
                continue;

            const std::set<int> inComponent (component.begin(), component.end());

            // All key edges between members go, not just one, and the audio edges left are free of
            // loops. If A feeds B through a bus and B is A's key, the edge B->A is dropped, A runs
            // before B, and both get the same mark.
            for (auto v : component)
            {
                result.loopMarks[(size_t) v] = loopNumber;

                for (auto p : keyPredecessors[(size_t) v])
                    if (inComponent.count (p) > 0)
                        droppedKeyEdges.insert ({ p, v });
            }

            ++loopNumber;
        }
    }

    // The final graph.
    Graph successors ((size_t) n);
    std::vector<int> inDegree ((size_t) n, 0);

    // Each successor entry must be matched by one count in inDegree, or a channel would be queued
    // too early or never.
    for (int i = 0; i < n; ++i)
    {
        for (auto p : audioPredecessors[(size_t) i])
        {
            successors[(size_t) p].push_back (i);
            ++inDegree[(size_t) i];
        }

        for (auto p : keyPredecessors[(size_t) i])
        {
            if (droppedKeyEdges.count ({ p, i }) == 0)
            {
                successors[(size_t) p].push_back (i);
                ++inDegree[(size_t) i];
            }
        }
    }

    // Levels (Kahn).
    std::vector<int> queue, level ((size_t) n, 0);
    std::vector<char> done ((size_t) n, 0);

    for (int i = 0; i < n; ++i)
        if (inDegree[(size_t) i] == 0)
            queue.push_back (i);

    for (size_t head = 0; head < queue.size(); ++head)
    {
        const auto v = queue[head];
        done[(size_t) v] = 1;

        for (auto w : successors[(size_t) v])
        {
            // The level is the longest path from a start. With A->C, A->B and B->C, C first gets 1
            // from A, then 2 from B, and it is queued only after both, when its level is final.
            level[(size_t) w] = std::max (level[(size_t) w], level[(size_t) v] + 1);

            if (--inDegree[(size_t) w] == 0)
                queue.push_back (w);
        }
    }

    // The ranges below need equal levels side by side; ties keep their queue order.
    std::stable_sort (queue.begin(), queue.end(),
                      [&] (int a, int b) { return level[(size_t) a] < level[(size_t) b]; });

    for (size_t k = 0; k < queue.size(); ++k)
    {
        const auto position = (std::int32_t) result.order.size();

        // Ranges are half open: levels 0, 0, 1 give (0, 2) and (2, 3).
        if (k == 0 || level[(size_t) queue[k]] != level[(size_t) queue[k - 1]])
            result.levels.push_back ({ position, position + 1 });
        else
            ++result.levels.back().second;

        result.order.push_back (queue[k]);
    }

    // Channels caught in audio loops, and everything downstream of them.
    std::vector<int> loopChannels;
    std::vector<char> inLoop ((size_t) n, 0);

    for (int i = 0; i < n; ++i)
    {
        // A channel never taken from the queue lies on a loop or waits, directly or not, for one
        // that does.
        if (! done[(size_t) i])
        {
            loopChannels.push_back (i);
            inLoop[(size_t) i] = 1;
        }
    }

    if (loopChannels.empty())
        return result;

    juce::String text;
    text << (int) loopChannels.size() << " channels in a loop; first ones: ";

    for (size_t k = 0; k < std::min<size_t> (loopChannels.size(), 6); ++k)
    {
        const auto v = loopChannels[k];
        auto& c = channels[(size_t) v];
        auto& d = decoded[(size_t) v];

        text << "[type " << c.type << " idx " << c.index << " in " << c.inputId << " out " << c.outputId
             << " inBus " << d.inBus << " outBus " << d.outBus << " keys";

        for (auto key : c.keys)
            text << " " << key;

        text << " feeds";

        // Only successors that are also unsorted are listed, which lets the text be followed
        // around the loop.
        for (auto w : successors[(size_t) v])
            if (! done[(size_t) w])
                text << " " << channels[(size_t) w].type << "/" << channels[(size_t) w].index;

        text << "] ";
    }

    result.loopText = text;

    // Place the loop channels: components in dependency depth, lone channels of a depth
    // together, the members of a real loop one after another.
    ComponentFinder finder (successors, inLoop);
    const auto& components = finder.components;
    const auto count = (int) components.size();
    std::vector<int> componentOf ((size_t) n, -1), depth ((size_t) count, 0);

    for (int k = 0; k < count; ++k)
        for (auto v : components[(size_t) k])
            componentOf[(size_t) v] = k;

    // Going backwards through the emission order makes depth[k] final before it is passed on to
    // the components that k feeds.
    for (int k = count - 1; k >= 0; --k)
        for (auto v : components[(size_t) k])
            for (auto w : successors[(size_t) v])
                if (inLoop[(size_t) w] && componentOf[(size_t) w] != k)
                    depth[(size_t) componentOf[(size_t) w]] = std::max (depth[(size_t) componentOf[(size_t) w]],
                                                                      depth[(size_t) k] + 1);

    // The early return above guarantees at least one component, so there is a largest depth to
    // read.
    const auto deepest = *std::max_element (depth.begin(), depth.end());

    // Each call adds one level, so the positions passed together must not depend on each other.
    // Empty lists add no level.
    auto appendRange = [&result] (const std::vector<int>& positions)
    {
        if (positions.empty())
            return;

        const auto begin = (std::int32_t) result.order.size();
        result.order.insert (result.order.end(), positions.begin(), positions.end());
        result.levels.push_back ({ begin, (std::int32_t) result.order.size() });
    };

    auto isGroup = [&channels] (int v) { return channels[(size_t) v].type == groupType; };

    for (int dep = 0; dep <= deepest; ++dep)
    {
        std::vector<int> singles, singleGroups;

        // Lone channels of equal depth have no edges between them and can share a level. Groups
        // get a second level of their own after the others.
        for (int k = count - 1; k >= 0; --k)
        {
            if (depth[(size_t) k] != dep || components[(size_t) k].size() != 1)
                continue;

            const auto v = components[(size_t) k].front();
            (isGroup (v) ? singleGroups : singles).push_back (v);
        }

        appendRange (singles);
        appendRange (singleGroups);

        for (int k = count - 1; k >= 0; --k)
        {
            if (depth[(size_t) k] != dep || components[(size_t) k].size() < 2)
                continue;

            // Works on a copy, sorted by registration position with Groups moved last: 2 (a
            // Group), 4 and 7 become 4, 7, 2.
            auto memberList = components[(size_t) k];
            std::sort (memberList.begin(), memberList.end());
            std::stable_partition (memberList.begin(), memberList.end(), [&] (int v) { return ! isGroup (v); });

            // Members of a loop depend on each other, so each gets a level of its own. At least
            // one of them necessarily runs before a channel it depends on.
            for (auto v : memberList)
                appendRange ({ v });
        }
    }

    return result;
}

} // namespace ondrel
