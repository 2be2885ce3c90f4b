/*
 * Writes a stored record onto a live strip: routing, input gain, filters, pan, fader, inserts and
 * then sends. Each insert goes through applyInsert, which takes the built-in or the plug-in path
 * by the range of the id. Outside a routing batch the row counts and the routing signature are
 * brought up to date at once, while inside one the full list rebuild is queued. A scene's apply
 * can keep the lists altogether when the record routes the strip as it already shows.
 */
#include "strip/StripCapture.h"

#include "effects/framework/EffectRegistry.h"
#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"
#include "strip/InsertEffects.h"
#include "strip/InsertPluginHost.h"
#include "strip/routing/ListRebuildQueue.h"
#include "plugins/PluginStatePool.h"
#include "strip/routing/RoutingCandidates.h"

#include <algorithm>

namespace ondrel
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Strips without an input of their own: Instrument, Group and Master. */
bool isInputLess (const ChannelStrip& strip) noexcept
{
    const auto t = strip.getType();
    return t == Type::instrument || t == Type::group || t == Type::master;
}

/** A stored side-chain source id: truncated, negative or missing -1, at most 6000. */
int storedSourceId (const std::vector<double>& values, size_t at) noexcept
{
    // The negated test also catches NaN, which fails every comparison, so it ends as -1 and does
    // not reach the cast.
    if (at >= values.size() || ! (values[at] >= 0.0))
        return -1;

    // The cap comes before the cast, since casting a double beyond the range of int is undefined.
    // 7200.0 gives 6000 and 12.9 gives 12.
    return (int) std::min (values[at], 6000.0);
}

// Every extra key source is written, so none is left over from earlier settings: with present
// false, or past the end of the values, a source becomes -1.
void setSourcesFrom (InsertEffect& effect, const std::vector<double>& values, bool present, size_t start)
{
    for (int e = 0; e < InsertEffect::numExtraKeySources; ++e)
        effect.setExtraKeySource (e, present ? storedSourceId (values, start + (size_t) e) : -1);
}

void applyValues (InsertEffect& effect, const std::vector<double>& values, int limit)
{
    // The smallest bound wins. With 12 parameters, a limit of 10 and 8 values, n is 8 and
    // parameters 8 to 11 keep what they have. A negative limit applies nothing.
    const int n = std::min ({ effect.numParams(), limit, (int) values.size(), InsertEffect::maxParams });

    for (int j = 0; j < n; ++j)
        effect.setParamClamped (j, (float) values[(size_t) j]);
}

// An effect of the right type is reused and takes new values only; otherwise a new one is made and
// prepared. If that fails, the slot ends up empty and the values are not applied.
void applyBuiltIn (ChannelStrip& strip, size_t s, int id, const StripSettings& in)
{
    auto* effect = strip.insertEffects[s].get();

    if (effect == nullptr || effect->typeId() != id)
    {
        // An id that already failed in this slot is not tried again: made stays null and the next
        // line notes the same id once more. Another built-in id, or emptying the slot, lifts this.
        auto made = id == strip.failedBuiltInId[s] ? nullptr : createPreparedEffect (id);
        strip.failedBuiltInId[s] = made == nullptr ? id : 0;
        strip.setSlotEffect ((int) s, std::move (made));
        // The slot owns the effect now and made has been moved from, so the pointer is read again
        // from the slot.
        effect = strip.insertEffects[s].get();
    }

    if (effect == nullptr)
        return;

    effect->presetName = in.insertPresetName[s];

    const auto& values = in.insertParams[s];
    const int count = effect->numParams();
    const int len = (int) values.size();
    const int np = in.insertNp[s];
    // The values are the parameters followed by a tail. limit is how many parameters to apply,
    // start is where the tail begins, and tail tells whether the record reaches that far.
    int limit = 0;
    bool tail = false;
    int start = 0;

    if (np > 0)
    {
        // np is the parameter count at capture, which can differ from the effect's count now. With
        // np 10 and a count of 8, values 0 to 7 are applied, 8 and 9 are skipped and the tail
        // starts at 10. Starting at count would read two old parameters as tail values.
        limit = std::min (np, count);
        tail = len >= np;
        start = np;
    }
    else
    {
        // Older records do not say how many leading values there are.
        limit = effect->storedParamCount (len);
        // Without a stored count, a tail is assumed only when the leading values cover all current
        // parameters.
        tail = limit >= count;
        start = count;
    }

    applyValues (*effect, values, limit);

    // The tail holds either extra values or key sources, never both, as captureInsert writes it.
    // An effect with extra values but no tail in the record keeps those values, and only its key
    // sources are reset.
    if (const int extras = effect->numExtraValues(); tail && extras > 0)
    {
        for (int j = 0; j < extras; ++j)
        {
            const auto at = (size_t) (start + j);
            effect->setExtraValue (j, at < values.size() ? values[at] : 0.0);
        }
    }
    else
    {
        setSourcesFrom (*effect, values, tail, (size_t) start);
    }
}

