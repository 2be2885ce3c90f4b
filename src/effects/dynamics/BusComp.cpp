/*
 * Compresses a stereo signal with one shared gain, looked up in a table of static curves, then
 * applies make-up, optional colouring, mix, trim and a fade. process reads the parameters into a
 * Block, prepares the detector filters and picks the run instance for fixed or automatic release.
 * run follows the peak, asks busCompReductionDb for the wanted reduction and lets the fast and
 * slow states chase it. These states, the smoothed gains and the fade level persist between
 * blocks. reset clears all of them but the fade level.
 */
#include "effects/dynamics/BusComp.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/framework/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef busCompParams[] = {
        { "Threshold", -15.0f,  15.0f,   0.0f, "dB",   0.0f, 1, "COMPRESSOR", 0.1f },
        { "Ratio",       0.0f,   2.0f,   1.0f, "",     0.0f, 0, "COMPRESSOR", 1.0f, "2:1|4:1|10:1" },
        { "Attack",      0.0f,   5.0f,   3.0f, "",     0.0f, 0, "COMPRESSOR", 1.0f, "0.1 ms|0.3 ms|1 ms|3 ms|10 ms|30 ms" },
        { "Release",     0.0f,   4.0f,   1.0f, "",     0.0f, 0, "COMPRESSOR", 1.0f, "0.1 s|0.3 s|0.6 s|1.2 s|Auto" },
        { "Make-Up",    -5.0f,  15.0f,   0.0f, "dB",   0.0f, 1, "OUTPUT",     0.1f },
        { "SC Filter",   0.0f, 500.0f,   0.0f, "Hz", 100.0f, 0, "SIDE CHAIN", 0.0f },
        { "Mix",         0.0f, 100.0f, 100.0f, "%",    0.0f, 0, "OUTPUT",     0.0f },
        { "Trim",      -18.0f,  18.0f,   0.0f, "dB",   0.0f, 1, "OUTPUT",     0.1f },
        { "Rate-S",      1.0f,  60.0f,  10.0f, "s",    0.0f, 0, "FADE",       0.0f },
        { "In",          0.0f,   1.0f,   1.0f, "",     0.0f, 0, "COMPRESSOR", 1.0f, "Off|On" },
        { "Analog",      0.0f,   1.0f,   0.0f, "",     0.0f, 0, "OUTPUT",     1.0f, "Off|On" },
        { "Fade",        0.0f,   1.0f,   0.0f, "",     0.0f, 0, "FADE",       1.0f, "Off|Out" },
    };

    static_assert (std::size (busCompParams) == BusComp::numParameters);

    // What the detector uses behind the front panel's stepped labels.
    constexpr float attackTimesMs[] = { 0.12f, 0.35f, 0.6f, 1.7f, 5.3f, 15.5f };
    // The times differ from the labels: "0.6 s" releases with a time constant of 262 ms. The fifth
    // choice, Auto, has no entry here, as it takes its decay rates from process.
    constexpr float releaseTimesMs[] = { 80.0f, 126.0f, 262.0f, 560.0f };

    // The measured static curve: for each ratio (2:1, 4:1, 10:1) and threshold step (-15,
    // -10, -5, 0, +5, +10, +15 dB) the reduction in dB at detector levels of -60, -58, ...
    // 0 dBFS.
    constexpr int curvePoints = 31;
    // One row for each 5 dB from -15 to +15 dB. Both the row index and the threshold scaling in
    // busCompReductionDb rest on this spacing.
    constexpr int thresholdSteps = 7;

    // The row is ratio index x 7 + threshold step, and the column is (level + 60) / 2. Reordering
    // rows or changing the level grid means changing busCompReductionDb as well.
    constexpr float curve[3 * thresholdSteps][curvePoints] = {
        // 2:1, -15 dB
        { 0.0f, 0.0f, 0.2f, 0.6f, 1.1f, 1.8f, 2.5f, 3.4f, 4.4f, 5.4f, 6.5f,
          7.6f, 8.8f, 10.1f, 11.3f, 12.6f, 14.0f, 15.3f, 16.7f, 18.0f, 19.4f,
          20.9f, 22.3f, 23.7f, 25.2f, 26.6f, 28.1f, 29.6f, 31.0f, 32.5f, 34.0f },
        // 2:1, -10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.8f, 1.4f, 2.1f, 2.9f, 3.8f,
          4.8f, 5.8f, 6.9f, 8.0f, 9.2f, 10.3f, 11.6f, 12.8f, 14.1f, 15.3f,
          16.6f, 17.9f, 19.3f, 20.6f, 21.9f, 23.3f, 24.6f, 26.0f, 27.4f, 28.8f },
        // 2:1, -5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.7f,
          1.3f, 2.1f, 3.0f, 3.9f, 4.9f, 5.9f, 7.0f, 8.1f, 9.2f, 10.4f,
          11.5f, 12.7f, 13.9f, 15.1f, 16.4f, 17.6f, 18.8f, 20.1f, 21.3f, 22.6f },
        // 2:1, 0 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.2f, 0.7f, 1.4f, 2.2f, 3.0f, 4.0f, 4.9f, 5.9f,
          7.0f, 8.0f, 9.1f, 10.2f, 11.4f, 12.5f, 13.7f, 14.8f, 16.0f, 17.2f },
        // 2:1, +5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.9f, 1.7f, 2.5f,
          3.3f, 4.3f, 5.2f, 6.3f, 7.3f, 8.3f, 9.4f, 10.5f, 11.6f, 12.7f },
        // 2:1, +10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f,
          0.8f, 1.5f, 2.3f, 3.2f, 4.1f, 5.0f, 6.0f, 7.0f, 8.1f, 9.1f },
        // 2:1, +15 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.1f, 0.6f, 1.2f, 2.0f, 2.8f, 3.7f, 4.6f, 5.6f, 6.6f },
        // 4:1, -15 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 2.1f, 3.5f,
          4.9f, 6.4f, 7.9f, 9.5f, 11.0f, 12.6f, 14.2f, 15.8f, 17.5f, 19.1f,
          20.7f, 22.4f, 24.0f, 25.7f, 27.3f, 29.0f, 30.7f, 32.3f, 34.0f, 35.7f },
        // 4:1, -10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f,
          1.9f, 3.2f, 4.6f, 6.0f, 7.5f, 9.0f, 10.6f, 12.1f, 13.7f, 15.2f,
          16.8f, 18.4f, 20.0f, 21.6f, 23.2f, 24.8f, 26.4f, 28.1f, 29.7f, 31.3f },
        // 4:1, -5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.1f, 1.1f, 2.4f, 3.7f, 5.2f, 6.7f, 8.1f, 9.7f,
          11.2f, 12.7f, 14.3f, 15.8f, 17.4f, 18.9f, 20.5f, 22.1f, 23.7f, 25.2f },
        // 4:1, 0 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 1.2f, 2.5f, 3.9f,
          5.3f, 6.8f, 8.3f, 9.8f, 11.3f, 12.8f, 14.4f, 15.9f, 17.4f, 19.0f },
        // 4:1, +5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.4f, 1.5f, 2.9f, 4.3f, 5.7f, 7.2f, 8.7f, 10.2f, 11.7f, 13.2f },
        // 4:1, +10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.2f, 1.3f, 2.7f, 4.1f, 5.5f, 7.0f, 8.5f },
        // 4:1, +15 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 1.2f, 2.5f, 3.9f, 5.3f },
        // 10:1, -15 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f,
          3.3f, 5.1f, 6.9f, 8.7f, 10.5f, 12.3f, 14.1f, 15.9f, 17.7f, 19.6f,
          21.4f, 23.2f, 25.1f, 26.9f, 28.7f, 30.6f, 32.4f, 34.2f, 36.1f, 37.9f },
        // 10:1, -10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.2f, 2.0f, 3.8f, 5.6f, 7.5f, 9.3f, 11.1f, 13.0f, 14.8f,
          16.7f, 18.5f, 20.4f, 22.2f, 24.1f, 25.9f, 27.8f, 29.7f, 31.5f, 33.4f },
        // 10:1, -5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.1f, 3.0f, 4.8f, 6.6f, 8.4f,
          10.3f, 12.1f, 14.0f, 15.8f, 17.7f, 19.5f, 21.4f, 23.2f, 25.1f, 26.9f },
        // 10:1, 0 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.7f,
          3.5f, 5.3f, 7.1f, 9.0f, 10.8f, 12.6f, 14.5f, 16.3f, 18.1f, 20.0f },
        // 10:1, +5 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.6f, 2.4f, 4.2f, 6.0f, 7.8f, 9.6f, 11.4f, 13.2f },
        // 10:1, +10 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 1.9f, 3.7f, 5.5f, 7.3f },
        // 10:1, +15 dB
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.1f, 2.8f },
    };

    // The automatic release's share of the reduction held by the slow state, over the time
    // spent above threshold (s); linear between the points, constant after the last.
    constexpr float shareSeconds[] = { 0.0f, 0.05f, 0.2f, 1.0f, 3.0f, 10.0f, 1.0e9f };
    // The last value appears twice so that interpolation up to the far end point stays flat.
    constexpr float shareValues[]  = { 0.0f, 0.14f, 0.31f, 0.74f, 0.89f, 0.97f, 0.97f };

    float heldShare (float seconds) noexcept
    {
        // Written as a negation so that a NaN also ends here instead of passing through the
        // search.
        if (! (seconds > shareSeconds[0]))
            return shareValues[0];

        for (size_t k = 1; k < std::size (shareSeconds); ++k)
        {
            if (seconds <= shareSeconds[k])
            {
                // For example, 0.6 s lies halfway between 0.2 and 1.0 s, so the share is 0.31 +
                // 0.5 x 0.43 = 0.525.
                const float t = (seconds - shareSeconds[k - 1]) / (shareSeconds[k] - shareSeconds[k - 1]);
                return shareValues[k - 1] + t * (shareValues[k] - shareValues[k - 1]);
            }
        }

        return shareValues[std::size (shareValues) - 1];
    }

    /** A curve row's value at position c (c > 0): linear between points, the last segment
        continued past the last point. */
    float rowValue (const float* row, float c) noexcept
    {
        // Levels above 0 dBFS keep the slope of the last 2 dB. For 4:1 at 0 dB, a level of +4 dBFS
        // is position 32 and gives 19.0 + 1.6 x 2 = 22.2 dB.
        if (c >= (float) (curvePoints - 1))
            return row[curvePoints - 1] + (row[curvePoints - 1] - row[curvePoints - 2]) * (c - (float) (curvePoints - 1));

        // c is below 30 here, so k + 1 is at most the last column.
        const int k = (int) c;
        return row[k] + (row[k + 1] - row[k]) * (c - (float) k);
    }

    // This is -120 dBFS, far below where the curves begin, so it changes no reduction and only
    // keeps zero out of the logarithm.
    constexpr float detectorFloor = 0.000001f;
    constexpr float reductionFloorDb = 0.00001f;
    constexpr float smoothingShare = 0.002f;
    constexpr double detectorFilterQ = 0.7071;
    constexpr float detectorFilterFromHz = 20.0f;

    int roundedStep (float value, int highest) noexcept
    {
        // Stepped parameters arrive as floats; rounding and clamping make them valid choices
        // whatever value was stored.
        return std::clamp ((int) std::lround (value), 0, highest);
    }

    /** 1 - exp (-1 / (ms x 0.001 x rate)) in single precision. */
    float stepFactor (float ms, double sampleRate) noexcept
    {
        // The share of the remaining distance covered per sample. For the attack labelled "3 ms"
        // (1.7 ms) at 48 kHz this is about 0.012.
        return 1.0f - std::exp (-1.0f / (ms * 0.001f * (float) sampleRate));
    }

    float decayCoefficient (double seconds, double sampleRate) noexcept
    {
        return (float) std::exp (-1.0 / (sampleRate * seconds));
    }
}

