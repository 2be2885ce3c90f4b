#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::A11y
{

//==============================================================================
/** What an A11y::Proxy element does, filled by its owner. */
struct ProxyActions
{
    juce::AccessibilityRole role = juce::AccessibilityRole::button; // announced role
    std::function<bool()> isOn;          // current on/selected state; may be empty
    std::function<void()> onPress;       // pressing the element; may be empty
    std::function<void()> onShowMenu;    // opens the element's context menu; may be empty
    bool selectable = false;             // true: selectable/selected, false: checkable/checked
};

/** What an A11y::ValueProxy element does, filled by its owner. */
struct ValueProxyActions
{
    std::function<double()> getValue;            // current value; may be empty
    std::function<juce::String()> getText;       // current value as text to speak; may be empty
    std::function<void (double)> setValue;       // sets a value; empty: read-only
    double minimum = 0.0;
    double maximum = 1.0;
    double interval = 0.0;                       // step; 0 or less: a hundredth of the range
};

//==============================================================================
/**
    An invisible component that stands in, for the screen reader, for a part of a
    custom-drawn control. Mouse clicks pass through it to what lies beneath; it does
    not take the keyboard focus by itself; Return or Space run onPress. Message thread.
*/
class Proxy : public juce::Component
{
public:
    /** A proxy with its accessible title and description. */
    Proxy (const juce::String& title, const juce::String& description, ProxyActions actions);
    ~Proxy() override;

    /** The actions given at construction. */
    const ProxyActions& getActions() const noexcept { return actions; }

    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    ProxyActions actions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Proxy)
};

//==============================================================================
/**
    An invisible slider element for the screen reader: its value interface and the
    arrow keys (ten times the step with Shift) go through ValueProxyActions and never
    leave minimum..maximum. Wants the keyboard focus, but a click does not give it.
    Message thread.
*/
class ValueProxy : public juce::Component
{
public:
    /** A value proxy with its accessible title and description. */
    ValueProxy (const juce::String& title, const juce::String& description, ValueProxyActions actions);
    ~ValueProxy() override;

    /** The step of one arrow key: interval, or a hundredth of the range when interval <= 0. */
    double step() const noexcept;

    /** The actions given at construction. */
    const ValueProxyActions& getActions() const noexcept { return actions; }

    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    ValueProxyActions actions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueProxy)
};

//==============================================================================
/** The accessibility handler of `owner` with `role` and a value interface built from
    `actions` (read-only without a setValue; values set are kept within minimum..maximum),
    for a hand-drawn control that shows a value itself. Message thread. */
std::unique_ptr<juce::AccessibilityHandler> createValueProxyHandler (juce::Component& owner, juce::AccessibilityRole role,
                                                                     ValueProxyActions actions);

} // namespace ondrel::A11y
