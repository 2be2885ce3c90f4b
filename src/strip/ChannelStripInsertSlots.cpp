/*
 * Turns the choice shown in each insert chooser into a live effect that the strip owns and the
 * audio thread reads. syncInsertSlots compares the chosen id with the effect held: a built-in is
 * made on the spot, while a plug-in passes through asynchronous creation and preparation before
 * finishPluginLoad puts it in the slot. Both ways end in setSlotEffect, which closes the editor,
 * swaps the published pointer and then retires the old effect. A generation number per slot lets
 * late answers be dropped. The name and state kept beside the slot serve saving and retrying while
 * no plug-in is there.
 */
#include "strip/ChannelStrip.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "engine/AudioEngine.h"
#include "strip/InsertEffects.h"
#include "strip/InsertPluginHost.h"
#include "strip/routing/RoutingCandidates.h"

namespace ondrel
{

// The insert slots' effects: reconciliation with the choosers, plug-in loads, retiring
// and the editor windows.

namespace
{
// The chooser is dimmed to this while a plug-in loads; finishPluginLoad sets it back to 1.0.
constexpr float loadingAlpha = 0.55f;

// A ticket is current while its strip exists and no later load was started in the slot. If loads 4
// and 5 were started one after the other, the answer to 4 finds 5 in the slot and is dropped,
// whichever arrives first.
bool isCurrentLoad (const ChannelStrip::PluginLoadTicket& ticket)
{
    const auto* strip = ticket.strip.getComponent();
    return strip != nullptr && ChannelStrip::isInsertSlot (ticket.slot)
           && strip->loadGeneration[(size_t) ticket.slot] == ticket.generation;
}

void finishPluginLoad (const ChannelStrip::PluginLoadTicket& ticket, std::unique_ptr<InsertEffect> effect,
                       const juce::String& error);
} // namespace

//==============================================================================
std::unique_ptr<InsertEffect> createPreparedEffect (int typeId)
{
    // An id that makes nothing gives null, which syncInsertSlots remembers as a failure. Without
    // an engine there is no rate or block size to take, so the effect is returned unprepared.
    auto effect = createEffect (typeId);

    if (effect != nullptr)
        if (auto* engine = AudioEngine::current())
            effect->prepare (engine->publishedRate.load(), engine->publishedBlock.load());

    return effect;
}

// Takes ownership. While an engine runs, the audio thread may still be inside a block that uses
// the effect, so the engine gets it instead of it being deleted here.
void retireEffect (std::unique_ptr<InsertEffect> effect)
{
    if (effect == nullptr)
        return;

    if (auto* engine = AudioEngine::current())
        engine->retireObject (std::move (effect));
    else
        effect.reset();
}

bool hasRingingTail (int typeId) noexcept
{
    // An id without a built-in row counts as not ringing.
    const auto* row = findBuiltInEffect (typeId);
    return row != nullptr && row->ringsOut;
}

//==============================================================================
void ChannelStrip::syncInsertSlots()
{
    // Once the channel is marked removed, no new effect may be published into it.
    if (engineChannel.removed.load())
        return;

    for (int k = 0; k < numInsertSlots; ++k)
    {
        const auto s = (size_t) k;
        const int id = insertIdCache[s].read (insertBoxes[s]);
        // An empty slot counts as holding 0, so a plug-in that is still loading or has failed does
        // not match here and reaches the plug-in branches below.
        const int held = insertEffects[s] != nullptr ? insertEffects[s]->typeId() : 0;

        if (id <= emptySlotId)
        {
            if (insertEffects[s] != nullptr)
                setSlotEffect (k, nullptr);

            // Forgetting the failures lets the same id be tried afresh when it is chosen again. A
            // load still under way is not stopped here; finishPluginLoad drops its effect if the
            // chooser no longer shows its id.
            failedPluginId[s] = 0;
            failedBuiltInId[s] = 0;
            keptOffSlot[s] = false;
            bypassButtons[s].releaseForced();
        }
        else if (id == held)
        {
        }
        else if (id < EffectTypeId::firstPlugin)
        {
            keptOffSlot[s] = false;
            bypassButtons[s].releaseForced();

            // A built-in id that makes nothing is not tried again on every tick.
            auto effect = id == failedBuiltInId[s] ? nullptr : createPreparedEffect (id);

            if (effect != nullptr)
            {
                setSlotEffect (k, std::move (effect));

                // The flag covers a single change: it is read here and cleared below, whether or
                // not an effect was made.
                if (! suppressEditorOpen[s])
                    openInsertEditor (k);
            }
            else
            {
                failedBuiltInId[s] = id;

                // The former effect goes too, otherwise the slot would keep playing something the
                // chooser does not show.
                if (insertEffects[s] != nullptr)
                    setSlotEffect (k, nullptr);
            }

            suppressEditorOpen[s] = false;
        }
        else if (id == failedPluginId[s])
        {
            if (insertEffects[s] != nullptr)
                setSlotEffect (k, nullptr);

            // A plug-in kept off that was switched on again loads with the state kept and
            // the bypass the user had chosen. One the host no longer knows (its list was
            // cleared) stays as it is.
            auto& host = insertPluginHost();

            if (keptOffSlot[s] && host.isKnownId (id) && ! host.isKeptOff (id))
            {
                keptOffSlot[s] = false;
                failedPluginId[s] = 0;
                bypassButtons[s].releaseForced();
                startPluginLoad (k, id, keptPluginName[s], keptPluginState[s], {}, false);
            }
        }
        else if (id != pendingPluginId[s])
        {
            // Another plug-in: the size remembered for the one before is not its size.
            const bool open = ! suppressEditorOpen[s];
            // This branch runs once per choice, because startPluginLoad records the id as pending,
            // or as failed when it is kept off, and the next pass finds it there.
            suppressEditorOpen[s] = false;
            editorSizes[s] = {};
            startPluginLoad (k, id, pluginEffectName (id), {}, {}, open);
        }

        // The engine's flag follows the switch on each pass, also for slots whose effect did not
        // change.
        engineChannel.insertBypass[s].store (bypassButtons[s].getToggleState());
    }
}

// Replaces the slot's effect, or empties the slot when given null. The engine's pointer is swapped
// here too, so the owner and what the audio thread reads stay in step.
void ChannelStrip::setSlotEffect (int slot, std::unique_ptr<InsertEffect> effect)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;

