/*
 * Works out how long to delay each channel's input, main output and sends so that parallel paths
 * through the routing graph line up. PdcChannel::of copies a channel's atomics into a plain
 * snapshot, and computeDelayCompensation runs DownstreamWalk over those snapshots to find the
 * latency after each channel. Channels that are not live are aligned inside the walk, live ones
 * afterwards against the slowest live path. storeDelays then writes a result back to the channel's
 * atomics.
 */
#include "engine/DelayCompensation.h"

#include "effects/framework/InsertEffect.h"
#include "engine/EngineChannel.h"
#include "engine/RoutingIds.h"

#include <algorithm>

namespace ondrel
{

namespace
{

constexpr int groupType = 3;

bool feedsExtraOutputs (int type) noexcept
{
    return type >= 0 && type <= 2;
}

// Only types 0 to 2 can be live, and only while their input id decodes to an input channel or
// pair.
bool isLive (const PdcChannel& c) noexcept
{
    if (! feedsExtraOutputs (c.type))
        return false;

    int index = 0;
    const auto kind = decodeSourceId (c.inputId, index);
    return kind == SourceKind::inputChannel || kind == SourceKind::inputPair;
}

bool isValidSend (const PdcChannel& c, size_t k) noexcept
{
    return c.sendIds[k] > 1 && ! c.sendOff[k] && c.sendGains[k] > 0.0f;
}

// Sends with these ids lead to no further channel, so callers count zero latency after them.
bool isOutputPairSend (int id) noexcept
{
    return (id >= 10 && id <= 11) || (id >= 8003 && id <= 8999);
}

int clampDelay (int value, int limit) noexcept
{
    return juce::jlimit (0, limit, value);
}

/** The depth-first walk of downstream latency over one snapshot. */
class DownstreamWalk
{
public:
    // Keeps a reference to the vector, which must outlive the walk and keep its size and order,
    // since all results are indexed by channel position.
    explicit DownstreamWalk (const std::vector<PdcChannel>& channelsToUse)
        : channels (channelsToUse),
          state (channelsToUse.size(), unvisited),
          downstream (channelsToUse.size(), 0),
          mainDelay (channelsToUse.size(), 0),
          sendDelay (channelsToUse.size())
    {
    }

    /** The largest downstream latency of the channels that read bus b (main input only). */
    int largestOverReaders (int bus)
    {
        int largest = 0;

        for (size_t i = 0; i < channels.size(); ++i)
            if (busIndexOfSourceId (channels[i].inputId) == bus)
                largest = std::max (largest, latencyAfter (i));

        return largest;
    }

    int largestOverGroup (int group)
    {
        int largest = 0;

        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].type == groupType && channels[i].index == group)
                largest = std::max (largest, latencyAfter (i));

        return largest;
    }

    /** D(c): the latency from the channel's input to the end of the graph. */
    int latencyAfter (size_t c)
    {
        // Each channel is worked out once; later calls, including those from
        // computeDelayCompensation, get the stored value.
        if (state[c] == finished)
            return downstream[c];

        if (state[c] == inProgress)
            return 0;   // a routing loop adds nothing further

        state[c] = inProgress;
        auto& ch = channels[c];
        int r = 0;
        int index = 0;

        switch (decodeDestinationId (ch.outputId, index))
        {
            case DestinationKind::bus:   r = largestOverReaders (index); break;
            case DestinationKind::group: r = largestOverGroup (index); break;
            default: break;
        }

        if (feedsExtraOutputs (ch.type))
        {
            // Extra outputs can raise r but get no delay of their own; they share the one computed
            // for the main output.
            for (auto e : ch.extraOutputs)
            {
                if ((e >= 9302 && e <= 9332) || e == 26)
                    continue;

                // The id ranges map to groups 1 to 4, groups 5 to 16 and buses 1 to 256; id 14,
                // for example, is group 5.
                if (e >= 2 && e <= 5)
                    r = std::max (r, largestOverGroup (e - 1));
                else if (e >= 14 && e <= 25)
                    r = std::max (r, largestOverGroup (e - 9));
                else if (e >= 7001 && e <= 7256)
                    r = std::max (r, largestOverReaders (e - 7000));
            }
        }

        auto g = r;
        sendDelay[c].fill (0);

        if (! isLive (ch))
        {
            // -1 marks a slot without a usable send, while 0 is a real send with no latency after
            // it, which still has to wait for the slowest path.
            std::array<int, 8> s;
            s.fill (-1);

            for (size_t k = 0; k < s.size(); ++k)
            {
                if (! isValidSend (ch, k))
                    continue;

                if (auto bus = decodeSendId (ch.sendIds[k]); bus >= 1)
                    s[k] = largestOverReaders (bus);
                else if (isOutputPairSend (ch.sendIds[k]))
                    s[k] = 0;

                g = std::max (g, s[k]);
            }

            // With 100 samples after the main output and 300 after a send, g is 300: the main
            // output waits 200 and that send 0.
            mainDelay[c] = g - r;

            for (size_t k = 0; k < s.size(); ++k)
                sendDelay[c][k] = s[k] >= 0 ? g - s[k] : 0;
        }

        // g already includes the slowest send, so channels upstream see the latency of this
        // channel after alignment. For a live channel g is the output latency alone.
        downstream[c] = ch.ownLatency + g;
        state[c] = finished;
        return downstream[c];
    }

