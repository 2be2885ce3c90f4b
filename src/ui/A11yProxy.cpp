/*
 * Gives a screen reader elements to work with where a control is drawn by hand. An owner fills a
 * struct of callbacks; Proxy turns it into press and menu actions with an on state, and ValueProxy
 * into a slider value. Keys and the accessibility handlers call the same callbacks, so both routes
 * have the same effect, and the current state is asked for on each query, not stored here.
 * createValueProxyHandler offers the slider part to components that are not proxies.
 */
#include "ui/A11yProxy.h"

namespace ondrel::A11y
{

namespace
{
// An action is registered only when its callback is filled, so the screen reader is not offered
// one that would do nothing.
juce::AccessibilityActions proxyActionsFor (const ProxyActions& a)
{
    juce::AccessibilityActions actions;

    if (a.onPress)
    {
        actions.addAction (juce::AccessibilityActionType::press, a.onPress);
        // A request to toggle runs the same callback as a press; the new state is then read back
        // through isOn.
        actions.addAction (juce::AccessibilityActionType::toggle, a.onPress);
    }

    if (a.onShowMenu)
        actions.addAction (juce::AccessibilityActionType::showMenu, a.onShowMenu);

    return actions;
}

class ProxyHandler : public juce::AccessibilityHandler
{
public:
    explicit ProxyHandler (Proxy& p)
        : juce::AccessibilityHandler (p, p.getActions().role, proxyActionsFor (p.getActions())),
          actions (p.getActions())
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Starts from the framework's state and adds to it, so flags such as focus survive.
        // Without isOn the element is neither checkable nor selectable.
        auto state = juce::AccessibilityHandler::getCurrentState();

        if (actions.isOn)
        {
            const auto on = actions.isOn();

            if (actions.selectable)
            {
                state = state.withSelectable();

                if (on)
                    state = state.withSelected();
            }
            else
            {
                state = state.withCheckable();

                if (on)
                    state = state.withChecked();
            }
        }

        return state;
    }

private:
    ProxyActions actions;
};

class ProxyValue : public juce::AccessibilityValueInterface
{
public:
    explicit ProxyValue (ValueProxyActions a) : actions (std::move (a)) {}

    bool isReadOnly() const override { return actions.setValue == nullptr; }

    double getCurrentValue() const override { return actions.getValue ? actions.getValue() : 0.0; }

    juce::String getCurrentValueAsString() const override
    {
        // Without getText the plain number is spoken, and without getValue that number is 0.
        return actions.getText ? actions.getText() : juce::String (getCurrentValue());
    }

    void setValue (double newValue) override
    {
        if (actions.setValue)
            actions.setValue (juce::jlimit (actions.minimum, actions.maximum, newValue));
    }

    void setValueAsString (const juce::String& text) override
    {
        setValue (text.getDoubleValue());
    }

    AccessibleValueRange getRange() const override
    {
        // An empty or reversed range is reported as no range at all. The test is written as a
        // negation so that a NaN limit lands here too.
        if (! (actions.minimum < actions.maximum))
            return {};

        return { { actions.minimum, actions.maximum }, actions.interval };
    }

private:
    ValueProxyActions actions;
};

bool noModifiers (const juce::ModifierKeys& m)
{
    // Return or Space with one of these modifiers is not consumed by Proxy and travels on to the
    // parent.
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}
} // namespace

//==============================================================================
Proxy::Proxy (const juce::String& title, const juce::String& description, ProxyActions a)
    : actions (std::move (a))
{
    setTitle (title);
    setDescription (description);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

Proxy::~Proxy() = default;

bool Proxy::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (actions.onPress && (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
         && noModifiers (key.getModifiers()))
    {
        actions.onPress();
        return true;
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> Proxy::createAccessibilityHandler()
{
    return std::make_unique<ProxyHandler> (*this);
}

//==============================================================================
ValueProxy::ValueProxy (const juce::String& title, const juce::String& description, ValueProxyActions a)
    : actions (std::move (a))
{
    setTitle (title);
    setDescription (description);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

ValueProxy::~ValueProxy() = default;

double ValueProxy::step() const noexcept
{
    // With the default range 0..1 and interval 0, one arrow key moves 0.01 and Shift makes it 0.1.
    return actions.interval > 0.0 ? actions.interval : (actions.maximum - actions.minimum) / 100.0;
}

bool ValueProxy::keyPressed (const juce::KeyPress& key)
{
    // An arrow step needs both the old value and a way to set the new one. A read-only proxy
    // therefore leaves its arrow keys to the parent.
    if (! actions.getValue || ! actions.setValue)
        return false;

    const auto code = key.getKeyCode();
    double direction = 0.0;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1.0;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1.0;
    else
        return false;

    const auto amount = step() * (key.getModifiers().isShiftDown() ? 10.0 : 1.0);
    // The limit applies after the step: from 0.95 in 0..1, a Shift step of 0.1 lands on 1.0.
    actions.setValue (juce::jlimit (actions.minimum, actions.maximum, actions.getValue() + direction * amount));
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ValueProxy::createAccessibilityHandler()
{
    // Passes a copy of the actions, since keyPressed goes on using the member.
    return createValueProxyHandler (*this, juce::AccessibilityRole::slider, actions);
}

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> createValueProxyHandler (juce::Component& owner, juce::AccessibilityRole role,
                                                                     ValueProxyActions actions)
{
    // The value interface takes over the callbacks, and the handler owns it. Whatever those
    // callbacks capture must therefore live as long as the handler does.
    return std::make_unique<juce::AccessibilityHandler> (owner, role, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces (
                                                             std::make_unique<ProxyValue> (std::move (actions))));
}

} // namespace ondrel::A11y