    // The published pointer is checked as well, so a call that still has to clear it is not
    // skipped.
    if (insertEffects[s] == nullptr && effect == nullptr && engineChannel.inserts[s].load() == nullptr)
        return;

    // The window was built around the old effect and must go before it. The size and the rejected
    // state belong to the old effect as well; a caller that wants them afterwards sets them again
    // after this call, as finishPluginLoad does.
    closeInsertEditor (slot);
    editorSizes[s] = {};
    rejectedPluginState[s].clear();
    rejectedPluginBaseline[s].clear();

    // The audio thread lets go of the old effect before it goes to the retire lists.
    auto previous = std::move (insertEffects[s]);
    // The strip owns the new effect before its raw pointer is published, and the old one stays
    // alive in previous until after the exchange.
    insertEffects[s] = std::move (effect);
    engineChannel.inserts[s].exchange (insertEffects[s].get());

    if (previous != nullptr)
        retireRemovedEffect (std::move (previous), bypassButtons[s].getToggleState());
}

// Chooses the way out for a replaced effect. One that rings out and was not bypassed goes to
// retireObjectSoon with the channel's gain; otherwise, or without an engine, it takes the plain
// way through retireEffect.
void ChannelStrip::retireRemovedEffect (std::unique_ptr<InsertEffect> effect, bool wasBypassed)
{
    if (effect == nullptr)
        return;

    auto* engine = AudioEngine::current();

    if (engine != nullptr && ! wasBypassed && hasRingingTail (effect->typeId()))
    {
        // A muted channel passes 0, whatever its fader holds.
        const float gain = engineChannel.mute.load() ? 0.0f : engineChannel.fader.load();
        engine->retireObjectSoon (std::move (effect), gain);
        return;
    }

    retireEffect (std::move (effect));
}

