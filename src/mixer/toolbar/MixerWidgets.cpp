// The toolbar widgets of the mixer window: their texts, looks and first tooltips, and
// the actions their clicks and changes run.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "strip/StripSelection.h"
#include "ui/Fonts.h"
#include "ui/KeyText.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{
namespace
{
// Leaves a mark in the component's property set instead of setting a font, as a juce::TextButton
// has no font of its own to set.
void useMenuFont (juce::Component& c)
{
    c.getProperties().set ("menuFont", true);
}

// The text is shown as given, so callers translate it first where it needs translating. An empty
// tooltip leaves the button's tooltip as it was.
void showButton (juce::Component& parent, juce::Button& button, const juce::String& text, bool menuFont,
                 const juce::String& tooltip = {})
{
    button.setButtonText (text);
    if (menuFont)
        useMenuFont (button);
    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);
    parent.addAndMakeVisible (button);
}

// Sets the text without a notification, so building the toolbar doesn't count as an edit of the
// label.
void setUpLabel (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Font font)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (font);
}
} // namespace

//==============================================================================
void MainComponent::buildToolbarWidgets()
{
    setUpLabel (titleLabel, "Ondrel Quen", juce::Justification::centredLeft, boldFont (14.0f));
    addAndMakeVisible (titleLabel);

    const std::pair<juce::TextButton*, const char*> menuButtons[] = {
        { &fileButton, "File" }, { &editButton, "Edit" }, { &viewButton, "View" },
        { &setupButton, "Setup" }, { &helpButton, "Help" }, { &aboutButton, "About" } };
    // Both the off and the on colour are cleared, so the menu titles ask for no fill of their own
    // in either state.
    for (const auto& [button, text] : menuButtons)
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        showButton (*this, *button, translate (text), true);
    }

    syncIndicator.setTooltip (translate ("Sync: INT = internal clock, EXT = MIDI Clock from a DAW or drum machine. Click to choose the port."));
    addAndMakeVisible (syncIndicator);
    sampleRateIndicator.setTooltip (translate ("Sample rate the audio device is running at. Click to choose a rate the hardware supports."));
    addAndMakeVisible (sampleRateIndicator);

    showButton (*this, helpTipsButton, "?", true);

    setUpLabel (updateNoticeLabel, {}, juce::Justification::centredRight, boldFont (12.0f));
    updateNoticeLabel.setColour (juce::Label::textColourId, juce::Colour (0xff70a0e0));
    updateNoticeLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Added without being made visible: the notice stays hidden until something shows it. A
    // juce::Label has no click callback, so this component listens to its mouse events.
    addChildComponent (updateNoticeLabel);
    updateNoticeLabel.addMouseListener (this, false);

    showButton (*this, padsButton, translate ("Pads"), true,
                translate ("Sample Pads: opens the pad window (creates the Sample Pad channel if it is missing)"));
    showButton (*this, playerButton, translate ("Player"), true);
    showButton (*this, duckingButton, translate ("Ducking"), true,
                translate ("Ducking: turns every Ducking effect on every channel on/off at once. Right-click to map a MIDI CC or note."));
    // The listener receives the mouse events in addition to the button, so an ordinary click still
    // runs onClick. The same holds for the key buttons below.
    duckingButton.addMouseListener (&duckingLearn, false);
    updateDuckingButton();

    showButton (*this, keyDownButton, "-", true,
                translate ("Key down: lowers every Transposer effect by one note (semitone). Right-click to map a MIDI CC, note or key."));
    showButton (*this, keyButton, translate ("Key 0"), false,
                translate ("The key of the Transposer effects (notes up or down). Click = back to 0. Add a Transposer in an INSERT slot first."));
    showButton (*this, keyUpButton, "+", true,
                translate ("Key up: raises every Transposer effect by one note (semitone). Right-click to map a MIDI CC, note or key."));
    keyUpButton.addMouseListener (&keyUpLearn, false);
    keyDownButton.addMouseListener (&keyDownLearn, false);
    updateKeyDisplay();

    const std::pair<RetroUi::TransportButton*, const char*> transport[] = {
        { &recordButton, "Record: while it is lit, the last 5 minutes of the chosen source (Master unless you chose another) are kept in memory. Right-click = choose the source. Stop shows what was recorded." },
        { &playButton, "Play the recording through the INPUT \"Player\" of a channel." },
        { &stopButton, "Stop: stops the playback. When nothing plays, it stops recording and shows the recording." },
        { &rewindButton, "Rewind 5 seconds" },
        { &forwardButton, "Forward 5 seconds" } };
    // The transport buttons draw their own glyphs, so they get a tooltip but no button text.
    for (const auto& [button, tip] : transport)
    {
        button->setTooltip (translate (tip));
        addAndMakeVisible (*button);
    }
    updateTransportButtons();

    // These two short captions are chosen here by language rather than looked up through
    // translate().
    const bool indonesian = uiLanguage.load() == 1;
    showButton (*this, addChannelButton, indonesian ? "Tbh" : "Add", true);
    showButton (*this, deleteChannelButton, indonesian ? "Hps" : "Del", true);

    // The text is translated first and its key names converted afterwards, because the lookup
    // needs the wording with Cmd exactly as written here.
    undoButton.setTooltip (toWindowsKeyNames (translate ("Undo (Cmd+Z)")));
    redoButton.setTooltip (toWindowsKeyNames (translate ("Redo (Shift+Cmd+Z)")));
    // Both start disabled, since a fresh toolbar has nothing to undo or redo yet.
    for (auto* b : { &undoButton, &redoButton })
    {
        b->setEnabled (false);
        addAndMakeVisible (*b);
    }

    showButton (*this, scenePrevButton, "<", true);
    showButton (*this, sceneNextButton, ">", true);
    addAndMakeVisible (sceneBox);
    // The box posts the opening of its list to the next turn of the message loop itself,
    // and drops it when the box is gone or its list is already open.

    showButton (*this, storeSceneButton, translate ("Store"), true,
                toWindowsKeyNames (translate ("Store current mixer into this scene and save the file (Cmd+S)")));
    showButton (*this, newSceneButton, translate ("New"), true,
                translate ("Create a new scene from the current mixer, after the active one"));
    showButton (*this, tapButton, "Tap", true, translate ("Tap tempo (shortcut: /)"));

    setUpLabel (bpmLabel, {}, juce::Justification::centred, juce::Font (12.0f));
    bpmLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    // A single click does nothing and a double click opens the editor. Losing the focus keeps what
    // was typed, which then arrives in bpmFieldChanged().
    bpmLabel.setEditable (false, true, false);
    addAndMakeVisible (bpmLabel);

    setUpLabel (statusLabel, translate ("No Device | --- kHz | --- samples | --- ms"), juce::Justification::centredLeft,
                juce::Font (12.0f));
    addAndMakeVisible (statusLabel);
    statusLabel.addMouseListener (this, false);

    addAndMakeVisible (cpuMeter);
    // The meter pulls its figures through these functions, and a change in whether its details are
    // shown is written to the settings at once.
    cpuMeter.snapshotSource = [this] { return buildCpuSnapshot(); };
    cpuMeter.resetCounters = [this] { resetCpuCounters(); };
    cpuMeter.onDetailsChanged = [this] (bool shown) { settings().write ("cpuDetails", shown); };

    setUpLabel (midiActivityLabel, "CC", juce::Justification::centred, boldFont (11.0f));
    addAndMakeVisible (midiActivityLabel);
}

