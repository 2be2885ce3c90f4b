/*
 * Runs the FX Chain as one insert effect: a flat list of chain parameters and extra values drives
 * the Core that holds and runs the inner effects. Inner effects are created by applySlotChoices,
 * from the timer or from prepare, and are set up completely before the audio side can see them.
 * Each processWithKey call starts with syncFromParams, which compares the parameters with the
 * values last applied and passes on the differences, then runs the Core in chunks. Key choices and
 * toolbar flags follow the same pattern: setters only store them, and the next sync hands them to
 * the effects.
 */
#include "effects/framework/ChannelStripEffect.h"

#include <cmath>
#include <limits>

namespace ondrel::EffectStrip
{
namespace
{
    // Marks a parameter as never applied. NaN equals nothing, itself included, so changed reports
    // true until recordApplied stores a real value.
    constexpr float notApplied = std::numeric_limits<float>::quiet_NaN();

    /** A stored extra value as a whole number; anything not finite counts as 0. */
    int roundedExtra (double v) noexcept
    {
        // Checked before the clamp, because NaN has no order and would pass through jlimit
        // unpredictably. The clamp to one million either way keeps the rounded result within int.
        if (! std::isfinite (v))
            return 0;

        return (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, v));
    }

    bool validPosition (int p) noexcept
    {
        return p >= 0 && p < catalogueSize;
    }
}

//==============================================================================
Effect::Effect()
    : layout (FxChainParams::get()),
      core (true)
{
    // The applied markers start at -1, which matches neither a key choice (0 or more) nor a flag
    // (0 or 1), so the first sync writes both to each live position. Key choice 1, the default, is
    // the chain's side-chain key.
    for (int p = 0; p < catalogueSize; ++p)
    {
        for (auto& id : slotExtraKeys[p])
            id = -1;

        innerKey[p].store (1, std::memory_order_relaxed);
        innerKeyApplied[p].store (-1, std::memory_order_relaxed);
        toolbarFlag[p].store (false, std::memory_order_relaxed);
        toolbarApplied[p].store (-1, std::memory_order_relaxed);
    }

    for (auto& v : lastApplied)
        v.store (notApplied, std::memory_order_relaxed);

    // Matches the innerKey default of 1 set above, so the Core's effects and the stored choices
    // begin in agreement.
    core.setSidechainKey (true);
    initParamValues();

    // Timer callbacks need JUCE's message loop. Without one, slot effects are created only when
    // prepare runs.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (timerMs);
}

Effect::~Effect()
{
    // Stopped here, while the core and layout still exist, so no callback can reach members that
    // are already being destroyed.
    stopTimer();
}

std::unique_ptr<InsertEffect> makeFxChain()
{
    return std::make_unique<Effect>();
}

//==============================================================================
int Effect::numParams() const
{
    return layout.size();
}

const ParamDef* Effect::paramDef (int i) const
{
    return (i >= 0 && i < layout.size()) ? &layout.defs[(size_t) i] : nullptr;
}

// The order matters: forgetting the applied values makes the sync write everything again, the slot
// effects must exist before the sync can reach them, and core.prepare comes last so that it also
// prepares effects made in this call.
void Effect::prepare (double rate, int maxBlockSize)
{
    sampleRate = rate;

    for (auto& v : lastApplied)
        v.store (notApplied, std::memory_order_relaxed);

    applySlotChoices();
    syncFromParams();
    core.prepare (rate, maxBlockSize);
}

void Effect::reset() noexcept
{
    core.reset();
}

void Effect::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

int Effect::latencySamples() const
{
    return core.latencySamples();
}

// Only the effect that currently stands for a position gets the call, so for the EQ position it
// goes to either the EQ or the Dynamic EQ, depending on the mode.
void Effect::updateOffAudioThread()
{
    for (int p = 0; p < catalogueSize; ++p)
        if (core.createdEffect (p) != nullptr)
            if (auto* fx = core.activeEffect (p))
                fx->updateOffAudioThread();
}

