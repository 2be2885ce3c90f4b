#include "effects/dynamics/Megaphone.h"

#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef megaphoneParams[] = {
        { "Low Cut",    200.0f,  800.0f,  450.0f, "Hz",  400.0f, 0, "BAND",   0.0f },
        { "High Cut",  2000.0f, 6000.0f, 3200.0f, "Hz", 3000.0f, 0, "BAND",   0.0f },
        { "Horn Freq",  800.0f, 2500.0f, 1400.0f, "Hz", 1400.0f, 0, "HORN",   0.0f },
        { "Resonance",    0.0f,   12.0f,    6.0f, "dB",    6.0f, 1, "HORN",   0.0f },
        { "Drive",        0.0f,  100.0f,   55.0f, "%",     0.0f, 0, "DRIVER", 0.0f },
        { "Hiss",         0.0f,  100.0f,    0.0f, "%",     0.0f, 0, "DRIVER", 0.0f },
        { "Mono",         0.0f,    1.0f,    1.0f, "",      0.0f, 0, "OUTPUT", 1.0f, "Off|On" },
        { "Mix",          0.0f,  100.0f,  100.0f, "%",     0.0f, 0, "OUTPUT", 0.0f },
        { "Output",     -12.0f,    6.0f,    0.0f, "dB",    0.0f, 1, "OUTPUT", 0.0f },
    };

    static_assert (std::size (megaphoneParams) == Megaphone::numParameters);

    constexpr double hornQ = 2.0;
    constexpr float hornActiveAboveDb = 0.005f;
    constexpr float hissFullScale = 0.06f;
}

//==============================================================================
Megaphone::Megaphone() noexcept
{
    initParamValues();
    reset();
}

Megaphone::~Megaphone() = default;

const ParamDef* Megaphone::paramDef (int i) const
{
    return i >= 0 && i < numParameters ? &megaphoneParams[i] : nullptr;
}

void Megaphone::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Megaphone::reset() noexcept
{
    for (auto& c : channels)
    {
        for (auto& s : c.s)
            s.clear();

        // The driver rests at its bias, where silence leaves it: starting from 0 instead
        // would give every reset a click of a few hundredths.
        c.driver.reset (driverBias);
    }

    hissHighPass.clear();
    hissLowPass.clear();
    noise.reset();

    for (auto& d : designed)
        d = -1.0f;
}

void Megaphone::designIfNeeded() noexcept
{
    const float now[4] = { param (lowCut), param (highCut), param (hornFreq), param (resonance) };

    if (now[0] == designed[0] && now[1] == designed[1] && now[2] == designed[2] && now[3] == designed[3])
        return;

    std::copy (now, now + 4, designed);
    const double rate = sampleRate;
    const auto highPass = butterworthSection (true, now[0], rate);
    const auto lowPass = butterworthSection (false, now[1], rate);
    const auto bell = now[3] > hornActiveAboveDb ? designPeakingBiquad (now[2], now[3], hornQ, rate) : BiquadCoeffs {};

    for (auto& c : channels)
    {
        c.s[bandHighPass1].set (highPass);
        c.s[bandHighPass2].set (highPass);
        c.s[bandLowPass1].set (lowPass);
        c.s[bandLowPass2].set (lowPass);
        c.s[hornBell].set (bell);
        c.s[driverHighPass].set (highPass);
        c.s[driverLowPass].set (lowPass);
    }

    hissHighPass.set (highPass);
    hissLowPass.set (lowPass);
}

void Megaphone::process (float* left, float* right, int numSamples) noexcept
{
    designIfNeeded();

    const float a = param (drive) * 0.01f * 29.0f + 1.0f;
    const float makeUp = 0.25f / std::tanh (0.25f * a);
    const float hs = param (hiss) * 0.01f * hissFullScale;
    const float wet = param (mix) * 0.01f;
    const float g = tone::gainOfDb (param (output));
    const bool summed = tone::isOn (param (mono));
    const double offset = std::tanh (driverBias);

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float dry[2] = { left[i], right[i] };
        const float mid = (dry[0] + dry[1]) * 0.5f;
        float hissValue = 0.0f;

        if (hs > 0.0f)
            hissValue = hissLowPass.process (hissHighPass.process (noise.next())) * hs;

        float out[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& c = channels[ch];
            const float x = summed ? mid : dry[ch];
            float y = x;

            for (int j = bandHighPass1; j <= hornBell; ++j)
                y = c.s[j].process (y);

            const double v = c.driver.process ((double) y * a + driverBias);
            const float z = c.s[driverLowPass].process (c.s[driverHighPass].process (v - offset));
            out[ch] = (dry[ch] + wet * (makeUp * z + hissValue - dry[ch])) * g;
        }

        left[i] = out[0];
        right[i] = out[1];
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeMegaphone()
{
    return std::make_unique<Megaphone>();
}

} // namespace ondrel
