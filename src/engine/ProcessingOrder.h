#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ondrel
{

class EngineChannel;

//==============================================================================
/**
    What the processing order needs to know about one channel: its identity and the
    routing fields that create dependencies, read once from its EngineChannel.
*/
struct ChannelRouting
{
    std::int64_t identity = 0;   ///< the channel's address; part of the routing summary
    int type = 0;                ///< 0 Audio, 1 Instrument, 2 Aux, 3 Group, 4 Master
    int index = 1;
    int inputId = 0;             ///< SourceId
    int outputId = 1;            ///< DestinationId
    std::array<int, 7> extraOutputs {};    ///< DestinationIds, <= 0 unused
    std::array<int, 15> extraInputs {};    ///< SourceIds, 0 unused
    std::array<int, 8> sendIds {};         ///< SendTargetIds
    std::vector<int> keys;                 ///< side-chain key sources (SidechainSourceIds) in slot order

    /** Reads the routing fields of a channel (atomic loads) and collects its key sources. Message thread. */
    static ChannelRouting of (const EngineChannel& channel);
};

/** The side-chain key sources of a channel: its inserts' keys (main key and extra keys, then
    the additional key inputs and their extra sources), then the two filter followers. Message thread. */
std::vector<int> collectKeySources (const EngineChannel& channel);

//==============================================================================
/** A processing order computed from the routing of the non-Master channels. Positions are
    indexes into the list of non-Master channels in registration order. */
struct ProcessingOrder
{
    std::vector<int> order;                                      ///< positions, in processing order
    std::vector<std::pair<std::int32_t, std::int32_t>> levels;   ///< (begin, end) ranges of `order`
    std::vector<int> loopMarks;                                  ///< per position: its side-chain loop number, 0 none
    juce::String loopText;                                       ///< the channels caught in audio loops; empty when none
};

/** The routing summary: the identities of all channels (Masters included), then for each
    non-Master its routing, extra buses and Aux inputs, sends and keys. An unchanged summary
    means an unchanged order. Any thread (pure). */
std::vector<std::int64_t> routingSummary (const std::vector<std::int64_t>& allIdentities,
                                          const std::vector<ChannelRouting>& nonMasters);

/** Computes levels, side-chain loop breaking, loop placement and the loop description for
    the non-Master channels in registration order. Any thread (pure). */
ProcessingOrder computeProcessingOrder (const std::vector<ChannelRouting>& nonMasters);

} // namespace ondrel
