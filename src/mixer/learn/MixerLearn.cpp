// MIDI and key learn in the mixer window: the poll of the shared MIDI control table on
// every interface tick, the two dispatchers of learned bindings, the key handler's learn
// step, the replace dialog of a key in use, the toolbar's learn clickers and the names
// and rows of learned controls.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "mixer/learn/FaderMidi.h"
#include "mixer/learn/LearnedControls.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"
#include "strip/StripKeyCommands.h"
#include "ui/KeyText.h"
#include "ui/ServiceHooks.h"
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace ondrel
{
namespace
{
/** The pad index of a "pads/..." path: the rest with every "gain" removed, digits only; -1 otherwise. */
int padIndexOf (const juce::String& rest)
{
    // Both "gain12" and "12" come out as pad 12. The index in the path is used as it stands,
    // counted from zero.
    const auto digits = rest.replace ("gain", "");
    // An empty rest needs its own test because containsOnly accepts an empty string. The limit of
    // three digits keeps the number well inside an int.
    if (digits.isEmpty() || digits.length() > 3 || ! digits.containsOnly ("0123456789"))
        return -1;

    const int pad = digits.getIntValue();
    return pad < SamplePads::numPads ? pad : -1;
}

/** The strip whose id text is `prefix`, null when none. */
ChannelStrip* stripWithId (const juce::OwnedArray<ChannelStrip>& strips, const juce::String& prefix)
{
    for (auto* strip : strips)
        if (strip->idText() == prefix)
            return strip;

    return nullptr;
}
} // namespace

// The callbacks live in one static object built on the first call. Callers get a reference, so a
// callback assigned through it is the one both dispatchers read; while a callback is empty, strip
// paths of that kind do nothing.
LearnedControlAppliers& learnedControlAppliers()
{
    static LearnedControlAppliers appliers;
    return appliers;
}

//==============================================================================
void MainComponent::recordLearnMidi (const juce::MidiMessage& message)
{
    ::ondrel::recordLearnMidi (message);
}

// Runs in one of two modes. Without a learn session, changed slots are passed to their bound
// targets; with one, the first control that moves is bound to the session's path and the session
// ends. The maps are saved at the end in either mode.
void MainComponent::pollMidiControls()
{
    const bool learning = FaderMidi::learnSession() != nullptr;
    const auto labelText = learning ? translate ("LRN") : juce::String ("CC");
    if (midiActivityLabel.getText() != labelText)
        midiActivityLabel.setText (labelText, juce::dontSendNotification);

    auto& table = midiControlState();

    if (! learning)
    {
        // A slot has news when its count differs from the last tick's, even if its value is the
        // same. Several events of one slot between two ticks lead to one call per binding, with
        // the value read here.
        MidiControlState::SlotArray counts, values;
        if (table.readChanges (lastMidiCounts, lastMidiValues, counts, values) > 0)
        {
            // A target may change the maps (a scene recall, a strip teardown): walk a copy.
            const auto bindings = learnedMidiSlots();
            for (const auto& [path, slot] : bindings)
                if (slot >= 0 && slot < MidiControlState::numSlots && counts[(size_t) slot] != lastMidiCounts[(size_t) slot])
                    runLearnedMidiTarget (path, values[(size_t) slot],
                                          FaderMidi::isPress (slot, values[(size_t) slot], lastMidiValues[(size_t) slot]));

            // Stored after the loop, because isPress compares each new value with the one from the
            // tick before.
            lastMidiCounts = counts;
            lastMidiValues = values;
        }
    }
    else if (table.total() != FaderMidi::learnSession()->startCount)
    {
        const int slot = table.lastSlot();
        // Path and callback are copied out first, since the reset below destroys the session that
        // holds them.
        const auto path = FaderMidi::learnSession()->path;
        const auto onLearnState = FaderMidi::learnSession()->onLearnState;

        if (slot >= 0)
        {
            FaderMidi::LearnTarget { path }.setMidiSlot (slot);
            FaderMidi::announceMidiLearned (path, slot);
        }

        // The session ends before the callback runs, so code called from there already sees
        // learning as over. It ends even when no valid slot was reported, in that case without a
        // binding.
        FaderMidi::learnSession().reset();
        if (onLearnState)
            onLearnState (false);

        // The event that completed the learn does not also fire a target.
        table.readAll (lastMidiCounts, lastMidiValues);
    }

    // The flag is cleared before the save, so a change that arrives during the save sets it again
    // and is picked up on the next tick.
    if (learnMapsDirty().exchange (false))
        saveLearnedMaps();
}

// Splits the path at its first slash: "app/scene3" gives the group "app" and the rest "scene3".
// The groups "app" and "pads" are handled here, and another prefix is looked up as a strip id. Key
// bindings of button targets come through here too, as a press with value 127.
void MainComponent::runLearnedMidiTarget (const juce::String& learnId, int value, bool press)
{
    userInputWatch.noteUserInput();
    if (! learnId.containsChar ('/'))
        return;

    const auto prefix = learnId.upToFirstOccurrenceOf ("/", false, false);
    const auto rest = learnId.fromFirstOccurrenceOf ("/", false, false);

    if (prefix == "app")
    {
        // These actions run once per press; without this test every changed value of the control
        // would trigger them again.
        if (! press)
            return;

        if (rest == "scenePrev")
            recallScene (activeSceneIndex - 1);
        else if (rest == "sceneNext")
            recallScene (activeSceneIndex + 1);
        else if (rest == "transposeUp")
            bumpTranspose (1);
        else if (rest == "transposeDown")
            bumpTranspose (-1);
        else if (rest == "ducking")
        {
            auto& ducking = beatClock::duckingEnabled();
            ducking.store (! ducking.load());
            updateDuckingButton();
        }
        else if (rest.startsWith ("scene"))
        {
            // Scene numbers in paths start at one: "scene3" becomes n = 3 and recalls index 2.
            // Zero, a number above the scene count or other text is ignored, and six digits at
            // most fit an int.
            const auto number = rest.substring (5);
            if (number.isNotEmpty() && number.length() <= 6 && number.containsOnly ("0123456789"))
                if (const int n = number.getIntValue(); n > 0 && (size_t) n <= scenes.size())
                    recallScene (n - 1);
        }
        return;
    }

    if (prefix == "pads")
    {
        // Spreads 0 to 127 evenly over -60 to +6 dB: 0 gives -60, 64 about -26.7 and 127 gives +6.
        if (const int pad = padIndexOf (rest); pad >= 0)
            engine.samplePads.setPadGain (pad, (float) (juce::jlimit (0, 127, value) / 127.0 * 66.0 - 60.0));
        return;
    }

    if (auto* strip = stripWithId (strips, prefix))
        if (auto& apply = learnedControlAppliers().midi)
            apply (*strip, rest, value, press);
}

// The counterpart of runLearnedMidiTarget for continuous controls moved by a key: step 0 resets,
// another step moves the value relative to where it is. Button targets do not come here from
// handleLearnKeys.
void MainComponent::runLearnedKeyTarget (const juce::String& learnId, int step)
{
    userInputWatch.noteUserInput();
    if (! learnId.containsChar ('/'))
        return;

    const auto prefix = learnId.upToFirstOccurrenceOf ("/", false, false);
    const auto rest = learnId.fromFirstOccurrenceOf ("/", false, false);

    if (prefix == "pads")
    {
        if (const int pad = padIndexOf (rest); pad >= 0)
        {
            const float now = engine.samplePads.pads[(size_t) pad].gainDb;
            // The step is added in dB and held to the range the MIDI route uses: 5.5 dB and a step
            // of 1 end at 6 dB, not 6.5.
            engine.samplePads.setPadGain (pad, step == 0 ? 0.0f : juce::jlimit (-60.0f, 6.0f, now + (float) step));
        }
        return;
    }

    if (auto* strip = stripWithId (strips, prefix))
        if (auto& apply = learnedControlAppliers().keyStep)
            apply (*strip, rest, step);
}

// True means the key is used up. An open learn session gets the key first; if it declines, the key
// still fires no learned target while the session is open.
bool MainComponent::handleLearnKeys (const juce::KeyPress& key)
{
    if (FaderMidi::learnKey (key))
        return true;

    if (FaderMidi::learnSession() != nullptr || learnedKeys().empty())
        return false;

    // One key may serve several paths, and each of them runs. The list is complete before the
    // first target runs.
    const auto paths = FaderMidi::pathsUsingKey (key);
    for (const auto& path : paths)
    {
        if (FaderMidi::isButtonTarget (path))
            runLearnedMidiTarget (path, 127, true);
        else
            runLearnedKeyTarget (path, FaderMidi::keyStepOf (key.getModifiers()));
    }

    // A bound key counts as used even if its target did nothing, for example because no strip has
    // the path's id.
    return ! paths.isEmpty();
}

// Returns before the user has answered. The action is moved into the dialog's callback and runs
// for result 1 alone; any other result drops it.
void MainComponent::showShortcutConflict (const juce::String& keyText, const juce::String& usedBy, std::function<void()> onConfirm)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (translate ("Shortcut already used"))
                       .withMessage (FaderMidi::conflictMessage (keyText, usedBy, "\n\nReplace it with this control?"))
                       .withButton (translate ("Replace"))
                       .withButton (translate ("Cancel"))
                       .withAssociatedComponent (this);

    showAlertAtPointer (options, [confirm = std::move (onConfirm)] (int result)
    {
        if (result == 1 && confirm)
            confirm();
    });
}

