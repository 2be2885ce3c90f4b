#pragma once

#include "EffectHarness.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace ondrel::test
{

/** An effect of class T with some parameters set before the harness prepares it (the
    Delay sizes its lines and snaps its glides from the values at prepare). */
template <typename T>
EffectHarness preparedWith (double rate, std::initializer_list<std::pair<int, float>> params, int maxBlockSize = 512)
{
    auto fx = std::make_unique<T>();
    for (const auto& [index, value] : params)
        fx->setParamClamped (index, value);
    return EffectHarness (std::move (fx), rate, maxBlockSize);
}

/** A unit impulse at sample 0 in the chosen channels. */
inline Stereo impulse (int frames, bool inLeft = true, bool inRight = true)
{
    Stereo s (frames);
    if (frames > 0)
    {
        s.left[0] = inLeft ? 1.0f : 0.0f;
        s.right[0] = inRight ? 1.0f : 0.0f;
    }
    return s;
}

} // namespace ondrel::test
