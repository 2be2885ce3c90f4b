/*
 * Marks notch frequencies on a logarithmic axis and keeps a spoken description in step with them.
 * The effect's meter entries are the only input: currentCount and readNewest load them and bring
 * them into range, so that the drawing and text code work with finite numbers. updateDescription
 * runs once in the constructor and again at the end of each drawContent.
 */
#include "effectui/visuals/FeedbackVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 feedbackNotchColour = 0xffe0594d;
// Sizes the local arrays and sets how many meter entries readNewest loads after entry 0, so
// raising it needs as many more entries in the effect.
constexpr int feedbackNewest = 3;
// Bounds what later becomes an int pixel position. Values between 10 kHz and this limit are kept,
// and axisX puts them right of the plot.
constexpr float feedbackHighestHz = 1.0e6f;

struct FeedbackAxisLabel
{
    float hz;
    const char* text;
};

constexpr FeedbackAxisLabel feedbackAxisLabels[] = { { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                                     { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" } };
} // namespace

//==============================================================================
void drawNotchMarker (juce::Graphics& g, float x, float plotTop, float lineTop, float lineBottom, juce::Colour colour)
{
    g.setColour (colour);

    if (lineBottom > lineTop)
        g.fillRect (std::trunc (x), lineTop, 1.0f, lineBottom - lineTop);

    juce::Path triangle;
    triangle.addTriangle (x - 5.0f, plotTop + 2.0f, x + 5.0f, plotTop + 2.0f, x, plotTop + 11.0f);
    g.fillPath (triangle);
}

//==============================================================================
FeedbackVisual::FeedbackVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    setAccessible (true);
    setTitle (translate ("Notches"));
    // Gives the component a description before its first paint.
    updateDescription();
}

FeedbackVisual::~FeedbackVisual() = default;

float FeedbackVisual::axisX (float hz, float x, float w) noexcept
{
    // 125 is 10000 / 80, so 80 Hz maps to x, about 894 Hz to the middle and 10 kHz to x + w. The
    // jmax keeps zero and negative input out of the logarithm.
    return x + w * std::log (juce::jmax (hz, 80.0f) / 80.0f) / std::log (125.0f);
}

juce::String FeedbackVisual::notchLabel (float hz)
{
    if (hz < 1000.0f)
        return plotNumberText ((double) hz, 0) + " Hz";

    return translate ("{1} kHz", plotNumberText ((double) hz / 1000.0, 2));
}

juce::String FeedbackVisual::summaryText (int count)
{
    // Zero takes the plural form too.
    return translate (count == 1 ? "{1} notch" : "{1} notches", juce::String (count));
}

juce::String FeedbackVisual::descriptionFor (int count, const float* newestHz, int newestCount)
{
    // The count decides alone: at zero the frequencies are ignored, even if some are set.
    if (count == 0)
        return translate ("No notches");

    juce::String list;

    for (int i = 0; i < newestCount; ++i)
    {
        if (! (newestHz[i] > 0.0f))
            continue;

        // Tests the list rather than i, because empty slots are skipped: 0, 250, 400 must give
        // "250 Hz, 400 Hz" without a leading comma.
        if (list.isNotEmpty())
            list << ", ";

        list << plotNumberText ((double) newestHz[i], 0) << " Hz";
    }

    return translate ("{1} notches. Newest: {2}", juce::String (count), list);
}

int FeedbackVisual::currentCount() const noexcept
{
    const auto n = finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), 0.0f);
    // The limit is applied before the cast, since converting a float outside int's range is
    // undefined.
    return (int) juce::jlimit (0.0f, 1000.0f, std::round (n));
}

void FeedbackVisual::readNewest (float* hz) const noexcept
{
    for (int i = 0; i < feedbackNewest; ++i)
    {
        // Entry 0 holds the count, hence i + 1. Negative values become 0, which callers treat as
        // an unused slot.
        const auto f = finiteOr (effect.meterValues[i + 1].load (std::memory_order_relaxed), 0.0f);
        hz[i] = juce::jlimit (0.0f, feedbackHighestHz, f);
    }
}

void FeedbackVisual::updateDescription()
{
    float hz[feedbackNewest];
    readNewest (hz);
    const auto text = descriptionFor (currentCount(), hz, feedbackNewest);

    if (text != getDescription())
        setDescription (text);
}

void FeedbackVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();
    drawPlotGrid (g, p, 6, 3);

    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (labelColour));

    // Half of the 28 px box is subtracted to centre each label on its frequency.
    for (const auto& label : feedbackAxisLabels)
        g.drawText (label.text, (int) std::trunc (axisX (label.hz, x, w)) - 14, (int) std::trunc (y + h) - 14, 28, 12,
                    juce::Justification::centred, false);

    float hz[feedbackNewest];
    readNewest (hz);
    const auto red = juce::Colour (feedbackNotchColour);

    for (const auto f : hz)
    {
        if (! (f > 0.0f))
            continue;

        const auto markerX = axisX (f, x, w);
        // The line starts inside the triangle, whose tip is at y + 11, and ends 2 px or so above
        // the axis labels. In a plot 26 px high or less only the triangle is drawn.
        drawNotchMarker (g, markerX, y, y + 10.0f, y + h - 16.0f, red);
        g.setColour (red);
        g.drawText (notchLabel (f), (int) std::trunc (markerX) + 6, (int) std::trunc (y) + 2, 60, 12,
                    juce::Justification::centredLeft, false);
    }

    const auto count = currentCount();
    drawPlotLabel (g, summaryText (count), p, juce::Justification::bottomRight,
                   count < 1 ? juce::Colour (labelColour) : red);

    // Loads the meters afresh, so the description may already be newer than the markers just
    // drawn.
    updateDescription();
}

} // namespace ondrel
