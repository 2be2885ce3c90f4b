/*
 * Turns the context-menu keys into a right click on the focused component. Focus changes attach
 * one key listener per top-level window; its key handler posts the request to the message loop,
 * where the menu is opened and, a moment later, its absence is announced. The Applications key is
 * caught as a key-state change and sent back into the window as Shift+F10, so both keys end in the
 * same handler. Opening prefers the accessible action, then a click sent through the window, then
 * direct calls to the component's mouse methods.
 */
#include "ui/ContextMenuKey.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/PopupAnchor.h"

namespace ondrel
{

std::function<bool (const juce::KeyPress&)>& contextMenuKeyHook()
{
    // Built on the first call and returned by reference, so assigning through the result changes
    // what keyPressed asks next.
    static std::function<bool (const juce::KeyPress&)> hook;
    return hook;
}

namespace A11y
{

namespace
{
// Marks a window that already has the listener, so focus coming back to it does not add a second
// one.
const juce::Identifier attachedProperty { "ondrelContextMenuKey" };

// Synthetic clicks are spaced so that two of them never read as a double click.
constexpr juce::int64 minClickSpacingMs = 450;
juce::int64 lastSyntheticClick = 0;

// Whether some component from `from` up to `stop` (excluded) takes focus and clicks itself.
bool focusableOnTheWay (juce::Component* from, const juce::Component* stop)
{
    // `from` itself is tested too. If `stop` is not an ancestor, the walk ends at the root.
    for (auto* c = from; c != nullptr && c != stop; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus() && c->isEnabled())
            return true;

    return false;
}

juce::Rectangle<int> visibleScreenArea (juce::Component& c)
{
    // Clipping by each ancestor leaves an empty rectangle when the component is scrolled fully out
    // of sight.
    auto area = c.getScreenBounds();

    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        area = area.getIntersection (p->getScreenBounds());

    return area;
}

// Moves every enclosing viewport as little as possible so that `c` comes into view.
void scrollIntoView (juce::Component& c)
{
    // Inner viewports move first; the position of `c` is measured again for each outer one, so
    // nested scrolling adds up correctly.
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        auto* viewport = dynamic_cast<juce::Viewport*> (p);

        if (viewport == nullptr)
            continue;

        auto* viewed = viewport->getViewedComponent();

        // A viewport's own scroll bars are also its descendants but not part of the viewed
        // content, so moving the view would not help them.
        if (viewed == nullptr || ! (viewed == &c || viewed->isParentOf (&c)))
            continue;

        const auto r = viewed->getLocalArea (&c, c.getLocalBounds());
        const auto view = viewport->getViewArea();
        auto pos = view.getPosition();

        // Gives the new view start along one axis. With a view from 100 to 300, an item at 280 of
        // size 40 ends at 320, so the view moves to 120; one at 250 already fits and leaves the
        // view alone. An item larger than the view is aligned to its start.
        auto axis = [] (int start, int size, int viewStart, int viewSize, int current)
        {
            if (start < viewStart || size > viewSize)
                return start;

            if (start + size > viewStart + viewSize)
                return start + size - viewSize;

            return current;
        };

        pos.x = axis (r.getX(), r.getWidth(), view.getX(), view.getWidth(), pos.x);
        pos.y = axis (r.getY(), r.getHeight(), view.getY(), view.getHeight(), pos.y);
        viewport->setViewPosition (pos);
    }
}

// The current and the mouse-down position and time are the same, with one click and no drag, so
// handlers see a plain click. `target` is both the event's component and its originator.
juce::MouseEvent syntheticEvent (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods,
                                 juce::Time time)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), local, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, time, local, time, 1, false };
}

void rightClickThroughWindow (juce::Component& window, juce::Component& hit, juce::Point<int> pointInWindow)
{
    const auto now = juce::Time::currentTimeMillis();
    // The stamp can run ahead of the clock: after a click stamped 1000, one asked for at 1100 is
    // stamped 1450, and another at 1200 is stamped 1900.
    const auto t = juce::jmax (now, lastSyntheticClick + minClickSpacingMs);
    lastSyntheticClick = t;

    // The Shift of Shift+F10 must not reach the click, nor may the click move the focus.
    const auto savedMods = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = {};
    const auto savedGrab = hit.getMouseClickGrabsKeyboardFocus();
    hit.setMouseClickGrabsKeyboardFocus (false);
    // A click handler may delete the component, so everything after the click must go through this
    // pointer.
    juce::Component::SafePointer<juce::Component> safeHit (&hit);

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    if (auto* peer = window.getPeer())
    {
        const auto p = pointInWindow.toFloat();
        using Type = juce::MouseInputSource::InputSourceType;
        peer->handleMouseEvent (Type::mouse, p, right, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, t);
        // Empty modifiers mean that no button is held any more, which makes this event the release
        // of the press above.
        peer->handleMouseEvent (Type::mouse, p, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, t + 1);

        auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();

        if (scale != 1.0f)
            mouse /= scale;

        peer->handleMouseEvent (Type::mouse, window.getLocalPoint (nullptr, mouse), {},
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, t + 2);
    }
    else
    {
        // A window that is not on the desktop has no peer: the click goes straight to the hit component.
        const auto local = hit.getLocalPoint (&window, pointInWindow).toFloat();
        // Calling the method directly runs the component's own handler but not the mouse listeners
        // registered on it.
        hit.mouseDown (syntheticEvent (hit, local, right, juce::Time (t)));

        if (safeHit != nullptr)
            safeHit->mouseUp (syntheticEvent (*safeHit, local, right, juce::Time (t + 1)));
    }

    juce::ModifierKeys::currentModifiers = savedMods;

    if (safeHit != nullptr)
        safeHit->setMouseClickGrabsKeyboardFocus (savedGrab);
}

