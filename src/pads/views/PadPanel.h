#pragma once

#include "core/HelpTexts.h"
#include "pads/SamplePads.h"
#include "pads/views/PadActions.h"
#include "pads/views/PadCell.h"
#include "pads/views/PadIconButton.h"
#include "pads/views/WaveEdit.h"
#include "strip/widgets/SendLevelKnob.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

namespace ondrel
{

class MidiInputPorts;

//==============================================================================
/**
    The full editor of the sixteen sample pads, laid out at 728 x 730 (the pad window
    scales it): a header with Vel, Norm, the MIDI In port and channel, undo and redo, the
    master volume, stop all, pin, listing and More; the four by four grid of PadCells; and
    a lower area for the current pad (name, sample, choke group, rename, play, clear, the
    trim strip, MIDI note and CC, MIDI learn, its computer key, the record source and Rec).

    Several pads can be selected (click, Ctrl, Shift); a selected pad's knob moves the
    gains of all selected pads. A pad dragged onto another swaps with it, sample files
    dropped on a cell or the panel fill pads, computer keys play the pads that have them,
    and key capture and MIDI learn give the current pad a key, a note or a controller.

    The panel owns no pad data: it reads the bank and writes single fields and the bank's
    operations, then calls the bank's onChange. One 33 ms timer polls what the audio and
    MIDI threads write (levels, playing, recording, learn). Message thread.
*/
class PadPanel : public juce::Component,
                 public juce::FileDragAndDropTarget,
                 public OndrelHelp::Listener,
                 private juce::Timer
{
public:
    /** A text field that tells `onLeaving` at the moment it loses the keyboard focus (a
        TextEditor's own onFocusLost comes later, as a posted message). */
    class NumberField final : public juce::TextEditor
    {
    public:
        std::function<void()> onLeaving;

        void focusLost (FocusChangeType cause) override
        {
            if (onLeaving)
                onLeaving();
            juce::TextEditor::focusLost (cause);
        }
    };

    explicit PadPanel (SamplePads& model);
    ~PadPanel() override;

    static constexpr int panelWidth = 728, panelHeight = 730;
    static constexpr int timerMillis = 33, ticksPerListRefresh = 30;

    /** Set by the pad window; each runs only when set. */
    std::function<void()> onPin, onOpeningSize, onShowListing;

    //==============================================================================
    // Selection and input.

    /** Ctrl adds or removes the pad (never the last one), Shift selects the range from the
        anchor, else the pad alone; the current pad is the pad when selected, else the
        lowest selected one. */
    void selectPad (int pad, juce::ModifierKeys mods);
    void selectAll();
    void selectionChanged();

    /** With the pad among two or more selected ones, moves every other selected pad by
        the change (each held to -60..+6 dB). */
    void moveSelectedGains (int pad, float deltaDb);

    /** With the pad selected, puts every selected pad at 0 dB. */
    void resetSelectedGains (int pad);

    /** The first cell whose screen bounds hold the point, or -1. */
    int padIndexAt (juce::Point<int> screenPoint) const;

    /** Marks the cell (-1 none) as the drop target, repainting only the cells that changed. */
    void setDropTarget (int pad);

    /** The end of a pad drag: swaps with the cell under the point and selects it. */
    void dropDraggedPad (int draggedPad, juce::Point<int> screenPoint);

    /** The first file into the pad, the others into the empty pads after it; selects the pad. */
    void loadFilesIntoPads (int pad, const juce::Array<juce::File>& files);

    /** Each file into the next empty pad from `start`; files beyond the last pad are ignored. */
    void loadIntoEmptyPads (const juce::Array<juce::File>& files, int start);

    void startKeyLearn (int pad);
    void startMidiLearn (int pad);

    bool isKeyCaptureOn() const noexcept { return keyCaptureButton.getToggleState(); }
    bool isMidiLearnOn() const noexcept { return learnButton.getToggleState(); }

    int getCurrentPad() const noexcept { return currentPad; }
    int getAnchorPad() const noexcept { return anchorPad; }
    const std::set<int>& getSelection() const noexcept { return selection; }
    bool isSelected (int pad) const { return selection.count (pad) > 0; }
    const juce::Array<int>& getHeldKeys() const noexcept { return heldKeys; }

    /** The hint under the header: "Drag = move pad", or "N selected: knob moves all". */
    juce::String selectionHint() const;

    //==============================================================================
    // The panel.

    /** Re-reads the knobs, Vel, Norm, the MIDI lists and the trim strip, then the texts. */
    void refresh();
    /** The texts of the current pad (name, sample, prompt, key, fields, choke). */
    void updateTexts();
    void updateMasterLabel();

    /** The note or CC field into the current pad: empty -1, else 0..127. */
    void commitNote();
    void commitCc();
    static int fieldNumber (const juce::String& text);

    /** Rebuild the MIDI In and record source lists when what they list changed. */
    void refreshMidiPorts();
    void refreshRecordSources();

    void renameSample (int pad);

    /** The More menu: load kit, save kit, select all, back to the opening size. */
    juce::PopupMenu buildMoreMenu() const;
    void showMoreMenu();
    void runMoreItem (int itemId);
    void loadKit();
    void saveKit();

    /** One 33 ms timer tick (also called by tests). */
    void tick();

    /** The sample line of the current pad ("2.50 s   48000 Hz   play 1.25 s"), empty without one. */
    juce::String sampleInfoText() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void helpTextsChanged() override;

    //==============================================================================
    /** Where the MIDI In list comes from (the machine's inputs; tests give their own). */
    MidiInputPorts* midiInputs;
    /** Whether a held key is still down (juce::KeyPress::isKeyCurrentlyDown; tests replace it). */
    std::function<bool (int keyCode)> isKeyDown;

    SamplePads& model;
    PadActions actions;

    juce::Label titleLabel, masterCaption, midiInLabel, channelLabel, infoLabel, masterValueLabel;
    juce::Label padNameLabel, sampleInfoLabel, chokeLabel, noteLabel, ccLabel, keyLabel, recTimeLabel;
    PadIconButton stopButton, undoButton, redoButton, listButton, pinButton, moreButton;
    juce::TextButton velButton, normButton, renameButton, playButton, clearButton, learnButton, recButton, keyCaptureButton;
    juce::ComboBox midiPortBox, channelBox, chokeBox, recSourceBox;
    NumberField noteField, ccField;
    SendLevelKnob masterKnob { -60.0f, 6.0f, 0.0f };
    WaveEdit waveEdit;
    std::array<std::unique_ptr<PadCell>, SamplePads::numPads> cells;

private:
    void timerCallback() override;
    void buildHeader();
    void buildLowerArea();
    void buildCells();
    void selectMidiPortItem();
    void recClicked();
    void followRecording();
    void followLevels();
    void finishMidiLearn();
    void commitField (juce::TextEditor& field, bool note);
    bool playKey (int keyCode);
    void takeFocus();

    int currentPad = 0, anchorPad = 0;
    /** The pads whose values the note and CC fields show (the current pad, except while a
        field keeps its text because it is being edited). */
    int noteFieldPad = 0, ccFieldPad = 0;
    /** Each pad's level as the meter bars follow it (falling by 0.85 a tick). */
    std::array<float, SamplePads::numPads> smoothedLevels {};
    std::set<int> selection;
    juce::Array<int> heldKeys;
    juce::StringArray portIdentifiers;
    juce::String portSignature, sourceSignature;
    int tickCount = 0;
    bool syncingMaster = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadPanel)
};

} // namespace ondrel
