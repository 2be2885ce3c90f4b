/*
 * Turns each stereo input sample into a wet reverb pair through chained delay buffers, using
 * coefficients derived from one settings struct. The buffers are sized for the sample rate first,
 * then settings become targets and coefficients, and the per-sample code glides towards those
 * targets as it runs. Two flags link these steps: a pending snap makes the next settings apply at
 * once, and the settled flag, raised only by a later call with equal settings, stops the gliding
 * work.
 */
#include "effects/framework/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Modulation rates of the eight lines, in Hz.
    constexpr double lineModRates[8] = { 0.08, 0.137, 0.194, 0.251, 0.308, 0.365, 0.422, 0.479 };

    // Base delay of each line, in ms, before the mode and size factors.
    constexpr double lineBaseMs[8] = { 23.3, 29.9, 37.1, 41.7, 48.9, 54.7, 61.3, 67.9 };

    // Allpass diffuser lengths of the left chain, in ms (the right chain is 1.09 times longer).
    constexpr double allpassMs[4] = { 4.9, 7.1, 10.3, 13.7 };

    // Early-reflection taps (seconds after the pre-delay) and their levels.
    constexpr double earlyTapsLeft[5]  = { 0.0071, 0.0133, 0.0217, 0.0319, 0.0431 };
    constexpr double earlyTapsRight[5] = { 0.0097, 0.0169, 0.0253, 0.0367, 0.0479 };
    constexpr float earlyTapGains[5]   = { 0.8f, 0.6f, 0.5f, 0.35f, 0.25f };

    // Householder input pattern: the sign and side of the diffused input fed into each line.
    constexpr float inputSignLeft[8]  = { 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f };
    constexpr float inputSignRight[8] = { 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, -0.5f, 0.0f, 0.5f };

    // A power-of-two size lets a ring index wrap with a bit mask. A minimum of 12488 gives 16384,
    // and anything up to 64 gives 64.
    int powerOfTwoAtLeast (int minimum) noexcept
    {
        int size = 64;
        while (size < minimum)
            size *= 2;
        return size;
    }

    float clampf (float v, float lo, float hi) noexcept
    {
        // The argument order decides what a NaN becomes: the comparison in std::max fails, so lo
        // comes back.
        return std::min (hi, std::max (lo, v));
    }

    // floor for read positions; std::floor is a library call on the baseline x86-64 target.
    inline int floorToInt (double u) noexcept
    {
        const int i = (int) u;
        return u < (double) i ? i - 1 : i;
    }
}

bool ReverbSettings::operator== (const ReverbSettings& o) const noexcept
{
    return mode == o.mode && preDelayMs == o.preDelayMs && size == o.size
        && decaySeconds == o.decaySeconds && damping == o.damping && diffusion == o.diffusion
        && modulation == o.modulation && width == o.width && lowCutHz == o.lowCutHz
        && highCutHz == o.highCutHz;
}

//==============================================================================
ReverbCore::ReverbCore()
{
    preDelayL.assign (64, 0.0f);
    preDelayR.assign (64, 0.0f);
    for (auto& line : lines)
        line.assign (64, 0.0f);
    for (auto& ap : allpasses)
        ap.buffer.assign (1, 0.0f);
}

void ReverbCore::prepare (double rate)
{
    sampleRate = rate;
    for (int k = 0; k < numLines; ++k)
        phaseStep[k] = lineModRates[k] / rate;
    hasApplied = false;

    // The longest read is 200 ms of pre-delay plus the last right tap at 47.9 ms, which 260 ms
    // covers. Raising either limit means raising 0.26 too. At 48 kHz, 12488 samples are needed and
    // 16384 allocated.
    preDelaySize = powerOfTwoAtLeast ((int) std::ceil (0.26 * rate) + 8);
    preDelayL.assign ((size_t) preDelaySize, 0.0f);
    preDelayR.assign ((size_t) preDelaySize, 0.0f);

    lineSize = powerOfTwoAtLeast ((int) std::ceil (0.17 * rate) + 16);
    for (auto& line : lines)
        line.assign ((size_t) lineSize, 0.0f);

    for (int i = 0; i < 8; ++i)
    {
        const double g = i < 4 ? 1.0 : 1.09;
        auto& ap = allpasses[i];
        ap.length = std::max (1, (int) std::lround (g * allpassMs[i % 4] * 0.001 * rate));
        ap.buffer.assign ((size_t) ap.length, 0.0f);
        ap.position = 0;
    }

    reset();
}

void ReverbCore::reset() noexcept
{
    std::fill (preDelayL.begin(), preDelayL.end(), 0.0f);
    std::fill (preDelayR.begin(), preDelayR.end(), 0.0f);
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& ap : allpasses)
    {
        std::fill (ap.buffer.begin(), ap.buffer.end(), 0.0f);
        ap.position = 0;
    }

    preDelayWrite = 0;
    lineWrite = 0;

    for (int k = 0; k < numLines; ++k)
    {
        dampState[k] = 0.0f;
        // Start phases lie an eighth of a cycle apart, so the lines do not sweep in step.
        phase[k] = k * 0.125;
    }

    highCutL = highCutR = lowCutL = lowCutR = 0.0f;
    snapPending = true;
}

