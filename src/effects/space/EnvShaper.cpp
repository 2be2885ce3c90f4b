/*
 * Multiplies stereo audio by a gain curve that follows either the beat position or hits in a key
 * signal. Each block first brings the lookup table in line with the parameters, then finds a curve
 * position per sample, reads the table there, smooths the result and applies it through the mix.
 * Key mode carries its detector, hold count and position from block to block, while Tempo mode
 * derives the position afresh from the shared beat clock. The last position and gain are published
 * through atomics for readers on other threads.
 */
#include "effects/space/EnvShaper.h"

#include "effects/space/EnvCurve.h"
#include "effects/space/ModulationLfo.h"
#include "effects/space/NoteLengths.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ondrel
{

namespace
{
    // The 75 rows, with 64 generated point rows; built once, in place, on first use.
    struct EnvShaperParamTable
    {
        EnvShaperParamTable()
        {
            const ParamDef fixed[] = {
                { "Trigger", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "TIMING", 1.0f, "Tempo|Key" },
                { "Note", 0.0f, 21.0f, (float) NoteLengths::quarter, "", 0.0f, 0, "TIMING", 1.0f, NoteLengths::choices },
                { "Depth", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TIMING", 0.0f },
                { "Smooth", 0.0f, 50.0f, 3.0f, "ms", 5.0f, 1, "TIMING", 0.1f },
                { "Offset", -100.0f, 100.0f, 0.0f, "ms", 0.0f, 1, "TIMING", 0.1f },
                { "Mix", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TIMING", 0.0f },
                { "Thr", -60.0f, 0.0f, -25.0f, "dB", 0.0f, 0, "KEY", 0.0f },
                { "Hold", 20.0f, 500.0f, 120.0f, "ms", 120.0f, 1, "KEY", 0.1f },
                { "Key LP", 40.0f, 2000.0f, 200.0f, "Hz", 300.0f, 0, "KEY", 0.0f },
                { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" },
            };
            // Rows are found by their Param value, so this list must keep the enum's order; the
            // assertion checks only the count.
            static_assert (std::size (fixed) == EnvShaper::firstPoint);
            std::copy (std::begin (fixed), std::end (fixed), rows);

            const auto kick = envCurvePresetList().presets[0];

            // P1 to P16 start as the Kick preset; the other 48 start at 100 %, which matters once
            // the 64-point resolution is chosen.
            for (int i = 0; i < EnvShaper::maxPoints; ++i)
            {
                std::snprintf (pointNames[i], sizeof (pointNames[i]), "P%d", i + 1);
                rows[EnvShaper::firstPoint + i] = { pointNames[i], 0.0f, 100.0f, i < 16 ? kick.points[i] : 100.0f,
                                                    "%", 0.0f, 0, "CURVE", 0.0f };
            }

            rows[EnvShaper::curveResolution] = { "Curve Res", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "CURVE", 1.0f,
                                                 "16 points|64 points" };
        }

        ParamDef rows[EnvShaper::numEnvShaperParams];
        // Four characters hold the longest name, "P64", and its terminator.
        char pointNames[EnvShaper::maxPoints][4] {};

        JUCE_DECLARE_NON_COPYABLE (EnvShaperParamTable)
    };

    const EnvShaperParamTable& paramTable()
    {
        static const EnvShaperParamTable table;   // thread-safe first construction
        return table;
    }

    constexpr double twoPi = 6.283185307179586;

    inline float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
}

//==============================================================================
EnvShaper::EnvShaper()
    : BuiltInInsertEffect (paramTable().rows, numEnvShaperParams)
{
    paramTable();
    initParamValues();
}

void EnvShaper::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void EnvShaper::reset() noexcept
{
    // Counted in samples since the last hit. This large value lies beyond an ordinary note, so Key
    // mode reads the end of the curve until something triggers.
    position = 1.0e9;
    smoothedGain = 1.0f;
    keyEnvelope = 0.0f;
    keyLowPassState = 0.0f;
    holdCountdown = 0;
    // Armed from the start, so the first key signal above the threshold triggers without having to
    // fall first.
    armed = true;
}

void EnvShaper::updateCurveTable() noexcept
{
    const int resolution = param (curveResolution) > 0.5f ? 64 : 16;
    float v[maxPoints];
    // tableValid is false until the first build, which forces that build even if the points happen
    // to equal the zeroed cache.
    bool same = tableValid && resolution == cachedResolution;

    // Only the points in use are compared, so with 16 points an edit to P17 or above causes no
    // rebuild.
    for (int i = 0; i < resolution; ++i)
    {
        v[i] = param (firstPoint + i) * 0.01f;
        same = same && v[i] == cachedPoints[i];
    }

    if (same)
        return;

    std::copy (v, v + resolution, cachedPoints);
    cachedResolution = resolution;

    for (int i = 0; i < tableSize; ++i)
    {
        const float x = (float) i / (float) (tableSize - 1);

        if (resolution == 64)
        {
            const float s = x * 63.0f;
            // Capping k at 62 keeps v[k + 1] in range at the end: entry 511 gives s = 63, k = 62
            // and f = 1, which is exactly the last point.
            const int k = std::min ((int) s, 62);
            const float f = s - (float) k;
            curveTable[i] = clamp01 (v[k] + (v[k + 1] - v[k]) * f);
        }
        else
        {
            // Catmull-Rom through the 16 points; it may overshoot, hence the clamp.
            const float s = x * 15.0f;
            const int k = std::min ((int) s, 14);
            const float t = s - (float) k;
            // The first and last segments lack an outer neighbour, so the end point is used twice:
            // k = 0 takes v[0] as p0, and k = 14 takes v[15] as p3.
            const float p0 = v[std::max (k - 1, 0)], p1 = v[k], p2 = v[k + 1], p3 = v[std::min (k + 2, 15)];
            curveTable[i] = clamp01 (0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                                             + (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t));
        }
    }

    tableValid = true;
}

void EnvShaper::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void EnvShaper::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                int numSamples) noexcept
{
    // Done before the transport check, so the table follows edits even while the transport is
    // stopped.
    updateCurveTable();

    const bool keyMode = param (trigger) > 0.5f;

    // Leaving here also keeps the smoothed gain and the published values as the last processed
    // block left them.
    if (! keyMode && ! LfoClock::transportRunning())
        return;

    const auto rate = sampleRate;
    const auto beats = (float) NoteLengths::beats ((int) std::lround (param (note)));
    const float depthGain = param (depth) * 0.01f;
    const float mixGain = param (mix) * 0.01f;
    const float e = smoothingCoefficient (param (smooth), 0.1f, rate);
    // Tempo and beat position are read once, so the whole block runs on one steady time base.
    const float tempo = std::max (beatClock::globalTempo().load (std::memory_order_relaxed), 0.0f);
    const double beatsPerSecond = tempo / 60.0;
    // Converts milliseconds to beats: 100 ms at 120 BPM is 0.1 x 2 = 0.2 beats. It is subtracted
    // below, so a positive offset makes the curve run later.
    const double offsetBeats = param (offset) * 0.001 * beatsPerSecond;
    const float thrDb = param (threshold);
    const float thr = thrDb <= -100.0f ? 0.0f : std::pow (10.0f, thrDb * 0.05f);
    // Re-arming needs a fall to half the threshold, about 6 dB lower, so a level hovering around
    // the threshold does not trigger again and again.
    const float halfThr = thr * 0.5f;
    const auto lpKeep = (float) std::exp (-twoPi * param (keyLowPass) / rate);
    // The key envelope falls with a 20 ms time constant.
    const auto release = (float) std::exp (-1.0 / (rate * 0.02));
    const int holdSamples = (int) (param (hold) * 0.001 * rate);
    // A tempo of 0 makes the note endless: the curve stays at its start.
    const double noteSamples = beatsPerSecond > 0.0 ? beats / beatsPerSecond * rate : 1.0e300;
    const double beatStart = beatClock::beatPosition().load (std::memory_order_relaxed);
    const double beatsPerSample = beatsPerSecond / rate;

    float g = smoothedGain;
    float w = lastCurvePosition;

    for (int i = 0; i < numSamples; ++i)
    {
        if (keyMode)
        {
            float key;

            // Without a key the effect's own input is used. It is read before this sample is
            // multiplied below, so the detector hears the unshaped signal.
            if (keyLeft == nullptr)
                key = (left[i] + right[i]) * 0.5f;
            else if (keyRight == nullptr)
                key = keyLeft[i];
            else
                key = (keyLeft[i] + keyRight[i]) * 0.5f;

            keyLowPassState += (key - keyLowPassState) * (1.0f - lpKeep);
            const float level = std::abs (keyLowPassState);
            // Rises at once to a new peak and falls only at the release rate.
            keyEnvelope = level > keyEnvelope ? level : (1.0f - release) * level + release * keyEnvelope;

            if (holdCountdown > 0)
                --holdCountdown;

            // A new hit needs all three: the level above the threshold, the hold time run out, and
            // a fall below half the threshold since the last hit.
            if (armed && keyEnvelope > thr && holdCountdown <= 0)
            {
                position = 0.0;
                holdCountdown = holdSamples;
                armed = false;
            }
            else if (! armed && keyEnvelope < halfThr)
            {
                armed = true;
            }

            // The position is read before it advances, so the triggering sample gets the very
            // start of the curve. With a note of 24000 samples, position 12000 gives w = 0.5, and
            // from 24000 on w stays at 1.
            w = (float) std::clamp (position / noteSamples, 0.0, 1.0);
            position += 1.0;
        }
        else
        {
            // Worked out from the block start for each sample, so no rounding error builds up.
            // With a 2-beat note, beat 5 and no offset, u = 2.5 and w = 0.5; floor also wraps
            // positions before beat 0 into the curve.
            const double u = (beatStart + i * beatsPerSample - offsetBeats) / beats;
            w = (float) (u - std::floor (u));
        }

        const float s = clamp01 (w) * (float) (tableSize - 1);
        // The cap leaves a right neighbour at the end: w = 1 gives s = 511, k = 510 and a fraction
        // of 1.
        const int k = std::min ((int) s, tableSize - 2);
        const float c = curveTable[k] + (curveTable[k + 1] - curveTable[k]) * (s - (float) k);

        // Depth scales the distance from unity before smoothing: c = 0.2 at 50 % depth aims at
        // 0.6, and g covers the fraction e of the remaining way each sample.
        g += (1.0f - (1.0f - c) * depthGain - g) * e;
        // Mix is applied after the smoother, so g stays the gain before Mix: g = 0.6 at 50 % mix
        // multiplies the audio by 0.8.
        const float gain = 1.0f - (1.0f - g) * mixGain;
        left[i] *= gain;
        right[i] *= gain;
    }

    smoothedGain = g;
    lastCurvePosition = w;
    // The floor of 0.0001 limits the meter to -80 dB and keeps the logarithm finite when the gain
    // reaches 0.
    meterValues[0].store (20.0f * std::log10 (std::max (g, 0.0001f)), std::memory_order_relaxed);
    publishedPosition.store (w, std::memory_order_relaxed);
    publishedGain.store (g, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeEnvShaper()
{
    return std::make_unique<EnvShaper>();
}

} // namespace ondrel
