#include "effects/dynamics/MultibandComp.h"

#include "effects/dynamics/DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr const char* soloChoices = "Off|On";

    // The index order is stored in projects and presets: append only.
    const ParamDef multibandParams[] = {
        { "Low / Low-Mid",    40.0f,   500.0f,  120.0f, "Hz",  120.0f, 0, "CROSSOVER", 0.0f },
        { "Low-Mid / Mid",   120.0f,  2000.0f,  500.0f, "Hz",  500.0f, 0, "CROSSOVER", 0.0f },
        { "Mid / High",      500.0f, 10000.0f, 3000.0f, "Hz", 3000.0f, 0, "CROSSOVER", 0.0f },
        { "Low Thresh",      -48.0f,     0.0f,  -24.0f, "dB",  -24.0f, 1, "LOW",       0.0f },
        { "Low Ratio",         1.0f,    10.0f,    2.5f, ":1",    2.5f, 1, "LOW",       0.0f },
        { "Low Attack",        0.5f,   100.0f,   15.0f, "ms",   15.0f, 1, "LOW",       0.1f },
        { "Low Release",      10.0f,  1000.0f,  180.0f, "ms",  180.0f, 1, "LOW",       0.1f },
        { "Low Gain",        -24.0f,    24.0f,    0.0f, "dB",    0.0f, 1, "LOW",       0.0f },
        { "Low Solo",          0.0f,     1.0f,    0.0f, "",      0.0f, 0, "LOW",       1.0f, soloChoices },
        { "LowMid Thresh",   -48.0f,     0.0f,  -22.0f, "dB",  -22.0f, 1, "LOW-MID",   0.0f },
        { "LowMid Ratio",      1.0f,    10.0f,    2.3f, ":1",    2.3f, 1, "LOW-MID",   0.0f },
        { "LowMid Attack",     0.4f,   100.0f,   10.0f, "ms",   10.0f, 1, "LOW-MID",   0.1f },
        { "LowMid Release",   10.0f,  1000.0f,  150.0f, "ms",  150.0f, 1, "LOW-MID",   0.1f },
        { "LowMid Gain",     -24.0f,    24.0f,    0.0f, "dB",    0.0f, 1, "LOW-MID",   0.0f },
        { "LowMid Solo",       0.0f,     1.0f,    0.0f, "",      0.0f, 0, "LOW-MID",   1.0f, soloChoices },
        { "Mid Thresh",      -48.0f,     0.0f,  -20.0f, "dB",  -20.0f, 1, "MID",       0.0f },
        { "Mid Ratio",         1.0f,    10.0f,    2.0f, ":1",    2.0f, 1, "MID",       0.0f },
        { "Mid Attack",        0.3f,   100.0f,    6.0f, "ms",    6.0f, 1, "MID",       0.1f },
        { "Mid Release",      10.0f,  1000.0f,  110.0f, "ms",  110.0f, 1, "MID",       0.1f },
        { "Mid Gain",        -24.0f,    24.0f,    0.0f, "dB",    0.0f, 1, "MID",       0.0f },
        { "Mid Solo",          0.0f,     1.0f,    0.0f, "",      0.0f, 0, "MID",       1.0f, soloChoices },
        { "High Thresh",     -48.0f,     0.0f,  -18.0f, "dB",  -18.0f, 1, "HIGH",      0.0f },
        { "High Ratio",        1.0f,    10.0f,    1.8f, ":1",    1.8f, 1, "HIGH",      0.0f },
        { "High Attack",       0.1f,   100.0f,    3.0f, "ms",    3.0f, 1, "HIGH",      0.1f },
        { "High Release",     10.0f,  1000.0f,   80.0f, "ms",   80.0f, 1, "HIGH",      0.1f },
        { "High Gain",       -24.0f,    24.0f,    0.0f, "dB",    0.0f, 1, "HIGH",      0.0f },
        { "High Solo",         0.0f,     1.0f,    0.0f, "",      0.0f, 0, "HIGH",      1.0f, soloChoices },
        { "Mix",               0.0f,   100.0f,  100.0f, "%",     0.0f, 0, "OUTPUT",    0.0f },
        { "Output",          -24.0f,    24.0f,    0.0f, "dB",    0.0f, 1, "OUTPUT",    0.0f },
    };

    static_assert (std::size (multibandParams) == MultibandComp::numParameters);

    constexpr double crossoverQ = 0.70710678;
    constexpr float halfKneeDb = 3.0f;   // the fixed knee is 6 dB wide
}

//==============================================================================
/** The values read once at the start of a block. */
struct MultibandComp::Block
{
    float threshold[numBands], slope[numBands], attackCoeff[numBands], releaseCoeff[numBands];
    float gain[numBands];
    float kneeStartLevel[numBands];   // below this |y|, certainly under the knee: no reduction
    bool audible[numBands];
    float outputGain, mixShare;
};

