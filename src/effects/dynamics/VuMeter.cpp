/*
 * Measures two channels without writing to them: process() rectifies and smooths each one into an
 * envelope that carries over between blocks, then turns its value at the end of the block into a
 * level in dB. Level and lamp go out through the atomics in meterValues, from which levelDb() and
 * peakLit() read without a lock. The smoothing and the hold time both derive from the rate that
 * prepare() stores.
 */
#include "effects/dynamics/VuMeter.h"

#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef vuMeterParams[] = {
        { "Calibration", 0.0f,  3.0f,        1.0f, "",  0.0f, 0, "METER", 1.0f, "-20 dBFS|-18 dBFS|-14 dBFS|-12 dBFS" },
        { "Mode",        0.0f,  1.0f,        0.0f, "",  0.0f, 0, "METER", 1.0f, "VU|PPM" },
        { "Backlight",   0.0f,  1.0f,        1.0f, "",  0.0f, 0, "METER", 1.0f, "Off|On" },
        { "Peak Hold",   0.5f, 10.0f,        2.0f, "s", 2.0f, 1, "METER", 0.1f },
    };

    static_assert (std::size (vuMeterParams) == VuMeter::numParameters);

    constexpr float calibrationSteps[] = { -20.0f, -18.0f, -14.0f, -12.0f };
    constexpr float clipLevel = 0.966f;
    constexpr float readingFloor = 0.000001f;
    constexpr float resetLevelDb = -30.0f;

    // The rectified mean of a sine is 2 / pi of its peak; a VU meter reads it 1.11 times.
    constexpr float vuScale = 1.11f;

    float coefficientOf (float seconds, float rate) noexcept
    {
        // After the given time a step has covered 1 - 1/e, about 63 %, of its height. 0.065 s at
        // 48000 Hz is 3120 samples, which gives about 0.00032 per sample.
        return 1.0f - std::exp (-1.0f / (seconds * rate));
    }
}

//==============================================================================
VuMeter::VuMeter() noexcept
    : BuiltInInsertEffect (vuMeterParams)
{
    initParamValues();
    reset();
}

VuMeter::~VuMeter() = default;

float VuMeter::calibrationDbfs (float value) noexcept
{
    return calibrationSteps[tone::steppedIndex (value, 0, 3)];
}

void VuMeter::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void VuMeter::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        envelope[ch] = 0.0f;
        holdCounter[ch] = 0;
        meterValues[ch].store (resetLevelDb, std::memory_order_relaxed);
        meterValues[2 + ch].store (0.0f, std::memory_order_relaxed);
    }
}

float VuMeter::levelDb (int channel) const
{
    // The mask folds any channel number onto 0 or 1, so the index stays inside the level pair.
    return meterValues[channel & 1].load (std::memory_order_relaxed);
}

bool VuMeter::peakLit (int channel) const
{
    return meterValues[2 + (channel & 1)].load (std::memory_order_relaxed) > 0.5f;
}

void VuMeter::process (float* left, float* right, int numSamples) noexcept
{
    const bool ppm = param (meterMode) > 0.5f;
    const float reference = calibrationDbfs (param (calibration));
    const float rate = (float) sampleRate;
    const float ka = coefficientOf (ppm ? 0.005f : 0.065f, rate);
    const float kr = coefficientOf (ppm ? 0.65f : 0.065f, rate);
    const float scale = ppm ? 1.0f : vuScale;
    const int holdLength = (int) ((double) param (peakHold) * sampleRate);

    if (left == nullptr || right == nullptr || numSamples < 0)
        return;

    const float* io[2] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = io[ch];
        float e = envelope[ch];
        bool clipped = false;

        for (int i = 0; i < numSamples; ++i)
        {
            const float a = std::abs (x[i]);
            // In VU mode ka equals kr, so the direction matters only for PPM.
            e += (a - e) * (a > e ? ka : kr);
            clipped |= a >= clipLevel;
        }

        envelope[ch] = e;
        // One clipped sample anywhere restarts the full hold; otherwise the counter falls by whole
        // blocks, for example from 96000 to 95488 after 512 samples.
        holdCounter[ch] = clipped ? holdLength : std::max (0, holdCounter[ch] - numSamples);

        // The floor keeps log10 away from zero. A full-scale sine in VU mode averages 0.637, times
        // 1.11 is 0.707 or -3 dB, and reads +15 dB against a -18 dBFS reference.
        const float level = 20.0f * std::log10 (std::max (scale * e, readingFloor)) - reference;
        meterValues[ch].store (level, std::memory_order_relaxed);
        meterValues[2 + ch].store (holdCounter[ch] > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeVuMeter()
{
    return std::make_unique<VuMeter>();
}

} // namespace ondrel