void Effect::timerCallback()
{
    applySlotChoices();
    updateOffAudioThread();
}

// Tells how many leading values of a stored list are chain parameters. Any length other than the
// two recognised ones is taken to be the legacy layout.
int Effect::storedParamCount (int storedCount) const
{
    const int n = numParams();

    // A list saved with this layout, or with the seven extra key sources after it.
    if (storedCount == n || storedCount == n + numExtraKeySources)
        return n;

    return layout.legacyLayoutLength;
}

//==============================================================================
template <typename Fn>
void Effect::forEachTarget (int position, Fn&& fn) const
{
    if (auto* own = core.createdEffect (position))
        fn (*own);

    if (position == Core::eqPosition)
        if (auto* dyn = core.dynamicEqEffect())
            fn (*dyn);
}

void Effect::applyKey (int position, int value)
{
    forEachTarget (position, [value] (InsertEffect& fx)
    {
        if (const int key = fx.keyParamIndex(); key >= 0)
            fx.setParamClamped (key, (float) value);
    });

    // Recorded even if the effect has no key parameter; otherwise syncFromParams would find a
    // difference and try again on every block.
    innerKeyApplied[position].store (value, std::memory_order_relaxed);
}

void Effect::applyToolbar (int position, bool on)
{
    const int toolbar = layout.toolbarParam[(size_t) position];

    if (auto* fx = core.createdEffect (position); fx != nullptr && toolbar >= 0)
        fx->setParamClamped (toolbar, on ? 1.0f : 0.0f);

    toolbarApplied[position].store (on ? 1 : 0, std::memory_order_relaxed);
}

bool Effect::changed (int param, float value) const noexcept
{
    // NaN entries compare unequal to everything, so they always count as changed.
    return ! (value == lastApplied[param].load (std::memory_order_relaxed));
}

void Effect::recordApplied (int param, float value) noexcept
{
    lastApplied[param].store (value, std::memory_order_relaxed);
}

//==============================================================================
void Effect::applySlotChoices()
{
    for (int i = 0; i < FxChainParams::numSlotParams; ++i)
    {
        // A slot parameter holds the position plus one, with 0 for an empty slot: 6 selects
        // position 5, and 0 becomes -1, which validPosition rejects.
        const int p = (int) std::lround (param (i)) - 1;

        // The callback runs before the effect is published. Positions that are already live are
        // left alone, as syncFromParams keeps them up to date.
        if (validPosition (p) && ! core.isLive (p))
            core.ensure (p, [this] (int position) { activateSlotEffect (position); });
    }
}

// Brings a new effect up to the chain's current state before it is published. What it applies here
// is recorded as applied, so the next sync does not write it a second time.
void Effect::activateSlotEffect (int p)
{
    auto* own = core.createdEffect (p);

    if (own == nullptr)
        return;

    // The list is empty until setExtraValue first stores such a value, and then the effect simply
    // keeps its own defaults.
    if (p == 0)
        for (size_t i = 0; i < voiceDenoiseExtras.size(); ++i)
            own->setExtraValue ((int) i, voiceDenoiseExtras[i]);

    if (const int c = layout.bypassParam[(size_t) p]; c >= 0)
        core.bypassed[p].store (param (c) >= 0.5f, std::memory_order_relaxed);

    forEachTarget (p, [this, p] (InsertEffect& fx)
    {
        for (int j = 0; j < numExtraKeySources; ++j)
            fx.setExtraKeySource (j, slotExtraKeys[p][j]);
    });

    applyKey (p, innerKey[p].load (std::memory_order_relaxed));

    if (layout.toolbarParam[(size_t) p] >= 0)
        applyToolbar (p, toolbarFlag[p].load (std::memory_order_relaxed));

    // The map is indexed by inner parameter and gives the chain parameter, negative where the
    // chain has none. applySlotParam is used because setSlotParam expects a live position.
    const auto& map = layout.innerToChain[(size_t) p];

    for (size_t j = 0; j < map.size(); ++j)
    {
        if (const int c = map[j]; c >= 0)
        {
            const float v = param (c);
            core.applySlotParam (p, (int) j, v);
            recordApplied (c, v);
        }
    }

    // The band parameters belong to the Dynamic EQ alone and are absent from the EQ's own range,
    // so they are written separately, starting at firstDynamicBandIndex.
    if (p == Core::eqPosition)
    {
        for (int b = 0; b < layout.eqBandCount; ++b)
        {
            const int c = layout.firstEqBandParam + b;
            const float v = param (c);

            if (auto* dyn = core.dynamicEqEffect())
                dyn->setParamClamped (FxChainParams::firstDynamicBandIndex + b, v);

            recordApplied (c, v);
        }
    }
}