//==============================================================================
void ChannelStrip::startPluginLoad (int slot, int pluginId, const juce::String& name, const juce::String& state,
                                    std::vector<double> params, bool openEditor)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;
    auto& host = insertPluginHost();

    // The slot is emptied before the load begins, so the old effect does not play on under the new
    // name. The kept strings are not touched by this, which matters because name and state may
    // refer to them.
    if (insertEffects[s] != nullptr)
        setSlotEffect (slot, nullptr);

    // Raised before the kept-off check, so that an earlier load is outdated even when no new one
    // follows.
    const int generation = ++loadGeneration[s];
    // Stored before the outcome is known: a slot that fails or is kept off is saved and retried
    // from these, and a load that succeeds clears them.
    keptPluginName[s] = name.isNotEmpty() ? name : pluginEffectName (pluginId);
    keptPluginState[s] = state;
    waitingForPlugin[s] = false;
    auto& box = insertBoxes[s];

    if (host.isKeptOff (pluginId))
    {
        // A plug-in that stopped the program is not made: the slot keeps its name and
        // state, shown bypassed, until the plug-in is switched on again. The bypass the
        // user chose is kept apart: a save keeps it, and the plug-in switched on gets it.
        pendingPluginId[s] = 0;
        // Recorded as failed so that syncInsertSlots takes the branch that waits for the plug-in
        // to be switched on, instead of starting again on each pass.
        failedPluginId[s] = pluginId;
        keptOffSlot[s] = true;
        pendingPluginState[s].clear();
        pendingPluginParams[s].clear();
        bypassButtons[s].forceOn();
        box.setAlpha (1.0f);
        box.setTooltip (translate ("Kept off: this plug-in stopped Ondrel Quen. Switch it on in Setup > Plug-Ins to load "
                                   "it again."));
        refreshPluginItemText (slot);
        return;
    }

    // The slot's record is complete before the host is asked, so an answer finds it in place
    // however soon it comes, and a pass of syncInsertSlots sees the load as already running.
    pendingPluginId[s] = pluginId;
    failedPluginId[s] = 0;
    keptOffSlot[s] = false;
    bypassButtons[s].releaseForced();
    pendingPluginState[s] = state;
    pendingPluginParams[s] = std::move (params);
    refreshPluginItemText (slot);

    box.setAlpha (loadingAlpha);
    box.setTooltip (translate ("Loading plug-in..."));

    // The lambda holds the ticket by value and no bare pointer to the strip, so the strip may be
    // deleted while the host works.
    const PluginLoadTicket ticket { this, slot, pluginId, generation, openEditor };
    host.createEffectAsync (pluginId, [ticket] (std::unique_ptr<InsertEffect> effect, const juce::String& error)
    {
        onPluginLoaded (ticket, std::move (effect), error);
    });
}

// Middle step of a load, between creation and preparation. The ticket is checked here and again in
// finishPluginLoad, because the choice can change during either wait.
void ChannelStrip::onPluginLoaded (const PluginLoadTicket& ticket, std::unique_ptr<InsertEffect> effect,
                                   const juce::String& error)
{
    if (! isCurrentLoad (ticket))
        return;   // the effect, if any, goes with this scope

    auto* engine = AudioEngine::current();

    // A failed creation still goes on to finishPluginLoad, which restores the chooser and reports
    // it. With no engine, the effect goes on unprepared.
    if (effect == nullptr || engine == nullptr)
    {
        finishPluginLoad (ticket, std::move (effect), error);
        return;
    }

    // Prepared before it reaches the slot. A plug-in's largest block is the device's own
    // (before a device start, the engine's).
    const int deviceBlock = engine->publishedDeviceBlock.load();
    // With a device block of 512 and an engine block of 64 the plug-in is prepared for 512; with a
    // device block of 0 it gets 64.
    insertPluginHost().prepareEffectAsync (std::move (effect), engine->publishedRate.load(),
                                           deviceBlock > 0 ? deviceBlock : engine->publishedBlock.load(),
                                           [ticket, error] (std::unique_ptr<InsertEffect> prepared)
                                           {
                                               finishPluginLoad (ticket, std::move (prepared), error);
                                           });
}

