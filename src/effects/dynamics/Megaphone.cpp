/*
 * Narrows the signal to a band, adds a resonant peak, overdrives it and blends the result, with
 * optional filtered noise, into the dry input. process() first lets designIfNeeded() refresh the
 * filters, then works through stretches of up to 256 samples: copy or sum the input, send it
 * through runChain(), make the noise and mix in place. Filter and driver state lives in the two
 * channel records, and channelsInStep() tells whether one of them can serve both outputs.
 */
#include "effects/dynamics/Megaphone.h"

#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef megaphoneParams[] = {
        { "Low Cut",    200.0f,  800.0f,  450.0f, "Hz",  400.0f, 0, "BAND",   0.0f },
        { "High Cut",  2000.0f, 6000.0f, 3200.0f, "Hz", 3000.0f, 0, "BAND",   0.0f },
        { "Horn Freq",  800.0f, 2500.0f, 1400.0f, "Hz", 1400.0f, 0, "HORN",   0.0f },
        { "Resonance",    0.0f,   12.0f,    6.0f, "dB",    6.0f, 1, "HORN",   0.0f },
        { "Drive",        0.0f,  100.0f,   55.0f, "%",     0.0f, 0, "DRIVER", 0.0f },
        { "Hiss",         0.0f,  100.0f,    0.0f, "%",     0.0f, 0, "DRIVER", 0.0f },
        { "Mono",         0.0f,    1.0f,    1.0f, "",      0.0f, 0, "OUTPUT", 1.0f, "Off|On" },
        { "Mix",          0.0f,  100.0f,  100.0f, "%",     0.0f, 0, "OUTPUT", 0.0f },
        { "Output",     -12.0f,    6.0f,    0.0f, "dB",    0.0f, 1, "OUTPUT", 0.0f },
    };

    static_assert (std::size (megaphoneParams) == Megaphone::numParameters);

    constexpr double hornQ = 2.0;
    constexpr float hornActiveAboveDb = 0.005f;
    constexpr float hissFullScale = 0.06f;
    constexpr int chunk = 256;
}

//==============================================================================
Megaphone::Megaphone() noexcept
    : BuiltInInsertEffect (megaphoneParams)
{
    initParamValues();
    reset();
}

Megaphone::~Megaphone() = default;

void Megaphone::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Megaphone::reset() noexcept
{
    for (auto& c : channels)
    {
        for (auto& s : c.s)
            s.clear();

        // The driver rests at its bias, where silence leaves it: starting from 0 instead
        // would give every reset a click of a few hundredths.
        c.driver.reset (driverBias);
    }

    hissHighPass.clear();
    hissLowPass.clear();
    noise.reset();

    // No parameter range reaches below 0, so -1 cannot match a setting and the next process()
    // designs the filters anew. A change of rate depends on this, because designIfNeeded()
    // compares the settings but not the rate.
    for (auto& d : designed)
        d = -1.0f;
}

void Megaphone::designIfNeeded() noexcept
{
    const float now[4] = { param (lowCut), param (highCut), param (hornFreq), param (resonance) };

    if (now[0] == designed[0] && now[1] == designed[1] && now[2] == designed[2] && now[3] == designed[3])
        return;

    std::copy (now, now + 4, designed);
    const double rate = sampleRate;
    const auto highPass = butterworthSection (true, now[0], rate);
    const auto lowPass = butterworthSection (false, now[1], rate);
    const auto bell = now[3] > hornActiveAboveDb ? designPeakingBiquad (now[2], now[3], hornQ, rate) : BiquadCoeffs {};

    for (auto& c : channels)
    {
        // The band filters get the same coefficients twice, which makes the slopes steeper. Both
        // channels are given identical coefficients, without which one chain could not stand in
        // for the other.
        c.s[bandHighPass1].set (highPass);
        c.s[bandHighPass2].set (highPass);
        c.s[bandLowPass1].set (lowPass);
        c.s[bandLowPass2].set (lowPass);
        c.s[hornBell].set (bell);
        c.s[driverHighPass].set (highPass);
        c.s[driverLowPass].set (lowPass);
    }

    hissHighPass.set (highPass);
    hissLowPass.set (lowPass);
}