//==============================================================================
void Effect::syncFromParams() noexcept
{
    // Slots: a changed order is cleaned (no repeats, valid positions) and written back.
    int requested[Core::numSlots];
    bool orderDiffers = false;

    for (int i = 0; i < Core::numSlots; ++i)
    {
        requested[i] = (int) std::lround (param (i)) - 1;
        orderDiffers = orderDiffers || requested[i] != core.slotOrder[i].load (std::memory_order_relaxed);
    }

    // For example, slot parameters 6, 6 ask for position 5 twice. The filter keeps the first and
    // turns the second into -1, so the second parameter is written back as 0 and the next
    // comparison finds no difference.
    if (orderDiffers)
    {
        const auto result = core.filterSlotOrder (requested);

        for (int i = 0; i < Core::numSlots; ++i)
            if (result[(size_t) i] != requested[i])
                setParamClamped (i, (float) (result[(size_t) i] + 1));
    }

    // EQ mode. The EQ and the Dynamic EQ are only touched once the EQ is published.
    if (const float v = param (FxChainParams::eqModeParam); changed (FxChainParams::eqModeParam, v))
    {
        recordApplied (FxChainParams::eqModeParam, v);
        const bool wasOn = core.dynamicMode.load (std::memory_order_relaxed);
        // While the EQ is not published both pointers stay null, so the mode itself is still
        // stored but no settings are copied and nothing is reset.
        auto* eq = core.isLive (Core::eqPosition) ? core.createdEffect (Core::eqPosition) : nullptr;
        auto* dyn = eq != nullptr ? core.dynamicEqEffect() : nullptr;

        if (v >= 0.5f)
        {
            // It has not run while the EQ did: clear what it held from an earlier turn
            // (before the first prepare there is nothing to clear).
            if (! wasOn && dyn != nullptr && core.preparedRate() > 0.0)
                dyn->reset();

            core.dynamicMode.store (true, std::memory_order_relaxed);
        }
        else
        {
            if (wasOn && eq != nullptr && dyn != nullptr)
            {
                // The shared parameters, 0 to 37, are carried back so the EQ continues with the
                // Dynamic EQ's settings. The reset then drops signal history left from before the
                // EQ was switched out.
                for (int j = 0; j < Core::numEqParams; ++j)
                    eq->setParamClamped (j, dyn->param (j));

                if (core.preparedRate() > 0.0)
                    eq->reset();
            }

            core.dynamicMode.store (false, std::memory_order_relaxed);
        }
    }

    for (int p = 0; p < catalogueSize; ++p)
    {
        const int c = layout.bypassParam[(size_t) p];

        if (c < 0)
            continue;

        if (const float v = param (c); changed (c, v))
        {
            recordApplied (c, v);
            core.bypassed[p].store (v >= 0.5f, std::memory_order_relaxed);
        }
    }

    if (const float v = param (FxChainParams::inTrimParam); changed (FxChainParams::inTrimParam, v))
    {
        recordApplied (FxChainParams::inTrimParam, v);
        // The limit of 24 dB either way keeps the trim far above the Core's silencing threshold of
        // -100 dB, so this parameter can turn the signal down but not mute it.
        core.inTrimDb.store (juce::jlimit (-24.0f, 24.0f, v), std::memory_order_relaxed);
    }

    if (const float v = param (FxChainParams::outTrimParam); changed (FxChainParams::outTrimParam, v))
    {
        recordApplied (FxChainParams::outTrimParam, v);
        core.outTrimDb.store (juce::jlimit (-24.0f, 24.0f, v), std::memory_order_relaxed);
    }

    // Inner parameters. A position that is not live yet is skipped without recording:
    // its values are applied when it is set up.
    const int count = layout.size();

    for (int c = FxChainParams::firstInnerParam; c < count; ++c)
    {
        const auto& t = layout.targets[(size_t) c];

        if (t.position < 0)
            continue;

        const float v = param (c);

        if (! changed (c, v) || ! core.isLive (t.position))
            continue;

        // For a band, t.inner counts from the first dynamic band and is not an index into the EQ's
        // parameters, so it must not go through setSlotParam.
        if (t.eqBand)
        {
            if (auto* dyn = core.dynamicEqEffect())
                dyn->setParamClamped (FxChainParams::firstDynamicBandIndex + t.inner, v);

            recordApplied (c, v);
            continue;
        }

        recordApplied (c, v);
        core.setSlotParam (t.position, t.inner, v);
    }

    // Comes after the inner parameters on purpose. When Live mode turns on, a Lookahead changed in
    // the same pass has already reached the effect and is saved; when it turns off, the new value
    // was held aside and is what gets restored.
    if (const float v = param (FxChainParams::liveParam); changed (FxChainParams::liveParam, v))
    {
        recordApplied (FxChainParams::liveParam, v);
        const bool on = v >= 0.5f;

        // Compared with the actual mode because prepare makes every parameter count as changed.
        // Running applyLive (true) twice would save the held minimum over the user's Lookahead.
        if (on != core.liveMode.load (std::memory_order_relaxed))
            applyLive (on);
    }

    for (int p = 0; p < catalogueSize; ++p)
    {
        if (! core.isLive (p))
            continue;

        if (const int k = innerKey[p].load (std::memory_order_relaxed); k != innerKeyApplied[p].load (std::memory_order_relaxed))
            applyKey (p, k);

        if (layout.toolbarParam[(size_t) p] >= 0)
        {
            const bool on = toolbarFlag[p].load (std::memory_order_relaxed);

            if ((on ? 1 : 0) != toolbarApplied[p].load (std::memory_order_relaxed))
                applyToolbar (p, on);
        }
    }
}