// Interpolates in both directions, first along the level in two neighbouring threshold rows, then
// between those rows. With 4:1, a threshold of 0 dB and a level of -10 dBFS, t is 3, c is 25 and
// the result is 11.3 dB. At a threshold of 2.5 dB the +5 dB row, with 5.7 dB, counts half and the
// result is 8.5 dB.
float busCompReductionDb (int ratioIndex, float thresholdDb, float levelDb) noexcept
{
    // Stopping just short of 6 keeps the step at 5 or less. The row after it then still belongs to
    // the same ratio, and for 10:1 it is the table's last. A threshold of +15 dB is thus read
    // almost wholly from its own row.
    const float t = std::clamp ((thresholdDb + 15.0f) / 5.0f, 0.0f, 5.9999f);
    const float c = (levelDb + 60.0f) * 0.5f;

    // Levels at or below -60 dBFS lie under the table and get no reduction; a NaN level ends here
    // too.
    if (! (c > 0.0f))
        return 0.0f;

    const int step = (int) t;
    const int r = std::clamp (ratioIndex, 0, 2) * thresholdSteps + step;
    const float here = rowValue (curve[r], c);
    return here + (t - (float) step) * (rowValue (curve[r + 1], c) - here);
}

//==============================================================================
/** The values read once at the start of a block. */
struct BusComp::Block
{
    int ratioIndex;
    float thresholdDb, attackFactor, releaseFactor;
    float fastDecay, slowDecay, transferShare, peakDecay;
    float makeUpTarget, trimTarget, mixTarget;
    // A double, as the fade moves in very small steps: 60 s at 48 kHz gives about 3.5e-7 per
    // sample, close to the resolution of a float near 1.
    double fadeStep;
    float invRate;
    bool compressing, filtered, analog, fadingOut;
};

