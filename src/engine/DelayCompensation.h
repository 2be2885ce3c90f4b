#pragma once

#include <array>
#include <vector>

namespace ondrel
{

class EngineChannel;

//==============================================================================
/** What delay compensation needs of one channel, read once from its EngineChannel. */
struct PdcChannel
{
    int type = 0;          ///< 0 Audio, 1 Instrument, 2 Aux, 3 Group, 4 Master
    int index = 1;
    int inputId = 0;       ///< SourceId
    int outputId = 1;      ///< DestinationId
    std::array<int, 7> extraOutputs {};
    std::array<int, 8> sendIds {};
    std::array<float, 8> sendGains {};
    std::array<bool, 8> sendOff {};
    int ownLatency = 0;    ///< samples: latencies of the unbypassed inserts
    bool mute = false;

    /** Reads a channel's fields (atomic loads) and sums its inserts' latencies. Message thread. */
    static PdcChannel of (const EngineChannel& channel);
};

/** The delays of one channel, in samples. */
struct PdcDelays
{
    int latency = 0;                 ///< the channel's own latency
    int inputDelay = 0;              ///< 0..32767
    int outputDelay = 0;             ///< 0..8191
    std::array<int, 8> sendDelays {};///< 0..4095 each

    bool operator== (const PdcDelays& other) const noexcept
    {
        return latency == other.latency && inputDelay == other.inputDelay
            && outputDelay == other.outputDelay && sendDelays == other.sendDelays;
    }
};

/** The delays that line up every channel's paths with its slowest one and all unmuted
    live channels with each other; all delays 0 when `enabled` is false. One entry per
    channel, in the given (registration) order. Any thread (pure). */
std::vector<PdcDelays> computeDelayCompensation (const std::vector<PdcChannel>& channels, bool enabled);

/** Stores delays into a channel: each field with one atomic exchange, only when it differs. Message thread. */
void storeDelays (EngineChannel& channel, const PdcDelays& delays) noexcept;

} // namespace ondrel
