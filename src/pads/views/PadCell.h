#pragma once

#include "pads/SamplePads.h"
#include "pads/views/PadActions.h"
#include "strip/widgets/SendLevelKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    One pad of the pad editor's grid: its colour, number, sample name, computer key and
    output level, the selection and playing marks its owner sets, and a small gain knob.
    A press selects the pad (through the owner) and plays it, a right press opens the
    pad's menu, a drag of more than 8 pixels carries the pad onto another cell, and
    sample files dropped on it go to the owner. It writes only the pad's trigger, gain,
    note, controller and colour itself; everything that concerns the selection, other
    pads, loading, learning or renaming goes to the owner through its callbacks.
    Message thread.
*/
class PadCell : public juce::Component,
                public juce::FileDragAndDropTarget,
                public juce::TooltipClient
{
public:
    PadCell (SamplePads& bank, int pad);
    ~PadCell() override;

    //==============================================================================
    /** Every press (left or right), the accessibility press, and after an auto trim. */
    std::function<void (int pad, juce::ModifierKeys mods)> onSelect;
    /** The user moved the knob by this many dB (the change applied). */
    std::function<void (int pad, float deltaDb)> onGainDelta;
    /** An Alt-click put the knob back at 0 dB. */
    std::function<void (int pad)> onGainReset;
    /** The menu's "Rename sample file", "MIDI Learn...", "Key Learn..." and "Clear Key Shortcut". */
    std::function<void (int pad)> onRename, onMidiLearn, onKeyLearn, onClearKey;
    /** Files dropped on the cell (the accepted ones, in order) or the file its chooser gave. */
    std::function<void (int pad, const juce::Array<juce::File>& files)> onFilesDropped;
    /** A pad drag: every move, and the release, at the mouse's screen position. */
    std::function<void (int pad, juce::Point<int> screenPoint)> onDragMove, onDragEnd;
    /** After a menu item changed the pad here (clear, note, CC, colour), for the owner's texts. */
    std::function<void (int pad)> onEdited;

    /** Set by the owner, which repaints the cell after changing them. */
    bool selected = false, current = false, playing = false, dropTarget = false;
    /** The pad's recent output peak as the owner smooths it (0..1). */
    float level = 0.0f;

    int getPad() const noexcept { return pad; }

    //==============================================================================
    /** Moves the knob to the pad's gain without writing it back, then repaints. */
    void syncGain();

    /** syncGain when the knob and the pad's gain differ by more than 0.05 dB. */
    void syncGainIfMoved();

    /** The pad's menu (the shared pad menu without the editor item) at a screen point: where
        the cell was clicked, or its centre when asked without the mouse. */
    void showMenu (juce::Point<int> screenPoint);

    /** Carries out a menu item for this cell's pad. */
    void runMenuItem (int itemId);

    /** Recomputes the accessible title and description; stores them only when changed. */
    void updateAccessibleText();

    /** The accessible title and description updateAccessibleText computes. */
    juce::String titleText() const;
    juce::String descriptionText() const;

    /** The learn path of the gain knob ("pads/gain" and the pad index). */
    juce::String gainLearnPath() const;

    /** Stores 1.0 into the pad's trigger when it has a sample. */
    void playPad();

    bool isDragging() const noexcept { return dragging; }
    bool isFileDragOver() const noexcept { return fileDragOver; }

    /** The colour the cell is drawn in (its colour index, else its position's). */
    juce::Colour baseColour() const;

    /** How far a press must move, in pixels, before a pad drag starts (more than this). */
    static constexpr int dragThreshold = 8;
    static constexpr juce::uint32 selectionColour = 0xff70a0e0, emptyBody = 0xff212126, rim = 0xff0b0b0c;

    SendLevelKnob knob { -60.0f, 6.0f, 0.0f };
    PadActions actions;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::String getTooltip() override;

private:
    void paintLoadedBody (juce::Graphics&, float w, float h);

    SamplePads& bank;
    const int pad;
    bool fileDragOver = false, dragging = false, updatingKnob = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadCell)
};

} // namespace ondrel
