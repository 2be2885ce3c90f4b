#include "effects/dynamics/Compressor.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/LevelPasses.h"
#include "effects/framework/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef compressorParams[] = {
        { "Threshold", -60.0f,    0.0f, -18.0f, "dB",  -24.0f, 1, "DYNAMICS", 0.0f },
        { "Ratio",       1.0f,   20.0f,   4.0f, ":1",    4.0f, 1, "DYNAMICS", 0.0f },
        { "Knee",        0.0f,   24.0f,   6.0f, "dB",    0.0f, 1, "DYNAMICS", 0.0f },
        { "Attack",      0.1f,  200.0f,  10.0f, "ms",   10.0f, 1, "TIMING",   0.1f },
        { "Release",     5.0f, 2000.0f, 120.0f, "ms",  150.0f, 1, "TIMING",   0.1f },
        { "Makeup",      0.0f,   24.0f,   0.0f, "dB",    0.0f, 1, "OUTPUT",   0.0f },
        { "Mix",         0.0f,  100.0f, 100.0f, "%",     0.0f, 0, "OUTPUT",   0.0f },
        { "Key HP",     20.0f, 2000.0f,  20.0f, "Hz",  200.0f, 0, "KEY",      0.0f },
        { "Key Listen",  0.0f,    1.0f,   0.0f, "",      0.0f, 0, "KEY",      1.0f, "Off|On" },
        { "Key Source",  0.0f, 6000.0f,   0.0f, "",      0.0f, 0, "KEY",      1.0f, "@key" },
    };

    static_assert (std::size (compressorParams) == Compressor::numParameters);

    // The samples worked on at a time: the detector, its levels and the envelope of one
    // run of them live on the stack.
    constexpr int chunkSize = 64;

    // The detector's floor, as in 20 log10 (peak + 1e-9).
    constexpr float detectorFloor = 1e-9f;

    // A level this share under the knee's start (under 0.001 dB) still takes the path in
    // decibels, so the linear comparison never decides a level the knee would reduce.
    constexpr float kneeStartMargin = 0.9999f;

    // An envelope releasing towards 0 dB (every target of the chunk 0) that has come this
    // close has released: it is set to 0, which is what lets quiet blocks skip the gain.
    // The sound moves by less than this.
    constexpr float releasedDb = 1e-5f;

    /** x + (g x - x) mix on each channel, with one gain per sample (gains may be null for
        one gain for all). */
    void applyGains (float* left, float* right, const float* gains, float gain, float mixShare, int n) noexcept
    {
        int i = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 share = _mm_set1_ps (mixShare);
        const __m128 fixed = _mm_set1_ps (gain);

        for (; i + 4 <= n; i += 4)
        {
            const __m128 g = gains != nullptr ? _mm_loadu_ps (gains + i) : fixed;
            const __m128 l = _mm_loadu_ps (left + i);
            const __m128 r = _mm_loadu_ps (right + i);
            _mm_storeu_ps (left + i, _mm_add_ps (l, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (g, l), l), share)));
            _mm_storeu_ps (right + i, _mm_add_ps (r, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (g, r), r), share)));
        }
       #endif

        for (; i < n; ++i)
        {
            const float g = gains != nullptr ? gains[i] : gain;
            const float xL = left[i], xR = right[i];
            left[i] = xL + (g * xL - xL) * mixShare;
            right[i] = xR + (g * xR - xR) * mixShare;
        }
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct Compressor::Block
{
    dynamics::KneeCurve curve;
    float makeup, mixShare, attackCoeff, releaseCoeff;
    float kneeStart;    ///< a detector value (linear, floor included) below this gets no reduction
    float makeupGain;   ///< the gain while the envelope is 0
};

Compressor::Compressor() noexcept
    : BuiltInInsertEffect (compressorParams)
{
    initParamValues();
}

void Compressor::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Compressor::reset() noexcept
{
    keyFilters.reset();
    envelope = 0.0f;
}

