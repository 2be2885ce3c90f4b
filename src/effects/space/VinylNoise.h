#pragma once

#include "effects/framework/Biquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Vinyl Noise (type 45, "Vinyl Noise"), a generator: the sound of a worn record added to
    (or, with "Noise only", instead of) the programme. Random crackle and pops, a tick once
    per revolution, surface hiss with a colour, rumble that swells with the rotation, mains
    hum with harmonics, slow pitch warp through a short delay line and a worn low-pass and
    high-pass on the programme.

    Each instance takes the next number of a process-wide counter and seeds its three
    xorshift generators from it (crackle and hiss of each channel, the rumble), so no two
    instances sound alike; reset and prepare keep the generators running. Tick, rumble and
    hum are the same in both channels; crackle and hiss are not.
*/
class VinylNoise final : public BuiltInInsertEffect<EffectTypeId::vinylNoise>
{
public:
    enum Param
    {
        crackle, density, pop, size, tick, tone,
        hiss, colour, rumble,
        humFreq, hum, harmonics,
        speed,
        ageLp, ageHp, warp, warpRate,
        noise, mix, out, noiseOnly,
        numVinylParams
    };

    /** The three generator states of one instance. */
    struct Seeds
    {
        std::uint32_t left = 0, right = 0, rumble = 0;
        bool operator== (const Seeds& o) const noexcept { return left == o.left && right == o.right && rumble == o.rumble; }
    };

    /** The seeds of instance number k (the counter starts at 1). */
    static Seeds seedsFor (std::uint32_t k) noexcept;

    /** The warp delay in samples at warp phase 0..1: the depth smoothedWarp / (2 pi x rateHz)
        x sampleRate swung by (sin + 1), never beyond lineLength - 4; 0 at a rate of 0. */
    static float warpDelaySamples (double phase, float smoothedWarp, float rateHz, double sampleRate, int lineLength) noexcept;

    VinylNoise();

    //==============================================================================
    /** Sizes the warp lines for 60 ms at this rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears lines, phases, filters and envelopes; the next block takes its gains at once.
        The generators run on. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool isGenerator() const override { return true; }
    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** This instance's number from the process-wide counter. */
    std::uint32_t instanceNumber() const noexcept { return instance; }

    /** The generator states as they are now (the seeds before the first block). */
    Seeds generatorStates() const noexcept { return { stateLeft, stateRight, stateRumble }; }

    /** Samples in each warp line (0 until prepared). */
    int lineLength() const noexcept { return lineLen; }

private:
    std::uint32_t instance = 0;
    int lineLen = 0;
    int writePos = 0;
    std::vector<float> lineLeft, lineRight;
    std::uint32_t stateLeft = 0, stateRight = 0, stateRumble = 0;
    float impulse[2] {}, toneState[2] {}, colourState[2] {};
    float tickEnvelope = 0.0f, tickState = 0.0f;
    float rumble1 = 0.0f, rumble2 = 0.0f;
    double warpPhase = 0.0, humPhase = 0.0, rotationPhase = 0.0;
    float smoothedNoise = -1.0f, smoothedMix = -1.0f, smoothedOut = -1.0f;
    float smoothedWarp = 0.0f;
    Biquad ageLowPass[2], ageHighPass[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VinylNoise)
};

/** A new Vinyl Noise at its defaults, with the next instance's seeds. */
std::unique_ptr<InsertEffect> makeVinylNoise();

} // namespace ondrel
