#pragma once

namespace ondrel
{

//==============================================================================
/** The unnormalised 8-point Walsh-Hadamard transform in natural order, in place: three
    stages of sum-and-difference butterflies with spans 1, 2 and 4, each pair (a, b)
    becoming (a + b, a - b). Scale by 1 / sqrt (8) for an energy-preserving mix. Any thread. */
inline void butterfly8 (float* v) noexcept
{
    // Written out: the compiler keeps all eight values in registers.
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];

    const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;

    v[0] = b0 + b4;
    v[1] = b1 + b5;
    v[2] = b2 + b6;
    v[3] = b3 + b7;
    v[4] = b0 - b4;
    v[5] = b1 - b5;
    v[6] = b2 - b6;
    v[7] = b3 - b7;
}

} // namespace ondrel
