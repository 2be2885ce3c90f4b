/*
 * Runs a stereo equaliser as a chain of biquad sections: high-pass cascade, six bands, low-pass
 * cascade, then an output gain. Each process call reads the parameters, marks the sections in use,
 * redesigns those whose settings changed, filters in place and feeds the analyser. Filter history
 * and design keys persist between calls, so a steady setting costs a comparison per section.
 * DynEqEffect drives the same path in short chunks, changing band gains between calls.
 */
#include "effects/dynamics/EqEffect.h"

#include "effects/dynamics/StereoCascade.h"
#include "effects/framework/Biquad.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The position in this list is the parameter's value: index k runs k + 1 sections of 12 dB/oct
    // each.
    constexpr const char* slopeChoices = "12 dB/oct|24 dB/oct|36 dB/oct|48 dB/oct";

    // The index order is stored in projects and presets: append only (bands 5 and 6 and
    // the shapes came after "Out Gain").
    const ParamDef eqParams[] = {
        { "HP On",       0.0f,     1.0f,     0.0f, "",     0.0f, 0, "HPF",    1.0f },
        { "HP Freq",    20.0f,  1000.0f,    30.0f, "Hz", 200.0f, 0, "HPF",    0.0f },
        { "HP Slope",    0.0f,     3.0f,     0.0f, "",     0.0f, 0, "HPF",    1.0f, slopeChoices },
        { "LP On",       0.0f,     1.0f,     0.0f, "",     0.0f, 0, "LPF",    1.0f },
        { "LP Freq",  1000.0f, 20000.0f, 16000.0f, "Hz", 6000.0f, 0, "LPF",   0.0f },
        { "LP Slope",    0.0f,     3.0f,     0.0f, "",     0.0f, 0, "LPF",    1.0f, slopeChoices },
        { "B1 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 1", 1.0f },
        { "B1 Freq",    20.0f, 20000.0f,    80.0f, "Hz", 1000.0f, 0, "BAND 1", 0.0f },
        { "B1 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 1", 0.0f },
        { "B1 Q",        0.1f,    10.0f,     0.71f, "",    1.0f, 2, "BAND 1", 0.0f },
        { "B2 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 2", 1.0f },
        { "B2 Freq",    20.0f, 20000.0f,   250.0f, "Hz", 1000.0f, 0, "BAND 2", 0.0f },
        { "B2 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 2", 0.0f },
        { "B2 Q",        0.1f,    10.0f,     1.0f, "",     1.0f, 2, "BAND 2", 0.0f },
        { "B3 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 3", 1.0f },
        { "B3 Freq",    20.0f, 20000.0f,   800.0f, "Hz", 1000.0f, 0, "BAND 3", 0.0f },
        { "B3 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 3", 0.0f },
        { "B3 Q",        0.1f,    10.0f,     1.0f, "",     1.0f, 2, "BAND 3", 0.0f },
        { "B4 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 4", 1.0f },
        { "B4 Freq",    20.0f, 20000.0f,  2500.0f, "Hz", 1000.0f, 0, "BAND 4", 0.0f },
        { "B4 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 4", 0.0f },
        { "B4 Q",        0.1f,    10.0f,     1.0f, "",     1.0f, 2, "BAND 4", 0.0f },
        { "Out Gain",  -12.0f,    12.0f,     0.0f, "dB",   0.0f, 1, "OUTPUT", 0.0f },
        { "B1 Shape",    0.0f,     2.0f,     1.0f, "",     0.0f, 0, "BAND 1", 1.0f },
        { "B2 Shape",    0.0f,     2.0f,     0.0f, "",     0.0f, 0, "BAND 2", 1.0f },
        { "B3 Shape",    0.0f,     2.0f,     0.0f, "",     0.0f, 0, "BAND 3", 1.0f },
        { "B4 Shape",    0.0f,     2.0f,     0.0f, "",     0.0f, 0, "BAND 4", 1.0f },
        { "B5 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 5", 1.0f },
        { "B5 Freq",    20.0f, 20000.0f,  6000.0f, "Hz", 1000.0f, 0, "BAND 5", 0.0f },
        { "B5 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 5", 0.0f },
        { "B5 Q",        0.1f,    10.0f,     1.0f, "",     1.0f, 2, "BAND 5", 0.0f },
        { "B6 On",       0.0f,     1.0f,     1.0f, "",     0.0f, 0, "BAND 6", 1.0f },
        { "B6 Freq",    20.0f, 20000.0f, 12000.0f, "Hz", 1000.0f, 0, "BAND 6", 0.0f },
        { "B6 Gain",   -18.0f,    18.0f,     0.0f, "dB",   0.0f, 1, "BAND 6", 0.0f },
        { "B6 Q",        0.1f,    10.0f,     0.71f, "",    1.0f, 2, "BAND 6", 0.0f },
        { "B5 Shape",    0.0f,     2.0f,     0.0f, "",     0.0f, 0, "BAND 5", 1.0f },
        { "B6 Shape",    0.0f,     2.0f,     2.0f, "",     0.0f, 0, "BAND 6", 1.0f },
        { "RTA",         0.0f,     1.0f,     1.0f, "",     0.0f, 0, "OUTPUT", 1.0f },
    };

    // Catches a missing or extra row, but not two swapped ones. DynEqEffect also starts its own
    // rows at numParameters, so a new row here moves all of those.
    static_assert (std::size (eqParams) == EqEffect::numParameters);

    // Butterworth Qs of the 12, 24, 36 and 48 dB/oct cascades, one per section.
    constexpr double butterworthQ[4][4] = {
        { 0.70710678 },
        { 0.5411961, 1.30656296 },
        { 0.51763809, 0.70710678, 1.93185165 },
        { 0.50979558, 0.60134489, 0.89997622, 2.56291545 },
    };

    enum DesignKind { highPass, lowPass, bell, lowShelf, highShelf };

    // Must stay below DynEqEffect's smallest effective gain of 0.01 dB; otherwise a dynamic band
    // passing through 0 dB would drop out and lose its filter history.
    constexpr float bandActiveAboveDb = 0.005f;

    /** The nearest integer, halves away from zero, of a value in 0..3 (a slope or shape). */
    int roundedChoice (float value) noexcept
    {
        return (int) (value + 0.5f);
    }

    // The clamp keeps the result a valid row of butterworthQ.
    int slopeIndex (float value) noexcept
    {
        return std::clamp (roundedChoice (value), 0, 3);
    }
}

