/*
 * Draws a symbolic waveform chosen by the text of the "Wave" parameter. drawContent asks
 * waveSamples for a fixed number of values, maps them onto the plot as one path and adds the label
 * from labelText. The noise generator is created afresh inside each waveSamples call, so no state
 * survives between paints and the same choice gives the same picture.
 */
#include "effectui/visuals/ToneVisual.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace ondrel
{

namespace
{
constexpr std::int64_t toneNoiseSeed = 7;

// A number as C's "%g" writes it (six significant digits, no trailing zeros), with a
// decimal point whatever the process's locale says.
juce::String toneShortNumber (double value)
{
    std::ostringstream text;
    // The locale is set on this stream only; a global locale with a decimal comma would otherwise
    // write "-18,5".
    text.imbue (std::locale::classic());
    text << value;
    return juce::String (text.str());
}
} // namespace

//==============================================================================
float ToneNoise::next() noexcept
{
    // The unsigned product wraps modulo 2^64, which leaves the low 48 bits exact, so the mask
    // alone completes the modulo 2^48.
    state = (state * 25214903917ull + 11u) & stateMask;
    const auto bits = (std::uint32_t) (state >> 16);
    // A float cannot hold every 32-bit value, and the largest ones round up to 2^32. The quotient
    // would then be 1, which the cap prevents.
    return juce::jmin ((float) bits / 4294967296.0f, 0.99999988f);
}

//==============================================================================
ToneVisual::ToneVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

ToneVisual::~ToneVisual() = default;

std::array<float, ToneVisual::numPoints> ToneVisual::waveSamples (const juce::String& wave)
{
    std::array<float, numPoints> samples {};
    ToneNoise noise (toneNoiseSeed);
    // Any text that matches none of these names falls through to the sine.
    const auto white = wave == "White", pink = wave == "Pink", sweep = wave == "Sweep";
    const auto square = wave == "Square", triangle = wave == "Triangle", saw = wave == "Saw";
    auto pinkState = 0.0f;

    for (int i = 0; i < numPoints; ++i)
    {
        // Dividing by 260 makes the last point land exactly on 1, the right edge.
        const auto e = (float) i / (float) (numPoints - 1);
        float value;

        if (white)
        {
            value = 2.0f * noise.next() - 1.0f;
        }
        else if (pink)
        {
            // Each value keeps 0.85 of the previous one, which smooths the noise. The sum could
            // approach 0.4 / 0.15, about 2.67, so the output is limited while the running state is
            // not.
            pinkState = 0.4f * (2.0f * noise.next() - 1.0f) + 0.85f * pinkState;
            value = juce::jlimit (-1.0f, 1.0f, pinkState);
        }
        else
        {
            // m is the phase in cycles. The sweep has passed 3 of its 12 cycles at the middle, so
            // the other 9 crowd into the right half.
            const auto m = sweep ? 12.0f * e * e : 5.0f * e;
            const auto f = m - std::floor (m);

            if (square)
                value = f < 0.5f ? 1.0f : -1.0f;
            else if (triangle)
                value = 2.0f * std::abs (2.0f * f - 1.0f) - 1.0f;
            else if (saw)
                value = 2.0f * f - 1.0f;
            else
                value = std::sin (6.2831855f * m);
        }

        samples[(size_t) i] = value;
    }

    return samples;
}

juce::String ToneVisual::labelText (float freqHz, float levelDb)
{
    // The limit comes before the integer conversion, which would be undefined for a huge float.
    // 440.9 and -18 give "440 Hz   -18 dB".
    const auto freq = std::isfinite (freqHz) ? juce::jlimit (-1.0e9f, 1.0e9f, freqHz) : 1000.0f;
    const auto level = std::isfinite (levelDb) ? levelDb : -18.0f;
    return juce::String ((juce::int64) std::trunc (freq)) + " Hz   " + toneShortNumber ((double) level) + " dB";
}

//==============================================================================
void ToneVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (plot.isEmpty())
        return;

    drawPlotGrid (g, plot, 6, 4);

    const auto samples = waveSamples (paramText ("Wave"));
    const auto centreY = plot.getY() + 0.5f * plot.getHeight();
    // A full-scale wave reaches from 14 to 86 percent of the plot's height.
    const auto swing = 0.36f * plot.getHeight();
    juce::Path wave;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto px = plot.getX() + plot.getWidth() * (float) i / (float) (numPoints - 1);
        const auto py = centreY - samples[(size_t) i] * swing;

        if (i == 0)
            wave.startNewSubPath (px, py);
        else
            wave.lineTo (px, py);
    }

    const auto accent = accentColour();
    g.setColour (accent);
    g.strokePath (wave, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    drawPlotLabel (g, labelText (paramValue ("Freq", 1000.0f), paramValue ("Level", -18.0f)), plot,
                   juce::Justification::topRight, accent);
}

} // namespace ondrel
