#pragma once

#include "effectui/EffectKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel::StripGPanel
{

//==============================================================================
/** One value label around a knob: the value it marks and its text (static). */
struct ScaleMark
{
    double value = 0.0;
    const char* label = "";
};

/** The five value labels around knob `paramIndex` of the Channel Strip effect; none for a
    parameter without a knob. */
std::vector<ScaleMark> stripGScaleMarks (int paramIndex);

/** The pointer angle in degrees (0 up, clockwise) of a travel position 0..1: -150..150. */
float capAngleForPosition (double position) noexcept;

//==============================================================================
/**
    The value labels around one knob, drawn in a component of their own that the editor
    places behind the knob, concentric with it: each label in a 28 x 10 box on a circle of
    29 px across and 25 px up from the centre, at the angle the knob's own mapping gives
    its value. Takes no clicks and is not accessible. Message thread.
*/
class ScaleMarks : public juce::Component
{
public:
    /** The marks of `owner`, a slider that outlives them. */
    ScaleMarks (juce::Slider& owner, std::vector<ScaleMark> marks);
    ~ScaleMarks() override;

    const std::vector<ScaleMark>& getMarks() const noexcept { return marks; }

    /** The box in which mark i's label is drawn (local coordinates). */
    juce::Rectangle<float> labelBox (int i) const;

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 markColour = 0xff9b9da3;

private:
    juce::Slider& owner;
    std::vector<ScaleMark> marks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleMarks)
};

//==============================================================================
/**
    The coloured-cap knob of the Channel Strip editor: an EffectKnob in every way (range,
    steps, keys, mouse, learn, value entry, tooltip) that paints a black rim, a cap of its
    colour (its saturation cut and darkened while the knob is disabled) and a pointer that
    is dark on a light cap and white on a dark one; a blue ring while it has the keyboard
    focus. It carries its scale marks and its two labels, which the editor places and adds
    as children of its own. Message thread.
*/
class CapKnob : public EffectKnob
{
public:
    /** A knob for `def` (copied) with the cap `colour` and the scale `marks`. */
    CapKnob (const ParamDef& def, juce::uint32 colour, std::vector<ScaleMark> marks);
    ~CapKnob() override;

    juce::uint32 capColour;
    ScaleMarks marks;
    juce::Label valueLabel;
    juce::Label nameLabel;
    int paramIndex = 0;

    /** The cap as painted: capColour, or its dimmed form while the knob is disabled. */
    juce::Colour shownCapColour() const;

    /** A cap colour as a disabled knob shows it: saturation x 0.3, then darkened by 0.4. */
    static juce::Colour dimmedCap (juce::Colour cap) noexcept;

    /** The pointer's colour on `cap` (the undimmed one): dark when the cap's perceived
        brightness exceeds 0.55, else white. */
    static juce::Colour pointerColourFor (juce::Colour cap) noexcept;

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 rimColour = 0xff0b0b0d;
    static constexpr juce::uint32 darkPointer = 0xff1b1b1d;
    static constexpr juce::uint32 lightPointer = 0xffffffff;
    static constexpr juce::uint32 focusColour = 0xff70a0e0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapKnob)
};

} // namespace ondrel::StripGPanel