void Compressor::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Compressor::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                 int numSamples) noexcept
{
    const bool listening = param (keyListen) > 0.5f;
    keyFilters.update (param (keyHp), KeyFilters::noLowPass, sampleRate);

    Block b;
    b.curve = dynamics::KneeCurve::of (param (threshold), param (knee), param (ratio));
    const auto& k = b.curve;
    b.makeup = param (makeup);
    b.mixShare = param (mix) * 0.01f;
    b.attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    b.releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);

    // The knee starts at threshold - knee / 2 (the threshold itself for a hard knee); at
    // ratio 1 nothing is ever reduced.
    b.kneeStart = k.slope < 0.0f ? std::pow (10.0f, (k.threshold - k.halfKnee) / 20.0f) * kneeStartMargin
                                 : std::numeric_limits<float>::infinity();
    b.makeupGain = std::exp (b.makeup * dynamics::dbToGainFactor);

    // An absent key channel is the same channel of the input. Each sample's key is read
    // before that sample is written, so detecting on the buffer being processed is safe.
    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);

    if (left == nullptr || right == nullptr || numSamples <= 0)
        numSamples = 0;

    runKeyedLoop (keyFilters.highPassOn(), listening, [&] (auto filtered, auto listen) noexcept
    {
        run<decltype (filtered)::value, decltype (listen)::value> (b, left, right, kl, kr, numSamples);
    });
}

template <bool filtered, bool listening>
void Compressor::run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
                      int numSamples) noexcept
{
    float e = envelope;
    float lowest = 0.0f;
    auto& hpL = keyFilters.highPass[0];
    auto& hpR = keyFilters.highPass[1];

    // Chunk by chunk: the detector and its levels for the whole chunk (in decibels only
    // where a sample reaches the knee), then the envelope sample by sample, then the gains.
    // Each key sample is read before that sample of the output is written.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        float keyL[chunkSize], keyR[chunkSize], level[chunkSize], env[chunkSize];
        const float* kl = keyLeft + start;
        const float* kr = keyRight + start;

        if constexpr (filtered)
        {
            for (int i = 0; i < n; ++i)
            {
                keyL[i] = hpL.processSample (kl[i]);
                keyR[i] = hpR.processSample (kr[i]);
            }

            kl = keyL;
            kr = keyR;
        }
        else if constexpr (listening)
        {
            std::copy (kl, kl + n, keyL);
            std::copy (kr, kr + n, keyR);
            kl = keyL;
            kr = keyR;
        }

        // One detector for both channels. A NaN counts as reaching the knee.
        const bool anyReaching = dynamics::detectLevels (kl, kr, level, detectorFloor, b.kneeStart, n);
        const bool flat = ! anyReaching && e == 0.0f;

        if (! flat)
        {
            const float attack = b.attackCoeff, release = b.releaseCoeff;
            const float attackShare = 1.0f - attack, releaseShare = 1.0f - release;

            if (anyReaching)
            {
                dynamics::targetsOf (b.curve, level, n);

                for (int i = 0; i < n; ++i)
                {
                    // Attack while the reduction deepens, release otherwise.
                    const float target = level[i];
                    const bool deepens = target < e;
                    e = (deepens ? attackShare : releaseShare) * target + (deepens ? attack : release) * e;
                    lowest = std::min (lowest, e);
                    env[i] = e;
                }
            }
            else
            {
                // Every target is 0 and the envelope, at or below 0, releases.
                for (int i = 0; i < n; ++i)
                {
                    e = release * e;
                    lowest = std::min (lowest, e);
                    env[i] = e;
                }
            }

            if (! anyReaching && e > -releasedDb)
                e = 0.0f;
        }

        if constexpr (listening)
        {
            std::copy (kl, kl + n, l);
            std::copy (kr, kr + n, r);
        }
        else if (! flat)
        {
            fastmath::fastDbToGains (env, b.makeup, env, n);
            applyGains (l, r, env, 1.0f, b.mixShare, n);
        }
        else if (b.makeupGain != 1.0f)
        {
            applyGains (l, r, nullptr, b.makeupGain, b.mixShare, n);
        }
    }

    // A non-finite envelope starts the next block without reduction; the meter only ever
    // shows a finite reading.
    if (! std::isfinite (e))
        e = 0.0f;

    envelope = e;
    dynamics::publishReductionDb (*this, lowest);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeCompressor()
{
    return std::make_unique<Compressor>();
}

} // namespace ondrel