namespace
{
// Last step of a load: puts the effect in its slot, or records and reports the failure. The
// chooser's look is restored before either outcome.
void finishPluginLoad (const ChannelStrip::PluginLoadTicket& ticket, std::unique_ptr<InsertEffect> effect,
                       const juce::String& error)
{
    if (! isCurrentLoad (ticket))
        return;

    auto* strip = ticket.strip.getComponent();
    const auto s = (size_t) ticket.slot;
    auto& box = strip->insertBoxes[s];
    auto& host = insertPluginHost();
    strip->pendingPluginId[s] = 0;
    box.setAlpha (1.0f);
    box.setTooltip (helpText ("h.s.insert"));

    // The choice can change without a new plug-in load, for instance to empty or to a built-in,
    // and the generation then still matches. The effect is destroyed with this scope, without
    // having reached the slot.
    if (box.getSelectedId() != ticket.pluginId)
        return;

    if (effect == nullptr)
    {
        strip->failedPluginId[s] = ticket.pluginId;
        // Marks failures that may clear up later, an unknown id or a missing file, for
        // reloadWaitingPlugin. Other failures are left to retryPluginLoad.
        strip->waitingForPlugin[s] = ! host.isKnownId (ticket.pluginId) || host.missingFileOf (ticket.pluginId).isNotEmpty();
        strip->refreshPluginItemText (ticket.slot);
        auto message = translate ("Could not load the plug-in");

        // A plug-in the host no longer knows is named as the project or preset named it.
        auto name = pluginEffectName (ticket.pluginId);

        if (name.isEmpty())
            name = strip->keptPluginName[s];

        // A known plug-in whose file went: said so, with where it was.
        if (const auto gone = host.missingFileOf (ticket.pluginId); gone.isNotEmpty())
        {
            showInsertWarning (translate ("Plug-In"),
                               translate ("The file of the plug-in \"{1}\" is gone. It was at {2}. The slot keeps its "
                                          "settings for when the file is back.", name, gone),
                               strip);
            return;
        }

        if (name.isNotEmpty())
            message << " \"" << name << "\"";

        message << translate (". It may be unsupported, damaged, or not an effect.");

        if (error.isNotEmpty())
            message << "\n" << error;

        showInsertWarning (translate ("Plug-In"), message, strip);
        return;
    }

    juce::String rejected, baseline;

    // State, parameters and key sources are set before setSlotEffect publishes the plug-in, so the
    // audio thread does not meet it half restored.
    if (host.isHostedPlugin (*effect))
    {
        const auto& state = strip->pendingPluginState[s];

        if (state.isNotEmpty() && ! host.setPluginState (*effect, state))
        {
            // Keep the saved settings for the next save rather than the plug-in's defaults.
            rejected = state;
            // What the plug-in reports right after the refusal. insertPluginStateForSave compares
            // against it to tell whether the user has changed anything since.
            baseline = host.pluginState (*effect);
            auto name = effect->name();
            showInsertWarning (translate ("Plug-In"),
                               translate ("The plug-in") + " \"" + name + "\" "
                                   + translate ("did not accept its saved settings. It starts with its own settings; "
                                                "the saved ones are kept until you change the plug-in."),
                               strip);
        }

        // The list holds np parameter values followed by the extra key sources: with np = 3,
        // entries 0 to 2 are parameters and entry 3 is the first source.
        const auto& params = strip->pendingPluginParams[s];
        const int np = effect->numParams();

        if (np > 0)
        {
            // Runs after the state, so the listed values win. A shorter list leaves the remaining
            // parameters as they are.
            for (int j = 0; j < np && j < (int) params.size(); ++j)
                effect->setParamClamped (j, (float) params[(size_t) j]);

            for (int e = 0; e < InsertEffect::numExtraKeySources; ++e)
            {
                const auto at = (size_t) (np + e);
                const double v = at < params.size() ? params[at] : -1.0;
                // A missing or negative entry becomes -1. The cap comes before the cast so that a
                // huge number still fits an int: 2.7 becomes 2 and 9000 becomes 6000.
                const int id = v < 0.0 ? -1 : (int) juce::jmin (v, 6000.0);
                effect->setExtraKeySource (e, id);
            }
        }
    }

    // From here on a save asks the live plug-in. The rejected state was copied above, since this
    // clears the string it came from.
    strip->pendingPluginState[s].clear();
    strip->pendingPluginParams[s].clear();
    strip->keptPluginState[s].clear();
    strip->keptPluginName[s].clear();

    // The size remembered for the slot's editor is this plug-in's: a project read while
    // the plug-in loaded set it, and the plug-in's arrival keeps it.
    const auto editorSize = strip->editorSizes[s];
    strip->setSlotEffect (ticket.slot, std::move (effect));
    strip->editorSizes[s] = editorSize;
    strip->refreshPluginItemText (ticket.slot);
    // Set after setSlotEffect, which clears both.
    strip->rejectedPluginState[s] = rejected;
    strip->rejectedPluginBaseline[s] = baseline;

    // The new effect's values are the baseline, not a change to copy to linked strips.
    strip->seenInsertEffects.fill (nullptr);

    // Comes last, since the window needs the effect in its slot and the remembered size back in
    // place.
    if (ticket.openEditor)
        strip->openInsertEditor (ticket.slot);
}
} // namespace

void ChannelStrip::retryPluginLoad (int slot)
{
    if (! isPluginMissing (slot))
        return;

    const auto s = (size_t) slot;
    const int id = insertBoxes[s].getSelectedId();
    // Otherwise the next change of the chooser would count as the user's pick and be passed on to
    // other strips.
    userPicked[s] = false;

    // One kept off is switched on in Setup > Plug-Ins.
    if (keptOffSlot[s])
        return;

    // A failed load leaves its parameters pending, so the retry gets them again. They are passed
    // by value, as startPluginLoad overwrites the member.
    startPluginLoad (slot, id, keptPluginName[s], keptPluginState[s], pendingPluginParams[s], true);
}

