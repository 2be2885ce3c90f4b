// The pad editor itself: its controls and their actions, the fixed layout, the texts of
// the current pad, the MIDI In and record source lists, recording into the current pad,
// the More menu and the 33 ms timer.

#include "pads/views/PadPanel.h"

#include "core/Translation.h"
#include "engine/MidiInputPorts.h"
#include "pads/views/PadDock.h"
#include "ui/KeyText.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

#include <cmath>

namespace ondrel
{
namespace
{
// The ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
enum PanelMoreItem
{
    loadKitPanelItem = 1,
    saveKitPanelItem = 2,
    selectAllPanelItem = 3,
    openingSizePanelItem = 4
};

constexpr juce::uint32 panelGreyText = 0xff909098, panelLightText = 0xffd8d8dc, panelToggleOn = 0xff5072a0;

using PanelTap = SamplePads::RecordingTap;

// The border is removed so that the text starts exactly at the bounds given in resized, and clicks
// pass through to whatever lies behind the label.
void setUpPanelLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}

// The button flips its own state before onClick runs, so the click handlers read the new state
// from getToggleState.
void setUpPanelToggle (juce::TextButton& button, const juce::String& text, juce::uint32 onColour)
{
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
}

// Three digits still allow 999; fieldNumber clamps the value on commit. An empty field stands for
// "no number" and shows the dash.
void setUpPanelField (juce::TextEditor& field, const juce::String& title)
{
    field.setTitle (title);
    field.setInputRestrictions (3, "0123456789");
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2e));
    field.setTextToShowWhenEmpty ("-", juce::Colour (panelGreyText));
}

// Reports an edit to whoever listens to the bank. The handlers call it after they have written the
// new value, so the listener reads the current state.
void changedBank (SamplePads& bank)
{
    if (bank.onChange)
        bank.onChange();
}
} // namespace

//==============================================================================
PadPanel::PadPanel (SamplePads& m)
    : midiInputs (&MidiInputPorts::system()),
      isKeyDown ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }),
      model (m),
      actions (m, *this),
      stopButton (PadIconButton::stop, translate ("Stop all pads"), {}),
      undoButton (PadIconButton::undo, translate ("Undo"), {}),
      redoButton (PadIconButton::redo, translate ("Redo"), {}),
      listButton (PadIconButton::list, translate ("Show as a listing"),
                  translate ("Shows the Sample Pads in this window as a listing; the grid icon there brings the pads back")),
      pinButton (PadIconButton::pin, translate ("Pin to the mixer"),
                 translate ("Moves the Sample Pads to the right of the master channel as a listing")),
      moreButton (PadIconButton::more, translate ("More"),
                  translate ("Load or save a pad kit, select all pads, back to the opening size of the window")),
      waveEdit (m)
{
    setTitle (translate ("Sample Pads"));
    setWantsKeyboardFocus (true);

    // The children and the cells must exist before setSize below, because resized dereferences
    // every cell.
    buildHeader();
    buildLowerArea();
    buildCells();

    masterKnob.setValue (model.masterGainDb);
    updateMasterLabel();

    // The item id is the channel plus 1, since a combo box keeps id 0 for "nothing selected": id 1
    // is All (channel 0) and id 11 is channel 10.
    channelBox.addItem (translate ("All"), 1);
    for (int ch = 1; ch <= 16; ++ch)
        channelBox.addItem (juce::String (ch), ch + 1);
    channelBox.setSelectedId (model.midiChannel + 1, juce::dontSendNotification);
    refreshMidiPorts();

    // The bank's values are shown without notification, so opening the panel does not run the
    // click handlers.
    velButton.setToggleState (model.velocity.load(), juce::dontSendNotification);
    normButton.setToggleState (model.normalize.load(), juce::dontSendNotification);

    // Item id 1 is choke group 0, shown as a dash; group 8 has id 9.
    chokeBox.addItem ("-", 1);
    for (int group = 1; group <= 8; ++group)
        chokeBox.addItem (juce::String (group), group + 1);

    actions.onRefresh = [this] { refresh(); };

    setSize (panelWidth, panelHeight);
    selectPad (0, {});
    refresh();
    helpTextsChanged();
    // Started last, so the first tick finds the panel fully set up.
    startTimer (timerMillis);
}

