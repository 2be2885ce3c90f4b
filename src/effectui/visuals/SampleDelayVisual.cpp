/*
 * Shows two delays, read in samples from the effect's first two meters, as bars, as text and as an
 * accessible description. currentDelays gathers both meters and the mode, and drawContent hands
 * each channel to drawRow, which scales the bar with barFraction and writes the text from
 * delayText. updateDescription takes its own reading, once at construction and again at the end of
 * each paint.
 */
#include "effectui/visuals/SampleDelayVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"

namespace ondrel
{

namespace
{
constexpr juce::uint32 sampleDelayTrack = 0xff101012;
constexpr juce::uint32 sampleDelayText = 0xffd8d8dc;
} // namespace

SampleDelayVisual::SampleDelayVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    setAccessible (true);
    setTitle (translate ("Delay"));
    // Setting the description here makes it available before the first paint.
    updateDescription();
}

SampleDelayVisual::~SampleDelayVisual() = default;

float SampleDelayVisual::barFraction (float samples) noexcept
{
    // The comparison is false for negative values and for NaN, so both give an empty bar. A delay
    // of 26400 samples gives 0.5, and anything beyond full scale stays at 1.
    return samples > 0.0f ? juce::jmin (samples / fullScaleSamples, 1.0f) : 0.0f;
}

juce::String SampleDelayVisual::delayText (float samples)
{
    // The milliseconds use the fixed rate named in the text, not the rate the effect runs at: 480
    // samples read "480.0" and "10.000".
    return translate ("{1} samples   =   {2} ms @ 48 kHz",
                      plotNumberText ((double) samples, 1),
                      plotNumberText ((double) samples / (double) textRate * 1000.0, 3));
}

juce::String SampleDelayVisual::modeText (bool dualMono)
{
    return dualMono ? translate ("dual mono") : translate ("stereo (both the same)");
}

juce::String SampleDelayVisual::descriptionFor (bool dualMono, float leftSamples, float rightSamples)
{
    // Each mode has a whole sentence as its translation key, so a translation may order the words
    // freely.
    return translate (dualMono ? "Dual mono. Left {1} samples, right {2} samples" : "Stereo. Left {1} samples, right {2} samples",
                      plotNumberText ((double) leftSamples, 1), plotNumberText ((double) rightSamples, 1));
}

SampleDelayVisual::Delays SampleDelayVisual::currentDelays() const noexcept
{
    Delays d;
    d.left = finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), 0.0f);
    d.right = finiteOr (effect.meterValues[1].load (std::memory_order_relaxed), 0.0f);
    // The parameter arrives as a float, so the half-way point separates choice 0 from choice 1.
    d.dualMono = paramValue ("Mode", 0.0f) > 0.5f;
    return d;
}

void SampleDelayVisual::updateDescription()
{
    const auto d = currentDelays();
    const auto text = descriptionFor (d.dualMono, d.left, d.right);

    if (text != getDescription())
        setDescription (text);
}

void SampleDelayVisual::drawRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& label, float samples)
{
    // The label never takes more than the row, so a very narrow row still gives valid widths
    // further down.
    const auto labelWidth = juce::jmin (row.getWidth(), 16.0f);
    g.setColour (juce::Colour (labelColour));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (label, juce::Rectangle<float> (row.getX(), row.getY(), labelWidth, row.getHeight()).toNearestInt(),
                juce::Justification::centred, false);

    const auto trackX = row.getX() + labelWidth + 2.0f;
    // Two pixels stay free on each side of the track: a row 200 wide has its track from 18 to 198.
    const auto trackWidth = juce::jmax (0.0f, row.getWidth() - labelWidth - 4.0f);
    const auto trackHeight = 0.45f * row.getHeight();
    g.setColour (juce::Colour (sampleDelayTrack));
    g.fillRoundedRectangle (trackX, row.getY(), trackWidth, trackHeight, 3.0f);
    g.setColour (accentColour());
    // The minimum of 2 pixels keeps a sliver visible at zero delay.
    g.fillRoundedRectangle (trackX, row.getY(), juce::jmax (2.0f, trackWidth * barFraction (samples)), trackHeight, 3.0f);

    g.setColour (juce::Colour (sampleDelayText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (delayText (samples),
                juce::Rectangle<float> (row.getX() + labelWidth, row.getY() + trackHeight,
                                        juce::jmax (0.0f, row.getWidth() - labelWidth), row.getHeight() - trackHeight)
                    .toNearestInt(),
                juce::Justification::centredLeft, false);
}

void SampleDelayVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto d = currentDelays();
    const juce::Rectangle<float> rows (p.getX() + 8.0f, p.getY() + 4.0f, juce::jmax (0.0f, p.getWidth() - 16.0f),
                                       juce::jmax (0.0f, p.getHeight() - 8.0f));
    // Both rows share the inset area equally: a plot 68 high leaves 60, so 30 for each.
    const auto upperHeight = rows.getHeight() / 2.0f;

    drawRow (g, rows.withHeight (upperHeight), "L", d.left);
    drawRow (g, rows.withTrimmedTop (upperHeight), "R", d.right);
    drawPlotLabel (g, modeText (d.dualMono), p, juce::Justification::topRight, accentColour());

    updateDescription();
}

} // namespace ondrel
