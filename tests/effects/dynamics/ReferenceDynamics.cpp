#include "ReferenceDynamics.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/KeyInput.h"
#include "effects/dynamics/Limiter.h"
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
        const float slope = 1.0f / fx.param (P::ratio) - 1.0f;
        const float makeup = fx.param (P::makeup);
        const float mixShare = fx.param (P::mix) * 0.01f;
        const float attackCoeff = dynamics::timeCoefficient (fx.param (P::attack), rate);
        const float releaseCoeff = dynamics::timeCoefficient (fx.param (P::release), rate);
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

            const float level = 20.0f * std::log10 (std::max (std::abs (kL), std::abs (kR)) + 1e-9f);
            const float over = level - threshold;
            float target = 0.0f;

            if (knee > 0.0f)
            {
                if (over >= halfKnee)
                    target = slope * over;
                else if (over > -halfKnee)
                {
                    const float u = over + halfKnee;
                    target = slope * (u * u) / twoKnee;
                }
            }
            else if (over >= 0.0f)
            {
                target = slope * over;
            }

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

        if (! (beatClock::liveMode().load() && fx.param (P::liveModeChoice) < 0.5f))
            d = (int) std::clamp (std::round ((double) fx.param (P::lookahead) * rate * 0.001), 1.0, (double) (mask + 1 - 3));

        if (d != lookaheadInUse)
        {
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

            while (tail != head && q[fifo[(tail - 1) & mask] & mask] >= need)
                --tail;

            fifo[tail & mask] = counter;
            ++tail;

            while (fifo[head & mask] < counter - d)
                ++head;

            const float m = q[fifo[head & mask] & mask];
            s = s > m ? m : m - (m - s) * r;

            const auto old = (counter - d) & mask;
            sum = sum + s - avg[old];
            avg[i] = s;
            const auto a = (float) (sum / d);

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
    std::int64_t head = 0, tail = 0, counter = 0;
    int lookaheadInUse = 0;
    float smoothedGain = 1.0f;
    double sum = 0.0;
};

//==============================================================================
/** The effects' LCG as a share in [0, 1). */
struct Random
{
    std::uint32_t seed;

    double next() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return (double) (seed >> 8) * (1.0 / 16777216.0);
    }

    double between (double lo, double hi) noexcept { return lo + (hi - lo) * next(); }
};

} // namespace

//==============================================================================
std::unique_ptr<ReferenceDynamics> makeReferenceDynamics (int typeId)
{
    switch (typeId)
    {
        case EffectTypeId::compressor: return std::make_unique<ReferenceCompressor>();
        case EffectTypeId::limiter: return std::make_unique<ReferenceLimiter>();
        default: return nullptr;
    }
}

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

                if (i < attack)
                    shape = 0.5 - 0.5 * std::cos (3.141592653589793 * i / attack);
                else if (i > length - decay)
                    shape = 0.5 - 0.5 * std::cos (3.141592653589793 * (length - i) / decay);

                double value;

                if (voiced)
                {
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
            const double fade = 1.0 - (double) i / length;
            left[(size_t) (start + i)] += (float) (amplitude * fade * random.between (-1.0, 1.0));
        }
    }

    // A floor of noise at -70 dBFS on each side; the right channel a little apart.
    const double floorAmplitude = std::pow (10.0, -70.0 / 20.0);

    for (int i = frames - 1; i >= 0; --i)
    {
        const float delayed = i >= 7 ? left[(size_t) (i - 7)] : 0.0f;
        out.right[(size_t) i] = 0.8f * left[(size_t) i] + 0.2f * delayed + (float) (floorAmplitude * random.between (-1.0, 1.0));
        left[(size_t) i] += (float) (floorAmplitude * random.between (-1.0, 1.0));
    }

    return out;
}

} // namespace ondrel::test
