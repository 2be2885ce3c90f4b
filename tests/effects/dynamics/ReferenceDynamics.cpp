/*
 * Recomputes six dynamics effects sample by sample with direct math calls, as a plain yardstick
 * for the real ones, and builds a speech-like test signal. Each class reads its parameters from
 * the given effect once per block, overwrites left and right in place and returns a gain change in
 * dB for the meter. Detector, filter and gain state carries over between blocks, so `prepare`
 * comes first and blocks must follow in order. Settings, time constants and some curves come from
 * the effects' own headers, so a change there moves the reference too.
 */
#include "ReferenceDynamics.h"

#include "effects/dynamics/BusComp.h"
#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/DeEsser.h"
#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/Expander.h"
#include "effects/dynamics/ExpanderCore.h"
#include "effects/dynamics/KeyInput.h"
#include "effects/dynamics/LookaheadRing.h"
#include "effects/dynamics/Limiter.h"
#include "effects/dynamics/MultibandComp.h"
#include "effects/framework/BandPassBiquad.h"
#include "effects/framework/EffectRegistryTable.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ondrel::test
{
namespace
{

//==============================================================================
/** The Compressor: the level, the knee and the gain through std::log10 and std::exp on
    every sample. */
class ReferenceCompressor final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;
        keyFilters.reset();
        envelope = 0.0f;
    }

    float process (const InsertEffect& fx, float* left, float* right, const float* keyLeft, const float* keyRight,
                   int numSamples) override
    {
        using P = Compressor::Param;
        const bool listening = fx.param (P::keyListen) > 0.5f;
        keyFilters.update (fx.param (P::keyHp), KeyFilters::noLowPass, rate);

        const float threshold = fx.param (P::threshold);
        const float knee = fx.param (P::knee);
        const float halfKnee = knee * 0.5f;
        const float twoKnee = 2.0f * knee;
        // Gain change per dB over the threshold: a ratio of 4 gives 1/4 - 1 = -0.75, so 8 dB over
        // asks for -6 dB.
        const float slope = 1.0f / fx.param (P::ratio) - 1.0f;
        const float makeup = fx.param (P::makeup);
        const float mixShare = fx.param (P::mix) * 0.01f;
        const float attackCoeff = dynamics::timeCoefficient (fx.param (P::attack), rate);
        const float releaseCoeff = dynamics::timeCoefficient (fx.param (P::release), rate);
        // Without a key the detector listens to the channel itself. The pointer then aliases the
        // output, which works because each key sample is read before the same index is written.
        const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
        const float* kr = KeyFilters::channelOrOwn (keyRight, right);
        const bool filtered = keyFilters.highPassOn();

        float e = envelope;
        float lowest = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            float kL = kl[i];
            float kR = kr[i];

            if (filtered)
            {
                kL = keyFilters.highPass[0].processSample (kL);
                kR = keyFilters.highPass[1].processSample (kR);
            }

            // Both channels follow the louder one and get the same gain, so the stereo image stays
            // put. The 1e-9 keeps log10 away from zero; silence reads as -180 dB.
            const float level = 20.0f * std::log10 (std::max (std::abs (kL), std::abs (kR)) + 1e-9f);
            const float over = level - threshold;
            float target = 0.0f;

            if (knee > 0.0f)
            {
                if (over >= halfKnee)
                    target = slope * over;
                else if (over > -halfKnee)
                {
                    // The quadratic part meets both straight ones. With knee 6 and ratio 4, a
                    // level at the threshold gives u = 3 and -0.75 * 9 / 12 = -0.56 dB; near 3 dB
                    // over, u = 6 gives -2.25 dB, just like slope * over. A knee of 0 takes the
                    // other branch, as it would divide by zero here.
                    const float u = over + halfKnee;
                    target = slope * (u * u) / twoKnee;
                }
            }
            else if (over >= 0.0f)
            {
                target = slope * over;
            }

            // Reduction is negative, so a target below the envelope means more reduction and uses
            // the attack time.
            const float c = target < e ? attackCoeff : releaseCoeff;
            e = (1.0f - c) * target + c * e;
            lowest = std::min (lowest, e);

            if (listening)
            {
                left[i] = kL;
                right[i] = kR;
            }
            else
            {
                const float gain = std::exp ((e + makeup) * dynamics::dbToGainFactor);
                const float xL = left[i], xR = right[i];
                left[i] = xL + (gain * xL - xL) * mixShare;
                right[i] = xR + (gain * xR - xR) * mixShare;
            }
        }

        // A NaN or infinity in the envelope would feed back into all later samples, so at the end
        // of the block it is replaced by no reduction.
        if (! std::isfinite (e))
            e = 0.0f;

        envelope = e;
        return std::isfinite (lowest) ? lowest : 0.0f;
    }