BusComp::BusComp() noexcept
    : BuiltInInsertEffect (busCompParams)
{
    initParamValues();
    // The second meter slot carries the fade level, so a reader sees the right value before the
    // first block has run.
    meterValues[1].store ((float) fadeGain, std::memory_order_relaxed);
}

float BusComp::attackMs (int step) noexcept
{
    return attackTimesMs[std::clamp (step, 0, 5)];
}

float BusComp::releaseMs (int step) noexcept
{
    return releaseTimesMs[std::clamp (step, 0, 3)];
}

float BusComp::gainReductionDb() const
{
    // Returns zero or a negative number, whichever sign the stored value has.
    return -std::abs (meterValues[0].load (std::memory_order_relaxed));
}

float BusComp::fadeLevel() const
{
    return meterValues[1].load (std::memory_order_relaxed);
}

void BusComp::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void BusComp::reset() noexcept
{
    // The fade level is kept: a finished fade-out stays silent through a reset.
    fast = slow = overSeconds = detectorPeak = 0.0f;
    // No target gain is negative, so -1 marks the values as unset. process tests makeUpGain alone,
    // hence the three must be set together.
    makeUpGain = trimGain = mixShare = -1.0f;

    for (auto& f : detectorFilters)
        f.reset();

    meterValues[0].store (0.0f, std::memory_order_relaxed);
}

