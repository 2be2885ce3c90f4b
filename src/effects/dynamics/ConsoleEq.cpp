/*
 * Filters and drives a stereo block in place, finishing one stage over the block before the next
 * begins. Each call to process compares the filter parameters with those of the last design,
 * recomputes the section coefficients only if one differs, then picks one of four versions of run
 * by whether the filters and the drive are on. The sections carry their state from block to block,
 * and both channels share the same coefficients. The designs use the rate that prepare stores, so
 * prepare belongs before the first block.
 */
#include "effects/dynamics/ConsoleEq.h"

#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef consoleEqParams[] = {
        { "EQ In",        0.0f,   1.0f, 1.0f, "",   0.0f, 0, "INPUT",             1.0f, "Out|In" },
        { "Input Gain", -20.0f,  20.0f, 0.0f, "dB", 0.0f, 1, "INPUT",             0.0f },
        { "High Pass",    0.0f,   4.0f, 0.0f, "",   0.0f, 0, "FILTER",            1.0f,
          "Off|50 Hz|80 Hz|160 Hz|300 Hz" },
        { "Low",        -16.0f,  16.0f, 0.0f, "dB", 0.0f, 1, "LOW SHELF",         0.0f },
        { "Low Freq",     0.0f,   3.0f, 1.0f, "",   0.0f, 0, "LOW SHELF",         1.0f, "35 Hz|60 Hz|110 Hz|220 Hz" },
        { "Mid",        -18.0f,  18.0f, 0.0f, "dB", 0.0f, 1, "MID",               0.0f },
        { "Mid Freq",     0.0f,   5.0f, 2.0f, "",   0.0f, 0, "MID",               1.0f,
          "0.36 kHz|0.7 kHz|1.6 kHz|3.2 kHz|4.8 kHz|7.2 kHz" },
        { "High",       -16.0f,  16.0f, 0.0f, "dB", 0.0f, 1, "HIGH SHELF 12 kHz", 0.0f },
        { "Drive",        0.0f, 100.0f, 0.0f, "%",  0.0f, 0, "OUTPUT",            0.0f },
        { "Output",     -12.0f,  12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT",            0.0f },
    };

    // Catches a row added on one side only. It compares counts, so two rows in the wrong order
    // would still pass.
    static_assert (std::size (consoleEqParams) == ConsoleEq::numParameters);

    // These tables run parallel to the choice labels above, and their last indices are repeated as
    // limits in the clamps and in designIfNeeded, so a new step has to be added in all of these
    // places. Entry 0 here means off and is never designed.
    constexpr double highPassSteps[] = { 0.0, 50.0, 80.0, 160.0, 300.0 };
    constexpr double lowShelfSteps[] = { 35.0, 60.0, 110.0, 220.0 };
    constexpr double midSteps[] = { 360.0, 700.0, 1600.0, 3200.0, 4800.0, 7200.0 };
    constexpr double highShelfHz = 12000.0;
    constexpr double bandQ = 0.9;
    constexpr float bandActiveAboveDb = 0.005f;

    // Signal order. The values index the coefficient array as well as each channel's sections, so
    // their count has to equal numSections.
    enum Section { firstOrderHighPass, secondOrderHighPass, lowShelf, midBell, highShelf };

    /** The first-order high-pass at freqHz, held as a second-order section (b2 = a2 = 0). */
    BiquadCoeffs firstOrderHighPassCoeffs (double freqHz, double rate) noexcept
    {
        // Bilinear transform with the corner prewarped by the tangent. For 80 Hz at 48 kHz k is
        // about 0.00524, giving b0 = 0.9948, b1 = -0.9948 and a1 = -0.9896. b0 and b1 cancel at
        // DC, and the gain at half the rate is exactly 1.
        const double k = std::tan (juce::MathConstants<double>::pi * limitDesignFrequency (freqHz, rate) / rate);
        BiquadCoeffs c;
        c.b0 = 1.0 / (1.0 + k);
        c.b1 = -1.0 / (1.0 + k);
        c.a1 = (k - 1.0) / (1.0 + k);
        return c;
    }

    bool bandActive (float gainDb) noexcept
    {
        return std::abs (gainDb) > bandActiveAboveDb;
    }
}

//==============================================================================
ConsoleEq::ConsoleEq() noexcept
    : BuiltInInsertEffect (consoleEqParams)
{
    initParamValues();
}

ConsoleEq::~ConsoleEq() = default;

double ConsoleEq::highPassHz (int index) noexcept { return highPassSteps[std::clamp (index, 0, 4)]; }
double ConsoleEq::lowShelfHz (int index) noexcept { return lowShelfSteps[std::clamp (index, 0, 3)]; }
double ConsoleEq::midHz (int index) noexcept      { return midSteps[std::clamp (index, 0, 5)]; }