//==============================================================================
EqEffect::EqEffect() noexcept
    : BuiltInInsertEffect (eqParams)
{
    initParamValues();
}

EqEffect::~EqEffect() = default;

// Out-of-range arguments are clamped, but a section beyond the slope's last one reads a
// zero-filled entry: cascadeQ (1, 2) gives 0, which is no usable Q.
double EqEffect::cascadeQ (int slope, int j) noexcept
{
    return butterworthQ[std::clamp (slope, 0, 3)][std::clamp (j, 0, 3)];
}

// A table is needed because the indices follow no fixed stride: the shapes and bands 5 and 6 were
// appended later. An out-of-range band gets the nearest one, so 7 gives the rows of band index 5.
EqEffect::BandParams EqEffect::bandParams (int band) noexcept
{
    static constexpr BandParams table[numBands] = {
        { b1On, b1Freq, b1Gain, b1Q, b1Shape }, { b2On, b2Freq, b2Gain, b2Q, b2Shape },
        { b3On, b3Freq, b3Gain, b3Q, b3Shape }, { b4On, b4Freq, b4Gain, b4Q, b4Shape },
        { b5On, b5Freq, b5Gain, b5Q, b5Shape }, { b6On, b6Freq, b6Gain, b6Q, b6Shape },
    };

    return table[std::clamp (band, 0, numBands - 1)];
}

void EqEffect::prepare (double newRate, int)
{
    // The editor reads the rate together with the analysis ring.
    sampleRate = newRate;

    // Allocates only when the size differs, so a repeated prepare keeps the ring's memory and
    // contents. DynEqEffect does not call this for its inner EQ; it sets the rate and calls reset
    // itself.
    if (analysisRing.size() != (size_t) analysisRingSize)
        analysisRing.assign ((size_t) analysisRingSize, 0.0f);

    reset();
}

void EqEffect::reset() noexcept
{
    for (auto& s : state)
        for (auto& channel : s)
            channel[0] = channel[1] = 0.0f;

    // The next block designs afresh, for the rate of the last prepare.
    for (auto& key : designed)
        key = DesignKey {};
}

