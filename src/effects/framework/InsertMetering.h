#pragma once

#include "effects/framework/InsertEffect.h"

#include <algorithm>

namespace ondrel
{

/** What measureAndProcessInsert found in an insert's output. */
struct InsertOutput
{
    float peakL = 0.0f, peakR = 0.0f;   ///< the largest |sample| of each channel
    bool finite = true;                 ///< whether every sample of both is finite

    float peak() const noexcept { return std::max (peakL, peakR); }
};

/** Runs one insert effect on a block through processWithKey and fills the effect's meter
    fields: input, output and key levels, the output peak holds and, every 480 samples,
    one point of the level and gain-reduction histories. Null keys mean no external key
    (the key history then shows the input). inputPeak is the largest |sample| of the
    input's two channels when the caller knows it (the output peak of the insert before
    on the same buffers), or negative to have it measured. Returns the output's peaks and
    whether it is finite, from one pass over each channel. Used for a channel's inserts and
    for the inner effects of an FX Chain. Audio thread. */
InsertOutput measureAndProcessInsert (InsertEffect& effect, float* left, float* right, const float* keyLeft,
                                      const float* keyRight, int numSamples, float inputPeak = -1.0f) noexcept;

} // namespace ondrel
