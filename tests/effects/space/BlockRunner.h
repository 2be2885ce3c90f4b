#pragma once

#include "effects/framework/InsertEffect.h"

#include <algorithm>
#include <vector>

namespace ondrel::test
{

/** A stereo signal, two equal-length channels. */
struct Stereo
{
    explicit Stereo (int n = 0) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}

    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

/** Runs the signal through the effect in place, in blocks of blockSize frames. */
inline void runBlocks (InsertEffect& fx, Stereo& s, int blockSize = 128)
{
    for (int start = 0; start < s.size(); start += blockSize)
    {
        const int n = std::min (blockSize, s.size() - start);
        fx.process (s.left.data() + start, s.right.data() + start, n);
    }
}

/** A stereo unit impulse at sample 0 in the chosen channels, n samples long. */
inline Stereo impulse (int n, bool inLeft = true, bool inRight = true)
{
    Stereo s (n);
    if (n > 0)
    {
        s.left[0] = inLeft ? 1.0f : 0.0f;
        s.right[0] = inRight ? 1.0f : 0.0f;
    }
    return s;
}

} // namespace ondrel::test