void BusComp::process (float* left, float* right, int numSamples) noexcept
{
    Block b;
    b.ratioIndex = roundedStep (param (ratio), 2);
    b.thresholdDb = param (threshold);
    const int releaseStep = roundedStep (param (release), autoRelease);
    b.attackFactor = stepFactor (attackMs (roundedStep (param (attack), 5)), sampleRate);
    // The automatic release does not use this factor; its decay rates are the ones below.
    b.releaseFactor = releaseStep < autoRelease ? stepFactor (releaseMs (releaseStep), sampleRate) : 0.0f;

    // Time constants of the automatic release: 41 ms for the fast state, 5 s for the slow one and
    // 10 ms for moving reduction between them. The detector peak falls with 3 ms in both release
    // modes.
    b.fastDecay = decayCoefficient (0.041, sampleRate);
    b.slowDecay = decayCoefficient (5.0, sampleRate);
    b.transferShare = 1.0f - decayCoefficient (0.01, sampleRate);
    b.peakDecay = decayCoefficient (0.003, sampleRate);

    b.compressing = param (in) > 0.5f;
    // Switching the compressor off also takes the make-up gain back to unity, while Trim, Mix,
    // Analog and the fade stay in effect.
    b.makeUpTarget = b.compressing ? std::pow (10.0f, 0.05f * param (makeUp)) : 1.0f;
    b.trimTarget = std::pow (10.0f, 0.05f * param (trim));
    b.mixTarget = param (mix) * 0.01f;
    b.analog = param (analog) > 0.5f;
    b.fadingOut = param (fade) > 0.5f;
    // The fade time covers the whole way between 0 and 1, so a fade reversed halfway needs half
    // the time to return.
    b.fadeStep = 1.0 / ((double) param (fadeRate) * sampleRate);
    b.invRate = 1.0f / (float) sampleRate;

    // The first block after a reset starts at the targets.
    if (makeUpGain < 0.0f)
    {
        makeUpGain = b.makeUpTarget;
        trimGain = b.trimTarget;
        mixShare = b.mixTarget;
    }

    const float filterHz = param (scFilter);
    // SC Filter settings under 20 Hz mean no filter at all.
    b.filtered = filterHz >= detectorFilterFromHz;

    for (auto& f : detectorFilters)
    {
        if (b.filtered)
            f.setLowOrHighPass (true, filterHz, sampleRate, detectorFilterQ);
        else
            f.reset();
    }

    // run is still called with no samples, so both meters are published.
    if (left == nullptr || right == nullptr)
        numSamples = 0;

    // The release mode is fixed for the block, so the choice is made once here and not per sample.
    if (releaseStep == autoRelease)
        run<true> (b, left, right, numSamples);
    else
        run<false> (b, left, right, numSamples);
}

