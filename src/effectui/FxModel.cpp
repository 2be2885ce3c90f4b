/*
 * Turns the editor's questions about slots, entries and inner parameters into reads and writes of
 * the chain effect's own flat parameter list. FxChainParams supplies the index tables, valueOf()
 * is the shared read, and writes go through either storeClamped() or the effect's
 * setParamClamped(). Slot parameters hold entry + 1, so 0 means empty. Inner effects are fetched
 * from the chain's core on demand and may be null, while mirrored values can still be read from
 * the chain.
 */
#include "effectui/FxModel.h"

#include "core/Translation.h"
#include "effectui/KeySourceBox.h"

#include <cmath>

namespace ondrel::EffectStrip
{

namespace
{
bool isFxEntry (int entry) noexcept
{
    return entry >= 0 && entry < catalogueSize;
}

float clampedToDef (const ParamDef& def, float value) noexcept
{
    // The negated comparison also catches NaN, which fails the test and so ends up at the minimum.
    if (! (value >= def.minValue))
        return def.minValue;

    return std::min (value, def.maxValue);
}
} // namespace

//==============================================================================
FxModel::FxModel (Effect* chain)
    : effect (chain), params (&FxChainParams::get())
{
    jassert (effect != nullptr);
}

// An index outside the chain's range reads as 0, so the on/off readers below treat a parameter
// that does not exist as off.
float FxModel::valueOf (int param) const noexcept
{
    return param >= 0 && param < effect->numParams() ? effect->param (param) : 0.0f;
}

void FxModel::storeClamped (int param, float value) noexcept
{
    if (const auto* def = effect->paramDef (param))
        effect->setParam (param, clampedToDef (*def, value));
}

//==============================================================================
int FxModel::slotCount() const
{
    return FxChainParams::numSlotParams;
}

int FxModel::slotEffect (int slot) const
{
    if (slot < 0 || slot >= slotCount())
        return -1;

    // Slot positions double as parameter indices. A stored 3.0 gives entry 2, and 0.0 gives -1 for
    // an empty slot.
    return (int) std::round (valueOf (slot)) - 1;
}

int FxModel::slotOf (int entry) const
{
    for (int s = 0; s < slotCount(); ++s)
        if (slotEffect (s) == entry)
            return s;

    return -1;
}

bool FxModel::setSlotEffect (int slot, int entry)
{
    if (slot < 0 || slot >= slotCount())
        return false;

    // -1 passes because it clears the slot. It also skips the search below, as several slots may
    // be empty at once.
    if (entry != -1 && ! isFxEntry (entry))
        return false;

    const int old = slotEffect (slot);

    if (old == entry)
        return true;

    // The displaced entry moves to the slot the new one leaves, so placing an entry does not
    // duplicate it. With entry 4 in slot 0 and entry 9 in slot 3, placing 9 in slot 0 stores 5 in
    // parameter 3, then 10 in parameter 0. If the target was empty, the other slot gets 0. The
    // search has to come before the write below, or it could find the target slot itself.
    if (entry != -1)
        if (const int elsewhere = slotOf (entry); elsewhere >= 0)
            effect->setParamClamped (elsewhere, (float) (old + 1));

    effect->setParamClamped (slot, (float) (entry + 1));
    return true;
}

bool FxModel::swapSlots (int a, int b)
{
    if (a < 0 || b < 0 || a >= slotCount() || b >= slotCount() || a == b)
        return false;

    // Both entries are read before either write, since the first write replaces what slot a held.
    const int ca = slotEffect (a), cb = slotEffect (b);
    effect->setParamClamped (a, (float) (cb + 1));
    effect->setParamClamped (b, (float) (ca + 1));
    return true;
}

bool FxModel::isBypassed (int entry) const
{
    if (! isFxEntry (entry))
        return false;

    // A negative index marks an entry without a bypass parameter; it reads as not bypassed, and
    // setBypassed() leaves it alone.
    const int p = params->bypassParam[(size_t) entry];
    return p >= 0 && valueOf (p) >= 0.5f;
}

void FxModel::setBypassed (int entry, bool on)
{
    if (! isFxEntry (entry))
        return;

    if (const int p = params->bypassParam[(size_t) entry]; p >= 0)
        effect->setParamClamped (p, on ? 1.0f : 0.0f);
}

bool FxModel::isDynamicEq() const
{
    return valueOf (FxChainParams::eqModeParam) >= 0.5f;
}

bool FxModel::setDynamicEq (bool on)
{
    storeClamped (FxChainParams::eqModeParam, on ? 1.0f : 0.0f);
    return true;
}

bool FxModel::hasMirror (int entry, int param) const
{
    return isFxEntry (entry) && param >= 0 && params->chainIndexOf (entry, param) >= 0;
}

// Picks the effect whose definitions describe the entry's parameters. At the EQ position in
// dynamic mode that is the Dynamic EQ if it exists, else the effect created there. Callers must
// check for null.
const InsertEffect* FxModel::paramOwnerOf (int entry) const noexcept
{
    auto& core = effect->getCore();

    if (entry == Core::eqPosition && isDynamicEq())
        if (auto* dyn = core.dynamicEqEffect())
            return dyn;

    return core.createdEffect (entry);
}

float FxModel::innerValue (int entry, int param) const
{
    if (hasMirror (entry, param))
        return valueOf (params->chainIndexOf (entry, param));

    if (! isFxEntry (entry))
        return 0.0f;

    // The default comes from the inner effect itself, so an unmirrored parameter reads 0 while
    // that effect does not exist.
    if (const auto* module = paramOwnerOf (entry))
        if (const auto* def = module->paramDef (param))
            return def->defaultValue;

    return 0.0f;
}

void FxModel::setInnerValue (int entry, int param, float value)
{
    if (hasMirror (entry, param))
        storeClamped (params->chainIndexOf (entry, param), value);
}

float FxModel::dynEqBandValue (int band) const
{
    // The bands lie in one run of chain parameters, so without this check a bad band number would
    // read some neighbouring parameter.
    if (band < 0 || band >= params->eqBandCount)
        return 0.0f;

    return valueOf (params->firstEqBandParam + band);
}

void FxModel::setDynEqBandValue (int band, float value)
{
    if (band >= 0 && band < params->eqBandCount)
        storeClamped (params->firstEqBandParam + band, value);
}

bool FxModel::isModuleCreated (int entry) const
{
    return isFxEntry (entry) && effect->getCore().isLive (entry);
}

InsertEffect* FxModel::moduleEffect (int entry) const
{
    if (! isFxEntry (entry))
        return nullptr;

    auto& core = effect->getCore();

    if (entry != Core::eqPosition)
        return core.createdEffect (entry);

    // In dynamic mode with the position live this answer is final, even when it is null.
    if (isDynamicEq() && core.isLive (entry))
        return core.dynamicEqEffect();

    // The core's own flag counts too: if the parameter already says static but the flag is still
    // set, the Dynamic EQ is returned as long as it exists.
    if (core.dynamicMode.load (std::memory_order_relaxed) && core.dynamicEqEffect() != nullptr)
        return core.dynamicEqEffect();

    return core.createdEffect (entry);
}

InsertEffect* FxModel::dynamicEqEffect() const
{
    return effect->getCore().dynamicEqEffect();
}

bool FxModel::isLive() const
{
    return valueOf (FxChainParams::liveParam) >= 0.5f;
}

void FxModel::setLive (bool on)
{
    storeClamped (FxChainParams::liveParam, on ? 1.0f : 0.0f);
}

float FxModel::inTrimDb() const                { return valueOf (FxChainParams::inTrimParam); }
void FxModel::setInTrimDb (float db)           { storeClamped (FxChainParams::inTrimParam, db); }
float FxModel::outTrimDb() const               { return valueOf (FxChainParams::outTrimParam); }
void FxModel::setOutTrimDb (float db)          { storeClamped (FxChainParams::outTrimParam, db); }

float FxModel::inputLevelDb() const
{
    // Relaxed order is enough because the level is a lone number and no other data is read on the
    // strength of it.
    return effect->getCore().inPeakDb.load (std::memory_order_relaxed);
}

float FxModel::outputLevelDb() const
{
    return effect->getCore().outPeakDb.load (std::memory_order_relaxed);
}

int FxModel::latencySamples() const
{
    return effect->latencySamples();
}

double FxModel::sampleRate() const
{
    const auto rate = effect->getCore().preparedRate();
    // A rate of 0 or below falls back to 48000, so users of the result can divide by it.
    return rate > 0.0 ? rate : 48000.0;
}

std::unique_ptr<KeySourceBox> FxModel::createKeySourceBox()
{
    auto box = std::make_unique<KeySourceBox> (*effect, FxChainParams::keySourceParam);
    box->setSourceNoun (translate ("FX Chain KEY"));
    return box;
}

void FxModel::setModuleKeySource (int entry, int id)
{
    effect->setInnerKey (entry, id);
}

void FxModel::setModuleToolbarFlag (int entry, bool on)
{
    effect->setToolbarFlag (entry, on);
}

void FxModel::wireInnerKey (InsertEffect* module)
{
    if (module == nullptr || module->keyParamIndex() < 0)
        return;

    // The callbacks capture the chain, not this model, so they outlast the model but must not be
    // called once the chain is freed. They ask the chain at call time and so follow its current
    // keys.
    const Effect* chain = effect;
    module->keyOptions = [chain] { return innerKeyOptions (*chain); };
    module->keySourceName = [chain] (int id) { return innerKeyLabel (*chain, id); };
}

std::vector<KeyOption> FxModel::innerKeyOptions (const Effect& chain)
{
    std::vector<KeyOption> options;
    options.push_back ({ 0, translate ("Internal (input)"), true });
    options.push_back ({ 1, translate ("FX Chain KEY"), true });

    // The host's ids 0 and 1 are dropped because the two entries above use those ids inside the
    // chain. Higher ids pass unchanged: a host offering 0, 1 and 5 adds just 5.
    if (chain.keyOptions)
        for (auto& option : chain.keyOptions())
            if (option.id > 1)
                options.push_back (option);

    return options;
}

juce::String FxModel::innerKeyLabel (const Effect& chain, int id)
{
    if (id == 1)
        return translate ("FX Chain KEY");

    return chain.keySourceName ? chain.keySourceName (id) : juce::String();
}

} // namespace ondrel::EffectStrip
