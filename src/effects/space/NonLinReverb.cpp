/*
 * Builds a reverb from sparse taps on a ring of past input instead of a feedback network. Each
 * block first lets updateTapSets rebuild the taps if a shaping parameter moved, then works sample
 * by sample: write the input, sum the taps, blend with the previous set during a crossfade, smear
 * through the allpasses, band-limit, and mix with width and dry signal. prepare must run first,
 * since it sizes the ring whose power-of-two length the index masking relies on.
 */
#include "effects/space/NonLinReverb.h"

#include "effects/space/MixGains.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The rows stand in the order of NonLinReverb::Param, by which process reads the values. The
    // static_assert checks only their number, so a new or moved row needs the same change in the
    // enum.
    const ParamDef nonLinParams[] = {
        { "Shape", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "SHAPE", 1.0f, "Gated|Decaying|Reverse" },
        { "Length", 50.0f, 1000.0f, 250.0f, "ms", 250.0f, 1, "SHAPE", 0.1f },
        { "Pre-Delay", 0.0f, 100.0f, 0.0f, "ms", 20.0f, 1, "SHAPE", 0.1f },
        { "Density", 0.0f, 100.0f, 80.0f, "%", 0.0f, 0, "SHAPE" },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TONE" },
        { "Lo Cut", 20.0f, 1000.0f, 120.0f, "Hz", 200.0f, 0, "TONE" },
        { "Hi Cut", 1000.0f, 20000.0f, 8000.0f, "Hz", 6000.0f, 0, "TONE" },
        { "Mix", 0.0f, 100.0f, 35.0f, "%", 0.0f, 0, "OUTPUT" },
    };
    static_assert (std::size (nonLinParams) == NonLinReverb::numNonLinParams);

    constexpr std::uint32_t channelSeeds[2] = { 0x01234567u, 0x089ABCDEu };
    constexpr double allpassMs[NonLinReverb::numAllpasses] = { 3.1, 5.3, 7.7 };
    constexpr double rightAllpassStretch = 1.13;
    constexpr float twoPi = 6.2831855f;

    // One step of a linear congruential generator modulo 2^32. The upper bits are the better mixed
    // ones, so makeTapSet takes its position from the top 24 and its sign from bit 31.
    inline std::uint32_t nextRandom (std::uint32_t s) noexcept
    {
        return s * 1664525u + 1013904223u;
    }

    // The fixed seeds restart at every rebuild, so identical parameters give identical taps.
    void makeTapSet (NonLinTapSet& set, std::uint32_t seed, int count, int shapeIndex, float window, float offset,
                     int lineSize) noexcept
    {
        std::uint32_t s = seed;
        double energy = 0.0;

        for (int j = 0; j < count; ++j)
        {
            s = nextRandom (s);
            const float u = (float) (s >> 8) * (1.0f / 16777216.0f);
            s = nextRandom (s);
            const float sign = (std::int32_t) s < 0 ? -1.0f : 1.0f;

            // The window is cut into count equal slots with one tap at a random place in each, so
            // taps come in time order and leave no large holes. With 80 taps, tap 40 falls between
            // t = 0.5 and 0.5125.
            const float t = ((float) j + u) / (float) count;
            float gain = 1.0f;
            if (shapeIndex == NonLinReverb::decaying)
                gain = std::pow (1.0f - t, 1.5f);
            else if (shapeIndex == NonLinReverb::reverse)
                gain = 0.85f * t * t + 0.15f;

            // At 48 kHz a 250 ms window is 12000 samples, so t = 0.5 without pre-delay gives
            // position 6001. The added 1 and the clamp keep each tap off the sample being written
            // and inside the ring.
            const int position = (int) (t * window + offset) + 1;
            set.positions[(size_t) j] = std::clamp (position, 1, lineSize - 2);
            set.gains[(size_t) j] = sign * gain;
            energy += (double) gain * (double) gain;
        }

        // Every set carries the same energy (0.81), whatever its shape and density.
        const double scale = energy > 0.0 ? 0.9 / std::sqrt (energy) : 0.0;
        for (int j = 0; j < count; ++j)
            set.gains[(size_t) j] = (float) ((double) set.gains[(size_t) j] * scale);
        set.count = count;
    }

    inline float tapSum (const NonLinTapSet& set, const float* line, int w, int mask) noexcept
    {
        float y = 0.0f;
        // A tap older than the ring's start gives a negative index, which the mask wraps: w = 5
        // and position 10 with mask 65535 read sample 65531.
        for (int j = 0; j < set.count; ++j)
            y += line[(w - set.positions[(size_t) j]) & mask] * set.gains[(size_t) j];
        return y;
    }
}

NonLinReverb::NonLinReverb()
    : BuiltInInsertEffect (nonLinParams)
{
    initParamValues();
}

