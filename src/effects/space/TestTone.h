#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The Test Tone (type 27, "Test Tone"), a generator: a sine, band-limited (polyBLEP)
    square and saw, a triangle integrated from the square, white or pink noise, or a
    logarithmic sine sweep from 20 Hz to 20 kHz, on both channels or one, replacing the
    channel's signal or added to it. The level glides over about 10 ms; meter 0 is the
    smoothed level in dB.

    Noise comes from a 32-bit LCG that starts from 0x12345678 at construction and after
    every reset, so the sequence repeats exactly.
*/
class TestTone final : public BuiltInInsertEffect<EffectTypeId::testTone>
{
public:
    enum Param { wave, freq, level, channels, mode, sweep, numTestToneParams };
    enum Wave { sine, square, triangle, saw, white, pink, sweepWave };
    enum Channels { stereo, leftOnly, rightOnly };

    static constexpr std::uint32_t noiseSeed = 0x12345678u;

    /** The highest phase increment a sample: keeps the tone below half the rate. */
    static constexpr double maxIncrement = 0.49;

    TestTone();

    //==============================================================================
    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Restarts the phases, the sweep and the noise sequence; the level jumps to its
        target. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool isGenerator() const override { return true; }
    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The phase increment of frequencyHz at sampleRate: f / rate within 0.00001 .. 0.49. */
    static double phaseIncrement (double frequencyHz, double sampleRate) noexcept;

    /** The sweep's frequency (Hz) at position 0..1: 20 x 1000^position. */
    static double sweepFrequency (double position) noexcept;

    /** The sweep position 0..1 the next sample starts from. */
    double sweepPosition() const noexcept { return sweepPos; }

    /** The smoothed linear level. */
    float smoothedLevel() const noexcept { return smoothed; }

private:
    float targetLevel() const noexcept;
    double nextWhite() noexcept;

    double phase = 0.0;
    double sweepPos = 0.0;
    double integrator = 0.0;
    double pinkState[7] {};
    std::uint32_t noiseState = noiseSeed;
    float smoothed = 0.1f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestTone)
};

/** A new Test Tone at its defaults. */
std::unique_ptr<InsertEffect> makeTestTone();

} // namespace ondrel
