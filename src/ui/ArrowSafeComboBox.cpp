/*
 * Decides, for each key and mouse event on a combo box, whether an owner's callback, the parent or
 * the standard box handles it. onShowPopup is asked before the list opens, whether by mouse, key
 * or a direct showPopup call. A Ctrl press begins a gesture whose flag sends the later drag and
 * release to the Ctrl callbacks. PresetComboBox builds on this by filling onShowPopup itself.
 */
#include "ui/ArrowSafeComboBox.h"

#include "ui/GlassPopup.h"
#include "ui/ScenePicker.h"

namespace ondrel
{

ArrowSafeComboBox::ArrowSafeComboBox() = default;
ArrowSafeComboBox::~ArrowSafeComboBox() = default;

void ArrowSafeComboBox::openPopup()
{
    if (onShowPopup && onShowPopup())
        return;

    // Posted, so that a mouse event that closed another popup has finished first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ArrowSafeComboBox> (this)]
    {
        if (auto* box = safe.getComponent())
        {
            // The box may have been hidden, or its list opened, between posting and running, so
            // both are checked again.
            if (box->isShowing() && ! box->isPopupActive())
            {
                // Names the base version on purpose: the override would ask onShowPopup a second
                // time.
                box->juce::ComboBox::showPopup();
                box->repaint();
            }
        }
    });
}

void ArrowSafeComboBox::showPopup()
{
    if (onShowPopup && onShowPopup())
        return;

    juce::ComboBox::showPopup();
}

bool ArrowSafeComboBox::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (upDownToParent && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return false;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (! mods.isCtrlDown())
            return false;

        const auto count = getNumItems();

        if (count > 0)
        {
            const auto next = getSelectedItemIndex() + (code == juce::KeyPress::leftKey ? -1 : 1);

            // The selection stops at the ends: with 3 items and index 2, Right gives 3 and nothing
            // changes. With nothing selected the index is -1, so Right picks the first item. The
            // key counts as handled either way.
            if (juce::isPositiveAndBelow (next, count))
                setSelectedItemIndex (next, juce::sendNotificationSync);
        }

        return true;
    }

    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) && onShowPopup && isEnabled())
    {
        openPopup();
        return true;
    }

    const auto plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    // Plain Up, Down and Return: the framework's nudge (no wrap) and list popup.
    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::returnKey))
        return juce::ComboBox::keyPressed (juce::KeyPress (code));

    return false;
}

void ArrowSafeComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (onCtrlClick && e.mods.isCtrlDown() && ! e.mods.isRightButtonDown())
    {
        // Set before the callback, so isCtrlGestureActive is already true inside it. The flag, not
        // the Ctrl key, routes the drag and release, so letting go of Ctrl midway does not break
        // the gesture.
        ctrlGesture = true;
        onCtrlClick (e);
        return;
    }

    if (e.mods.isRightButtonDown() && onRightClick && onRightClick (e))
        return;

    if (onShowPopup)
    {
        const auto* parent = getParentComponent();

        // With a replaced popup, a right press that onRightClick did not handle does nothing.
        if (! isEnabled() || (parent != nullptr && ! parent->isEnabled()) || e.mods.isRightButtonDown())
            return;

        openPopup();
        return;
    }

    juce::ComboBox::mouseDown (e);
}

void ArrowSafeComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (ctrlGesture)
    {
        if (onCtrlDrag)
            onCtrlDrag (e);

        return;
    }

    juce::ComboBox::mouseDrag (e);
}

void ArrowSafeComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (ctrlGesture)
    {
        ctrlGesture = false;

        if (onCtrlUp)
            onCtrlUp (e);

        return;
    }

    juce::ComboBox::mouseUp (e);
}

void ArrowSafeComboBox::mouseEnter (const juce::MouseEvent& e)
{
    if (onHover)
        onHover (e);
}

void ArrowSafeComboBox::mouseExit (const juce::MouseEvent& e)
{
    if (onHover)
        onHover (e);
}

//==============================================================================
PresetComboBox::PresetComboBox()
{
    upDownToParent = true;

    // A box that can reorder its entries (the scene box) drops down the scene picker in
    // place of the list; an owner that sets its own popup replaces this.
    onShowPopup = [this]
    {
        // Tested at each opening, so onMove may be set after construction. While it is empty,
        // false lets the standard list open.
        if (! onMove)
            return false;

        GlassPopup::launch (std::make_unique<ScenePicker::Holder> (ScenePicker::boxCallbacks (*this), getWidth()),
                            getScreenBounds());
        return true;
    };
}

} // namespace ondrel
