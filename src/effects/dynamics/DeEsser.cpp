/*
 * Lowers a band, or the whole signal, whenever the level in that band exceeds a threshold.
 * processWithKey derives the filters and time coefficients afresh for each block, then withFlags
 * selects the version of run for the current key, listen and mode settings. For each sample, run
 * takes the louder channel of the detector band, turns its level into a target gain in dB, smooths
 * towards that target and applies one gain to both channels. The peak level and the smoothed gain
 * persist between blocks, along with the filters.
 */
#include "effects/dynamics/DeEsser.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/framework/FastMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef deEsserParams[] = {
        { "Frequency",  2000.0f, 12000.0f, 6500.0f, "Hz", 6000.0f, 0, "DETECTION", 0.0f },
        { "Q",             0.5f,     4.0f,    1.5f, "",      1.5f, 2, "DETECTION", 0.0f },
        { "Threshold",   -60.0f,     0.0f,  -30.0f, "dB",  -30.0f, 1, "DETECTION", 0.0f },
        { "Range",         0.0f,    24.0f,   12.0f, "dB",   12.0f, 1, "REDUCTION", 0.0f },
        { "Attack",        0.1f,    10.0f,    0.5f, "ms",    1.0f, 1, "REDUCTION", 0.1f },
        { "Release",       5.0f,   200.0f,   40.0f, "ms",   40.0f, 1, "REDUCTION", 0.1f },
        { "Mode",          0.0f,     1.0f,    0.0f, "",      0.0f, 0, "MODE",      1.0f, "Split|Wide" },
        { "Listen",        0.0f,     1.0f,    0.0f, "",      0.0f, 0, "MODE",      1.0f, "Off|On" },
        { "Key Source",    0.0f,  6000.0f,    0.0f, "",      0.0f, 0, "KEY",       1.0f, "@key" },
    };

    static_assert (std::size (deEsserParams) == DeEsser::numParameters);

    // Turns three run-time flags into types, so that run is compiled once per combination and
    // tests none of them per sample. Keyed, not listening and wide, for example, calls loop with
    // true_type, false_type, true_type, which becomes run<true, false, true>.
    template <typename Loop>
    void withFlags (bool keyed, bool listening, bool wide, Loop&& loop) noexcept
    {
        auto pick = [&] (auto k, auto l)
        {
            if (wide) loop (k, l, std::true_type {});
            else      loop (k, l, std::false_type {});
        };
        auto pickListen = [&] (auto k)
        {
            if (listening) pick (k, std::true_type {});
            else           pick (k, std::false_type {});
        };

        if (keyed) pickListen (std::true_type {});
        else       pickListen (std::false_type {});
    }
}

DeEsser::DeEsser() noexcept
    : BuiltInInsertEffect (deEsserParams)
{
    initParamValues();
}

DeEsser::~DeEsser() = default;

void DeEsser::prepare (double newRate, int)
{
    // No filter is designed here; processWithKey does that in every block from the stored rate.
    sampleRate = newRate;
    reset();
}

void DeEsser::reset() noexcept
{
    for (auto* f : { &inputBand[0], &inputBand[1], &keyBand[0], &keyBand[1] })
        f->reset();

    // A gain change of 0 dB is unity, so processing restarts with no reduction.
    envelope = gainDb = 0.0f;
}

float DeEsser::gainCurveDb (float x) noexcept
{
    // The three pieces join without a step or a kink: at +2 dB the knee gives -16 / 8 = -2 with
    // slope -1, and at -2 dB it gives 0 with slope 0. Right at the threshold the reduction is 0.5
    // dB.
    if (x > 2.0f)
        return -x;

    if (x > -2.0f)
        return -(x + 2.0f) * (x + 2.0f) * 0.125f;

    return 0.0f;
}

void DeEsser::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void DeEsser::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                              int numSamples) noexcept
{
    // Missing buffers become an empty block: the loop touches nothing, the state stays, and the
    // meter is still published, as 0 dB.
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    const double centre = (double) param (frequency);
    const double bandQ = (double) param (q);

    for (auto& f : inputBand)
        designBandPass (f, centre, bandQ, sampleRate);

    // A single key channel is not enough; the input then drives the detector.
    const bool keyed = keyLeft != nullptr && keyRight != nullptr;

    if (keyed)
        for (auto& f : keyBand)
            designBandPass (f, centre, bandQ, sampleRate);

    const float thresholdDb = param (threshold);
    const float rangeDb = param (range);
    const float attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    const float releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);
    // The detector falls with a fixed 2 ms time constant, apart from the Release parameter. At 48
    // kHz that is 96 samples, a factor of about 0.9896 per sample.
    const float decayCoeff = std::exp (-1.0f / (float) (sampleRate * 0.002));

    withFlags (keyed, param (listen) > 0.5f, param (mode) > 0.5f, [&] (auto k, auto l, auto w) noexcept
    {
        run<decltype (k)::value, decltype (l)::value, decltype (w)::value> (
            left, right, keyLeft, keyRight, numSamples, thresholdDb, rangeDb, attackCoeff, releaseCoeff, decayCoeff);
    });
}

template <bool keyed, bool listening, bool wide>
void DeEsser::run (float* left, float* right, const float* keyLeft, const float* keyRight, int numSamples,
                   float thresholdDb, float rangeDb, float attackCoeff, float releaseCoeff, float decayCoeff) noexcept
{
    float env = envelope, change = gainDb, smallest = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The input band is filtered even when a key drives the detector, because the split mode
        // subtracts from this band and not from the key's.
        const float bl = inputBand[0].processSample (left[i]);
        const float br = inputBand[1].processSample (right[i]);
        float dL = bl, dR = br;

        if constexpr (keyed)
        {
            dL = keyBand[0].processSample (keyLeft[i]);
            dR = keyBand[1].processSample (keyRight[i]);
        }

        // Rises at once to a new peak and decays between peaks. Taking the louder channel keeps
        // the reduction equal on both sides, so the stereo image does not shift.
        env = std::max (decayCoeff * env, std::max (std::abs (dL), std::abs (dR)));
        // The small offset keeps the logarithm away from zero in silence. With a threshold of -30
        // dB and a range of 12 dB, a level of -20 dB gives a target of -10 dB, while -10 dB would
        // give -20 and is held at -12.
        const float target = std::max (gainCurveDb (fastmath::fastGainToDb (env + 1e-9f) - thresholdDb), -rangeDb);
        // A target below the current change calls for more reduction and uses the attack;
        // otherwise the release applies. The coefficient is the share of the old value that is
        // kept.
        const float c = change > target ? attackCoeff : releaseCoeff;
        change = (1.0f - c) * target + c * change;
        const float g = fastmath::fastDbToGain (change);

        if constexpr (listening)
        {
            // Listening replaces the output with the detector signal at full level, while the
            // envelope and the meter run on.
            left[i] = dL;
            right[i] = dR;
        }
        else if constexpr (wide)
        {
            left[i] = g * left[i];
            right[i] = g * right[i];
        }
        else
        {
            // Equals the input without its band plus the band times g. At g = 0.25 three quarters
            // of the band is taken away and the rest of the signal stays.
            left[i] = left[i] + bl * (g - 1.0f);
            right[i] = right[i] + br * (g - 1.0f);
        }

        smallest = std::min (smallest, change);
    }

    envelope = env;
    gainDb = change;
    dynamics::publishReductionDb (*this, smallest);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDeEsser()
{
    return std::make_unique<DeEsser>();
}

} // namespace ondrel
