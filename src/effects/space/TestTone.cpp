/*
 * Generates test signals from one running phase and a noise generator. For each sample, process
 * glides the level, picks a phase increment (fixed, or taken from the sweep position), computes
 * the chosen wave at the current phase and then advances the phase. The result replaces or joins
 * the input on the selected channels. prepare stores the rate and calls reset, which puts the
 * phases, filters and noise back to their start.
 */
#include "effects/space/TestTone.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ondrel
{

namespace
{
    const ParamDef testToneParams[] = {
        { "Wave", 0.0f, 6.0f, 0.0f, "", 0.0f, 0, "OSCILLATOR", 1.0f, "Sine|Square|Triangle|Saw|White|Pink|Sweep" },
        { "Freq", 20.0f, 20000.0f, 1000.0f, "Hz", 1000.0f, 0, "OSCILLATOR", 0.0f },
        { "Level", -60.0f, 0.0f, -18.0f, "dB", 0.0f, 1, "OUTPUT", 0.0f },
        { "Channels", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "OUTPUT", 1.0f, "Stereo|Left|Right" },
        { "Mode", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "OUTPUT", 1.0f, "Replace|Add" },
        { "Sweep", 2.0f, 60.0f, 10.0f, "s", 10.0f, 0, "SWEEP", 0.0f },
    };
    static_assert (std::size (testToneParams) == TestTone::numTestToneParams);

    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // The polyBLEP correction of a unit step at phase 0, for increment d.
    inline double blep (double x, double d) noexcept
    {
        if (x < d)
        {
            // Just after the step the correction starts at -1, which brings the square's +1 to 0,
            // the middle of its edge; halfway through the first increment it is -0.25. The branch
            // below mirrors this just before the step. The two cannot overlap while d stays below
            // 0.5, as maxIncrement ensures.
            const double t = x / d;
            return t + t - t * t - 1.0;
        }

        if (x > 1.0 - d)
        {
            const double t = (x - 1.0) / d;
            return t * t + t + t + 1.0;
        }

        return 0.0;
    }

    inline double fraction (double x) noexcept { return x - std::floor (x); }

    inline double bandLimitedSquare (double p, double d) noexcept
    {
        // The square rises at phase 0 and falls at 0.5, so the second correction is shifted by
        // half a cycle and subtracted.
        return (p < 0.5 ? 1.0 : -1.0) + blep (p, d) - blep (fraction (p + 0.5), d);
    }
}

//==============================================================================
TestTone::TestTone()
    : BuiltInInsertEffect (testToneParams)
{
    initParamValues();
}

double TestTone::phaseIncrement (double frequencyHz, double sampleRate) noexcept
{
    // 1000 Hz at 48 kHz gives 0.02083; 20 kHz at 32 kHz would give 0.625 and is held at 0.49.
    return std::clamp (frequencyHz / sampleRate, 0.00001, maxIncrement);
}

double TestTone::sweepFrequency (double position) noexcept
{
    return 20.0 * std::pow (1000.0, position);
}

void TestTone::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void TestTone::reset() noexcept
{
    noiseState = noiseSeed;
    phase = sweepPos = integrator = 0.0;
    std::fill (std::begin (pinkState), std::end (pinkState), 0.0);
    smoothed = targetLevel();
}

float TestTone::targetLevel() const noexcept
{
    const float db = param (level);
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
}

double TestTone::nextWhite() noexcept
{
    noiseState = noiseState * 1664525u + 1013904223u;
    // The unsigned state wraps modulo 2^32; read as signed and divided by 2^31 it lies from -1 up
    // to, but not including, 1.
    return (double) (std::int32_t) noiseState / 2147483648.0;
}

void TestTone::process (float* left, float* right, int numSamples) noexcept
{
    const int shape = std::clamp ((int) std::lround (param (wave)), 0, 6);
    const int outputs = std::clamp ((int) std::lround (param (channels)), 0, 2);
    const bool add = param (mode) > 0.5f;
    const float target = targetLevel();
    const float glide = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.01));
    const double fixedIncrement = phaseIncrement (param (freq), sampleRate);
    const double sweepStep = 1.0 / ((double) param (sweep) * sampleRate);
    const bool toLeft = outputs != rightOnly, toRight = outputs != leftOnly;

    for (int i = 0; i < numSamples; ++i)
    {
        smoothed += (target - smoothed) * glide;

        double d = fixedIncrement;

        if (shape == sweepWave)
        {
            // The sweep changes the increment and not the phase, so the tone glides without phase
            // jumps. At the default 10 s and 48 kHz a pass takes 480000 samples. The position
            // stands still while another wave is chosen.
            d = phaseIncrement (sweepFrequency (sweepPos), sampleRate);
            sweepPos += sweepStep;

            if (sweepPos >= 1.0)
                sweepPos -= 1.0;
        }

        const double p = phase;
        double value = 0.0;

        switch (shape)
        {
            case square:
                value = bandLimitedSquare (p, d);
                break;
            case triangle:
                // Half a cycle lasts 0.5 / d samples, and 4d for each of them adds up to 2, the
                // way from -1 to 1. The factor 0.9995 lets an offset in the integrator die away.
                integrator = std::clamp ((4.0 * d * bandLimitedSquare (p, d) + integrator) * 0.9995, -1.0, 1.0);
                value = integrator;
                break;
            case saw:
                value = 2.0 * p - 1.0 - blep (p, d);
                break;
            case white:
                value = nextWhite();
                break;
            case pink:
            {
                const double w = nextWhite();
                auto& b = pinkState;
                b[0] = 0.99886 * b[0] + 0.0555179 * w;
                b[1] = 0.99332 * b[1] + 0.0750759 * w;
                b[2] = 0.969 * b[2] + 0.153852 * w;
                b[3] = 0.8665 * b[3] + 0.3104856 * w;
                b[4] = 0.55 * b[4] + 0.5329522 * w;
                b[5] = -0.7616 * b[5] - 0.016898 * w;
                // b[6] is added before it is refreshed below, so it brings in the noise of the
                // previous sample.
                value = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w) * 0.11;
                b[6] = 0.115926 * w;
                break;
            }
            default: // sine and sweep
                value = std::sin (twoPi * p);
                break;
        }

        phase += d;

        // One subtraction is enough, because the increment is at most 0.49.
        if (phase >= 1.0)
            phase -= 1.0;

        const float sample = (float) value * smoothed;
        const float l = toLeft ? sample : 0.0f;
        const float r = toRight ? sample : 0.0f;

        // With a single channel selected, Add leaves the other channel's signal alone, while
        // Replace silences it.
        if (add)
        {
            left[i] += l;
            right[i] += r;
        }
        else
        {
            left[i] = l;
            right[i] = r;
        }
    }

    meterValues[0].store (peakToDb (smoothed), std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeTestTone()
{
    return std::make_unique<TestTone>();
}

} // namespace ondrel
