/*
 * Turns a polled decibel reading into a horizontal bar, a held peak and a number, and limits
 * repainting to the strips that changed. update() does the work in order: clamp the reading, move
 * the bar and peak in decibels, convert both to pixels, request repaints by comparing with the
 * previous pixels, then store the new ones. paint() only draws the stored pixels and text, so its
 * geometry has to match the strips that update() computes. The screen reader is given the decibel
 * values directly, not the drawn text.
 */
#include "effectui/panels/HMeter.h"

#include "core/Translation.h"
#include "effectui/MeterScale.h"
#include "ui/A11yProxy.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel::StripGPanel
{

HMeter::HMeter (const juce::String& caption, const juce::String& description, std::function<float()> reader, bool reductionMode)
    : source (std::move (reader)), grMode (reductionMode), label (caption)
{
    // A level meter opens at rest rather than falling from 0 dB.
    if (! grMode)
        shownDb = -60.0f;

    setTitle (caption);
    setDescription (description);
    setTooltip (caption + ": " + description);
}

HMeter::~HMeter() = default;

void HMeter::update()
{
    const float a = source ? source() : 0.0f;
    float c = 0.0f;

    // A reading that is not finite counts as no reduction or as silence.
    if (grMode)
        c = std::isfinite (a) ? juce::jlimit (0.0f, 24.0f, -a) : 0.0f;
    else
        c = std::isfinite (a) ? juce::jlimit (-60.0f, 6.0f, a) : -60.0f;

    // Rises at once, falls by at most 1 dB: from -10 a reading of -30 gives -11, while one of
    // -10.4 gives -10.4.
    shownDb = c > shownDb ? c : juce::jmax (shownDb - 1.0f, c);

    if (! grMode)
    {
        // Compares the new reading, not the bar. An equal reading also counts, so a steady level
        // keeps renewing the hold.
        if (c >= peakDb)
        {
            peakDb = c;
            holdTicks = peakHoldUpdates;
        }
        else if (holdTicks > 0)
        {
            --holdTicks;
        }
        else
        {
            // The bar is the floor here, so a falling peak mark cannot drop behind the bar's end.
            peakDb = juce::jmax (peakDb - 1.0f, shownDb);
        }
    }

    const auto w = (double) barWidthFor (getWidth());
    int newBar = 0, newPeak = 0;

    if (grMode)
    {
        // Linear, unlike the level scale: 6 dB of 24 fills a quarter of the width.
        newBar = juce::roundToInt (w * juce::jlimit (0.0, 1.0, (double) shownDb / 24.0));
    }
    else
    {
        newBar = juce::roundToInt (w * juce::jlimit (0.0, 1.0, meterPosFromDb (juce::jmax ((double) shownDb, -60.0))));
        newPeak = juce::roundToInt (w * juce::jlimit (0.0, 1.0, meterPosFromDb (juce::jmax ((double) peakDb, -60.0))));
    }

    // Only the columns between the bar's old and new end change, the peak mark's old and
    // new places and the number; the gradient belongs to the frame, not to the bar.
    const int W = barWidthFor (getWidth()), H = juce::jmax (4, getHeight() - 6);
    // Applies the same limit as paint, which keeps the bar inside the 1 px frame, and turns the
    // initial -1 into an empty bar.
    const auto shownBar = [W] (int px) { return px > 0 ? juce::jmin (px, W - 2) : 0; };

    if (newBar != barPx)
    {
        // The strip gets one spare column at each side. In level mode with W = 100, a move from 10
        // to 20 changes columns 47 to 56 and repaints 46 to 57. The reduction bar is anchored at
        // the right, so there the larger length gives the left edge.
        const int from = juce::jmin (shownBar (barPx), shownBar (newBar)), to = juce::jmax (shownBar (barPx), shownBar (newBar));
        const int left = grMode ? barX + W - 1 - to : barX + 1 + from;
        repaint (left - 1, 3, to - from + 2, H);
    }

    // The mark is 2 px wide, so 4 px from one column to its left cover it. Positions of 1 or less
    // are skipped because paint draws no mark there.
    if (! grMode && newPeak != peakPx)
        for (const int px : { peakPx, newPeak })
            if (px > 1)
                repaint (barX + juce::jmin (px, W - 2) - 1, 3, 4, H);

    // Stored only now, because both comparisons above need the old positions.
    barPx = newBar;
    peakPx = newPeak;

    // The counter starts at 8, so the very first update already fills in the number.
    if (++textTicks >= 4)
    {
        textTicks = 0;
        auto now = valueText();

        if (now != text)
        {
            text = std::move (now);
            repaint (getWidth() - 50, 0, 50, getHeight());
        }
    }
}

juce::String HMeter::valueText() const
{
    // Subtracting from 0 keeps a reduction of zero at plain 0; negating it would give a negative
    // zero.
    if (grMode)
        return juce::String (0.0f - shownDb, 1) + " dB";

    if (peakDb <= -59.9f)
        return "-inf";

    return juce::String (peakDb, 1) + " dB";
}

// Built from the current values, so it can be ahead of the drawn number, which waits for its
// fourth update. Reduction is spoken as a positive amount, since the phrase itself names it a
// reduction.
juce::String HMeter::accessibleValueText() const
{
    if (grMode)
        return translate ("{1} decibels of gain reduction", juce::String (shownDb, 1));

    if (peakDb <= -59.9f)
        return "no signal";

    return translate ("{1} decibels peak", juce::String (peakDb, 1));
}

void HMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int W = barWidthFor (w);
    // Must stay the same formula as in update, or the repainted strips would miss part of the bar.
    const int H = juce::jmax (4, h - 6);

    // A moving bar repaints neither the caption nor, mostly, the number: each text is
    // drawn only where the repaint reaches its box.
    if (g.clipRegionIntersects ({ 0, 0, barX, h }))
    {
        g.setColour (juce::Colour (captionColour));
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText (label, 0, 0, barX, h, juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colour (frameColour));
    g.fillRect (barX, 3, W, H);

    if (barPx > 0)
    {
        const int b = juce::jmin (barPx, W - 2);

        if (grMode)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc8862a), (float) (barX + W), 0.0f,
                                                     juce::Colour (0xffe8b64a), (float) barX, 0.0f, false));
            g.fillRect (barX + W - 1 - b, 4, b, H - 2);
        }
        else
        {
            juce::ColourGradient gradient (juce::Colour (0xff40c040), (float) barX, 0.0f,
                                           juce::Colour (0xffe04040), (float) (barX + W), 0.0f, false);
            gradient.addColour (0.7, juce::Colour (0xff40c040));
            gradient.addColour (0.86, juce::Colour (0xffe0c040));
            g.setGradientFill (gradient);
            g.fillRect (barX + 1, 4, b, H - 2);
        }
    }

    if (! grMode && peakPx > 1)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (barX + juce::jmin (peakPx, W - 2), 4, 2, H - 2);
    }

    // Drawn after the bar and the mark: at full scale the mark's second column lies on the frame
    // and is covered here.
    g.setColour (juce::Colours::black);
    g.drawRect (barX, 3, W, H, 1);

    if (g.clipRegionIntersects ({ w - 50, 0, 50, h }))
    {
        g.setColour (juce::Colours::white);
        g.setFont (semiboldFont (10.0f));
        g.drawText (text, w - 50, 0, 50, h, juce::Justification::centredRight, true);
    }
}

std::unique_ptr<juce::AccessibilityHandler> HMeter::createAccessibilityHandler()
{
    A11y::ValueProxyActions actions;
    // Reduction is reported as a positive number to fit the 0 to 24 range set below.
    actions.getValue = [this] { return (double) (grMode ? shownDb : peakDb); };
    actions.getText = [this] { return accessibleValueText(); };
    actions.minimum = grMode ? 0.0 : -60.0;
    actions.maximum = grMode ? 24.0 : 6.0;
    actions.interval = 0.1;
    return A11y::createValueProxyHandler (*this, juce::AccessibilityRole::progressBar, std::move (actions));
}

} // namespace ondrel::StripGPanel