// The quiet counterpart of retryPluginLoad, for slots marked as waiting: no editor is opened.
void ChannelStrip::reloadWaitingPlugin (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot) || ! waitingForPlugin[(size_t) slot] || ! isPluginMissing (slot))
        return;

    const auto s = (size_t) slot;
    const int id = insertBoxes[s].getSelectedId();
    auto& host = insertPluginHost();

    // Checked before starting, so repeated calls do not bring up the warning again. The waiting
    // mark stays set for the next call.
    if (! host.isKnownId (id) || host.missingFileOf (id).isNotEmpty() || host.isKeptOff (id))
        return;

    startPluginLoad (slot, id, keptPluginName[s], keptPluginState[s], pendingPluginParams[s], false);
}

juce::String ChannelStrip::insertPluginStateForSave (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return {};

    const auto s = (size_t) slot;
    auto& host = insertPluginHost();

    if (auto* effect = insertEffects[s].get(); effect != nullptr && host.isHostedPlugin (*effect))
    {
        auto state = host.pluginState (*effect);

        if (rejectedPluginState[s].isEmpty())
            return state;

        // Nothing was changed since the refusal, so the saved settings are written back as they
        // were read.
        if (state == rejectedPluginBaseline[s])
            return rejectedPluginState[s];

        // The user has changed the plug-in: its own state is the one to keep from now on.
        rejectedPluginState[s].clear();
        rejectedPluginBaseline[s].clear();
        return state;
    }

    // With no hosted plug-in in the slot, as during a load or after a failed one, the state kept
    // for it is saved.
    return keptPluginState[s];
}

//==============================================================================
bool ChannelStrip::openInsertEditor (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return false;

    const auto s = (size_t) slot;
    auto* effect = insertEffects[s].get();

    if (effect == nullptr)
        return false;

    // A slot has one window at most; asking again raises it and counts as success.
    if (auto& open = insertEditors[s])
    {
        open->bringToFront();
        return true;
    }

    // The callbacks are held by the effect and the window, so they reach the strip through a weak
    // pointer and test it at each call.
    const juce::Component::SafePointer<ChannelStrip> safe (this);
    effect->keyOptions = [safe, slot]
    {
        if (auto* strip = safe.getComponent())
            return sidechainSourceOptions (*strip, slot);

        return std::vector<KeyOption> { { 0, translate ("Internal"), true } };
    };
    effect->keySourceName = [safe] (int id)
    {
        if (auto* strip = safe.getComponent())
            return sidechainSourceName (*strip, id);

        return juce::String();
    };

    InsertEditorRequest request { channelName + " - " + effect->name(), *effect, *this,
                                  [safe, slot]
                                  {
                                      auto* strip = safe.getComponent();
                                      return strip != nullptr && strip->bypassButtons[(size_t) slot].getToggleState();
                                  },
                                  [safe, slot] (bool bypassed)
                                  {
                                      // Goes through the strip's own switch, so the window and the
                                      // strip share one bypass state.
                                      if (auto* strip = safe.getComponent())
                                          strip->bypassButtons[(size_t) slot].setToggleState (bypassed, juce::sendNotificationSync);
                                  } };
    auto window = makeInsertEditorWindow (request);

    if (window == nullptr)
        return false;

    window->onClose = [safe, slot]
    {
        // Closing destroys the window whose callback is running, so it waits for the message
        // queue. The strip may be gone by then and is looked up again.
        juce::MessageManager::callAsync ([safe, slot]
        {
            if (auto* strip = safe.getComponent())
                strip->closeInsertEditor (slot);
        });
    };

    auto* shown = window.get();
    insertEditors[s] = std::move (window);
    insertBoxes[s].getProperties().set ("fxOpen", true);
    insertBoxes[s].repaint();

    // A width of 0 means no size is remembered, and the window keeps its own.
    if (editorSizes[s].width > 0)
        shown->fitToContent (editorSizes[s].width, editorSizes[s].height);

    // Installed after the remembered size is applied: only the user's resizing counts.
    shown->onResized = [safe, slot] (int width, int height)
    {
        if (auto* strip = safe.getComponent())
            strip->editorSizes[(size_t) slot] = { width, height };
    };
    return true;
}

// May be called with no window open; then just the chooser's mark is cleared.
void ChannelStrip::closeInsertEditor (int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;

    if (insertEditors[s] != nullptr)
    {
        // The member is cleared before the window goes, so nothing finds a dying window.
        auto window = std::move (insertEditors[s]);
        window.reset();
    }

    insertBoxes[s].getProperties().set ("fxOpen", false);
    insertBoxes[s].repaint();
}

} // namespace ondrel
