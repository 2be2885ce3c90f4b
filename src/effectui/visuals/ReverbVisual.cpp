/*
 * Draws a decay curve computed from the parameters alone. drawContent samples envelopeAt across
 * spanSeconds and builds two paths in one pass: a closed fill carrying a ripple and a smooth line
 * above it. The two static functions hold the time axis and the curve without touching the effect.
 */
#include "effectui/visuals/ReverbVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"

#include <cmath>

namespace ondrel
{

namespace
{
// This counts the segments; the loop visits both ends and so takes 161 samples.
constexpr int points = 160;
} // namespace

ReverbVisual::ReverbVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

ReverbVisual::~ReverbVisual() = default;

float ReverbVisual::spanSeconds (float decaySeconds) noexcept
{
    // A decay of 2.2 s spans 2.75 s, while one of 0.1 s would span 0.125 s and is widened to 0.6
    // s.
    return juce::jmax (juce::jmax (decaySeconds, 0.1f) * 1.25f, 0.6f);
}

float ReverbVisual::envelopeAt (float t, float preSeconds, float decaySeconds) noexcept
{
    if (t < preSeconds)
        return 0.0f;

    // One full decay after the pre-delay the exponent is -3, an amplitude of 0.001 or -60 dB; half
    // way it is about 0.032.
    return std::pow (10.0f, -3.0f * (t - preSeconds) / juce::jmax (decaySeconds, 0.1f));
}

void ReverbVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    drawPlotGrid (g, plot, 6, 4);

    const auto pre = finiteOr (paramValue ("Pre-Delay", 20.0f), 20.0f) / 1000.0f;
    const auto decay = juce::jmax (finiteOr (paramValue ("Decay", 2.2f), 2.2f), 0.1f);
    const auto span = spanSeconds (decay);
    const auto damp = finiteOr (paramValue ("Damping", 40.0f), 40.0f) / 100.0f;
    const auto diff = finiteOr (paramValue ("Diffusion", 70.0f), 70.0f) / 100.0f;
    // A diffusion of 70 percent gives a depth of 0.165, and 100 percent removes the ripple.
    const auto ripple = (1.0f - diff) * 0.55f;

    const auto bottom = plot.getBottom();
    const auto left = plot.getX() + 4.0f;
    const auto w = plot.getWidth() - 8.0f;
    const auto base = bottom - 6.0f;
    // With the base 6 pixels above the bottom, a full-height envelope peaks 18 pixels below the
    // top, leaving space for the labels.
    const auto h = plot.getHeight() - 24.0f;

    juce::Path fill, line;
    // The fill closes 2 pixels below the base, so a thin band remains where the envelope is zero.
    fill.startNewSubPath (plot.getX(), bottom - 4.0f);

    for (int i = 0; i <= points; ++i)
    {
        const auto t = (float) i * span / (float) points;
        const auto e = envelopeAt (t, pre, decay);
        const auto x = left + w * (float) i / (float) points;
        // The factor runs from 1 - ripple to 1, so the fill never rises above the line. Damping
        // only shifts the ripple's phase.
        const auto texture = 1.0f - std::abs (std::sin (95.0f * t + 4.0f * damp)) * ripple;

        fill.lineTo (x, base - h * e * texture);

        if (i == 0)
            line.startNewSubPath (x, base - h * e);
        else
            line.lineTo (x, base - h * e);
    }

    fill.lineTo (plot.getRight() - 4.0f, bottom - 4.0f);
    fill.closeSubPath();

    const auto accent = accentColour();
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.fillPath (fill);
    g.setColour (juce::Colours::white);
    g.strokePath (line, juce::PathStrokeType (1.4f));

    drawPlotLabel (g, translate ("PRE {1} ms", juce::String ((int) std::lround (pre * 1000.0f))), plot,
                   juce::Justification::topLeft, juce::Colour (labelColour));
    drawPlotLabel (g, translate ("DECAY {1} s  -  {2}",
                                 juce::String (decay, 1), paramText ("Mode").toUpperCase()), plot,
                   juce::Justification::topRight, accent);
}

} // namespace ondrel