private:
    double rate = 48000.0;
    KeyFilters keyFilters;
    float envelope = 0.0f;
};

//==============================================================================
/** The Limiter: the monotonic queue over a ring of needed gains by sample number, the
    release and the running average on every sample. */
class ReferenceLimiter final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;
        // Room for 5 ms and a margin, rounded up to a power of two so that `& mask` can wrap the
        // index: 48 kHz wants 248 and gets 256.
        const int wanted = (int) std::ceil (newRate * 0.005) + 8;
        int length = 64;

        while (length < wanted)
            length *= 2;

        mask = length - 1;
        inL.assign ((size_t) length, 0.0f);
        inR.assign ((size_t) length, 0.0f);
        needed.assign ((size_t) length, 1.0f);
        smoothed.assign ((size_t) length, 1.0f);
        queue.assign ((size_t) length, 0);
        head = tail = counter = 0;
        // The look-ahead in use is at least 1, so 0 makes the first block see a change and set up
        // the running sum.
        lookaheadInUse = 0;
        smoothedGain = 1.0f;
        sum = 0.0;
    }

    float process (const InsertEffect& fx, float* left, float* right, const float*, const float*, int numSamples) override
    {
        using P = Limiter::Param;
        const float g = std::pow (10.0f, fx.param (P::gain) / 20.0f);
        const float c = std::pow (10.0f, fx.param (P::ceiling) / 20.0f);
        const float r = std::exp (-1.0f / (float) ((double) fx.param (P::release) * rate * 0.001));

        int d = 1;

        // Live mode shortens the look-ahead to one sample unless `liveModeChoice` is 0.5 or more.
        // Otherwise it is rounded from ms and kept at least three below the ring length, so the
        // delayed sample and the oldest gain in the window are not yet overwritten.
        if (! (beatClock::liveMode().load() && fx.param (P::liveModeChoice) < 0.5f))
            d = (int) std::clamp (std::round ((double) fx.param (P::lookahead) * rate * 0.001), 1.0, (double) (mask + 1 - 3));

        if (d != lookaheadInUse)
        {
            // Refills the average as if the current gain had been held all along, so a new length
            // causes no jump: smoothedGain * d / d.
            std::fill (smoothed.begin(), smoothed.end(), smoothedGain);
            lookaheadInUse = d;
            sum = (double) smoothedGain * d;
        }

        float* const q = needed.data();
        float* const avg = smoothed.data();
        std::int64_t* const fifo = queue.data();
        float s = smoothedGain, lowest = 1.0f;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto i = counter & mask;
            const float gl = g * left[n];
            const float gr = g * right[n];
            const float peak = std::max (std::abs (gl), std::abs (gr));
            const float need = peak > c ? c / peak : 1.0f;
            inL[(size_t) i] = gl;
            inR[(size_t) i] = gr;
            q[i] = need;

            // Drops older entries whose gain is not lower than the new one: they leave the window
            // sooner and cannot be its minimum again. The queued gains therefore rise from head to
            // tail, and the head is the minimum. For example, 0.9, 0.5 and 0.7 arriving in turn
            // leave 0.5 and 0.7.
            while (tail != head && q[fifo[(tail - 1) & mask] & mask] >= need)
                --tail;

            fifo[tail & mask] = counter;
            ++tail;

            // The window spans d + 1 samples, from `counter - d` to `counter`. The queue cannot
            // run empty here, because the current sample was just added.
            while (fifo[head & mask] < counter - d)
                ++head;

            const float m = q[fifo[head & mask] & mask];
            // Drops to the window's minimum at once and recovers towards it exponentially, without
            // rising above it.
            s = s > m ? m : m - (m - s) * r;

            // The sample put out is d samples old. With a steady look-ahead, each gain in the
            // average is at most the minimum of a window holding that sample, so their mean is no
            // higher than the gain it needs, while the drop is spread over the look-ahead.
            const auto old = (counter - d) & mask;
            sum = sum + s - avg[old];
            avg[i] = s;
            const auto a = (float) (sum / d);

            // The clamp holds the ceiling against rounding in the running sum, and after a change
            // of look-ahead, when the refilled average need not fit the delayed samples.
            left[n] = std::clamp (a * inL[(size_t) old], -c, c);
            right[n] = std::clamp (a * inR[(size_t) old], -c, c);
            lowest = std::min (lowest, a);
            ++counter;
        }

        smoothedGain = s;
        return dynamics::gainToMeterDb (lowest);
    }

private:
    double rate = 48000.0;
    std::int64_t mask = 0;
    std::vector<float> inL, inR, needed, smoothed;
    std::vector<std::int64_t> queue;
    // These keep counting and are masked only for indexing, so the age of an entry can be compared
    // directly.
    std::int64_t head = 0, tail = 0, counter = 0;
    int lookaheadInUse = 0;
    float smoothedGain = 1.0f;
    double sum = 0.0;
};

