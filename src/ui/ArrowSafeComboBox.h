#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A combo box whose Left and Right keys change the selection only with Ctrl held,
    whose popup can be replaced, and whose right and Ctrl clicks can be intercepted.
    Message thread.
*/
class ArrowSafeComboBox : public juce::ComboBox
{
public:
    ArrowSafeComboBox();
    ~ArrowSafeComboBox() override;

    /** Replaces the list popup; returns true when it showed something itself. */
    std::function<bool()> onShowPopup;
    /** Offered every right-button press first; true means handled. */
    std::function<bool (const juce::MouseEvent&)> onRightClick;
    /** A left press with Ctrl; the drag and release that follow go to onCtrlDrag and onCtrlUp. */
    std::function<void (const juce::MouseEvent&)> onCtrlClick;
    std::function<void (const juce::MouseEvent&)> onCtrlDrag;
    std::function<void (const juce::MouseEvent&)> onCtrlUp;
    /** Called when the mouse enters and when it leaves the box. */
    std::function<void (const juce::MouseEvent&)> onHover;

    /** When set, the Up and Down keys are left to the parent. */
    bool upDownToParent = false;

    /** Whether a Ctrl gesture (press to release) is in progress. */
    bool isCtrlGestureActive() const noexcept { return ctrlGesture; }

    /** Asks onShowPopup, and when it shows nothing posts the standard list popup. */
    void openPopup();

    //==============================================================================
    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    bool ctrlGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowSafeComboBox)
};

//==============================================================================
/**
    The preset (or scene) chooser: Up and Down go to the parent; its own popup, shown
    through onShowPopup, uses the callbacks below. Message thread.
*/
class PresetComboBox : public ArrowSafeComboBox
{
public:
    PresetComboBox();

    std::function<bool (const juce::String& name)> isDeletable;
    std::function<void (const juce::String& name)> onDelete;
    std::function<void (const juce::String& name)> onRename;
    std::function<void()> onSave;
    std::function<void()> onShowFolder;
    std::function<void (int from, int to)> onMove;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};

} // namespace ondrel
