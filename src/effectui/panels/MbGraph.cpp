/*
 * Shows the bands of a multiband effect side by side on a logarithmic frequency axis and lets the
 * mouse select a band or drag the crossover between two. Crossover frequencies are not copied
 * here: painting, hit tests and dragging read them from the effect each time through
 * crossoverValue and bandEdge, so a change made elsewhere shows at the next repaint. A press
 * decides what follows: near a crossover it arms dragCrossover for mouseDrag until mouseUp,
 * elsewhere it selects the band under the pointer. Only hover, drag and selection are kept as
 * state.
 */
#include "effectui/panels/MbGraph.h"

#include "core/Translation.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 mbBandColours[MbGraph::numBands] = { 0xff8a80c8, 0xff5dcaa5, 0xff6f93c4, 0xffd9986a };
constexpr const char* mbBandNames[MbGraph::numBands] = { "Low", "Low-Mid", "Mid", "High" };
constexpr float mbLowestHz = 20.0f;
constexpr float mbHighestHz = 20000.0f;
constexpr float mbPlotTop = 20.0f;
constexpr juce::uint32 mbHandleFill = 0xff38383c;

const ParamDef& crossoverDefOf (const InsertEffect& effect, int i)
{
    // Static so that the returned reference stays valid after the call.
    static const ParamDef noCrossover;
    const auto* def = effect.paramDef (i);
    return def != nullptr ? *def : noCrossover;
}
} // namespace

//==============================================================================
juce::Colour MbGraph::bandColour (int band) noexcept
{
    // An index out of range takes the nearest band's colour instead of reading past the table.
    return juce::Colour (mbBandColours[juce::jlimit (0, numBands - 1, band)]);
}

const char* MbGraph::bandName (int band) noexcept
{
    return mbBandNames[juce::jlimit (0, numBands - 1, band)];
}

juce::String MbGraph::frequencyText (float hz)
{
    // For example, 2500 becomes 2.50 kHz and 440 becomes 440 Hz.
    if (hz >= 1000.0f)
        return translate ("{1} kHz", juce::String (hz / 1000.0f, 2));

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

MbGraph::MbGraph (InsertEffect& fx)
    : effect (fx)
{
    setAccessible (false);
}

MbGraph::~MbGraph() = default;

//==============================================================================
float MbGraph::plotWidth() const noexcept
{
    return (float) juce::jmax (0, getWidth() - 2 * margin);
}

float MbGraph::plotHeight() const noexcept
{
    // The 40 px are the 20 above the plot (mbPlotTop) and 20 below it.
    return (float) juce::jmax (0, getHeight() - 40);
}

float MbGraph::crossoverValue (int i) const noexcept
{
    // The crossover index doubles as the parameter index, so the effect's first parameters have to
    // be its crossovers in ascending order.
    return effect.param (i);
}

float MbGraph::xForFrequency (float hz) const noexcept
{
    // A value that is not finite stands at the low end rather than off the graph.
    const auto f = std::isfinite (hz) ? juce::jlimit (mbLowestHz, mbHighestHz, hz) : mbLowestHz;
    // Equal ratios take equal widths: 200 Hz lies a third of the way across and 2000 Hz two
    // thirds, as the axis spans a ratio of 1000.
    return (float) margin + plotWidth() * std::log (f / mbLowestHz) / std::log (mbHighestHz / mbLowestHz);
}

float MbGraph::frequencyForX (float x) const noexcept
{
    const auto w = plotWidth();
    // The inverse of xForFrequency. A pointer outside the plot is held at its nearer end, and a
    // plot without width gives 20 Hz instead of dividing by zero. The middle, share 0.5, is about
    // 632 Hz.
    const auto share = w > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - (float) margin) / w) : 0.0f;
    return mbLowestHz * std::pow (mbHighestHz / mbLowestHz, share);
}

// Band i runs from edge i to edge i + 1. The outermost edges are the plot's sides, and an inner
// edge e is crossover e - 1.
float MbGraph::bandEdge (int edge) const noexcept
{
    if (edge <= 0)
        return (float) margin;

    if (edge >= numBands)
        return (float) margin + plotWidth();

    return xForFrequency (crossoverValue (edge - 1));
}

int MbGraph::crossoverAt (float x) const noexcept
{
    // Searched from the lowest, so where two crossovers are both within reach the lower one is
    // taken.
    for (int i = 0; i < numBands - 1; ++i)
        if (std::abs (x - bandEdge (i + 1)) < hitDistance)
            return i;

    return -1;
}

int MbGraph::bandAt (float x) const noexcept
{
    for (int i = 0; i < numBands; ++i)
        if (bandEdge (i) <= x && x < bandEdge (i + 1))
            return i;

    return -1;
}

//==============================================================================
void MbGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto hover = crossoverAt (e.position.x);

    // Mouse moves come often, so a repaint is requested only when the highlighted crossover
    // changes.
    if (hover != hoverCrossover)
    {
        hoverCrossover = hover;
        repaint();
    }
}

