/*
 * Draws a dry bar and seven echoes at an even pitch across the plot. The tap spacing changes only
 * the labels, never the bar positions, while the feedback sets height and opacity. drawContent
 * reads the parameters once and passes plain numbers to the static helpers. labelStride repeats
 * drawContent's pitch formula, so the two must change together.
 */
#include "effectui/visuals/DelayVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel
{

namespace
{
// The 7 in both pitch formulas is the number of gaps between these bars; changing one means
// changing the other.
constexpr int bars = 8;
float feedbackOf (float percent) noexcept
{
    return juce::jlimit (0.0f, 0.95f, finiteOr (percent, 35.0f) / 100.0f);
}
} // namespace

DelayVisual::DelayVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

DelayVisual::~DelayVisual() = default;

double DelayVisual::tapSpacingMs() const
{
    if (paramText ("Base") == "Tempo")
    {
        // A non-finite tempo counts as 120, and the floor of 30 also keeps the divisor off zero.
        // One beat at 120 BPM gives 60000 / 120 = 500 ms.
        const auto tempo = (double) finiteOr (beatClock::globalTempo().load (std::memory_order_relaxed), 120.0f);
        return noteLengthInBeats (paramText ("Note")) * 60000.0 / juce::jmax (tempo, 30.0);
    }

    return (double) finiteOr (paramValue ("Time", 375.0f), 375.0f);
}

int DelayVisual::labelStride (float plotWidth) noexcept
{
    const auto pitch = (plotWidth - 36.0f) / 7.0f;

    // A plot of 36 px or less has no room between the bars: every bar is labelled.
    if (! (pitch > 0.0f))
        return 1;

    // A plot 400 px wide has a pitch of 52, and 62 / 52 rounds up to a label on every second bar.
    const auto stride = std::ceil (62.0f / pitch);
    // The limit comes before the cast because a tiny pitch gives a quotient too large for an int.
    // From 8 up, only the dry bar is labelled.
    return stride < 1.0f ? 1 : (stride > 1000.0f ? 1000 : (int) stride);
}

float DelayVisual::barHeight (int n, float feedback, float maxH) noexcept
{
    // With feedback 0.5 and maxH 100 the bars are 100, 45, 22.5 and so on. The 2 px minimum keeps
    // a bar visible at zero feedback, and also when a plot under 38 px high makes maxH negative.
    const auto g = std::pow (feedback, (float) n);
    return juce::jmax (2.0f, n == 0 ? maxH : g * 0.9f * maxH);
}

float DelayVisual::barOpacity (int n, float feedback, bool pingPong) noexcept
{
    // Echoes fade towards 0.35 rather than to nothing. With feedback 0.5 the first echo gets
    // 0.675, or about 0.47 in ping-pong.
    auto a = n == 0 ? 1.0f : std::pow (feedback, (float) n) * 0.65f + 0.35f;

    if (pingPong && (n % 2) == 1)
        a *= 0.7f;

    return a;
}

void DelayVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    drawPlotGrid (g, plot, 8, 4);

    const auto spacing = tapSpacingMs();
    const auto fb = feedbackOf (paramValue ("Feedback", 35.0f));
    const auto mode = paramText ("Mode");
    const auto pingPong = mode == "Ping-Pong";
    const auto accent = accentColour();

    const auto x = plot.getX(), width = plot.getWidth(), height = plot.getHeight();
    const auto bottom = plot.getBottom();
    const auto bw = juce::jmin (width * 0.0625f, 14.0f);
    const auto left = x + 18.0f;
    const auto pitch = (width - 36.0f) / 7.0f;
    // The foot leaves 20 px for the time labels, and the tallest bar stops 18 px below the plot's
    // top.
    const auto maxH = height - 38.0f;
    const auto foot = bottom - 20.0f;
    const auto stride = labelStride (width);

    for (int n = 0; n < bars; ++n)
    {
        const auto h = barHeight (n, fb, maxH);
        const auto a = barOpacity (n, fb, pingPong);
        const auto alpha = a > 0.0f ? (a >= 1.0f ? 255 : (int) std::lround (a * 255.0f)) : 0;
        const auto cx = left + pitch * (float) n;

        g.setColour (accent.withAlpha ((juce::uint8) alpha));
        g.fillRoundedRectangle (cx - bw / 2.0f, foot - h, bw, h, 2.0f);

        if (n % stride != 0)
            continue;

        g.setColour (juce::Colour (labelColour));
        g.setFont (juce::Font (9.0f));
        // The product is rounded, not the spacing, so errors do not add up along the row: at 333.4
        // ms the third echo reads 1000 ms, not 999.
        const auto text = n == 0 ? translate ("dry") : juce::String ((juce::int64) std::llround ((double) n * spacing)) + " ms";
        g.drawText (text, juce::Rectangle<int> ((int) std::trunc (cx - 28.0f), (int) std::trunc (bottom) - 17, 56, 12),
                    juce::Justification::centred, true);
    }

    drawPlotLabel (g, pingPong ? translate ("PING-PONG  L / R") : mode.toUpperCase(), plot, juce::Justification::topRight, accent);
}

} // namespace ondrel
