#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/ChannelStripCore.h"
#include "effects/framework/FxChainParams.h"

#include <juce_events/juce_events.h>

namespace ondrel::EffectStrip
{

//==============================================================================
/**
    The FX Chain insert effect (type 37, "FX Chain"): up to six built-in effects in one
    insert slot, run by a Core.

    It exposes one flat parameter list (FxChainParams) covering its own controls and
    every parameter of every catalogue effect, so the ordinary machinery (parameters,
    presets, scenes, undo, learn, the generic editor) works for the whole chain. On the
    audio thread, each block first turns changed parameter values into core settings
    (syncFromParams); on the message thread a 40 ms timer makes the inner effects that
    newly chosen slots need. What does not fit the parameter list travels as 1018 extra
    values: the Voice Denoise profile, each position's key choice and toolbar link, and
    its seven extra key sources.
*/
class Effect : public BuiltInInsertEffect<EffectTypeId::fxChain>,
               private juce::Timer
{
public:
    static constexpr int voiceDenoiseExtraCount = 258;
    static constexpr int firstKeyExtra = voiceDenoiseExtraCount;            ///< innerKey of position p at +p
    static constexpr int firstToolbarExtra = voiceDenoiseExtraCount + 128;  ///< toolbarFlag of position p at +p
    static constexpr int firstSlotKeyExtra = voiceDenoiseExtraCount + 256;  ///< extra key j of position p at +7p+j
    static constexpr int extraValueCount = voiceDenoiseExtraCount + 760;
    static constexpr int timerMs = 40;

    /** A chain with the Gate, EQ (with its Dynamic EQ) and Compressor made and keyed to
        the side chain; starts its timer when a message loop exists. Message thread. */
    Effect();
    ~Effect() override;

    //==============================================================================
    int numParams() const override;
    const ParamDef* paramDef (int i) const override;
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples) noexcept override;
    int latencySamples() const override;
    void updateOffAudioThread() override;
    int numExtraValues() const override            { return extraValueCount; }
    double extraValue (int i) const override;
    void setExtraValue (int i, double v) override;
    int keyParamIndex() const override             { return FxChainParams::keySourceParam; }
    int numKeyInputs() const override              { return Core::numSlots; }
    int keyInputSource (int input) const override;
    void setKeyInputBuffers (int input, const float* left, const float* right) noexcept override;
    void remapKeySources (const std::function<int (int)>& map) override;
    int keyInputExtraSource (int input, int j) const override;
    void forEachInnerEffect (const std::function<void (InsertEffect&, const InnerParamSetter&)>& visit) override;
    int storedParamCount (int storedCount) const override;
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    bool hasGrMeter() const override               { return false; }

    //==============================================================================
    /** Makes the inner effects of newly chosen slots (each set up before it goes live).
        Message thread. */
    void applySlotChoices();

    /** Turns changed parameter values into core settings. Audio thread (and prepare). */
    void syncFromParams() noexcept;

    /** Sets extra key source j (0..6) of a position (id clamped to -1..6000), for its
        live effect too. Message thread. */
    void setSlotExtraKey (int position, int j, int id);

    /** Extra key source j of a position: the live effect's, else the stored one; -1 out of range. */
    int slotExtraKey (int position, int j) const;

    /** The key choice for a position's inner effect: 0 Internal, 1 Sidechain, 2.. a source. */
    int innerKeyOf (int position) const noexcept;

    /** Stores the key choice of a position (clamped to 0..6000); the chain gives it to the
        position's effects when it next syncs or activates them. Nothing outside 0..71.
        Message thread. */
    void setInnerKey (int position, int id) noexcept;

    /** The stored toolbar link of a position; false outside 0..71. */
    bool toolbarFlagOf (int position) const noexcept;

    /** Stores the toolbar link of a position, applied as setInnerKey's choice is. Nothing
        outside 0..71. Message thread. */
    void setToolbarFlag (int position, bool on) noexcept;

    /** The processing core (read by the editor: meters, slot order, created effects). */
    Core& getCore() noexcept                       { return core; }
    const Core& getCore() const noexcept           { return core; }

    /** The 40 ms tick: applySlotChoices, then updateOffAudioThread. Message thread. */
    void timerCallback() override;

private:
    /** Applies the stored settings of a newly made position to its effects before it is
        published: Voice Denoise profile, bypass, extra keys, key, toolbar link and every
        chain value of its parameters. */
    void activateSlotEffect (int position);

    /** The effects a position's per-effect settings go to: its own and, for the EQ, the
        Dynamic EQ too, so that switching the EQ mode keeps them. */
    template <typename Fn>
    void forEachTarget (int position, Fn&& fn) const;

    void applyKey (int position, int value);
    void applyToolbar (int position, bool on);
    void applyLive (bool on) noexcept;
    bool changed (int param, float value) const noexcept;
    void recordApplied (int param, float value) noexcept;

    const FxChainParams& layout;
    Core core;
    std::vector<double> voiceDenoiseExtras;
    int slotExtraKeys[catalogueSize][numExtraKeySources];
    std::atomic<int> innerKey[catalogueSize];
    std::atomic<int> innerKeyApplied[catalogueSize];
    std::atomic<bool> toolbarFlag[catalogueSize];
    std::atomic<int> toolbarApplied[catalogueSize];
    std::atomic<float> lastApplied[maxParams];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Effect)
};

/** A new FX Chain (also made by createEffect (37) once registered). Message thread. */
std::unique_ptr<InsertEffect> makeFxChain();

} // namespace ondrel::EffectStrip

namespace ondrel
{
using EffectStrip::makeFxChain;

/** Installs the FX Chain's creator (type 37) in the effect registry. Called once at start,
    after the effect libraries have registered theirs; calling it again changes nothing.
    Message thread. */
void registerFxChainEffect();
}
