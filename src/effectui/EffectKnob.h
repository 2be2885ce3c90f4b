#pragma once

#include "effects/framework/InsertEffect.h"
#include "ui/KnobSteps.h"

#include <functional>
#include <memory>

namespace ondrel
{

class ValueEntryBox;

//==============================================================================
/**
    The rotary knob with which effect editors show and edit one effect parameter,
    built from the parameter's ParamDef: its range (skewed so that a skew centre strictly
    inside the range sits at mid-travel), its fixed step when that is 1 or more (smaller
    steps count as none), its default, unit and value text. The owner sets and reads
    the value (setValue / getValue, onValueChange); every change the knob makes itself
    is set with a synchronous notification.

    Mouse: a horizontal drag (moving right raises; Ctrl ten times finer, re-anchored when
    Ctrl changes so nothing jumps) with onDragStart and onDragEnd; Alt-click sets the
    default and its drag does nothing; a double-click (without Alt) opens a ValueEntryBox
    beside the knob in a GlassPopup, whose number is snapped to the step or to tenths;
    the wheel steps it (one fixed step or 2 % of the travel a notch, 0.2 % with Ctrl;
    reversed with the reverse-wheel setting), except that inside a view carrying the
    fxChainShiftWheel property the plain wheel scrolls the view and Shift with the wheel
    turns the knob; a right press asks the nearest enclosing FaderMidi::FxOwner for the
    parameter's learn path (paramLearnHook) and opens the learn menu there.

    Keys: arrows step by stepSize (ten steps with Shift, 0.1 with Ctrl and Up or Down),
    Home and End go to the ends; other keys travel on. It takes the keyboard focus from
    the keyboard only, never from a click.

    Painted with drawKnobArc over a 300-degree sweep, in the accent of the nearest
    EffectUi::AccentSource (green without one), from the zero point for a range that
    spans 0. Face-plate knobs derive from it and replace only paint. Message thread.
*/
class EffectKnob : public KnobSteps::SteppedSlider
{
public:
    /** A knob for the parameter `def` (copied); its value is set by the owner. */
    explicit EffectKnob (const ParamDef& def);
    ~EffectKnob() override;

    /** Replaces formatParamValue as the value text when set. */
    std::function<juce::String (double)> valueFormatter;

    /** The parameter the knob was made for. */
    const ParamDef& getParamDef() const noexcept { return def; }

    /** Whether the mouse is over the knob. */
    bool isHovered() const noexcept { return hovered; }

    /** The value a committed typed number becomes: snapped to the fixed step, or to tenths
        without one, within the range. */
    double typedValue (double typed) const noexcept;

    /** A value entry box showing the knob's value text (formatKnobValue with the
        parameter's decimals) whose commit sets typedValue (typed) on the knob while the
        knob exists. */
    std::unique_ptr<ValueEntryBox> makeValueEntry();

    /** Opens makeValueEntry's box in a GlassPopup beside the knob (what a double-click
        does). */
    void showValueEntry();

    /** The proportion of the travel at which the value 0 lies for a range that spans it
        (min < 0 < max), else -1. */
    double zeroProportion();

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;

    /** The parameter's name, its range with the unit for a numeric one ("Time  (1.0 ..
        2000.0 ms)"), then a line break and the knob's help text. */
    juce::String getTooltip() override;

private:
    ParamDef def;
    bool ignoreDrag = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectKnob)
};

} // namespace ondrel