    const std::vector<PdcChannel>& channels;
    enum State : char { unvisited, inProgress, finished };
    std::vector<char> state;
    std::vector<int> downstream, mainDelay;
    std::vector<std::array<int, 8>> sendDelay;
};

} // namespace

//==============================================================================
PdcChannel PdcChannel::of (const EngineChannel& channel)
{
    PdcChannel c;
    c.type = channel.type.load();
    c.index = channel.index.load();
    c.inputId = channel.inputId.load();
    c.outputId = channel.outputId.load();
    c.mute = channel.mute.load();

    for (size_t k = 0; k < c.extraOutputs.size(); ++k)
        c.extraOutputs[k] = channel.extraOutputs[k].load();

    for (size_t k = 0; k < c.sendIds.size(); ++k)
    {
        c.sendIds[k] = channel.sendIds[k].load();
        c.sendGains[k] = channel.sendGains[k].load();
        c.sendOff[k] = channel.sendOff[k].load();
    }

    // Empty and bypassed insert slots add no latency.
    for (size_t k = 0; k < channel.inserts.size(); ++k)
        if (auto* effect = channel.inserts[k].load(); effect != nullptr && ! channel.insertBypass[k].load())
            c.ownLatency += effect->latencySamples();

    return c;
}

std::vector<PdcDelays> computeDelayCompensation (const std::vector<PdcChannel>& channels, bool enabled)
{
    DownstreamWalk walk (channels);

    // Finishes every channel first, because downstream and mainDelay are read directly below.
    for (size_t c = 0; c < channels.size(); ++c)
        walk.latencyAfter (c);

    // Live channels: every path (main output, extra outputs, each send) is lined up on the slowest.
    std::vector<int> total (channels.size(), 0);
    std::vector<std::array<int, 8>> sendTotal (channels.size());
    int slowestLive = 0;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& ch = channels[c];
        sendTotal[c].fill (-1);

        if (! isLive (ch))
            continue;

        // downstream leaves out a live channel's sends, so they are added here. With own latency
        // 64, 100 after the output and 300 after a send, the totals are 164 and 364, and total
        // becomes 364.
        total[c] = walk.downstream[c];

        for (size_t k = 0; k < 8; ++k)
        {
            if (! isValidSend (ch, k))
                continue;

            if (auto bus = decodeSendId (ch.sendIds[k]); bus >= 1)
                sendTotal[c][k] = ch.ownLatency + walk.largestOverReaders (bus);
            else if (isOutputPairSend (ch.sendIds[k]))
                sendTotal[c][k] = ch.ownLatency;

            total[c] = std::max (total[c], sendTotal[c][k]);
        }

        // A muted channel does not hold back the others. Its own total may then exceed
        // slowestLive, and the negative input delay is clamped to 0.
        if (! ch.mute)
            slowestLive = std::max (slowestLive, total[c]);
    }

    std::vector<PdcDelays> result (channels.size());

    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& out = result[c];
        out.latency = channels[c].ownLatency;

        // When compensation is off, only the latency is filled in.
        if (! enabled)
            continue;

        if (isLive (channels[c]))
        {
            // The input delay lines the channel up with other live channels, the output and send
            // delays line up its own paths. With slowestLive 500, total 364 and downstream 164,
            // they are 136 for the input and 200 for the output. A difference above a limit is
            // compensated only up to that limit.
            out.inputDelay = clampDelay (slowestLive - total[c], 32767);
            out.outputDelay = clampDelay (total[c] - walk.downstream[c], 8191);

            for (size_t k = 0; k < 8; ++k)
                out.sendDelays[k] = sendTotal[c][k] >= 0 ? clampDelay (total[c] - sendTotal[c][k], 4095) : 0;
        }
        else
        {
            out.outputDelay = clampDelay (walk.mainDelay[c], 8191);

            for (size_t k = 0; k < 8; ++k)
                out.sendDelays[k] = clampDelay (walk.sendDelay[c][k], 4095);
        }
    }

    return result;
}

void storeDelays (EngineChannel& channel, const PdcDelays& delays) noexcept
{
    // Writes only when the value differs, so repeating the same result leaves the channel's
    // atomics untouched.
    auto store = [] (std::atomic<std::int32_t>& field, int value)
    {
        if (field.load() != value)
            field.exchange (value);
    };

    store (channel.latency, delays.latency);
    store (channel.inputDelay, delays.inputDelay);
    store (channel.outputDelay, delays.outputDelay);

    for (size_t k = 0; k < delays.sendDelays.size(); ++k)
        store (channel.sendDelays[k], delays.sendDelays[k]);
}

} // namespace ondrel