// Turning on saves each linked Lookahead and sets it to its minimum; turning off puts the saved
// value back. Links without an effect are skipped.
void Effect::applyLive (bool on) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        auto* fx = core.lookahead[k].effect.load (std::memory_order_acquire);
        const int idx = core.lookahead[k].param.load (std::memory_order_relaxed);

        if (fx == nullptr || idx < 0)
            continue;

        if (on)
        {
            core.savedLookahead[k].store (fx->param (idx), std::memory_order_relaxed);
            fx->setParamClamped (idx, 0.0f);
        }
        else
        {
            // Written straight to the effect: liveMode is still on at this point, so setSlotParam
            // would hold the value aside instead of applying it.
            fx->setParamClamped (idx, core.savedLookahead[k].load (std::memory_order_relaxed));
        }
    }

    core.liveMode.store (on, std::memory_order_relaxed);
}

//==============================================================================
void Effect::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                             int numSamples) noexcept
{
    syncFromParams();

    const int chunk = core.blockSize();

    // The Core takes at most blockSize() frames per call. With a chunk of 512, 1200 frames run as
    // 512, 512 and 176 at offsets 0, 512 and 1024. The slot key buffers cover the whole block,
    // hence the offset passed along.
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int m = std::min (chunk, numSamples - offset);
        core.process (left + offset, right + offset,
                      keyLeft != nullptr ? keyLeft + offset : nullptr,
                      keyRight != nullptr ? keyRight + offset : nullptr,
                      m, offset);
    }

    // The key pointers were given for this block only. Clearing them keeps a later block from
    // reading buffers that may be gone, so the owner has to set them again before each call.
    for (int i = 0; i < Core::numSlots; ++i)
        core.slotKeyL[i] = core.slotKeyR[i] = nullptr;
}

