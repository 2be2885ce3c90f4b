/*
 * Draws the equaliser graph from back to front: background, grid, analyser levels, response
 * curves, handles and readout. paint designs the sections once for the curves, while handles and
 * readout go through handlePosition and so read the effect again. hoverBand, dragBand and
 * selectedBand choose which band stands out; none of them is changed here. Analyser and curves are
 * clipped to the plot, whereas handles and readout may reach past its edge.
 */
#include "effectui/graphs/EqGraph.h"

#include "effects/framework/InsertEffect.h"
#include "effectui/graphs/MeterGradient.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr float eqPaintLeft = 6.0f;
    constexpr float eqPaintTop = 10.0f;

    /** A channel moved towards white (light) or black (dark) as the handles' shading does. */
    juce::Colour eqHandleTint (juce::Colour c, bool light) noexcept
    {
        const auto tint = [light] (juce::uint8 v)
        {
            // Light closes about a quarter of the gap to white, dark takes off a sixth: 100
            // becomes 140 or 83.
            return (juce::uint8) (light ? 255.0 - (255.0 - v) * 0.7407407 : v * 0.8333333);
        };

        return juce::Colour (tint (c.getRed()), tint (c.getGreen()), tint (c.getBlue()), c.getAlpha());
    }

    /** The line and the closed fill of a response, one point every 2 px of the plot. */
    template <typename DbAt>
    void eqResponsePaths (const EqGraph& graph, float w, DbAt dbAt, juce::Path& line, juce::Path& fill)
    {
        const float zeroY = graph.yForDb (0.0);
        // The fill starts and ends on the 0 dB line, so it covers the area between that line and
        // the curve, for boosts and cuts alike.
        fill.startNewSubPath (eqPaintLeft, zeroY);

        for (int x = 0; x <= (int) w; x += 2)
        {
            const float px = eqPaintLeft + (float) x;
            // The limit is wider than the 18 dB axis, so a steep curve runs out of the plot and is
            // clipped there instead of lying flat along the edge. In a plot 252 px high, -24 dB
            // falls 42 px below the bottom.
            const auto db = std::clamp (dbAt (graph.frequencyForX (px)), -24.0, 24.0);
            const juce::Point<float> p (px, graph.yForDb (db));

            if (x == 0)
                line.startNewSubPath (p);
            else
                line.lineTo (p);

            fill.lineTo (p);
        }

        fill.lineTo (eqPaintLeft + w, zeroY);
        fill.closeSubPath();
    }
}

void EqGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colour (0xff151517));
    // Half a pixel in, so that the 1 px outline covers whole pixels. The max calls keep an empty
    // graph from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f), std::max (bounds.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);

    const auto sections = buildEqSections (designRate);
    const float w = plotWidth(), h = plotHeight();
    g.setFont (juce::Font (9.0f));

    paintGrid (g, w, h);
    paintAnalyser (g, h);
    paintCurves (g, sections, w, h);

    for (int band = 0; band < eqNumBands; ++band)
        paintHandle (g, band);

    // A drag wins over hovering, since the pointer can be away from the handle it is dragging.
    if (const int shown = dragBand >= 0 ? dragBand : hoverBand; shown >= 0)
        paintReadout (g, shown);
}

void EqGraph::paintGrid (juce::Graphics& g, float w, float h) const
{
    // The dB lines stand on whole pixels.
    paintEqGrid (g, { eqPaintLeft, eqPaintTop, w, h }, (int) (eqPaintTop + h) + 2, 18, 6,
                 [this] (double f) { return (float) xForFrequency (f); },
                 [this] (double db) { return (float) (int) yForDb (db); });
}

void EqGraph::paintAnalyser (juce::Graphics& g, float h) const
{
    // The saved state ends with this method and takes the clip with it. Without that, handles
    // painted later would be cut off at the plot's edge.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::Rectangle<float> (eqPaintLeft, eqPaintTop, plotWidth(), h).toNearestInt());
    paintAnalyserLevels (g, analyser, eqPaintLeft, eqPaintTop, h);
}