//==============================================================================
bool MainComponent::learnSessionActive() const
{
    return FaderMidi::learnSession() != nullptr;
}

juce::StringArray MainComponent::pathsUsingKey (const juce::KeyPress& key) const
{
    return FaderMidi::pathsUsingKey (key);
}

// The pointer must come from an InsertEffect, since the cast cannot check it. Each strip is asked
// in turn and the first id that is not empty wins; an empty result means a null effect or no strip
// that gave an id.
juce::String MainComponent::insertParamLearnIdOf (const void* effect, const juce::String& paramKey) const
{
    if (effect == nullptr)
        return {};

    for (auto* strip : strips)
        if (auto id = insertParamLearnId (*strip, static_cast<const InsertEffect*> (effect), paramKey); id.isNotEmpty())
            return id;

    return {};
}

// Only a strip's path gets a readable name, the channel name and the rest after the slash. Another
// path comes back unchanged.
juce::String MainComponent::learnPathDisplayName (const juce::String& learnId) const
{
    if (auto* strip = stripWithId (strips, learnId.upToFirstOccurrenceOf ("/", false, false)))
        return strip->channelName + " - " + learnId.fromFirstOccurrenceOf ("/", false, false);

    return learnId;
}

std::vector<KeyCommands::Learned> MainComponent::learnedKeyRows() const
{
    // Held in English and translated per row, so the names follow the language in use at the time
    // of the call.
    const std::pair<const char*, const char*> actions[] = {
        { "ducking", "Ducking on or off" }, { "scenePrev", "Previous scene" }, { "sceneNext", "Next scene" },
        { "transposeUp", "Key up one note" }, { "transposeDown", "Key down one note" } };

    std::vector<KeyCommands::Learned> rows;
    for (const auto& [path, key] : learnedKeys())
    {
        auto name = learnPathNameHook() ? learnPathNameHook() (path) : path;

        // A name equal to the path means that no readable one was found, so "app/" paths are named
        // from the table here.
        if (name == path && path.startsWith ("app/"))
        {
            const auto action = path.substring (4);
            for (const auto& [id, text] : actions)
                if (action == id)
                    name = translate (text);

            // Tried after the table, because "scenePrev" also begins with "scene" and would read
            // "Recall scene Prev". "scene3" becomes "Recall scene 3".
            if (name == path && action.startsWith ("scene"))
                name = translate ("Recall scene {1}", action.substring (5));
        }

        // The key names are converted in the template before the control's name goes in, so a
        // channel called "Option" keeps its name.
        if (! FaderMidi::isButtonTarget (path))
            name = fillPlaceholders (toWindowsKeyNames (translate ("{1} (key: up, Shift: down, Option: reset)")), { name });

        rows.push_back ({ path, name, key });
    }

    // Natural order puts "Scene 2" before "Scene 10"; rows with equal names keep the order of the
    // map.
    std::stable_sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; });
    return rows;
}

void MainComponent::storeLearnedKey (const juce::String& learnId, const juce::String& keyText)
{
    if (keyText.isEmpty())
    {
        // Empty text removes the binding. The flag makes the next pollMidiControls write the maps.
        learnedKeys().erase (learnId);
        learnMapsDirty().store (true);
        return;
    }

    const auto key = juce::KeyPress::createFromDescription (keyText);
    FaderMidi::LearnTarget { learnId }.setKey (FaderMidi::learnKeyTextFor (learnId, key));
}

//==============================================================================
void MainComponent::SceneLearnClicker::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        FaderMidi::showMenuAtMouse (learnPathFor (e.eventComponent));
}

void MainComponent::SingleButtonLearnClicker::mouseDown (const juce::MouseEvent& e)
{
    // A mouse listener can also be told of clicks on child components, so the source is compared
    // with the button itself.
    if (e.mods.isRightButtonDown() && e.eventComponent == &button)
        FaderMidi::showMenuAtMouse (learnId);
}

} // namespace ondrel
