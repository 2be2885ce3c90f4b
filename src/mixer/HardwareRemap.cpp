/*
 * Carries routing ids over to a changed hardware set-up. An id is decoded into a kind and an
 * index, `HardwareSetup` maps the index from the old layout to the new, and the result is encoded
 * again. The public functions differ mainly in which id stands for a lost port.
 */
#include "mixer/HardwareRemap.h"

#include "engine/RoutingIds.h"

namespace ondrel
{
namespace
{
constexpr auto inputs = HardwareSetup::Direction::inputs;
constexpr auto outputs = HardwareSetup::Direction::outputs;

using IdOf = int (*) (int) noexcept;

/** The highest channel or pair number a routing id can name; a higher one would read as
    an id of another range. */
constexpr int maxPortNumber = 999;

bool isNumberable (int n) noexcept
{
    // Zero and negative numbers fail as well, so a port without a new place counts as lost.
    return n >= 1 && n <= maxPortNumber;
}

/** Hardware channel or pair `index` moved to the new layout: its id through `monoId` or
    `pairId`, or `lost`. */
int movePort (const HardwareSetup& from, const HardwareSetup& to, bool isPair, int index,
              HardwareSetup::Direction direction, IdOf monoId, IdOf pairId, int lost)
{
    if (! isPair)
    {
        const int channel = HardwareSetup::mapChannel (from, to, index, direction);
        return isNumberable (channel) ? monoId (channel) : lost;
    }

    const auto moved = HardwareSetup::mapPair (from, to, index, direction);
    // A pair that stays a pair but lands beyond the limit is lost; it does not fall back to mono.
    if (moved.pair > 0)
        return isNumberable (moved.pair) ? pairId (moved.pair) : lost;

    // A pair whose channels land on 6 and 7 cannot be a pair, which starts on an odd channel, so
    // it becomes mono channel 6.
    return isNumberable (moved.mono) ? monoId (moved.mono) : lost;
}

/** The moved hardware output id, or `lost`; other destinations unchanged. */
int moveOutput (const HardwareSetup& from, const HardwareSetup& to, int id, int lost)
{
    int index = 0;
    const auto kind = decodeDestinationId (id, index);
    // Buses and other destinations leave here with their id untouched.
    if (kind != DestinationKind::outputChannel && kind != DestinationKind::outputPair)
        return id;

    return movePort (from, to, kind == DestinationKind::outputPair, index, outputs, destinationIdForOutputChannel,
                     destinationIdForOutputPair, lost);
}
} // namespace

int remapInputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sourceId)
{
    int index = 0;
    const auto kind = decodeSourceId (sourceId, index);
    if (kind != SourceKind::inputChannel && kind != SourceKind::inputPair)
        return sourceId;

    return movePort (from, to, kind == SourceKind::inputPair, index, inputs, sourceIdForInputChannel, sourceIdForInputPair,
                     RoutingId::noInputSource);
}

int remapOutputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId)
{
    return moveOutput (from, to, destinationId, RoutingId::noOutputDestination);
}

int remapExtraOutputAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId)
{
    // An extra output uses 0 for "none", so the strip output's "no output" id is turned into it.
    if (destinationId == 0 || destinationId == RoutingId::noOutputDestination)
        return 0;

    return moveOutput (from, to, destinationId, 0);
}

int remapSendIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sendId)
{
    if (sendId < 2)
        return RoutingId::noSend;

    const int pair = sendOutputPairIndex (sendId);
    // Index 0 means the send goes to no hardware pair, so it stays.
    if (pair == 0)
        return sendId;

    const auto moved = HardwareSetup::mapPair (from, to, pair, outputs);
    // Sends have no mono form here: a pair that splits up becomes no send, where a strip output
    // would keep its left channel.
    return isNumberable (moved.pair) ? sendIdForOutputPair (moved.pair) : RoutingId::noSend;
}

} // namespace ondrel