void ConsoleEq::prepare (double newRate, int)
{
    // The rate is not among the values designIfNeeded compares; the reset after it is what forces
    // a design at the new rate.
    sampleRate = newRate;
    reset();
}

void ConsoleEq::reset() noexcept
{
    for (auto& channel : sections)
        for (auto& s : channel)
            s.clear();

    design.valid = false;
}

//==============================================================================
void ConsoleEq::designIfNeeded() noexcept
{
    Design next;
    next.valid = true;
    next.highPass = tone::steppedIndex (param (highPass), 0, 4);
    next.lowFreq = tone::steppedIndex (param (lowFreq), 0, 3);
    next.midFreq = tone::steppedIndex (param (midFreq), 0, 5);
    next.low = param (low);
    next.mid = param (mid);
    next.high = param (high);

    // After a reset valid is false, so the next block designs even if no parameter has moved.
    if (design.valid && next.highPass == design.highPass && next.lowFreq == design.lowFreq
        && next.midFreq == design.midFreq && next.low == design.low && next.mid == design.mid
        && next.high == design.high)
        return;

    design = next;
    const double rate = sampleRate;
    // Every entry starts as a pass-through, so a band left undesigned below is switched off by the
    // final copy. Its old state drains within two samples, after which run can skip the section.
    BiquadCoeffs c[numSections];

    if (next.highPass >= 1)
    {
        const double f = highPassHz (next.highPass);
        // A first-order section and a second-order one with Q 1 at the same corner make a
        // third-order Butterworth: 3 dB down at f, 18 dB per octave below it.
        c[firstOrderHighPass] = firstOrderHighPassCoeffs (f, rate);
        c[secondOrderHighPass] = designLowOrHighPassBiquad (true, f, 1.0, rate);
    }

    if (bandActive (next.low))
        c[lowShelf] = designShelfBiquad (false, lowShelfHz (next.lowFreq), next.low, bandQ, rate);

    if (bandActive (next.mid))
        c[midBell] = designPeakingBiquad (midHz (next.midFreq), next.mid, bandQ, rate);

    if (bandActive (next.high))
        c[highShelf] = designShelfBiquad (true, highShelfHz, next.high, bandQ, rate);

    // Both channels must get the same set, because runPair reads only the left section's
    // coefficients.
    for (auto& channel : sections)
        for (int j = 0; j < numSections; ++j)
            channel[j].set (c[j]);
}

template <bool filtered, bool driven>
void ConsoleEq::run (float* left, float* right, int numSamples, float gi, float go, float d) noexcept
{
    // Stage after stage over the block gives each sample the same arithmetic as the chain
    // sample by sample: input gain, the five sections, the drive, the output gain.
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] *= gi;
        right[i] *= gi;
    }

    if (filtered)
    {
        for (int j = 0; j < numSections; ++j)
        {
            // The pair is skipped only when both channels are idle, since runPair advances the two
            // together.
            auto& l = sections[0][j];
            auto& r = sections[1][j];

            // A section that passes through and holds nothing hands every sample on unchanged.
            if (! (l.isIdle() && r.isIdle()))
                DoubleSection::runPair (l, r, left, right, numSamples);
        }
    }

    // At full drive k is 4 and makeUp 1.5: quiet samples rise by 1.5, while an input of 1.0 comes
    // out near 0.375, the ceiling makeUp / k.
    const float k = 3.0f * d + 1.0f;
    const float makeUp = 0.5f * d + 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        float vl = left[i], vr = right[i];

        if (driven)
        {
            vl = std::tanh (k * vl) / k * makeUp;
            vr = std::tanh (k * vr) / k * makeUp;
        }

        left[i] = go * vl;
        right[i] = go * vr;
    }
}

void ConsoleEq::process (float* left, float* right, int numSamples) noexcept
{
    // Comes before the buffer check, so even an empty block brings the coefficients up to date.
    designIfNeeded();

    const float gi = tone::gainOfDb (param (inputGain));
    const float go = tone::gainOfDb (param (output));
    const float d = param (drive) * 0.01f;
    const bool filtered = tone::isOn (param (eqIn));

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // Zero drive leaves the tanh out altogether; with k = 1 it would still bend the signal, taking
    // 1.0 to about 0.76.
    if (filtered)
        d > 0.0f ? run<true, true> (left, right, numSamples, gi, go, d)
                 : run<true, false> (left, right, numSamples, gi, go, d);
    else
        d > 0.0f ? run<false, true> (left, right, numSamples, gi, go, d)
                 : run<false, false> (left, right, numSamples, gi, go, d);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeConsoleEq()
{
    return std::make_unique<ConsoleEq>();
}

} // namespace ondrel