//==============================================================================
double Effect::extraValue (int i) const
{
    if (i < 0 || i >= extraValueCount)
        return 0.0;

    if (i < voiceDenoiseExtraCount)
    {
        if (const auto* vd = core.createdEffect (0))
            return vd->extraValue (i);

        return (size_t) i < voiceDenoiseExtras.size() ? voiceDenoiseExtras[(size_t) i] : 0.0;
    }

    if (i < firstToolbarExtra)
    {
        const int p = i - firstKeyExtra;

        if (! validPosition (p))
            return 0.0;

        const int k = innerKey[p].load (std::memory_order_relaxed);
        // The default, 1, is stored as 0 and the others are shifted up by one: Internal (0)
        // becomes 1 and source 5 becomes 6. setExtraValue reverses this.
        return k == 1 ? 0.0 : (double) (k + 1);
    }

    if (i < firstSlotKeyExtra)
    {
        const int p = i - firstToolbarExtra;
        return validPosition (p) && toolbarFlag[p].load (std::memory_order_relaxed) ? 1.0 : 0.0;
    }

    const int k = i - firstSlotKeyExtra;
    // An unused source, -1, is stored as 0. With seven sources per position, k = 17 means position
    // 2, source 3.
    return (double) (slotExtraKey (k / numExtraKeySources, k % numExtraKeySources) + 1);
}

void Effect::setExtraValue (int i, double v)
{
    if (i < 0 || i >= extraValueCount)
        return;

    if (i < voiceDenoiseExtraCount)
    {
        if (voiceDenoiseExtras.empty())
            voiceDenoiseExtras.assign ((size_t) voiceDenoiseExtraCount, 0.0);

        // A value that is not finite (a damaged project) is kept as the default, 0, so
        // the chain never hands it back to be stored again.
        if (! std::isfinite (v))
            v = 0.0;

        // Kept here as well as passed on, so that an effect created later still receives it in
        // activateSlotEffect.
        voiceDenoiseExtras[(size_t) i] = v;

        if (auto* vd = core.createdEffect (0))
            vd->setExtraValue (i, v);

        return;
    }

    if (i < firstToolbarExtra)
    {
        const int p = i - firstKeyExtra;

        if (validPosition (p))
        {
            const int r = roundedExtra (v);
            // Reads the shifted form: 0 or less gives the default 1, a stored 1 gives Internal
            // (0), and 6 gives source 5. The upper limit guards against ids that are too large.
            innerKey[p].store (r <= 0 ? 1 : std::min (r - 1, maxKeySourceId), std::memory_order_relaxed);
        }

        return;
    }

    if (i < firstSlotKeyExtra)
    {
        const int p = i - firstToolbarExtra;

        if (validPosition (p))
            toolbarFlag[p].store (roundedExtra (v) == 1, std::memory_order_relaxed);

        return;
    }

    const int k = i - firstSlotKeyExtra;
    setSlotExtraKey (k / numExtraKeySources, k % numExtraKeySources, roundedExtra (v) - 1);
}

//==============================================================================
void Effect::setSlotExtraKey (int position, int j, int id)
{
    if (! validPosition (position) || j < 0 || j >= numExtraKeySources)
        return;

    // The table keeps the choice whether or not the position is live; a position that is not live
    // yet takes it from there in activateSlotEffect.
    id = juce::jlimit (-1, maxKeySourceId, id);
    slotExtraKeys[position][j] = id;

    if (core.isLive (position))
        forEachTarget (position, [j, id] (InsertEffect& fx) { fx.setExtraKeySource (j, id); });
}

int Effect::slotExtraKey (int position, int j) const
{
    if (! validPosition (position) || j < 0 || j >= numExtraKeySources)
        return -1;

    // A live effect's own list takes precedence over the table, so a change made directly on the
    // effect is reported too.
    if (const auto* fx = core.liveActiveEffect (position))
        return fx->extraKeySources[j];

    return slotExtraKeys[position][j];
}

