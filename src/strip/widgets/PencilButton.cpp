/*
 * Draws a capital A out of three tapered quadrilaterals and a small dot. All points are offsets in
 * pixels from the button's centre, so the glyph keeps its size whatever the bounds are. Nothing is
 * stored between paints; the hover and press flags arrive from juce::Button.
 */
#include "strip/widgets/PencilButton.h"

namespace ondrel
{

namespace
{
const juce::Colour pencilHighlight (0xff70a0e0);

/** A quadrilateral from `from` to `to` whose width tapers from `fromWidth` to `toWidth`. */
juce::Path taperedStroke (juce::Point<float> from, juce::Point<float> to, float fromWidth, float toWidth)
{
    const auto d = to - from;
    // The floor keeps the divisions below finite when both points coincide.
    const auto length = juce::jmax (0.0001f, d.getDistanceFromOrigin());
    const juce::Point<float> normal (-d.y / length, d.x / length);

    juce::Path p;
    p.startNewSubPath (from + normal * (fromWidth * 0.5f));
    p.lineTo (to + normal * (toWidth * 0.5f));
    p.lineTo (to - normal * (toWidth * 0.5f));
    p.lineTo (from - normal * (fromWidth * 0.5f));
    p.closeSubPath();
    return p;
}
} // namespace

PencilButton::PencilButton() : juce::Button ("extraApps")
{
}

PencilButton::~PencilButton() = default;

void PencilButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (highlighted || down)
    {
        // The colour literal has zero alpha, so it shows only through withAlpha.
        g.setColour (juce::Colour (0x005a5a62).withAlpha (down ? 0.9f : 0.6f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    }

    const auto cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    const juce::Point<float> apex (cx, cy - 5.2f), leftFoot (cx - 4.5f, cy + 4.4f), rightFoot (cx + 4.5f, cy + 4.4f);

    g.setColour (highlighted ? pencilHighlight : juce::Colour (0xffd8d8dc));
    g.fillPath (taperedStroke (leftFoot, apex, 2.1f, 0.4f));
    g.fillPath (taperedStroke (rightFoot, apex, 2.1f, 0.4f));

    // The crossbar joins the points 55 % of the way up each leg: 2.025 px either side of the
    // centre and 0.88 px above it (4.4 - 9.6 * 0.55).
    const auto barLeft = leftFoot + (apex - leftFoot) * 0.55f;
    const auto barRight = rightFoot + (apex - rightFoot) * 0.55f;
    g.fillPath (taperedStroke (barLeft, barRight, 1.5f, 1.5f));

    g.setColour (highlighted ? juce::Colours::white : pencilHighlight);
    g.fillEllipse (apex.x - 0.85f, apex.y - 0.85f, 1.7f, 1.7f);
}

} // namespace ondrel