//==============================================================================
void EqEffect::design (int j, const DesignKey& key) noexcept
{
    auto& s = sections[j];
    // Set before the early return below, since updateCoefficients has just cleared it; an
    // unchanged section would otherwise drop out of the chain.
    s.active = true;

    // The key holds kind, frequency, gain, Q and rate, so a change in one of them forces a
    // redesign. The section's history is left alone, and the filter runs on through the change.
    if (key == designed[j])
        return;

    designed[j] = key;
    BiquadCoeffs c;

    switch (key.kind)
    {
        case highPass:  c = designLowOrHighPassBiquad (true, key.freq, key.q, key.rate); break;
        case lowPass:   c = designLowOrHighPassBiquad (false, key.freq, key.q, key.rate); break;
        case lowShelf:  c = designShelfBiquad (false, key.freq, key.gain, key.q, key.rate); break;
        case highShelf: c = designShelfBiquad (true, key.freq, key.gain, key.q, key.rate); break;
        // Serves the bell, the one kind without a case of its own.
        default:        c = designPeakingBiquad (key.freq, key.gain, key.q, key.rate); break;
    }

    s.b0 = (float) c.b0;
    s.b1 = (float) c.b1;
    s.b2 = (float) c.b2;
    s.a1 = (float) c.a1;
    s.a2 = (float) c.a2;
}

void EqEffect::updateCoefficients() noexcept
{
    // Clearing all flags first retires sections that are no longer wanted: going from 48 to 24
    // dB/oct leaves the last two of the cascade inactive.
    for (auto& s : sections)
        s.active = false;

    auto cascade = [this] (int onParam, int freqParam, int slopeParam, int first, DesignKind kind)
    {
        if (param (onParam) <= 0.5f)
            return;

        const int k = slopeIndex (param (slopeParam));

        // At 36 dB/oct k is 2, so three sections run with Qs of about 0.518, 0.707 and 1.932. The
        // gain is a constant 0 here, so it never causes a redesign.
        for (int j = 0; j <= k; ++j)
            design (first + j, { kind, param (freqParam), 0.0f, butterworthQ[k][j], sampleRate });
    };

    cascade (hpOn, hpFreq, hpSlope, 0, highPass);

    for (int band = 0; band < numBands; ++band)
    {
        const auto p = bandParams (band);
        const float gainDb = param (p.gain);

        // The negated comparison also skips a gain that is not a number, which a plain "<=" test
        // would let through.
        if (param (p.on) <= 0.5f || ! (std::abs (gainDb) > bandActiveAboveDb))
            continue;

        const int shape = roundedChoice (param (p.shape));
        const auto kind = shape == 1 ? lowShelf : shape == 2 ? highShelf : bell;
        // Each band keeps its own section whether or not its neighbours are on, so its key and
        // history are never mixed with another band's.
        design (firstBandSection + band, { kind, param (p.freq), gainDb, (double) param (p.q), sampleRate });
    }

    cascade (lpOn, lpFreq, lpSlope, firstLowPassSection, lowPass);
}

void EqEffect::runSections (float* left, float* right, int numSamples) noexcept
{
    // Active sections are packed to the front in chain order. The stages point into state, where
    // the history stays for the next block.
    CascadeStage stages[numSections];
    int count = 0;

    for (int j = 0; j < numSections; ++j)
    {
        auto& z = state[j];

        if (! sections[j].active)
        {
            // A section that is switched on again then starts from silence instead of ringing with
            // old history.
            z[0][0] = z[0][1] = z[1][0] = z[1][1] = 0.0f;
            continue;
        }

        const auto& s = sections[j];
        stages[count++] = { s.b0, s.b1, s.b2, s.a1, s.a2, z[0], z[1] };
    }

    runStereoCascade (stages, count, left, right, numSamples);
}

void EqEffect::process (float* left, float* right, int numSamples) noexcept
{
    // Comes before the buffer check, so a call without audio still brings the sections up to date.
    updateCoefficients();

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    runSections (left, right, numSamples);

    // Converts dB to a linear factor: 6 dB gives about 1.995, and 0 dB gives exactly 1, which
    // skips the loop and leaves the samples untouched.
    const float g = std::pow (10.0f, param (outGain) / 20.0f);

    if (g != 1.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }

    // Comes last, so the analyser sees the signal after the bands and the output gain.
    pushAnalysisBlock (left, right, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeEqEffect()
{
    return std::make_unique<EqEffect>();
}

} // namespace ondrel
