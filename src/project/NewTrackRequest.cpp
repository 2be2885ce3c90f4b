/*
 * Moves a routing id along by n ports: the id is decoded into a kind and an index counted from 1,
 * n is added to the index, and the sum is encoded again. Kinds without a run of ports come back
 * unchanged, and a sum past the limit becomes the none id rather than wrapping.
 */
#include "project/NewTrackRequest.h"

#include "engine/RoutingIds.h"

namespace ondrel
{

int offsetInputId (int id, int n, bool ascending, int hardwareInputs) noexcept
{
    if (! ascending || n == 0)
        return id;

    int index = 0;
    switch (decodeSourceId (id, index))
    {
        case SourceKind::inputChannel:
            index += n;
            return index > hardwareInputs ? RoutingId::noInputSource : sourceIdForInputChannel (index);

        case SourceKind::inputPair:
            index += n;
            // Integer division counts whole pairs: with 5 inputs there are 2, so pair 2 moved by n
            // = 1 gives 3 and ends as no input.
            return index > hardwareInputs / 2 ? RoutingId::noInputSource : sourceIdForInputPair (index);

        case SourceKind::none:
        case SourceKind::bus:
        case SourceKind::samplePads:
        case SourceKind::application:
        case SourceKind::player:
        case SourceKind::auxStrip:
        default:
            return id;
    }
}

int offsetOutputId (int id, int n, bool ascending, int hardwareOutputs) noexcept
{
    if (! ascending || n == 0)
        return id;

    int index = 0;
    switch (decodeDestinationId (id, index))
    {
        case DestinationKind::group:
            index += n;
            // The group limit is fixed, whatever the hardware: group 15 with n = 1 gives 16, with
            // n = 2 none.
            return index > 16 ? RoutingId::noOutputDestination : destinationIdForGroup (index);

        case DestinationKind::outputChannel:
            index += n;
            return index > hardwareOutputs ? RoutingId::noOutputDestination : destinationIdForOutputChannel (index);

        case DestinationKind::outputPair:
            index += n;
            return index > hardwareOutputs / 2 ? RoutingId::noOutputDestination : destinationIdForOutputPair (index);

        case DestinationKind::master:
        case DestinationKind::bus:
        case DestinationKind::none:
        default:
            return id;
    }
}

} // namespace ondrel
