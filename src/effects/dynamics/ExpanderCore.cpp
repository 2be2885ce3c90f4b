/*
 * Runs a stereo downward expander on a block in place. process turns the settings into per-block
 * constants, tunes the key filters and picks a compiled form of the sample loop. That loop stores
 * the input in the look-ahead ring, updates one detector per side from the key, asks
 * closingTargets for lower gains when a detector is below the open level, then smooths the gains
 * and applies them to the delayed audio. Detectors, gains, hold counters and ring position carry
 * over between blocks.
 */
#include "effects/dynamics/ExpanderCore.h"
#include "effects/dynamics/LookaheadRing.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/framework/FastMath.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr float openAbove = 0.97f;      // a gain above this reloads the hold counter
    // Both floors put silence at -120 dB and keep the logarithm finite: the first is added to a
    // mean square, the second to an amplitude.
    constexpr float rmsFloor = 1.0e-12f;
    constexpr float peakFloor = 1.0e-6f;
    // A narrower knee is treated as a hard corner, which keeps curveGainDb from dividing by a knee
    // of 0.
    constexpr float softKneeFromDb = 0.01f;
}

//==============================================================================
/** The values worked out once at the start of a block. */
struct ExpanderCore::Block
{
    ExpanderSettings s;
    float attack, release, peakDecay, rmsCoeff, floorGain, link, mix;
    float openFrom;   ///< a detector value at or above this on both sides leaves both gains at 1
    int holdSamples, lookahead;
};

void ExpanderCore::prepare (double newRate)
{
    rate = newRate;

    ring.allocate (newRate);
    reset();
}

void ExpanderCore::reset() noexcept
{
    ring.clear();
    writePos = 0;
    keyFilters.reset();
    detector[0] = detector[1] = 0.0f;
    gain[0] = gain[1] = 1.0f;
    holdCounter[0] = holdCounter[1] = 0;
}

int ExpanderCore::lookaheadSamples (const ExpanderSettings& s) const noexcept
{
    return dynamics::lookaheadSamples (s.lookaheadMs, rate, ring.mask, s.keepLookahead);
}

float ExpanderCore::curveGainDb (const ExpanderSettings& s, float x) noexcept
{
    const float t = s.thresholdDb;
    const float k = s.kneeDb;
    const float slope = std::max (s.ratio, 1.0f) - 1.0f;
    const bool soft = k > softKneeFromDb;

    // The parabola meets both straight parts without a step. With threshold -45, ratio 3 and knee
    // 6, a level of -42 gives 0, -45 gives -2 * 3 * 3 / 12 = -1.5, and -48 gives -6, the same as
    // the straight line.
    if (soft && std::abs (x - t) * 2.0f <= k)
    {
        const float d = t + k * 0.5f - x;
        return -slope * d * d / (2.0f * k);
    }

    if (x >= t || (soft && 2.0f * (x - t) > -k))
        return 0.0f;

    return slope * (x - t);
}

float ExpanderCore::process (const ExpanderSettings& s, float* left, float* right, const float* keyLeft,
                             const float* keyRight, int numSamples) noexcept
{
    if (! ring.isReady() || left == nullptr || right == nullptr || numSamples <= 0)
        return 1.0f;

    Block b;
    b.s = s;
    b.attack = dynamics::timeCoefficient (s.attackMs, rate);
    b.release = dynamics::timeCoefficient (s.releaseMs, rate);
    b.peakDecay = std::exp (-1.0f / (float) (rate * 0.005));
    b.rmsCoeff = std::exp (-1.0f / (float) (rate * 0.01));
    b.holdSamples = (int) ((double) s.holdMs * rate * 0.001);
    b.floorGain = std::pow (10.0f, -s.rangeDb / 20.0f);
    b.link = s.linkPercent * 0.01f;
    b.mix = s.mixPercent * 0.01f;
    b.lookahead = lookaheadSamples (s);

    // Above the top of the knee the curve gives 0 dB, and linking only raises a level, so
    // two detectors up there need no logarithm. A margin of 0.001 dB leaves every level
    // near the edge to the exact path.
    const bool neverReduces = std::max (s.ratio, 1.0f) - 1.0f <= 0.0f || b.floorGain >= 1.0f;
    // The default settings give -45 + 3 + 0.001 = -41.999 dB. The RMS detector holds a mean
    // square, hence the division by 10 instead of 20. When nothing can be reduced, openFrom is 0,
    // which a detector reaches even in silence.
    const double unityDb = (double) s.thresholdDb + (s.kneeDb > softKneeFromDb ? 0.5 * s.kneeDb : 0.0) + 0.001;
    b.openFrom = neverReduces ? 0.0f
                              : (s.rms ? (float) std::pow (10.0, unityDb / 10.0) : (float) std::pow (10.0, unityDb / 20.0));

    // The designers limit a cutoff to 0.49 x rate, so a high "Key LP" stays stable at
    // low device rates.
    keyFilters.update (s.keyHighPassHz, s.keyLowPassHz, rate);

    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);
    float smallest = 1.0f;

    // The flags arrive as types, so the choice of filtering, listening and detector is made once
    // per block and not per sample.
    runKeyedLoop (keyFilters.anyOn(), s.keyListen, [&] (auto filtered, auto listen) noexcept
    {
        constexpr bool f = decltype (filtered)::value;
        constexpr bool l = decltype (listen)::value;
        smallest = s.rms ? run<f, l, true> (b, left, right, kl, kr, numSamples)
                         : run<f, l, false> (b, left, right, kl, kr, numSamples);
    });

    return smallest;
}

