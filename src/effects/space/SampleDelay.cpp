/*
 * Delays each channel through its own ring, by a length that glides towards the one set by the
 * parameters. process works out both targets in samples, runs the two channels one after the other
 * from the same write position, and only then advances that position. prepare sizes the rings and
 * ends in reset; until then the length is 0 and process leaves the audio untouched.
 */
#include "effects/space/SampleDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ondrel
{

namespace
{
    const ParamDef* sampleDelayParams()
    {
        static const ParamDef table[] = {
            { "Mode", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "MODE", 1.0f, "Stereo|Dual Mono" },
            { "Delay", 0.0f, 1000.0f, 0.0f, "ms", 0.0f, 1, "LEFT / BOTH", 0.0f },
            { "Samples", 0.0f, 4800.0f, 0.0f, "smp", 0.0f, 0, "LEFT / BOTH", 0.0f },
            { "Delay R", 0.0f, 1000.0f, 0.0f, "ms", 0.0f, 1, "RIGHT", 0.0f, nullptr, SampleDelay::mode, 1 },
            { "Samples R", 0.0f, 4800.0f, 0.0f, "smp", 0.0f, 0, "RIGHT", 0.0f, nullptr, SampleDelay::mode, 1 },
        };
        static_assert (std::size (table) == SampleDelay::numSampleDelayParams);
        return table;
    }

    // An exponential glide only creeps towards its target. Within this distance it is set equal to
    // it, which is what lets runChannel take its whole-sample path.
    constexpr double snapDistance = 0.005;   ///< samples
}

//==============================================================================
SampleDelay::SampleDelay()
    : BuiltInInsertEffect (sampleDelayParams(), numSampleDelayParams)
{
    initParamValues();
}

void SampleDelay::prepare (double newRate, int)
{
    sampleRate = newRate;
    length = (int) newRate + lineSpare;
    // One-pole step for a 0.03 s time constant: at 48000 Hz it is 1 - exp(-1/1440), about 0.0007
    // of the remaining distance per sample.
    glide = 1.0 - std::exp (-1.0 / (newRate * 0.03));
    lineLeft.assign ((size_t) length, 0.0f);
    lineRight.assign ((size_t) length, 0.0f);
    reset();
}

void SampleDelay::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePos = 0;
    // A real delay is never negative, so process can tell this mark from a delay of 0.
    smoothedLeft = smoothedRight = -1.0;
    meterValues[0].store (0.0f, std::memory_order_relaxed);
    meterValues[1].store (0.0f, std::memory_order_relaxed);
}

void SampleDelay::runChannel (float* x, int n, std::vector<float>& line, double& smoothed, double target) noexcept
{
    float* ring = line.data();
    // A local copy, so that the second channel starts from the same position as the first.
    int pos = writePos;

    // Settled on a whole number of samples: the glide step adds nothing and every read
    // takes one stored sample, so this is the loop below without its arithmetic.
    if (smoothed == target && target == std::floor (target))
    {
        const int delay = (int) target;

        for (int i = 0; i < n; ++i)
        {
            ring[pos] = x[i];
            const int at = pos - delay;
            x[i] = ring[at < 0 ? at + length : at];

            if (++pos == length)
                pos = 0;
        }

        return;
    }

    for (int i = 0; i < n; ++i)
    {
        smoothed += (target - smoothed) * glide;

        if (std::abs (target - smoothed) < snapDistance)
            smoothed = target;

        // Stored before the read, so a delay of 0 returns the current sample.
        ring[pos] = x[i];

        // The delay is at most length - 4, so the read point lies at most one lap behind.
        const double p = (double) pos - smoothed;
        // Floor rather than a cast keeps the fraction positive. At position 1 with a delay of
        // 2.25, p is -1.25, e is -2 and f is 0.75; the index wraps to length - 2, and the read
        // lies three quarters of the way to the sample after it.
        const double e = std::floor (p);
        auto index = (int) e;
        if (index < 0)
            index += length;
        const auto f = (float) (p - e);

        if (f == 0.0f)
        {
            x[i] = ring[index];
        }
        else
        {
            const int next = index + 1 == length ? 0 : index + 1;
            x[i] = ring[index] + (ring[next] - ring[index]) * f;
        }

        if (++pos == length)
            pos = 0;
    }
}

void SampleDelay::process (float* left, float* right, int numSamples) noexcept
{
    if (length == 0 || numSamples <= 0)
        return;

    const double perMs = sampleRate * 0.001;
    const double longest = (double) (length - 4);
    const double dL = std::clamp ((double) param (delayMs) * perMs + (double) param (samples), 0.0, longest);
    const double dR = param (mode) > 0.5f
                          ? std::clamp ((double) param (delayMsRight) * perMs + (double) param (samplesRight), 0.0, longest)
                          : dL;

    if (smoothedLeft < 0.0)
        smoothedLeft = dL;
    if (smoothedRight < 0.0)
        smoothedRight = dR;

    // The channels share only the write position, so each runs its block in turn.
    runChannel (left, numSamples, lineLeft, smoothedLeft, dL);
    runChannel (right, numSamples, lineRight, smoothedRight, dR);
    // The 64-bit sum cannot overflow, and the remainder also covers a block longer than the ring.
    writePos = (int) (((std::int64_t) writePos + numSamples) % length);

    meterValues[0].store ((float) dL, std::memory_order_relaxed);
    meterValues[1].store ((float) dR, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeSampleDelay()
{
    return std::make_unique<SampleDelay>();
}

} // namespace ondrel
