#include "effects/dynamics/DynEqEffect.h"

#include "effects/framework/Biquad.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ondrel
{

namespace
{
    constexpr int numBandRows = DynEqEffect::numBands * DynEqEffect::paramsPerBand;

    /** The band rows (after the EQ's 38) and "Key Source", made once: their names carry the
        band number. The index order is stored in projects and presets: append only. */
    struct BandRowTable
    {
        ParamDef rows[numBandRows + 1];
        std::string names[numBandRows];

        BandRowTable()
        {
            static const char* const sections[DynEqEffect::numBands] = {
                "BAND 1", "BAND 2", "BAND 3", "BAND 4", "BAND 5", "BAND 6"
            };

            const ParamDef pattern[DynEqEffect::paramsPerBand] = {
                { " Dynamics",    0.0f,    2.0f,   0.0f, "",     0.0f, 0, "", 1.0f, "Off|Compress|Expand" },
                { " Threshold", -60.0f,    0.0f, -24.0f, "dB",   0.0f, 1, "", 0.0f },
                { " Ratio",       1.0f,   20.0f,   3.0f, ":1",   3.0f, 1, "", 0.0f },
                { " Attack",      0.1f,  200.0f,  12.0f, "ms",  10.0f, 1, "", 0.1f },
                { " Release",    10.0f, 2000.0f, 150.0f, "ms", 150.0f, 1, "", 0.1f },
                { " Range",       0.0f,   24.0f,  12.0f, "dB",   0.0f, 1, "", 0.0f },
            };

            for (int band = 0; band < DynEqEffect::numBands; ++band)
            {
                for (int k = 0; k < DynEqEffect::paramsPerBand; ++k)
                {
                    const int i = band * DynEqEffect::paramsPerBand + k;
                    names[i] = "B" + std::to_string (band + 1) + pattern[k].name;
                    rows[i] = pattern[k];
                    rows[i].name = names[i].c_str();
                    rows[i].section = sections[band];
                }
            }

            rows[numBandRows] = { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" };
        }
    };

    /** Rows 38..74, built on first use (thread-safe) and static afterwards. */
    const ParamDef* buildDynEqParamTable()
    {
        static const BandRowTable table;
        return table.rows;
    }

    enum DetectorKind { bandPass, lowPass, highPass };

    /** The shelves' detectors: alpha = sin w / 1.4142 (exact halving, so 2q is 1.4142). */
    constexpr double shelfDetectorQ = 1.4142 / 2.0;
    constexpr double minBandPassQ = 0.7;
    constexpr float smoothingShare = 0.35f;
    constexpr float maxEffectiveGainDb = 30.0f;
    constexpr float minEffectiveGainDb = 0.01f;

    /** The nearest integer of a non-negative choice value (halves up). */
    int roundedChoice (float value) noexcept
    {
        return (int) (value + 0.5f);
    }
}

//==============================================================================
/** A band's dynamics, read once at the start of a block. */
struct DynEqEffect::Band
{
    bool dynamic = false;
    float sign = 0.0f, threshold = 0.0f, slope = 0.0f, range = 0.0f;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
};

DynEqEffect::DynEqEffect() noexcept
{
    for (auto& r : reportedDb)
        r.store (0.0f, std::memory_order_relaxed);

    initParamValues();
}

DynEqEffect::~DynEqEffect() = default;

const ParamDef* DynEqEffect::paramDef (int i) const
{
    if (i >= 0 && i < firstBandParam)
        return eq.paramDef (i);

    if (i >= firstBandParam && i < numParameters)
        return &buildDynEqParamTable()[i - firstBandParam];

    return nullptr;
}

float DynEqEffect::dynamicGainDb (int band) const
{
    return band >= 0 && band < numBands ? reportedDb[band].load (std::memory_order_relaxed) : 0.0f;
}

void DynEqEffect::prepare (double newRate, int)
{
    // The editor reads the rate together with the analysis ring. The inner EQ has no ring
    // of its own: this effect feeds the analyser once per block.
    sampleRate = newRate;
    eq.sampleRate = newRate;

    if (analysisRing.size() != (size_t) analysisRingSize)
        analysisRing.assign ((size_t) analysisRingSize, 0.0f);

    reset();
}

void DynEqEffect::reset() noexcept
{
    eq.reset();

    for (int b = 0; b < numBands; ++b)
    {
        detectors[b].filter.z1 = detectors[b].filter.z2 = 0.0f;
        envelope[b] = smoothedDb[b] = 0.0f;
        reportedDb[b].store (0.0f, std::memory_order_relaxed);
    }
}

//==============================================================================
void DynEqEffect::designDetector (int band, int kind, float freq, float q) noexcept
{
    auto& d = detectors[band];

    if (kind == d.kind && freq == d.freq && q == d.q && sampleRate == d.rate)
        return;

    d.kind = kind;
    d.freq = freq;
    d.q = q;
    d.rate = sampleRate;

    // A redesign keeps the filter's state. The designers limit the frequency to below
    // half the rate, so a detector at 20 kHz at 32 kHz stays stable.
    if (kind == bandPass)
    {
        d.filter.lastFrequency = -1.0;
        designBandPass (d.filter, freq, std::max ((double) q, minBandPassQ), sampleRate);
        return;
    }

    const auto c = designLowOrHighPassBiquad (kind == highPass, freq, shelfDetectorQ, sampleRate);
    d.filter.b0 = (float) c.b0;
    d.filter.b1 = (float) c.b1;
    d.filter.b2 = (float) c.b2;
    d.filter.a1 = (float) c.a1;
    d.filter.a2 = (float) c.a2;
}

bool DynEqEffect::setUpBands (Band* bands) noexcept
{
    const auto rate = (float) sampleRate;
    bool any = false;

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[b];
        const auto rows = EqEffect::bandParams (b);
        const int mode = roundedChoice (param (bandParam (b, dynamics)));
        band.dynamic = param (rows.on) > 0.5f && mode >= 1;

        // A band that is not dynamic drops its gain at once; its envelope waits.
        if (! band.dynamic)
        {
            smoothedDb[b] = 0.0f;
            reportedDb[b].store (0.0f, std::memory_order_relaxed);
            continue;
        }

        any = true;
        band.sign = mode == 1 ? -1.0f : 1.0f;
        band.threshold = param (bandParam (b, threshold));
        band.slope = 1.0f - 1.0f / std::max (param (bandParam (b, ratio)), 1.0f);
        band.range = param (bandParam (b, range));
        band.attackCoeff = std::exp (-1.0f / (std::max (param (bandParam (b, attack)), 0.05f) * 0.001f * rate));
        band.releaseCoeff = std::exp (-1.0f / (std::max (param (bandParam (b, release)), 1.0f) * 0.001f * rate));

        const int shape = roundedChoice (param (rows.shape));

        if (shape == 1)
            designDetector (b, lowPass, param (rows.freq), 0.0f);
        else if (shape == 2)
            designDetector (b, highPass, param (rows.freq), 0.0f);
        else
            designDetector (b, bandPass, param (rows.freq), param (rows.q));
    }

    return any;
}

void DynEqEffect::detect (const Band* bands, const float* mono, int n) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        if (! bands[b].dynamic)
            continue;

        auto& filter = detectors[b].filter;
        const float attackCoeff = bands[b].attackCoeff, releaseCoeff = bands[b].releaseCoeff;
        float e = envelope[b];

        for (int i = 0; i < n; ++i)
        {
            const float d = std::abs (filter.processSample (mono[i]));
            const float c = d > e ? attackCoeff : releaseCoeff;
            e = (e - d) * c + d;
        }

        envelope[b] = e;
    }
}

