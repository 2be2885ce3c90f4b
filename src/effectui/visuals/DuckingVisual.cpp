/*
 * Plots two level histories in stacked panes that share one time axis. drawContent lays out the
 * panes, copies both histories into member buffers, and lets one lambda scale and draw each of
 * them through the member paths. The threshold and range lines use the same scales as the curves
 * they mark. The status line comes from the live meter value and the toolbar switch, not from the
 * histories.
 */
#include "effectui/visuals/DuckingVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 duckGridColour = 0x1a5aff8c;
constexpr juce::uint32 duckKeyColour = 0xff5dff8a;
constexpr juce::uint32 duckThresholdColour = 0xffe8ff8a;
constexpr juce::uint32 duckReductionColour = 0xffff5a5a;
constexpr juce::uint32 duckRangeColour = 0x597dff9e;
constexpr juce::uint32 duckOffColour = 0xffd9605a;
// Dash and gap lengths in pixels; the 2 passed to drawDashedLine is this array's length.
constexpr float duckDashes[] = { 4.0f, 3.0f };
} // namespace

DuckingVisual::DuckingVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    // A path point takes three floats. The area needs one for each column, two base corners and a
    // closing marker, and the curve one for each column, so painting does not have to grow either.
    area.preallocateSpace (3 * (maxHistoryColumns + 3));
    curve.preallocateSpace (3 * (maxHistoryColumns + 1));
}

DuckingVisual::~DuckingVisual() = default;

float DuckingVisual::reductionScale (float rangeDb) noexcept
{
    // A range of -12 gives 12, while -3 or 0 gives 6. The result is never zero, which matters
    // because grY divides by it.
    return juce::jmax (6.0f, -juce::jmin (rangeDb, -6.0f));
}

DuckingVisual::Status DuckingVisual::statusFor (float reductionDb, float rangeDb, bool switchedOff)
{
    if (switchedOff)
        return { translate ("DUCKING IS OFF (toolbar button)"), juce::Colour (duckOffColour) };

    // The range is printed with the same -6 dB limit that reductionScale applies, so the text
    // agrees with the pane: a range of -3 reads as -6.0.
    return { translate ("REDUCTION {1} dB  (RANGE {2} dB)",
                        plotNumberText ((double) reductionDb, 1),
                        plotNumberText ((double) juce::jmin (rangeDb, -6.0f), 1)),
             juce::Colour (duckReductionColour) };
}

bool DuckingVisual::isSwitchedOff() const noexcept
{
    const auto toolbar = effect.findToolbarParam();
    // The index test must come first, so that param is not called with the negative index that
    // stands for no such parameter.
    return toolbar >= 0 && effect.param (toolbar) >= 0.5f && ! beatClock::duckingEnabled().load (std::memory_order_relaxed);
}

void DuckingVisual::drawPaneGrid (juce::Graphics& g, float x, float w, float top, float height, int rows)
{
    if (w <= 0.0f || height <= 0.0f)
        return;

    g.setColour (juce::Colour (duckGridColour));

    // Five lines at sixths of the width, then rows - 1 horizontal ones. Positions are truncated so
    // that the 1 px lines start on whole pixels.
    for (int k = 1; k <= 5; ++k)
        g.fillRect (std::trunc (x + w * (float) k / 6.0f), top, 1.0f, height);

    for (int i = 1; i < rows; ++i)
        g.fillRect (x, std::trunc (top + height * (float) i / (float) rows), w, 1.0f);
}

void DuckingVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff061a0d), y, juce::Colour (0xff020c05), y + h));
    g.fillRoundedRectangle (p, 4.0f);

    // For h = 200 the key pane runs from y + 2 to y + 118 and the reduction pane from y + 124 to y
    // + 198. The jmax calls turn the negative heights of a very small plot into 0, for which
    // drawPaneGrid draws nothing.
    const auto keyHeight = juce::jmax (0.0f, 0.6f * h - 4.0f);
    const auto keyTop = y + 2.0f;
    const auto keyBottom = keyTop + keyHeight;
    const auto grTop = keyBottom + 6.0f;
    const auto grHeight = juce::jmax (0.0f, juce::jmax (0.0f, (y + h) - (keyBottom + 4.0f)) - 4.0f);

    drawPaneGrid (g, x, w, keyTop, keyHeight, 3);
    drawPaneGrid (g, x, w, grTop, grHeight, 2);

    // The code below needs n to be at least 2, since step divides by n - 1, and at most
    // maxHistoryColumns, the size of both buffers.
    const auto n = historyColumnCount (w);
    // Loaded once so that both copies work from the same count; a second load could see newer
    // entries and shift one pane against the other.
    const auto count = effect.historyCount.load (std::memory_order_acquire);
    copyLevelHistory (effect.keyHistory, count, n, keyPoints.data());
    copyLevelHistory (effect.grHistory, count, n, reductionPoints.data());
    const auto step = w / (float) (n - 1);

    const auto threshold = finiteOr (paramValue ("Threshold", -24.0f), -24.0f);
    const auto range = finiteOr (paramValue ("Range", -12.0f), -12.0f);
    const auto scale = reductionScale (range);

    // Key level: -60 dB on the pane's bottom, 0 dB on its top; what is not a number is silence.
    const auto keyY = [keyBottom, keyHeight] (float db)
    {
        return keyBottom - keyHeight * (db > -60.0f ? juce::jmin ((db + 60.0f) / 60.0f, 1.0f) : 0.0f);
    };
    // Reduction: none on the pane's top, the scale's dB on its bottom; NaN is none.
    const auto grY = [grTop, grHeight, scale] (float db)
    {
        // With a scale of 12, a reduction of -6 dB lies halfway down the pane.
        return grTop + grHeight * (db < 0.0f ? juce::jmin (-db / scale, 1.0f) : 0.0f);
    };

    const auto drawHistory = [&] (const float* points, float base, auto yOf, juce::Colour colour, juce::uint8 alpha,
                                  float thickness)
    {
        // Both panes share these paths, so without clearing, the key curve would be drawn again
        // with the reduction.
        area.clear();
        curve.clear();
        // The outline starts and ends on base, which closes the fill against it: the key's bottom
        // edge, so the fill stands up, or the reduction's top edge, so it hangs down.
        area.startNewSubPath (x, base);

        for (int j = 0; j < n; ++j)
        {
            const juce::Point<float> point (x + (float) j * step, yOf (points[j]));
            area.lineTo (point);

            if (j == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
        }

        area.lineTo (x + w, base);
        area.closeSubPath();
        g.setColour (colour.withAlpha (alpha));
        g.fillPath (area);
        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (thickness));
    };

    const auto keyColour = juce::Colour (duckKeyColour);
    drawHistory (keyPoints.data(), keyBottom, keyY, keyColour, (juce::uint8) 0x40, 1.6f);

    // Using keyY puts the line where the curve crosses the threshold: -24 dB lies at 36 / 60 = 0.6
    // of the pane's height. Values outside -60..0 dB rest on an edge.
    const auto yT = keyY (threshold);
    const auto thresholdColour = juce::Colour (duckThresholdColour);

    if (w > 0.0f)
    {
        g.setColour (thresholdColour.withAlpha ((juce::uint8) 0xe6));
        g.drawDashedLine ({ x, yT, x + w, yT }, duckDashes, 2, 1.2f);
    }

    drawPlotLabel (g, translate ("THRESHOLD {1} dB", plotNumberText ((double) threshold, 1)), { x, yT - 14.0f, w, 14.0f },
                   juce::Justification::centredLeft, thresholdColour);
    drawPlotLabel (g, translate ("KEY"), { x, keyTop, w, keyHeight }, juce::Justification::topRight, keyColour);

    const auto reductionColour = juce::Colour (duckReductionColour);
    drawHistory (reductionPoints.data(), grTop, grY, reductionColour, (juce::uint8) 0x47, 1.7f);

    if (w > 0.0f)
    {
        // The scale is derived from the same limited range, so the quotient is 1 and the line lies
        // on the pane's bottom edge.
        const auto yR = grTop + grHeight * juce::jlimit (0.0f, 1.0f, -juce::jmin (range, -6.0f) / scale);
        g.setColour (juce::Colour (duckRangeColour));
        g.drawDashedLine ({ x, yR, x + w, yR }, duckDashes, 2, 1.0f);
    }

    // This is the meter's present value, so it can differ from the last column drawn above. A
    // non-finite one shows as 0.
    const auto status = statusFor (finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), 0.0f), range,
                                   isSwitchedOff());
    drawPlotLabel (g, status.text, { x, grTop, w, grHeight }, juce::Justification::bottomLeft, status.colour);
}

} // namespace ondrel
