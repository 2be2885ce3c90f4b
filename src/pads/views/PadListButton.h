#pragma once

#include "pads/SamplePads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    One row of the pad dock: the pad's number, colour stripe and sample name, a level bar
    while it plays. A left press or Return / Space selects the row and plays the pad, a
    right press opens the pad's menu, Up and Down move to the neighbouring rows, and
    sample files (of the formats the bank reads) dropped on the row go to the owner. It
    holds no pad data: it reads the bank, and its owner sets its playing, selected and
    waiting-for-key flags. Message thread.
*/
class PadListButton : public juce::Component,
                      public juce::FileDragAndDropTarget
{
public:
    PadListButton (SamplePads& bank, int pad);
    ~PadListButton() override;

    //==============================================================================
    /** A right press or the show-menu action. */
    std::function<void (int pad)> onMenu;
    /** A left press, Return or Space (before the pad plays). */
    std::function<void (int pad)> onSelect;
    /** Up (-1) or Down (+1). */
    std::function<void (int pad, int step)> onMove;
    /** The accepted files of a drop, in their order (possibly none). */
    std::function<void (int pad, const juce::Array<juce::File>& files)> onFilesDropped;

    /** Set by the owner; updateTexts shows them. */
    bool playing = false, selected = false, waitingForKey = false;

    int getPad() const noexcept { return pad; }

    //==============================================================================
    /** Recomputes the accessible title and description from the bank and the flags,
        stores them when they changed, and repaints. */
    void updateTexts();

    /** The title and description updateTexts computes. */
    juce::String titleText() const;
    juce::String descriptionText() const;

    /** Stores 1.0 into the pad's trigger when it has a sample. */
    void playPad();

    /** While playing, repaints the level bar when its width changed (the owner's timer). */
    void levelTick();

    /** The level bar's width for the pad's level: w x clamp(level x 1.2 + 0.08, 0, 1). */
    int levelBarWidth() const;

    /** Whether a dropped path is taken: an existing file with an extension the bank reads. */
    bool acceptsFile (const juce::String& path) const;

    bool isDragOver() const noexcept { return dragOver; }
    bool isHovered() const noexcept { return hover; }

    /** The colours of the row. */
    static constexpr juce::uint32 emptyStripe = 0xff434345, focusOutline = 0xff70a0e0, bottomLine = 0xff151517;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    SamplePads& bank;
    const int pad;
    bool dragOver = false, hover = false;
    int paintedBarWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadListButton)
};

} // namespace ondrel
