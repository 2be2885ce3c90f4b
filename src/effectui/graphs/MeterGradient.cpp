/*
 * Draws the pieces that analyser and EQ graphs share: a level-coloured gradient, a filled and
 * outlined trace, and a labelled grid. The trace painter asks for the gradient twice over the same
 * height, so fill and outline agree in colour at each height and differ only in alpha. Nothing is
 * kept between calls; positions come from the arguments and, for the grid, from the two mapping
 * functions passed in.
 */
#include "effectui/graphs/MeterGradient.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ondrel
{

juce::ColourGradient makeMeterGradient (float topY, float bottomY, float alpha)
{
    // NaN counts as transparent, like an alpha at or below 0.
    const auto alphaByte = ! (alpha > 0.0f) ? 0
                         : alpha >= 1.0f    ? 255
                                            : (int) std::lround (alpha * 255.0f);
    // Puts the shared alpha byte above the 24 colour bits: alpha 0.4 gives 102 (0x66), so 0xe04040
    // becomes 0x66e04040.
    const auto shade = [alphaByte] (juce::uint32 rgb)
    {
        return juce::Colour ((juce::uint32) (((juce::uint32) alphaByte << 24) | (rgb & 0xffffffu)));
    };

    juce::ColourGradient gradient (shade (0xe04040), 0.0f, topY, shade (0x236a23), 0.0f, bottomY, false);
    // Repeating red here keeps the top flat before the blend starts. Over 200 pixels red holds for
    // 24, amber sits at 52 and green at 96.
    gradient.addColour (0.12, shade (0xe04040));
    gradient.addColour (0.26, shade (0xe0c040));
    gradient.addColour (0.48, shade (0x40c040));
    return gradient;
}

void paintAnalyserLevels (juce::Graphics& g, const std::vector<float>& levels, float left, float top, float height)
{
    if (levels.empty())
        return;

    const float bottom = top + height;
    juce::Path fill, line;
    fill.startNewSubPath (left, bottom);

    for (size_t k = 0; k < levels.size(); ++k)
    {
        const juce::Point<float> p (left + 2.0f * (float) k, bottom - height * std::clamp (levels[k], 0.0f, 1.0f));
        fill.lineTo (p);

        if (k == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }

    // Drops from the last point to the base so that the closed shape has a flat bottom. The
    // subtraction relies on the early return for no levels, as size() is unsigned.
    fill.lineTo (left + 2.0f * (float) (levels.size() - 1), bottom);
    fill.closeSubPath();
    g.setGradientFill (makeMeterGradient (top, bottom, 0.4f));
    g.fillPath (fill);
    g.setGradientFill (makeMeterGradient (top, bottom, 0.9f));
    g.strokePath (line, juce::PathStrokeType (1.4f));
}

void paintEqGrid (juce::Graphics& g, juce::Rectangle<float> plot, int frequencyLabelY, int rangeDb, int stepDb,
                  const std::function<float (double)>& xForFrequency, const std::function<float (double)>& yForDb)
{
    static constexpr double frequencies[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
    static const char* const labels[] = { "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" };
    const auto w = plot.getWidth();
    const auto h = plot.getHeight();

    for (size_t i = 0; i < std::size (frequencies); ++i)
    {
        const int x = (int) xForFrequency (frequencies[i]);

        if (h > 0.0f)
        {
            g.setColour (juce::Colour (0xff2c2c32));
            g.fillRect ((float) x, plot.getY(), 1.0f, h);
        }

        g.setColour (juce::Colour (0xff909098));
        g.drawText (labels[i], x - 16, frequencyLabelY, 32, 12, juce::Justification::centred, false);
    }

    // The minimum step of 1 lets the loop end for a step of 0 or less. Counting starts at
    // -rangeDb, so a range of 10 with a step of 4 gives -10, -6, -2, 2, 6, 10 and no line at 0.
    for (int d = -rangeDb; d <= rangeDb; d += std::max (stepDb, 1))
    {
        const float y = yForDb (d);

        if (w > 0.0f)
        {
            g.setColour (juce::Colour (d == 0 ? 0xff4a4a52 : 0xff2c2c32));
            g.fillRect (plot.getX(), y, w, 1.0f);
        }

        g.setColour (juce::Colour (0xff909098));
        g.drawText ((d > 0 ? "+" : "") + juce::String (d), (int) (plot.getX() + w) + 3, (int) (y - 6.0f), 24, 12,
                    juce::Justification::centredLeft, false);
    }
}

} // namespace ondrel
