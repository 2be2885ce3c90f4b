#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A rotary level knob in dB: a strip's input gain (-24..+6, default 0) and send
    levels (-60..+12, default -60), and the pad gains. Dragging up raises it (0.6 dB a
    pixel, 0.06 with Ctrl), the wheel and the arrow keys step it, Alt-click and Home
    return it to its default, a double-click types a level. Every user change goes
    through setValueByUser, which reports the change to onValueNudged so that the owner
    can repeat it elsewhere; setValue never does. Message thread.
*/
class SendLevelKnob : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    /** A knob over minimum..maximum dB whose value starts at `defaultValue`. */
    SendLevelKnob (float minimum, float maximum, float defaultValue);
    ~SendLevelKnob() override;

    //==============================================================================
    /** Repaint requests: after each user action and when hover or drag change. */
    std::function<void()> onInteraction;
    /** A user action changed the value by this many dB. */
    std::function<void (float delta)> onValueNudged;
    /** An Alt-click returned the knob to its default. */
    std::function<void()> onResetToDefault;
    /** setValue changed the value. */
    std::function<void (float value)> onValueChange;
    /** A right-button press. */
    std::function<void()> onRightClick;
    /** A left press with Ctrl while ctrlClickEnabled. */
    std::function<void()> onCtrlClick;

    /** A Ctrl-click calls onCtrlClick instead of starting a drag. */
    bool ctrlClickEnabled = false;
    /** The wheel acts only while Alt is held. */
    bool wheelNeedsAlt = false;

    //==============================================================================
    /** Sets the level (dB), clamped; nothing when about equal to the current one;
        otherwise repaints and calls onValueChange. */
    void setValue (float db);

    /** setValue, then onValueNudged with new minus old when the value changed. */
    void setValueByUser (float db);

    float getValue() const noexcept { return value; }
    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }
    float getDefault() const noexcept { return defaultValue; }

    /** Dims the drawing (a muted send). */
    void setMuted (bool shouldBeMuted);
    bool isMuted() const noexcept { return muted; }

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    /** The spoken text of a level: "off" at or below -59.5 dB, else "+12", "-12", "0" or
        the whole number with a "+" before positive levels, followed by " dB". */
    static juce::String accessibleValueText (float db);

    /** The level a typed-entry box starts from: -60 for a level within 0.01 dB of a
        minimum of -59 dB or lower, else the level. */
    float entryStartValue() const noexcept;

    /** Opens the typed-entry box over the knob, as a double-click does. */
    void showValueEntry();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void interacted();
    bool isSmallRange() const noexcept { return maximum - minimum < 10.0f; }

    const float minimum, maximum, defaultValue;
    float value;
    bool muted = false;
    bool hovered = false;
    bool dragging = false;
    bool noDrag = false;
    float valueAtAnchor = 0.0f;
    juce::Point<int> anchor;
    bool fine = false;
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendLevelKnob)
};

/** The commit of a knob's typed-entry box: when the knob still exists, its value becomes
    the typed level snapped to 0.1 dB within its range (through setValueByUser), then
    onInteraction runs. */
void commitSendLevelEntry (juce::Component::SafePointer<SendLevelKnob> knob, double typedDb);

} // namespace ondrel
