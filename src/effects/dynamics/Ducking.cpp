#include "effects/dynamics/Ducking.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/KeyInput.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef duckingParams[] = {
        { "Threshold",  -60.0f,    0.0f,  -24.0f, "dB", -24.0f, 1, "DUCKING", 0.0f },
        { "Range",      -60.0f,    0.0f,  -12.0f, "dB", -24.0f, 1, "DUCKING", 0.0f },
        { "Attack",       0.1f,  500.0f,   50.0f, "ms",  50.0f, 1, "TIMING",  0.1f },
        { "Release",     10.0f, 3000.0f, 1200.0f, "ms", 500.0f, 1, "TIMING",  0.1f },
        { "Key Source",   0.0f, 6000.0f,    0.0f, "",     0.0f, 0, "KEY",     1.0f, "@key" },
        { "Toolbar",      0.0f,    1.0f,    0.0f, "",     0.0f, 0, "KEY",     1.0f, "Off|On" },
    };

    static_assert (std::size (duckingParams) == Ducking::numParameters);

    constexpr float mutedAtOrBelowDb = -59.9f;
    constexpr double detectorReleaseSeconds = 0.005;
}

Ducking::Ducking() noexcept
    : BuiltInInsertEffect (duckingParams)
{
    initParamValues();
}

void Ducking::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Ducking::reset() noexcept
{
    detector = 0.0f;
    gain = 1.0;
    ducked = false;
}

void Ducking::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Ducking::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                              int numSamples) noexcept
{
    const float thresholdDb = param (threshold);
    const float openLevel = std::pow (10.0f, thresholdDb / 20.0f);
    const float closeLevel = std::pow (10.0f, (thresholdDb - hysteresisDb) / 20.0f);
    const float rangeDb = param (range);
    const float duckedGain = rangeDb <= mutedAtOrBelowDb ? 0.0f : std::pow (10.0f, rangeDb / 20.0f);
    const double attackCoeff = std::exp (-1.0 / ((double) param (attack) * sampleRate * 0.001));
    const double releaseCoeff = std::exp (-1.0 / ((double) param (release) * sampleRate * 0.001));
    const auto detectorCoeff = (float) std::exp (-1.0 / (sampleRate * detectorReleaseSeconds));

    // With "Toolbar" On the mixer's Ducking switch decides; the state runs on either way,
    // so turning the switch off releases with the Release time.
    const bool active = param (toolbar) < 0.5f || beatClock::duckingEnabled().load (std::memory_order_relaxed);

    if (left == nullptr || right == nullptr)
        numSamples = 0;

    // Each sample's key is read before that sample is written, so ducking on the buffer
    // being processed is safe.
    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);
    float level = detector, lowest = 1.0f;
    double g = gain;
    bool isDown = ducked;

    for (int i = 0; i < numSamples; ++i)
    {
        level = std::max (detectorCoeff * level, std::max (std::abs (kl[i]), std::abs (kr[i])));

        if (level > openLevel)
            isDown = true;
        else if (level < closeLevel)
            isDown = false;

        // Kept in double: in single precision the step of a 1.2 s release falls below
        // half a float step while the gain is still 0.015 dB short of unity.
        const double target = active && isDown ? duckedGain : 1.0;
        const double c = g > target ? attackCoeff : releaseCoeff;
        g = (1.0 - c) * target + c * g;
        const auto gf = (float) g;
        left[i] *= gf;
        right[i] *= gf;
        lowest = std::min (lowest, gf);
    }

    // A non-finite key leaves no trace in the next block.
    detector = std::isfinite (level) ? level : 0.0f;
    gain = std::isfinite (g) ? g : 1.0;
    ducked = isDown;
    dynamics::publishReductionDb (*this, dynamics::gainToMeterDb (lowest));
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDucking()
{
    return std::make_unique<Ducking>();
}

} // namespace ondrel