// There are three outcomes. A load in progress takes over the record's state and values, a hosted
// plug-in of this id takes them directly, and otherwise the id is marked as failed and the
// record's name is kept. An id already marked as failed starts no new load.
void applyPlugin (ChannelStrip& strip, size_t s, int id, const StripSettings& in)
{
    auto& host = insertPluginHost();
    // A capture may have stored the pooled form of the state, so the text is resolved once, before
    // it is compared, loaded or kept.
    const auto state = resolvePluginState (in.insertPluginState[s]);
    const auto& values = in.insertParams[s];
    auto* effect = strip.insertEffects[s].get();

    if (effect == nullptr || effect->typeId() != id)
    {
        if (id == strip.pendingPluginId[s])
        {
            // Already loading: the load takes these instead.
            strip.pendingPluginState[s] = state;
            strip.keptPluginState[s] = state;
            strip.pendingPluginParams[s] = values;
        }
        else if (id != strip.failedPluginId[s])
        {
            strip.startPluginLoad ((int) s, id, in.insertPluginName[s], state, values, false);
        }

        effect = strip.insertEffects[s].get();
    }

    if (effect != nullptr && effect->typeId() == id && host.isHostedPlugin (*effect))
    {
        if (state.isNotEmpty())
        {
            // Compared with the plug-in's state as it is now, not with the cached text: a
            // text read just after an edit, before the plug-in had taken it in, stays
            // cached until the next edit, and the record's state would not be loaded.
            const ScopedPluginStateForm current (true);

            if (state != host.pluginState (*effect))
                host.setPluginState (*effect, state);
        }

        effect->presetName = in.insertPresetName[s];

        if (const int count = effect->numParams(); count > 0)
        {
            const int np = in.insertNp[s];
            // The key sources start right after the stored parameters. With np 0, a count of 40
            // and 30 values, the 30 are applied and each source becomes -1, because index 40 is
            // past the end.
            const int t = np > 0 ? np : count;
            applyValues (*effect, values, t);
            setSourcesFrom (*effect, values, true, (size_t) t);
        }

        // These marks and copies stand in for a plug-in that is not in the slot, so they go once
        // it is there.
        strip.failedPluginId[s] = 0;
        strip.keptOffSlot[s] = false;
        strip.keptPluginState[s].clear();
        strip.keptPluginName[s].clear();
    }
    else if (id != strip.pendingPluginId[s])
    {
        // Not loadable now: kept, so that a capture gives the record's name and state back.
        strip.failedPluginId[s] = id;
        strip.keptPluginName[s] = in.insertPluginName[s];

        // Still kept off: shown bypassed again, the record's bypass kept apart.
        if (strip.keptOffSlot[s])
            strip.bypassButtons[s].forceOn();

        if (state.isNotEmpty())
            strip.keptPluginState[s] = state;
    }
}

void applyInsert (ChannelStrip& strip, int slot, const StripSettings& in)
{
    const auto s = (size_t) slot;
    const int id = in.insertId[s];
    auto& box = strip.insertBoxes[s];

    // The chooser must list the id before it can be selected. A capture reads the id back from
    // this box, so a plug-in that cannot load still keeps its place in the record.
    if (id > ChannelStrip::emptySlotId && box.indexOfItemId (id) < 0)
        strip.addInsertSlotItem (slot, id, in.insertPluginName[s]);

    box.setSelectedId (std::max (id, ChannelStrip::emptySlotId), juce::dontSendNotification);
    // This has to come before applyPlugin, which may force the button on over the user's choice.
    strip.bypassButtons[s].setUserBypassed (in.insertBypassed[s]);

    if (id <= ChannelStrip::emptySlotId)
    {
        strip.setSlotEffect (slot, nullptr);
        // Emptying the slot forgets earlier failures, so the same id is tried again the next time
        // it is applied.
        strip.failedPluginId[s] = 0;
        strip.failedBuiltInId[s] = 0;
        strip.keptOffSlot[s] = false;
        strip.keptPluginState[s].clear();
        strip.keptPluginName[s].clear();
    }
    else if (id < EffectTypeId::firstPlugin)
    {
        applyBuiltIn (strip, s, id, in);
    }
    else
    {
        applyPlugin (strip, s, id, in);
    }
}

