/*
 * Draws the held peak as text above two level bars, reading the values from the strip at paint
 * time and storing none itself. The strip is held by reference, so it must outlive any painting of
 * the overlay. A size too small for bars still gets the readout.
 */
#include "strip/widgets/MeterOverlay.h"

#include "strip/ChannelStrip.h"
#include "strip/StripPainting.h"

namespace ondrel::StripWidgets
{

MeterOverlay::MeterOverlay (ChannelStrip& owner) : strip (owner)
{
    setAccessible (false);
    setInterceptsMouseClicks (false, false);
    // JUCE then sets no clip for paint, so the drawing has to keep inside the bounds by itself.
    setPaintingIsUnclipped (true);
}

MeterOverlay::~MeterOverlay() = default;

void MeterOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int peakRow = juce::jmin (14, h);

    // The peak readout, red from 0 dB.
    g.setColour (strip.heldPeak >= 0.0f ? juce::Colour (StripPalette::peakOver) : juce::Colours::white);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    g.drawFittedText (strip.peakLabel.getText(), 0, 0, w, peakRow, juce::Justification::centred, 1);

    // The two level bars; a level's colour follows its height only.
    const int top = peakRow + 4;
    const int available = juce::jmax (h - peakRow - 8, 0);
    // For a width of 20 each bar is (16 - 2) / 2 = 7 wide, at x 2 and 11; a width below 4 gives -1
    // and returns below.
    const int bar = (juce::jmax (w - 4, 0) - 2) / 2;

    if (available <= 0 || bar <= 0)
        return;

    // Spans the full bar height, not the filled part: with 100 rows, red holds for the top 15 and
    // yellow sits at 30.
    juce::ColourGradient gradient (juce::Colour (StripPalette::meterRed), 0.0f, (float) top,
                                   juce::Colour (StripPalette::meterGreen), 0.0f, (float) (top + available), false);
    gradient.addColour (0.15, juce::Colour (StripPalette::meterRed));
    gradient.addColour (0.3, juce::Colour (StripPalette::meterYellow));

    const float levels[] = { strip.meterLevelL, strip.meterLevelR };
    const int xs[] = { 2, 2 + bar + 2 };

    for (int c = 0; c < 2; ++c)
    {
        if (const int fill = meterBarHeight (levels[c], available); fill > 0)
        {
            g.setGradientFill (gradient);
            g.fillRect (xs[c], top + available - fill, bar, fill);
        }
    }
}

} // namespace ondrel::StripWidgets
