#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The knobs of a hand-laid effect editor, each bound to one parameter of the editor's
    effect: an EffectKnob with its value text below it and the parameter's name in capitals
    below that, all three children of the editor.

    A knob's change is stored at once, clamped to the parameter's range, then shown in its
    value label, then reported through onChange. syncFromEffect (the editor's timer, or
    after the editor's own buttons changed parameters) brings knobs and labels back to the
    effect without notification, so nothing is written back, and greys out (alpha 0.4,
    disabled) the knobs whose enabled-if condition does not hold.

    The bank is a member of its editor, which must stop its timer before the bank goes.
    Items are deleted from the last to the first, each one's name label, value label and
    knob in that order. Message thread; the effect outlives the bank.
*/
class KnobBank
{
public:
    /** One knob with its two labels. */
    struct Item
    {
        Item (const ParamDef& def, int paramIndex);
        ~Item();

        EffectKnob knob;            ///< built from the parameter's ParamDef
        juce::Label valueLabel;     ///< the current value text
        juce::Label nameLabel;      ///< the parameter's name in capitals
        int paramIndex = 0;         ///< the bound parameter

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
    };

    /** The items of a bank, in the order of add; clearing deletes the last first. */
    using Items = juce::OwnedArray<Item>;

    /** Size of the usual cell of one knob with its labels. */
    static constexpr int cellWidth = 62;
    static constexpr int cellHeight = 71;

    /** The bank of `effect`'s parameters whose knobs and labels become children of `parent`. */
    KnobBank (InsertEffect& effect, juce::Component& parent);
    ~KnobBank();

    //==============================================================================
    /** Replaces every knob's value text, as (parameter index, value) -> text; set it before
        the first add whose knob should use it (a later one reaches the labels only). */
    std::function<juce::String (int paramIndex, double value)> valueText;

    /** Told the parameter index after one of the bank's knobs wrote a new value. */
    std::function<void (int paramIndex)> onChange;

    //==============================================================================
    /**
        Adds the knob of parameter `paramIndex` in `area` (parent coordinates): a 44 x 44
        knob centred at the top (moved up by half of what a lower area lacks), a 2 px gap,
        the value label (at most 13 high) and the name label (at most 12 high), both as
        wide as the area. Returns the new item.
    */
    Item& add (int paramIndex, juce::Rectangle<int> area);

    /** Brings every knob, value label and enabled state in line with the effect, without
        notification: nothing is written to the effect and onChange is not called. */
    void syncFromEffect();

    /** The text shown for `value` of parameter `paramIndex`: valueText's when set, else
        formatParamValue's. */
    juce::String valueTextFor (int paramIndex, double value) const;

    /** Whether the parameter's enabled-if condition holds (always, without one). */
    bool isParamEnabled (int paramIndex) const;

    //==============================================================================
    /** The items in the order they were added. */
    const Items& getItems() const noexcept { return items; }

    /** The first item bound to `paramIndex`, or null. */
    Item* findItem (int paramIndex) const noexcept;

    /** The effect the knobs edit. */
    InsertEffect& getEffect() const noexcept { return effect; }

    /** Lays out one item in `area` as add does. */
    static void layoutItem (Item& item, juce::Rectangle<int> area);

    /** The colours and alpha of the bank's labels and greyed-out knobs. */
    static constexpr juce::uint32 valueColour = 0xffd8d8dc;
    static constexpr juce::uint32 nameColour = 0xff909098;
    static constexpr float disabledAlpha = 0.4f;

private:
    InsertEffect& effect;
    juce::Component& parent;
    Items items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobBank)
};

} // namespace ondrel
