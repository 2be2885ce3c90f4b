/*
 * Renders a stereo reverb in place, sample by sample. Both inputs pass through the pre-delay and
 * are averaged to mono; that signal feeds the early-reflection line and eight recirculating lines,
 * whose outputs are mixed, decayed and written back. prepare has to size the lines before process
 * does any work. reset marks the program as unknown, so the next block calls setProgram, which
 * derives the delays from the stored rate, and the decay gains are then worked out from those
 * delays.
 */
#include "effects/space/DigitalHall.h"

#include "effects/space/Butterfly8.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef hallParams[] = {
        { "Program", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "REVERB", 1.0f, "Hall|Room|Plate" },
        { "Reverb Time", 0.2f, 12.0f, 2.4f, "s", 2.0f, 1, "REVERB" },
        { "Bass Time", 0.3f, 3.0f, 1.0f, "x", 1.0f, 2, "REVERB" },
        { "Crossover", 100.0f, 2000.0f, 500.0f, "Hz", 500.0f, 0, "REVERB" },
        { "Treble Decay", 1000.0f, 16000.0f, 6000.0f, "Hz", 5000.0f, 0, "REVERB" },
        { "Depth", 0.0f, 100.0f, 60.0f, "%", 0.0f, 0, "MIX" },
        { "Pre-Delay", 0.0f, 255.0f, 0.0f, "ms", 0.0f, 0, "MIX" },
        { "Mix", 0.0f, 100.0f, 30.0f, "%", 0.0f, 0, "MIX" },
    };
    // Checks the row count only; the rows must also follow the order of Param, which indexes them.
    static_assert (std::size (hallParams) == DigitalHall::numHallParams);

    constexpr int baseDelays48k[DigitalHall::numLines] = { 1087, 1423, 1783, 2111, 2503, 2917, 3331, 3779 };
    // Indexed by Program. No factor exceeds 1, so lines sized for the unscaled delays hold every
    // program.
    constexpr float programFactors[3] = { 1.0f, 0.4f, 0.65f };

    constexpr int numTaps = 6;
    constexpr float tapMsLeft[numTaps] = { 7.0f, 13.0f, 21.0f, 33.0f, 47.0f, 61.0f };
    constexpr float tapGainLeft[numTaps] = { 0.8f, -0.65f, 0.55f, -0.45f, 0.35f, -0.28f };
    constexpr float tapMsRight[numTaps] = { 9.0f, 17.0f, 27.0f, 39.0f, 53.0f, 67.0f };
    constexpr float tapGainRight[numTaps] = { -0.8f, 0.65f, -0.55f, 0.45f, -0.35f, 0.28f };

    constexpr float inverseSqrt8 = 0.35355338f;
    constexpr float inputGain = 0.3f;
    constexpr float lateGain = 0.35f;
    constexpr float earlyGain = 2.0f * 0.28f;
    constexpr float twoPi = 6.2831855f;
}

DigitalHall::DigitalHall()
    : BuiltInInsertEffect (hallParams)
{
    // Gives activeDelay defined values before the first block has set a program.
    std::copy (std::begin (baseDelays48k), std::end (baseDelays48k), delays);
    initParamValues();
}

void DigitalHall::prepare (double newRate, int)
{
    sampleRate = newRate;

    // Sized for the longest program, with room to spare.
    for (int i = 0; i < numLines; ++i)
        lines[i].setLength (std::max (4, (int) std::lround (baseDelays48k[i] * newRate / 48000.0) + 8));

    const int preDelaySize = std::max (4, 4 + (int) (0.26 * newRate));
    preDelayL.setLength (preDelaySize);
    preDelayR.setLength (preDelaySize);
    early.setLength (std::max (4, 4 + (int) (0.09 * newRate)));

    reset();
}

void DigitalHall::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    preDelayL.clear();
    preDelayR.clear();
    early.clear();
    std::fill (std::begin (crossoverState), std::end (crossoverState), 0.0f);
    std::fill (std::begin (trebleState), std::end (trebleState), 0.0f);
    // Matches no program, so the next block recomputes the delays, which may still belong to an
    // earlier rate.
    activeProgram = -1;
}

// Expects p in 0..2, since it indexes programFactors; process clamps it first.
void DigitalHall::setProgram (int p) noexcept
{
    // A new program silences the late reverb at once: the lines and the filter states
    // that would feed the old tail back into them. The pre-delay and early lines keep
    // their contents.
    activeProgram = p;
    std::fill (std::begin (crossoverState), std::end (crossoverState), 0.0f);
    std::fill (std::begin (trebleState), std::end (trebleState), 0.0f);
    const float scale = (float) sampleRate / 48000.0f;

    for (int i = 0; i < numLines; ++i)
    {
        lines[i].clear();
        const auto d = (int) std::lround (scale * (programFactors[p] * (float) baseDelays48k[i]));
        delays[i] = std::clamp (d, 16, std::max (16, lines[i].length() - 2));
    }
}