/** Whether the record routes the strip as its boxes show now: the same main input (none
    for a strip without one) and extra sources, output and extra outputs, and sends. */
bool routesAsShown (const ChannelStrip& strip, const StripSettings& in, bool inputLess)
{
    // Only the entries both lists have are compared, because the apply copies just as many.
    const auto sameStart = [] (const auto& live, const auto& stored)
    {
        const auto n = std::min (live.size(), stored.size());
        return std::equal (stored.begin(), stored.begin() + (std::ptrdiff_t) n, live.begin());
    };

    if (inputLess)
    {
        // The apply clears the inputs of such a strip, so it matches only if they are cleared
        // already.
        if (strip.inputBox.getSelectedId() != ChannelStrip::noInput || strip.appMono
            || std::any_of (strip.extraAppHashes.begin(), strip.extraAppHashes.end(), [] (auto h) { return h != StripSettings::noExtraApp; })
            || std::any_of (strip.extraInputIds.begin(), strip.extraInputIds.end(), [] (auto id) { return id != 0; }))
            return false;
    }
    else if (strip.inputBox.getSelectedId() != std::max (in.inputId, 1) || strip.appMono != in.appMono
             || ! sameStart (strip.extraAppHashes, in.extraAppHashes) || ! sameStart (strip.extraInputIds, in.extraInputIds))
    {
        return false;
    }

    // Ids below 1 are compared as 1, the same raising that the apply uses when it builds the
    // lists.
    if (strip.outputBox.getSelectedId() != std::max (in.outputId, 1) || ! sameStart (strip.outputExtra, in.outputExtra))
        return false;

    for (size_t n = 0; n < (size_t) ChannelStrip::numSendSlots; ++n)
        if (strip.sendBoxes[n].getSelectedId() != std::max (in.sendId[n], 1))
            return false;

    return true;
}

/** The applied values become what the linked-parameter poll compares against, so they
    are not handed on to linked strips. */
void resetLinkedParamMemory (ChannelStrip& strip)
{
    for (size_t k = 0; k < (size_t) ChannelStrip::numInsertSlots; ++k)
    {
        const auto* effect = strip.insertEffects[k].get();
        strip.seenInsertEffects[k] = effect;
        strip.seenInsertTypeIds[k] = effect != nullptr ? effect->typeId() : 0;
        // The limit keeps i within maxParams whatever count the effect reports. An empty slot gets
        // a count of 0.
        const int n = effect != nullptr ? juce::jlimit (0, InsertEffect::maxParams, effect->numParams()) : 0;
        strip.seenInsertParamCounts[k] = n;

        for (int i = 0; i < n; ++i)
            strip.seenParamValues[k][(size_t) i] = effect->param (i);
    }
}
} // namespace

