#pragma once

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

//==============================================================================
/**
    What the Channel Strip effect's editor reads of the effect beyond the InsertEffect
    base: the two reductions of its meters, the output level and the EQ module's
    parameters for the response curve.

    The editor reads these on the message thread while the audio thread runs the effect;
    every value comes from an atomic (relaxed loads), so a read never tears.
*/
class StripGEffect : public InsertEffect
{
public:
    /** The gain reduction (dB, 0 or below) of the Gate or the Expander, whichever the
        "Exp Mode" runs. */
    virtual float dynamicsReductionDb() const noexcept = 0;

    /** The gain reduction (dB, 0 or below) of the Compressor. */
    virtual float compressorReductionDb() const noexcept = 0;

    /** The output peak of the last block, dBFS, -100 for silence. */
    virtual float outputLevelDb() const noexcept = 0;

    /** Parameter i of the EQ module (of the Dynamic EQ while that runs in its place);
        0 for an index the EQ does not have. */
    virtual float eqParamValue (int i) const noexcept = 0;
};

} // namespace ondrel
