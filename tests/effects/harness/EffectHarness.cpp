/*
 * Feeds test signals through an insert effect block by block and measures what comes out. A signal
 * generator fills a Stereo, run() copies it, process() cuts the copy into blocks, and
 * processBlock() hands each one to the effect with an optional key; the readers then work on the
 * finished vectors. prepare() sizes the key scratch buffers and sets the largest block, and the
 * later calls depend on both. Noise, parameter values and random block sizes come from the same
 * seeded generator, so a given seed repeats a run exactly.
 */
#include "EffectHarness.h"

#include "effects/framework/EffectRegistry.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace ondrel::test
{

namespace
{
    // Turns the readers' to into a usable end: a negative value means the whole vector, and one
    // past the end is cut back to its size.
    int endOf (const std::vector<float>& x, int to) noexcept
    {
        return to < 0 ? (int) x.size() : std::min (to, (int) x.size());
    }

    bool blockIsFinite (const float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                return false;

        return true;
    }

    /** The key as the engine hands it over: itself, or a copy with non-finite samples at 0. */
    const float* finiteKey (const float* key, float* scratch, int n) noexcept
    {
        // Null stays null, and a finite key is passed on without a copy. Otherwise scratch must
        // hold n samples, which processBlock() ensures by cutting n to maxBlock first. The
        // caller's key is never written to.
        if (key == nullptr || blockIsFinite (key, n))
            return key;

        for (int i = 0; i < n; ++i)
            scratch[i] = std::isfinite (key[i]) ? key[i] : 0.0f;

        return scratch;
    }
}

//==============================================================================
Stereo::Stereo (int frames, float value)
    : left ((size_t) std::max (0, frames), value), right ((size_t) std::max (0, frames), value)
{
}

// The lengths are not compared here. frames() reports the left one, and process() stops at the
// shorter of the two.
Stereo::Stereo (std::vector<float> l, std::vector<float> r) : left (std::move (l)), right (std::move (r))
{
}

namespace signals
{
    Stereo dc (int frames, float value)
    {
        return Stereo (frames, value);
    }

    Stereo sine (int frames, double freqHz, double rate, float amplitude, double phase)
    {
        Stereo s (frames);
        const double w = 2.0 * juce::MathConstants<double>::pi * freqHz / rate;

        for (int i = 0; i < frames; ++i)
            s.left[(size_t) i] = s.right[(size_t) i] = (float) (amplitude * std::sin (w * i + phase));

        return s;
    }

    Stereo clicks (int frames, int period, float amplitude, int first)
    {
        Stereo s (frames);

        // A negative first starts at 0 and does not keep its grid: first = -3 with a period of 10
        // clicks at 0, 10, 20 and not at 7.
        for (int i = std::max (0, first); i < frames; i += period)
        {
            s.left[(size_t) i] = s.right[(size_t) i] = amplitude;

            // Leaves before the loop adds the period, which would otherwise stay on the same
            // sample for 0 or step backwards for a negative value.
            if (period <= 0)
                break;
        }

        return s;
    }

    Stereo noise (int frames, float amplitude, std::uint32_t seed)
    {
        Stereo s (frames);
        auto next = [&seed, amplitude]
        {
            // The multiplication wraps at 32 bits. The upper 24 bits are used, which fit a float
            // exactly and vary better than the low ones; scaling by 2^-23 gives 0 to just under 2,
            // and taking away 1 centres it. Seed 0 with amplitude 1 starts at about -0.528.
            seed = seed * 1664525u + 1013904223u;
            return amplitude * ((float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
        };

        for (auto& v : s.left)
            v = next();

        for (auto& v : s.right)
            v = next();

        return s;
    }

    Stereo noiseWithTone (int frames, double rate, std::uint32_t seed)
    {
        // The amplitudes add up to 0.7 at most, so the programme stays inside -1 to 1.
        auto s = noise (frames, 0.3f, seed);
        const auto tone = sine (frames, 440.0, rate, 0.4f);

        for (int i = 0; i < frames; ++i)
        {
            s.left[(size_t) i] += tone.left[(size_t) i];
            s.right[(size_t) i] -= tone.right[(size_t) i];
        }

        return s;
    }
}

void setSeededValues (InsertEffect& fx, std::uint32_t seed)
{
    for (int i = 0; i < fx.numParams(); ++i)
    {
        const auto* d = fx.paramDef (i);

        // Skipped before the seed advances, so an index without a definition does not shift the
        // values of the parameters after it.
        if (d == nullptr)
            continue;

        seed = seed * 1664525u + 1013904223u;
        const float share = (float) (seed >> 8) * (1.0f / 16777216.0f);
        float v = d->minValue + (d->maxValue - d->minValue) * share;

        // Steps are counted from minValue and not from 0. Rounding can pass the maximum when the
        // range is not a whole number of steps: from 0 to 1 with a step of 0.6, 0.95 becomes 1.2,
        // and the limit below brings it back to 1.
        if (d->step > 0.0f)
            v = d->minValue + d->step * std::round ((v - d->minValue) / d->step);

        fx.setParamClamped (i, juce::jlimit (d->minValue, d->maxValue, v));
    }
}

//==============================================================================
EffectHarness::EffectHarness (int typeId, double sampleRate, int maxBlockSize)
    : EffectHarness (createEffect (typeId), sampleRate, maxBlockSize)
{
}

EffectHarness::EffectHarness (std::unique_ptr<InsertEffect> effect, double sampleRate, int maxBlockSize)
    : fx (std::move (effect))
{
    prepare (sampleRate, maxBlockSize);
}

void EffectHarness::prepare (double sampleRate, int maxBlockSize)
{
    currentRate = sampleRate;
    // At least 1, so that process() always moves forward.
    maxBlock = std::max (1, maxBlockSize);
    // Allocated here so that processBlock() never has to. The count of non-finite blocks is kept
    // across a new prepare().
    keyScratchL.assign ((size_t) maxBlock, 0.0f);
    keyScratchR.assign ((size_t) maxBlock, 0.0f);

    if (fx != nullptr)
        fx->prepare (currentRate, maxBlock);
}

void EffectHarness::set (int param, float value)
{
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_NE (fx, nullptr);
    EXPECT_NE (fx->setParamClamped (param, value), nullptr) << "no parameter " << param;
}

void EffectHarness::set (const char* paramName, float value)
{
    ASSERT_NE (fx, nullptr);
    const int i = fx->findParam (paramName);
    ASSERT_GE (i, 0) << fx->name() << " has no parameter \"" << paramName << "\"";
    fx->setParamClamped (i, value);
}

void EffectHarness::processBlock (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept
{
    if (fx == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;
    // Keeps the block within what the effect was prepared for and within the scratch buffers.
    // Samples beyond maxBlock are left untouched.
    n = std::min (n, maxBlock);
    keyLeft = finiteKey (keyLeft, keyScratchL.data(), n);
    keyRight = finiteKey (keyRight, keyScratchR.data(), n);
    fx->processWithKey (left, right, keyLeft, keyRight, n);

    // One bad sample in either channel silences both. Only the key is screened beforehand, so a
    // non-finite input sample reaches the effect as it is and can lead here too.
    if (guardNonFinite && ! (blockIsFinite (left, n) && blockIsFinite (right, n)))
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        fx->reset();
        ++nonFinite;
    }
}

void EffectHarness::process (Stereo& io, Blocks blocks, const Stereo* key) noexcept
{
    const int frames = std::min (io.frames(), (int) io.right.size());
    const int largest = std::clamp (blocks.size, 1, maxBlock);
    // A local copy, so the same Blocks value cuts each run at the same places.
    std::uint32_t seed = blocks.seed;

    auto keyChannel = [key, frames] (const std::vector<float>& channel, int at) -> const float*
    {
        // A key channel counts only if it covers all frames; a shorter one is null for the whole
        // run and not just from where it ends. Left and right are judged separately.
        return key != nullptr && (int) channel.size() >= frames && ! channel.empty() ? channel.data() + at : nullptr;
    };

    for (int at = 0; at < frames;)
    {
        int n = largest;

        if (blocks.random)
        {
            seed = seed * 1664525u + 1013904223u;
            // The remainder lies in 0 to largest - 1, so adding 1 gives 1 to largest. Seed 1 with
            // a largest size of 512 gives a first block of 90 samples.
            n = 1 + (int) ((seed >> 8) % (std::uint32_t) largest);
        }

        n = std::min (n, frames - at);
        processBlock (io.left.data() + at, io.right.data() + at,
                      key != nullptr ? keyChannel (key->left, at) : nullptr,
                      key != nullptr ? keyChannel (key->right, at) : nullptr, n);
        at += n;
    }
}

Stereo EffectHarness::run (const Stereo& in, Blocks blocks, const Stereo* key)
{
    // The copy allocates, so tests that count allocations should call process() instead.
    Stereo out = in;
    process (out, blocks, key);
    return out;
}

//==============================================================================
float peak (const std::vector<float>& x, int from, int to)
{
    float p = 0.0f;

    for (int i = std::max (0, from); i < endOf (x, to); ++i)
        p = std::max (p, std::abs (x[(size_t) i]));

    return p;
}

float rms (const std::vector<float>& x, int from, int to)
{
    const int start = std::max (0, from), end = endOf (x, to);
    double sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    // An empty range gives 0 instead of a division by zero.
    return end > start ? (float) std::sqrt (sum / (end - start)) : 0.0f;
}

double amplitudeAt (const std::vector<float>& x, double freqHz, double sampleRate, int from, int to)
{
    const int start = std::max (0, from);
    int end = endOf (x, to);

    // A whole number of periods keeps the other components (and DC) out of the bin.
    const double period = sampleRate / freqHz;
    // For 440 Hz at 48 kHz a period is about 109.09 samples, so a range of 1000 samples holds 9
    // whole periods and is cut to 982. A range shorter than one period is used as it stands.
    const auto periods = std::floor ((end - start) / period);

    if (periods >= 1.0)
        end = start + (int) std::lround (periods * period);

    if (end <= start)
        return 0.0;

    const double w = 2.0 * juce::MathConstants<double>::pi * freqHz / sampleRate;
    double re = 0.0, im = 0.0;

    for (int i = start; i < end; ++i)
    {
        // The angle counts from the start of x and not of the range. That only turns the phase,
        // which the magnitude below drops.
        re += x[(size_t) i] * std::cos (w * i);
        im += x[(size_t) i] * std::sin (w * i);
    }

    // A sine of amplitude A over N samples sums to A x N / 2 in this bin, hence the factor 2 / N.
    return 2.0 * std::sqrt (re * re + im * im) / (end - start);
}

double gainDbAt (EffectHarness& fx, double freqHz, float amplitude)
{
    // One second of signal, of which the first half is left for the effect to settle. The effect
    // is not reset first, so it starts from the state of earlier calls.
    const int frames = (int) fx.rate();
    const auto out = fx.run (signals::sine (frames, freqHz, fx.rate(), amplitude));
    return toDb (amplitudeAt (out.left, freqHz, fx.rate(), frames / 2) / amplitude);
}

Steady steadyState (const std::vector<float>& x, int window, float tolerance)
{
    if (x.empty())
        return {};

    const float last = x.back();
    // A signal shorter than the window cannot count as settled, even if it is constant.
    bool settled = (int) x.size() >= window;

    for (int i = std::max (0, (int) x.size() - window); i < (int) x.size() && settled; ++i)
        settled = std::abs (x[(size_t) i] - last) <= tolerance;

    return { settled, last };
}

int impulseDelay (const std::vector<float>& x)
{
    int at = -1;
    float best = 0.0f;

    for (int i = 0; i < (int) x.size(); ++i)
    {
        // The strict comparison keeps the first of equal peaks, and starting from 0 leaves -1 for
        // a silent signal.
        if (std::abs (x[(size_t) i]) > best)
        {
            best = std::abs (x[(size_t) i]);
            at = i;
        }
    }

    return at;
}

int firstAbove (const std::vector<float>& x, float threshold)
{
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;

    return -1;
}

bool allFinite (const Stereo& s)
{
    return blockIsFinite (s.left.data(), (int) s.left.size()) && blockIsFinite (s.right.data(), (int) s.right.size());
}

double toDb (double linear)
{
    // Silence gives minus infinity, and half the amplitude gives about -6.02 dB.
    return 20.0 * std::log10 (linear);
}

} // namespace ondrel::test
