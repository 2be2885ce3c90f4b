#pragma once

#include "effects/framework/Biquad.h"

namespace ondrel
{

//==============================================================================
/**
    Runs 1 to 4 cascaded biquad sections over one or two sides in place, with the same
    arithmetic per section and sample as Biquad::processSample, so the results are those
    of running the sections one after another.

    left and right hold the sections of each side in cascade order (coefficients and
    state); right is unused when xr is null (mono). The states are updated. Where the
    processor has SSE2, both sides and all sections of a cascade of 1, 2 or 4 advance
    together as one wavefront (section k works on sample t − k while section 0 takes
    sample t), with coefficients and states held in registers across the block; 3 run
    as 2, then 1.

    Audio thread: no allocation, no lock.
*/
void runBiquadCascade (Biquad* const* left, Biquad* const* right, int numSections,
                       float* xl, float* xr, int numSamples) noexcept;

} // namespace ondrel
