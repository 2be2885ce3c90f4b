#include "effects/dynamics/Limiter.h"

#include "effects/dynamics/DynamicsMath.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef limiterParams[] = {
        { "Gain",       0.0f,   24.0f,   0.0f, "dB",   0.0f, 1, "INPUT",      0.0f },
        { "Ceiling",  -12.0f,    0.0f,  -0.3f, "dB",   0.0f, 1, "LIMIT",      0.0f },
        { "Release",   10.0f, 1000.0f, 100.0f, "ms", 100.0f, 1, "LIMIT",      0.1f },
        { "Lookahead",  0.0f,    5.0f,   2.0f, "ms",   0.0f, 1, "LIMIT",      0.1f },
        { "Live Mode",  0.0f,    1.0f,   0.0f, "",     0.0f, 0, "LOOK-AHEAD", 1.0f, "Follow Setup|Keep look-ahead" },
    };

    static_assert (std::size (limiterParams) == Limiter::numParameters);
}

Limiter::Limiter() noexcept
{
    initParamValues();
}

const ParamDef* Limiter::paramDef (int i) const
{
    return i >= 0 && i < numParameters ? &limiterParams[i] : nullptr;
}

void Limiter::prepare (double newRate, int)
{
    sampleRate = newRate;

    // 5 ms of look-ahead and 8 samples more, in a power of two of at least 64.
    const int wanted = (int) std::ceil (newRate * 0.005) + 8;
    int length = 64;

    while (length < wanted)
        length *= 2;

    ringMask = length - 1;
    inL.assign ((size_t) length, 0.0f);
    inR.assign ((size_t) length, 0.0f);
    needed.assign ((size_t) length, 1.0f);
    smoothed.assign ((size_t) length, 1.0f);
    queue.assign ((size_t) length, 0);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    std::fill (needed.begin(), needed.end(), 1.0f);
    std::fill (smoothed.begin(), smoothed.end(), 1.0f);
    queueHead = queueTail = 0;
    counter = 0;
    lookaheadInUse = 0;
    smoothedGain = 1.0f;
    sum = 0.0;
}

int Limiter::lookaheadSamples() const noexcept
{
    if (ringMask <= 0)
        return 0;

    if (beatClock::liveMode().load (std::memory_order_relaxed) && param (liveModeChoice) < 0.5f)
        return 1;

    const auto d = std::round ((double) param (lookahead) * sampleRate * 0.001);
    return (int) std::clamp (d, 1.0, (double) (ringMask + 1 - 3));
}

int Limiter::latencySamples() const
{
    const int d = lookaheadSamples();
    return d >= 2 ? d : 0;
}

void Limiter::process (float* left, float* right, int numSamples) noexcept
{
    if (ringMask <= 0 || inL.empty())
        return;

    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    const float g = std::pow (10.0f, param (gain) / 20.0f);
    const float c = std::pow (10.0f, param (ceiling) / 20.0f);
    const float r = std::exp (-1.0f / (float) ((double) param (release) * sampleRate * 0.001));
    const int d = lookaheadSamples();

    if (d != lookaheadInUse)
    {
        // A new window length restarts the average at the current gain.
        std::fill (smoothed.begin(), smoothed.end(), smoothedGain);
        lookaheadInUse = d;
        sum = (double) smoothedGain * d;
    }

    const auto mask = (std::int64_t) ringMask;
    float* const ringL = inL.data();
    float* const ringR = inR.data();
    float* const q = needed.data();
    float* const avg = smoothed.data();
    std::int64_t* const fifo = queue.data();
    std::int64_t head = queueHead, tail = queueTail, k = counter;
    float s = smoothedGain, lowest = 1.0f;
    double total = sum;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto i = k & mask;
        const float gl = g * left[n];
        const float gr = g * right[n];
        const float peak = std::max (std::abs (gl), std::abs (gr));
        const float need = peak > c ? c / peak : 1.0f;
        ringL[i] = gl;
        ringR[i] = gr;
        q[i] = need;

        // Window minimum over k - d .. k: the queue's gains rise from head to tail.
        while (tail != head && q[fifo[(tail - 1) & mask] & mask] >= need)
            --tail;

        fifo[tail & mask] = k;
        ++tail;

        while (fifo[head & mask] < k - d)
            ++head;

        const float m = q[fifo[head & mask] & mask];

        // Instant attack, one-pole release towards the window minimum.
        s = s > m ? m : m - (m - s) * r;

        const auto old = (k - d) & mask;
        total = total + s - avg[old];
        avg[i] = s;
        const auto a = (float) (total / d);

        left[n] = std::clamp (a * ringL[old], -c, c);
        right[n] = std::clamp (a * ringR[old], -c, c);

        lowest = std::min (lowest, a);
        ++k;
    }

    queueHead = head;
    queueTail = tail;
    counter = k;
    smoothedGain = s;
    sum = total;
    dynamics::publishReductionDb (*this, dynamics::gainToMeterDb (lowest));
}

//==============================================================================
std::unique_ptr<InsertEffect> makeLimiter()
{
    return std::make_unique<Limiter>();
}

} // namespace ondrel
