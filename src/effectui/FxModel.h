#pragma once

#include "effects/framework/ChannelStripEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{
class KeySourceBox;
}

namespace ondrel::EffectStrip
{

//==============================================================================
/**
    What the FX Chain editor sees of the chain: six slot positions, each holding one
    catalogue entry (0..71) or nothing (-1), with the per-entry bypass, the inner
    effects ("modules") and their mirrored parameters, the EQ mode, Live, the trims, the
    level meters, the latency and the key wiring. Reads always give the chain's current
    state; the model keeps no copy, so its users refresh by polling. Message thread.
*/
class Model
{
public:
    virtual ~Model() = default;

    virtual int slotCount() const = 0;
    /** The entry at a slot position, -1 when empty or out of range. */
    virtual int slotEffect (int slot) const = 0;
    /** The first slot position holding the entry (for -1 the first empty one), else -1. */
    virtual int slotOf (int entry) const = 0;
    /** Places an entry (-1 empties); an entry already placed elsewhere trades places. */
    virtual bool setSlotEffect (int slot, int entry) = 0;
    virtual bool swapSlots (int a, int b) = 0;
    virtual bool isBypassed (int entry) const = 0;
    virtual void setBypassed (int entry, bool on) = 0;
    virtual bool isDynamicEq() const = 0;
    virtual bool setDynamicEq (bool on) = 0;
    virtual bool hasMirror (int entry, int param) const = 0;
    /** The chain's value of a mirrored parameter, else the parameter's default. */
    virtual float innerValue (int entry, int param) const = 0;
    virtual void setInnerValue (int entry, int param, float value) = 0;
    virtual float dynEqBandValue (int band) const = 0;
    virtual void setDynEqBandValue (int band, float value) = 0;
    virtual bool isModuleCreated (int entry) const = 0;
    /** The entry's inner effect (for the EQ the Dynamic EQ in dynamic mode), or null. */
    virtual InsertEffect* moduleEffect (int entry) const = 0;
    virtual InsertEffect* dynamicEqEffect() const = 0;
    virtual bool isLive() const = 0;
    virtual void setLive (bool on) = 0;
    virtual float inTrimDb() const = 0;
    virtual void setInTrimDb (float db) = 0;
    virtual float outTrimDb() const = 0;
    virtual void setOutTrimDb (float db) = 0;
    virtual float inputLevelDb() const = 0;
    virtual float outputLevelDb() const = 0;
    virtual int latencySamples() const = 0;
    virtual double sampleRate() const = 0;
    /** A new chooser of the chain's own key source, owned by the caller. */
    virtual std::unique_ptr<KeySourceBox> createKeySourceBox() = 0;
    virtual void setModuleKeySource (int entry, int id) = 0;
    virtual void setModuleToolbarFlag (int entry, bool on) = 0;
    /** Gives a module the chain's key options and labels (nothing for an unkeyed one). */
    virtual void wireInnerKey (InsertEffect* module) = 0;
};

//==============================================================================
/**
    The Model of one FX Chain effect. It holds a plain pointer to the chain: the view that
    owns the model is closed (its window first) before the chain is freed. Every write is
    clamped into its parameter's range. Message thread.
*/
class FxModel final : public Model
{
public:
    explicit FxModel (Effect* chain);

    int slotCount() const override;
    int slotEffect (int slot) const override;
    int slotOf (int entry) const override;
    bool setSlotEffect (int slot, int entry) override;
    bool swapSlots (int a, int b) override;
    bool isBypassed (int entry) const override;
    void setBypassed (int entry, bool on) override;
    bool isDynamicEq() const override;
    bool setDynamicEq (bool on) override;
    bool hasMirror (int entry, int param) const override;
    float innerValue (int entry, int param) const override;
    void setInnerValue (int entry, int param, float value) override;
    float dynEqBandValue (int band) const override;
    void setDynEqBandValue (int band, float value) override;
    bool isModuleCreated (int entry) const override;
    InsertEffect* moduleEffect (int entry) const override;
    InsertEffect* dynamicEqEffect() const override;
    bool isLive() const override;
    void setLive (bool on) override;
    float inTrimDb() const override;
    void setInTrimDb (float db) override;
    float outTrimDb() const override;
    void setOutTrimDb (float db) override;
    float inputLevelDb() const override;
    float outputLevelDb() const override;
    int latencySamples() const override;
    double sampleRate() const override;
    std::unique_ptr<KeySourceBox> createKeySourceBox() override;
    void setModuleKeySource (int entry, int id) override;
    void setModuleToolbarFlag (int entry, bool on) override;
    void wireInnerKey (InsertEffect* module) override;

    /** The options a wired module offers: "Internal (input)" (0), "FX Chain KEY" (1), then
        the chain host's options above 1. */
    static std::vector<KeyOption> innerKeyOptions (const Effect& chain);
    /** The label of a wired module's key id: "FX Chain KEY" for 1, else the chain's. */
    static juce::String innerKeyLabel (const Effect& chain, int id);

private:
    float valueOf (int param) const noexcept;
    void storeClamped (int param, float value) noexcept;
    const InsertEffect* paramOwnerOf (int entry) const noexcept;

    Effect* effect;
    const FxChainParams* params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxModel)
};

} // namespace ondrel::EffectStrip
