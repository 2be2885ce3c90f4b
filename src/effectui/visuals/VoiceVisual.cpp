/*
 * Shows two shift values as a point on a square pad and sets them from the mouse. Two pure
 * functions convert between pad position and values in opposite directions, one for the mouse and
 * one for painting. The visual keeps no copy of the values: a press or drag writes them to the
 * effect, and the next paint reads them back from there.
 */
#include "effectui/visuals/VoiceVisual.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 padCross = 0xff3a3a42;
constexpr juce::uint32 padLabel = 0xff909098;
constexpr float padSpan = 12.0f;

float padShift (float value) noexcept
{
    // A non-finite value is put at the centre, and 15 is drawn at the edge as 12.
    return std::isfinite (value) ? juce::jlimit (-padSpan, padSpan, value) : 0.0f;
}

// std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
float padRounded (float value, bool fine) noexcept
{
    // Adding 0 turns a -0 into 0, so a value just left of the centre reads "0.0".
    return (fine ? std::round (value * 10.0f) / 10.0f : std::round (value)) + 0.0f;
}
} // namespace

//==============================================================================
VoiceVisual::VoiceVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

VoiceVisual::~VoiceVisual() = default;

VoiceVisual::PadValues VoiceVisual::padValuesAt (juce::Rectangle<int> plot, juce::Point<int> mouse, bool fine) noexcept
{
    // A drag beyond the pad sticks to its edge, and the divisor of at least 1 covers an empty pad.
    // On a pad at x = 10 and 240 wide, a mouse x of 145 gives u = 0.5625 and a pitch of 1.5, which
    // is kept when fine and rounded to 2 otherwise.
    const auto u = juce::jlimit (0.0f, 1.0f, (float) (mouse.x - plot.getX()) / (float) juce::jmax (1, plot.getWidth()));
    const auto v = juce::jlimit (0.0f, 1.0f, (float) (mouse.y - plot.getY()) / (float) juce::jmax (1, plot.getHeight()));
    // Mouse y grows downwards while the formant grows upwards, hence the reversed sign.
    return { padRounded (2.0f * padSpan * u - padSpan, fine), padRounded (padSpan - 2.0f * padSpan * v, fine) };
}

juce::Point<float> VoiceVisual::padPointFor (juce::Rectangle<float> plot, PadValues values) noexcept
{
    const auto pitch = padShift (values.pitch), formant = padShift (values.formant);
    // Undoes padValuesAt apart from its rounding: a pitch of 6 on a pad 240 wide lies 18 * 240 /
    // 24 = 180 px from the left.
    return { plot.getX() + (pitch + padSpan) * plot.getWidth() / (2.0f * padSpan),
             plot.getY() + (padSpan - formant) * plot.getHeight() / (2.0f * padSpan) };
}

juce::String VoiceVisual::valueText (PadValues values)
{
    return juce::String (values.pitch, 1) + " st   " + juce::String (values.formant, 1) + " st";
}

VoiceVisual::PadValues VoiceVisual::currentValues() const noexcept
{
    // Not limited to -12..12 here: padPointFor holds the point on the pad while the label shows
    // the value as it is.
    const auto pitch = paramValue ("Pitch", 0.0f), formant = paramValue ("Formant", 0.0f);
    return { std::isfinite (pitch) ? pitch : 0.0f, std::isfinite (formant) ? formant : 0.0f };
}

//==============================================================================
void VoiceVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (plot.isEmpty())
        return;

    drawPlotGrid (g, plot, 4, 4);

    g.setColour (juce::Colour (padCross));
    // Whole-pixel positions keep the centre lines one pixel sharp.
    g.fillRect (plot.getX(), std::trunc (plot.getY() + 0.5f * plot.getHeight()), plot.getWidth(), 1.0f);
    g.fillRect (std::trunc (plot.getX() + 0.5f * plot.getWidth()), plot.getY(), 1.0f, plot.getHeight());

    const auto values = currentValues();
    const auto point = padPointFor (plot, values);
    const auto accent = accentColour();
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (point));
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (point));

    drawPlotLabel (g, translate ("FORMANT +12"), plot, juce::Justification::topLeft, juce::Colour (padLabel));
    drawPlotLabel (g, "-12", plot, juce::Justification::bottomLeft, juce::Colour (padLabel));
    drawPlotLabel (g, translate ("PITCH +12 st"), plot, juce::Justification::bottomRight, juce::Colour (padLabel));
    drawPlotLabel (g, valueText (values), plot, juce::Justification::topRight, accent);
}

//==============================================================================
void VoiceVisual::setFromMouse (const juce::MouseEvent& e)
{
    const auto pad = plotAreaFor ({ getWidth(), getHeight() });

    // Without this exit, a press on a pad of no size would still be converted and overwrite both
    // parameters.
    if (pad.getWidth() < 1 || pad.getHeight() < 1)
        return;

    // Ctrl is read at each mouse event, so pressing or releasing it during a drag changes the
    // rounding at once.
    const auto values = padValuesAt (pad, e.getPosition(), e.mods.isCtrlDown());

    // The two lookups are separate, so an effect that lacks one parameter still gets the other.
    if (const auto index = paramIndex ("Pitch"); index >= 0)
        effect.setParamClamped (index, values.pitch);

    if (const auto index = paramIndex ("Formant"); index >= 0)
        effect.setParamClamped (index, values.formant);

    // Shows the new point without waiting for the animation tick.
    repaint();
}

void VoiceVisual::mouseDown (const juce::MouseEvent& e)
{
    setFromMouse (e);
}

void VoiceVisual::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e);
}

} // namespace ondrel
