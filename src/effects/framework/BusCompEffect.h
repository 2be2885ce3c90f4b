#pragma once

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

//==============================================================================
/**
    What the bus compressor's editor reads: the gain reduction for its needle and the
    level of the timed fade. The effect publishes both in meterValues (the reduction in
    the first, the fade level in the second), each written whole by the audio thread, so
    these reads need no lock. Message thread.
*/
class BusCompEffect : public InsertEffect
{
public:
    /** The current gain reduction as a negative number of dB (0 without reduction). */
    virtual float gainReductionDb() const = 0;

    /** The current fade level, 0 (faded out) .. 1. */
    virtual float fadeLevel() const = 0;
};

} // namespace ondrel