void MbGraph::mouseExit (const juce::MouseEvent&)
{
    if (hoverCrossover != -1)
    {
        hoverCrossover = -1;
        repaint();
    }
}

void MbGraph::mouseDown (const juce::MouseEvent& e)
{
    // Crossovers are tested before bands, so grabbing a divider leaves the selection as it is. A
    // miss stores -1, which makes mouseDrag do nothing.
    dragCrossover = crossoverAt (e.position.x);

    if (dragCrossover >= 0)
        return;

    const auto band = bandAt (e.position.x);

    if (band < 0)
        return;

    // Stored before the callback, so a listener already sees the new selection. Pressing the
    // selected band again reports it again.
    selectedBand = band;
    repaint();

    if (onBandSelected)
        onBandSelected (band);
}

void MbGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto i = dragCrossover;

    if (i < 0)
        return;

    const auto& def = crossoverDefOf (effect, i);
    auto lo = def.minValue;
    auto hi = def.maxValue;

    // The parameter's own range is narrowed by the neighbours: between crossovers at 200 and 2000
    // Hz, the dragged one stays neighbourGapHz away from each. The first and last have a neighbour
    // on one side only.
    if (i > 0)
        lo = juce::jmax (lo, crossoverValue (i - 1) + neighbourGapHz);

    if (i < numBands - 2)
        hi = juce::jmin (hi, crossoverValue (i + 1) - neighbourGapHz);

    const auto f = frequencyForX (e.position.x);
    // When the neighbours leave no room and hi falls below lo, lo wins: with lo 500 and hi 400
    // every position gives 500. juce::jlimit expects ordered limits, so it is not used here.
    const auto value = f < lo ? lo : juce::jmin (juce::jmax (hi, lo), f);

    effect.setParamClamped (i, value);
    repaint();

    if (onChange)
        onChange();
}

void MbGraph::mouseUp (const juce::MouseEvent&)
{
    dragCrossover = -1;
}

//==============================================================================
void MbGraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto l = plotHeight();

    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    // Bands go first, so the crossover lines and handles drawn afterwards lie on top of the fills.
    for (int i = 0; i < numBands; ++i)
    {
        const auto x = bandEdge (i);
        const auto width = bandEdge (i + 1) - x;
        const auto colour = bandColour (i);
        const auto selected = i == selectedBand;
        const juce::Rectangle<float> area (x, mbPlotTop, width, l);

        g.setColour (colour.withAlpha (selected ? 0.26f : 0.13f));
        g.fillRect (area);

        if (selected)
        {
            g.setColour (colour);
            g.drawRect (area, 1.6f);
        }

        // The cast picks the 8-bit overload of withAlpha, where 230 of 255 is about 0.9; the float
        // overload takes 0 to 1.
        g.setColour (colour.withAlpha ((juce::uint8) 230));
        g.setFont (semiboldFont (9.5f));
        g.drawText (bandName (i), juce::Rectangle<float> (x, mbPlotTop, width, juce::jmax (0.0f, l - 4.0f)),
                    juce::Justification::centredBottom, false);

        const auto m = x + width / 2.0f;
        const juce::Rectangle<float> badge (m - 9.0f, 23.0f, 18.0f, 18.0f);
        // Selection swaps fill and outline. The number is drawn in the outline's colour, so it
        // contrasts with the fill either way.
        const auto outline = selected ? juce::Colour (mbHandleFill) : colour;
        g.setColour (selected ? colour : juce::Colour (mbHandleFill));
        g.fillEllipse (badge);
        g.setColour (outline);
        g.drawEllipse (badge, 1.3f);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) std::lround (m - 9.0f), 23, 18, 18),
                    juce::Justification::centred, false);
    }

    for (int j = 0; j < numBands - 1; ++j)
    {
        const auto x = bandEdge (j + 1);
        // Halfway between the colours of the two bands that the line divides.
        const auto colour = bandColour (j).interpolatedWith (bandColour (j + 1), 0.5f);
        const auto thick = j == hoverCrossover || j == dragCrossover;

        g.setColour (colour);
        g.drawLine (x, mbPlotTop, x, l + mbPlotTop, thick ? 2.2f : 1.4f);

        // Only a visual cue: the hit test looks at x alone, so the line can be grabbed at any
        // height.
        const juce::Rectangle<float> handle (x - 5.0f, l / 2.0f + mbPlotTop - 5.0f, 10.0f, 10.0f);
        g.setColour (juce::Colour (mbHandleFill));
        g.fillEllipse (handle);
        g.setColour (colour);
        g.drawEllipse (handle, 1.4f);

        g.setColour (juce::Colour (0xffd8d8dc));
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        // Prints the stored value, while the line's position comes from the value limited to the
        // axis.
        g.drawText (frequencyText (crossoverValue (j)), juce::Rectangle<int> ((int) x - 34, 18, 68, 12),
                    juce::Justification::centred, false);
    }

    // Drawn last, over the band fills. The half-pixel inset puts the 1 px stroke on whole pixels.
    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 6.0f, 1.0f);
}

} // namespace ondrel
