/*
 * Draws a reverb burst on a timeline and lets its end be dragged to set the length. drawContent
 * derives the time scale from the parameters and stores the timeline's rectangle, span and
 * pre-delay. The mouse methods convert positions with these stored values, so they depend on a
 * paint having happened first. A drag only writes the parameter; the picture follows at the next
 * paint, which also rescales the timeline. The scatter of reflections is computed from line
 * numbers instead of a running random generator, so repaints with the same settings look the same.
 */
#include "effectui/visuals/NonLinVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/GateReverbVisual.h"
#include "effectui/visuals/VocalVerbVisual.h"
#include "ui/KnobValueText.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 stopColour = 0xfff0b44a;
constexpr juce::uint32 letterColour = 0xff909098;
constexpr int envelopePoints = 60;

// Each of red, green and blue moved towards 255 by the same share.
juce::Colour lighter (juce::Colour c) noexcept
{
    // Keeps about 74 percent of the distance to 255: 0 becomes 66 and 255 stays 255, so the result
    // fits a byte.
    const auto towardsWhite = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0 - (255.0 - (double) v) * 0.7407407); };
    return juce::Colour (towardsWhite (c.getRed()), towardsWhite (c.getGreen()), towardsWhite (c.getBlue()), c.getAlpha());
}
} // namespace

NonLinVisual::NonLinVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

NonLinVisual::~NonLinVisual() = default;

float NonLinVisual::shapeLevel (int shape, float u) noexcept
{
    switch (shape)
    {
        case 0:  return 0.85f;
        // The base is held at 0 because pow of a negative number to 1.5 is NaN. Halfway through
        // the burst the level is about 0.35.
        case 1:  return std::pow (juce::jmax (0.0f, 1.0f - u), 1.5f);
        default: return 0.85f * u * u + 0.15f;
    }
}

int NonLinVisual::shapeOf (float value) noexcept
{
    // Limited before the cast, since converting a float outside int's range is undefined; a value
    // that is not finite selects shape 0.
    return std::isfinite (value) ? (int) std::nearbyint (juce::jlimit (-1.0e6f, 1.0e6f, value)) : 0;
}

int NonLinVisual::reflectionCount (float density) noexcept
{
    // A density of 0.8 gives 96 + 24 = 120 pairs. The argument must be finite, which drawContent
    // ensures; the limit of 10 bounds the drawing work for larger values.
    return (int) std::nearbyint (juce::jlimit (0.0f, 10.0f, density) * 120.0f) + 24;
}

float NonLinVisual::lengthSeconds() const noexcept
{
    // The floor of 50 ms keeps the burst from shrinking to nothing at a zero or negative length.
    return juce::jmax (finiteOr (paramValue ("Length", 250.0f), 250.0f) / 1000.0f, 0.05f);
}

bool NonLinVisual::handleHitTest (float px, float py) const
{
    const auto& a = timeArea;

    if (a.getWidth() <= 0.0f)
        return false;

    // Repeats drawContent's mapping, including the 0.01 floor on the span; the two must change
    // together or the handle no longer sits where it is drawn. The length is read fresh, while the
    // pre-delay and span are those of the last paint.
    const auto xStop = a.getX() + (lengthSeconds() + preDelay) * a.getWidth() / juce::jmax (timeSpan, 0.01f);
    const juce::Rectangle<float> reach (a.getX() - 6.0f, a.getY() - 30.0f, juce::jmax (0.0f, a.getWidth() + 12.0f),
                                        juce::jmax (0.0f, a.getHeight() + 60.0f));
    return std::abs (px - xStop) < 9.0f && reach.contains (px, py);
}

