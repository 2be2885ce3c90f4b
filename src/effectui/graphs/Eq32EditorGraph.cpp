/*
 * Draws the EQ's response curve over the analyser levels and defines how the band faders behave.
 * The grid, the curve and the markers share one mapping between pixels, frequencies and decibels,
 * so they line up at every size and range. Painting only reads the range, the response and the
 * analyser levels, so whoever changes these must also ask for a repaint. A fader hands a wheel
 * movement it does not use to its parent, so that a surrounding view can scroll.
 */
#include "effectui/graphs/Eq32Editor.h"

#include "core/Translation.h"
#include "effectui/ShiftWheel.h"
#include "effectui/graphs/MeterGradient.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr float eq32PlotLeft = 8.0f;
    constexpr float eq32PlotTop = 4.0f;

    /** A number with as few of up to three decimals as it needs ("31.5", "20", "1.25"). */
    juce::String eq32TrimmedNumber (double value)
    {
        auto text = juce::String (value, 3);

        // Without a decimal point the zeros would be part of the number itself: "100" would shrink
        // to "1". With one, "20.000" loses its zeros, then the point, and reads "20".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }
}

//==============================================================================
Eq32Editor::Graph::Graph()
{
    setAccessible (false);
    setInterceptsMouseClicks (false, false);
}

float Eq32Editor::Graph::plotWidth() const noexcept
{
    return (float) std::max (0, std::max (0, getWidth() - 16) - 22);
}

float Eq32Editor::Graph::plotHeight() const noexcept
{
    return (float) std::max (0, std::max (0, getHeight() - 8) - 12);
}

float Eq32Editor::Graph::xForFrequency (double hertz) const noexcept
{
    // The axis is logarithmic over three decades, 20 Hz to 20 kHz, hence the 1000. 200 Hz lies at
    // log 10 / log 1000, a third of the width. The result is not clamped, so a frequency outside
    // the decades lands outside the plot, and hertz must be above 0.
    return eq32PlotLeft + plotWidth() * (float) (std::log (hertz / 20.0) / std::log (1000.0));
}

double Eq32Editor::Graph::frequencyForX (float x) const noexcept
{
    const float w = plotWidth();
    // A plot without width would divide by zero; it reads as 20 Hz instead. Positions outside the
    // plot give the frequency of the nearer edge.
    const double t = w > 0.0f ? std::clamp ((double) (x - eq32PlotLeft) / w, 0.0, 1.0) : 0.0;
    return 20.0 * std::pow (1000.0, t);
}

float Eq32Editor::Graph::yForDb (double db) const noexcept
{
    const float half = plotHeight() * 0.5f;
    // A range of 0 or below counts as 1 dB so that the division holds. With a plot 200 high and a
    // range of 12, +6 dB gives 4 + 100 - 50 = 54.
    const double range = rangeDb > 0.0f ? rangeDb : 1.0f;
    return eq32PlotTop + half - (float) std::clamp (db / range, -1.0, 1.0) * half;
}

void Eq32Editor::Graph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colour (0xff151517));
    // The half-pixel inset puts the one-pixel outline on whole pixels, so it stays sharp.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f), std::max (bounds.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);

    const float w = plotWidth(), h = plotHeight();
    g.setFont (juce::Font (9.0f));

    paintEqGrid (g, { eq32PlotLeft, eq32PlotTop, w, h }, (int) (h + eq32PlotTop) + 1, (int) rangeDb, gridStepDb(),
                 [this] (double f) { return (float) xForFrequency (f); }, [this] (double db) { return yForDb (db); });

    {
        juce::Graphics::ScopedSaveState clip (g);
        // Keeps the levels and the thick curve inside the plot. The clip ends with this block, so
        // the markers drawn later are not cut off at the plot's edge.
        g.reduceClipRegion (juce::Rectangle<float> (eq32PlotLeft, eq32PlotTop, w, h).toNearestInt());
        paintAnalyserLevels (g, analyser, eq32PlotLeft, eq32PlotTop, h);

        const float zeroY = yForDb (0.0);
        juce::Path line, fill;
        // The fill starts and ends on the 0 dB line, so it covers the area between that line and
        // the curve, for boosts and cuts alike.
        fill.startNewSubPath (eq32PlotLeft, zeroY);

        // One point per two pixels, the spacing of the analyser's columns. The bound is inclusive,
        // so a plot of width 0 still gets its one starting point.
        for (int x = 0; x <= (int) w; x += 2)
        {
            const float px = eq32PlotLeft + (float) x;
            const juce::Point<float> p (px, yForDb (eq32ResponseDb (response, frequencyForX (px))));

            if (x == 0)
                line.startNewSubPath (p);
            else
                line.lineTo (p);

            fill.lineTo (p);
        }

        fill.lineTo (eq32PlotLeft + w, zeroY);
        fill.closeSubPath();
        g.setColour (juce::Colour (0xff70a0e0).withAlpha (0.16f));
        g.fillPath (fill);
        g.setColour (juce::Colour (0xffe8e8f0));
        g.strokePath (line, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The markers of the active bands, on the total curve.
    for (int b = 0; b < eq32NumBands; ++b)
    {
        if (! response.active[b])
            continue;

        const double f = eq32BandFrequencies[b];
        // The height comes from the whole response at the band's frequency rather than from the
        // band's own gain, so the marker stays on the curve when neighbouring bands shift it.
        const auto circle = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ xForFrequency (f), yForDb (eq32ResponseDb (response, f)) });
        g.setColour (juce::Colour (0xffb0b0b8));
        g.fillEllipse (circle);
        g.setColour (juce::Colour (0xff151517));
        g.drawEllipse (circle, 1.0f);
    }
}

//==============================================================================
Eq32Editor::BandSlider::BandSlider (int b)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), band (b)
{
    setRange (-12.0, 12.0, 0.5);
    // Sent without notification, so setting up the fader does not pass for a user's edit.
    setValue (0.0, juce::dontSendNotification);
    setDoubleClickReturnValue (true, 0.0);
    setTextValueSuffix (" dB");
    getProperties().set ("faderHandleW", 22);
    getProperties().set ("faderHandleH", 30);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (bandTitle (band));
}

juce::String Eq32Editor::BandSlider::bandTitle (int band)
{
    // The clamp keeps an index outside the bands within the frequency table.
    const double f = eq32BandFrequencies[std::clamp (band, 0, eq32NumBands - 1)];

    if (f < 1000.0)
        return eq32TrimmedNumber (f) + " Hz";

    return translate ("{1} kHz", eq32TrimmedNumber (f / 1000.0));
}

void Eq32Editor::BandSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Outside a marked view the fader takes the wheel like an ordinary slider.
    if (! hasShiftWheelAncestor (*this))
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    if (! e.mods.isShiftDown())
    {
        // The base component passes the wheel to its parent, so scrolling goes on while the
        // pointer crosses a fader.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // Shift may turn a vertical wheel into a horizontal one; either moves the fader.
    auto turned = wheel;

    if (turned.deltaY == 0.0f)
        turned.deltaY = turned.deltaX;

    auto* parent = getParentComponent();

    // A disabled fader passes on the original movement, not the turned one, so the parent still
    // sees the direction the user scrolled in.
    if (isEnabled() && (parent == nullptr || parent->isEnabled()))
        juce::Slider::mouseWheelMove (e, turned);
    else
        juce::Component::mouseWheelMove (e, wheel);
}

} // namespace ondrel