//==============================================================================
void MainComponent::connectToolbarCallbacks()
{
    // The direct callbacks capture a plain `this`, as the widgets that hold them belong to this
    // component. Work posted to the message loop uses a SafePointer instead, because it can run
    // after the component is gone.
    fileButton.onClick = [this] { showFileMenu(); };
    editButton.onClick = [this] { showEditMenu(); };
    viewButton.onClick = [this] { showViewMenu(); };
    setupButton.onClick = [this] { showSetupMenu(); };
    helpButton.onClick = [this] { showHelpMenu(); };
    aboutButton.onClick = [this] { showAbout(); };
    syncIndicator.onClick = [this] { showSyncMenu(); };
    sampleRateIndicator.onClick = [this] { showSampleRateMenu(); };

    helpTipsButton.onClick = [this]
    {
        helpBalloonsEnabled() = ! helpBalloonsEnabled();
        applyHelpSettings (true);
    };

    padsButton.onClick = [this] { showSamplePads(); };
    playerButton.onClick = [this] { showRecorder(); };
    duckingButton.onClick = [this]
    {
        // Flips one shared switch and leaves the single effects' own settings alone; the button is
        // then redrawn to match.
        auto& ducking = beatClock::duckingEnabled();
        ducking.store (! ducking.load());
        updateDuckingButton();
    };

    keyDownButton.onClick = [this] { bumpTranspose (-1); };
    keyUpButton.onClick = [this] { bumpTranspose (1); };
    keyButton.onClick = [this]
    {
        // Syncing first enters newly linked effects in the known set. Without it, one added since
        // the last sync would still count as new, and a turn of its knob would be undone by the
        // next sync instead of moving the key.
        syncTransposeLink();
        currentKey = 0;
        forEachLinkedTransposer ([] (InsertEffect&, float, const std::function<void (float)>& set) { set (0.0f); });
        updateKeyDisplay();
    };

    recordButton.onClick = [this] { startRetroRecording(); };
    recordButton.onRightClick = [this] { showRetroSourceMenu(); };
    playButton.onClick = [this]
    {
        // Without a recording there is nothing to start, but the buttons are still brought up to
        // date.
        if (engine.retroPlayer.take != nullptr)
            engine.retroPlayer.play();
        updateTransportButtons();
    };
    stopButton.onClick = [this] { retroStop(); };
    rewindButton.onClick = [this] { movePlayerBy (-5.0); };
    forwardButton.onClick = [this] { movePlayerBy (5.0); };

    addChannelButton.onClick = [this] { showNewTrackWizard(); };
    deleteChannelButton.onClick = [this] { deleteSelectedChannel(); };
    stripContainer.emptyAreaCallback = [this] { showEmptyAreaMenu(); };
    stripContainer.lassoCallback = [this] (int fromX, int toX) { selectStripsInRange (stripContainer, fromX, toX); };

    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };

    scenePrevButton.onClick = [this] { recallScene (activeSceneIndex - 1); };
    sceneNextButton.onClick = [this] { recallScene (activeSceneIndex + 1); };
    storeSceneButton.onClick = [this] { showStoreSceneDialog(); };
    newSceneButton.onClick = [this] { newScene(); };
    scenePrevButton.addMouseListener (&sceneLearnClicker, false);
    sceneNextButton.addMouseListener (&sceneLearnClicker, false);
    // Listens to nested children as well, because a juce::ComboBox holds a label inside it that
    // can receive the mouse events.
    sceneBox.addMouseListener (this, true);

    sceneBox.onChange = [this] { sceneBoxChanged(); };
    // The last remaining scene can't be deleted, nor can the import entry. The callback gets only
    // a name, so that entry is recognised by its translated text, which must stay the same as the
    // one in the list.
    sceneBox.isDeletable = [this] (const juce::String& name)
    {
        return scenes.size() >= 2 && name != translate ("Import from other scene...");
    };

    // Makes a callback that runs the given action for a named scene on a later turn of the message
    // loop, after the scene box has finished its own handling. The name is turned into an index
    // only then, so a list that changed in between still gives the right position.
    const auto laterWithSceneNamed = [this] (void (MainComponent::*action) (int))
    {
        return [safe = juce::Component::SafePointer<MainComponent> (this), action] (const juce::String& name)
        {
            juce::MessageManager::callAsync ([safe, action, name]
            {
                if (safe == nullptr)
                    return;

                // The first scene with this name is used; if none has it any more, nothing
                // happens.
                for (size_t i = 0; i < safe->scenes.size(); ++i)
                    if (safe->scenes[i].name == name)
                    {
                        (safe.getComponent()->*action) ((int) i);
                        return;
                    }
            });
        };
    };
    sceneBox.onDelete = laterWithSceneNamed (&MainComponent::confirmDeleteScene);
    sceneBox.onRename = laterWithSceneNamed (&MainComponent::showRenameSceneDialog);
    // The box counts its entries from 1 and the scenes from 0, so a move from 3 to 1 becomes
    // moveScene (2, 0).
    sceneBox.onMove = [this] (int from, int to) { moveScene (from - 1, to - 1); };
    refreshSceneList();

    tapButton.onClick = [this] { tapTempo(); };
    bpmLabel.onTextChange = [this] { bpmFieldChanged(); };

    midiDeviceListConnection = MidiDeviceListPoll (midiPorts, [this] { refreshStripMidiInputBoxes(); });
}

