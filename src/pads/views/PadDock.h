#pragma once

#include "pads/SamplePads.h"
#include "pads/views/PadActions.h"
#include "pads/views/PadIconButton.h"
#include "pads/views/PadListButton.h"
#include "strip/widgets/SendLevelKnob.h"
#include "ui/SmoothViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The sixteen sample pads as a narrow listing: a header of icon buttons (stop all, the
    pad editor, pin, hide, More), one PadListButton a pad in a scrolling list, and a
    footer with recording into a pad (Rec, the record source, the running time), the
    Vel and Norm switches and the pads' master volume. Docked at the right of the master
    it has a hide button; inside the pad window (setInWindow) it has the editor button
    instead and its pin pins the pads to the mixer. It reads and writes the bank, starts
    and collects recordings into pads, and carries the pad menus and dialogs
    (PadActions). A 66 ms timer follows the pads' playing state and the recording, and
    refreshes everything every 8th tick. Message thread.
*/
class PadDock : public juce::Component,
                private juce::Timer
{
public:
    /** The callbacks may be empty: pin (unpin when docked), open the pad editor, hide. */
    PadDock (SamplePads& bank, std::function<void()> onUnpin, std::function<void()> onOpenEditor,
             std::function<void()> onHide);
    ~PadDock() override;

    //==============================================================================
    /** Switches between the docked form and the form inside the pad window. */
    void setInWindow (bool inWindow);
    bool isInWindow() const noexcept { return inWindow; }

    /** Re-reads the bank into the rows, the knob, the master label and Vel and Norm. */
    void refresh();

    /** Makes the pad (0..15, -1 none) the recording target. */
    void selectPad (int pad);
    int getSelectedPad() const noexcept { return selectedPad; }

    /** The More menu: load kit, save kit, the pad editor (or the grid in the window). */
    juce::PopupMenu buildMoreMenu() const;
    void showMoreMenu();
    void runMoreItem (int itemId);

    /** The record-source menu: one item a source (id = source code + 1), ticked when chosen. */
    juce::PopupMenu buildSourceMenu() const;
    void showSourceMenu (bool startAfter);
    /** A chosen source (menu id); with startAfter the recording starts. */
    void chooseSource (int itemId, bool startAfter);

    /** Records the chosen source into the selected pad (or the first empty one, else pad 1). */
    void startRecordingIntoPad();

    /** The master value label's text for the bank's master gain. */
    void updateMasterLabel();
    static juce::String masterGainText (float gainDb);

    /** The 66 ms tick (also called by tests). */
    void tick();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    SamplePads& bank;
    PadActions actions;

    juce::Label titleLabel, timeLabel, masterCaption, masterValue;
    PadIconButton stopButton, editorButton, pinButton, hideButton, moreButton, sourceButton;
    juce::TextButton velButton, normButton, recButton;
    SendLevelKnob masterKnob { -60.0f, 6.0f, 0.0f };

    SmoothViewport viewport;
    juce::Component listContent;
    std::array<std::unique_ptr<PadListButton>, SamplePads::numPads> rows;

    static constexpr int headerHeight = 40, footerHeight = 74, rowHeight = 38, slotWidth = 28;
    static constexpr int timerMillis = 66, ticksPerRefresh = 8;

private:
    void timerCallback() override;
    void recClicked();
    void applyForm();
    void layOutHeader (juce::Rectangle<int> header);
    void layOutFooter (juce::Rectangle<int> footer);
    void pushWaitingFlags();

    std::function<void()> onUnpin, onOpenEditor, onHide;
    bool knobGuard = false;
    bool inWindow = false;
    int selectedPad = -1;
    int tickCount = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PadDock)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDock)
};

} // namespace ondrel
