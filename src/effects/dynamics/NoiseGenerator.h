#pragma once

#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    The effects' white-noise source: a 32-bit linear congruential generator
    (seed x 1664525 + 1013904223, wrapping) whose top 24 bits give a sample in -1 .. 1.
    It starts from 12345 at construction and after reset, so a reset effect repeats its
    noise exactly. One per effect instance; audio thread.
*/
struct NoiseGenerator
{
    static constexpr std::uint32_t startSeed = 12345u;

    std::uint32_t seed = startSeed;

    /** Back to the start seed. */
    void reset() noexcept { seed = startSeed; }

    /** Advances the seed and returns (seed >> 8) x 2^-23 - 1. */
    float next() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

} // namespace ondrel