void EqGraph::paintCurves (juce::Graphics& g, const Sections& sections, float w, float h) const
{
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::Rectangle<float> (eqPaintLeft, eqPaintTop, w, h).toNearestInt());

    juce::Path totalLine, totalFill;
    eqResponsePaths (*this, w, [&sections] (double f) { return eqResponseDb (sections, 0, numSections, f); }, totalLine, totalFill);
    g.setColour (juce::Colour (0xff70a0e0).withAlpha (0.16f));
    g.fillPath (totalFill);

    // The focus band: dragged or hovered in its own colour, else the selected one in the neutral colour.
    const bool live = dragBand >= 0 || hoverBand >= 0;
    const int focus = dragBand >= 0 ? dragBand : hoverBand >= 0 ? hoverBand : selectedBand;

    // selectedBand is a public field, so its range is checked before it picks sections.
    if (focus >= 0 && focus < eqNumBands)
    {
        const auto span = eqBandSections (focus);
        bool any = false;

        // A band that is off, or a bell at 0 dB, has no enabled section. Its curve would be a flat
        // line on 0 dB, so none is drawn.
        for (int i = span.first; i < span.end; ++i)
            any = any || sections[(size_t) i].enabled;

        if (any)
        {
            juce::Path line, fill;
            eqResponsePaths (*this, w, [&] (double f) { return eqResponseDb (sections, span.first, span.end, f); }, line, fill);
            const auto colour = live ? eqBandColour (focus) : juce::Colour (eqNeutralColour);
            g.setColour (colour.withAlpha (live ? 0.22f : 0.1f));
            g.fillPath (fill);
            g.setColour (colour.withAlpha (live ? 0.9f : 0.5f));
            g.strokePath (line, juce::PathStrokeType (1.4f));
        }
    }

    g.setColour (juce::Colour (0xffe8e8f0));
    // Stroked last, so that the total stays on top of the focus band's curve.
    g.strokePath (totalLine, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqGraph::paintHandle (juce::Graphics& g, int band) const
{
    const auto at = handlePosition (band);
    const float r = isEqBellBand (band) ? 8.5f : 7.5f;
    const bool live = band == hoverBand || band == dragBand;
    const auto colour = live ? eqBandColour (band) : juce::Colour (eqNeutralColour);
    const auto circle = [at] (float radius) { return juce::Rectangle<float> (at.x - radius, at.y - radius, 2.0f * radius, 2.0f * radius); };

    if (live)
    {
        // The cast picks the withAlpha overload that takes 0..255; the float one takes 0..1. 64 is
        // about a quarter opaque.
        g.setColour (colour.withAlpha ((juce::uint8) 64));
        g.fillEllipse (circle (r + 4.0f));
    }
    else if (band == selectedBand)
    {
        // The selection ring shows only while the band is neither hovered nor dragged; otherwise
        // the halo above takes its place.
        g.setColour (juce::Colour (0x8cffffff));
        g.drawEllipse (circle (r + 3.0f), 1.2f);
    }

    juce::Colour labelColour;

    if (effect.param (eqBandParams (band).on) > 0.5f)
    {
        // Radial, with the light spot up and left of the centre. The distance between the two
        // points is the radius at which the dark tint is reached: 0.9 r times the root of 2, about
        // 10.8 px for r = 8.5, so the lower right edge is fully dark.
        g.setGradientFill (juce::ColourGradient (eqHandleTint (colour, true), at.x - 0.4f * r, at.y - 0.4f * r,
                                                 eqHandleTint (colour, false), at.x + 0.5f * r, at.y + 0.5f * r, true));
        g.fillEllipse (circle (r));
        g.setColour (juce::Colour (0xff151517));
        g.drawEllipse (circle (r), 1.0f);
        labelColour = juce::Colour (0xff1a1a1e);
    }
    else
    {
        // An off band keeps its colour only in the outline and the label, both partly transparent.
        g.setColour (juce::Colour (0xff26262a));
        g.fillEllipse (circle (r));
        g.setColour (colour.withAlpha ((juce::uint8) 140));
        g.drawEllipse (circle (r), 1.2f);
        labelColour = colour.withAlpha ((juce::uint8) 178);
    }

    g.setColour (labelColour);
    g.setFont (boldFont (isEqBellBand (band) ? 10.0f : 8.0f));
    g.drawText (eqBandLabel (band), (int) (at.x - r), (int) (at.y - r), (int) (2.0f * r), (int) (2.0f * r),
                juce::Justification::centred, false);
}

void EqGraph::paintReadout (juce::Graphics& g, int band) const
{
    const auto box = readoutBox (band);
    g.setColour (juce::Colour (0xf0101014));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (eqBandColour (band).withAlpha ((juce::uint8) 204));
    // 17 is the box's fixed height of 18 less the pixel that the half-pixel inset takes from both
    // sides together.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (box.getWidth() - 1.0f, 0.0f), 17.0f, 3.0f, 1.0f);
    g.setColour (juce::Colours::white);
    // This has to be the font readoutBox measures with, or the text no longer fits with its 7 px
    // on either side.
    g.setFont (semiboldFont (10.0f));
    g.drawText (readoutText (band), (int) box.getX(), (int) box.getY(), (int) box.getWidth(), 18, juce::Justification::centred, false);
}

} // namespace ondrel
