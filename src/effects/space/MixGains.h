#pragma once

#include <cmath>

namespace ondrel
{

//==============================================================================
/** The gains of a wet/dry mix. */
struct MixGains
{
    float dry = 1.0f;
    float wet = 0.0f;

    /** The equal-power mix of a 0..100 % "Mix": angle = mix x 0.01 x pi / 2, dry = cos, wet = sin.
        0 % gives exactly dry 1 and wet 0. Any thread. */
    static MixGains equalPower (float mixPercent) noexcept
    {
        const float angle = mixPercent * 0.01f * 1.5707964f;
        return { std::cos (angle), std::sin (angle) };
    }
};

} // namespace ondrel
