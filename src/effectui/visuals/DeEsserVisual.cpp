/*
 * Plots a stylised spectrum twice over a logarithmic frequency axis, before and after a dip at the
 * detection band. drawContent reads the parameters and one meter value, turns the reduction into a
 * depth once, then samples both curves at the same frequencies. The after curve is the before
 * level times afterFactor. reductionDepth sanitises its own input, but spectrumLevel and
 * afterFactor need the positive band and Q that drawContent's limits give them.
 */
#include "effectui/visuals/DeEsserVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 deEssBeforeColour = 0xff7b8798;
constexpr int deEssCurvePoints = 160;
} // namespace

DeEsserVisual::DeEsserVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

DeEsserVisual::~DeEsserVisual() = default;

float DeEsserVisual::reductionDepth (float reductionDb, float rangeDb) noexcept
{
    // A positive or non-finite reduction becomes 0 and so draws no dip. -6 dB with a range of 12
    // dB gives 6 / 12 * 0.8 = 0.4.
    const auto g = juce::jlimit (-24.0f, 0.0f, finiteOr (reductionDb, 0.0f));
    return juce::jlimit (0.0f, 1.0f, -g / juce::jmax (finiteOr (rangeDb, 12.0f), 1.0f)) * 0.8f;
}

float DeEsserVisual::spectrumLevel (float hz, float bandHz, float q) noexcept
{
    // Both humps are Gaussians in the logarithm of frequency, so they look symmetric on the plot;
    // 0.3 is the floor between them. With hz and bandHz both 6500 the sum is about 0.004 + 0.3 +
    // 0.35 = 0.65.
    const auto body = std::log (hz / 400.0f);
    const auto b = std::log (hz / bandHz);
    return std::exp (-body * body / 1.6f) * 0.5f + 0.3f + std::exp (-b * b / (0.5f / q)) * 0.35f;
}

float DeEsserVisual::afterFactor (float hz, float bandHz, float q, float depth) noexcept
{
    // At the band u is 0 and the factor is 1 - depth. An octave away with q 1.5 and depth 0.4, u
    // is about 1.46 and the factor about 0.95.
    const auto u = std::log (hz / bandHz) * q * 1.4f;
    return 1.0f - std::exp (-u * u) * depth;
}

juce::String DeEsserVisual::frequencyText (float bandHz)
{
    return translate ("{1} kHz", plotNumberText ((double) bandHz / 1000.0, 1));
}

void DeEsserVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    drawPlotGrid (g, p, 6, 4);

    // The band is kept on the axis and its Q within reason, so a crafted value draws a
    // band at an edge rather than shapes at infinity.
    const auto bandHz = juce::jlimit (20.0f, 20000.0f, finiteOr (paramValue ("Frequency", 6500.0f), 6500.0f));
    const auto q = juce::jlimit (0.3f, 100.0f, finiteOr (paramValue ("Q", 1.5f), 1.5f));
    const auto depth = reductionDepth (effect.meterValues[0].load (std::memory_order_relaxed), paramValue ("Range", 12.0f));
    const auto accent = accentColour();
    const auto xOf = [&p] (float f) { return p.getX() + std::log (f / 20.0f) * p.getWidth() / std::log (1000.0f); };

    // The edges lie half of bandHz / q to each side in Hz: 6500 at 1.5 spans about 4333 to 8667.
    // With q at 0.5 or less the lower edge would reach 0 Hz or below, where xOf's logarithm fails,
    // hence the 20 Hz limit.
    const auto x1 = xOf (juce::jmax (bandHz - bandHz / q / 2.0f, 20.0f));
    const auto x2 = xOf (juce::jmin (bandHz + bandHz / q / 2.0f, 20000.0f));
    g.setColour (accent.withAlpha ((juce::uint8) 0x29));
    g.fillRect (x1, p.getY(), x2 - x1, p.getHeight());

    juce::Path before, after;
    before.preallocateSpace (3 * (deEssCurvePoints + 1));
    after.preallocateSpace (3 * (deEssCurvePoints + 1));
    const auto bottom = p.getBottom();
    const auto h = p.getHeight() * 0.9f;

    for (int i = 0; i <= deEssCurvePoints; ++i)
    {
        const auto t = (float) i / (float) deEssCurvePoints;
        // Equal steps of t are equal frequency ratios, which matches xOf without calling it: i = 0
        // is 20 Hz, 80 about 632 Hz, 160 is 20 kHz.
        const auto f = 20.0f * std::pow (1000.0f, t);
        const auto x = p.getX() + t * p.getWidth();
        const auto s = spectrumLevel (f, bandHz, q) * h;
        const juce::Point<float> b (x, bottom - s), a (x, bottom - afterFactor (f, bandHz, q, depth) * s);

        if (i == 0)
        {
            before.startNewSubPath (b);
            after.startNewSubPath (a);
        }
        else
        {
            before.lineTo (b);
            after.lineTo (a);
        }
    }

    g.setColour (juce::Colour (deEssBeforeColour));
    g.strokePath (before, juce::PathStrokeType (1.2f));
    g.setColour (accent);
    g.strokePath (after, juce::PathStrokeType (2.0f));

    // A high Q leaves the band only a few pixels wide, so the label gets 40 px more.
    drawPlotLabel (g, frequencyText (bandHz), { x1, p.getY(), x2 - x1 + 40.0f, 16.0f }, juce::Justification::centredLeft,
                   accent);
}

} // namespace ondrel
