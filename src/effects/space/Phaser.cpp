/*
 * Sweeps a chain of first-order all-pass filters and mixes it with the input, which makes moving
 * notches. For each block, process takes one LfoClock and runs the channels one after the other
 * from it, so both see the same timing and differ only by the spread offset. Filter memory,
 * feedback and the free phase carry over between blocks; reset clears them, and prepare sets the
 * rate before calling it.
 */
#include "effects/space/Phaser.h"

#include "effects/space/ModulationLfo.h"
#include "effects/space/NoteLengths.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef phaserParams[] = {
        { "Sync", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "LFO", 1.0f, lfoSyncChoices },
        { "Rate", 0.02f, 10.0f, 0.4f, "Hz", 1.0f, 2, "LFO", 0.0f, nullptr, Phaser::sync, 0 },
        { "Note", 0.0f, 21.0f, 15.0f, "", 0.0f, 0, "LFO", 1.0f, NoteLengths::choices, Phaser::sync, 1 },
        { "Stages", 0.0f, 4.0f, 1.0f, "", 0.0f, 0, "PHASER", 1.0f, "2|4|6|8|12" },
        { "Freq", 100.0f, 5000.0f, 800.0f, "Hz", 800.0f, 0, "PHASER", 0.0f },
        { "Depth", 0.0f, 100.0f, 70.0f, "%", 0.0f, 0, "PHASER", 0.0f },
        { "Feedback", -95.0f, 95.0f, 40.0f, "%", 0.0f, 0, "PHASER", 0.0f },
        { "Spread", 0.0f, 180.0f, 90.0f, "deg", 0.0f, 0, "STEREO", 0.0f },
        { "Mix", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "OUTPUT", 0.0f },
    };
    static_assert (std::size (phaserParams) == Phaser::numPhaserParams);

    constexpr int stageCounts[] = { 2, 4, 6, 8, 12 };
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.14159265f;

    // The whole cycles are removed in double precision before the cast to float, so a large beat
    // position does not make the sweep coarse.
    inline float sweepAt (double v) noexcept
    {
        return std::sin (twoPi * (float) (v - std::floor (v)));
    }

    // Gives the coefficient for a stage that shifts the phase by 90 degrees at f: 800 Hz at 48 kHz
    // gives about -0.90. f must stay below rate / 2, where the tangent has its pole; the upper
    // limit in sweepFrequency sees to that.
    inline float allPassCoefficient (float f, double rate) noexcept
    {
        const float d = std::tan (pi * f / (float) rate);
        return (d - 1.0f) / (d + 1.0f);
    }
}

//==============================================================================
Phaser::Phaser()
    : BuiltInInsertEffect (phaserParams)
{
    initParamValues();
}

float Phaser::sweepFrequency (float freqHz, float sweep, float depth, double rate) noexcept
{
    // With Freq 800 Hz and depth 0.7, the sweep runs from about 238 Hz to 2691 Hz.
    return std::clamp (freqHz * std::exp2 (sweep * 2.5f * depth), 30.0f, (float) (0.45 * rate));
}

int Phaser::stageCount (int choice) noexcept
{
    return stageCounts[std::clamp (choice, 0, 4)];
}

void Phaser::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Phaser::reset() noexcept
{
    freePhase = 0.0;

    for (auto& c : channels)
        c = Channel();
}

void Phaser::process (float* left, float* right, int numSamples) noexcept
{
    const bool tempoMode = param (sync) > 0.5f;
    const auto clock = LfoClock::at (tempoMode, param (rate), param (note), freePhase);
    const double step = clock.cyclesPerSecond / sampleRate;
    const double rightOffset = param (spread) / 360.0;
    const int numStages = stageCount ((int) std::lround (param (stages)));
    const float centreHz = param (freq);
    const float depthGain = param (depth) * 0.01f;
    // Full feedback of 95 % becomes a gain of 0.9025. It stays below 1 because the all-pass chain
    // itself has unity gain, so the loop dies away.
    const float fbGain = param (feedback) * 0.0095f;
    const float mixGain = param (mix) * 0.01f;

    float* io[2] = { left, right };
    const double offsets[2] = { 0.0, rightOffset };

    for (int c = 0; c < 2; ++c)
    {
        // Works on a local copy of the channel state; the write-back after the sample loop is what
        // carries it into the next block.
        auto ch = channels[c];
        float* x = io[c];

        for (int i = 0; i < numSamples; ++i)
        {
            // One tangent per channel every four samples.
            if ((i & 3) == 0)
            {
                // The sample at i = 0 always gets here, so each block starts with a coefficient
                // for its own settings.
                const float s = sweepAt (clock.startPhase + i * step + offsets[c]);
                ch.coefficient = allPassCoefficient (sweepFrequency (centreHz, s, depthGain, sampleRate), sampleRate);
            }

            const float a = ch.coefficient;
            const float input = x[i];
            float w = input + fbGain * ch.feedbackSample;

            for (int k = 0; k < numStages; ++k)
            {
                // One state per stage is enough: y leaves the filter, and the state keeps w - a *
                // y for the next sample.
                const float y = a * w + ch.states[k];
                ch.states[k] = w - a * y;
                w = y;
            }

            ch.feedbackSample = std::clamp (w, -4.0f, 4.0f);
            // A linear blend, so Mix 0 % returns the input; the notches are deepest at 50 %, where
            // both parts are equally loud.
            x[i] = input + (w - input) * mixGain;
        }

        channels[c] = ch;
    }

    // Advanced once, after both channels have used it. In Tempo mode the value is left alone, so a
    // return to Free goes on from where it stopped.
    if (! tempoMode)
        freePhase = clock.freePhaseAfter (numSamples, sampleRate);
}

//==============================================================================
std::unique_ptr<InsertEffect> makePhaser()
{
    return std::make_unique<Phaser>();
}

} // namespace ondrel
