/*
 * Runs a stereo signal in place through up to four filter sections, adds a slight level-dependent
 * saturation, then crossfades with the dry input and applies the output gain. Each block first
 * calls designIfNeeded, which packs the quantised settings into one integer and rebuilds the
 * sections only when that integer changes. The filter state and the two smoothed values carry over
 * from block to block. Calling reset clears them and forces a new design, which is how a new
 * sample rate takes effect.
 */
#include "effects/dynamics/PassiveEq.h"

#include "effects/dynamics/StereoCascade.h"
#include "effects/dynamics/ToneParams.h"
#include "effects/framework/Biquad.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef passiveEqParams[] = {
        { "Low Freq",   0.0f,  3.0f, 2.0f, "",   0.0f, 0, "LOW",        1.0f, "20 Hz|30 Hz|60 Hz|100 Hz" },
        { "Low Boost",  0.0f, 10.0f, 0.0f, "",   0.0f, 1, "LOW",        0.0f },
        { "Low Atten",  0.0f, 10.0f, 0.0f, "",   0.0f, 1, "LOW",        0.0f },
        { "High Freq",  0.0f,  6.0f, 3.0f, "",   0.0f, 0, "HIGH BOOST", 1.0f,
          "3 kHz|4 kHz|5 kHz|8 kHz|10 kHz|12 kHz|16 kHz" },
        { "High Boost", 0.0f, 10.0f, 0.0f, "",   0.0f, 1, "HIGH BOOST", 0.0f },
        { "Bandwidth",  0.0f, 10.0f, 4.0f, "",   0.0f, 1, "HIGH BOOST", 0.0f },
        { "Atten Freq", 0.0f,  2.0f, 1.0f, "",   0.0f, 0, "HIGH ATTEN", 1.0f, "5 kHz|10 kHz|20 kHz" },
        { "High Atten", 0.0f, 10.0f, 0.0f, "",   0.0f, 1, "HIGH ATTEN", 0.0f },
        { "Output",   -12.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT",     0.0f },
        { "EQ In",      0.0f,  1.0f, 1.0f, "",   0.0f, 0, "OUTPUT",     1.0f, "Out|In" },
    };

    static_assert (std::size (passiveEqParams) == PassiveEq::numParameters);

    // These three tables follow the order of the choice texts above. A step added to one also
    // needs the index bounds in the frequency functions and in designIfNeeded changed, and enough
    // bits in the signature.
    constexpr double lowSteps[] = { 20.0, 30.0, 60.0, 100.0 };
    constexpr double highSteps[] = { 3000.0, 4000.0, 5000.0, 8000.0, 10000.0, 12000.0, 16000.0 };
    constexpr double attenSteps[] = { 5000.0, 10000.0, 20000.0 };

    constexpr double shelfSlope = 0.6;
    constexpr float saturation = 0.012f;
    constexpr int chunk = 256;

    /** A knob's value in tenths, truncated toward zero, for the design signature. */
    std::int64_t tenths (float value) noexcept
    {
        // A full knob, 10.0, gives 100, which fits in seven bits. The clamp keeps an out-of-range
        // value from spilling into the neighbouring field of the signature.
        return std::clamp ((std::int64_t) (value * 10.0f), (std::int64_t) 0, (std::int64_t) 127);
    }

    /** The cookbook shelf with slope S = 0.6: the shared shelf designer with the Q whose
        alpha, sin w / (2Q), is (sin w / 2) sqrt ((A + 1/A) (1/S - 1) + 2), A = 10^(gain / 40). */
    BiquadCoeffs slopedShelf (bool high, double freqHz, double gainDb, double rate) noexcept
    {
        // A + 1/A is the same for a boost and an equal cut, so both get the same Q. At 0 dB, A = 1
        // and Q = 1 / sqrt (2 x 0.667 + 2), about 0.548; at 13.5 dB it falls to about 0.516.
        const double A = std::pow (10.0, gainDb / 40.0);
        const double q = 1.0 / std::sqrt ((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
        return designShelfBiquad (high, freqHz, gainDb, q, rate);
    }

    PassiveEq::Section toSection (const BiquadCoeffs& c) noexcept
    {
        return { (float) c.b0, (float) c.b1, (float) c.b2, (float) c.a1, (float) c.a2 };
    }
}

//==============================================================================
PassiveEq::PassiveEq() noexcept
    : BuiltInInsertEffect (passiveEqParams)
{
    initParamValues();
}

PassiveEq::~PassiveEq() = default;

double PassiveEq::lowFreqHz (float value) noexcept   { return lowSteps[tone::steppedIndex (value, 0, 3)]; }
double PassiveEq::highFreqHz (float value) noexcept  { return highSteps[tone::steppedIndex (value, 0, 6)]; }
double PassiveEq::attenFreqHz (float value) noexcept { return attenSteps[tone::steppedIndex (value, 0, 2)]; }

void PassiveEq::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void PassiveEq::reset() noexcept
{
    for (auto& s : state)
        for (auto& channel : s)
            channel[0] = channel[1] = 0.0f;

    // No packed signature is negative, so -1 forces a design at the next block. The rate is not
    // part of the signature, so prepare relies on this to have the sections rebuilt for a new
    // rate.
    signature = -1;
    smoothedGain = smoothedShare = -1.0f;
}

//==============================================================================
void PassiveEq::designIfNeeded() noexcept
{
    const float boostLow = param (lowBoost), cutLow = param (lowAtten);
    const float boostHigh = param (highBoost), width = param (bandwidth), cutHigh = param (highAtten);

    // 2 + 3 + 2 bits of steps and five 7-bit tenths: every input of the design, exactly.
    std::int64_t s = tone::steppedIndex (param (lowFreq), 0, 3);
    s = (s << 3) | tone::steppedIndex (param (highFreq), 0, 6);
    s = (s << 2) | tone::steppedIndex (param (attenFreq), 0, 2);

    // Seven bits of steps and 35 bits of knobs make 42, well inside the 64-bit integer. Moving a
    // knob from 3.42 to 3.47 leaves its field at 34 and keeps the current design.
    for (float knob : { boostLow, cutLow, boostHigh, width, cutHigh })
        s = (s << 7) | tenths (knob);

    if (s == signature)
        return;

    signature = s;
    const double rate = sampleRate;
    const double low = lowFreqHz (param (lowFreq));

    // A knob at zero yields the default Section, an exact pass-through that process can skip. At
    // 10 the boost is 13.5 dB and the cut below is -17.5 dB; with the 60 Hz step the cut sits at
    // 132 Hz, so using both together shapes the lows instead of cancelling out.
    sections[0] = boostLow > 0.0f ? toSection (slopedShelf (false, low, boostLow * 1.35, rate)) : Section {};
    sections[1] = cutLow > 0.0f ? toSection (slopedShelf (false, low * 2.2, cutLow * -1.75, rate)) : Section {};

    // A = 10^(knob x 1.6 / 40): 16 dB at 10; Q from 0.35 (knob 0) to 1.8 (knob 10).
    sections[2] = boostHigh > 0.0f
                      ? toSection (designPeakingBiquad (highFreqHz (param (highFreq)), boostHigh * 1.6,
                                                        width / 10.0 * 1.45 + 0.35, rate))
                      : Section {};
    // The shelf is designed at half the chosen step, so 10 kHz puts it at 5 kHz, with -16 dB at
    // knob 10.
    sections[3] = cutHigh > 0.0f
                      ? toSection (slopedShelf (true, attenFreqHz (param (attenFreq)) * 0.5, cutHigh * -1.6, rate))
                      : Section {};
}

void PassiveEq::process (float* left, float* right, int numSamples) noexcept
{
    designIfNeeded();

    const float outDb = param (output);
    const float g = tone::gainOfDb (outDb);
    const float e = tone::isOn (param (eqIn)) ? 1.0f : 0.0f;

    // A negative value marks the smoothers as unset after a reset. They then start on their
    // targets, so the first block does not fade in from a stale gain or mix.
    if (smoothedGain < 0.0f)
    {
        smoothedGain = g;
        smoothedShare = e;
    }

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    CascadeStage stages[numSections];
    int count = 0;

    for (int j = 0; j < numSections; ++j)
    {
        const auto& c = sections[j];
        auto& z = state[j];
        // The coefficients alone are not enough: a section just turned to zero still holds state
        // from its earlier setting, and it keeps running until that state is exactly zero.
        const bool idle = c.b0 == 1.0f && c.b1 == 0.0f && c.b2 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f
                          && z[0][0] == 0.0f && z[0][1] == 0.0f && z[1][0] == 0.0f && z[1][1] == 0.0f;

        // An idle pass-through section would hand every sample on unchanged.
        if (! idle)
            stages[count++] = { c.b0, c.b1, c.b2, c.a1, c.a2, z[0], z[1] };
    }

    // The cascade overwrites left and right, so the crossfade needs its own copy of the input.
    // Working in chunks bounds these stack buffers for any block length.
    float dryL[chunk], dryR[chunk];
    float gain = smoothedGain, share = smoothedShare;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        std::copy_n (l, n, dryL);
        std::copy_n (r, n, dryR);
        runStereoCascade (stages, count, l, r, n);

        for (int i = 0; i < n; ++i)
        {
            // One-pole steps per sample: the gain covers about 63 % of a change in 500 samples,
            // the crossfade in 100.
            gain += (g - gain) * 0.002f;
            share += (e - share) * 0.01f;

            const float yl = l[i], yr = r[i];
            // The added term is 0.012 y |y|, which keeps the sign of y and grows with level: 1.0
            // becomes 1.012, while 0.1 becomes only 0.10012.
            const float sl = yl + std::abs (yl) * (yl * saturation);
            const float sr = yr + std::abs (yr) * (yr * saturation);
            // With the share at 0 this is the dry sample times the gain, so "EQ In" at Out removes
            // the filters and the saturation but leaves the output gain active.
            l[i] = ((sl - dryL[i]) * share + dryL[i]) * gain;
            r[i] = ((sr - dryR[i]) * share + dryR[i]) * gain;
        }
    }

    smoothedGain = gain;
    smoothedShare = share;
}

//==============================================================================
std::unique_ptr<InsertEffect> makePassiveEq()
{
    return std::make_unique<PassiveEq>();
}

} // namespace ondrel
