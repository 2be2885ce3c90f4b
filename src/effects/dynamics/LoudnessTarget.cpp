/*
 * Measures how loud the incoming stereo signal is and steers a slow gain towards the wanted level,
 * then holds peaks down with a second, fast gain. process() filters a copy of the samples and adds
 * up its power; when a measuring block is full, closeBlock() turns the ring of block means into
 * two loudness values, from which the next gain goal is derived. The measurement is taken ahead of
 * both gains, so they do not feed back into it. prepare() has to design the filters before reset()
 * loads them into both channels.
 */
#include "effects/dynamics/LoudnessTarget.h"

#include "effects/dynamics/DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef loudnessParams[] = {
        { "Target",  -30.0f, -6.0f, -16.0f, "LUFS", 0.0f, 1, "TARGET", 0.0f },
        { "Range",     0.0f, 24.0f,  12.0f, "dB",   0.0f, 1, "TARGET", 0.0f },
        { "Ceiling", -12.0f,  0.0f,  -1.0f, "dBTP", 0.0f, 1, "TARGET", 0.0f },
        { "Speed",     0.0f,  2.0f,   1.0f, "",     0.0f, 0, "FOLLOW", 1.0f, "Slow|Medium|Fast" },
        { "Gate",    -70.0f, -30.0f, -50.0f, "LUFS", 0.0f, 0, "FOLLOW", 0.0f },
    };

    static_assert (std::size (loudnessParams) == LoudnessTarget::numParameters);

    enum Speed { slow, medium, fast };

    /** 10 log10 (mean power) - 0.691, or the floor for a mean of 1e-12 or less. */
    float loudnessOf (double meanPower) noexcept
    {
        // The test keeps log10 away from zero, so silence reads as the floor. A mean power of 1
        // gives -0.691.
        return meanPower > 1e-12 ? (float) (10.0 * std::log10 (meanPower)) - 0.691f : LoudnessTarget::floorLufs;
    }
}

LoudnessTarget::LoudnessTarget() noexcept
    : BuiltInInsertEffect (loudnessParams)
{
    prepare (sampleRate, 0);
    initParamValues();
}

LoudnessTarget::~LoudnessTarget() = default;

void LoudnessTarget::designKWeighting (double fs, BiquadCoeffs& s1, BiquadCoeffs& s2) noexcept
{
    {
        // k is the frequency prewarped for the bilinear transform. This stage has a gain of 1 at
        // DC and of vh, about 1.585 or 4 dB, at the Nyquist frequency.
        const double k = std::tan (5284.078578647624 / fs);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        s1.b0 = (vh + vb * k / q + k * k) / a0;
        s1.b1 = 2.0 * (k * k - vh) / a0;
        s1.b2 = (vh - vb * k / q + k * k) / a0;
        s1.a1 = 2.0 * (k * k - 1.0) / a0;
        s1.a2 = (1.0 - k / q + k * k) / a0;
    }

    {
        const double k = std::tan (119.80611514566837 / fs);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        s2.b0 = 1.0 / a0;
        s2.b1 = -2.0 / a0;
        s2.b2 = 1.0 / a0;
        s2.a1 = 2.0 * (k * k - 1.0) / a0;
        s2.a2 = (1.0 - k / q + k * k) / a0;
    }
}

void LoudnessTarget::prepare (double newRate, int)
{
    sampleRate = newRate;
    designKWeighting (newRate, shelfCoeffs, highPassCoeffs);
    blockLen = (int) (newRate * 0.1);

    if (blockLen < 2)
        blockLen = 1;

    reset();
}

void LoudnessTarget::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].set (shelfCoeffs);
        shelf[ch].clear();
        highPass[ch].set (highPassCoeffs);
        highPass[ch].clear();
    }

    blockSum = 0.0;
    blockCount = 0;
    std::fill (std::begin (ring), std::end (ring), 0.0);
    ringPos = ringFill = 0;
    gainDb = 0.0f;
    limiterGain = 1.0f;
    shortTermLufs = momentaryLufs = floorLufs;

    meterValues[0].store (floorLufs, std::memory_order_relaxed);
    meterValues[1].store (0.0f, std::memory_order_relaxed);
    meterValues[2].store (floorLufs, std::memory_order_relaxed);
    meterValues[3].store (0.0f, std::memory_order_relaxed);
}

