/*
 * Cuts mains hum with a cascade of narrow peaking filters at the mains frequency and its
 * multiples. In automatic mode, process first lets detect compare the energy at 50 and 60 Hz, then
 * redesigns the sections if the resulting settings changed, and last filters the audio in place.
 * Detection windows and filter states live in the object and span blocks of any length. A reset
 * drops both and forces a new design.
 */
#include "effects/dynamics/HumRemover.h"

#include "effects/dynamics/StereoCascade.h"
#include "effects/dynamics/ToneParams.h"
#include "effects/framework/Biquad.h"

#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef humRemoverParams[] = {
        { "Mains",     0.0f,   2.0f,  2.0f, "",   0.0f, 0, "MAINS",  1.0f, "50 Hz|60 Hz|Auto" },
        { "Harmonics", 1.0f,   8.0f,  5.0f, "",   0.0f, 0, "FILTER", 1.0f },
        { "Width (Q)", 5.0f, 100.0f, 30.0f, "",   0.0f, 0, "FILTER", 0.0f },
        { "Depth",     0.0f,  60.0f, 30.0f, "dB", 0.0f, 0, "FILTER", 0.0f },
    };

    static_assert (std::size (humRemoverParams) == HumRemover::numParameters);

    // In the order of the "Mains" choices, since the parameter's index is compared with these
    // values.
    enum MainsMode { fixed50, fixed60, automatic };

    // 2 pi x 50 and 2 pi x 60.
    constexpr double omega50 = 314.1592653589793;
    constexpr double omega60 = 376.99111843077515;
    // Compared with the sum of squares over a whole window, not with a mean.
    constexpr double silentWindowEnergy = 1.0e-9;
    constexpr double decisiveRatio = 1.5;
    // Keeps harmonics clear of half the sample rate; at 48 kHz the limit is 21600 Hz.
    constexpr double highestShare = 0.45;

    /** The cookbook peaking cut at freqHz, in single precision. */
    HumRemover::Section peakingSection (double freqHz, double gainDb, double q, double rate) noexcept
    {
        const auto c = designPeakingBiquad (freqHz, gainDb, q, rate);
        return { (float) c.b0, (float) c.b1, (float) c.b2, (float) c.a1, (float) c.a2 };
    }
}

//==============================================================================
HumRemover::HumRemover() noexcept
    : BuiltInInsertEffect (humRemoverParams)
{
    initParamValues();
}

HumRemover::~HumRemover() = default;

void HumRemover::prepare (double newRate, int)
{
    sampleRate = newRate;
    // The reset is also what makes the filters follow a new rate, because the design key does not
    // contain the rate.
    reset();
}

void HumRemover::reset() noexcept
{
    for (auto& s : state)
        for (auto& channel : s)
            channel[0] = channel[1] = 0.0f;

    s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
    windowCount = 0;
    windowEnergy = 0.0;
    // Keys built from the parameters are not negative, so -1 forces a design in the next block.
    designKey = -1;
    detected = 60.0f;
    meterValues[0].store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
void HumRemover::detect (const float* left, const float* right, int numSamples) noexcept
{
    const double rate = sampleRate;
    const double c[2] = { 2.0 * std::cos (omega50 / rate), 2.0 * std::cos (omega60 / rate) };
    // Half a second holds 25 cycles of 50 Hz and 30 of 60 Hz. With whole cycles in the window, a
    // steady tone at one frequency adds almost nothing to the other's result.
    const int windowLength = (int) (rate * 0.5);

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = ((double) left[i] + (double) right[i]) * 0.5;
        ++windowCount;

        for (int f = 0; f < 2; ++f)
        {
            // One Goertzel step per frequency: a resonator without damping, which is why its
            // states must be cleared after each window.
            const double s0 = c[f] * s1[f] + x - s2[f];
            s2[f] = s1[f];
            s1[f] = s0;
        }

        windowEnergy += x * x;

        if (windowCount >= windowLength)
        {
            // The squared magnitude comes from the last two states alone, whatever the hum's
            // phase.
            const double p50 = s1[0] * s1[0] + s2[0] * s2[0] - c[0] * s1[0] * s2[0];
            const double p60 = s1[1] * s1[1] + s2[1] * s2[1] - c[1] * s1[1] * s2[1];

            // An unclear or near-silent window keeps the earlier finding: powers of 1.2 and 1.0
            // change nothing, 1.6 and 1.0 do.
            if (windowEnergy > silentWindowEnergy && (p50 > decisiveRatio * p60 || p60 > decisiveRatio * p50))
                detected = p50 > p60 ? 50.0f : 60.0f;

            s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
            windowCount = 0;
            windowEnergy = 0.0;
        }
    }
}

void HumRemover::design (float mainsHz, int count, double q, float depthDb) noexcept
{
    const double rate = sampleRate;

    for (int k = 1; k <= maxHarmonics; ++k)
    {
        // k = 1 is the mains frequency itself, so five harmonics of 50 Hz reach from 50 to 250 Hz.
        const double f = k * (double) mainsHz;

        // A harmonic that is switched off or lies too high gets a section that passes
        // the signal unchanged (0 dB), so that its states decay as they would.
        sections[k - 1] = k <= count && f < highestShare * rate ? peakingSection (f, -depthDb, q, rate)
                                                                : peakingSection (1000.0, 0.0, 1.0, rate);
    }
}

void HumRemover::process (float* left, float* right, int numSamples) noexcept
{
    const int mode = tone::steppedIndex (param (mains), 0, 2);
    const int count = tone::steppedIndex (param (harmonics), 1, maxHarmonics);
    const float q = param (widthQ);
    const float depthDb = param (depth);
    // Without usable audio, detection and filtering are skipped, but the design and the meter are
    // still brought up to date.
    const bool valid = left != nullptr && right != nullptr && numSamples > 0;

    // Detection must read the input before the cascade overwrites it with the hum removed. Running
    // ahead of the design, a window that ends in this block takes effect at once.
    if (mode == automatic && valid)
        detect (left, right, numSamples);

    const float f = mode == fixed50 ? 50.0f : mode == fixed60 ? 60.0f : detected;
    // Packs the settings into separate decimal places: 30 dB, 60 Hz, 5 harmonics and a Q of 30
    // give 300600530. A new parameter range must still fit its places, or different settings could
    // share a key.
    const long long key = (long long) depthDb * 10000000LL + (long long) (10.0f * f) * 1000LL + count * 100LL
                          + (long long) q;

    if (key != designKey)
    {
        designKey = key;
        design (f, count, q, depthDb);
    }

    if (valid)
    {
        CascadeStage stages[maxHarmonics];

        for (int j = 0; j < count; ++j)
        {
            // The states belong to the object and continue from the previous block; starting them
            // from zero would click at block borders.
            const auto& s = sections[j];
            stages[j] = { s.b0, s.b1, s.b2, s.a1, s.a2, state[j][0], state[j][1] };
        }

        runStereoCascade (stages, count, left, right, numSamples);
    }

    meterValues[0].store (f, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeHumRemover()
{
    return std::make_unique<HumRemover>();
}

} // namespace ondrel
