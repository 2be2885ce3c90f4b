#pragma once

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

//==============================================================================
/**
    What the VU meter's editor reads of the metering insert: per channel the level in dB
    relative to the calibration level and the peak lamp. The meter publishes them in
    meterValues (left and right levels, then left and right lamps, 1 lit and 0 dark), each
    written whole by the audio thread, so these reads need no lock. Message thread.
*/
class VuMeterEffect : public InsertEffect
{
public:
    /** The level of channel (channel AND 1) in dB relative to the calibration level. */
    virtual float levelDb (int channel) const = 0;

    /** Whether the peak lamp of channel (channel AND 1) is lit. */
    virtual bool peakLit (int channel) const = 0;
};

} // namespace ondrel
