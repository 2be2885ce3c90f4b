/*
 * Runs a stereo channel strip by translating one flat parameter table into settings for a chain
 * core that holds the dynamics, EQ and limiter modules. Each non-empty block starts with
 * syncFromParams(), after which process() settles the input gain and what the modules listen to,
 * then cuts the block into chunks that fit the key buffers. runChunk() scales and filters the
 * audio in place, fills the key buffers if they are needed and hands the result to the core in
 * sub-blocks. The constructor has to create the modules before it looks up their parameter
 * indices. Data also flows back: the compressor's meter can set its release at the next sync.
 */
#include "effects/dynamics/StripG.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ondrel
{

namespace
{
    constexpr const char* offOn = "Off|On";

    // The index order is stored in projects and presets: append only.
    const ParamDef stripParams[] = {
        { "Trim",          -24.0f,    24.0f,     0.0f, "dB",     0.0f, 1, "INPUT",      0.1f },
        { "Invert",          0.0f,     1.0f,     0.0f, "",       0.0f, 0, "INPUT",      1.0f, offOn },
        { "HPF",            20.0f,   500.0f,    20.0f, "Hz",   100.0f, 0, "INPUT",      0.0f },
        { "LPF",          2000.0f, 20000.0f, 20000.0f, "Hz",  8000.0f, 0, "INPUT",      0.0f },
        { "Exp Mode",        0.0f,     1.0f,     0.0f, "",       0.0f, 0, "EXPANDER",   1.0f, "Expander|Gate" },
        { "Exp Thresh",    -80.0f,     0.0f,   -45.0f, "dB",   -30.0f, 1, "EXPANDER",   0.0f },
        { "Exp Range",       0.0f,    60.0f,    24.0f, "dB",     0.0f, 1, "EXPANDER",   0.0f },
        { "Exp Release",    10.0f,  2000.0f,   150.0f, "ms",   300.0f, 0, "EXPANDER",   0.0f },
        { "Comp Ratio",      0.0f,     2.0f,     1.0f, "",       0.0f, 0, "COMPRESSOR", 1.0f, "2:1|4:1|10:1" },
        { "Comp Thresh",   -60.0f,     0.0f,   -18.0f, "dB",   -24.0f, 1, "COMPRESSOR", 0.0f },
        { "Comp Attack",     0.1f,   200.0f,    10.0f, "ms",    10.0f, 1, "COMPRESSOR", 0.1f },
        { "Comp Release",    5.0f,  2000.0f,   400.0f, "ms",   300.0f, 0, "COMPRESSOR", 0.0f, nullptr, 33, 0 },
        { "Comp Makeup",     0.0f,    24.0f,     3.0f, "dB",     0.0f, 1, "COMPRESSOR", 0.0f },
        { "LF Gain",       -18.0f,    18.0f,     0.0f, "dB",     0.0f, 1, "EQ",         0.0f },
        { "LF Freq",        20.0f,   400.0f,    90.0f, "Hz",   100.0f, 0, "EQ",         0.0f },
        { "LF Shape",        0.0f,     1.0f,     0.0f, "",       0.0f, 0, "EQ",         1.0f, "Bell|Shelf" },
        { "LMF Gain",      -18.0f,    18.0f,     0.0f, "dB",     0.0f, 1, "EQ",         0.0f },
        { "LMF Freq",      200.0f,  2500.0f,   800.0f, "Hz",  1000.0f, 0, "EQ",         0.0f },
        { "LMF Q",           0.3f,     8.0f,     0.9f, "",       1.0f, 1, "EQ",         0.0f },
        { "HMF Gain",      -18.0f,    18.0f,     0.0f, "dB",     0.0f, 1, "EQ",         0.0f },
        { "HMF Freq",      600.0f,  8000.0f,  3200.0f, "Hz",  3000.0f, 0, "EQ",         0.0f },
        { "HMF Q",           0.3f,     8.0f,     1.2f, "",       1.0f, 1, "EQ",         0.0f },
        { "HF Gain",       -18.0f,    18.0f,     0.0f, "dB",     0.0f, 1, "EQ",         0.0f },
        { "HF Freq",      2000.0f, 20000.0f,  8000.0f, "Hz",  6000.0f, 0, "EQ",         0.0f },
        { "HF Shape",        0.0f,     1.0f,     0.0f, "",       0.0f, 0, "EQ",         1.0f, "Bell|Shelf" },
        { "EQ Position",     0.0f,     1.0f,     1.0f, "",       0.0f, 0, "EQ",         1.0f, "Pre Comp|Post Comp" },
        { "Lim Ceiling",   -12.0f,     0.0f,    -0.3f, "dB",     0.0f, 1, "LIMITER",    0.1f },
        { "Lim Release",    10.0f,   500.0f,   100.0f, "ms",   100.0f, 0, "LIMITER",    0.0f },
        { "Out Trim",      -24.0f,    24.0f,     0.0f, "dB",     0.0f, 1, "OUTPUT",     0.1f },
        { "Expander In",     0.0f,     1.0f,     1.0f, "",       0.0f, 0, "IN",         1.0f, offOn },
        { "Compressor In",   0.0f,     1.0f,     1.0f, "",       0.0f, 0, "IN",         1.0f, offOn },
        { "EQ In",           0.0f,     1.0f,     1.0f, "",       0.0f, 0, "IN",         1.0f, offOn },
        { "Limiter In",      0.0f,     1.0f,     1.0f, "",       0.0f, 0, "IN",         1.0f, offOn },
        { "Comp Auto Rel",   0.0f,     1.0f,     0.0f, "",       0.0f, 0, "COMPRESSOR", 1.0f, offOn },
        { "Comp Peak",       0.0f,     1.0f,     1.0f, "",       0.0f, 0, "COMPRESSOR", 1.0f, "RMS|Peak" },
        { "Filters To Dyn",  0.0f,     1.0f,     1.0f, "",       0.0f, 0, "INPUT",      1.0f, offOn },
    };

    // Ties the table's length to the Param enum, since values are read by enumerator. Only the
    // count is checked, so a new row must also stand at the position of its enumerator.
    static_assert (std::size (stripParams) == StripG::numParameters);

    // The EQ module's parameters that the four bands drive (its own table's indices).
    namespace eq
    {
        // These are fixed positions in the EQ's table, not looked up by name like the indices of
        // the dynamics modules. They must be changed together with that table, or syncFromParams()
        // would write to the wrong EQ parameters.
        constexpr int hpOn = 0, lpOn = 3, b5On = 27, b6On = 31;
        struct Band { int on, freq, gain, q, shape; };
        constexpr Band bands[4] = { { 6, 7, 8, 9, 23 }, { 10, 11, 12, 13, 24 }, { 14, 15, 16, 17, 25 }, { 18, 19, 20, 21, 26 } };
    }

    // About 1/sqrt(2), the Q at which a second-order low-pass or high-pass has no resonant peak
    // and is 3 dB down at its cutoff.
    constexpr double filterQ = 0.7071;
    constexpr int moduleOrder[] = { StripG::expanderModule, StripG::gateModule, StripG::compressorModule,
                                    StripG::eqModule, StripG::limiterModule };

    // Exactly 0.5 counts as off, and so does NaN, because the comparison is then false.
    bool on (float v) noexcept { return v > 0.5f; }

    /** Multiplies both channels by g (skipped at exactly 1). */
    void scale (float* left, float* right, int n, float g) noexcept
    {
        if (g == 1.0f)
            return;

        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }
}

//==============================================================================
StripG::StripG()
    : BuiltInInsertEffect (stripParams),
      keyL (std::make_unique<KeyBuffer>()), keyR (std::make_unique<KeyBuffer>())
{
    initParamValues();

    // Expander and Gate are both created although only one is in the order at a time, so a change
    // of "Exp Mode" needs just a new order. The lookups below depend on this loop, because
    // findParamIndex() gives -1 for a module that has not been created.
    for (int module : moduleOrder)
        strip.ensure (module);

    gateParams = { findParamIndex (gateModule, "Threshold"), findParamIndex (gateModule, "Range"),
                   findParamIndex (gateModule, "Release") };
    expanderParams = { findParamIndex (expanderModule, "Threshold"), findParamIndex (expanderModule, "Range"),
                       findParamIndex (expanderModule, "Release") };
    compRatioParam = findParamIndex (compressorModule, "Ratio");
    compThresholdParam = findParamIndex (compressorModule, "Threshold");
    compAttackParam = findParamIndex (compressorModule, "Attack");
    compReleaseParam = findParamIndex (compressorModule, "Release");
    compMakeupParam = findParamIndex (compressorModule, "Makeup");
    limCeilingParam = findParamIndex (limiterModule, "Ceiling");
    limReleaseParam = findParamIndex (limiterModule, "Release");
}

StripG::~StripG() = default;

int StripG::findParamIndex (int module, const char* paramName) const
{
    const auto* fx = strip.createdEffect (module);
    return fx != nullptr ? fx->findParam (paramName) : -1;
}

// Drops the write when the index is -1, so a parameter that was not found is skipped and the rest
// of the sync still goes through.
void StripG::setInner (int module, int param, float value) noexcept
{
    if (param >= 0)
        strip.setSlotParam (module, param, value);
}

//==============================================================================
void StripG::prepare (double newRate, int maxBlockSize)
{
    sampleRate = newRate;
    strip.prepare (newRate, maxBlockSize);
    // The core's key setting and lastSidechain have to change together: process() calls
    // setSidechainKey() only when the wanted state differs from lastSidechain.
    strip.setSidechainKey (false);
    lastSidechain = false;
    syncFromParams();   // the bypasses known before the reset sets the modules' mixes
    reset();
    // -2 occurs in no order that syncFromParams() builds, which holds module numbers and -1. The
    // comparison there must therefore fail, and the second sync hands the order to the core again
    // after the reset.
    std::fill (std::begin (cachedOrder), std::end (cachedOrder), -2);
    syncFromParams();
}

void StripG::reset() noexcept
{
    strip.reset();

    for (auto* f : { &highPass[0], &highPass[1], &lowPass[0], &lowPass[1] })
    {
        f->z1 = f->z2 = 0.0f;
        // -1 lies outside the range of both cutoff parameters, so after a reset the remembered
        // cutoff matches no setting.
        f->lastCutoff = -1.0f;
    }

    rmsState[0] = rmsState[1] = 0.0f;
}

int StripG::latencySamples() const
{
    return strip.latencySamples();
}

//==============================================================================
float StripG::compressorRatio (float choice) noexcept
{
    constexpr float ratios[] = { 2.0f, 4.0f, 10.0f };
    const float index = juce::jlimit (0.0f, 2.0f, std::round (choice));   // halves away from zero
    // A choice of 0.5 rounds to 1 and gives 4; a choice of 7 is limited to 2 and gives 10. NaN
    // passes through round and jlimit, fails the comparison and takes index 1 (4:1), which avoids
    // the undefined cast of NaN to int.
    return ratios[index >= 0.0f ? (int) index : 1];
}

float StripG::autoReleaseMs (float reductionDb) noexcept
{
    // The sign of the reduction does not matter. For example, -6 dB is half of the 12 dB span and
    // gives 1200 - 550 = 650 ms.
    return 1200.0f - 1100.0f * juce::jlimit (0.0f, 1.0f, std::abs (reductionDb) / 12.0f);
}

void StripG::syncFromParams() noexcept
{
    const bool gateMode = on (param (expMode));
    const bool compFirst = on (param (eqPosition));
    // The last two slots stay empty (-1). With the default parameters the order is Expander,
    // Compressor, EQ, Limiter: { 2, 4, 5, 8, -1, -1 }.
    const int order[EffectStrip::Core::numSlots] = { gateMode ? gateModule : expanderModule,
                                                     compFirst ? compressorModule : eqModule,
                                                     compFirst ? eqModule : compressorModule,
                                                     limiterModule, -1, -1 };

    // The core gets an order only when it differs from the last one handed over, although this
    // method runs at every block.
    if (! std::equal (std::begin (order), std::end (order), std::begin (cachedOrder)))
    {
        strip.filterSlotOrder (order);
        std::copy (std::begin (order), std::end (order), std::begin (cachedOrder));
    }

    // One switch bypasses both modules, so "Expander In" keeps its meaning when the mode changes
    // between Expander and Gate.
    const bool dynamicsOut = param (expanderIn) < 0.5f;
    strip.bypassed[gateModule].store (dynamicsOut, std::memory_order_relaxed);
    strip.bypassed[expanderModule].store (dynamicsOut, std::memory_order_relaxed);
    strip.bypassed[compressorModule].store (param (compressorIn) < 0.5f, std::memory_order_relaxed);
    strip.bypassed[eqModule].store (param (eqIn) < 0.5f, std::memory_order_relaxed);
    strip.bypassed[limiterModule].store (param (limiterIn) < 0.5f, std::memory_order_relaxed);

    // The strip's own trim is applied in runChunk(), ahead of the filters and the key copy. The
    // core's input trim therefore stays at 0 dB, or the gain would count twice.
    strip.inTrimDb.store (0.0f, std::memory_order_relaxed);
    strip.outTrimDb.store (juce::jlimit (-24.0f, 24.0f, param (outTrim)), std::memory_order_relaxed);

    // Both dynamics modules always get the values; only the one in the order runs.
    const float range = param (expRange);

    // The two modules take the range with opposite signs: 24 dB goes to the Expander as 24 and to
    // the Gate as -24.
    for (const auto& [module, p, sign] : { std::make_tuple (expanderModule, expanderParams, 1.0f),
                                           std::make_tuple (gateModule, gateParams, -1.0f) })
    {
        setInner (module, p.threshold, param (expThresh));
        setInner (module, p.range, sign * range);
        setInner (module, p.release, param (expRelease));
    }

    setInner (compressorModule, compRatioParam, compressorRatio (param (compRatio)));
    setInner (compressorModule, compThresholdParam, param (compThresh));
    setInner (compressorModule, compAttackParam, param (compAttack));
    // With auto release on, "Comp Release" is ignored and the time follows the meter value present
    // at the start of the block, so it reacts to audio already processed. Without a live
    // compressor the reduction reads 0 and the release is 1200 ms.
    setInner (compressorModule, compReleaseParam,
              on (param (compAutoRel)) ? autoReleaseMs (compressorReductionDb()) : param (compRelease));
    setInner (compressorModule, compMakeupParam, param (compMakeup));

    setInner (limiterModule, limCeilingParam, param (limCeiling));
    setInner (limiterModule, limReleaseParam, param (limRelease));

    const float gains[4] = { param (lfGain), param (lmfGain), param (hmfGain), param (hfGain) };
    const float freqs[4] = { param (lfFreq), param (lmfFreq), param (hmfFreq), param (hfFreq) };
    const float qs[4] = { 0.71f, param (lmfQ), param (hmfQ), 0.71f };
    // The shelf has a different number at each end, 1 for the low band and 2 for the high band,
    // while 0 is the bell. The two middle bands have no shape parameter and stay bells.
    const float shapes[4] = { on (param (lfShape)) ? 1.0f : 0.0f, 0.0f, 0.0f, on (param (hfShape)) ? 2.0f : 0.0f };

    for (int b = 0; b < 4; ++b)
    {
        setInner (eqModule, eq::bands[b].on, 1.0f);
        setInner (eqModule, eq::bands[b].gain, gains[b]);
        setInner (eqModule, eq::bands[b].freq, freqs[b]);
        setInner (eqModule, eq::bands[b].q, qs[b]);
        setInner (eqModule, eq::bands[b].shape, shapes[b]);
    }

    // The EQ's remaining switches are held off, since the strip has no parameters for those two
    // bands and does its high-pass and low-pass itself in runChunk().
    for (int p : { eq::b5On, eq::b6On, eq::hpOn, eq::lpOn })
        setInner (eqModule, p, 0.0f);
}

//==============================================================================
void StripG::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    syncFromParams();

    const float trimDb = param (trim);
    // 20 dB gives a factor of 10. A trim of -100 dB or less gives silence, and so does NaN,
    // because the comparison fails.
    float gain = trimDb > -100.0f ? std::pow (10.0f, trimDb / 20.0f) : 0.0f;

    if (on (param (invert)))
        gain = -gain;   // the same samples as scaling and then negating

    const bool filtersFirst = on (param (filtersToDyn));
    const bool peakKey = on (param (compPeak));
    // The modules run after the strip's filters, so their own input already is the filtered peak
    // signal. Separate buffers are needed only for an unfiltered key or an RMS key.
    const bool useKey = ! (filtersFirst && peakKey);
    // One-pole coefficient for a 10 ms time constant. At 48 kHz that is 480 samples and
    // exp(-1/480), about 0.9979, so the envelope covers some 63 % of a step in 480 samples.
    const float rmsCoeff = std::exp (-1.0f / (0.01f * (float) sampleRate));

    if (useKey != lastSidechain)
    {
        strip.setSidechainKey (useKey);
        lastSidechain = useKey;
    }

    const float hpfHz = param (hpf), lpfHz = param (lpf);

    // Keeps each chunk within the key buffers: 10000 samples run as 4096, 4096 and 1808. Filter
    // and RMS states carry on from chunk to chunk.
    for (int done = 0; done < numSamples; done += chunkSize)
        runChunk (left + done, right + done, std::min (chunkSize, numSamples - done), gain, useKey, filtersFirst,
                  ! peakKey, hpfHz, lpfHz, rmsCoeff);
}