//==============================================================================
/** The Multiband Compressor: the crossover tree section by section, and each band's
    level and gain through std::log10 and std::exp on every sample. */
class ReferenceMultiband final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;

        for (auto& channel : sections)
            for (auto& s : channel)
                s.reset();

        for (auto& channel : envelopes)
            for (auto& e : channel)
                e = 0.0f;

        // Forces a new filter design in the next block. The comparison there looks at frequencies
        // only and would miss a change of sample rate.
        for (auto& hz : designedHz)
            hz = -1.0f;
    }

    float process (const InsertEffect& fx, float* left, float* right, const float*, const float*, int numSamples) override
    {
        using M = MultibandComp;
        constexpr int numBands = M::numBands;
        constexpr float halfKneeDb = 3.0f;

        float hz[3];
        hz[0] = fx.param (M::crossover1);
        // Keeps the crossovers in rising order: a second one set below the first is moved to the
        // first plus the minimum gap, and the third is then held above the second.
        hz[1] = std::max (fx.param (M::crossover2), hz[0] + M::minCrossoverGapHz);
        hz[2] = std::max (fx.param (M::crossover3), hz[1] + M::minCrossoverGapHz);

        if (! (hz[0] == designedHz[0] && hz[1] == designedHz[1] && hz[2] == designedHz[2]))
        {
            for (auto& channel : sections)
            {
                for (int x = 0; x < 3; ++x)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        // Each crossover owns four sections: the first two in series are the
                        // low-pass, the last two the high-pass. Two Butterworth sections with a Q
                        // of 0.7071 in series make a fourth-order Linkwitz-Riley slope.
                        auto& s = channel[x * 4 + k];
                        s.lastCutoff = -1.0f;
                        s.setLowOrHighPass (k >= 2, hz[x], rate, 0.70710678);
                    }
                }
            }

            std::copy (hz, hz + 3, designedHz);
        }

        float threshold[numBands], slope[numBands], attack[numBands], release[numBands], gain[numBands];
        bool audible[numBands];
        bool anySolo = false;

        for (int band = 0; band < numBands; ++band)
        {
            const int p = M::bandFirstParam (band);
            threshold[band] = fx.param (p);
            slope[band] = 1.0f / fx.param (p + 1) - 1.0f;
            attack[band] = dynamics::timeCoefficient (fx.param (p + 2), rate);
            release[band] = dynamics::timeCoefficient (fx.param (p + 3), rate);
            gain[band] = std::pow (10.0f, 0.05f * fx.param (p + 4));
            audible[band] = fx.param (p + 5) > 0.5f;
            anySolo = anySolo || audible[band];
        }

        // Up to here `audible` holds the solo switches. With none on, all bands are heard;
        // otherwise only the soloed ones, while the envelopes of the others keep running.
        for (auto& a : audible)
            a = a || ! anySolo;

        const float outputGain = std::pow (10.0f, 0.05f * fx.param (M::output));
        const float mixShare = fx.param (M::mix) * 0.01f;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* s = sections[channel];
            float* env = envelopes[channel];
            float* samples = channel == 0 ? left : right;

            for (int i = 0; i < numSamples; ++i)
            {
                const float x = samples[i];
                // `rest1` is what lies above the first crossover, `rest2` what lies above the
                // second as well. The sections keep state and may run only once per sample, so
                // `rest2` is computed once and shared by the two upper bands.
                const float rest1 = s[3].processSample (s[2].processSample (x));
                const float rest2 = s[7].processSample (s[6].processSample (rest1));
                const float bands[numBands] = {
                    s[1].processSample (s[0].processSample (x)),
                    s[5].processSample (s[4].processSample (rest1)),
                    s[9].processSample (s[8].processSample (rest2)),
                    s[11].processSample (s[10].processSample (rest2)),
                };

                float wet = 0.0f;

                for (int band = 0; band < numBands; ++band)
                {
                    const float y = bands[band];
                    const float over = 20.0f * std::log10 (std::abs (y) + 1e-9f) - threshold[band];
                    float target = 0.0f;

                    // The knee is fixed at 6 dB and the divisor is twice that: near 3 dB over, 6 *
                    // 6 / 12 = 3 joins the straight part.
                    if (over >= halfKneeDb)
                        target = slope[band] * over;
                    else if (over > -halfKneeDb)
                        target = slope[band] * (over + halfKneeDb) * (over + halfKneeDb) / 12.0f;

                    float e = env[band];
                    const float c = target < e ? attack[band] : release[band];
                    e = (1.0f - c) * target + c * e;

                    // Cleared before it is stored or turned into a gain, so one bad input does not
                    // stay in the band's envelope.
                    if (! std::isfinite (e))
                        e = 0.0f;

                    env[band] = e;

                    if (audible[band])
                        wet += std::exp (e * dynamics::dbToGainFactor) * y * gain[band];
                }

                wet *= outputGain;
                samples[i] = x + mixShare * (wet - x);
            }
        }

        // The meter takes the left channel's most reduced band as it stands at the end of the
        // block, not the lowest point within it.
        const auto& e = envelopes[0];
        const float lowest = std::min ({ 0.0f, e[0], e[1], e[2], e[3] });
        return std::isfinite (lowest) ? lowest : 0.0f;
    }

