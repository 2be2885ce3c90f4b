/*
 * Shifts pitch by reading a ring of recent input in overlapping windowed grains, each moving at
 * the pitch ratio. For each sample, process writes the rings, starts a grain at every hop, sums
 * the active grains by window weight and mixes in an input delayed to match. startGrain looks for
 * the start position whose past best resembles what the previous grain has just played, so that
 * the two add up in phase. prepare sizes all buffers beforehand, and reset leaves markers that
 * make the next block set up its window and delay.
 */
#include "effects/space/TransposerEffect.h"

#include "effects/space/CubicInterpolation.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef transposerParams[] = {
        { "Transpose", -12.0f, 12.0f, 0.0f, "st", 0.0f, 0, "PITCH", 1.0f },
        { "Fine", -50.0f, 50.0f, 0.0f, "ct", 0.0f, 0, "PITCH" },
        { "Window", 20.0f, 100.0f, 50.0f, "ms", 50.0f, 1, "QUALITY", 0.1f },
        { "Mix", 0.0f, 100.0f, 100.0f, "%", 50.0f, 0, "OUTPUT" },
        { "Toolbar", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "PITCH", 1.0f, "Off|On" },
    };
    static_assert (std::size (transposerParams) == TransposerEffect::numTransposerParams);

    constexpr double delayStepPerSample = 0.03;
    const double highestRatio = std::exp2 (12.5 / 12.0);   // +12 semitones and +50 cents
    constexpr double scoreMargin = 0.000000001;

    int powerOfTwoAtLeast (double n) noexcept
    {
        int size = 1;
        // The rings are indexed with a bit mask, which needs a power of two: 0.4 s at 48 kHz is
        // 19200 samples and becomes 32768.
        while ((double) size < n)
            size *= 2;
        return size;
    }

    /** The ring read with the 4-point cubic at an absolute position. */
    float cubicAt (const std::vector<float>& ring, std::int64_t mask, double position) noexcept
    {
        const double whole = std::floor (position);
        const auto i = (std::int64_t) whole;
        const auto* d = ring.data();
        // The mask also wraps negative positions, as they occur just after a reset: with 32768
        // samples, -3 becomes 32765, which is still silent then.
        return catmullRom (d[(i - 1) & mask], d[i & mask], d[(i + 1) & mask], d[(i + 2) & mask],
                           (float) (position - whole));
    }
}

//==============================================================================
TransposerEffect::TransposerEffect()
    : BuiltInInsertEffect (transposerParams)
{
    initParamValues();
}

int TransposerEffect::windowLengthFor (float windowMs, double rate) noexcept
{
    const double ms = std::clamp ((double) windowMs, 20.0, 100.0);
    // Halving before the rounding and doubling after it keeps the length even, so the hop is
    // exactly half: 50 ms at 48 kHz gives 2 x 1200 = 2400.
    return std::max (256, 2 * (int) std::lround (ms * 0.001 * rate * 0.5));
}

void TransposerEffect::prepare (double newRate, int)
{
    sampleRate = newRate;
    searchRange = std::max (16, (int) std::lround (newRate * 0.006));

    const int length = powerOfTwoAtLeast (newRate * 0.4);
    if ((int) ringLeft.size() != length)
    {
        ringLeft.assign ((size_t) length, 0.0f);
        ringRight.assign ((size_t) length, 0.0f);
        ringMono.assign ((size_t) length, 0.0f);
    }
    mask = length - 1;

    windowTable.resize (windowTableSize + 1);
    for (int i = 0; i <= windowTableSize; ++i)
    {
        // The window is sin squared, so two grains half a window apart have weights that add up to
        // 1. The extra last entry lets the interpolation in process read one entry past its index.
        const double s = std::sin (juce::MathConstants<double>::pi * i / windowTableSize);
        windowTable[(size_t) i] = (float) (s * s);
    }

    // The longest reference any window can ask for, so processing never resizes it.
    const int longestReference = std::max (1, (int) (newRate * 0.01) / 2);
    reference.assign ((size_t) longestReference, 0.0f);
    tapOffsets.assign ((size_t) longestReference, 0);
    tapFractions.assign ((size_t) longestReference, 0.0f);
    // Room for the search range on both sides plus the longest reference at the highest ratio. At
    // 48 kHz that is 576 + 989 + 8 = 1573 samples.
    searchRegion.assign ((size_t) (2 * searchRange + (int) std::ceil ((2 * longestReference) * highestRatio) + 8), 0.0f);

    reset();
}

void TransposerEffect::reset() noexcept
{
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
    std::fill (ringMono.begin(), ringMono.end(), 0.0f);
    writePosition = 0;

    for (auto& g : grains)
        g.active = false;

    lastGrain = 0;
    // A zero counter starts a grain on the first sample, a zero window length makes process set
    // window and hop, and a negative delay makes it jump to the target.
    hopCounter = 0;
    windowLength = 0;
    outputDelay = -1.0;
}

