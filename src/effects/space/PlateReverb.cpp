/*
 * Makes a plate sound with a feedback network of eight delay lines. Both inputs are pre-delayed,
 * summed to mono and smeared by the diffusers, then fed into the lines, whose outputs are mixed by
 * butterfly8, attenuated, damped and written back. Two sign patterns over the line outputs give
 * the stereo signal, which then passes width, low cut and mix. prepare sizes all lines and ends
 * with reset; process derives the gains from the line lengths at every block.
 */
#include "effects/space/PlateReverb.h"

#include "effects/space/Butterfly8.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The row order must match the parameter indices that process uses; the static_assert checks
    // only the count.
    const ParamDef plateParams[] = {
        { "Decay", 0.4f, 5.0f, 2.0f, "s", 1.5f, 1, "PLATE" },
        { "Damping", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "PLATE" },
        { "Pre-Delay", 0.0f, 100.0f, 0.0f, "ms", 0.0f, 0, "PLATE" },
        { "Low Cut", 20.0f, 400.0f, 80.0f, "Hz", 100.0f, 0, "OUTPUT" },
        { "Mix", 0.0f, 100.0f, 25.0f, "%", 0.0f, 0, "OUTPUT" },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "OUTPUT" },
    };
    static_assert (std::size (plateParams) == PlateReverb::numPlateParams);

    // Lengths at 48 kHz: mutually prime, so the network's echoes do not pile up.
    constexpr int lineLengths48k[PlateReverb::numLines] = { 1021, 1303, 1597, 1847, 2161, 2441, 2713, 3001 };
    constexpr int diffuserLengths48k[PlateReverb::numDiffusers] = { 113, 167, 233, 311 };

    constexpr float diffuserGain = 0.6f;
    constexpr float inverseSqrt8 = 0.35355338f;
    constexpr float inputGain = 0.35f;
    constexpr float tapGain = 0.35f;

    // Keeps the delay times the same at other rates: 1021 samples become 938 at 44.1 kHz and 2042
    // at 96 kHz.
    int scaledLength (int length48k, double rate) noexcept
    {
        return std::max (2, (int) std::lround (length48k * rate / 48000.0));
    }
}

PlateReverb::PlateReverb()
    : BuiltInInsertEffect (plateParams)
{
    initParamValues();
}

void PlateReverb::prepare (double newRate, int)
{
    sampleRate = newRate;

    for (int i = 0; i < numLines; ++i)
        lines[i].setLength (scaledLength (lineLengths48k[i], newRate));

    // Slightly more than the longest pre-delay: 4850 samples at 48 kHz, where 100 ms needs 4800.
    const int preDelaySize = std::max (2, 2 + (int) (0.101 * newRate));
    preDelayL.setLength (preDelaySize);
    preDelayR.setLength (preDelaySize);

    for (int i = 0; i < numDiffusers; ++i)
        diffusers[i].setLength (scaledLength (diffuserLengths48k[i], newRate));

    reset();
}

void PlateReverb::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    preDelayL.clear();
    preDelayR.clear();
    for (auto& d : diffusers)
        d.clear();

    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    highPassL.z1 = highPassL.z2 = highPassR.z1 = highPassR.z2 = 0.0;
    // No Low Cut setting is negative, so the next block must design the filter again. After
    // prepare this is needed because the coefficients depend on the sample rate.
    designedLowCut = -1.0f;
}

// A second-order Butterworth high-pass, with all coefficients divided by norm. b0 + b1 + b2 is 0,
// so a constant offset is removed completely.
void PlateReverb::designLowCut (float cutoff) noexcept
{
    const double w = 2.0 * juce::MathConstants<double>::pi * cutoff / sampleRate;
    const double alpha = std::sin (w) / 1.4142;
    const double cosw = std::cos (w);
    const double norm = 1.0 + alpha;

    // Both channels take the same design; their states carry on.
    for (auto* hp : { &highPassL, &highPassR })
    {
        hp->b0 = hp->b2 = (1.0 + cosw) / 2.0 / norm;
        hp->b1 = -(1.0 + cosw) / norm;
        hp->a1 = -2.0 * cosw / norm;
        hp->a2 = (1.0 - alpha) / norm;
    }
}

void PlateReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (preDelayL.length() < 2)
        return;

    const float r = (float) sampleRate;
    const float t60 = param (decay);
    const float dampingAmount = param (damping) * 0.01f;
    // Decay 2 s with damping 50 % gives 1.1 s for the highs. The floor of 0.05 s matters only at
    // short decays with strong damping, such as 0.4 s at 100 %.
    const float t60High = std::max ((1.0f - 0.9f * dampingAmount) * t60, 0.05f);

    // Each line's loop gain gives -60 dB after t60 at low frequencies; its damping low-pass
    // (gain 1 at 0 Hz, u at Nyquist) shortens that to t60High at high frequencies.
    float loopGain[numLines], dampCoef[numLines];
    for (int i = 0; i < numLines; ++i)
    {
        const float n = (float) lines[i].length();
        loopGain[i] = std::pow (10.0f, -3.0f * n / (r * t60));
        // For the 1021-sample line at 48 kHz, with decay 2 s and damping 50 %, loopGain is about
        // 0.929, u 0.942 and dampCoef 0.030. Damping 0 % gives u = 1 and a coefficient of 0, which
        // switches the low-pass off; the lower limit keeps the coefficient below 1.
        const float u = std::clamp (std::pow (10.0f, -3.0f * n / (r * t60High)) / loopGain[i], 0.02f, 1.0f);
        dampCoef[i] = (1.0f - u) / (1.0f + u);
    }

    // Limited to length - 1 because the loop reads behind (delay + 1), which then reaches the full
    // length at most.
    const int delay = std::clamp ((int) std::lround (param (preDelay) * 0.001 * sampleRate), 0,
                                  preDelayL.length() - 1);

    const float cutoff = param (lowCut);
    // Redesigned only when the setting moves, which saves the sine and cosine on other blocks.
    if (cutoff != designedLowCut)
    {
        designedLowCut = cutoff;
        designLowCut (cutoff);
    }

    const float m = param (mix) * 0.01f;
    const float k = param (width) * 0.01f;

    for (int s = 0; s < numSamples; ++s)
    {
        const float inL = left[s];
        const float inR = right[s];

        preDelayL.write (inL);
        preDelayR.write (inR);
        float x = 0.5f * (preDelayL.behind (delay + 1) + preDelayR.behind (delay + 1));

        for (auto& ap : diffusers)
        {
            // An allpass step: the delayed value is read before the new one goes in, and the
            // opposite signs of the two gain terms keep the level equal at all frequencies.
            const float d = ap.current();
            const float v = x + diffuserGain * d;
            ap.write (v);
            x = d - diffuserGain * v;
        }

        float y[numLines], h[numLines];
        // Two copies are needed: butterfly8 changes h in place for the feedback, while the output
        // sums below use the unmixed y.
        for (int i = 0; i < numLines; ++i)
            y[i] = h[i] = lines[i].current();
        butterfly8 (h);

        const float e = x * inputGain;
        for (int i = 0; i < numLines; ++i)
        {
            // Even lines receive the input as it is and odd lines inverted.
            const float v = h[i] * inverseSqrt8 * loopGain[i] + ((i & 1) == 0 ? e : -e);
            // The filtered value is both the low-pass memory and what enters the line, so the
            // damping acts again on each pass round the loop.
            dampState[i] = v * (1.0f - dampCoef[i]) + dampCoef[i] * dampState[i];
            lines[i].write (dampState[i]);
        }

        // The two sign patterns agree on four lines and differ on the other four, so left and
        // right get different sums of the same network.
        const float wetL = tapGain * (y[0] + y[1] + y[2] + y[3] - y[4] - y[5] - y[6] - y[7]);
        const float wetR = tapGain * (y[0] - y[1] + y[2] - y[3] + y[4] - y[5] + y[6] - y[7]);

        // Width scales only the side part: 0 % leaves the same mid signal on both sides, 100 %
        // gives wetL and wetR back unchanged.
        const float mid = 0.5f * (wetL + wetR);
        const float side = 0.5f * (wetL - wetR) * k;
        const auto outL = (float) highPassL.process ((double) (mid + side));
        const auto outR = (float) highPassR.process ((double) (mid - side));

        // A linear mix: 25 % gives 0.25 wet and 0.75 dry. The low cut acts on the wet part only.
        left[s] = outL * m + inL * (1.0f - m);
        right[s] = outR * m + inR * (1.0f - m);
    }
}

// Hands out the concrete type, while makePlateReverb passes the same kind of object on as an
// InsertEffect.
std::unique_ptr<PlateReverb> newPlateReverb()
{
    return std::make_unique<PlateReverb>();
}

std::unique_ptr<InsertEffect> makePlateReverb()
{
    return newPlateReverb();
}

} // namespace ondrel