int Effect::innerKeyOf (int position) const noexcept
{
    return validPosition (position) ? innerKey[position].load (std::memory_order_relaxed) : 1;
}

// Only stores the choice. The effect's key parameter follows in the next syncFromParams, once the
// position is live.
void Effect::setInnerKey (int position, int id) noexcept
{
    if (validPosition (position))
        innerKey[position].store (juce::jlimit (0, maxKeySourceId, id), std::memory_order_relaxed);
}

bool Effect::toolbarFlagOf (int position) const noexcept
{
    return validPosition (position) && toolbarFlag[position].load (std::memory_order_relaxed);
}

void Effect::setToolbarFlag (int position, bool on) noexcept
{
    if (validPosition (position))
        toolbarFlag[position].store (on, std::memory_order_relaxed);
}

int Effect::keyInputSource (int input) const
{
    if (input < 0 || input >= Core::numSlots)
        return 0;

    const int p = core.slotOrder[input].load (std::memory_order_relaxed);

    if (! validPosition (p))
        return 0;

    const int k = innerKey[p].load (std::memory_order_relaxed);
    // Ids from 2 up name routed sources. Internal (0) and the chain's key (1) need no buffer from
    // outside, so both are reported as 0.
    return k >= 2 ? k : 0;
}

void Effect::setKeyInputBuffers (int input, const float* left, const float* right) noexcept
{
    if (input < 0 || input >= Core::numSlots)
        return;

    core.slotKeyL[input] = left;
    // A mono key feeds both sides. The buffers are not copied, so they must stay valid until the
    // next processWithKey has finished.
    core.slotKeyR[input] = right != nullptr ? right : left;
}

int Effect::keyInputExtraSource (int input, int j) const
{
    if (input < 0 || input >= Core::numSlots || j < 0 || j >= numExtraKeySources)
        return 0;

    if (const auto* fx = core.liveActiveEffect (core.slotOrder[input].load (std::memory_order_relaxed)))
        return fx->extraKeySources[j] >= 2 ? fx->extraKeySources[j] : 0;

    return 0;
}

void Effect::remapKeySources (const std::function<int (int)>& map)
{
    if (! map)
        return;

    for (int p = 0; p < catalogueSize; ++p)
    {
        if (const int k = innerKey[p].load (std::memory_order_relaxed); k >= 2)
        {
            const int v = map (k);
            // A source that the map sends below 2 falls back to Internal, not to the chain's
            // side-chain key.
            innerKey[p].store (v < 2 ? 0 : std::min (v, maxKeySourceId), std::memory_order_relaxed);
        }

        for (int j = 0; j < numExtraKeySources; ++j)
            if (const int current = slotExtraKey (p, j); current > 0)
                setSlotExtraKey (p, j, map (current));
    }
}

void Effect::forEachInnerEffect (const std::function<void (InsertEffect&, const InnerParamSetter&)>& visit)
{
    if (! visit)
        return;

    for (int i = 0; i < Core::numSlots; ++i)
    {
        const int p = core.slotOrder[i].load (std::memory_order_relaxed);
        auto* fx = core.liveActiveEffect (p);

        if (fx == nullptr)
            continue;

        // The position is captured by value, so each setter stays tied to the effect it was handed
        // out with.
        const InnerParamSetter setter = [this, p] (int j, float v)
        {
            const int c = layout.chainIndexOf (p, j);

            if (c < 0)
                return;

            // The chain parameter is written as well as the effect; without it, a later full sync,
            // such as the one in prepare, would put the old value back. Going through setSlotParam
            // also respects a Lookahead held by Live mode.
            setParamClamped (c, v);
            core.setSlotParam (p, j, v);
        };

        visit (*fx, setter);
    }
}

} // namespace ondrel::EffectStrip

namespace ondrel
{
void registerFxChainEffect()
{
    registerEffectCreator (EffectTypeId::fxChain, [] { return makeFxChain(); });
}
} // namespace ondrel
