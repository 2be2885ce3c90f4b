#pragma once

#include "hardware/HardwareSetup.h"

namespace ondrel
{

//==============================================================================
/*
    Routing ids moved to the channel numbers that the same physical channels have after
    the hardware set-up changed from `from` to `to`. A hardware channel keeps its device
    and its position on it; a pair stays a pair while its two channels land as an odd
    channel and the next one, else it becomes the mono channel of its left channel. A
    channel or pair that would land beyond 999, which no routing id can name, is lost
    too. Ids that name no hardware port are returned unchanged. Any thread (pure).
*/

/** A strip input: hardware inputs move; a lost one becomes no input (17). */
int remapInputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sourceId);

/** A strip output: hardware outputs move; a lost one becomes no output (26). */
int remapOutputIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId);

/** An extra output: 0 stays 0; hardware outputs move, a lost one and no output (26) become 0. */
int remapExtraOutputAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int destinationId);

/** A send: a send to a hardware output pair moves while it lands as a pair, else it
    becomes no send (1); ids below 2 are no send; sends to buses stay. */
int remapSendIdAfterDeviceChange (const HardwareSetup& from, const HardwareSetup& to, int sendId);

} // namespace ondrel
