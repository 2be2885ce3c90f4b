/*
 * Thickens a stereo signal by adding slowly swept copies of it. Each sample is written to its
 * channel's circular line, read back by the voices that the mode's bit mask switches on, then
 * low-passed, soft-clipped, adjusted for width and mixed with the dry input in place. Both lines
 * share one write position, and each voice keeps one phase for both sides. prepare has to size the
 * lines first; until then process leaves the audio untouched.
 */
#include "effects/space/DimensionChorus.h"

#include "effects/framework/Biquad.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef dimensionParams[] = {
        { "Mode", 0.0f, 7.0f, 2.0f, "", 0.0f, 0, "DIMENSION", 1.0f, "Off|1|2|3|4|1+4|2+4|3+4" },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "DIMENSION", 0.0f },
        { "Mix", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "DIMENSION", 0.0f },
    };
    static_assert (std::size (dimensionParams) == DimensionChorus::numDimensionParams);

    // depthMs is the swing to either side of centreMs, so the first voice moves between 5.7 and
    // 6.3 ms.
    struct Voice
    {
        float rateHz, depthMs, centreMs;
    };

    constexpr Voice dimensionVoices[4] = {
        { 0.25f, 0.3f, 6.0f }, { 0.4f, 0.55f, 7.0f }, { 0.6f, 0.85f, 8.0f }, { 0.9f, 1.3f, 9.0f }
    };

    // Indexed by "Mode" in the order of its choice names: index 5, "1+4", is 0b1001, voices 1 and
    // 4.
    constexpr int modeVoices[8] = { 0, 0b0001, 0b0010, 0b0100, 0b1000, 0b1001, 0b1010, 0b1100 };

    constexpr float twoPi = 6.2831855f;
    constexpr double lowPassHz = 9000.0;
    constexpr double lowPassQ = 0.7071;   // alpha = sin (w) / 1.4142

    // Linear read of a line of n samples at a position in -n .. n - 1 (the taps lie at most
    // 10.3 ms behind the write position, well inside the 30 ms line).
    inline float linearRead (const float* line, int n, float at) noexcept
    {
        if (at < 0.0f)
            at += (float) n;

        // A tiny negative position plus n can round to exactly n in single precision. The min then
        // gives i = n - 1 and f = 1, which reads line[0], the right sample, instead of running
        // past the end.
        const int i = std::min ((int) at, n - 1);
        const float f = at - (float) i;
        const int next = i + 1 == n ? 0 : i + 1;
        return line[i] + (line[next] - line[i]) * f;
    }
}

//==============================================================================
DimensionChorus::DimensionChorus()
    : BuiltInInsertEffect (dimensionParams)
{
    initParamValues();
}

int DimensionChorus::voicesOfMode (int m) noexcept
{
    return modeVoices[std::clamp (m, 0, 7)];
}

void DimensionChorus::prepare (double newRate, int)
{
    sampleRate = newRate;
    const int length = 4 + (int) (0.03 * newRate);

    for (auto& line : lines)
        line.assign ((size_t) length, 0.0f);

    // Through the shared designer, so that at rates of 18 kHz and below the cutoff is
    // held under half the rate, where the section stays stable.
    const auto c = designLowOrHighPassBiquad (false, lowPassHz, lowPassQ, newRate);

    for (auto& f : lowPass)
    {
        // Only the coefficients are copied; the filter memory is cleared by the reset below.
        f.b0 = c.b0;
        f.b1 = c.b1;
        f.b2 = c.b2;
        f.a1 = c.a1;
        f.a2 = c.a2;
    }

    reset();
}

void DimensionChorus::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (auto& f : lowPass)
        f.z1 = f.z2 = 0.0;

    std::fill (std::begin (phases), std::end (phases), 0.0f);
    position = 0;
}

void DimensionChorus::process (float* left, float* right, int numSamples) noexcept
{
    const int active = voicesOfMode ((int) std::lround (param (mode)));
    const int n = (int) lines[0].size();

    if (active == 0 || n == 0)
        return;

    const float w = param (width) * 0.01f;
    const float m = param (mix) * 0.01f;
    const auto r = (float) sampleRate;
    // The dry signal never drops below half: a mix of 50 % gives 0.75 dry and 0.5 wet, 100 % gives
    // 0.5 and 1.
    const float dryGain = 1.0f - 0.5f * m;
    const float msToSamples = 0.001f * r;

    int count = 0;
    float increments[4] {};

    for (int k = 0; k < 4; ++k)
    {
        if ((active & (1 << k)) != 0)
        {
            increments[k] = twoPi * dimensionVoices[k].rateHz / r;
            ++count;
        }
    }

    // Keeps the level of summed voices roughly even: two voices are scaled by 0.707. count is at
    // least 1 here because a zero mask has already returned.
    const float norm = 1.0f / std::sqrt ((float) count);
    float* lineL = lines[0].data();
    float* lineR = lines[1].data();
    int p = position;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i], inR = right[i];
        lineL[p] = inL;
        lineR[p] = inR;

        float sumL = 0.0f, sumR = 0.0f;

        for (int k = 0; k < 4; ++k)
        {
            // A voice that is switched off keeps its phase and carries on from there when switched
            // on again.
            if ((active & (1 << k)) == 0)
                continue;

            phases[k] += increments[k];

            // Keeps the phase small, so that adding the tiny increment does not lose precision
            // over time. One subtraction is enough, as a step is far shorter than a turn.
            if (phases[k] > twoPi)
                phases[k] -= twoPi;

            const float v = std::sin (phases[k]);
            const auto& voice = dimensionVoices[k];
            // The sine is added on the left and subtracted on the right: at its peak the first
            // voice reads 6.3 ms back on the left and 5.7 ms on the right.
            sumL += linearRead (lineL, n, (float) p - (voice.depthMs * v + voice.centreMs) * msToSamples);
            sumR += linearRead (lineR, n, (float) p - (-voice.depthMs * v + voice.centreMs) * msToSamples);
        }

        const auto wetL = (float) std::tanh (lowPass[0].processSample ((double) (sumL * norm)));
        const auto wetR = (float) std::tanh (lowPass[1].processSample ((double) (sumR * norm)));
        // Width scales only the wet side signal: 0 makes the wet part mono, 1 gives back wetL and
        // wetR unchanged.
        const float mid = 0.5f * (wetL + wetR);
        const float side = 0.5f * (wetL - wetR) * w;

        left[i] = inL * dryGain + (mid + side) * m;
        right[i] = inR * dryGain + (mid - side) * m;

        if (++p == n)
            p = 0;
    }

    // Carried over so that the next block goes on writing where this one stopped.
    position = p;
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDimensionChorus()
{
    return std::make_unique<DimensionChorus>();
}

} // namespace ondrel