private:
    double rate = 48000.0;
    Biquad sections[2][MultibandComp::sectionsPerChannel];
    float envelopes[2][MultibandComp::numBands] {};
    float designedHz[3] { -1.0f, -1.0f, -1.0f };
};

//==============================================================================
/** The Expander: the core's look-ahead, detectors, link, curve and hold, with the level
    through std::log10 and the gain through std::exp on every sample. */
class ReferenceExpander final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;
        ring.allocate (newRate);
        writePos = 0;
        keyFilters.reset();
        detector[0] = detector[1] = 0.0f;
        gain[0] = gain[1] = 1.0f;
        holdCounter[0] = holdCounter[1] = 0;
    }

    float process (const InsertEffect& fx, float* left, float* right, const float* keyLeft, const float* keyRight,
                   int numSamples) override
    {
        const auto s = Expander::settingsFrom (fx);
        const float attack = dynamics::timeCoefficient (s.attackMs, rate);
        const float release = dynamics::timeCoefficient (s.releaseMs, rate);
        const float peakDecay = std::exp (-1.0f / (float) (rate * 0.005));
        const float rmsCoeff = std::exp (-1.0f / (float) (rate * 0.01));
        const int holdSamples = (int) ((double) s.holdMs * rate * 0.001);
        const float floorGain = std::pow (10.0f, -s.rangeDb / 20.0f);
        const float link = s.linkPercent * 0.01f;
        const float mix = s.mixPercent * 0.01f;
        const int lookahead = dynamics::lookaheadSamples (s.lookaheadMs, rate, ring.mask, s.keepLookahead);

        const bool neverReduces = std::max (s.ratio, 1.0f) - 1.0f <= 0.0f || floorGain >= 1.0f;
        const double unityDb = (double) s.thresholdDb + (s.kneeDb > 0.01f ? 0.5 * s.kneeDb : 0.0) + 0.001;
        // From this detector value on, the curve leaves the gain at 1, so the loop can skip the
        // logarithm. It is kept in the detector's own unit: threshold -40 and knee 6 give -36.999
        // dB, an amplitude of 0.0141 or a mean square of 0.0002. If no reduction is possible the
        // limit is 0, and the target stays at 1.
        const float openFrom = neverReduces ? 0.0f
                                            : (s.rms ? (float) std::pow (10.0, unityDb / 10.0)
                                                     : (float) std::pow (10.0, unityDb / 20.0));

        keyFilters.update (s.keyHighPassHz, s.keyLowPassHz, rate);
        const bool filtered = keyFilters.anyOn();
        const float* keys[2] = { KeyFilters::channelOrOwn (keyLeft, left), KeyFilters::channelOrOwn (keyRight, right) };

        float* rl = ring.left.data();
        float* rr = ring.right.data();
        const int mask = ring.mask;
        int pos = writePos;
        float smallest = 1.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            float key[2] = { keys[0][i], keys[1][i] };
            // Written before the read further down, so a look-ahead of 0 gets the current sample.
            rl[pos & mask] = left[i];
            rr[pos & mask] = right[i];

            for (int c = 0; c < 2; ++c)
            {
                if (filtered)
                    key[c] = keyFilters.filter (c, key[c]);

                if (s.rms)
                    detector[c] = (1.0f - rmsCoeff) * key[c] * key[c] + rmsCoeff * detector[c];
                else
                    detector[c] = std::max (detector[c] * peakDecay, std::abs (key[c]));
            }

            float target[2] = { 1.0f, 1.0f };

            // Linking moves each level towards the louder one, so with both channels open neither
            // can fall below the limit. With only one open, the other may still need reduction.
            if (! (detector[0] >= openFrom && detector[1] >= openFrom))
            {
                float own[2];

                for (int c = 0; c < 2; ++c)
                    own[c] = s.rms ? 10.0f * std::log10 (detector[c] + 1.0e-12f) : 20.0f * std::log10 (detector[c] + 1.0e-6f);

                const float loudest = std::max (own[0], own[1]);

                for (int c = 0; c < 2; ++c)
                {
                    // At 50 percent link, levels of -50 and -30 dB are judged as -40 and -30.
                    const float db = ExpanderCore::curveGainDb (s, own[c] + (loudest - own[c]) * link);

                    if (db < 0.0f)
                        target[c] = std::max (std::exp (db * dynamics::dbToGainFactor), floorGain);
                }
            }

            for (int c = 0; c < 2; ++c)
            {
                // A nearly open target rearms the hold, so the countdown starts once it has
                // dropped to 0.97 or less. Until it runs out the gain does not fall. Opening does
                // not wait for it, and uses the attack time because here attack means a rising
                // gain.
                if (target[c] > 0.97f)
                    holdCounter[c] = holdSamples;

                if (target[c] > gain[c])
                    gain[c] = (1.0f - attack) * target[c] + attack * gain[c];
                else if (holdCounter[c] < 1)
                    gain[c] = (1.0f - release) * target[c] + release * gain[c];
                else
                    --holdCounter[c];
            }

            // Listening sends out the filtered key undelayed. The ring is filled above all the
            // same, so switching back finds recent audio in it.
            if (s.keyListen)
            {
                left[i] = key[0];
                right[i] = key[1];
            }
            else
            {
                const int read = (pos - lookahead) & mask;
                const float dl = rl[read];
                const float dr = rr[read];
                // Dry and wet both come from the delayed sample, so a partial mix does not cause
                // comb filtering.
                left[i] = gain[0] * dl * mix + (1.0f - mix) * dl;
                right[i] = gain[1] * dr * mix + (1.0f - mix) * dr;
            }

            pos = (pos + 1) & mask;
            smallest = std::min (smallest, std::min (gain[0], gain[1]));
        }

        writePos = pos;
        const float db = dynamics::gainToMeterDb (smallest);
        return std::isfinite (db) ? db : 0.0f;
    }