void DigitalHall::process (float* left, float* right, int numSamples) noexcept
{
    if (early.length() < 4)
        return;

    const float r = (float) sampleRate;

    const int p = std::clamp ((int) std::lround (param (program)), 0, 2);
    // Has to come before the gains below, which read the delays it sets.
    if (p != activeProgram)
        setProgram (p);

    const float t60 = param (reverbTime);
    const float t60Bass = std::clamp (t60 * param (bassTime), 0.2f, 30.0f);
    // Stops 2 short of the length because the read below goes one sample further, to delay + 1.
    const int delay = std::clamp ((int) std::lround (param (preDelay) * 0.001f * r), 0, preDelayL.length() - 2);
    const float aX = 1.0f - std::exp (-twoPi * param (crossover) / r);
    const float aT = 1.0f - std::exp (-twoPi * param (trebleDecay) / r);

    float gainTreble[numLines], gainBass[numLines];
    for (int i = 0; i < numLines; ++i)
    {
        // Gain for one trip round line i, chosen so that the trips made in t60 seconds add up to
        // -60 dB. With 1087 samples at 48 kHz and 2.4 s it is about 0.937, or -0.57 dB a trip.
        // Longer lines make fewer trips and so lose more on each.
        gainTreble[i] = std::pow (10.0f, -3.0f * (float) delays[i] / (r * t60));
        gainBass[i] = std::pow (10.0f, -3.0f * (float) delays[i] / (r * t60Bass));
    }

    int tapLeft[numTaps], tapRight[numTaps];
    for (int j = 0; j < numTaps; ++j)
    {
        tapLeft[j] = std::clamp ((int) (tapMsLeft[j] * 0.001f * r), 1, early.length());
        tapRight[j] = std::clamp ((int) (tapMsRight[j] * 0.001f * r), 1, early.length());
    }

    const float k = param (depth) * 0.01f;
    const float m = param (mix) * 0.01f;
    const float earlyMix = earlyGain * (1.0f - k);

    for (int s = 0; s < numSamples; ++s)
    {
        const float inL = left[s];
        const float inR = right[s];

        preDelayL.write (inL);
        preDelayR.write (inR);
        const float x = 0.5f * (preDelayL.behind (delay + 1) + preDelayR.behind (delay + 1));

        // y keeps the raw line outputs for the stereo sums, while h is mixed in place for the
        // feedback. All eight lines are read before any is written, as the mix needs every output
        // of the same sample.
        float y[numLines], h[numLines];
        for (int i = 0; i < numLines; ++i)
            y[i] = h[i] = lines[i].behind (delays[i]);
        butterfly8 (h);

        for (int i = 0; i < numLines; ++i)
        {
            const float v = h[i] * inverseSqrt8 + ((i & 1) == 0 ? inputGain * x : -inputGain * x);
            // The one-pole state is the band below the crossover and the remainder the band above
            // it. With equal gains the two add up to v times that gain, so the split then changes
            // nothing.
            crossoverState[i] += (v - crossoverState[i]) * aX;
            const float w = (v - crossoverState[i]) * gainTreble[i] + crossoverState[i] * gainBass[i];
            // Sits inside the loop, so the highs are damped again on every trip.
            trebleState[i] += (w - trebleState[i]) * aT;
            lines[i].write (trebleState[i]);
        }

        // The two sign patterns agree on four lines and differ on the other four, which gives each
        // side a different sum of the same outputs.
        const float lateL = lateGain * (y[0] + y[1] + y[2] + y[3] - y[4] - y[5] - y[6] - y[7]);
        const float lateR = lateGain * (y[0] - y[1] + y[2] - y[3] + y[4] - y[5] + y[6] - y[7]);

        early.write (x);
        float erL = 0.0f, erR = 0.0f;
        for (int j = 0; j < numTaps; ++j)
        {
            erL += tapGainLeft[j] * early.behind (tapLeft[j]);
            erR += tapGainRight[j] * early.behind (tapRight[j]);
        }

        // "Depth" crossfades: at 60 % the late part gets 0.6 and the early part 0.56 * 0.4 =
        // 0.224; at 100 % no early reflections remain.
        const float wetL = earlyMix * erL + k * lateL;
        const float wetR = earlyMix * erR + k * lateR;
        left[s] = wetL * m + inL * (1.0f - m);
        right[s] = wetR * m + inR * (1.0f - m);
    }
}

std::unique_ptr<DigitalHall> newDigitalHall()
{
    return std::make_unique<DigitalHall>();
}

std::unique_ptr<InsertEffect> makeDigitalHall()
{
    return newDigitalHall();
}

} // namespace ondrel