void ReverbCore::setParams (const ReverbSettings& s) noexcept
{
    if (! snapPending && hasApplied && s == applied)
    {
        if (settled)
            return;

        // The glides approach their targets exponentially, so a small remaining distance counts as
        // arrival. A length change of 1000 samples needs about 28800 samples to come within 0.01,
        // or 0.6 s at 48 kHz.
        bool done = std::abs (preDelayTarget - preDelayCurrent) < 0.01;
        for (int k = 0; k < numLines && done; ++k)
            done = std::abs (lengthTarget[k] - lengthCurrent[k]) < 0.01
                && std::abs (gainTarget[k] - gainCurrent[k]) < 0.00001;

        if (done)
        {
            preDelayCurrent = preDelayTarget;
            for (int k = 0; k < numLines; ++k)
            {
                lengthCurrent[k] = lengthTarget[k];
                gainCurrent[k] = gainTarget[k];
            }
            settled = true;
        }
        return;
    }

    settled = false;
    applied = s;
    hasApplied = true;

    const double rate = sampleRate;
    const int mode = juce::jlimit (0, 2, (int) s.mode);
    // Size is clamped like every other field: below -0.5 the line times would turn
    // negative and the feedback gains rise above 1.
    const double size = clampf (s.size, 0.0f, 1.0f);
    const double damping = clampf (s.damping, 0.0f, 1.0f);
    const double diffusion = clampf (s.diffusion, 0.0f, 1.0f);
    const double modulation = clampf (s.modulation, 0.0f, 1.0f);
    const float width = clampf (s.width, 0.0f, 1.0f);
    const double preDelayMs = clampf (s.preDelayMs, 0.0f, 200.0f);
    const double lowCutHz = clampf (s.lowCutHz, 20.0f, 1000.0f);
    const double highCutHz = clampf (s.highCutHz, 1000.0f, 20000.0f);

    const double modeFactor = mode == 0 ? 0.8 : (mode == 1 ? 1.5 : 0.6);
    const double decayTime = (double) std::max (s.decaySeconds, 0.1f) * 1.12;

    for (int k = 0; k < numLines; ++k)
    {
        const double t = modeFactor * lineBaseMs[k] * (size + 0.5) * 0.001;
        lengthTarget[k] = t * rate;
        gainTarget[k] = std::pow (10.0, -3.0 * t / decayTime);
    }

    // The cutoff falls geometrically from 20 kHz without damping to 1200 Hz at full damping; 0.4
    // gives about 6490 Hz.
    const double dampCutoff = std::min (0.45 * rate, 20000.0 * std::pow (0.06, damping));
    dampCoef = (float) (1.0 - std::exp (-twoPi * dampCutoff / rate));

    diffusionCoef = (float) (diffusion * 0.4 + 0.35 + (mode == 2 ? 0.05 : 0.0));
    earlyLevel = mode == 0 ? 0.55f : (mode == 1 ? 0.3f : 0.0f);

    modAmount = (float) (modulation * 0.0012 * rate);
    for (int k = 0; k < numLines; ++k)
        modDepth[k] = (k % 2 == 0) ? 0.6f * modAmount : modAmount;

    preDelayTarget = preDelayMs * 0.001 * rate;
    widthAmount = width;

    lowCutCoef = (float) (1.0 - std::exp (-twoPi * lowCutHz / rate));
    highCutCoef = (float) (1.0 - std::exp (-twoPi * std::min (0.45 * rate, highCutHz) / rate));

    if (snapPending)
    {
        for (int k = 0; k < numLines; ++k)
        {
            lengthCurrent[k] = lengthTarget[k];
            gainCurrent[k] = gainTarget[k];
        }
        preDelayCurrent = preDelayTarget;
        snapPending = false;
    }
}

float ReverbCore::readPreDelay (const std::vector<float>& line, double delay) const noexcept
{
    const int mask = preDelaySize - 1;
    // The position may be negative and still wraps: write index 2 and delay 5.25 give u = -3.25, i
    // = -4 and t = 0.75, and in a 64-cell buffer the mask turns -4 into cell 60.
    const double u = preDelayWrite - delay;
    const int i = floorToInt (u);
    const float t = (float) (u - i);
    const float a = line[(size_t) (i & mask)];
    const float b = line[(size_t) ((i + 1) & mask)];
    return a + (b - a) * t;
}

