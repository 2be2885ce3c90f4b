#pragma once

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

/** Runs one insert effect on a block through processWithKey and fills the effect's meter
    fields: input, output and key levels, the output peak holds and, every 480 samples,
    one point of the level and gain-reduction histories. Null keys mean no external key
    (the key history then shows the input). Used for a channel's inserts and for the
    inner effects of an FX Chain. Audio thread. */
void measureAndProcessInsert (InsertEffect& effect, float* left, float* right,
                              const float* keyLeft, const float* keyRight, int numSamples) noexcept;

} // namespace ondrel