int numModalComponents()
{
    // Counting must not create the manager as a side effect; without one, nothing can be modal.
    if (auto* m = juce::ModalComponentManager::getInstanceWithoutCreating())
        return m->getNumModalComponents();

    return 0;
}

void announceNoMenu()
{
    announce (translate ("No menu here"));
}

// Silence is detected in two ways: at once when openContextMenuFor returns false, and after a
// delay when it returned true but nothing visibly changed.
void triggerContextMenu (juce::Component* component)
{
    if (component == nullptr || ! component->isShowing())
        return;

    juce::Component::SafePointer<juce::Component> safe (component);
    // Both counts must be taken before the attempt, as they are the baseline for the delayed
    // check.
    const auto modalBefore = numModalComponents();
    const auto desktopBefore = juce::Desktop::getInstance().getNumComponents();

    if (! openContextMenuFor (*component))
    {
        announceNoMenu();
        return;
    }

    // Menus may appear asynchronously, so the result is judged later. The lambda holds a safe
    // pointer because the component may be gone by then.
    juce::Timer::callAfterDelay (ContextMenuKey::noMenuCheckDelayMs, [safe, modalBefore, desktopBefore]
    {
        if (safe == nullptr)
            return;

        // All three signs must agree before announcing. With one desktop window before and two
        // now, something opened; if the focus has moved, the action did something else, and a
        // message would mislead.
        if (numModalComponents() <= modalBefore
             && juce::Desktop::getInstance().getNumComponents() <= desktopBefore
             && juce::Component::getCurrentlyFocusedComponent() == safe.getComponent())
            announceNoMenu();
    });
}
} // namespace

//==============================================================================
int applicationsKeyCode() noexcept
{
    // X11's Menu keysym (0xff67) in the form juce::KeyPress gives extended keys.
    return 0x67 | 0x10000000;
}

bool isContextMenuKeyPress (const juce::KeyPress& key) noexcept
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::F10Key && mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown();
}

// Returns false when the component is not showing, when its accessible action reports failure, or
// when no visible area is left to click. True means only that an attempt was made, which is why
// triggerContextMenu checks again later.
bool openContextMenuFor (juce::Component& component)
{
    if (! component.isShowing())
        return false;

    // The component's own accessible menu action, except where it means something else.
    if (dynamic_cast<juce::ComboBox*> (&component) == nullptr && dynamic_cast<juce::TreeView*> (&component) == nullptr)
    {
        if (auto* handler = component.getAccessibilityHandler())
        {
            if (handler->getActions().contains (juce::AccessibilityActionType::showMenu))
            {
                // The anchor has to be in place first, because the action may open its menu before
                // it returns.
                setPopupAnchor (component.getScreenBounds().toFloat().getCentre());
                return handler->getActions().invoke (juce::AccessibilityActionType::showMenu);
            }
        }
    }

    juce::Component* target = &component;
    juce::Rectangle<int> rect;

    auto* listBox = dynamic_cast<juce::ListBox*> (&component);

    // A component inside a list row that has no focusable part between it and the list stands for
    // the list, so the selected row gets the menu.
    if (listBox == nullptr)
        if (auto* lb = component.findParentComponentOfClass<juce::ListBox>(); lb != nullptr && ! focusableOnTheWay (&component, lb))
            listBox = lb;

    if (listBox != nullptr && listBox->getNumSelectedRows() > 0)
    {
        const auto row = listBox->getSelectedRow (0);
        // Scrolling comes before the row's position is read; otherwise the rectangle could lie
        // outside the visible list and be clipped to nothing.
        listBox->scrollToEnsureRowIsOnscreen (row);
        target = listBox;
        rect = listBox->localAreaToGlobal (listBox->getRowPosition (row, true))
                   .getIntersection (visibleScreenArea (*listBox));
    }
    else
    {
        rect = visibleScreenArea (component);

        // Scrolls only when too little shows to click on. A control 20 high with 5 pixels visible
        // is below the limit of 8 and gets scrolled; one only 6 high and fully visible has a limit
        // of 6 and stays put.
        if (rect.getWidth() < juce::jmin (component.getWidth(), 8) || rect.getHeight() < juce::jmin (component.getHeight(), 8))
        {
            scrollIntoView (component);
            rect = visibleScreenArea (component);
        }
    }

    auto* window = target->getTopLevelComponent();

    if (window == nullptr || rect.isEmpty())
        return false;

    bool clicksSelf = false, clicksChildren = false;
    // When the target lets clicks pass through itself, `clicksSelf` is false and the loop below
    // accepts whatever component lies under the point.
    target->getInterceptsMouseClicks (clicksSelf, clicksChildren);

    juce::Array<juce::Point<float>> points;
    // The centre is tried first, then the middles of a 5 by 5 grid, in case children or overlays
    // cover the centre. For a width of 100 the columns lie at 10, 30, 50, 70 and 90.
    points.add (rect.toFloat().getCentre());

    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            points.add ({ (float) rect.getX() + ((float) i + 0.5f) * (float) rect.getWidth() / 5.0f,
                          (float) rect.getY() + ((float) j + 0.5f) * (float) rect.getHeight() / 5.0f });

    for (auto p : points)
    {
        const auto inWindow = window->getLocalPoint (nullptr, p).roundToInt();
        auto* hit = window->getComponentAt (inWindow);

        if (hit == nullptr)
            continue;

        // A hit on a child counts only if neither it nor a parent below the target is focusable;
        // such a child would show its own menu instead of the target's.
        if (! clicksSelf || hit == target || (target->isParentOf (hit) && ! focusableOnTheWay (hit, target)))
        {
            setPopupAnchor (p);
            rightClickThroughWindow (*window, *hit, inWindow);
            return true;
        }
    }

    // Nothing under the sample points belongs to the target: ask it directly.
    const auto centre = rect.toFloat().getCentre();
    setPopupAnchor (centre);

    juce::Component::SafePointer<juce::Component> safeTarget (target);
    // Worked out before the press, since the press may move or delete the target.
    const auto local = target->getLocalPoint (nullptr, centre);
    const auto now = juce::Time::getCurrentTime();
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    target->mouseDown (syntheticEvent (*target, local, right, now));

    if (safeTarget != nullptr)
        safeTarget->mouseUp (syntheticEvent (*safeTarget, local, right, now));

    return true;
}

