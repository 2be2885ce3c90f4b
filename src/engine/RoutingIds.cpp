/*
 * Converts between plain int ids and (kind, index) pairs, and turns destination ids into text. The
 * encoders mirror the inline decoders: where a kind has two ranges, both sides must switch at the
 * same index, or an id reads back as something else. Display names start from the decoder and
 * prefer a user's or provider's name over a default. The file-local routing defaults and batch
 * depth are plain ints without locking, so their accessors belong on one thread.
 */
#include "engine/RoutingIds.h"

#include "engine/PortNames.h"
#include "core/Translation.h"

namespace ondrel
{

//==============================================================================
int busIndexOfSourceId (int id) noexcept
{
    int index = 0;
    // The decoder fills index for other kinds too, so the kind has to be tested: id 3 is input
    // channel 3 and gives 0 here, while 5005 gives bus 5.
    return decodeSourceId (id, index) == SourceKind::bus ? index : 0;
}

int auxIndexOfSourceId (int id) noexcept
{
    // The bare base 0x61000000 is left out because its index would be 0, the result that means
    // "not an Aux strip".
    return (id >= RoutingId::auxStripBase + 1 && id <= RoutingId::auxStripBase + 0xFFFF)
               ? id - RoutingId::auxStripBase
               : 0;
}

int busIndexOfDestinationId (int id) noexcept
{
    int index = 0;
    return decodeDestinationId (id, index) == DestinationKind::bus ? index : 0;
}

//==============================================================================
int sourceIdForInputChannel (int n) noexcept   { return n <= 8 ? n : 1000 + n; }
int sourceIdForInputPair (int n) noexcept      { return n <= 4 ? 8 + n : 2000 + n; }
int sourceIdForBus (int n) noexcept            { return n <= 4 ? 12 + n : 5000 + n; }
// The mask keeps the sum within 0x50000000..0x5FFFFFFF, the range decodeSourceId accepts, even if
// the key has higher bits set.
int sourceIdForApplication (int key) noexcept  { return RoutingId::applicationBase + (key & 0x0FFFFFFF); }
int sourceIdForAuxStrip (int n) noexcept       { return RoutingId::auxStripBase + (n & 0xFFFF); }

int encodeSourceId (SourceKind kind, int index) noexcept
{
    switch (kind)
    {
        case SourceKind::inputChannel:  return sourceIdForInputChannel (index);
        case SourceKind::inputPair:     return sourceIdForInputPair (index);
        case SourceKind::bus:           return sourceIdForBus (index);
        case SourceKind::samplePads:    return RoutingId::samplePadsSource;
        case SourceKind::application:   return sourceIdForApplication (index);
        case SourceKind::player:        return RoutingId::playerSource;
        case SourceKind::auxStrip:      return sourceIdForAuxStrip (index);
        case SourceKind::none:          break;
    }

    // 17 lies in no decoder range, so it reads back as none.
    return RoutingId::noInputSource;
}

// Index 1 and anything lower give 1; index 2 gives 9302, where the decoder's high range begins.
int destinationIdForMaster (int n) noexcept         { return n <= 1 ? 1 : 9300 + n; }
// Group 5 gives 14 and group 16 gives 25, just below the no-output id 26.
int destinationIdForGroup (int n) noexcept          { return n <= 4 ? 1 + n : 9 + n; }
int destinationIdForOutputChannel (int n) noexcept  { return n <= 4 ? 5 + n : 3000 + n; }
int destinationIdForOutputPair (int n) noexcept     { return n <= 4 ? 9 + n : 4000 + n; }
int destinationIdForBus (int n) noexcept            { return 7000 + n; }

int encodeDestinationId (DestinationKind kind, int index) noexcept
{
    switch (kind)
    {
        case DestinationKind::master:         return destinationIdForMaster (index);
        case DestinationKind::group:          return destinationIdForGroup (index);
        case DestinationKind::outputChannel:  return destinationIdForOutputChannel (index);
        case DestinationKind::outputPair:     return destinationIdForOutputPair (index);
        case DestinationKind::bus:            return destinationIdForBus (index);
        case DestinationKind::none:           break;
    }

    return RoutingId::noOutputDestination;
}

// Id 1 means no send, so bus 1 starts at 2; bus 8 gives 9 and bus 9 gives 6009.
int sendIdForBus (int n) noexcept         { return n <= 8 ? 1 + n : 6000 + n; }
int sendIdForOutputPair (int n) noexcept  { return n <= 2 ? 9 + n : 8000 + n; }

//==============================================================================
namespace
{
    int defaultMasterOut = 10;
    int batchDepth = 0;
    int stripWidth = 100;
}

int& defaultMasterOutput() noexcept     { return defaultMasterOut; }
int& routingBatchDepth() noexcept       { return batchDepth; }
void endRoutingBatch() noexcept         { --batchDepth; }
// A depth instead of a flag lets batches nest: after two increments, one endRoutingBatch() still
// leaves a batch open.
bool isInRoutingBatch() noexcept        { return batchDepth > 0; }
int defaultStripWidth() noexcept        { return stripWidth; }
void setDefaultStripWidth (int pixels) noexcept { stripWidth = juce::jlimit (52, 180, pixels); }

juce::String stripIdText (int channelType, int index)
{
    return juce::String (channelType) + ":" + juce::String (index);
}

juce::String destinationDisplayName (int id)
{
    int index = 0;

    switch (decodeDestinationId (id, index))
    {
        case DestinationKind::master:
        {
            const int n = juce::jmax (1, index);

            if (auto& provider = masterNameProvider())
            {
                auto name = provider (n);

                if (name.isNotEmpty())
                    return name;
            }

            // Reached without a provider or when it returns an empty name. Id 9302 shows as
            // "Master 2"; an id outside the table decodes as index 1 and shows as plain "Master".
            return n == 1 ? translate ("Master") : translate ("Master {1}", juce::String (n));
        }

        case DestinationKind::group:
        {
            auto name = userPortName (IoNames::group, index);
            return name.isNotEmpty() ? name : "Group " + juce::String (index);
        }

        case DestinationKind::outputChannel:
        {
            auto name = userPortName (IoNames::outputChannel, index);
            return name.isNotEmpty() ? name : portDisplayName (IoNames::outputChannel, index);
        }

        case DestinationKind::outputPair:
        {
            auto name = userPortName (IoNames::outputPair, index);
            return name.isNotEmpty() ? name : portDisplayName (IoNames::outputPair, index);
        }

        case DestinationKind::bus:
            return busDisplayName (index);

        case DestinationKind::none:
            break;
    }

    return "- None -";
}

} // namespace ondrel
