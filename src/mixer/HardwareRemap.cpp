#include "mixer/HardwareRemap.h"

#include "engine/RoutingIds.h"

namespace ondrel
{
namespace
{
constexpr auto inputs = HardwareSetup::Direction::inputs;
constexpr auto outputs = HardwareSetup::Direction::outputs;

/** The moved hardware output id, or `lost`; other destinations unchanged. */
int moveOutput (const HardwareSetup& from, const HardwareSetup& to, int id, int lost)
{
    int index = 0;
    switch (decodeDestinationId (id, index))
    {
        case DestinationKind::outputChannel:
        {
            const int channel = HardwareSetup::mapChannel (from, to, index, outputs);
            return channel > 0 ? destinationIdForOutputChannel (channel) : lost;
        }

        case DestinationKind::outputPair:
        {
            const auto moved = HardwareSetup::mapPair (from, to, index, outputs);
            if (moved.pair > 0)
                return destinationIdForOutputPair (moved.pair);
            return moved.mono > 0 ? destinationIdForOutputChannel (moved.mono) : lost;
        }

        case DestinationKind::master:
        case DestinationKind::group:
        case DestinationKind::bus:
        case DestinationKind::none:
            break;
    }

    return id;
}
} // namespace

int remapInputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sourceId)
{
    int index = 0;
    switch (decodeSourceId (sourceId, index))
    {
        case SourceKind::inputChannel:
        {
            const int channel = HardwareSetup::mapChannel (from, to, index, inputs);
            return channel > 0 ? sourceIdForInputChannel (channel) : RoutingId::noInputSource;
        }

        case SourceKind::inputPair:
        {
            const auto moved = HardwareSetup::mapPair (from, to, index, inputs);
            if (moved.pair > 0)
                return sourceIdForInputPair (moved.pair);
            return moved.mono > 0 ? sourceIdForInputChannel (moved.mono) : RoutingId::noInputSource;
        }

        case SourceKind::none:
        case SourceKind::bus:
        case SourceKind::samplePads:
        case SourceKind::application:
        case SourceKind::player:
        case SourceKind::auxStrip:
            break;
    }

    return sourceId;
}

int remapOutputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId)
{
    return moveOutput (from, to, destinationId, RoutingId::noOutputDestination);
}

int remapExtraOutputAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId)
{
    if (destinationId == 0 || destinationId == RoutingId::noOutputDestination)
        return 0;

    return moveOutput (from, to, destinationId, 0);
}

int remapSendIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sendId)
{
    if (sendId < 2)
        return RoutingId::noSend;

    const int pair = sendOutputPairIndex (sendId);
    if (pair == 0)
        return sendId;

    const auto moved = HardwareSetup::mapPair (from, to, pair, outputs);
    return moved.pair > 0 ? sendIdForOutputPair (moved.pair) : RoutingId::noSend;
}

} // namespace ondrel
