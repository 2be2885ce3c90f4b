#include "effectui/graphs/SpectrumEditor.h"

#include "core/Translation.h"
#include "effects/space/SpectrumEffect.h"
#include "effectui/graphs/MeterGradient.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    /** A frequency of the grid, and its label (null for a line without one). */
    struct SpectrumGridLine
    {
        int hertz;
        const char* label;
    };

    constexpr SpectrumGridLine spectrumGridLines[] = {
        { 20, "20" },     { 30, nullptr },   { 40, nullptr },   { 50, "50" },       { 60, nullptr },   { 70, nullptr },
        { 80, nullptr },  { 90, nullptr },   { 100, "100" },    { 200, "200" },     { 300, nullptr },  { 400, nullptr },
        { 500, "500" },   { 600, nullptr },  { 700, nullptr },  { 800, nullptr },   { 900, nullptr },  { 1000, "1k" },
        { 2000, "2k" },   { 3000, nullptr }, { 4000, nullptr }, { 5000, "5k" },     { 6000, nullptr }, { 7000, nullptr },
        { 8000, nullptr }, { 9000, nullptr }, { 10000, "10k" }, { 20000, "20k" },
    };
}

//==============================================================================
float SpectrumEditor::xForFrequency (double hertz) const noexcept
{
    return (float) graphArea.getX() + (float) (std::log (hertz / 20.0) / std::log (1000.0)) * (float) graphArea.getWidth();
}

float SpectrumEditor::yForLevel (float db) const noexcept
{
    const float y = (float) graphArea.getY() - db / rangeDb() * (float) graphArea.getHeight();
    return std::clamp (y, (float) graphArea.getY(), (float) graphArea.getBottom());
}

std::vector<int> SpectrumEditor::gridLevels() const
{
    const float r = rangeDb();
    const int step = r == 120.0f ? 20 : 10;
    std::vector<int> levels;

    for (int u = 0; (float) u >= -r + 0.1f; u -= step)
        levels.push_back (u);

    return levels;
}

int SpectrumEditor::nearestBand (double hertz) noexcept
{
    int best = 0;
    double bestDistance = std::abs (std::log (hertz / bandCentres[0]));

    for (int i = 1; i < numBands; ++i)
    {
        const double d = std::abs (std::log (hertz / bandCentres[i]));

        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}

juce::String SpectrumEditor::readoutText() const
{
    const double f = 20.0 * std::pow (1000.0, (double) (hoverX - graphArea.getX()) / graphArea.getWidth());
    float level = -200.0f;

    if (bandsMode)
        level = bands[nearestBand (f)];
    else if (! curve.empty())
        level = curve[(size_t) std::clamp (hoverX - graphArea.getX(), 0, (int) curve.size() - 1)];

    return readoutTextFor (f, level);
}

juce::String SpectrumEditor::readoutTextFor (double hertz, float levelDb)
{
    const auto frequency = hertz >= 1000.0 ? translate ("{1} kHz", juce::String (hertz / 1000.0, 2)) : juce::String (hertz, 1) + " Hz";
    const auto levelText = levelDb <= -150.0f ? juce::String ("-inf") : juce::String (levelDb, 1);
    return frequency + "   " + noteNameOfFrequency (hertz) + "   " + levelText + " dB";
}

juce::Rectangle<int> SpectrumEditor::readoutBox() const
{
    const int x = std::clamp (hoverX + 10, graphArea.getX() + 2, graphArea.getRight() - 232);
    return { x, graphArea.getY() + 6, 230, 18 };
}

//==============================================================================
void SpectrumEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    g.setColour (juce::Colour (0xff0d0d10));
    g.fillRect (graphArea);
    g.setFont (juce::Font (9.0f));

    paintGrid (g);
    paintTraces (g);

    g.setColour (juce::Colour (0xff151517));
    g.drawRect (juce::Rectangle<float> ((float) graphArea.getX() + 0.5f, (float) graphArea.getY() + 0.5f,
                                        (float) graphArea.getWidth() - 1.0f, (float) graphArea.getHeight() - 1.0f), 1.0f);

    if (hoverX >= 0)
        paintReadout (g);
}