private:
    double rate = 48000.0;
    dynamics::StereoLookaheadRing ring;
    int writePos = 0;
    KeyFilters keyFilters;
    float detector[2] {};
    float gain[2] { 1.0f, 1.0f };
    int holdCounter[2] {};
};

//==============================================================================
/** The De-esser: the band detector, the curve and the gain through std::log10 and
    std::exp on every sample. */
class ReferenceDeEsser final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;

        for (auto* f : { &inputBand[0], &inputBand[1], &keyBand[0], &keyBand[1] })
            f->reset();

        envelope = gainDb = 0.0f;
    }

    float process (const InsertEffect& fx, float* left, float* right, const float* keyLeft, const float* keyRight,
                   int numSamples) override
    {
        using P = DeEsser::Param;
        const double centre = (double) fx.param (P::frequency);
        const double bandQ = (double) fx.param (P::q);

        for (auto& f : inputBand)
            designBandPass (f, centre, bandQ, rate);

        const bool keyed = keyLeft != nullptr && keyRight != nullptr;

        if (keyed)
            for (auto& f : keyBand)
                designBandPass (f, centre, bandQ, rate);

        const float thresholdDb = fx.param (P::threshold);
        const float rangeDb = fx.param (P::range);
        const float attackCoeff = dynamics::timeCoefficient (fx.param (P::attack), rate);
        const float releaseCoeff = dynamics::timeCoefficient (fx.param (P::release), rate);
        const float decayCoeff = std::exp (-1.0f / (float) (rate * 0.002));
        const bool listening = fx.param (P::listen) > 0.5f;
        const bool wide = fx.param (P::mode) > 0.5f;

        float env = envelope, change = gainDb, smallest = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            // The input's band filters run even with a key connected, because the split mode below
            // changes the band itself and not only the level.
            const float bl = inputBand[0].processSample (left[i]);
            const float br = inputBand[1].processSample (right[i]);
            float dL = bl, dR = br;

            if (keyed)
            {
                dL = keyBand[0].processSample (keyLeft[i]);
                dR = keyBand[1].processSample (keyRight[i]);
            }

            // One envelope serves both channels, so they get equal gain. It jumps up to the louder
            // band and falls with a 2 ms time constant.
            env = std::max (decayCoeff * env, std::max (std::abs (dL), std::abs (dR)));
            const float target = std::max (DeEsser::gainCurveDb (20.0f * std::log10 (env + 1e-9f) - thresholdDb), -rangeDb);
            const float c = change > target ? attackCoeff : releaseCoeff;
            change = (1.0f - c) * target + c * change;
            const float g = std::exp (change * dynamics::dbToGainFactor);

            if (listening)
            {
                left[i] = dL;
                right[i] = dR;
            }
            else if (wide)
            {
                left[i] = g * left[i];
                right[i] = g * right[i];
            }
            else
            {
                // Changes the band only: adding bl * (g - 1) equals the rest of the signal plus g
                // times the band. With g = 0.5 half the band is taken away; with g = 1 the input
                // passes unchanged.
                left[i] = left[i] + bl * (g - 1.0f);
                right[i] = right[i] + br * (g - 1.0f);
            }

            smallest = std::min (smallest, change);
        }

        envelope = env;
        gainDb = change;
        return std::isfinite (smallest) ? smallest : 0.0f;
    }