void applyStripSettings (ChannelStrip& strip, const StripSettings& in)
{
    const bool batch = routingBatchDepth() > 0;
    const bool inputLess = isInputLess (strip);

    // In a scene's apply, lists that list what they listed stay as they are.
    const bool sceneApply = batch && keepingUnchangedLists();
    // Compared before anything is copied: the code below overwrites the strip's extra outputs and
    // inputs, after which they would match the record in any case.
    const bool routingStays = sceneApply && routesAsShown (strip, in, inputLess);
    // While a rebuild is queued the lists may hold the chosen entries only, so they are not kept
    // even if the routing matches.
    const bool keepLists = routingStays && ! strip.listRebuildQueued;

    if (sceneApply && ! routingStays)
        routingChangedInApply();

    // Routing and input gain.
    std::copy_n (in.outputExtra.begin(), std::min (in.outputExtra.size(), strip.outputExtra.size()),
                 strip.outputExtra.begin());
    double gain = 0.0;

    if (inputLess)
    {
        strip.extraAppHashes.fill (StripSettings::noExtraApp);
        strip.extraInputIds.fill (0);
        strip.appMono = false;

        if (! keepLists)
            buildRoutingCandidates (strip, ChannelStrip::noInput, std::max (in.outputId, 1), batch);
    }
    else
    {
        std::copy_n (in.extraAppHashes.begin(), std::min (in.extraAppHashes.size(), strip.extraAppHashes.size()),
                     strip.extraAppHashes.begin());
        std::copy_n (in.extraInputIds.begin(), std::min (in.extraInputIds.size(), strip.extraInputIds.size()),
                     strip.extraInputIds.begin());
        strip.appMono = in.appMono;

        // Raised to at least 1, since 0 is what setInputId and setOutputId pass for the side they
        // do not set.
        if (! keepLists)
            buildRoutingCandidates (strip, std::max (in.inputId, 1), std::max (in.outputId, 1), batch);

        gain = in.inputGain;
    }

    strip.gainKnob.setValue ((float) gain);

    if (strip.getType() == Type::instrument)
    {
        strip.midiPortName = in.midiPort;
        strip.refreshMidiInputBox();
        // Box ids start at 1, as 0 means no selection in a ComboBox: channel 0 selects id 1 and
        // channel 16 selects id 17. The capture takes the 1 off again.
        strip.midiChannelBox.setSelectedId (juce::jlimit (0, 16, in.midiChannel) + 1, juce::dontSendNotification);
    }

    strip.phaseButton.setToggleState (in.phase && ! inputLess, juce::dontSendNotification);

    // Filters take the user's path, without lighting their labels.
    strip.filterLabelPin = true;
    // The knobs are set silently and their handlers called by hand, so these run while the pin is
    // set, even when the value has not changed.
    strip.hpfKnob.setValue (juce::jlimit (20.0, 20000.0, in.hpf), juce::dontSendNotification);
    strip.lpfKnob.setValue (juce::jlimit (20.0, 20000.0, in.lpf), juce::dontSendNotification);
    strip.onHpfKnobChange();
    strip.onLpfKnobChange();
    strip.filterLabelPin = false;

    strip.setFilterScSettings (0, in.hpfSc, false);
    strip.setFilterScSettings (1, in.lpfSc, false);

    // Pan: entering Stereo Pan sets the width to 100 first, then the record's width.
    strip.panKnob.setMode (in.panMode == 1 ? PanKnob::stereoPan : PanKnob::balance);
    strip.panKnob.setPan ((float) in.panValue);
    strip.panKnob.setWidth ((float) in.panWidth);

    const double faderDb = juce::jlimit (-60.0, 6.0, in.fader);
    strip.lastFaderValue = faderDb;
    strip.fader.setValue (faderDb, juce::dontSendNotification);

    strip.meterSource = in.meterSrc <= 0 ? 0 : (in.meterSrc == 1 ? 1 : 2);

    for (int n = 0; n < ChannelStrip::numInsertSlots; ++n)
        applyInsert (strip, n, in);

    std::array<int, 4> sendIds {};

    for (size_t n = 0; n < sendIds.size(); ++n)
        sendIds[n] = std::max (in.sendId[n], 1);

    if (keepLists)
    {
        listsKeptThroughApply (strip);
    }
    else
    {
        rebuildSendBoxes (strip, &sendIds, batch);

        // In a batch the boxes are filled for now and the full rebuild waits in the queue.
        if (batch)
            queueListRebuild (strip, true);
    }

    for (size_t n = 0; n < (size_t) ChannelStrip::numSendSlots; ++n)
    {
        auto& knob = strip.sendKnobs[n];
        knob.setValue ((float) in.sendLevel[n]);
        strip.prePostButtons[n].setToggleState (in.sendPre[n], juce::dontSendNotification);

        if (knob.isMuted() != in.sendMuted[n])
        {
            knob.setMuted (in.sendMuted[n]);
            knob.repaint();
        }
    }

    if (! batch)
    {
        // Outside a batch no rebuild is queued, so the row counts and the signature are refreshed
        // here. The flag must stay on around both counts and be cleared after them.
        strip.suppressAutoScroll = true;
        strip.refreshInsertRowCount();
        strip.refreshSendRowCount();
        strip.suppressAutoScroll = false;
        routingSignature (strip);
    }

    // This reads the parameters back from the effects, so it has to follow the insert loop;
    // earlier it would note the replaced effects.
    resetLinkedParamMemory (strip);
    strip.repaint();
}

} // namespace ondrel
