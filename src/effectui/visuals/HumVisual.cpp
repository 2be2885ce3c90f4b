/*
 * Marks a mains frequency and its harmonics on a logarithmic axis. Each paint takes the frequency
 * from the effect's first meter, replaces an unusable reading with 60 Hz, counts the harmonics
 * that fit, then places a marker and a rounded label for each.
 */
#include "effectui/visuals/HumVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/FeedbackVisual.h"
#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

HumVisual::HumVisual (InsertEffect& effectToShow, const juce::String& captionText) : Visual (effectToShow, captionText) {}

HumVisual::~HumVisual() = default;

float HumVisual::axisX (float hz, float x, float w) noexcept
{
    // The divisor is the logarithm of 1000 / 30, so 1 kHz lands exactly w px from x; 300 Hz lands
    // about 66 % across.
    return x + w * std::log (juce::jmax (hz, 30.0f) / 30.0f) / std::log (33.333332f);
}

float HumVisual::mainsFor (float meterHz) noexcept
{
    return meterHz > 1.0f && std::isfinite (meterHz) ? meterHz : 60.0f;
}

int HumVisual::markerCount (float mainsHz, float harmonics) noexcept
{
    // Mains is above 1 Hz, so at most 999 harmonics fit below 1 kHz.
    const auto mains = mainsFor (mainsHz);
    // Replaced and clamped while still a float, so the conversion to int is always in range.
    const auto wanted = (int) juce::jlimit (0.0f, 1000.0f, std::round (finiteOr (harmonics, 5.0f)));
    auto n = 0;

    // At 60 Hz with 20 harmonics wanted this stops at 16, because 960 Hz fits and 1020 Hz does
    // not.
    while (n < wanted && (float) (n + 1) * mains <= 1000.0f)
        ++n;

    return n;
}

juce::String HumVisual::mainsText (float mainsHz)
{
    return translate ("mains {1} Hz", plotNumberText ((double) mainsHz, 1));
}

void HumVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();
    drawPlotGrid (g, p, 8, 3);

    const auto mains = mainsFor (effect.meterValues[0].load (std::memory_order_relaxed));
    const auto markers = markerCount (mains, paramValue ("Harmonics", 5.0f));
    const auto accent = accentColour();
    g.setFont (juce::Font (9.0f));

    for (int i = 1; i <= markers; ++i)
    {
        const auto hz = (float) i * mains;
        const auto markerX = axisX (hz, x, w);
        drawNotchMarker (g, markerX, y, y + 12.0f, y + h - 14.0f, accent);
        g.setColour (juce::Colour (labelColour));
        // The 28 px box starts 14 px left of the truncated marker position, which centres the
        // label under it.
        g.drawText (plotNumberText ((double) hz, 0), (int) std::trunc (markerX) - 14, (int) std::trunc (y + h) - 13, 28, 11,
                    juce::Justification::centred, false);
    }

    drawPlotLabel (g, mainsText (mains), p, juce::Justification::topRight, accent);
}

} // namespace ondrel
