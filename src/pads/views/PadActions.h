#pragma once

#include "pads/views/PadDialogs.h"
#include "pads/SamplePads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The per-pad actions that the pad views share: a pad's context menu and its items,
    loading sample files into pads, the rename-sample dialog, saving and loading a kit,
    MIDI learn and key learn of a pad with the check of a key against the key commands;
    and the eight pad colours with the default colour of each position.

    A view keeps one as a member, made with the bank and the view itself, and binds its
    refresh to `onRefresh`. The actions own the view's dialogs (one sample chooser, one
    kit chooser), so no answer, menu result or box reaches actions that are gone. A view
    whose items should go to its owner instead (a cell of the pad panel) sets the hand-off
    callbacks; the built-in flows run when they are empty. Texts are translated here.
    Message thread.
*/
class PadActions
{
public:
    PadActions (SamplePads& bank, juce::Component& view);
    ~PadActions();

    //==============================================================================
    /** The menu items. */
    enum MenuItem
    {
        loadSampleItem = 1,
        clearPadItem = 2,
        removeNoteItem = 3,
        removeCcItem = 4,
        autoTrimItem = 5,
        renameItem = 6,
        midiLearnItem = 7,
        keyLearnItem = 8,
        clearKeyItem = 9,
        defaultColourItem = 20,
        firstColourItem = 21,
        openEditorItem = 30
    };

    /** The view's refresh: after every menu item, a load, a successful rename or kit import. */
    std::function<void()> onRefresh;
    /** Item 30 ("Open the pad editor..."), when set. */
    std::function<void()> onOpenEditor;
    /** Whether the menu ends with a separator and item 30 (the dock's does, a cell's does not). */
    bool withEditorItem = true;
    /** Told when a pad's waiting-for-key flag changed (see waitingForKey). */
    std::function<void()> onWaitingChanged;

    /** Hand-offs: when set, items 6, 7 and 8 and the file of item 1 go here instead of
        the built-in rename, MIDI learn, key learn and loadFilesIntoPads. */
    std::function<void (int pad)> onRename, onMidiLearn, onKeyLearn;
    std::function<void (int pad, const juce::Array<juce::File>& files)> onFilesChosen;

    //==============================================================================
    /** The context menu of a pad (0..15): items, enabling, ticks and the "Color" submenu. */
    juce::PopupMenu buildMenu (int pad) const;

    /** Opens the pad's menu at the mouse in the large-menu style; its result goes to runMenuItem. */
    void showMenu (int pad);

    /** Carries out a menu item for the pad; ids outside the table only refresh. */
    void runMenuItem (int pad, int itemId);

    /** The first file into the pad, each further one into the next empty pad after the
        previous target; files beyond pad 16 are ignored. Then the refresh. */
    void loadFilesIntoPads (int pad, const juce::Array<juce::File>& files);

    /** The "Load sample" chooser for the pad; its file goes to loadFilesIntoPads. */
    void chooseSampleFor (int pad);

    /** The rename-sample dialog; nothing when the pad's file is not a plain file. */
    void renameSample (int pad);

    /** The kit flows: chooser, question and export / import, with their boxes. */
    void saveKit();
    void loadKit();

    //==============================================================================
    /** Starts MIDI learn of the pad in the bank (the MIDI handler completes it). */
    void startMidiLearn (int pad);

    /** Waits for a computer key for the pad: sets its waiting flag and asks the view for
        the keyboard focus. */
    void startKeyLearn (int pad);

    /** Completes a running key learn with the key (consumed); false when none runs. */
    bool keyPressed (const juce::KeyPress& key);

    /** A learned key for the pad: Escape cancels, Backspace or Delete clear the key (both
        without Shift, Ctrl, Alt), any other key becomes the pad's key (letters upper case)
        unless a key command has it. */
    void applyLearnedKey (int pad, const juce::KeyPress& key);

    /** True, after a warning box and an announcement, when a key command other than a
        pad's runs on the key code pressed without modifiers. */
    bool padKeyConflictCheck (int keyCode);

    /** The pad waiting for a key (-1 none) and the flags of the pads that waited since
        the learn began. */
    int keyLearnPad = -1;
    std::array<bool, SamplePads::numPads> waitingForKey {};

    //==============================================================================
    static constexpr int numColours = 8;

    /** Colour i of the table (0..7); the first for an index outside. */
    static juce::Colour colourOf (int index);

    /** The name of colour i ("Red" .. "Pink", shown untranslated). */
    static juce::String colourName (int index);

    /** The colour index a pad of that position (0..15, taken modulo 16) has by default. */
    static int defaultColourIndex (int pad);

    /** The colour the pad is drawn in: its index when 0..7, else its position's default. */
    static juce::Colour displayColourOf (int pad, int colourIndex);

    /** Tells the user, in a warning box and an announcement, why a finished take gave no
        pad (the bank's recordingError); nothing when it is empty. */
    void tellRecordingError();

    //==============================================================================
    /** Whether a dropped path is taken as a sample: an absolute path of an existing file
        whose extension (any letter case) one of the bank's formats reads. */
    static bool acceptsSampleFile (const SamplePads& bank, const juce::String& path);

    /** The accepted paths of a drop as files, in their order. */
    static juce::Array<juce::File> acceptedSampleFiles (const SamplePads& bank, const juce::StringArray& paths);

    /** The dialogs of the view (sample chooser set, kit chooser and box set). */
    PadDialogs& sampleDialogs() { return *sampleSet; }
    PadDialogs& kitDialogs() { return *kitSet; }

private:
    void refresh();
    void endKeyLearn();
    /** Asks whether the samples go with the kit, then writes it to that file. */
    void askAboutSamplesAndSave (const juce::File& kit);
    void setWaiting (int pad, bool waiting);

    SamplePads& bank;
    juce::Component& view;
    std::unique_ptr<PadDialogs> sampleSet, kitSet;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PadActions)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadActions)
};

} // namespace ondrel
