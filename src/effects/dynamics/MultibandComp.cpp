#include "effects/dynamics/MultibandComp.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/LevelPasses.h"
#include "effects/dynamics/StereoCascade.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

    // The samples worked on at a time: the bands, levels and envelopes of one run of them
    // live on the stack.
    constexpr int chunkSize = 64;

    // The detector's floor, as in 20 log10 (|y| + 1e-9).
    constexpr float detectorFloor = 1e-9f;

    // A band's envelope releasing towards 0 dB (every target of the chunk 0) that has come
    // this close has released: it is set to 0, which lets quiet bands skip the gain. The
    // sound moves by less than this.
    constexpr float releasedDb = 1e-5f;

    // The two passes below run four samples at a time in SSE2 instructions where the
    // processor has them, with the same arithmetic as their scalar ends.

    /** wet[i] += (gains[i] y[i]) gain; without gains (null) wet[i] += y[i] gain. */
    void addBand (float* wet, const float* gains, const float* y, float gain, int n) noexcept
    {
        int i = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 g = _mm_set1_ps (gain);

        for (; i + 4 <= n; i += 4)
        {
            __m128 v = _mm_loadu_ps (y + i);

            if (gains != nullptr)
                v = _mm_mul_ps (_mm_loadu_ps (gains + i), v);

            _mm_storeu_ps (wet + i, _mm_add_ps (_mm_loadu_ps (wet + i), _mm_mul_ps (v, g)));
        }
       #endif

        for (; i < n; ++i)
            wet[i] += (gains != nullptr ? gains[i] * y[i] : y[i]) * gain;
    }

    /** x[i] + mixShare (wet[i] outputGain - x[i]), into x. */
    void mixInto (float* x, const float* wet, float outputGain, float mixShare, int n) noexcept
    {
        int i = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 out = _mm_set1_ps (outputGain);
        const __m128 share = _mm_set1_ps (mixShare);

        for (; i + 4 <= n; i += 4)
        {
            const __m128 v = _mm_loadu_ps (x + i);
            const __m128 w = _mm_mul_ps (_mm_loadu_ps (wet + i), out);
            _mm_storeu_ps (x + i, _mm_add_ps (v, _mm_mul_ps (share, _mm_sub_ps (w, v))));
        }
       #endif

        for (; i < n; ++i)
            x[i] = x[i] + mixShare * (wet[i] * outputGain - x[i]);
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct MultibandComp::Block
{
    dynamics::KneeCurve curve[numBands];
    float attackCoeff[numBands], releaseCoeff[numBands];
    float gain[numBands];
    float kneeStart[numBands];   // below this |y| + the floor, certainly under the knee: no reduction
    bool audible[numBands];
    float outputGain, mixShare;
};

MultibandComp::MultibandComp() noexcept
    : BuiltInInsertEffect (multibandParams)
{
    initParamValues();
}

void MultibandComp::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void MultibandComp::reset() noexcept
{
    for (auto& s : sections)
        s.reset();

    for (auto& channel : state)
        for (auto& z : channel)
            z[0] = z[1] = 0.0f;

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
    for (int x = 0; x < 3; ++x)
    {
        for (int k = 0; k < 4; ++k)
        {
            auto& s = sections[x * 4 + k];
            s.lastCutoff = -1.0f;   // a new rate with the same cut-off still designs
            s.setLowOrHighPass (k >= 2, hz[x], sampleRate, crossoverQ);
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
        b.curve[band] = dynamics::KneeCurve::of (param (p), 2.0f * halfKneeDb, param (p + 1));
        b.attackCoeff[band] = dynamics::timeCoefficient (param (p + 2), sampleRate);
        b.releaseCoeff[band] = dynamics::timeCoefficient (param (p + 3), sampleRate);
        b.gain[band] = std::pow (10.0f, 0.05f * param (p + 4));
        b.audible[band] = param (p + 5) > 0.5f;
        anySolo = anySolo || b.audible[band];

        // A margin of 1e-4 (under 0.001 dB) keeps the shortcut on the safe side of the
        // knee's start, so it never changes a result. At ratio 1 nothing is reduced.
        b.kneeStart[band] = b.curve[band].slope < 0.0f
                          ? std::pow (10.0f, (b.curve[band].threshold - halfKneeDb) / 20.0f) * 0.9999f
                          : std::numeric_limits<float>::infinity();
    }

    for (auto& audible : b.audible)
        audible = audible || ! anySolo;

    b.outputGain = std::pow (10.0f, 0.05f * param (output));
    b.mixShare = param (mix) * 0.01f;

    if (left != nullptr && right != nullptr && numSamples > 0)
    {
        run (b, left, right, numSamples);
    }

    const auto& e = envelopes[0];
    dynamics::publishReductionDb (*this, std::min ({ 0.0f, e[0], e[1], e[2], e[3] }));
}

void MultibandComp::run (const Block& b, float* left, float* right, int numSamples) noexcept
{
    CascadeStage stages[sectionsPerChannel];

    for (int k = 0; k < sectionsPerChannel; ++k)
    {
        const auto& s = sections[k];
        stages[k] = { s.b0, s.b1, s.b2, s.a1, s.a2, state[0][k], state[1][k] };
    }

    // Chunk by chunk: the crossover tree over both channels, then per channel and band the
    // detector, the envelope and the gains, and the sum of the bands.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* io[2] = { left + start, right + start };
        float bands[numBands][2][chunkSize];

        auto copyBand = [&] (const float* const* from, int to) noexcept
        {
            std::copy (from[0], from[0] + n, bands[to][0]);
            std::copy (from[1], from[1] + n, bands[to][1]);
        };

        auto filter = [&] (int firstSection, int band) noexcept
        {
            runStereoCascade (stages + firstSection, 2, bands[band][0], bands[band][1], n);
        };

        // Each crossover's low-pass pair gives a band, its high-pass pair the rest above it.
        copyBand (io, 0);
        copyBand (io, 1);
        filter (0, 0);
        filter (2, 1);
        const float* rest1[2] = { bands[1][0], bands[1][1] };
        copyBand (rest1, 2);
        filter (4, 1);
        filter (6, 2);
        const float* rest2[2] = { bands[2][0], bands[2][1] };
        copyBand (rest2, 3);
        filter (8, 2);
        filter (10, 3);

        for (int c = 0; c < 2; ++c)
        {
            float wet[chunkSize];
            std::fill (wet, wet + n, 0.0f);

            for (int band = 0; band < numBands; ++band)
            {
                const float* y = bands[band][c];
                float level[chunkSize];
                float e = envelopes[c][band];

                // A NaN counts as reaching the knee (and gets no reduction).
                const bool reaching = dynamics::detectLevels (y, y, level, detectorFloor, b.kneeStart[band], n);
                const bool flat = ! reaching && e == 0.0f;

                if (! flat)
                {
                    const float attack = b.attackCoeff[band], release = b.releaseCoeff[band];

                    if (reaching)
                    {
                        dynamics::targetsOf (b.curve[band], level, n);

                        for (int i = 0; i < n; ++i)
                        {
                            // Attack while the reduction deepens, release otherwise.
                            const float target = level[i];
                            const float k = target < e ? attack : release;
                            e = (1.0f - k) * target + k * e;

                            if (! std::isfinite (e))
                                e = 0.0f;

                            level[i] = e;
                        }
                    }
                    else
                    {
                        // Every target is 0 and the envelope, at or below 0, releases.
                        for (int i = 0; i < n; ++i)
                        {
                            e = release * e;
                            level[i] = e;
                        }

                        if (e > -releasedDb)
                            e = 0.0f;
                    }

                    envelopes[c][band] = e;
                }

                if (b.audible[band])
                {
                    if (! flat)
                        fastmath::fastDbToGains (level, 0.0f, level, n);

                    addBand (wet, flat ? nullptr : level, y, b.gain[band], n);
                }
            }

            mixInto (io[c], wet, b.outputGain, b.mixShare, n);
        }
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeMultibandComp()
{
    return std::make_unique<MultibandComp>();
}

} // namespace ondrel