//==============================================================================
double TransposerEffect::ratioNow() const noexcept
{
    return std::exp2 ((param (transpose) + param (fine) / 100.0) / 12.0);
}

double TransposerEffect::targetDelayFor (double ratio, int length) const noexcept
{
    // Above ratio 1 a grain gains ratio - 1 samples on the write head with each sample, so it must
    // start far enough back not to overtake it. The search range covers a later start and the 4
    // the cubic's look-ahead. One octave up with a window of 2400 at 48 kHz gives 2399 + 288 + 4 =
    // 2691 samples; without an upward shift it is 292.
    return std::max (0.0, (length - 1) * (ratio - 1.0)) + searchRange + 4;
}

int TransposerEffect::latencySamples() const
{
    return (int) std::ceil (targetDelayFor (ratioNow(), windowLengthFor (param (window), sampleRate)));
}

void TransposerEffect::process (float* left, float* right, int numSamples) noexcept
{
    if (ringLeft.empty())
        return;

    const double ratio = ratioNow();
    const int newWindow = windowLengthFor (param (window), sampleRate);
    const float wet = std::clamp (param (mix) * 0.01f, 0.0f, 1.0f);
    const double target = targetDelayFor (ratio, newWindow);

    // Grains already playing keep their own length and ratio; the new window applies from the next
    // grain on.
    if (newWindow != windowLength)
    {
        windowLength = newWindow;
        hop = newWindow / 2;
    }

    if (outputDelay < 0.0)
        outputDelay = target;

    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite sample would reach the output only a latency later, after the
        // block that brought it (so the engine's guard never sees it): it enters as 0.
        const float inL = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float inR = std::isfinite (right[i]) ? right[i] : 0.0f;
        const auto w = (size_t) (writePosition & mask);
        ringLeft[w] = inL;
        ringRight[w] = inR;
        ringMono[w] = (inL + inR) * 0.5f;

        if (hopCounter == 0)
            startGrain (ratio, target);

        float wetL = 0.0f, wetR = 0.0f, weightSum = 0.0f;
        for (auto& g : grains)
        {
            if (! g.active)
                continue;

            const double index = (double) g.played * windowTableSize / g.length;
            // The limit keeps whole + 1 inside the table.
            const int whole = std::min ((int) index, windowTableSize - 1);
            const float frac = (float) (index - whole);
            const float weight = windowTable[(size_t) whole] + (windowTable[(size_t) whole + 1] - windowTable[(size_t) whole]) * frac;

            const double p = g.played * g.ratio + g.start;
            wetL += cubicAt (ringLeft, mask, p) * weight;
            wetR += cubicAt (ringRight, mask, p) * weight;
            weightSum += weight;

            if (++g.played >= g.length)
                g.active = false;
        }

        // The dry delay slides by at most 0.03 samples a sample, which bends its pitch by up to 3
        // % instead of clicking. Going from 292 to 2691 samples takes about 80000 samples.
        outputDelay += std::clamp (target - outputDelay, -delayStepPerSample, delayStepPerSample);

        const double dryAt = (double) writePosition - outputDelay;
        const float dryL = cubicAt (ringLeft, mask, dryAt);
        const float dryR = cubicAt (ringRight, mask, dryAt);

        // Changing the window can make the grains overlap more than usual, and the division then
        // holds the level. Sums below 1 are left alone, so the first grain after a reset still
        // fades in.
        if (weightSum > 1.0f)
        {
            wetL /= weightSum;
            wetR /= weightSum;
        }

        left[i] = dryL * (1.0f - wet) + wetL * wet;
        right[i] = dryR * (1.0f - wet) + wetR * wet;

        // The comparison also covers a hop that has just become shorter than the count reached.
        if (++hopCounter >= hop)
            hopCounter = 0;
        ++writePosition;
    }
}

//==============================================================================
int TransposerEffect::slotForNewGrain (const Grain (&slots)[numGrains]) noexcept
{
    for (int i = 0; i < numGrains; ++i)
        if (! slots[i].active)
            return i;

    // With no slot free, the grain that has played the most samples gives way.
    int longest = 0;
    for (int i = 1; i < numGrains; ++i)
        if (slots[i].played > slots[longest].played)
            longest = i;
    return longest;
}

float TransposerEffect::monoAt (double position) const noexcept
{
    const double whole = std::floor (position);
    const auto i = (std::int64_t) whole;
    const float t = (float) (position - whole);
    const float a = ringMono[(size_t) (i & mask)];
    const float b = ringMono[(size_t) ((i + 1) & mask)];
    return a + (b - a) * t;
}

double TransposerEffect::scoreAt (double candidateStart, double ratio, int length) const noexcept
{
    double dot = 0.0, energy = 0.0;
    for (int j = 0; j < length; ++j)
    {
        // Tap j is where the new grain would have been 2j + 1 output samples earlier, which is how
        // startGrain spaces the reference along the previous grain. Dividing by the candidate's
        // energy stops loud passages from winning by level alone. The reference's energy is the
        // same for all candidates and can be left out; the small constant gives 0 on silence.
        const double m = monoAt (candidateStart - (2 * j + 1) * ratio);
        dot += reference[(size_t) j] * m;
        energy += m * m;
    }
    return dot / std::sqrt (energy + 0.000000001);
}

