#pragma once

#include "effectui/EffectKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The knob cell of the hand-laid editors: an EffectKnob of 44 x 44 centred at the top of
    its area, the value text below it (10 px semibold, 0xffd8d8dc, at most 13 px high,
    2 px below the knob) and, when wanted, the parameter's name in upper case under that
    (9 px bold, 0xff909098, at most 12 px). The labels take no clicks. Moving the knob
    stores the value clamped to its range and refreshes the value text; sync takes the
    effect's value without notification and refreshes the text only when it changed, so
    an idle sync makes no text. Message thread; the effect outlives the cell.
*/
class EditorKnobCell
{
public:
    using ValueText = std::function<juce::String (int paramIndex, double value)>;

    /** A cell for parameter `paramIndex` laid out over `area` and added to `parent`;
        `valueText` makes the value label's text (formatParamValue when empty). A
        non-empty `name` replaces the upper-case parameter name. */
    EditorKnobCell (InsertEffect& effect, int paramIndex, juce::Rectangle<int> area, bool showName,
                    juce::Component& parent, ValueText valueText = {}, const juce::String& name = {});

    /** Takes the effect's value (without notification) and its text when it changed. */
    void sync();

    /** Alpha of the knob and both labels. */
    void setAlpha (float alpha);

    /** Enables or disables the knob and both labels. */
    void setEnabled (bool enabled);

    /** The value label's text for a value. */
    juce::String textFor (double value) const;

    InsertEffect& effect;
    const int paramIndex;
    EffectKnob knob;
    juce::Label valueLabel, nameLabel;

private:
    ValueText valueText;
    float shownValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorKnobCell)
};

} // namespace ondrel