void StripG::runChunk (float* left, float* right, int n, float gain, bool useKey, bool filtersFirst, bool rms,
                       float hpfHz, float lpfHz, float rmsCoeff) noexcept
{
    float* kl = keyL->samples;
    float* kr = keyR->samples;

    if (gain != 1.0f || std::isnan (gain))
        scale (left, right, n, gain);

    // The unfiltered key has to be taken here, after trim and polarity but before the filters
    // overwrite left and right in place.
    if (useKey && ! filtersFirst)
    {
        std::copy (left, left + n, kl);
        std::copy (right, right + n, kr);
    }

    auto filter = [&] (Biquad (&sections)[2], bool active, bool highPassing, float cutoff)
    {
        if (! active)
        {
            // A filter that is off has its state cleared at each chunk, so it starts from silence
            // when switched on again and not from samples of an earlier passage.
            for (auto& f : sections)
            {
                f.z1 = f.z2 = 0.0f;
                f.lastCutoff = -1.0f;
            }

            return;
        }

        float* channels[2] = { left, right };

        for (int ch = 0; ch < 2; ++ch)
        {
            sections[ch].setLowOrHighPass (highPassing, cutoff, sampleRate, filterQ);
            sections[ch].process (channels[ch], n);
        }
    };

    // The outer ends of the two ranges mean off: the high-pass runs only above 20.5 Hz and the
    // low-pass only below 19900 Hz. At the defaults of 20 Hz and 20 kHz both are out of the path.
    filter (highPass, hpfHz > 20.5f, true, hpfHz);
    filter (lowPass, lpfHz < 19900.0f, false, lpfHz);

    if (useKey)
    {
        if (filtersFirst)
        {
            std::copy (left, left + n, kl);
            std::copy (right, right + n, kr);
        }

        if (rms)
        {
            const float step = 1.0f - rmsCoeff;
            float* keys[2] = { kl, kr };

            for (int ch = 0; ch < 2; ++ch)
            {
                float s = rmsState[ch];
                float* k = keys[ch];

                for (int i = 0; i < n; ++i)
                {
                    s = s + (k[i] * k[i] - s) * step;
                    // The factor 2 makes a sine read at its peak level, so thresholds mean the
                    // same for both detectors. A sine of amplitude 0.5 has a mean square of 0.125,
                    // and sqrt(0.25) gives 0.5 again.
                    k[i] = std::sqrt (2.0f * s);
                }

                rmsState[ch] = s;
            }
        }
    }

    // The core takes at most blockSize() samples per call, and this size must be above zero for
    // the loop to advance. Audio and key pointers move together, and the last argument is the
    // offset within this chunk. Null keys go with setSidechainKey (false).
    const int sub = strip.blockSize();

    for (int at = 0; at < n; at += sub)
    {
        const int len = std::min (sub, n - at);
        strip.process (left + at, right + at, useKey ? kl + at : nullptr, useKey ? kr + at : nullptr, len, at);
    }
}

