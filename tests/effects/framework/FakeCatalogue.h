#pragma once

#include "effects/framework/EffectRegistry.h"

#include <functional>
#include <vector>

namespace ondrel::test
{

/**
    Stand-ins for the built-in catalogue effects, registered through the registry's
    creator table and the Dynamic EQ slot exactly as the effect libraries register the
    real ones, so the FX Chain's generated parameter list and its routing can be tested
    before those libraries exist.

    Every fake multiplies by its "Gain" (dB) and delays by its "Latency" (samples, also
    its reported latency), and records what it was given. Kinds differ where the chain
    treats them differently:
      - Gate, Expander, Limiter: "Lookahead" and a key parameter;
      - Compressor, Ducking: a key parameter ("Toolbar" at index 5 for Ducking);
      - Transposer: "Toolbar" at index 4;
      - EQ: 38 parameters (the last one not exposed by the chain);
      - the Dynamic EQ: the EQ's 38, six bands of six, then "Key Source";
      - Voice Denoise: 258 extra values;
      - the others: "Gain", "Latency" and a "Shape" choice enabled by "Gain".
    Position 30 (Spectrum) gets no creator: a catalogue place without an effect.
*/
class CatalogueFake : public InsertEffect
{
public:
    explicit CatalogueFake (int typeIdToUse);

    int typeId() const override                  { return id; }
    juce::String name() const override           { return effectTypeLabel (id); }
    int numParams() const override               { return (int) defs->size(); }
    const ParamDef* paramDef (int i) const override;
    void prepare (double rate, int maxBlock) override;
    void reset() noexcept override;
    void process (float* left, float* right, int n) noexcept override;
    void processWithKey (float* left, float* right, const float* keyL, const float* keyR, int n) noexcept override;
    int latencySamples() const override;
    int keyParamIndex() const override           { return keyParam; }
    int numExtraValues() const override          { return (int) extras.size(); }
    double extraValue (int i) const override;
    void setExtraValue (int i, double v) override;
    void updateOffAudioThread() override         { ++offThreadCalls; }

    /** Index of a parameter by name (asserting it exists). */
    int indexOf (const char* paramName) const;

    int id;
    const std::vector<ParamDef>* defs;
    int keyParam = -1;
    std::vector<double> extras;
    std::vector<float> delayL, delayR;
    int writeIndex = 0;

    int prepareCalls = 0, resetCalls = 0, processCalls = 0, offThreadCalls = 0;
    int lastBlock = 0;
    bool lastKeyNull = true;
    float lastKeyFirst = 0.0f, lastKeyFirstR = 0.0f;
    float gainAtFirstProcess = -1000.0f;

    /** Called from setExtraValue (tests watch when a new effect gets its settings). */
    static std::function<void (CatalogueFake&)>& onSetExtraValue();
};

/** Registers the fakes (once per process; every chain test program uses one layout). */
void installFakeCatalogue();

/** Catalogue position of the fake without a creator. */
constexpr int unregisteredPosition = 30;

/** Catalogue positions of the effects the chain tests look at. */
constexpr int denoisePos = 0, gatePos = 1, compressorPos = 4, eqPos = 5, limiterPos = 8, duckingPos = 11;

} // namespace ondrel::test