void ExpanderCore::closingTargets (const Block& b, const float* detectors, bool rms, float* target) noexcept
{
    // The detectors' levels in dB.
    float own[2];

    // Halving the dB of a mean square gives the dB of its root, so both detector kinds meet the
    // threshold on one scale.
    for (int c = 0; c < 2; ++c)
        own[c] = rms ? 0.5f * fastmath::fastGainToDb (detectors[c] + rmsFloor)
                     : fastmath::fastGainToDb (detectors[c] + peakFloor);

    const float loudest = std::max (own[0], own[1]);

    for (int c = 0; c < 2; ++c)
    {
        // With levels of -60 and -40 dB and a link of 0.5, the quieter side is judged at -50 and
        // the louder stays at -40. Only a reduction is written, so target must come in as 1.
        const float db = curveGainDb (b.s, own[c] + (loudest - own[c]) * b.link);

        if (db < 0.0f)
            target[c] = std::max (fastmath::fastDbToGain (db), b.floorGain);
    }
}

template <bool filtered, bool listening, bool rmsDetector>
float ExpanderCore::run (const Block& b, float* left, float* right, const float* keyLeft,
                         const float* keyRight, int numSamples) noexcept
{
    float* rl = ring.left.data();
    float* rr = ring.right.data();
    const int mask = ring.mask;
    int pos = writePos;
    float smallest = 1.0f;
    const float* keys[2] = { keyLeft, keyRight };

    for (int i = 0; i < numSamples; ++i)
    {
        // The key is read before the same sample of the input is overwritten.
        float key[2] = { keys[0][i], keys[1][i] };
        rl[pos & mask] = left[i];
        rr[pos & mask] = right[i];

        for (int c = 0; c < 2; ++c)
        {
            if constexpr (filtered)
                key[c] = keyFilters.filter (c, key[c]);

            if constexpr (rmsDetector)
                detector[c] = (1.0f - b.rmsCoeff) * key[c] * key[c] + b.rmsCoeff * detector[c];
            else
                detector[c] = std::max (detector[c] * b.peakDecay, std::abs (key[c]));
        }

        float target[2] = { 1.0f, 1.0f };

        if (! (detector[0] >= b.openFrom && detector[1] >= b.openFrom))
            closingTargets (b, detector, rmsDetector, target);

        for (int c = 0; c < 2; ++c)
        {

            if (target[c] > openAbove)
                holdCounter[c] = b.holdSamples;

            // Opening does not wait for the hold. Otherwise the gain stays put while the counter
            // runs down, one per sample, and then closes with the release; a target above
            // openAbove has refilled the counter just before.
            if (target[c] > gain[c])
                gain[c] = (1.0f - b.attack) * target[c] + b.attack * gain[c];
            else if (holdCounter[c] < 1)
                gain[c] = (1.0f - b.release) * target[c] + b.release * gain[c];
            else
                --holdCounter[c];
        }

        if constexpr (listening)
        {
            left[i] = key[0];
            right[i] = key[1];
        }
        else
        {
            // The dry part uses the same delayed sample as the wet part, so the two stay aligned
            // in time. A gain of 0.5 at half mix gives 0.25 + 0.5 = 0.75 of the sample.
            const int read = (pos - b.lookahead) & mask;
            const float dl = rl[read];
            const float dr = rr[read];
            left[i] = gain[0] * dl * b.mix + (1.0f - b.mix) * dl;
            right[i] = gain[1] * dr * b.mix + (1.0f - b.mix) * dr;
        }

        pos = (pos + 1) & mask;
        smallest = std::min (smallest, std::min (gain[0], gain[1]));
    }

    writePos = pos;
    return smallest;
}

} // namespace ondrel