//==============================================================================
float StripG::dynamicsReductionDb() const noexcept
{
    // Reads the module that the current mode puts in the order. The negated magnitude makes the
    // result zero or negative whichever sign the module's meter uses, and a module that is not
    // live reads as 0 dB.
    const auto* fx = strip.liveActiveEffect (on (param (expMode)) ? gateModule : expanderModule);
    return fx != nullptr ? -std::abs (fx->meterValues[0].load (std::memory_order_relaxed)) : 0.0f;
}

float StripG::compressorReductionDb() const noexcept
{
    const auto* fx = strip.liveActiveEffect (compressorModule);
    return fx != nullptr ? -std::abs (fx->meterValues[0].load (std::memory_order_relaxed)) : 0.0f;
}

float StripG::outputLevelDb() const noexcept
{
    // The order of the arguments matters: std::max returns its first one when the comparison
    // fails, so a NaN peak reads as silenceDb.
    return std::max (silenceDb, strip.outPeakDb.load (std::memory_order_relaxed));
}

float StripG::eqParamValue (int i) const noexcept
{
    // The index counts in the EQ module's own table, not in the strip's. Without a live EQ, or
    // with an index out of range, the result is 0.
    const auto* fx = strip.liveActiveEffect (eqModule);
    return fx != nullptr && i >= 0 && i < fx->numParams() ? fx->param (i) : 0.0f;
}

//==============================================================================
std::unique_ptr<InsertEffect> makeStripG()
{
    return std::make_unique<StripG>();
}

} // namespace ondrel
