#pragma once

#include "effects/framework/PitchTracker.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace ondrel::test
{

/** n samples of a sine of `hz` at `rate`, peaking at `dbfs`, starting at `phase` radians. */
inline std::vector<float> sine (double rate, double hz, double dbfs, int n, double phase = 0.0)
{
    const double amp = std::pow (10.0, dbfs / 20.0);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amp * std::sin (phase + 2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

/** Leaves every frame as the tracker made it and keeps a copy. */
struct PitchFrameRecorder : PitchFrameHandler
{
    std::vector<PitchFrame> frames;
    void handlePitchFrame (PitchFrame& f) noexcept override { frames.push_back (f); }
};

} // namespace ondrel::test