void NonLinReverb::prepare (double newRate, int)
{
    sampleRate = newRate;

    // Room for the longest window (1 s) after the longest pre-delay (100 ms).
    const int needed = (int) std::ceil (newRate * (double) 1.1f) + 8;
    int n = 64;
    // The length must be a power of two for the masking in process. At 48 kHz needed is 52809, so
    // the ring gets 65536 samples.
    while (n < needed)
        n *= 2;
    lineSize = n;
    lineL.assign ((size_t) n, 0.0f);
    lineR.assign ((size_t) n, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        // The right channel's allpasses are 13 % longer, which makes the two sides differ: the
        // first is 149 samples on the left and 168 on the right at 48 kHz.
        const double stretch = c == 0 ? 1.0 : rightAllpassStretch;
        for (int i = 0; i < numAllpasses; ++i)
            allpasses[c][i].setLength (std::max (8, (int) std::lround (stretch * allpassMs[i] * 0.001 * newRate)));
    }

    // Tap positions are in samples but the cached parameters do not include the rate, so the flag
    // has to force a rebuild here. It also stops a crossfade from taps made for the old rate.
    tapsBuilt = false;
    reset();
}

void NonLinReverb::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    for (auto& channel : allpasses)
        for (auto& ap : channel)
            ap.clearContents();

    writeIndex = 0;
    crossfade = 0;
    lowCutState[0] = lowCutState[1] = 0.0f;
    highCutState[0] = highCutState[1] = 0.0f;
}

// Compares the four shaping parameters with those of the last build and returns at once if none
// changed, so an ordinary block costs only the comparison.
void NonLinReverb::updateTapSets() noexcept
{
    const int shapeIndex = std::clamp ((int) std::lround (param (shape)), 0, 2);
    const float len = param (length) * 0.001f;
    const float pre = param (preDelay) * 0.001f;
    const float dens = param (density) * 0.01f;

    if (tapsBuilt && shapeIndex == cachedShape && len == cachedLength && pre == cachedPreDelay
        && dens == cachedDensity)
        return;

    cachedShape = shapeIndex;
    cachedLength = len;
    cachedPreDelay = pre;
    cachedDensity = dens;
    const bool hadTaps = tapsBuilt;
    tapsBuilt = true;

    // Density 0 % gives 16 taps, 80 % gives 80 and 100 % gives 96, the size of the arrays.
    const int count = std::clamp ((int) std::lround (dens * 80.0f + 16.0f), 16, NonLinTapSet::maxTaps);
    const float r = (float) sampleRate;

    for (int c = 0; c < 2; ++c)
    {
        // The set in use must be saved before makeTapSet overwrites it, as the crossfade still
        // plays it.
        if (hadTaps)
            previous[c] = current[c];
        makeTapSet (current[c], channelSeeds[c], count, shapeIndex, r * len, r * pre, lineSize);
    }

    crossfade = hadTaps ? std::max (1, (int) (0.04 * sampleRate)) : 0;
}

void NonLinReverb::process (float* left, float* right, int numSamples) noexcept
{
    // Until prepare has sized the ring, the block passes through unchanged.
    if (lineSize <= 64)
        return;

    updateTapSets();

    const float r = (float) sampleRate;
    lowCutCoef = 1.0f - std::exp (-twoPi * std::clamp (param (loCut), 20.0f, 1000.0f) / r);
    highCutCoef = 1.0f - std::exp (-twoPi * std::min (param (hiCut), 0.45f * r) / r);
    allpassGain = param (density) * 0.3f * 0.01f + 0.35f;
    // Width 100 % gives near 1 and far 0, so each side keeps its own signal; 0 % gives 0.5 and
    // 0.5, the same mono sum on both sides.
    const float w = param (width) * 0.01f * 0.5f;
    const float nearGain = 0.5f + w, farGain = 0.5f - w;
    const auto gains = MixGains::equalPower (param (mix));
    const float fadeLength = (float) std::max (1, (int) (0.04 * sampleRate));
    const float g = allpassGain;

    const int mask = lineSize - 1;
    float* lines[2] = { lineL.data(), lineR.data() };

    for (int s = 0; s < numSamples; ++s)
    {
        lineL[(size_t) writeIndex] = left[s];
        lineR[(size_t) writeIndex] = right[s];

        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            float y = tapSum (current[c], lines[c], writeIndex, mask);
            if (crossfade > 0)
            {
                const float old = tapSum (previous[c], lines[c], writeIndex, mask);
                // f is the old set's share. It starts at 1 (1920 / 1920 at 48 kHz) and falls
                // linearly, so the first sample after a change still sounds like the old taps.
                const float f = (float) crossfade / fadeLength;
                y = (1.0f - f) * y + f * old;
            }

            for (auto& ap : allpasses[c])
            {
                // A Schroeder allpass: d is the value from one line length ago and must be read
                // before v is written. It spreads the taps in time without changing the level of
                // any frequency.
                const float d = ap.current();
                const float v = y - g * d;
                ap.write (v);
                y = d + g * v;
            }

            // The first one-pole removes the highs; the second follows what is left, and
            // subtracting it removes the lows.
            highCutState[c] += (y - highCutState[c]) * highCutCoef;
            lowCutState[c] += (highCutState[c] - lowCutState[c]) * lowCutCoef;
            result[c] = highCutState[c] - lowCutState[c];
        }

        // Counted down after both channels, so left and right fade with the same f.
        if (crossfade > 0)
            --crossfade;

        left[s] = (result[0] * nearGain + result[1] * farGain) * gains.wet + left[s] * gains.dry;
        right[s] = (result[1] * nearGain + result[0] * farGain) * gains.wet + right[s] * gains.dry;
        writeIndex = (writeIndex + 1) & mask;
    }
}

std::unique_ptr<InsertEffect> makeNonLinReverb()
{
    return std::make_unique<NonLinReverb>();
}

} // namespace ondrel
