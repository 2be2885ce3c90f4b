#include "strip/widgets/InsertSlotBox.h"

namespace ondrel::StripWidgets
{

InsertSlotBox::InsertSlotBox() = default;
InsertSlotBox::~InsertSlotBox() = default;

void InsertSlotBox::mouseDown (const juce::MouseEvent& e)
{
    const auto right = e.mods.isRightButtonDown();

    if (e.mods.isShiftDown() && ! e.mods.isCtrlDown() && ! right && isFilled() && onShiftClick)
    {
        clickPending = false;
        onShiftClick();
        return;
    }

    if ((e.mods.isCtrlDown() && ! right && onCtrlClick) || right)
    {
        // The base class runs the Ctrl gesture, and offers a right press to onRightClick
        // before its own handling.
        clickPending = false;
        ArrowSafeComboBox::mouseDown (e);
        return;
    }

    pressPosition = e.getPosition();
    dragging = false;
    clickPending = true;
}

void InsertSlotBox::mouseDrag (const juce::MouseEvent& e)
{
    if (isCtrlGestureActive())
    {
        ArrowSafeComboBox::mouseDrag (e);
        return;
    }

    if (! dragging)
    {
        if (! clickPending || ! isFilled() || (int) e.getPosition().getDistanceFrom (pressPosition) < dragThreshold)
            return;

        dragging = true;

        if (onDragStart)
            onDragStart (e);

        return;
    }

    setMouseCursor ((e.mods.isAltDown() || e.mods.isCtrlDown()) ? juce::MouseCursor::CopyingCursor
                                                                 : juce::MouseCursor::DraggingHandCursor);

    if (onDragMove)
        onDragMove (e);
}

void InsertSlotBox::mouseUp (const juce::MouseEvent& e)
{
    if (isCtrlGestureActive())
    {
        ArrowSafeComboBox::mouseUp (e);
        return;
    }

    if (dragging)
    {
        dragging = false;
        clickPending = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);

        if (onDrop)
            onDrop (e);

        return;
    }

    if (! clickPending)
        return;

    clickPending = false;

    if (onClickRelease)
        onClickRelease();

    const auto* parent = getParentComponent();

    if (! isEnabled() || (parent != nullptr && ! parent->isEnabled()) || ! getLocalBounds().contains (e.getPosition()))
        return;

    if (isFilled() && e.x < getWidth() - arrowZone && onBodyClick && onBodyClick())
        return;

    // Posted, as the framework's combo box does, so the release has finished first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<InsertSlotBox> (this)]
    {
        if (auto* box = safe.getComponent())
            box->showPopup();
    });
}

void InsertSlotBox::showPopup()
{
    if (onBeforePopup)
        onBeforePopup();

    if (onShowPopup && onShowPopup())
        return;

    juce::ComboBox::showPopup();
}

} // namespace ondrel::StripWidgets