void DynEqEffect::moveGains (const Band* bands) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = bands[b];

        if (! band.dynamic)
            continue;

        const float over = 20.0f * std::log10 (envelope[b] + 1e-9f) - band.threshold;
        const float amount = over > 0.0f ? std::min (band.slope * over, band.range) : 0.0f;
        smoothedDb[b] += smoothingShare * (band.sign * amount - smoothedDb[b]);
        reportedDb[b].store (smoothedDb[b], std::memory_order_relaxed);
    }
}

void DynEqEffect::loadEqualiser (const Band* bands) noexcept
{
    // The EQ's parameters are read at every chunk; a dynamic band's section gets its
    // effective gain, kept within +/-30 dB and at least 0.01 dB away from 0 so that the
    // section stays active.
    for (int i = 0; i < firstBandParam; ++i)
        eq.setParam (i, param (i));

    for (int b = 0; b < numBands; ++b)
    {
        if (! bands[b].dynamic)
            continue;

        const int gain = EqEffect::bandParams (b).gain;
        float v = std::clamp (param (gain) + smoothedDb[b], -maxEffectiveGainDb, maxEffectiveGainDb);

        if (std::abs (v) < minEffectiveGainDb)
            v = v < 0.0f ? -minEffectiveGainDb : minEffectiveGainDb;

        eq.setParam (gain, v);
    }
}

void DynEqEffect::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void DynEqEffect::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                  int numSamples) noexcept
{
    Band bands[numBands];
    const bool anyDynamic = setUpBands (bands);

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // Without a dynamic band the inner EQ designs once and runs the whole block.
    const int step = anyDynamic ? chunkSize : numSamples;

    for (int start = 0; start < numSamples; start += step)
    {
        const int n = std::min (step, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        if (anyDynamic)
        {
            // The detectors hear the chunk before the sections change it.
            float mono[chunkSize];

            if (keyLeft != nullptr)
            {
                const float* kl = keyLeft + start;
                const float* kr = keyRight != nullptr ? keyRight + start : kl;

                for (int i = 0; i < n; ++i)
                    mono[i] = (kl[i] + kr[i]) * 0.5f;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    mono[i] = (l[i] + r[i]) * 0.5f;
            }

            detect (bands, mono, n);
            moveGains (bands);
        }

        loadEqualiser (bands);
        eq.process (l, r, n);
    }

    pushAnalysisBlock (left, right, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDynEqEffect()
{
    return std::make_unique<DynEqEffect>();
}

} // namespace ondrel