void LoudnessTarget::closeBlock() noexcept
{
    // blockCount is at least 1 here, because process() raises it just before the call. Left and
    // right power are added, not averaged, so the same signal on both channels reads about 3 dB
    // above one channel alone.
    ring[ringPos] = blockSum / (double) blockCount;
    ringPos = (ringPos + 1) % ringSize;
    ringFill = std::min (ringFill + 1, ringSize);

    double all = 0.0, newest = 0.0;

    for (int i = 0; i < ringFill; ++i)
        all += ring[i];

    const int recent = std::min (momentaryBlocks, ringFill);

    // ringPos already points past the newest block, so i counts back from there, and adding
    // ringSize keeps the index from going negative: ringPos 1 and i 4 read slot 27.
    for (int i = 1; i <= recent; ++i)
        newest += ring[(ringPos - i + ringSize) % ringSize];

    shortTermLufs = loudnessOf (all / ringFill);
    momentaryLufs = loudnessOf (newest / recent);
    blockSum = 0.0;
    blockCount = 0;
}

void LoudnessTarget::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    const float targetLufs = param (target);
    const float rangeDb = param (range);
    const float gateLufs = param (gate);
    const float ceilingGain = std::pow (10.0f, 0.05f * param (ceiling));
    const int followed = (int) juce::jlimit (0.0f, 2.0f, std::round (std::max (0.0f, param (speed))));
    const double tau = followed == slow ? 4.0 : followed == medium ? 1.5 : 0.5;
    // One-pole step: after tau seconds about 63% of the distance is covered, so with Medium a goal
    // 6 dB away is some 3.8 dB closer after 1.5 s.
    const float gainStep = 1.0f - (float) std::exp (-1.0 / (sampleRate * tau));
    const float release = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.08));

    // What the gain moves to changes only when a measuring block closes.
    bool holding = true;
    float wanted = 0.0f;

    auto follow = [&]
    {
        const float lf = followed == slow ? shortTermLufs
                       : followed == medium ? (momentaryLufs + shortTermLufs) * 0.5f
                                            : momentaryLufs;
        holding = ! (gateLufs < momentaryLufs && ringFill > 3);
        // With a target of -16, a loudness of -30 and a range of 12, the 14 dB asked for are cut
        // to 12.
        wanted = juce::jlimit (-rangeDb, rangeDb, targetLufs - lf);
    };

    // Run once ahead of the loop so that changed parameters count from the first sample, not from
    // the next closed block.
    follow();

    float g = gainDb, lim = limiterGain, lowestLim = 1.0f;
    float gainedDb = g, m = std::exp (g * dynamics::dbToGainFactor);

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        const double kl = highPass[0].process (shelf[0].process (l));
        const double kr = highPass[1].process (shelf[1].process (r));
        blockSum += kl * kl + kr * kr;

        // The count carries over between calls, so measuring blocks do not depend on the size of
        // the audio blocks.
        if (++blockCount >= blockLen)
        {
            closeBlock();
            follow();
        }

        if (! holding)
            g = g + (wanted - g) * gainStep;

        if (g != gainedDb)
        {
            gainedDb = g;
            m = std::exp (g * dynamics::dbToGainFactor);
        }

        const float p = std::max (std::abs (m * l), std::abs (m * r));

        // The reduction takes hold within the same sample and is shared by both channels, which
        // keeps the stereo balance. At a ceiling of -1 dB (0.891), a peak of 1.5 sets lim to about
        // 0.594. The division cannot meet p = 0, since the ceiling gain is above zero.
        if (ceilingGain < lim * p)
            lim = ceilingGain / p;
        else
            lim = lim + (1.0f - lim) * release;

        lowestLim = std::min (lowestLim, lim);
        left[i] = lim * m * l;
        right[i] = lim * m * r;
    }

    gainDb = g;
    limiterGain = lim;

    meterValues[0].store (shortTermLufs, std::memory_order_relaxed);
    meterValues[1].store (g, std::memory_order_relaxed);
    meterValues[2].store (momentaryLufs, std::memory_order_relaxed);
    meterValues[3].store (std::max (-100.0f, 20.0f * std::log10 (lowestLim)), std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeLoudnessTarget()
{
    return std::make_unique<LoudnessTarget>();
}

} // namespace ondrel