private:
    double rate = 48000.0;
    BandPassBiquad inputBand[2], keyBand[2];
    float envelope = 0.0f, gainDb = 0.0f;
};

//==============================================================================
/** Master Bus-y: the detector, the table curve, the fixed or automatic release and the
    output stage, with the level through std::log10 and the gain through std::exp on every
    sample. */
class ReferenceBusComp final : public ReferenceDynamics
{
public:
    void prepare (double newRate) override
    {
        rate = newRate;
        fast = slow = overSeconds = detectorPeak = 0.0f;
        makeUpGain = trimGain = mixShare = -1.0f;
        fadeGain = 1.0;

        for (auto& f : detectorFilters)
            f.reset();
    }

    float process (const InsertEffect& fx, float* left, float* right, const float*, const float*, int numSamples) override
    {
        using P = BusComp::Param;
        auto step = [] (float value, int highest) { return std::clamp ((int) std::lround (value), 0, highest); };
        auto stepFactor = [this] (float ms) { return 1.0f - std::exp (-1.0f / (ms * 0.001f * (float) rate)); };
        auto decay = [this] (double seconds) { return (float) std::exp (-1.0 / (rate * seconds)); };

        const int ratioIndex = step (fx.param (P::ratio), 2);
        const float thresholdDb = fx.param (P::threshold);
        const int releaseStep = step (fx.param (P::release), BusComp::autoRelease);
        const bool automatic = releaseStep == BusComp::autoRelease;
        const float attackFactor = stepFactor (BusComp::attackMs (step (fx.param (P::attack), 5)));
        const float releaseFactor = automatic ? 0.0f : stepFactor (BusComp::releaseMs (releaseStep));
        const float fastDecay = decay (0.041), slowDecay = decay (5.0);
        const float transferShare = 1.0f - decay (0.01);
        const float peakDecay = decay (0.003);
        const bool compressing = fx.param (P::in) > 0.5f;
        // Switching the compression off takes the make-up gain away too, while trim, mix, fade and
        // the analog stage still apply.
        const float makeUpTarget = compressing ? std::pow (10.0f, 0.05f * fx.param (P::makeUp)) : 1.0f;
        const float trimTarget = std::pow (10.0f, 0.05f * fx.param (P::trim));
        const float mixTarget = fx.param (P::mix) * 0.01f;
        const bool analog = fx.param (P::analog) > 0.5f;
        const bool fadingOut = fx.param (P::fade) > 0.5f;
        // The fade crosses its full range in `fadeRate` seconds. At 48 kHz, 10 s means steps of
        // about 2e-6, which a float near 1 would round noticeably; the position is a double.
        const double fadeStep = 1.0 / ((double) fx.param (P::fadeRate) * rate);
        const float invRate = 1.0f / (float) rate;

        // -1 marks the gains as unset after `prepare`. The first block takes the targets directly,
        // where a glide would start from negative gains.
        if (makeUpGain < 0.0f)
        {
            makeUpGain = makeUpTarget;
            trimGain = trimTarget;
            mixShare = mixTarget;
        }

        const float filterHz = fx.param (P::scFilter);
        const bool filtered = filterHz >= 20.0f;

        for (auto& f : detectorFilters)
        {
            if (filtered)
                f.setLowOrHighPass (true, filterHz, rate, 0.7071);
            else
                f.reset();
        }

        // The automatic release's share held by the slow state over the time above threshold.
        auto heldShare = [] (float seconds)
        {
            constexpr float at[] = { 0.0f, 0.05f, 0.2f, 1.0f, 3.0f, 10.0f, 1.0e9f };
            constexpr float share[] = { 0.0f, 0.14f, 0.31f, 0.74f, 0.89f, 0.97f, 0.97f };

            if (! (seconds > at[0]))
                return share[0];

            // Straight lines between the table points: 0.6 s lies halfway between 0.2 and 1.0,
            // which gives 0.31 + 0.5 * 0.43 = 0.525. From 10 s on the share stays at 0.97.
            for (size_t k = 1; k < std::size (at); ++k)
                if (seconds <= at[k])
                    return share[k - 1] + (seconds - at[k - 1]) / (at[k] - at[k - 1]) * (share[k] - share[k - 1]);

            return share[std::size (share) - 1];
        };

        float lowest = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            // Each step covers 0.2 percent of the remaining distance, a time constant of about 500
            // samples whatever the rate, so parameter jumps are smoothed.
            makeUpGain += 0.002f * (makeUpTarget - makeUpGain);
            mixShare += 0.002f * (mixTarget - mixShare);
            trimGain += 0.002f * (trimTarget - trimGain);
            fadeGain = fadingOut ? std::max (0.0, fadeGain - fadeStep) : std::min (1.0, fadeGain + fadeStep);

            const float xl = left[i], xr = right[i];
            float dl = xl, dr = xr;

            if (filtered)
            {
                dl = detectorFilters[0].processSample (dl);
                dr = detectorFilters[1].processSample (dr);
            }

            detectorPeak = std::max (peakDecay * detectorPeak, std::max (std::abs (dl), std::abs (dr)));
            // Reduction is a positive number of dB in this class, unlike the negative gain changes
            // of the others; the sign is turned for the gain and the meter.
            const float wanted = compressing
                               ? busCompReductionDb (ratioIndex, thresholdDb, 20.0f * std::log10 (std::max (detectorPeak, 0.000001f)))
                               : 0.0f;
            float total;

            if (automatic)
            {
                // In automatic release the reduction is the sum of two states. Attack adds to the
                // fast one only; in release the fast one falls with 41 ms and the slow one with 5
                // s.
                if (wanted > fast + slow)
                {
                    fast += (wanted - (fast + slow)) * attackFactor;
                }
                else
                {
                    slow *= slowDecay;
                    fast *= fastDecay;

                    // The fall may have gone past the wanted value. The sum is then set exactly to
                    // it, keeping the slow part as far as it fits: wanted 4, slow 3 and fast 0.8
                    // become 3 and 1.
                    if (wanted > fast + slow)
                    {
                        slow = std::min (wanted, slow);
                        fast = wanted - slow;
                    }
                }

                // Seconds spent above 0.5 dB. Below that the time leaks away with a 5 s time
                // constant instead of dropping to 0, so a short gap does not erase a long passage.
                overSeconds = fast + slow > 0.5f ? overSeconds + invRate : overSeconds * (1.0f - invRate / 5.0f);
                const float held = heldShare (overSeconds) * (fast + slow);

                if (slow < held)
                {
                    // Moves reduction from fast to slow without changing the sum, so longer
                    // compression releases more slowly. After 1 s at 6 dB the slow state aims for
                    // 0.74 * 6 = 4.44 dB. The cap at `fast` keeps that state from going negative.
                    const float moved = std::min ((held - slow) * transferShare, fast);
                    fast -= moved;
                    slow += moved;
                }

                total = fast + slow;
            }
            else
            {
                // A fixed release works with the fast state alone, so a later switch to automatic
                // starts with nothing held.
                slow = 0.0f;
                fast += (wanted - fast) * (wanted > fast ? attackFactor : releaseFactor);
                overSeconds = fast > 0.5f ? overSeconds + invRate : 0.0f;
                total = fast;
            }

            // Cuts off the endless exponential tail, so the gain returns exactly to the make-up
            // gain.
            if (total < 0.00001f)
                total = 0.0f;

            const float gain = std::exp (-total * dynamics::dbToGainFactor) * makeUpGain;
            const auto fade = (float) fadeGain;
            const float fadeShape = (3.0f - 2.0f * fade) * fade * fade;
            // The colouring grows with the reduction: 0.004 at rest, 0.014 at 6 dB and 0.024 from
            // 12 dB on.
            const float drive = std::clamp (total / 12.0f, 0.0f, 1.0f) * 0.02f + 0.004f;

            auto channel = [&] (float x)
            {
                const float u = gain * x;
                const float y = analog ? u + std::abs (u) * drive * u - 0.5f * drive * u * u * u : u;
                // Trim and fade come after the mix, so they act on the dry signal as well.
                return ((y - x) * mixShare + x) * trimGain * fadeShape;
            };

            left[i] = channel (xl);
            right[i] = channel (xr);
            lowest = std::min (lowest, -total);
        }

