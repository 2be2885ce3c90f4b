#pragma once

namespace ondrel
{

//==============================================================================
/** One second-order section of a stereo cascade: normalised single-precision coefficients
    and the transposed-direct-form-II state {z1, z2} of each channel. */
struct CascadeStage
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float* zLeft = nullptr;    ///< {z1, z2} of the left channel
    float* zRight = nullptr;   ///< {z1, z2} of the right channel
};

constexpr int maxCascadeStages = 16;

/** The loop shapes of runStereoCascade; they give the same bits. */
enum class CascadeLoop
{
    best,    ///< the fastest the machine has
    sse2,    ///< the wavefront in SSE2 instructions
    plain    ///< one section over the whole block after the other
};

/**
    Runs `count` sections in order over a stereo block in place: per section and channel
    y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y.

    The result is bit for bit that of running each section over the whole block in turn;
    only the loop has another shape. On x86-64 the sections of both channels run side by
    side in a wavefront (section p works on sample t - p while the first works on t), four
    lanes per vector, for up to maxCascadeStages sections, in AVX encoding where the CPU
    has it. Audio thread; no allocation.
*/
void runStereoCascade (const CascadeStage* stages, int count, float* left, float* right, int numSamples,
                       CascadeLoop loop = CascadeLoop::best) noexcept;

} // namespace ondrel
