#include "effects/dynamics/Compressor.h"

#include "effects/dynamics/DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef compressorParams[] = {
        { "Threshold", -60.0f,    0.0f, -18.0f, "dB",  -24.0f, 1, "DYNAMICS", 0.0f },
        { "Ratio",       1.0f,   20.0f,   4.0f, ":1",    4.0f, 1, "DYNAMICS", 0.0f },
        { "Knee",        0.0f,   24.0f,   6.0f, "dB",    0.0f, 1, "DYNAMICS", 0.0f },
        { "Attack",      0.1f,  200.0f,  10.0f, "ms",   10.0f, 1, "TIMING",   0.1f },
        { "Release",     5.0f, 2000.0f, 120.0f, "ms",  150.0f, 1, "TIMING",   0.1f },
        { "Makeup",      0.0f,   24.0f,   0.0f, "dB",    0.0f, 1, "OUTPUT",   0.0f },
        { "Mix",         0.0f,  100.0f, 100.0f, "%",     0.0f, 0, "OUTPUT",   0.0f },
        { "Key HP",     20.0f, 2000.0f,  20.0f, "Hz",  200.0f, 0, "KEY",      0.0f },
        { "Key Listen",  0.0f,    1.0f,   0.0f, "",      0.0f, 0, "KEY",      1.0f, "Off|On" },
        { "Key Source",  0.0f, 6000.0f,   0.0f, "",      0.0f, 0, "KEY",      1.0f, "@key" },
    };

    static_assert (std::size (compressorParams) == Compressor::numParameters);
}

//==============================================================================
/** The values read once at the start of a block. */
struct Compressor::Block
{
    float threshold, knee, halfKnee, twoKnee, slope, makeup, mixShare, attackCoeff, releaseCoeff;
};

Compressor::Compressor() noexcept
{
    initParamValues();
}

const ParamDef* Compressor::paramDef (int i) const
{
    return i >= 0 && i < numParameters ? &compressorParams[i] : nullptr;
}

void Compressor::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Compressor::reset() noexcept
{
    keyFilters.reset();
    envelope = 0.0f;
}

void Compressor::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Compressor::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                 int numSamples) noexcept
{
    const bool listening = param (keyListen) > 0.5f;
    keyFilters.update (param (keyHp), KeyFilters::noLowPass, sampleRate);

    Block b;
    b.threshold = param (threshold);
    b.knee = param (knee);
    b.halfKnee = b.knee * 0.5f;
    b.twoKnee = 2.0f * b.knee;
    b.slope = 1.0f / param (ratio) - 1.0f;
    b.makeup = param (makeup);
    b.mixShare = param (mix) * 0.01f;
    b.attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    b.releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);

    // An absent key channel is the same channel of the input. Each sample's key is read
    // before that sample is written, so detecting on the buffer being processed is safe.
    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);

    if (left == nullptr || right == nullptr || numSamples <= 0)
        numSamples = 0;

    runKeyedLoop (keyFilters.highPassOn(), listening, [&] (auto filtered, auto listen) noexcept
    {
        run<decltype (filtered)::value, decltype (listen)::value> (b, left, right, kl, kr, numSamples);
    });
}

template <bool filtered, bool listening>
void Compressor::run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
                      int numSamples) noexcept
{
    float e = envelope;
    float lowest = 0.0f;
    auto& hpL = keyFilters.highPass[0];
    auto& hpR = keyFilters.highPass[1];

    for (int i = 0; i < numSamples; ++i)
    {
        float kL = keyLeft[i];
        float kR = keyRight[i];

        if constexpr (filtered)
        {
            kL = hpL.processSample (kL);
            kR = hpR.processSample (kR);
        }

        // One detector for both channels.
        const float level = 20.0f * std::log10 (std::max (std::abs (kL), std::abs (kR)) + 1e-9f);
        const float over = level - b.threshold;
        float target = 0.0f;

        if (b.knee > 0.0f)
        {
            if (over >= b.halfKnee)
                target = b.slope * over;
            else if (over > -b.halfKnee)
            {
                const float u = over + b.halfKnee;
                target = b.slope * (u * u) / b.twoKnee;
            }
        }
        else if (over >= 0.0f)
        {
            target = b.slope * over;
        }

        const float c = target < e ? b.attackCoeff : b.releaseCoeff;
        e = (1.0f - c) * target + c * e;
        lowest = std::min (lowest, e);

        if constexpr (listening)
        {
            left[i] = kL;
            right[i] = kR;
        }
        else
        {
            const float gain = std::exp ((e + b.makeup) * dynamics::dbToGainFactor);
            const float xL = left[i], xR = right[i];
            left[i] = xL + (gain * xL - xL) * b.mixShare;
            right[i] = xR + (gain * xR - xR) * b.mixShare;
        }
    }

    // A non-finite envelope starts the next block without reduction; the meter only ever
    // shows a finite reading.
    if (! std::isfinite (e))
        e = 0.0f;

    envelope = e;
    dynamics::publishReductionDb (*this, lowest);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeCompressor()
{
    return std::make_unique<Compressor>();
}

} // namespace ondrel