        return std::isfinite (lowest) ? lowest : 0.0f;
    }

private:
    double rate = 48000.0;
    float fast = 0.0f, slow = 0.0f, overSeconds = 0.0f, detectorPeak = 0.0f;
    double fadeGain = 1.0;
    float makeUpGain = -1.0f, trimGain = -1.0f, mixShare = -1.0f;
    Biquad detectorFilters[2];
};

//==============================================================================
/** The effects' LCG as a share in [0, 1). */
struct Random
{
    std::uint32_t seed;

    double next() noexcept
    {
        // Unsigned overflow wraps by the language's rules, which supplies the modulus of 2^32. The
        // upper 24 bits are then scaled by 2^-24, so the result stays just below 1.
        seed = seed * 1664525u + 1013904223u;
        return (double) (seed >> 8) * (1.0 / 16777216.0);
    }

    double between (double lo, double hi) noexcept { return lo + (hi - lo) * next(); }
};

} // namespace

//==============================================================================
std::unique_ptr<ReferenceDynamics> makeReferenceDynamics (int typeId)
{
    // The caller owns the new object; a type without a reference gives null.
    switch (typeId)
    {
        case EffectTypeId::compressor: return std::make_unique<ReferenceCompressor>();
        case EffectTypeId::limiter: return std::make_unique<ReferenceLimiter>();
        case EffectTypeId::multibandCompressor: return std::make_unique<ReferenceMultiband>();
        case EffectTypeId::expander: return std::make_unique<ReferenceExpander>();
        case EffectTypeId::deEsser: return std::make_unique<ReferenceDeEsser>();
        case EffectTypeId::masterBusY: return std::make_unique<ReferenceBusComp>();
        default: return nullptr;
    }
}