MultibandComp::MultibandComp() noexcept
{
    initParamValues();
}

const ParamDef* MultibandComp::paramDef (int i) const
{
    return i >= 0 && i < numParameters ? &multibandParams[i] : nullptr;
}

void MultibandComp::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void MultibandComp::reset() noexcept
{
    for (auto& channel : sections)
        for (auto& s : channel)
            s.reset();

    for (auto& channel : envelopes)
        for (auto& e : channel)
            e = 0.0f;

    for (auto& hz : designedHz)
        hz = -1.0f;
}

void MultibandComp::designCrossovers (const float* hz) noexcept
{
    if (hz[0] == designedHz[0] && hz[1] == designedHz[1] && hz[2] == designedHz[2])
        return;

    // Per crossover: the low-pass pair, then the high-pass pair.
    for (auto& channel : sections)
    {
        for (int x = 0; x < 3; ++x)
        {
            for (int k = 0; k < 4; ++k)
            {
                auto& s = channel[x * 4 + k];
                s.lastCutoff = -1.0f;   // a new rate with the same cut-off still designs
                s.setLowOrHighPass (k >= 2, hz[x], sampleRate, crossoverQ);
            }
        }
    }

    std::copy (hz, hz + 3, designedHz);
}

void MultibandComp::process (float* left, float* right, int numSamples) noexcept
{
    float hz[3];
    hz[0] = param (crossover1);
    hz[1] = std::max (param (crossover2), hz[0] + minCrossoverGapHz);
    hz[2] = std::max (param (crossover3), hz[1] + minCrossoverGapHz);
    designCrossovers (hz);

    Block b;
    bool anySolo = false;

    for (int band = 0; band < numBands; ++band)
    {
        const int p = bandFirstParam (band);
        b.threshold[band] = param (p);
        b.slope[band] = 1.0f / param (p + 1) - 1.0f;
        b.attackCoeff[band] = dynamics::timeCoefficient (param (p + 2), sampleRate);
        b.releaseCoeff[band] = dynamics::timeCoefficient (param (p + 3), sampleRate);
        b.gain[band] = std::pow (10.0f, 0.05f * param (p + 4));
        b.audible[band] = param (p + 5) > 0.5f;
        anySolo = anySolo || b.audible[band];

        // A margin of 1e-4 (under 0.001 dB) keeps the shortcut on the safe side of the
        // knee's start, so it never changes a result.
        b.kneeStartLevel[band] = std::pow (10.0f, (b.threshold[band] - halfKneeDb) / 20.0f) * 0.9999f - 1e-9f;
    }

    for (auto& audible : b.audible)
        audible = audible || ! anySolo;

    b.outputGain = std::pow (10.0f, 0.05f * param (output));
    b.mixShare = param (mix) * 0.01f;

    if (left != nullptr && right != nullptr && numSamples > 0)
    {
        runChannel (b, 0, left, numSamples);
        runChannel (b, 1, right, numSamples);
    }

    const auto& e = envelopes[0];
    dynamics::publishReductionDb (*this, std::min ({ 0.0f, e[0], e[1], e[2], e[3] }));
}

void MultibandComp::runChannel (const Block& b, int channel, float* samples, int numSamples) noexcept
{
    auto* s = sections[channel];
    float* env = envelopes[channel];

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float rest1 = s[3].processSample (s[2].processSample (x));
        const float rest2 = s[7].processSample (s[6].processSample (rest1));
        const float bands[numBands] = {
            s[1].processSample (s[0].processSample (x)),
            s[5].processSample (s[4].processSample (rest1)),
            s[9].processSample (s[8].processSample (rest2)),
            s[11].processSample (s[10].processSample (rest2)),
        };

        float wet = 0.0f;

        for (int band = 0; band < numBands; ++band)
        {
            const float y = bands[band];
            float target = 0.0f;

            if (std::abs (y) + 1e-9f >= b.kneeStartLevel[band])
            {
                const float over = 20.0f * std::log10 (std::abs (y) + 1e-9f) - b.threshold[band];

                if (over >= halfKneeDb)
                    target = b.slope[band] * over;
                else if (over > -halfKneeDb)
                    target = b.slope[band] * (over + halfKneeDb) * (over + halfKneeDb) / 12.0f;
            }

            float e = env[band];
            const float c = target < e ? b.attackCoeff[band] : b.releaseCoeff[band];
            e = (1.0f - c) * target + c * e;

            if (! std::isfinite (e))
                e = 0.0f;

            env[band] = e;

            if (b.audible[band])
                wet += (e == 0.0f ? y : std::exp (e * dynamics::dbToGainFactor) * y) * b.gain[band];
        }

        wet *= b.outputGain;
        samples[i] = x + b.mixShare * (wet - x);
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeMultibandComp()
{
    return std::make_unique<MultibandComp>();
}

} // namespace ondrel
