#pragma once

#include "effects/dynamics/EqEffect.h"
#include "effects/framework/BandPassBiquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/DynEqInfo.h"
#include "effects/framework/InsertEffect.h"

#include <atomic>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The Dynamic EQ (type 35): the EQ, in which any band can also move its gain with the
    level of its own frequency region, downwards above a threshold (compress) or upwards
    (expand), detected on the input or on the key. The FX Chain and the Channel Strip
    cores make it beside their EQ; the registry makes none.

    Parameters 0..37 are the EQ's, with the same indices; then six rows per band (Dynamics,
    Threshold, Ratio, Attack, Release, Range) and "Key Source".

    With a dynamic band the block runs in chunks of 32 samples: each band's detector (a
    band-pass, low-pass or high-pass at the band's frequency, after its shape) feeds an
    envelope; after the chunk the band's gain moves 0.35 of the way to its target, and the
    14 sections of an inner EqEffect are designed with the effective gains and run over
    the chunk. Without one, the inner EQ runs the block at once, so every band's Dynamics
    at "Off" gives the EQ's output bit for bit. No gain-reduction meter; every block goes
    to the analysis ring.
*/
class DynEqEffect final : public BuiltInInsertEffect<EffectTypeId::dynamicEq>,
                          public DynEq::Info
{
public:
    static constexpr int numBands = EqEffect::numBands;
    static constexpr int firstBandParam = EqEffect::numParameters;   ///< 38
    static constexpr int paramsPerBand = 6;
    static constexpr int keySourceParam = firstBandParam + numBands * paramsPerBand;   ///< 74
    static constexpr int numParameters = keySourceParam + 1;
    static constexpr int chunkSize = 32;

    /** The rows of one band, from bandParam (band, 0). */
    enum BandRow { dynamics, threshold, ratio, attack, release, range };

    /** The parameter index of a band's row (band 0..5). */
    static constexpr int bandParam (int band, BandRow row) noexcept
    {
        return firstBandParam + band * paramsPerBand + (int) row;
    }

    DynEqEffect() noexcept;
    ~DynEqEffect() override;

    int numParams() const override { return numParameters; }
    const ParamDef* paramDef (int i) const override;
    /** Stores and publishes the rate, sizes the analysis ring, resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    int keyParamIndex() const override { return keySourceParam; }
    /** Audio thread; with no left key the detectors hear the input, and a missing right
        key is the left one. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Band 0..5's dynamic gain in dB as of the last chunk; 0 otherwise. Any thread. */
    float dynamicGainDb (int band) const override;

    /** The inner EQ whose sections the last chunk ran (for tests and displays). */
    const EqEffect& equaliser() const noexcept { return eq; }

private:
    struct Band;
    struct Detector
    {
        BandPassBiquad filter;
        int kind = -1;   // -1 not designed
        float freq = 0.0f, q = 0.0f;
        double rate = 0.0;
    };

    bool setUpBands (Band* bands) noexcept;
    void designDetector (int band, int kind, float freq, float q) noexcept;
    void detect (const Band* bands, const float* mono, int n) noexcept;
    void moveGains (const Band* bands) noexcept;
    void loadEqualiser (const Band* bands) noexcept;

    EqEffect eq;
    Detector detectors[numBands];
    float envelope[numBands] {};
    float smoothedDb[numBands] {};
    std::atomic<float> reportedDb[numBands];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynEqEffect)
};

/** A new Dynamic EQ with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeDynEqEffect();

} // namespace ondrel