//==============================================================================
void MainComponent::sceneBoxChanged()
{
    // Item ids are scene indices plus one, which leaves 0 for no selection.
    const int id = sceneBox.getSelectedId();
    const int activeId = activeSceneIndex + 1;

    // The import entry is a command, not a scene, so the box goes back to the active scene. Doing
    // that without a notification keeps this method from running again. The chooser opens on a
    // later turn of the message loop, once the box's change callback has returned.
    if (id == importSceneItemId)
    {
        sceneBox.setSelectedId (activeId, juce::dontSendNotification);
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (safe != nullptr)
                safe->chooseSceneToImportFrom();
        });
        return;
    }

    // Choosing the active scene again does not recall it, so unsaved mixer changes aren't replaced
    // by accident. Id 3 recalls scene index 2.
    if (id > 0 && id != activeId)
        recallScene (id - 1);
}

void MainComponent::bpmFieldChanged()
{
    // Everything but digits and separators is dropped and a decimal comma becomes a point, so
    // "120,5 BPM" reads as 120.5. A minus sign is dropped too.
    const auto typed = bpmLabel.getText().retainCharacters ("0123456789.,").replaceCharacter (',', '.');

    // A digit is required because a lone separator would otherwise be read as a tempo of 0.
    if (typed.containsAnyOf ("0123456789"))
    {
        setTempo (typed.getDoubleValue(), true);
        return;
    }

    // Nothing usable was typed, so the present tempo, held within its limits, is stored again and
    // the label is rewritten from it.
    const float tempo = juce::jlimit (beatClock::minTempo, beatClock::maxTempo, beatClock::globalTempo().load());
    mixerTempoBpm = tempo;
    beatClock::globalTempo().store (tempo);
    beatClock::tempoSource().store (0);
    updateTempoDisplay (tempo, false);
}

// Moves the playing position by some seconds and stops at either end of the recording. At 44100 Hz
// and frame 88200 (2 s), a step of -5 s aims at -3 s and lands on frame 0.
void MainComponent::movePlayerBy (double seconds)
{
    auto& player = engine.retroPlayer;
    const auto take = player.take;
    if (take == nullptr)
        return;

    const double rate = take->sampleRate;
    const int length = take->buffer.getNumSamples();
    // A rate of zero would divide by zero; it gives position 0 and so a target of 0.
    const double now = rate > 0.0 ? player.positionFrames.load() / rate : 0.0;
    const double target = (now + seconds) * rate;
    // The last valid frame is length - 1. Recordings of fewer than two frames go straight to 0,
    // which also keeps the upper limit from falling below the lower one when the buffer is empty.
    const int frame = length < 2 ? 0 : (int) juce::jlimit (0.0, (double) (length - 1), target);

    // The position is written along with the request, so a second quick click can count from the
    // new place without waiting for the player to take up the seek.
    player.seekRequest.store (frame);
    player.positionFrames.store (frame);
}

} // namespace ondrel
