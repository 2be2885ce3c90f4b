#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ondrel
{

//==============================================================================
/*
    Routing ids: every input source, output destination and send target of a strip is
    one plain int. The numbers are stored in strip settings, scenes, projects, templates
    and channel presets, so they never change. Each kind has a compact low range for the
    first few ports and a high range for the rest; both decode to the same kind and the
    index continues where the low range ends.

    Decoders and encoders are pure functions: no allocation, no shared state, any thread
    (the audio thread included).
*/

/** What a SourceId names. The numbers are those the decoders have always returned. */
enum class SourceKind : int
{
    none           = 0,  ///< no input
    inputChannel   = 1,  ///< hardware input channel (mono), index 1..999
    inputPair      = 2,  ///< hardware input pair n = channels 2n-1 and 2n, index 1..999
    bus            = 3,  ///< bus, index 1..999
    samplePads     = 4,  ///< the Sample Pads, index 0
    application    = 5,  ///< a captured application, index = its 28-bit capture key
    player         = 6,  ///< the Player, index 0
    auxStrip       = 7   ///< the output of an Aux strip, index 1..65535
};

/** What a DestinationId names. */
enum class DestinationKind : int
{
    master         = 0,  ///< Master bus, index 1..32 (also every id outside the table)
    group          = 1,  ///< Group, index 1..16
    outputChannel  = 2,  ///< hardware output channel (mono), index 1..999
    outputPair     = 3,  ///< hardware output pair, index 1..999
    bus            = 4,  ///< bus, index 1..999
    none           = 5   ///< no output
};

//==============================================================================
/** Fixed ids. */
namespace RoutingId
{
    constexpr int noInputSource       = 17;          ///< what the input pickers store for "no input"
    constexpr int samplePadsSource    = 9001;
    constexpr int playerSource        = 9002;
    constexpr int applicationBase     = 0x50000000;  ///< + capture key (28 bits)
    constexpr int auxStripBase        = 0x61000000;  ///< + Aux strip index (1..65535)
    constexpr int noOutputDestination = 26;
    constexpr int noSend              = 1;
    constexpr int firstSumBus         = 257;         ///< buses above 256 are channel-stack sums
}

//==============================================================================
/** Decodes a source id: sets index to 0, then to the port/bus/strip index or key. Any thread. */
inline SourceKind decodeSourceId (int id, int& index) noexcept;

/** The bus number of a bus source id, else 0. Any thread. */
int busIndexOfSourceId (int id) noexcept;

/** The Aux strip index of an Aux-output source id (0x61000001..0x6100FFFF), else 0. Any thread. */
int auxIndexOfSourceId (int id) noexcept;

/** Decodes a destination id: sets index to 0, then as the table says; an id outside the
    table decodes as Master 1. Any thread. */
inline DestinationKind decodeDestinationId (int id, int& index) noexcept;

/** The bus number of a bus destination id, else 0. Any thread. */
int busIndexOfDestinationId (int id) noexcept;

/** The bus number (1..999) of a send to a bus; 0 for no send and for sends to a hardware
    output pair. Any thread. */
inline int decodeSendId (int id) noexcept;

/** The hardware output pair (1..999) of a send to a pair (10..11, 8003..8999), else 0. Any thread. */
inline int sendOutputPairIndex (int id) noexcept;

//==============================================================================
/** Source id of hardware input channel n (n >= 1). Any thread. */
int sourceIdForInputChannel (int n) noexcept;
/** Source id of hardware input pair n (n >= 1). Any thread. */
int sourceIdForInputPair (int n) noexcept;
/** Source id of bus n (n >= 1). Any thread. */
int sourceIdForBus (int n) noexcept;
/** Source id of the captured application with this capture key (0..0x0FFFFFFF). Any thread. */
int sourceIdForApplication (int key) noexcept;
/** Source id of the output of Aux strip n (1..65535). Any thread. */
int sourceIdForAuxStrip (int n) noexcept;

/** Source id of (kind, index); none, samplePads and player ignore the index. Any thread. */
int encodeSourceId (SourceKind kind, int index) noexcept;

/** Destination id of Master bus n (1..32). Any thread. */
int destinationIdForMaster (int n) noexcept;
/** Destination id of Group n (1..16). Any thread. */
int destinationIdForGroup (int n) noexcept;
/** Destination id of hardware output channel n (n >= 1). Any thread. */
int destinationIdForOutputChannel (int n) noexcept;
/** Destination id of hardware output pair n (n >= 1). Any thread. */
int destinationIdForOutputPair (int n) noexcept;
/** Destination id of bus n (n >= 1). Any thread. */
int destinationIdForBus (int n) noexcept;

/** Destination id of (kind, index); none ignores the index. Any thread. */
int encodeDestinationId (DestinationKind kind, int index) noexcept;

/** Send target id of a send to bus n (n >= 1). Any thread. */
int sendIdForBus (int n) noexcept;
/** Send target id of a send to hardware output pair n (n >= 1). Any thread. */
int sendIdForOutputPair (int n) noexcept;

//==============================================================================
/** The process-wide default output of the Master strip (10 = hardware output pair 1 at
    start). Message thread. */
int& defaultMasterOutput() noexcept;

/** The display name of a destination id (Master names through the master-name provider,
    user port names, default port and bus names, "- None -"). Message thread. */
juce::String destinationDisplayName (int id);

/** A strip's id text: channel type number, ":" and index, such as "4:1" for Master 1. */
juce::String stripIdText (int channelType, int index);

/** Routing batch depth (0 at start). Callers increment it before changing the routing of
    many strips and pair each increment with one endRoutingBatch(). Message thread. */
int& routingBatchDepth() noexcept;

/** Ends one routing batch (decrements the depth). Message thread. */
void endRoutingBatch() noexcept;

/** True while a routing batch is open (depth above 0). Message thread. */
bool isInRoutingBatch() noexcept;

/** Default strip width in pixels (100 at start, always 52..180). Message thread. */
int defaultStripWidth() noexcept;

/** Sets the default strip width, clamped to 52..180. Message thread. */
void setDefaultStripWidth (int pixels) noexcept;

//==============================================================================
// The decoders are inline: the audio thread decodes ids for every channel of every block.

inline SourceKind decodeSourceId (int id, int& index) noexcept
{
    index = 0;

    if (id >= 1 && id <= 8)         { index = id;         return SourceKind::inputChannel; }
    if (id >= 1009 && id <= 1999)   { index = id - 1000;  return SourceKind::inputChannel; }
    if (id >= 9 && id <= 12)        { index = id - 8;     return SourceKind::inputPair; }
    if (id >= 2005 && id <= 2999)   { index = id - 2000;  return SourceKind::inputPair; }
    if (id >= 13 && id <= 16)       { index = id - 12;    return SourceKind::bus; }
    if (id >= 5005 && id <= 5999)   { index = id - 5000;  return SourceKind::bus; }
    if (id == RoutingId::samplePadsSource)                return SourceKind::samplePads;
    if (id == RoutingId::playerSource)                    return SourceKind::player;

    if (id >= RoutingId::applicationBase && id <= 0x5FFFFFFF)
    {
        index = id - RoutingId::applicationBase;
        return SourceKind::application;
    }

    if (id >= RoutingId::auxStripBase + 1 && id <= RoutingId::auxStripBase + 0xFFFF)
    {
        index = id - RoutingId::auxStripBase;
        return SourceKind::auxStrip;
    }

    return SourceKind::none;
}

inline DestinationKind decodeDestinationId (int id, int& index) noexcept
{
    index = 0;

    if (id == 1)                    { index = 1;          return DestinationKind::master; }
    if (id >= 9302 && id <= 9332)   { index = id - 9300;  return DestinationKind::master; }
    if (id >= 2 && id <= 5)         { index = id - 1;     return DestinationKind::group; }
    if (id >= 14 && id <= 25)       { index = id - 9;     return DestinationKind::group; }
    if (id >= 6 && id <= 9)         { index = id - 5;     return DestinationKind::outputChannel; }
    if (id >= 3005 && id <= 3999)   { index = id - 3000;  return DestinationKind::outputChannel; }
    if (id >= 10 && id <= 13)       { index = id - 9;     return DestinationKind::outputPair; }
    if (id >= 4005 && id <= 4999)   { index = id - 4000;  return DestinationKind::outputPair; }
    if (id >= 7001 && id <= 7999)   { index = id - 7000;  return DestinationKind::bus; }
    if (id == RoutingId::noOutputDestination)             return DestinationKind::none;

    // A damaged or out-of-range output id plays into the first Master bus.
    index = 1;
    return DestinationKind::master;
}

inline int decodeSendId (int id) noexcept
{
    if (id >= 2 && id <= 9)         return id - 1;
    if (id >= 6009 && id <= 6999)   return id - 6000;
    return 0;
}

inline int sendOutputPairIndex (int id) noexcept
{
    if (id >= 10 && id <= 11)       return id - 9;
    if (id >= 8003 && id <= 8999)   return id - 8000;
    return 0;
}

} // namespace ondrel