bool Megaphone::channelsInStep() const noexcept
{
    const auto& a = channels[0];
    const auto& b = channels[1];

    for (int j = 0; j < numChannelSections; ++j)
        if (! a.s[j].sameAs (b.s[j]))
            return false;

    return a.driver.sameStateAs (b.driver);
}

void Megaphone::runChain (Channel& c, float* x, int n, float drive, double offset) noexcept
{
    // The loop relies on the order of the section indices: whatever lies between bandHighPass1 and
    // hornBell runs here, ahead of the driver.
    for (int j = bandHighPass1; j <= hornBell; ++j)
        c.s[j].run (x, n);

    // The bias moves the signal off centre before the driver, and offset takes the matching
    // resting level off again. The high-pass then works against any steady level that the uneven
    // shaping still leaves.
    for (int i = 0; i < n; ++i)
        x[i] = c.s[driverHighPass].process (c.driver.process ((double) x[i] * drive + driverBias) - offset);

    c.s[driverLowPass].run (x, n);
}

void Megaphone::process (float* left, float* right, int numSamples) noexcept
{
    designIfNeeded();

    // Drive runs from a factor of 1 at 0% to 30 at 100%; the default of 55% gives 16.95.
    const float a = param (drive) * 0.01f * 29.0f + 1.0f;
    // Scaled so that a level of 0.25, driven through a plain tanh, comes back as 0.25: the factor
    // is about 1.02 at no drive and close to 0.25 at full drive. As a is at least 1 over the
    // parameter's range, the divisor stays above zero.
    const float makeUp = 0.25f / std::tanh (0.25f * a);
    const float hs = param (hiss) * 0.01f * hissFullScale;
    const float wet = param (mix) * 0.01f;
    const float g = tone::gainOfDb (param (output));
    const bool summed = tone::isOn (param (mono));
    const double offset = std::tanh (driverBias);

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // Summed to mono, two channels that hold the same state compute the same chain: one
    // serves both (from a reset on they stay in step while "Mono" is on).
    const bool oneChain = summed && channelsInStep();
    float chainL[chunk], chainR[chunk], hissBuffer[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        for (int i = 0; i < n; ++i)
        {
            // The input is copied before anything is written back, so the mix below still finds
            // the dry samples in l and r.
            chainL[i] = summed ? (l[i] + r[i]) * 0.5f : l[i];
            chainR[i] = summed ? chainL[i] : r[i];
        }

        runChain (channels[0], chainL, n, a, offset);

        if (oneChain)
            std::copy_n (chainL, n, chainR);
        else
            runChain (channels[1], chainR, n, a, offset);

        // One hiss value serves both channels; without hiss the generator stands still.
        if (hs > 0.0f)
        {
            for (int i = 0; i < n; ++i)
                hissBuffer[i] = noise.next();

            hissHighPass.run (hissBuffer, n);
            hissLowPass.run (hissBuffer, n);

            // Scaled after the filters and added behind the driver, so the hiss level does not
            // change with Drive.
            for (int i = 0; i < n; ++i)
                hissBuffer[i] *= hs;
        }
        else
        {
            std::fill_n (hissBuffer, n, 0.0f);
        }

        for (int i = 0; i < n; ++i)
        {
            const float dl = l[i], dr = r[i];
            // A crossfade: wet 0 leaves the dry sample and wet 1 replaces it, with the output gain
            // on both. The dry part keeps its own left and right even while "Mono" is on.
            l[i] = (dl + wet * (makeUp * chainL[i] + hissBuffer[i] - dl)) * g;
            r[i] = (dr + wet * (makeUp * chainR[i] + hissBuffer[i] - dr)) * g;
        }
    }

    // Channel 1 was not run, so its state is out of date by the whole call. Copying it keeps the
    // two in step for the next call, and lets channel 1 carry on without a jump when "Mono" is
    // switched off.
    if (oneChain)
        channels[1] = channels[0];
}

//==============================================================================
std::unique_ptr<InsertEffect> makeMegaphone()
{
    return std::make_unique<Megaphone>();
}

} // namespace ondrel