void ReverbCore::processSample (float inL, float inR, float* wetL, float* wetR) noexcept
{
    if (! settled)
        preDelayCurrent += (preDelayTarget - preDelayCurrent) * 0.001;

    // Storing the input before the reads lets a pre-delay of 0 return the current sample.
    preDelayL[(size_t) preDelayWrite] = inL;
    preDelayR[(size_t) preDelayWrite] = inR;
    const float a = readPreDelay (preDelayL, preDelayCurrent);
    const float b = readPreDelay (preDelayR, preDelayCurrent);

    float erL = 0.0f, erR = 0.0f;
    if (earlyLevel > 0.0f)
    {
        for (int i = 0; i < 5; ++i)
        {
            erL += earlyTapGains[i] * readPreDelay (preDelayL, sampleRate * earlyTapsLeft[i] + preDelayCurrent);
            erR += earlyTapGains[i] * readPreDelay (preDelayR, sampleRate * earlyTapsRight[i] + preDelayCurrent);
        }
        erL *= 0.35f;
        erR *= 0.35f;
    }

    const float k = diffusionCoef;
    // A Schroeder allpass smears the sound in time but passes all frequencies at equal level. With
    // k = 0.5, an impulse of 1 gives 0.5 at once and 0.75 one buffer length later.
    auto diffuse = [k] (Allpass& ap, float x) noexcept
    {
        const float v = ap.buffer[(size_t) ap.position];
        const float w = x - k * v;
        ap.buffer[(size_t) ap.position] = w;
        if (++ap.position >= ap.length)
            ap.position = 0;
        return v + k * w;
    };

    float dL = a, dR = b;
    for (int i = 0; i < 4; ++i)
        dL = diffuse (allpasses[i], dL);
    for (int i = 4; i < 8; ++i)
        dR = diffuse (allpasses[i], dR);

    const int mask = lineSize - 1;
    float raw[numLines], fb[numLines];

    for (int n = 0; n < numLines; ++n)
    {
        if (! settled)
        {
            lengthCurrent[n] += (lengthTarget[n] - lengthCurrent[n]) * 0.0004;
            gainCurrent[n] += (gainTarget[n] - gainCurrent[n]) * 0.002;
        }

        phase[n] += phaseStep[n];
        if (phase[n] >= 1.0)
            phase[n] -= 1.0;

        const float p = (float) phase[n];
        // A corrected parabola approximates sin(2 pi p) without a library call. Phase 1/12 gives q
        // = 1/6, r = 0.556 and s = 0.5, matching the sine.
        const float q = p < 0.5f ? 2.0f * p : 2.0f * p - 2.0f;
        const float r = 4.0f * q * (1.0f - std::abs (q));
        const float s = r + 0.225f * (r * std::abs (r) - r);

        // The minimum of 4 keeps the newest interpolation point, i + 2, at least two cells behind
        // lineWrite, whose cell still holds its oldest sample here.
        const double delay = std::max ((double) (s * modDepth[n]) + lengthCurrent[n], 4.0);
        const double u = lineWrite - delay;
        const int i = floorToInt (u);
        const float t = (float) (u - i);

        const auto& line = lines[n];
        const float xm1 = line[(size_t) ((i - 1) & mask)];
        const float x0 = line[(size_t) (i & mask)];
        const float x1 = line[(size_t) ((i + 1) & mask)];
        const float x2 = line[(size_t) ((i + 2) & mask)];

        raw[n] = (((-0.5f * xm1 + 1.5f * x0 - 1.5f * x1 + 0.5f * x2) * t
                   + (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2)) * t
                  + 0.5f * (x1 - xm1)) * t
                 + x0;

        // Damping and gain shape only the feedback, so highs fade faster with each pass; the
        // output mix takes raw.
        dampState[n] += (raw[n] - dampState[n]) * dampCoef;
        fb[n] = dampState[n] * (float) gainCurrent[n];
    }

    float sum = 0.0f;
    for (int n = 0; n < numLines; ++n)
        sum += fb[n];
    // The factor 2/8 makes the feedback matrix preserve energy: a lone fb of 1 sends 0.75 to its
    // own line and -0.25 to the other seven, and 0.5625 + 7 x 0.0625 = 1.
    sum *= 0.25f;

    for (int n = 0; n < numLines; ++n)
        lines[n][(size_t) lineWrite] = fb[n] - sum + inputSignLeft[n] * dL + inputSignRight[n] * dR;

    const float oL = 0.55f * (raw[0] - raw[2] + raw[4] - raw[6]) + earlyLevel * erL;
    const float oR = 0.55f * (raw[1] - raw[3] - raw[5] + raw[7]) + earlyLevel * erR;

    // Width 1 keeps the sides apart, 0 puts their average in both, and 0.5 mixes them 0.75 to
    // 0.25.
    const float h = widthAmount * 0.5f;
    const float xL = (0.5f + h) * oL + (0.5f - h) * oR;
    const float xR = (0.5f + h) * oR + (0.5f - h) * oL;

    // Both cuts use one-pole lowpasses; lowCutL tracks the bass within highCutL, and subtracting
    // it leaves the rest.
    highCutL += (xL - highCutL) * highCutCoef;
    lowCutL += (highCutL - lowCutL) * lowCutCoef;
    highCutR += (xR - highCutR) * highCutCoef;
    lowCutR += (highCutR - lowCutR) * lowCutCoef;

    *wetL = highCutL - lowCutL;
    *wetR = highCutR - lowCutR;

    preDelayWrite = (preDelayWrite + 1) & (preDelaySize - 1);
    lineWrite = (lineWrite + 1) & mask;
}

} // namespace ondrel
