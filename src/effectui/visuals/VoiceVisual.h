#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Voice Changer's pitch / formant pad: a point whose position across the pad is
    the "Pitch" shift (-12 at the left, +12 at the right) and whose height is the
    "Formant" shift (+12 at the top, -12 at the bottom). A press or drag on the pad sets
    both, in whole semitones or, with Ctrl, in tenths, through the clamped setter as a
    knob does. Animated, so a change made elsewhere shows at the next tick. Message thread.
*/
class VoiceVisual : public Visual
{
public:
    VoiceVisual (InsertEffect& effect, const juce::String& caption);
    ~VoiceVisual() override;

    /** Pitch and formant shift, semitones. */
    struct PadValues
    {
        float pitch = 0.0f;
        float formant = 0.0f;
    };

    /** The values a press at `mouse` sets on a pad `plot`: its position taken within the
        pad's edges, rounded to whole semitones or, when `fine`, to tenths. Pure. */
    static PadValues padValuesAt (juce::Rectangle<int> plot, juce::Point<int> mouse, bool fine) noexcept;

    /** The point's centre on `plot` for the values (each held within -12..12). Pure. */
    static juce::Point<float> padPointFor (juce::Rectangle<float> plot, PadValues values) noexcept;

    /** The value label: "<pitch> st   <formant> st", one decimal each. */
    static juce::String valueText (PadValues values);

    /** The values shown: "Pitch" and "Formant", 0 where missing or not a number. */
    PadValues currentValues() const noexcept;

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void setFromMouse (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceVisual)
};

} // namespace ondrel
