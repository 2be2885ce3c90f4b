#pragma once

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/dynamics/DoubleSection.h"
#include "effects/dynamics/NoiseGenerator.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The megaphone (type 69): narrows the signal to the band "Low Cut" .. "High Cut"
    (two high-passes, two low-passes), adds a horn resonance, overdrives a small driver
    with a slightly asymmetric anti-aliased tanh, band-limits again and can add
    band-limited hiss from the effect's own noise generator.

    The sections run in double precision and hand each other floats; they are designed
    when a band or horn setting changes.
*/
class Megaphone final : public BuiltInInsertEffect<EffectTypeId::megaphone>
{
public:
    enum Param
    {
        lowCut, highCut, hornFreq, resonance, drive, hiss, mono, mix, output,
        numParameters
    };

    /** The sections of one channel, in signal order. */
    enum Section
    {
        bandHighPass1, bandHighPass2, bandLowPass1, bandLowPass2, hornBell, driverHighPass, driverLowPass,
        numChannelSections
    };

    /** The driver's bias: its input is y x drive + 0.1, and tanh (0.1) is taken away after it. */
    static constexpr double driverBias = 0.1;

    Megaphone() noexcept;
    ~Megaphone() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** The noise generator's seed (tests). */
    std::uint32_t noiseSeed() const noexcept { return noise.seed; }

private:
    struct Channel
    {
        DoubleSection s[numChannelSections];
        AntiAliasedSaturator driver;
    };

    void designIfNeeded() noexcept;
    bool channelsInStep() const noexcept;
    static void runChain (Channel& c, float* x, int n, float drive, double offset) noexcept;

    Channel channels[2];
    DoubleSection hissHighPass, hissLowPass;
    NoiseGenerator noise;
    float designed[4] = { -1.0f, -1.0f, -1.0f, -1.0f };   // "Low Cut", "High Cut", "Horn Freq", "Resonance"

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Megaphone)
};

/** A new Megaphone with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeMegaphone();

} // namespace ondrel