PadPanel::~PadPanel()
{
    stopTimer();
}

void PadPanel::buildHeader()
{
    setUpPanelLabel (titleLabel, translate ("SAMPLE PADS"), juce::Font (13.0f, juce::Font::bold), panelLightText);
    setUpPanelLabel (masterCaption, translate ("Master"), juce::Font (11.0f), panelGreyText);
    masterCaption.setJustificationType (juce::Justification::centredRight);
    setUpPanelLabel (midiInLabel, translate ("MIDI In"), juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (channelLabel, "Ch", juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (infoLabel, {}, juce::Font (11.0f), panelGreyText);
    infoLabel.setJustificationType (juce::Justification::centredRight);
    setUpPanelLabel (masterValueLabel, {}, juce::Font (11.0f), panelLightText);

    // This only raises a request flag in the bank; nothing is stopped here.
    stopButton.onClick = [this] { model.stopAllRequest.store (true); };
    // The hook is looked up at each click and may be unset, in which case the button does nothing.
    // False asks for undo, true for redo.
    undoButton.onClick = [] { if (undoRedoHook()) undoRedoHook() (false); };
    redoButton.onClick = [] { if (undoRedoHook()) undoRedoHook() (true); };
    listButton.onClick = [this] { if (onShowListing) onShowListing(); };
    pinButton.onClick = [this] { if (onPin) onPin(); };
    moreButton.onClick = [this] { showMoreMenu(); };

    setUpPanelToggle (velButton, translate ("Vel"), panelToggleOn);
    setUpPanelToggle (normButton, translate ("Norm"), panelToggleOn);
    velButton.onClick = [this]
    {
        model.velocity.store (velButton.getToggleState());
        changedBank (model);
    };
    normButton.onClick = [this]
    {
        model.normalize.store (normButton.getToggleState());
        changedBank (model);
    };

    midiPortBox.setTitle (translate ("MIDI In"));
    // Id 1 is "All ports" and device n has id n + 2. Id 4 gives n = 2, the third identifier; id 1
    // gives -1, which is out of range and stores "*".
    midiPortBox.onChange = [this]
    {
        const auto n = midiPortBox.getSelectedId() - 2;
        model.midiPort = juce::isPositiveAndBelow (n, portIdentifiers.size()) ? portIdentifiers[n] : juce::String ("*");
        changedBank (model);
    };
    channelBox.setTitle (translate ("MIDI channel"));
    channelBox.onChange = [this]
    {
        // Id 0 means that nothing is selected, and the channel then stays as it was.
        if (channelBox.getSelectedId() > 0)
            model.midiChannel = channelBox.getSelectedId() - 1;
        changedBank (model);
    };

    masterKnob.setTitle (translate ("Sample Pads master volume"));
    masterKnob.setTooltip (translate ("Master volume of the Sample Pads (all pads together). Double-click = 0 dB."));
    masterKnob.onValueChange = [this] (float value)
    {
        // Set while tick copies the bank's gain into the knob. Without this check the copy would
        // be written back and reported as an edit by the user.
        if (syncingMaster)
            return;
        model.setMasterGain (value);
        updateMasterLabel();
        changedBank (model);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &masterCaption, &stopButton, &velButton, &normButton,
                                                             &midiInLabel, &midiPortBox, &channelLabel, &channelBox, &infoLabel,
                                                             &undoButton, &redoButton, &masterKnob, &masterValueLabel, &listButton,
                                                             &pinButton, &moreButton })
        addAndMakeVisible (*c);
}

void PadPanel::buildLowerArea()
{
    setUpPanelLabel (padNameLabel, {}, juce::Font (13.0f, juce::Font::bold), panelLightText);
    setUpPanelLabel (sampleInfoLabel, {}, juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (chokeLabel, translate ("Choke"), juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (noteLabel, translate ("MIDI Note"), juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (ccLabel, "CC", juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (keyLabel, translate ("Key"), juce::Font (11.0f), panelGreyText);
    setUpPanelLabel (recTimeLabel, {}, juce::Font (11.0f), panelGreyText);

    chokeBox.setTitle (translate ("Choke"));
    // The id is the group plus 1, so id 4 stores group 3. With nothing selected the result would
    // be -1, and the limit turns it into 0, no group.
    chokeBox.onChange = [this]
    {
        model.pads[(size_t) currentPad].choke.store (juce::jlimit (0, 8, chokeBox.getSelectedId() - 1));
        changedBank (model);
        cells[(size_t) currentPad]->repaint();
    };

    renameButton.setButtonText (translate ("Rename"));
    renameButton.onClick = [this] { renameSample (currentPad); };
    playButton.setButtonText (translate ("Play"));
    playButton.onClick = [this] { model.pads[(size_t) currentPad].trigger.store (1.0f); };
    clearButton.setButtonText (translate ("Clear"));
    clearButton.onClick = [this]
    {
        model.clearPad (currentPad);
        // Clearing affects the name, the waveform and the number fields alike, so the whole panel
        // is read again.
        refresh();
    };

    // Moving the start or end of the sample changes the play time in the info line.
    waveEdit.onChange = [this] { updateTexts(); };

    setUpPanelField (noteField, translate ("MIDI Note"));
    // Giving up the focus can run onLeaving and so a second commit. That one finds the number
    // already stored and returns without reporting another change.
    noteField.onReturnKey = [this]
    {
        commitNote();
        noteField.giveAwayKeyboardFocus();
    };
    noteField.onLeaving = [this] { commitNote(); };
    setUpPanelField (ccField, "CC");
    ccField.onReturnKey = [this]
    {
        commitCc();
        ccField.giveAwayKeyboardFocus();
    };
    ccField.onLeaving = [this] { commitCc(); };

    setUpPanelToggle (learnButton, translate ("Learn"), panelToggleOn);
    learnButton.onClick = [this]
    {
        // The bank holds the index of the pad that waits for a MIDI message, or -1 for none.
        // finishMidiLearn watches for the return to a negative value.
        model.learnPad.store (learnButton.getToggleState() ? currentPad : -1);
        updateTexts();
    };

    setUpPanelToggle (keyCaptureButton, "-", panelToggleOn);
    keyCaptureButton.setTitle (translate ("Key"));
    keyCaptureButton.onClick = [this]
    {
        if (keyCaptureButton.getToggleState())
            takeFocus();
        updateTexts();
    };

    recSourceBox.setTitle (translate ("Record source"));
    recSourceBox.setTextWhenNothingSelected (translate ("Record source..."));
    recSourceBox.onChange = [this]
    {
        // The choice is kept as the item id, which is the source code plus 1; recClicked takes the
        // 1 off again. A box without a selection leaves the last choice alone.
        if (recSourceBox.getSelectedId() > 0)
            model.recordSourceChoice = recSourceBox.getSelectedId();
    };
    setUpPanelToggle (recButton, translate ("Rec"), 0xffe04040);
    recButton.onClick = [this] { recClicked(); };

    for (auto* c : std::initializer_list<juce::Component*> { &padNameLabel, &sampleInfoLabel, &chokeLabel, &chokeBox, &renameButton,
                                                             &playButton, &clearButton, &waveEdit, &noteLabel, &noteField,
                                                             &ccLabel, &ccField, &learnButton, &keyLabel, &keyCaptureButton,
                                                             &recSourceBox, &recButton, &recTimeLabel })
        addAndMakeVisible (*c);
}

void PadPanel::buildCells()
{
    // Each cell gets its index once and hands it back in its callbacks, so the panel can act on a
    // pad that is not the current one. The callbacks capture the panel, which owns the cells.
    for (int i = 0; i < SamplePads::numPads; ++i)
    {
        auto cell = std::make_unique<PadCell> (model, i);
        cell->onSelect = [this] (int pad, juce::ModifierKeys mods) { selectPad (pad, mods); };
        cell->onGainDelta = [this] (int pad, float delta) { moveSelectedGains (pad, delta); };
        cell->onGainReset = [this] (int pad) { resetSelectedGains (pad); };
        cell->onRename = [this] (int pad) { renameSample (pad); };
        cell->onMidiLearn = [this] (int pad) { startMidiLearn (pad); };
        cell->onKeyLearn = [this] (int pad) { startKeyLearn (pad); };
        cell->onClearKey = [this] (int pad)
        {
            // Key 0 means that the pad has no key; the refresh then shows the dash on the key
            // button.
            model.setPadKey (pad, 0);
            refresh();
        };
        cell->onFilesDropped = [this] (int pad, const juce::Array<juce::File>& files) { loadFilesIntoPads (pad, files); };
        // While the drag moves, only the pad under the pointer matters; the dragged pad is used at
        // the drop.
        cell->onDragMove = [this] (int, juce::Point<int> at) { setDropTarget (padIndexAt (at)); };
        cell->onDragEnd = [this] (int pad, juce::Point<int> at) { dropDraggedPad (pad, at); };
        cell->onEdited = [this] (int) { updateTexts(); };
        addAndMakeVisible (*cell);
        cells[(size_t) i] = std::move (cell);
    }
}

//==============================================================================
void PadPanel::paint (juce::Graphics& g)
{
    // The header strip is 44 high with its dividing line in the last pixel row. At the laid-out
    // height of 730 the lower line falls at y 514, just above the pad name at 520.
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff2c2c30));
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRect (0, 0, w, 44);
    g.setColour (juce::Colour (0xff151517));
    g.fillRect (0, 43, w, 1);
    g.fillRect (0, h - 216, w, 1);
}

void PadPanel::resized()
{
    // The panel is always laid out at 728 x 730; the pad window scales it as a whole.
    stopButton.setBounds (10, 8, 30, 28);
    velButton.setBounds (44, 9, 44, 26);
    normButton.setBounds (92, 9, 50, 26);
    midiInLabel.setBounds (156, 0, 46, 44);
    midiPortBox.setBounds (202, 9, 112, 26);
    channelLabel.setBounds (322, 0, 22, 44);
    channelBox.setBounds (344, 9, 52, 26);
    infoLabel.setBounds (404, 0, 56, 44);
    undoButton.setBounds (466, 8, 30, 28);
    redoButton.setBounds (496, 8, 30, 28);
    masterKnob.setBounds (538, 11, 22, 22);
    masterValueLabel.setBounds (562, 0, 56, 44);
    listButton.setBounds (628, 8, 30, 28);
    pinButton.setBounds (658, 8, 30, 28);
    moreButton.setBounds (688, 8, 30, 28);

    // Four columns at a step of 180 and rows at a step of 116. Cell 5 is column 1, row 1, and sits
    // at (188, 156). The last column ends at 8 + 540 + 172 = 720, which leaves the same margin of
    // 8 on the right.
    for (int i = 0; i < SamplePads::numPads; ++i)
        cells[(size_t) i]->setBounds (8 + 180 * (i % 4), 40 + 116 * (i / 4), 172, 108);

    padNameLabel.setBounds (8, 520, 200, 26);
    sampleInfoLabel.setBounds (208, 520, 200, 26);
    chokeLabel.setBounds (408, 520, 40, 26);
    chokeBox.setBounds (448, 522, 70, 22);
    renameButton.setBounds (518, 520, 70, 26);
    playButton.setBounds (594, 520, 60, 26);
    clearButton.setBounds (660, 520, 60, 26);
    waveEdit.setBounds (8, 546, 712, 146);
    noteLabel.setBounds (8, 698, 66, 28);
    noteField.setBounds (74, 700, 44, 24);
    ccLabel.setBounds (124, 698, 24, 28);
    ccField.setBounds (148, 700, 44, 24);
    learnButton.setBounds (200, 700, 56, 24);
    keyLabel.setBounds (266, 698, 28, 28);
    // The key button takes the free slot between "Key" and the record source list.
    keyCaptureButton.setBounds (298, 700, 148, 24);
    recSourceBox.setBounds (452, 700, 150, 24);
    recButton.setBounds (608, 698, 56, 28);
    recTimeLabel.setBounds (664, 698, 56, 28);

    // Both labels remain children of the panel but take no room in this layout.
    titleLabel.setBounds ({});
    masterCaption.setBounds ({});
}

//==============================================================================
void PadPanel::helpTextsChanged()
{
    stopButton.setTexts (translate ("Stop all pads"), helpText ("h.pad.stop"));
    // setTexts writes the help text into both description and tooltip, so the description with the
    // shortcut has to be set after it. In the other order it would be overwritten.
    undoButton.setTexts (translate ("Undo"), helpText ("h.pad.undo"));
    undoButton.setDescription (keyModifierText (translate ("Undo (Cmd+Z)")));
    redoButton.setTexts (translate ("Redo"), helpText ("h.pad.redo"));
    redoButton.setDescription (keyModifierText (translate ("Redo (Shift+Cmd+Z)")));

    velButton.setTooltip (helpText ("h.pad.vel"));
    normButton.setTooltip (helpText ("h.pad.norm"));
    midiPortBox.setTooltip (helpText ("h.pad.midiPort"));
    channelBox.setTooltip (helpText ("h.pad.midiCh"));
    keyCaptureButton.setTooltip (helpText ("h.pad.key"));
    recSourceBox.setTooltip (helpText ("h.pad.recSource"));
    recButton.setTooltip (helpText ("h.pad.rec"));
    chokeBox.setTooltip (helpText ("h.pad.choke"));
    renameButton.setTooltip (helpText ("h.pad.rename"));
    clearButton.setTooltip (helpText ("h.pad.clear"));
    noteLabel.setTooltip (helpText ("h.pad.note"));
    noteField.setTooltip (helpText ("h.pad.note"));
    ccLabel.setTooltip (helpText ("h.pad.cc"));
    ccField.setTooltip (helpText ("h.pad.cc"));
    learnButton.setTooltip (helpText ("h.pad.learn"));
    playButton.setTooltip (helpText ("h.pad.play"));
    waveEdit.setTooltip (helpText ("h.pad.wave"));
    for (auto& cell : cells)
        cell->knob.setTooltip (helpText ("h.pad.gain"));
}

//==============================================================================
void PadPanel::refresh()
{
    // Copies the bank into the controls and never the other way: toggles and lists are set without
    // notification, so a refresh is not reported as an edit. updateTexts comes last and fills in
    // what depends on the current pad.
    for (auto& cell : cells)
        cell->syncGain();

    velButton.setToggleState (model.velocity.load(), juce::dontSendNotification);
    normButton.setToggleState (model.normalize.load(), juce::dontSendNotification);
    channelBox.setSelectedId (model.midiChannel + 1, juce::dontSendNotification);
    selectMidiPortItem();
    waveEdit.setPad (currentPad);
    updateTexts();
}

juce::String PadPanel::sampleInfoText() const
{
    const auto& p = model.pads[(size_t) currentPad];
    const auto* s = p.sample.load();
    // An empty pad, or a sample without a usable rate, gives an empty line; this also keeps the
    // division below from dividing by zero.
    if (s == nullptr || s->sampleRate <= 0.0)
        return {};

    const auto total = s->length / s->sampleRate;
    // Start and end are fractions of the sample. With 96000 frames at 48000 Hz the total is 2.00
    // s, and a range from 0.25 to 0.75 plays 1.00 s.
    const auto played = (double) (p.end.load() - p.start.load()) * total;
    return translate ("{1} s   {2} Hz   play {3} s",
                      juce::String (total, 2),
                      juce::String (juce::roundToInt (s->sampleRate)),
                      juce::String (played, 2));
}

void PadPanel::updateTexts()
{
    const auto& p = model.pads[(size_t) currentPad];

    const auto number = juce::String (currentPad + 1);
    padNameLabel.setText (p.name.isNotEmpty() ? translate ("Pad {1}  -  {2}", number, p.name) : translate ("Pad {1}", number),
                          juce::dontSendNotification);
    sampleInfoLabel.setText (sampleInfoText(), juce::dontSendNotification);

    // The key prompt takes precedence over the MIDI prompt, and the hint about the selection
    // appears only when neither is waiting.
    if (isKeyCaptureOn())
        infoLabel.setText (translate ("Press a computer key (Backspace = clear, Esc = cancel)"), juce::dontSendNotification);
    else if (isMidiLearnOn())
        infoLabel.setText (translate ("Play a MIDI note or move a controller"), juce::dontSendNotification);
    else
        infoLabel.setText (selectionHint(), juce::dontSendNotification);

    keyCaptureButton.setButtonText (isKeyCaptureOn() ? translate ("Press key...")
                                    : p.key != 0     ? keyPressText (juce::KeyPress (p.key))
                                                     : juce::String ("-"));

    // A field being edited keeps its text, and the pad it was shown for.
    if (! noteField.hasKeyboardFocus (true))
    {
        // A negative number means none and leaves the field empty, so its dash shows. The pad is
        // remembered along with the text, because commitField writes to that pad.
        const auto note = p.midiNote.load();
        noteField.setText (note >= 0 ? juce::String (note) : juce::String(), juce::dontSendNotification);
        noteFieldPad = currentPad;
    }
    if (! ccField.hasKeyboardFocus (true))
    {
        const auto cc = p.cc.load();
        ccField.setText (cc >= 0 ? juce::String (cc) : juce::String(), juce::dontSendNotification);
        ccFieldPad = currentPad;
    }

    // Group 0 selects id 1, the dash. Without notification, as the handler would store the value
    // again and report a change.
    chokeBox.setSelectedId (p.choke.load() + 1, juce::dontSendNotification);
    waveEdit.repaint();
}

void PadPanel::updateMasterLabel()
{
    masterValueLabel.setText (PadDock::masterGainText (model.masterGainDb), juce::dontSendNotification);
}

// Turns the typed text into a stored number: empty gives -1 for none, "64" gives 64, and "200" is
// limited to 127.
int PadPanel::fieldNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() ? -1 : juce::jlimit (0, 127, trimmed.getIntValue());
}

void PadPanel::commitNote()
{
    commitField (noteField, true);
}

void PadPanel::commitCc()
{
    commitField (ccField, false);
}

void PadPanel::commitField (juce::TextEditor& field, bool note)
{
    // The target is the pad whose number the field was showing, not the current one. If pad 3 is
    // being edited and a click selects pad 5, the focus is lost late, and the number still goes to
    // pad 3.
    const auto pad = note ? noteFieldPad : ccFieldPad;
    auto& number = note ? model.pads[(size_t) pad].midiNote : model.pads[(size_t) pad].cc;
    const auto typed = fieldNumber (field.getText());
    // Leaving a field without a change must not report an edit.
    if (number.load() == typed)
        return;
    number.store (typed);
    changedBank (model);
    cells[(size_t) pad]->repaint();
}

void PadPanel::renameSample (int pad)
{
    actions.renameSample (pad);
}

//==============================================================================
void PadPanel::refreshMidiPorts()
{
    // Without a port source the list shrinks to "All ports".
    const auto devices = midiInputs != nullptr ? midiInputs->availableInputs() : juce::Array<juce::MidiDeviceInfo>();

    // The signature is never empty, so the first call always fills the list.
    juce::String signature ("ports|");
    for (const auto& device : devices)
        signature << device.identifier << "|";
    // An open popup postpones the rebuild, since its items would change under the pointer. The
    // signature isn't stored then, so a later call finds the difference again.
    if (signature == portSignature || midiPortBox.isPopupActive())
        return;

    portSignature = signature;
    portIdentifiers.clear();
    midiPortBox.clear (juce::dontSendNotification);

    const auto allPorts = translate ("All ports");
    if (allPorts.isNotEmpty())
        midiPortBox.addItem (allPorts, 1);
    for (int n = 0; n < devices.size(); ++n)
    {
        // Nameless devices are recorded here but get no item, because a combo box item needs a
        // text. The index n therefore matches id 2 + n for each listed device.
        portIdentifiers.add (devices.getReference (n).identifier);
        if (devices.getReference (n).name.isNotEmpty())
            midiPortBox.addItem (devices.getReference (n).name, 2 + n);
    }

    // Clearing the box dropped its selection, so it is restored from the bank.
    selectMidiPortItem();
}

void PadPanel::selectMidiPortItem()
{
    // A device that is gone shows "All ports"; the bank keeps its identifier until the user chooses.
    const auto n = portIdentifiers.indexOf (model.midiPort);
    // The second test covers a device that is present but has no item because its name is empty.
    // The "*" for all ports is not among the identifiers and leads to id 1 as well.
    const auto id = n >= 0 && midiPortBox.indexOfItemId (2 + n) >= 0 ? 2 + n : 1;
    midiPortBox.setSelectedId (id, juce::dontSendNotification);
}

void PadPanel::refreshRecordSources()
{
    if (! model.recordSourceProvider || recSourceBox.isPopupActive())
        return;

    // The list stays as it is during a take, so the source being recorded remains visible in the
    // box.
    const auto state = model.recordingTap.state.load (std::memory_order_acquire);
    if (state == PanelTap::recording || state == PanelTap::stopAsked)
        return;

    const auto sources = model.recordSourceProvider();
    juce::String signature;
    // A source with code 3 named "In" adds "3:In|". An unchanged signature leaves the box alone,
    // which spares a rebuild at each list refresh.
    for (const auto& source : sources)
        signature << source.code << ":" << source.name << "|";
    if (signature == sourceSignature)
        return;

    sourceSignature = signature;
    // Read before the box is cleared. If nothing is selected yet, the bank's last choice is used;
    // both are item ids, so they can be exchanged.
    const auto kept = recSourceBox.getSelectedId() > 0 ? recSourceBox.getSelectedId() : model.recordSourceChoice;
    recSourceBox.clear (juce::dontSendNotification);
    // Code -1 would become id 0, which a combo box reserves for "no selection", and an item
    // without a text is not allowed.
    for (const auto& source : sources)
        if (source.name.isNotEmpty() && source.code != -1)
        {
            recSourceBox.addItem (source.name, source.code + 1);
            recSourceBox.setItemEnabled (source.code + 1, source.enabled);
        }
    // If the kept source is no longer listed, the box shows its placeholder. Nothing is sent, so
    // the bank's choice survives and is selected again once the source returns.
    recSourceBox.setSelectedId (kept, juce::dontSendNotification);
}

//==============================================================================
void PadPanel::recClicked()
{
    // The state has already flipped, so "on" here means that the user asks for a new take.
    if (recButton.getToggleState())
    {
        const auto id = recSourceBox.getSelectedId();
        // Without a source, or when the bank refuses to start, the button goes back to off;
        // otherwise it would claim a recording that isn't running.
        if (id <= 0 || ! model.startRecording (currentPad, id - 1))
            recButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // Off while recording asks the audio side to end the take; the timer collects it.
    model.stopRecording();
}

// Called on each tick to mirror the state of the recording tap: it shows the running time,
// collects a finished take, and puts the button back when no take is left.
void PadPanel::followRecording()
{
    auto& tap = model.recordingTap;
    const auto state = tap.state.load (std::memory_order_acquire);
    if (state == PanelTap::recording || state == PanelTap::stopAsked)
    {
        // Frames written so far divided by the rate: 72000 at 48000 gives "1.5 s". A rate that
        // isn't set shows 0.0.
        const auto seconds = tap.rate > 0.0 ? tap.writePosition.load (std::memory_order_relaxed) / tap.rate : 0.0;
        recTimeLabel.setText (juce::String (seconds, 1) + " s", juce::dontSendNotification);
    }
    else if (state == PanelTap::finished)
    {
        // The controls are reset before the take is collected, so they are already idle if an
        // error message follows.
        recButton.setToggleState (false, juce::dontSendNotification);
        recTimeLabel.setText ({}, juce::dontSendNotification);

        // A result of 0 or more is the pad that received the take, which then becomes the current
        // one; a negative result means failure. The current pad may have changed during recording,
        // hence the pad from the result.
        const auto pad = model.finishRecording();
        if (pad >= 0)
        {
            refresh();
            selectPad (pad, {});
        }
        else
        {
            actions.tellRecordingError();
        }
    }
    else if (recButton.getToggleState())
    {
        // Another view collected the take.
        recButton.setToggleState (false, juce::dontSendNotification);
        recTimeLabel.setText ({}, juce::dontSendNotification);
    }
}

// Copies the playing state and level of every pad into its cell, with a slow fall, and repaints
// only the cells that look different.
void PadPanel::followLevels()
{
    for (int i = 0; i < SamplePads::numPads; ++i)
    {
        const auto& p = model.pads[(size_t) i];
        auto& cell = *cells[(size_t) i];
        auto& smoothed = smoothedLevels[(size_t) i];

        // A raised trigger already counts as sounding, so the cell reacts even before the pad
        // reports that it plays.
        const bool sounding = p.playing.load (std::memory_order_relaxed) || p.trigger.load (std::memory_order_relaxed) > 0.0f;
        // Rises at once and falls by 15 percent per tick. From 1.0 it needs 39 ticks to get below
        // 0.002, about 1.3 s at 33 ms.
        smoothed = std::max (smoothed * 0.85f, p.level.load (std::memory_order_relaxed));

        // The comparison is with the level last painted, so small steps add up until they pass
        // 0.01. The 0.002 test catches the end of the fall: going from 0.008 to 0.0019 is a small
        // step, yet it must still be painted as silence.
        if (sounding == cell.playing && (cell.level < 0.002f) == (smoothed < 0.002f) && std::abs (cell.level - smoothed) <= 0.01f)
            continue;

        cell.playing = sounding;
        cell.level = smoothed < 0.002f ? 0.0f : smoothed;
        cell.repaint();
    }
}

void PadPanel::finishMidiLearn()
{
    // Learning is over when the button is still on but the bank no longer names a waiting pad.
    // Switching the button off by hand doesn't come this far, as the button is then off too.
    if (! isMidiLearnOn() || model.learnPad.load() >= 0)
        return;

    learnButton.setToggleState (false, juce::dontSendNotification);
    // The learned number is already in the bank at this point; it only has to be reported and
    // shown.
    changedBank (model);
    updateTexts();
    // All cells are repainted, because the pad that learned need not be the current one.
    for (auto& cell : cells)
        cell->repaint();
}

void PadPanel::timerCallback()
{
    tick();
}

// The periodic work on the message thread. It picks up what changed in the bank without a call to
// the panel: gains, ports, sources, the recording, levels and a finished MIDI learn.
void PadPanel::tick()
{
    // Retired samples are released here, at every tick, whether or not anything is playing.
    model.releaseRetiredSamples();

    for (auto& cell : cells)
        cell->syncGainIfMoved();

    // The tolerance of 0.05 dB ignores rounding in the knob, which would otherwise be set again on
    // each tick.
    if (std::abs (masterKnob.getValue() - model.masterGainDb) > 0.05f)
    {
        {
            // The setter restores the flag at the end of this inner block, before the label is
            // updated.
            const juce::ScopedValueSetter<bool> syncing (syncingMaster, true);
            masterKnob.setValue (model.masterGainDb);
        }
        updateMasterLabel();
    }

    // Listing devices and sources is needed less often than the level display, so it runs only on
    // every ticksPerListRefresh-th tick.
    if (++tickCount >= ticksPerListRefresh)
    {
        tickCount = 0;
        refreshMidiPorts();
        refreshRecordSources();
    }

    followRecording();
    followLevels();
    finishMidiLearn();
}

//==============================================================================
juce::PopupMenu PadPanel::buildMoreMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (loadKitPanelItem, translate ("Load kit..."));
    menu.addItem (saveKitPanelItem, translate ("Save kit..."));
    menu.addSeparator();
    menu.addItem (selectAllPanelItem, translate ("Select all pads"));
    menu.addItem (openingSizePanelItem, translate ("Back to the opening size"));
    return menu;
}

void PadPanel::showMoreMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (&moreButton).withStandardItemHeight (beginBigMenu());
    // The menu is asynchronous and the panel may be gone by the time it is answered, hence the
    // safe pointer. A result of 0 is a dismissed menu.
    buildMoreMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<PadPanel> (this)] (int result)
    {
        if (safe != nullptr && result > 0)
            safe->runMoreItem (result);
    });
}

void PadPanel::runMoreItem (int itemId)
{
    // Takes the ids from buildMoreMenu; an item added there needs its case here, since an unknown
    // id is ignored.
    switch (itemId)
    {
        case loadKitPanelItem: loadKit(); break;
        case saveKitPanelItem: saveKit(); break;
        case selectAllPanelItem: selectAll(); break;
        case openingSizePanelItem:
            // The panel can't resize its window itself, so it passes the wish on to the handler,
            // if one is set.
            if (onOpeningSize)
                onOpeningSize();
            break;
        default: break;
    }
}

void PadPanel::loadKit()
{
    actions.loadKit();
}

void PadPanel::saveKit()
{
    actions.saveKit();
}

} // namespace ondrel