// One generator supplies each random choice in turn, so equal arguments give equal samples, and a
// draw that is added or moved changes what follows it. Speech and bursts are laid down on the left
// channel alone; the right is derived from it at the end.
Stereo speechWithBursts (double seconds, double rate, std::uint32_t seed)
{
    const int frames = (int) (seconds * rate);
    Stereo out (frames);
    Random random { seed };
    auto& left = out.left;
    constexpr double twoPi = 6.283185307179586;

    // Phrases of syllables: voiced ones a buzz at a gliding pitch through a soft low-pass,
    // unvoiced ones hiss; each with its own level and a raised-cosine attack and decay.
    int at = (int) (0.2 * rate);
    double phase = 0.0, lowPassed = 0.0, previousNoise = 0.0;

    while (at < frames)
    {
        const int syllables = 3 + (int) (random.next() * 10.0);
        const double phraseDb = random.next() < 0.15 ? random.between (-45.0, -35.0) : random.between (-30.0, -6.0);

        for (int n = 0; n < syllables && at < frames; ++n)
        {
            const int length = (int) (random.between (0.08, 0.33) * rate);
            const double amplitude = std::pow (10.0, (phraseDb + random.between (-4.0, 4.0)) / 20.0);
            const bool voiced = random.next() < 0.8;
            const double pitch = random.between (90.0, 250.0);
            const double glide = random.between (-0.15, 0.15);
            const int attack = std::max (1, (int) (random.between (0.01, 0.03) * rate));
            const int decay = std::max (1, (int) (random.between (0.03, 0.08) * rate));

            for (int i = 0; i < length && at + i < frames; ++i)
            {
                double shape = 1.0;

                // The attack is tested first, so it wins where the attack and decay of a short
                // syllable overlap.
                if (i < attack)
                    shape = 0.5 - 0.5 * std::cos (3.141592653589793 * i / attack);
                else if (i > length - decay)
                    shape = 0.5 - 0.5 * std::cos (3.141592653589793 * (length - i) / decay);

                double value;

                if (voiced)
                {
                    // The phase counts cycles and is wrapped into 0 to 1. The sine below runs
                    // exactly three periods per cycle, so the wrap makes no jump in it.
                    phase += pitch * (1.0 + glide * i / length) / rate;
                    phase -= std::floor (phase);
                    lowPassed += 0.35 * ((2.0 * phase - 1.0) - lowPassed);
                    value = 1.6 * lowPassed + 0.2 * std::sin (twoPi * phase * 3.0);
                }
                else
                {
                    const double noise = random.between (-1.0, 1.0);
                    value = 0.8 * (noise - previousNoise);
                    previousNoise = noise;
                }

                left[(size_t) (at + i)] = (float) (amplitude * shape * value);
            }

            at += length + (int) (random.between (0.02, 0.12) * rate);
        }

        at += (int) (random.between (0.25, 1.2) * rate);
    }

    // Bursts near full scale every few seconds: a knock, a laugh into the microphone.
    for (double t = random.between (1.0, 3.0); t < seconds; t += random.between (3.0, 7.0))
    {
        const int start = (int) (t * rate);
        const int length = (int) (random.between (0.005, 0.06) * rate);
        const double amplitude = random.between (0.7, 1.0);

        for (int i = 0; i < length && start + i < frames; ++i)
        {
            // The burst begins at full level without an attack, falls in a straight line and is
            // added to any speech already there.
            const double fade = 1.0 - (double) i / length;
            left[(size_t) (start + i)] += (float) (amplitude * fade * random.between (-1.0, 1.0));
        }
    }

    // A floor of noise at -70 dBFS on each side; the right channel a little apart.
    const double floorAmplitude = std::pow (10.0, -70.0 / 20.0);

    // Runs backwards so that `left[i - 7]` is read before its own floor noise is added. For the
    // same reason the right sample is written before `left[i]` changes, which leaves the two sides
    // with separate noise.
    for (int i = frames - 1; i >= 0; --i)
    {
        const float delayed = i >= 7 ? left[(size_t) (i - 7)] : 0.0f;
        out.right[(size_t) i] = 0.8f * left[(size_t) i] + 0.2f * delayed + (float) (floorAmplitude * random.between (-1.0, 1.0));
        left[(size_t) i] += (float) (floorAmplitude * random.between (-1.0, 1.0));
    }

    return out;
}

} // namespace ondrel::test
