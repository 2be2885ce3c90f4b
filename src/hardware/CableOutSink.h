#pragma once

#include "hardware/SinkTap.h"

#include <juce_core/juce_core.h>

namespace ondrel::CableOut
{

//==============================================================================
/**
    The face of an Output Router through which its editor and the extra output devices
    reach its two destinations (numbered 0 and 1; an index outside is clamped). Names are
    set and read on the message thread only.
*/
class Sink
{
public:
    virtual ~Sink() = default;

    /** A copy of the device name of destination i; empty for none. Message thread. */
    virtual juce::String destinationName (int i) const = 0;

    /** Chooses the device of destination i by name (empty = none) and attaches its tap;
        answers whether the device is open (true for the empty name). The same name again
        changes nothing while its device is open, and retries otherwise. Message thread. */
    virtual bool setDestination (int i, const juce::String& name) = 0;

    /** True when destination i's tap has a device and that device is open. Message thread. */
    virtual bool isDestinationOpen (int i) const = 0;

    /** The tap of destination i (destination 0 for a negative index). */
    virtual SinkTap& destinationTap (int i) = 0;
};

} // namespace ondrel::CableOut
