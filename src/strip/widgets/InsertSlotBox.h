#pragma once

#include "ui/ArrowSafeComboBox.h"

#include <functional>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    One insert slot chooser or send destination chooser of a strip
    (ChannelStrip::InsertSlotBox). Nothing opens at a press: a plain click opens the list
    on release, or, on a filled slot left of the 18 px arrow zone, asks onBodyClick first;
    a drag of 5 px from a filled slot drags it instead; Shift-presses, Ctrl-presses and
    right presses leave no click behind. A slot is filled when its selected id is above 1.
    The right press goes to the base class's onRightClick. Message thread.
*/
class InsertSlotBox : public ArrowSafeComboBox
{
public:
    InsertSlotBox();
    ~InsertSlotBox() override;

    /** Width of the arrow zone at the right edge, pixels. */
    static constexpr int arrowZone = 18;
    /** Distance a press must move to start a drag, pixels. */
    static constexpr int dragThreshold = 5;

    /** Every opening of the list. */
    std::function<void()> onBeforePopup;
    /** A plain click released on the body of a filled slot; true = handled, the list stays shut. */
    std::function<bool()> onBodyClick;
    /** The first drag movement of 5 px or more from a plain press on a filled slot. */
    std::function<void (const juce::MouseEvent&)> onDragStart;
    /** Every drag movement after the start. */
    std::function<void (const juce::MouseEvent&)> onDragMove;
    /** The release that ends such a drag. */
    std::function<void (const juce::MouseEvent&)> onDrop;
    /** A Shift press on a filled slot. */
    std::function<void()> onShiftClick;
    /** Every plain click release, before the body-click and list logic. */
    std::function<void()> onClickRelease;
    /** The list closed on the item that was already chosen (the framework's list says
        nothing then); without it the framework's list is shown as it is. */
    std::function<void()> onSameChoice;

    /** Whether the selected id names something (above 1). */
    bool isFilled() const { return getSelectedId() > 1; }

    /** Whether a drag started from the last plain press. */
    bool isDragging() const noexcept { return dragging; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void showPopup() override;

private:
    juce::Point<int> pressPosition;
    bool dragging = false;
    bool clickPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertSlotBox)
};

} // namespace ondrel::StripWidgets