void SpectrumEditor::paintGrid (juce::Graphics& g) const
{
    const float r = rangeDb();
    const auto area = graphArea.toFloat();

    for (const int u : gridLevels())
    {
        const float y = area.getY() + (float) std::abs (u) / r * area.getHeight();
        g.setColour (juce::Colours::white.withAlpha (u == 0 ? 0.18f : 0.07f));
        g.fillRect (area.getX(), std::floor (y), area.getWidth(), 1.0f);

        // A tick's repaint stays inside the field: the labels beside it are left alone then.
        if (const juce::Rectangle<int> box (graphArea.getX() - 38, (int) y - 6, 33, 12); g.clipRegionIntersects (box))
        {
            g.setColour (juce::Colour (0xff909098));
            g.drawText (juce::String (u), box, juce::Justification::centredRight, false);
        }
    }

    const bool labelsShown = g.clipRegionIntersects ({ graphArea.getX() - 16, graphArea.getBottom() + 2, graphArea.getWidth() + 32, 12 });

    for (const auto& line : spectrumGridLines)
    {
        const bool labelled = line.label != nullptr;
        const int x = (int) xForFrequency (line.hertz);
        g.setColour (juce::Colours::white.withAlpha (labelled ? 0.1f : 0.04f));
        g.fillRect ((float) x, area.getY(), 1.0f, area.getHeight());

        if (labelled && labelsShown)
        {
            g.setColour (juce::Colour (0xff909098));
            g.drawText (line.label, x - 16, graphArea.getBottom() + 2, 32, 12, juce::Justification::centred, false);
        }
    }
}

void SpectrumEditor::paintTraces (juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (graphArea);

    const auto top = (float) graphArea.getY(), bottom = (float) graphArea.getBottom();
    const bool holding = holdOn();

    if (! bandsMode)
    {
        if (curve.empty())
            return;

        // The paths keep their room from paint to paint.
        auto& line = linePath;
        auto& fill = fillPath;
        line.clear();
        fill.clear();

        for (size_t j = 0; j < curve.size(); ++j)
        {
            const juce::Point<float> p ((float) graphArea.getX() + (float) j, yForLevel (curve[j]));

            if (j == 0)
            {
                line.startNewSubPath (p);
                fill.startNewSubPath (p);
            }
            else
            {
                line.lineTo (p);
                fill.lineTo (p);
            }
        }

        fill.lineTo ((float) graphArea.getRight(), bottom);
        fill.lineTo ((float) graphArea.getX(), bottom);
        fill.closeSubPath();
        g.setGradientFill (makeMeterGradient (top, bottom, 0.45f));
        g.fillPath (fill);
        g.setGradientFill (makeMeterGradient (top, bottom, 1.0f));
        g.strokePath (line, juce::PathStrokeType (1.4f));

        if (holding && ! hold.empty())
        {
            auto& held = holdPath;
            held.clear();

            for (size_t j = 0; j < hold.size(); ++j)
            {
                const juce::Point<float> p ((float) graphArea.getX() + (float) j, yForLevel (hold[j]));

                if (j == 0)
                    held.startNewSubPath (p);
                else
                    held.lineTo (p);
            }

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
            g.strokePath (held, juce::PathStrokeType (1.0f));
        }

        return;
    }

    const double edge = std::pow (2.0, 1.0 / 6.0);

    for (int i = 0; i < numBands; ++i)
    {
        const float left = xForFrequency (bandCentres[i] / edge) + 1.0f;
        const float right = xForFrequency (bandCentres[i] * edge) - 1.0f;
        const float width = std::max (right - left, 1.0f);
        const float y = yForLevel (bands[i]);
        g.setGradientFill (makeMeterGradient (top, bottom, 0.95f));
        g.fillRect (left, y, width, bottom - y);

        if (holding)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
            g.fillRect (left, yForLevel (bandHold[i]), width, 1.5f);
        }
    }
}

void SpectrumEditor::paintReadout (juce::Graphics& g) const
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillRect ((float) hoverX, (float) graphArea.getY(), 1.0f, (float) graphArea.getHeight());

    const auto box = readoutBox();
    g.setColour (juce::Colour ((juce::uint8) 0x2a, (juce::uint8) 0x2a, (juce::uint8) 0x2e, (juce::uint8) 0xeb));
    g.fillRect (box);
    g.setColour (juce::Colours::white);
    g.setFont (semiboldFont (11.0f));
    g.drawText (readoutText(), box, juce::Justification::centred, false);
}

} // namespace ondrel