template <bool automatic>
void BusComp::run (const Block& b, float* left, float* right, int numSamples) noexcept
{
    float lowest = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Each gain covers 0.2 % of its remaining distance per sample, a time constant of about
        // 500 samples or 10 ms at 48 kHz. This keeps parameter changes free of steps.
        makeUpGain += smoothingShare * (b.makeUpTarget - makeUpGain);
        mixShare += smoothingShare * (b.mixTarget - mixShare);
        trimGain += smoothingShare * (b.trimTarget - trimGain);
        fadeGain = b.fadingOut ? std::max (0.0, fadeGain - b.fadeStep) : std::min (1.0, fadeGain + b.fadeStep);

        const float xl = left[i], xr = right[i];
        // Only these copies go through the filter; the output is built from xl and xr.
        float dl = xl, dr = xr;

        if (b.filtered)
        {
            dl = detectorFilters[0].processSample (dl);
            dr = detectorFilters[1].processSample (dr);
        }

        // Rises at once to the louder channel and then decays, so both channels get the same gain
        // and the stereo image holds still.
        detectorPeak = std::max (b.peakDecay * detectorPeak, std::max (std::abs (dl), std::abs (dr)));
        // With the compressor off the wanted reduction is 0 and the states release in their usual
        // way instead of jumping.
        const float wanted = b.compressing
                           ? busCompReductionDb (b.ratioIndex, b.thresholdDb,
                                                 fastmath::fastGainToDb (std::max (detectorPeak, detectorFloor)))
                           : 0.0f;
        float total;

        if constexpr (automatic)
        {
            if (wanted > fast + slow)
            {
                // The attack feeds the fast state alone; reduction reaches the slow state only
                // through the transfer below.
                fast += (wanted - (fast + slow)) * b.attackFactor;
            }
            else
            {
                slow *= b.slowDecay;
                fast *= b.fastDecay;

                // The decay must not undershoot what the signal still asks for. With 6 dB wanted,
                // slow at 4.5 and fast at 1, the sum of 5.5 is too low, so slow stays and fast
                // becomes 1.5. Capping slow at the wanted value keeps fast from going negative.
                if (wanted > fast + slow)
                {
                    slow = std::min (wanted, slow);
                    fast = wanted - slow;
                }
            }

            // Counts the seconds spent above 0.5 dB of reduction. Below that the count fades with
            // a time constant of 5 s instead of dropping to 0, so a short gap does not erase the
            // memory of long compression.
            overSeconds = fast + slow > 0.5f ? overSeconds + b.invRate : overSeconds * (1.0f - b.invRate / 5.0f);

            // Long compression moves the reduction into the slow state, which lets go over
            // seconds; short peaks stay in the fast one.
            const float held = heldShare (overSeconds) * (fast + slow);

            if (slow < held)
            {
                // The transfer leaves the sum as it is, so it causes no change in gain by itself,
                // and it cannot take more than fast holds. After 1 s at 8 dB of reduction, slow is
                // drawn towards 0.74 x 8 = 5.92 dB.
                const float moved = std::min ((held - slow) * b.transferShare, fast);
                fast -= moved;
                slow += moved;
            }

            total = fast + slow;
        }
        else
        {
            // With a fixed release a single state does all the work. Emptying slow means a later
            // change to Auto starts without old reduction in it.
            slow = 0.0f;
            fast += (wanted - fast) * (wanted > fast ? b.attackFactor : b.releaseFactor);
            overSeconds = fast > 0.5f ? overSeconds + b.invRate : 0.0f;
            total = fast;
        }

        // Snaps the output to exact unity gain while the states go on decaying.
        if (total < reductionFloorDb)
            total = 0.0f;

        const float gain = (total == 0.0f ? 1.0f : fastmath::fastDbToGain (-total)) * makeUpGain;
        const auto fade = (float) fadeGain;
        // A smoothstep curve, level at both ends: a fade value of 0.5 gives 0.5, but 0.25 gives
        // about 0.156.
        const float fadeShape = (3.0f - 2.0f * fade) * fade * fade;
        // The colouring grows with the reduction, from 0.004 without any to 0.024 at 12 dB and
        // above; 6 dB gives 0.014.
        const float drive = std::clamp (total / 12.0f, 0.0f, 1.0f) * 0.02f + 0.004f;

        auto channel = [&] (float x) noexcept
        {
            const float u = gain * x;
            // Both added terms are odd in u, so positive and negative halves are shaped alike.
            // With a drive of 0.014, an input of 1 becomes 1 + 0.014 - 0.007 = 1.007.
            const float y = b.analog ? u + std::abs (u) * drive * u - 0.5f * drive * u * u * u : u;
            // Mix blends between the untouched input and the compressed signal, while Trim and the
            // fade act on the result and so reach the dry part too.
            return ((y - x) * mixShare + x) * trimGain * fadeShape;
        };

        left[i] = channel (xl);
        right[i] = channel (xr);
        // Keeps the deepest reduction of the block, as a negative number, for the meter.
        lowest = std::min (lowest, -total);
    }

    dynamics::publishReductionDb (*this, lowest);
    meterValues[1].store ((float) fadeGain, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeBusComp()
{
    return std::make_unique<BusComp>();
}

} // namespace ondrel
