/*
 * Draws a round knob with a coloured cap and the printed scale around it. The scale table gives
 * marks as parameter values, and both ScaleMarks and CapKnob turn a value into an angle through
 * the slider's own mapping and capAngleForPosition. That shared path is what makes the pointer
 * line up with a label when the knob stands on its value, on skewed ranges as well. ScaleMarks
 * keeps a reference to its slider, so it must not be used after the slider is gone.
 */
#include "effectui/panels/CapKnob.h"

#include <cmath>

namespace ondrel::StripGPanel
{

// Marks are in the parameter's own units, not in positions, so their spacing follows the slider's
// mapping. Parameters with the same scale share a case.
std::vector<ScaleMark> stripGScaleMarks (int paramIndex)
{
    switch (paramIndex)
    {
        case 0:
        case 28: return { { -24.0, "-24" }, { -12.0, "-12" }, { 0.0, "0" }, { 12.0, "+12" }, { 24.0, "+24" } };
        // The lowest mark is lettered OFF here, while parameter 3 has its OFF at the upper end.
        case 2: return { { 20.0, "OFF" }, { 50.0, "50" }, { 100.0, "100" }, { 200.0, "200" }, { 500.0, "500" } };
        case 3: return { { 2000.0, "2k" }, { 4000.0, "4k" }, { 8000.0, "8k" }, { 12000.0, "12k" }, { 20000.0, "OFF" } };
        case 5: return { { -80.0, "-80" }, { -50.0, "-50" }, { -30.0, "-30" }, { -15.0, "-15" }, { 0.0, "0" } };
        case 6: return { { 0.0, "0" }, { 15.0, "15" }, { 30.0, "30" }, { 45.0, "45" }, { 60.0, "60" } };
        case 7: return { { 10.0, "10" }, { 50.0, "50" }, { 300.0, "300" }, { 1000.0, "1s" }, { 2000.0, "2s" } };
        case 9: return { { -60.0, "-60" }, { -40.0, "-40" }, { -24.0, "-24" }, { -12.0, "-12" }, { 0.0, "0" } };
        case 10: return { { 0.1, ".1" }, { 1.0, "1" }, { 10.0, "10" }, { 50.0, "50" }, { 200.0, "200" } };
        case 11: return { { 5.0, "5" }, { 50.0, "50" }, { 300.0, "300" }, { 1000.0, "1s" }, { 2000.0, "2s" } };
        case 12: return { { 0.0, "0" }, { 6.0, "6" }, { 12.0, "12" }, { 18.0, "18" }, { 24.0, "24" } };
        case 13:
        case 16:
        case 19:
        case 22: return { { -18.0, "-18" }, { -9.0, "-9" }, { 0.0, "0" }, { 9.0, "+9" }, { 18.0, "+18" } };
        case 14: return { { 20.0, "20" }, { 50.0, "50" }, { 100.0, "100" }, { 200.0, "200" }, { 400.0, "400" } };
        case 17: return { { 200.0, ".2k" }, { 500.0, ".5k" }, { 1000.0, "1k" }, { 1500.0, "1.5k" }, { 2500.0, "2.5k" } };
        case 20: return { { 600.0, ".6k" }, { 1500.0, "1.5k" }, { 3000.0, "3k" }, { 5000.0, "5k" }, { 8000.0, "8k" } };
        case 18:
        case 21: return { { 0.3, ".3" }, { 0.5, ".5" }, { 1.0, "1" }, { 3.0, "3" }, { 8.0, "8" } };
        case 23: return { { 2000.0, "2k" }, { 4000.0, "4k" }, { 6000.0, "6k" }, { 12000.0, "12k" }, { 20000.0, "20k" } };
        case 26: return { { -12.0, "-12" }, { -9.0, "-9" }, { -6.0, "-6" }, { -3.0, "-3" }, { 0.0, "0" } };
        case 27: return { { 10.0, "10" }, { 50.0, "50" }, { 100.0, "100" }, { 250.0, "250" }, { 500.0, "500" } };
        // An index without a scale gets no marks, and ScaleMarks then draws nothing.
        default: return {};
    }
}

float capAngleForPosition (double position) noexcept
{
    // Degrees clockwise from twelve o'clock: 0 gives -150, 0.5 gives 0 (straight up) and 1 gives
    // +150, which leaves a gap of 60 degrees at the bottom.
    return (float) (300.0 * position - 150.0);
}

//==============================================================================
ScaleMarks::ScaleMarks (juce::Slider& slider, std::vector<ScaleMark> scale)
    : owner (slider), marks (std::move (scale))
{
    // The marks are decoration: mouse events pass through to what lies beneath, and screen readers
    // skip them.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

ScaleMarks::~ScaleMarks() = default;

juce::Rectangle<float> ScaleMarks::labelBox (int i) const
{
    const auto& mark = marks[(size_t) i];
    const bool hasRange = owner.getMinimum() < owner.getMaximum();
    // A mark at the range's end written as a double (0.1) can lie a hair outside the
    // float range (0.1f), which the slider's mapping does not take.
    const auto value = juce::jlimit (owner.getMinimum(), owner.getMaximum(), mark.value);
    // An empty range has no proportion to compute, so its marks all fall on the start of the scale
    // at -150 degrees.
    const auto position = hasRange ? owner.valueToProportionOfLength (value) : 0.0;
    const auto theta = juce::degreesToRadians (capAngleForPosition (position));

    // The angle runs clockwise from the top and y grows downwards, hence sine for x and minus
    // cosine for y. Subtracting 14 and 5, half of the 28 x 10 box, centres the label on its point.
    // Position 0.5 puts that point 25 px above the middle; position 1 puts it 14.5 px to the right
    // and about 21.7 px below.
    return { (float) getWidth() / 2.0f + 29.0f * std::sin (theta) - 14.0f,
             (float) getHeight() / 2.0f - 25.0f * std::cos (theta) - 5.0f, 28.0f, 10.0f };
}

void ScaleMarks::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (markColour));
    g.setFont (juce::Font (8.0f));

