#pragma once

#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/*
    The offline effect harness: runs an insert effect the way the engine does, without
    the engine.

        registerDynamicsEffects();                        // the fixture fills the registry
        EffectHarness fx (4, 48000.0);                    // a Compressor, prepared
        fx.set ("Ratio", 1.0f);
        auto out = fx.run (signals::sine (48000, 1000.0, 48000.0, 0.25f), Blocks::randomUpTo (512, 7));
        EXPECT_NEAR (amplitudeAt (out.left, 1000.0, 48000.0, 24000), 0.25, 1e-4);

    Processing follows the engine's rules: flush-to-zero is on (juce::ScopedNoDenormals),
    a key that holds a non-finite sample reaches the effect as a copy with those samples
    at 0, and a block whose output is not finite is zeroed on both channels and followed
    by the effect's reset (counted in nonFiniteBlocks; guardNonFinite = false turns this
    off). process() allocates nothing, so tests may arm AllocationCounter around it.
*/

/** Two channels of equal length. */
struct Stereo
{
    Stereo() = default;
    explicit Stereo (int frames, float value = 0.0f);
    Stereo (std::vector<float> left, std::vector<float> right);

    int frames() const noexcept { return (int) left.size(); }

    std::vector<float> left, right;
};

//==============================================================================
/** How a signal is cut into blocks: a fixed size, or seeded random sizes 1..maxSize. */
struct Blocks
{
    static Blocks of (int size) noexcept                                  { return { size, false, 1u }; }
    static Blocks randomUpTo (int maxSize, std::uint32_t seed = 1) noexcept { return { maxSize, true, seed }; }

    int size = 128;            ///< the size, or the largest random size
    bool random = false;
    std::uint32_t seed = 1;
};

//==============================================================================
/** Test signals; both channels carry the same samples unless said otherwise. */
namespace signals
{
    /** A constant value. */
    Stereo dc (int frames, float value);

    /** amplitude x sin (2 pi f n / rate + phase). */
    Stereo sine (int frames, double freqHz, double rate, float amplitude, double phase = 0.0);

    /** Single samples of `amplitude` at first, first + period, ... (a period of 0: one click). */
    Stereo clicks (int frames, int period, float amplitude = 1.0f, int first = 0);

    /** Uniform noise in -amplitude .. amplitude from the effects' LCG (seed x 1664525 +
        1013904223); the right channel continues the left one's sequence. */
    Stereo noise (int frames, float amplitude, std::uint32_t seed);

    /** The programme of the registry-wide test, with broad and narrow content: noise of
        amplitude 0.3 (seeded as noise) with a 440 Hz sine of amplitude 0.4, added on the
        left and taken away on the right. */
    Stereo noiseWithTone (int frames, double rate, std::uint32_t seed);
}

/** Sets every parameter of the effect to a seeded value inside its range and on its step
    (the settings of the registry-wide test). */
void setSeededValues (InsertEffect& fx, std::uint32_t seed);

//==============================================================================
/** One effect, prepared, with block-wise processing. */
class EffectHarness
{
public:
    /** Makes the effect of a type id through the registry and prepares it; valid() is false
        when the registry makes nothing for the id. */
    explicit EffectHarness (int typeId, double sampleRate = 48000.0, int maxBlockSize = 512);

    /** Takes over an effect (null allowed) and prepares it. */
    explicit EffectHarness (std::unique_ptr<InsertEffect> effect, double sampleRate = 48000.0, int maxBlockSize = 512);

    bool valid() const noexcept { return fx != nullptr; }
    InsertEffect& effect() noexcept { return *fx; }

    /** The effect as its own class (the type must match). */
    template <typename T> T& as() { return dynamic_cast<T&> (*fx); }

    /** Prepares again at another rate or maximum block size. */
    void prepare (double sampleRate, int maxBlockSize);
    double rate() const noexcept { return currentRate; }
    int maxBlockSize() const noexcept { return maxBlock; }

    /** Sets a parameter as the message thread does (clamped to its range). */
    void set (int param, float value);
    /** Sets the parameter with this exact name; a name the effect lacks fails the test. */
    void set (const char* paramName, float value);

    /** Processes io in place in blocks (sizes above maxBlockSize() are cut down to it). A key
        is optional; an empty (or shorter) key channel reaches the effect as null. No allocation. */
    void process (Stereo& io, Blocks blocks = Blocks::of (128), const Stereo* key = nullptr) noexcept;

    /** A processed copy of in. */
    Stereo run (const Stereo& in, Blocks blocks = Blocks::of (128), const Stereo* key = nullptr);

    /** Runs one block of n frames in place at left / right, with optional key channels. */
    void processBlock (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;

    /** Blocks whose output was not finite so far (zeroed and followed by reset). */
    int nonFiniteBlocks() const noexcept { return nonFinite; }

    bool guardNonFinite = true;

private:
    std::unique_ptr<InsertEffect> fx;
    double currentRate = 48000.0;
    int maxBlock = 512;
    int nonFinite = 0;
    std::vector<float> keyScratchL, keyScratchR;
};

//==============================================================================
// Readers. A range is [from, to); to = -1 means the end.

/** The largest |x|. */
float peak (const std::vector<float>& x, int from = 0, int to = -1);

/** The root mean square. */
float rms (const std::vector<float>& x, int from = 0, int to = -1);

/** The amplitude of the component at freqHz (one DFT bin over a whole number of periods
    where the range allows). */
double amplitudeAt (const std::vector<float>& x, double freqHz, double sampleRate, int from = 0, int to = -1);

/** The effect's gain in dB at freqHz, for a sine of `amplitude` on both channels: the left
    output's amplitude over the second half of one second of signal. */
double gainDbAt (EffectHarness& fx, double freqHz, float amplitude = 0.25f);

/** The last value of x, and whether the last `window` samples lie within tolerance of it. */
struct Steady
{
    bool settled = false;
    float value = 0.0f;
};
Steady steadyState (const std::vector<float>& x, int window = 256, float tolerance = 1e-6f);

/** The position of the largest |x| (the first of equals): the delay of an impulse. -1 when
    x is empty or silent. */
int impulseDelay (const std::vector<float>& x);

/** The first position where |x| exceeds threshold, or -1. */
int firstAbove (const std::vector<float>& x, float threshold);

/** True when every sample of both channels is finite. */
bool allFinite (const Stereo& s);

/** 20 log10 (linear). */
double toDb (double linear);

} // namespace ondrel::test