bool TransposerEffect::gatherSearchRegion (double nominal, double ratio, int length) noexcept
{
    // Tap j lies (2j + 1) x ratio behind the start: whole part and fraction, as monoAt
    // splits the position for a start on a whole sample.
    for (int j = 0; j < length; ++j)
    {
        const double behind = (2 * j + 1) * ratio;
        const double whole = std::floor (behind);
        const double frac = behind - whole;
        // With a ratio of 1.5, tap 0 lies 1.5 samples behind: offset -2 and fraction 0.5. A
        // fraction above 0 moves the whole part one sample further back.
        tapOffsets[(size_t) j] = (std::int32_t) -whole - (frac > 0.0 ? 1 : 0);
        tapFractions[(size_t) j] = frac > 0.0 ? (float) (1.0 - frac) : 0.0f;
    }

    searchStart = (std::int64_t) nominal;
    regionStart = searchStart - searchRange + tapOffsets[(size_t) length - 1];
    const auto count = (searchStart + searchRange + 2) - regionStart;
    // If the copy does not fit, bestOffset scores straight from the ring through scoreAt.
    if (count > (std::int64_t) searchRegion.size())
        return false;

    for (std::int64_t k = 0; k < count; ++k)
        searchRegion[(size_t) k] = ringMono[(size_t) ((regionStart + k) & mask)];
    return true;
}

double TransposerEffect::regionScore (int offset, int length) const noexcept
{
    const float* region = searchRegion.data();
    const std::int32_t* taps = tapOffsets.data();
    const float* fractions = tapFractions.data();
    const float* ref = reference.data();
    const std::int64_t origin = searchStart + offset - regionStart;
    double dot = 0.0, energy = 0.0;

    for (int j = 0; j < length; ++j)
    {
        const auto i = (size_t) (origin + taps[j]);
        const float a = region[i];
        const double m = a + (region[i + 1] - a) * fractions[j];
        dot += ref[j] * m;
        energy += m * m;
    }
    return dot / std::sqrt (energy + 0.000000001);
}

double TransposerEffect::bestOffset (double nominal, double ratio, int length) noexcept
{
    const bool gathered = gatherSearchRegion (nominal, ratio, length);
    auto score = [&] (double x)
    {
        // The tap fractions hold for starts on whole samples, and nominal is whole, so half and
        // quarter offsets go through scoreAt.
        if (gathered && x == std::floor (x))
            return regionScore ((int) x, length);
        return scoreAt (nominal + x, ratio, length);
    };

    double best = 0.0;
    double bestScore = score (0.0);
    auto tryOffset = [&] (double x)
    {
        const double s = score (x);
        if (s > bestScore + scoreMargin)
        {
            bestScore = s;
            best = x;
        }
    };

    // The coarse pass tries even offsets from the centre outwards. As a later one must win by
    // scoreMargin, ties and silence keep the offset nearest to 0.
    for (int k = 1; k <= searchRange / 2; ++k)
    {
        tryOffset (-2.0 * k);
        tryOffset (2.0 * k);
    }

    // Each finer step tries both neighbours of the best so far: from 10 it tries 9 and 11, and if
    // 11 wins, 10.5 and 11.5. Offsets beyond searchRange are left out because the delay holds no
    // reserve for them.
    for (double step : { 1.0, 0.5, 0.25 })
    {
        const double centre = best;
        for (double x : { centre - step, centre + step })
            if (std::abs (x) <= searchRange)
                tryOffset (x);
    }

    return best;
}

void TransposerEffect::startGrain (double ratio, double delay) noexcept
{
    const int slot = slotForNewGrain (grains);
    const double nominal = std::floor ((double) writePosition - delay);
    double offset = 0.0;

    // After a reset there is no previous grain to match, so the new one starts at the nominal
    // position. Otherwise the reference is taken from the mono ring at every second output sample,
    // over at most 10 ms or one hop. This has to happen before the slot is overwritten and
    // lastGrain moves on.
    const auto& previous = grains[lastGrain];
    if (previous.active && previous.played > 2)
    {
        const int length = std::min (std::min ((int) (sampleRate * 0.01), hop) / 2, (int) reference.size());
        for (int j = 0; j < length; ++j)
            reference[(size_t) j] = monoAt ((previous.played - 2 * j - 1) * previous.ratio + previous.start);

        if (length > 0)
            offset = bestOffset (nominal, ratio, length);
    }

    auto& g = grains[slot];
    g.start = nominal + offset;
    g.ratio = ratio;
    g.played = 0;
    g.length = windowLength;
    g.active = true;
    lastGrain = slot;
}

std::unique_ptr<InsertEffect> makeTransposerEffect()
{
    return std::make_unique<TransposerEffect>();
}

} // namespace ondrel