//==============================================================================
ContextMenuKey::ContextMenuKey (const Clock& c)
    : isApplicationsKeyDown ([] { return juce::KeyPress::isKeyCurrentlyDown (applicationsKeyCode()); }),
      clock (c)
{
    // The clock is kept by reference and must outlive this object.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ContextMenuKey::~ContextMenuKey()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // Windows deleted in the meantime have become null here. Clearing the mark on the others lets
    // a later instance attach to them.
    for (auto& w : attached)
    {
        if (auto* window = w.getComponent())
        {
            window->removeKeyListener (this);
            window->getProperties().remove (attachedProperty);
        }
    }
}

void ContextMenuKey::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
        return;

    auto* top = focused->getTopLevelComponent();

    // The mark sits on the window, not in this object, so a second instance would skip the window
    // as well.
    if (top == nullptr || top->getProperties().contains (attachedProperty))
        return;

    top->getProperties().set (attachedProperty, true);
    top->addKeyListener (this);
    attached.add (top);
}

bool ContextMenuKey::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! isContextMenuKeyPress (key))
        return false;

    // Returning false leaves the key unconsumed, so it can still reach whoever claimed it.
    if (auto& hook = contextMenuKeyHook(); hook && hook (key))
        return false;

    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());

    // Opening waits until key handling has finished. The focused component is captured now, and
    // the lambda does not use `this`, so it may run after this object is gone; a deleted component
    // arrives as null and is ignored.
    juce::MessageManager::callAsync ([focused]
    {
        triggerContextMenu (focused.getComponent());
    });

    return true;
}

bool ContextMenuKey::keyStateChanged (bool isKeyDown, juce::Component*)
{
    const auto appKeyDown = isApplicationsKeyDown != nullptr && isApplicationsKeyDown();
    const auto now = clock.millisecondCounter();

    if (isKeyDown && appKeyDown)
    {
        // Each repeat renews the time, so holding the key never opens a second menu while repeats
        // keep coming within the limit. If the release was missed, a press after 1200 ms still
        // counts as new. The unsigned difference survives counter wrap: from 0xFFFFFF00 to 0x64 is
        // 356 ms.
        if (appKeyHeld && (std::uint32_t) (now - lastAppKeyPress) < heldRepeatMs)
        {
            lastAppKeyPress = now;
            return true;
        }

        lastAppKeyPress = now;
        appKeyHeld = true;
        ++appKeyOpens;

        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            if (auto* window = focused->getTopLevelComponent())
            {
                const juce::KeyPress shiftF10 (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0);

                // Going through the peer gives the press the normal route, where focused
                // components may take it first. Without a peer, the handler is called directly.
                if (auto* peer = window->getPeer())
                    peer->handleKeyPress (shiftF10);
                else
                    keyPressed (shiftF10, window);
            }
        }

        return true;
    }

    // Another key was released while the Applications key is still down, so the held state must
    // stay.
    if (! isKeyDown && appKeyDown)
        return false;

    appKeyHeld = false;
    return false;
}

void ContextMenuKey::trigger (juce::Component* component)
{
    triggerContextMenu (component);
}

} // namespace A11y
} // namespace ondrel