void NonLinVisual::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (handleHitTest (e.position.x, e.position.y) ? juce::MouseCursor::LeftRightResizeCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void NonLinVisual::mouseDown (const juce::MouseEvent& e)
{
    // Decided once per press, so a drag goes on when the pointer leaves the handle and a press
    // elsewhere never starts one.
    dragging = handleHitTest (e.position.x, e.position.y);
}

void NonLinVisual::mouseDrag (const juce::MouseEvent& e)
{
    const auto index = paramIndex ("Length");

    if (! dragging || index < 0 || effect.paramDef (index) == nullptr)
        return;

    // The inverse of drawContent's time to x mapping. With a width of 400, a span of 0.325 s and
    // no pre-delay, a pointer 200 pixels in means 0.1625 s, or 162.5 ms. Left of the burst's start
    // the result is negative.
    const auto t = (e.position.x - timeArea.getX()) / juce::jmax (timeArea.getWidth(), 1.0f) * timeSpan;
    effect.setParamClamped (index, (float) snapDraggedValue (*effect.paramDef (index), (double) ((t - preDelay) * 1000.0f), e.mods));
}

void NonLinVisual::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==============================================================================
void NonLinVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto pre = finiteOr (paramValue ("Pre-Delay", 0.0f), 0.0f) / 1000.0f;
    const auto len = lengthSeconds();
    const auto shape = shapeOf (paramValue ("Shape", 0.0f));
    const auto density = finiteOr (paramValue ("Density", 80.0f), 80.0f) / 100.0f;
    const auto total = len + pre;
    // Leaves room after the burst for the STOP text; the marker lands at 1 / 1.3, about 77 percent
    // of the width, whatever the length.
    timeSpan = total * 1.3f;
    preDelay = pre;

    // Takes 16 pixels off the top for the caption and 26 off the bottom for the bracket and its
    // text: a plot 200 high leaves 158. The nested limits keep a small plot from giving a negative
    // height.
    timeArea = { p.getX(), p.getY() + 16.0f, p.getWidth(), juce::jmax (0.0f, juce::jmax (0.0f, p.getHeight() - 16.0f) - 26.0f) };
    const auto& a = timeArea;
    const auto bottom = a.getBottom();
    const auto mid = a.getY() + a.getHeight() * 0.5f;
    const auto amp = a.getHeight() * 0.46f;
    const auto span = juce::jmax (timeSpan, 0.01f);
    const auto xOf = [&a, span] (float t) { return a.getX() + t * a.getWidth() / span; };

    drawPlotGrid (g, a, 8, 4);

    // The envelope, mirrored about the centre line.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));

    for (const auto side : { 1.0f, -1.0f })
    {
        juce::Path envelope;

        for (int j = 0; j <= envelopePoints; ++j)
        {
            const auto u = (float) j / (float) envelopePoints;
            const juce::Point<float> point (xOf (u * len + pre), mid - shapeLevel (shape, u) * side * amp);

            if (j == 0)
                envelope.startNewSubPath (point);
            else
                envelope.lineTo (point);
        }

        g.strokePath (envelope, juce::PathStrokeType (1.2f));
    }

    // The reflections: a pattern that depends only on the density and the timing.
    const auto accent = accentColour();
    const auto light = lighter (accent);
    const auto count = reflectionCount (density);

    for (int k = 0; k < count; ++k)
    {
        // The line number and a different constant for each use give every line its own position
        // and level without any stored state.
        const auto rnd = [k] (std::uint32_t b) { return columnNoise ((std::uint32_t) k, b); };
        const auto u = rnd (11);
        const auto level = (rnd (12) * 0.45f + 0.55f) * shapeLevel (shape, u) * amp;
        g.setColour (accent);
        g.fillRect (xOf (u * len + pre) - 0.7f, mid - level, 1.4f, level);

        // The right channel's line is placed close to its left partner rather than exactly below
        // it. The limit keeps it between the burst's start and end.
        const auto u2 = juce::jlimit (0.0f, 1.0f, u + (rnd (13) - 0.5f) * 0.02f);
        const auto level2 = (rnd (14) * 0.45f + 0.55f) * shapeLevel (shape, u2) * amp;
        g.setColour (light);
        g.fillRect (xOf (u2 * len + pre) - 0.7f, mid, 1.4f, level2);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    // Truncated to a whole coordinate so that the one-pixel line is not smeared over two rows at
    // an unscaled display.
    g.fillRect (a.getX(), std::trunc (mid), a.getWidth(), 1.0f);

    const juce::Rectangle<float> letters (a.getX(), a.getY(), 20.0f, a.getHeight());
    drawPlotLabel (g, "L", letters, juce::Justification::topLeft, juce::Colour (letterColour));
    drawPlotLabel (g, "R", letters, juce::Justification::bottomLeft, juce::Colour (letterColour));

    // The STOP marker, the length bracket and its handle.
    const auto xStop = xOf (total);
    g.setColour (juce::Colour (stopColour));
    g.fillRect (xStop - 1.0f, a.getY(), 2.0f, a.getHeight());
    drawPlotLabel (g, translate ("STOP"), { xStop + 2.0f, a.getY() - 2.0f, 50.0f, 16.0f }, juce::Justification::topLeft,
                   juce::Colour (stopColour));

    // The bracket lies 9 pixels below the timeline and its text ends 24 below, within the 26
    // reserved above. The handle is a circle of radius 5 centred on the bracket's right corner,
    // inside the 30 pixels that handleHitTest adds.
    const auto yB = bottom + 9.0f;
    juce::Path bracket;
    bracket.startNewSubPath (xOf (pre), yB - 5.0f);
    bracket.lineTo (xOf (pre), yB);
    bracket.lineTo (xStop, yB);
    bracket.lineTo (xStop, yB - 5.0f);
    g.setColour (juce::Colour (stopColour));
    g.strokePath (bracket, juce::PathStrokeType (1.5f));
    g.fillEllipse (xStop - 5.0f, yB - 5.0f, 10.0f, 10.0f);

    drawPlotLabel (g, translate ("LENGTH {1} ms", formatKnobValue ((double) len * 1000.0, 1)),
                   { xOf (pre), yB + 1.0f, xStop - xOf (pre), 14.0f }, juce::Justification::centred, juce::Colour (stopColour));

    drawPlotLabel (g, translate ("{1}  -  DENSITY {2} %",
                                 paramText ("Shape").toUpperCase(),
                                 juce::String ((int) std::nearbyint (density * 100.0f))),
                   { a.getX(), a.getY() - 16.0f, a.getWidth(), 16.0f }, juce::Justification::centredRight, accent);
}

} // namespace ondrel