    // The final false makes a label that is too wide get cut off instead of ending in an ellipsis.
    for (int i = 0; i < (int) marks.size(); ++i)
        g.drawText (juce::String::fromUTF8 (marks[(size_t) i].label), labelBox (i), juce::Justification::centred, false);
}

//==============================================================================
CapKnob::CapKnob (const ParamDef& def, juce::uint32 colour, std::vector<ScaleMark> scale)
    : EffectKnob (def), capColour (colour), marks (*this, std::move (scale))
{
}

CapKnob::~CapKnob() = default;

juce::Colour CapKnob::dimmedCap (juce::Colour cap) noexcept
{
    // Takes out most of the colour and then darkens it, so a disabled knob still hints at its own
    // hue.
    return cap.withMultipliedSaturation (0.3f).darker (0.4f);
}

juce::Colour CapKnob::pointerColourFor (juce::Colour cap) noexcept
{
    const auto r = cap.getFloatRed(), gr = cap.getFloatGreen(), b = cap.getFloatBlue();
    // A weighted brightness in which green counts most and blue least; the weights add up to 1, so
    // white gives 1. Pure green comes to about 0.83 and gets the dark pointer, pure red to about
    // 0.49 and gets the light one.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);
    return juce::Colour (brightness > 0.55f ? darkPointer : lightPointer);
}

juce::Colour CapKnob::shownCapColour() const
{
    return isEnabled() ? juce::Colour (capColour) : dimmedCap (juce::Colour (capColour));
}

void CapKnob::paint (juce::Graphics& g)
{
    // One pixel less than the size, with the centre moved by half a pixel, keeps the circle inside
    // the bounds: at 41 x 41 the radius is 20 and the circle runs from 0.5 to 40.5. The clamp to 0
    // covers a knob without a size, and the smaller side sets the radius when the two differ.
    const auto d = (float) juce::jmax (0, getHeight() - 1);
    const auto e = (float) juce::jmax (0, getWidth() - 1);
    const auto r = juce::jmin (d, e) / 2.0f;
    const auto cx = e / 2.0f + 0.5f;
    const auto cy = d / 2.0f + 0.5f;

    g.setColour (juce::Colour (rimColour));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (shownCapColour());
    // The cap is inset by 1.5 px all round, and what stays visible of the disc beneath is the rim.
    g.fillEllipse (cx - r + 1.5f, cy - r + 1.5f, 2.0f * r - 3.0f, 2.0f * r - 3.0f);

    const bool hasRange = getMinimum() < getMaximum();
    // The same mapping and the same empty-range rule as in ScaleMarks::labelBox; if one changes,
    // the pointer and the labels drift apart.
    const auto position = hasRange ? valueToProportionOfLength (getValue()) : 0.0;
    const auto theta = juce::degreesToRadians (capAngleForPosition (position));
    const auto s = std::sin (theta), c = std::cos (theta);

    // Chosen from the undimmed cap colour, so the pointer does not switch between dark and light
    // when the knob is disabled.
    g.setColour (pointerColourFor (juce::Colour (capColour)));
    // Runs from 0.3 of the radius to 2.5 px short of the edge: with a radius of 20, from 6 to 17.5
    // px off the centre.
    g.drawLine (cx + 0.3f * r * s, cy - 0.3f * r * c, cx + (r - 2.5f) * s, cy - (r - 2.5f) * c, 2.2f);

    // Drawn last so that the ring lies on top of the rim. The false asks about the knob itself,
    // not a focused child.
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (focusColour));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.5f);
    }
}

} // namespace ondrel::StripGPanel
