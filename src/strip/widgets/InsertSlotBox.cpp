/*
 * Sorts the presses on a slot into plain clicks, drags and modified presses, and opens the list
 * only once a plain click has ended. mouseDown records a plain press, mouseDrag may turn it into a
 * drag, and mouseUp finishes whichever is left, with clickPending and dragging carrying the state
 * between them. showPopup then picks between a replacement list, the framework's own list and a
 * copy of it that also reports a repeated choice.
 */
#include "strip/widgets/InsertSlotBox.h"

namespace ondrel::StripWidgets
{
namespace
{
void insertListClosed (int result, InsertSlotBox* box)
{
    // The box was deleted while its list was open.
    if (box == nullptr)
        return;

    box->hidePopup();

    if (result == 0)
        return;

    // With id 7 chosen, picking 7 calls onSameChoice, while picking 9 goes through setSelectedId.
    if (result == box->getSelectedId() && box->onSameChoice)
        box->onSameChoice();
    else
        box->setSelectedId (result);
}
} // namespace

InsertSlotBox::InsertSlotBox() = default;
InsertSlotBox::~InsertSlotBox() = default;

void InsertSlotBox::mouseDown (const juce::MouseEvent& e)
{
    const auto right = e.mods.isRightButtonDown();

    if (e.mods.isShiftDown() && ! e.mods.isCtrlDown() && ! right && isFilled() && onShiftClick)
    {
        // Cleared before the callback, so the release that follows opens nothing.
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
        // The cast drops the fraction: a move of (3, 3) is 4.24 pixels, counts as 4 and starts
        // nothing, while (3, 4) is exactly 5 and does.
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
        // Both flags fall before onDrop runs, so isDragging() is already false inside it.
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

    // Runs before the checks below, so a release outside the box is heard too.
    if (onClickRelease)
        onClickRelease();

    const auto* parent = getParentComponent();

    if (! isEnabled() || (parent != nullptr && ! parent->isEnabled()) || ! getLocalBounds().contains (e.getPosition()))
        return;

    // In a box 120 wide, x up to 101 is body and 102 onwards is arrow; onBodyClick returning false
    // still opens the list.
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

    if (! onSameChoice)
    {
        juce::ComboBox::showPopup();
        return;
    }

    // The framework's list as it shows it (the chosen item ticked, its look-and-feel's
    // options), answering a choice of the chosen item too.
    auto menu = *getRootMenu();
    // The ticks below go on the copy, not on the box's own menu.
    const int chosen = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == chosen;

    juce::Label* label = nullptr;

    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    // The popup options need the label, and the framework has its own answer to an empty list.
    if (label == nullptr || menu.getNumItems() == 0)
    {
        juce::ComboBox::showPopup();
        return;
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);
    menu.showMenuAsync (lf.getOptionsForComboBoxPopupMenu (*this, *label),
                        juce::ModalCallbackFunction::forComponent (insertListClosed, this));
}

} // namespace ondrel::StripWidgets
