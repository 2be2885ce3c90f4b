/*
 * Draws a round metal knob whose pointer shows where the current value lies in its range. paint
 * turns the slider's value into a travel position, angleForPosition turns that into degrees, and
 * paintBlackKnob draws the body at that angle from its arguments alone. The layers go on from back
 * to front: shadow, body, spun centre, pointer, and last the focus ring.
 */
#include "effectui/panels/FaceKnob.h"

#include "effectui/panels/FaceDial.h"

#include <cmath>

namespace ondrel::Face
{

namespace
{
constexpr int spunWedges = 48;
constexpr float spunWedgeStep = 7.5f;  // degrees
constexpr float spunWedgeSpan = 7.6f;  // a little more than the step, so neighbours overlap
} // namespace

Knob::Knob (const ParamDef& def)
    : EffectKnob (def)
{
}

Knob::~Knob() = default;

float Knob::angleForPosition (double position) noexcept
{
    return (float) (position * 300.0 - 150.0);
}

void Knob::paintBlackKnob (juce::Graphics& g, float w, float h, float angleDegrees)
{
    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    const auto cx = centre.x;
    const auto cy = centre.y;
    // Three pixels stay free on each side for the focus ring: an 86 px square gives r = 40. paint
    // repeats this formula for the ring, so the two must change together.
    const auto r = juce::jmin (w, h) / 2.0f - 3.0f;

    if (r <= 0.0f)
        return;

    // Shadow, body and rim.
    g.setColour (juce::Colour (0x8c000000));
    g.fillEllipse (cx - r + 1.0f, cy - r + 4.0f, 2.0f * r, 2.0f * r);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4b4f), cx - 0.3f * r, cy - 0.45f * r,
                                             juce::Colour (0xff060607), cx + 0.9f * r, cy + 0.9f * r, true));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colour (0x1fffffff));
    g.drawEllipse (cx - r + 1.0f, cy - r + 1.0f, 2.0f * r - 2.0f, 2.0f * r - 2.0f, 1.0f);

    // The spun-metal centre: wedges shaded by their direction.
    const auto c = 0.6f * r;

    for (int i = 0; i < spunWedges; ++i)
    {
        const auto b = spunWedgeStep * (float) i;
        // The absolute sine repeats every half turn, so the bright sectors lie opposite each
        // other; shade runs from 150 to 235, and the uneven offsets below tint the grey slightly
        // blue.
        const auto shade = std::abs (std::sin (juce::degreesToRadians (b) + 0.6f)) * 85.0f + 150.0f;

        juce::Path wedge;
        wedge.addTriangle (centre, dialPoint (centre, c, b), dialPoint (centre, c, b + spunWedgeSpan));
        g.setColour (juce::Colour::fromFloatRGBA ((shade - 30.0f) / 255.0f, (shade - 28.0f) / 255.0f,
                                                  (shade - 24.0f) / 255.0f, 1.0f));
        g.fillPath (wedge);
    }

    g.setColour (juce::Colour (0x8c000000));
    g.drawEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c, 1.2f);

    // The pointer.
    juce::Path pointer;
    pointer.startNewSubPath (dialPoint (centre, 0.27f * r, angleDegrees));
    pointer.lineTo (dialPoint (centre, r - 1.0f, angleDegrees));
    g.setColour (juce::Colour (0xfff4f4f4));
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (0.09f * r, 2.0f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto hasRange = getMinimum() < getMaximum();
    // An empty range has no proportion to compute, so the pointer then rests at the left stop,
    // -150 degrees.
    const auto position = hasRange ? valueToProportionOfLength (getValue()) : 0.0;

    paintBlackKnob (g, w, h, angleForPosition (position));

    if (hasKeyboardFocus (false))
    {
        const auto r = juce::jmin (w, h) / 2.0f - 3.0f;
        g.setColour (juce::Colour (focusColour));
        // The 2 px stroke is centred on r + 2, so its outer edge at r + 3 just touches the side of
        // the square.
        g.drawEllipse (w / 2.0f - r - 2.0f, h / 2.0f - r - 2.0f, 2.0f * r + 4.0f, 2.0f * r + 4.0f, 2.0f);
    }
}

} // namespace ondrel::Face
