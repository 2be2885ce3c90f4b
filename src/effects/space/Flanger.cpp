/*
 * Flanges a stereo block in place: each channel is written into its own circular buffer and read
 * back at a delay that a sine sweep varies. The delayed sound passes a one-pole low-pass and
 * returns into the buffer one sample later. prepare has to size the buffers before process does
 * any work. Write position, sweep phase and feedback memory carry over from block to block, and
 * reset clears them.
 */
#include "effects/space/Flanger.h"

#include "effects/space/CubicInterpolation.h"
#include "effects/space/ModulationLfo.h"
#include "effects/space/NoteLengths.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The rows follow the order of Flanger::Param, which serves as the index into them. The
    // assertion below checks the count alone, so two swapped rows would still compile.
    const ParamDef flangerParams[] = {
        { "Sync", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "LFO", 1.0f, lfoSyncChoices },
        { "Rate", 0.02f, 10.0f, 0.25f, "Hz", 1.0f, 2, "LFO", 0.0f, nullptr, Flanger::sync, 0 },
        { "Note", 0.0f, 21.0f, 15.0f, "", 0.0f, 0, "LFO", 1.0f, NoteLengths::choices, Flanger::sync, 1 },
        { "Delay", 0.2f, 8.0f, 2.0f, "ms", 2.0f, 1, "FLANGER", 0.1f },
        { "Depth", 0.0f, 100.0f, 70.0f, "%", 0.0f, 0, "FLANGER", 0.0f },
        { "Feedback", -95.0f, 95.0f, 50.0f, "%", 0.0f, 0, "FLANGER", 0.0f },
        { "Hi Cut", 1000.0f, 20000.0f, 9000.0f, "Hz", 6000.0f, 0, "FLANGER", 0.0f },
        { "Spread", 0.0f, 180.0f, 90.0f, "deg", 0.0f, 0, "STEREO", 0.0f },
        { "Mix", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "OUTPUT", 0.0f },
    };
    static_assert (std::size (flangerParams) == Flanger::numFlangerParams);

    constexpr float twoPi = 6.2831855f;
    // At 0.2 ms and full depth the sweep would reach 0.2 * 0.1 = 0.02 ms, so it stops at 0.03 ms.
    // At 48 kHz that is 1.44 samples, and the two-sample floor takes over.
    constexpr float shortestDelayMs = 0.03f;
    constexpr float shortestDelaySamples = 2.0f;
}

//==============================================================================
Flanger::Flanger()
    : BuiltInInsertEffect (flangerParams)
{
    initParamValues();
}

int Flanger::ringLengthFor (double r) noexcept
{
    // The longest read is 8 ms * 1.9 = 15.2 ms, inside the 20 ms. At 48 kHz about 976 samples are
    // needed, which gives 1024.
    const int needed = (int) std::ceil (r * 0.02) + 16;
    int length = 512;

    while (length < needed)
        length *= 2;

    return length;
}

void Flanger::prepare (double newRate, int)
{
    sampleRate = newRate;
    const int length = ringLengthFor (newRate);
    mask = length - 1;

    for (auto& ring : rings)
        ring.assign ((size_t) length, 0.0f);

    reset();
}

void Flanger::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writePosition = 0;
    freePhase = 0.0;

    for (int c = 0; c < 2; ++c)
        lastDelayed[c] = feedbackState[c] = 0.0f;
}

void Flanger::process (float* left, float* right, int numSamples) noexcept
{
    if (rings[0].empty())
        return;

    const bool tempoMode = param (sync) > 0.5f;
    const auto clock = LfoClock::at (tempoMode, param (rate), param (note), freePhase);
    const double step = clock.cyclesPerSecond / sampleRate;
    const double rightOffset = param (spread) / 360.0;
    // Limited to 0.9 so that the sweep cannot bring the delay to zero: 2 ms at 70 % runs from 0.74
    // to 3.26 ms.
    const float depthGain = param (depth) * 0.01f * 0.9f;
    // 95 % becomes 0.9025, so the feedback gain stays below one in either polarity.
    const float fbGain = param (feedback) * 0.0095f;
    const float mixGain = param (mix) * 0.01f;
    const float delayMs = param (delay);
    const auto samplesPerMs = (float) (sampleRate * 0.001);

    feedbackCoefficient[0] = feedbackCoefficient[1] = onePoleCoefficient (param (hiCut), sampleRate);

    float* io[2] = { left, right };
    float* ring[2] = { rings[0].data(), rings[1].data() };
    const double offsets[2] = { 0.0, rightOffset };
    const int m = mask;
    int p = writePosition;
    // Locals for the block: the audio buffers could alias the members.
    float last[2] = { lastDelayed[0], lastDelayed[1] };
    float fbState[2] = { feedbackState[0], feedbackState[1] };
    const float a = feedbackCoefficient[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const double v = clock.startPhase + i * step;

        for (int c = 0; c < 2; ++c)
        {
            const double u = v + offsets[c];
            const float sweep = std::sin (twoPi * (float) (u - std::floor (u)));
            const float ms = std::max ((sweep * depthGain + 1.0f) * delayMs, shortestDelayMs);
            const float d = std::max (ms * samplesPerMs, shortestDelaySamples);

            const float r = (float) (p & m) - d;
            // Rounding down, not towards zero, keeps f within 0..1 for negative positions: slot 1
            // with a delay of 3.25 gives -2.25, so k is -3, f is 0.75, and a mask of 1023 wraps k
            // to slot 1021.
            const float whole = std::floor (r);
            const int k = (int) whole;
            const float f = r - whole;
            const float* line = ring[c];
            const float y0 = line[(k - 1) & m], y1 = line[k & m], y2 = line[(k + 1) & m], y3 = line[(k + 2) & m];

            fbState[c] += (last[c] - fbState[c]) * a;
            const float input = io[c][i];
            ring[c][p & m] = fbState[c] * fbGain + input;

            const float delayed = catmullRom (y0, y1, y2, y3, f);
            last[c] = delayed;
            io[c][i] = input + (delayed - input) * mixGain;
        }

        ++p;
    }

    writePosition = p & m;

    for (int c = 0; c < 2; ++c)
    {
        lastDelayed[c] = last[c];
        feedbackState[c] = fbState[c];
    }

    // Tempo mode leaves the stored phase alone, so a return to free running goes on from there.
    if (! tempoMode)
        freePhase = clock.freePhaseAfter (numSamples, sampleRate);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeFlanger()
{
    return std::make_unique<Flanger>();
}

} // namespace ondrel
