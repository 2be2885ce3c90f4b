#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The hum remover (type 51): up to eight narrow peaking cuts at the mains frequency and
    its harmonics. The mains frequency is 50 Hz, 60 Hz, or in "Auto" found by comparing
    the signal's power at 50 and at 60 Hz (Goertzel) over half-second windows; it starts
    at 60 and changes only when one power exceeds 1.5 times the other.

    meterValues[0] is the mains frequency the filters were built for (Hz, not dB), 0 after
    a reset until the next block. Single-precision sections, designed when the design key
    (whole dB of depth, tenths of Hz, harmonics, whole Q) changes.
*/
class HumRemover final : public BuiltInInsertEffect<EffectTypeId::humRemover>
{
public:
    enum Param
    {
        mains, harmonics, widthQ, depth,
        numParameters
    };

    static constexpr int maxHarmonics = 8;

    /** One section's coefficients (a0 = 1). */
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    HumRemover() noexcept;
    ~HumRemover() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Section j (0..7) as the last design left it. */
    const Section& section (int j) const noexcept { return sections[j]; }

    /** The frequency "Auto" has found so far (60 until a window decides). */
    float detectedMainsHz() const noexcept { return detected; }

private:
    void detect (const float* left, const float* right, int numSamples) noexcept;
    void design (float mainsHz, int count, double q, float depthDb) noexcept;

    Section sections[maxHarmonics];
    float state[maxHarmonics][2][2] {};   // [section][channel][z1, z2]
    long long designKey = -1;

    double s1[2] = { 0.0, 0.0 }, s2[2] = { 0.0, 0.0 };   // Goertzel states at 50 and 60 Hz
    int windowCount = 0;
    double windowEnergy = 0.0;
    float detected = 60.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumRemover)
};

/** A new Hum Remover with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeHumRemover();

} // namespace ondrel
