/*
 * Turns the equaliser's parameters into a frequency response, and mouse gestures back into
 * parameters. Four mapping functions tie hertz and dB to pixels and serve drawing and dragging
 * alike. buildEqSections derives the filter sections from the effect, eqResponseDb sums their
 * levels, and handlePosition uses both to set an active filter's handle on the curve; hit testing
 * and the readout box start from there. The mouse methods share hoverBand and the drag fields that
 * mouseDown sets; their edits go through setParam and end in changed, which repaints and notifies
 * the owner.
 */
#include "effectui/graphs/EqGraph.h"

#include "effects/dynamics/EqEffect.h"
#include "effects/framework/Biquad.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/ShiftWheel.h"
#include "ui/Fonts.h"
#include "ui/MouseWheel.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ondrel
{

namespace
{
    constexpr float eqPlotLeft = 6.0f;
    constexpr float eqPlotTop = 10.0f;
    constexpr float eqGraphRangeDb = 18.0f;
    constexpr float eqHitRadius = 12.0f;
    constexpr float eqDragThreshold = 3.0f;
    constexpr double eqWheelFactor = 1.12;

    EqGraph::Section eqSectionOf (const BiquadCoeffs& c) noexcept
    {
        return { true, c.b0, c.b1, c.b2, c.a1, c.a2 };
    }
}

EqGraph::EqGraph (InsertEffect& e)
    : effect (e)
{
    setAccessible (false);
}

EqGraph::~EqGraph() = default;

float EqGraph::param (int index) const
{
    // A negative index stands for no parameter: it reads as 0, and setParam drops a write to it.
    return index >= 0 ? effect.param (index) : 0.0f;
}

void EqGraph::setParam (int index, float value)
{
    if (index >= 0)
        effect.setParamClamped (index, value);
}

void EqGraph::changed()
{
    repaint();

    if (onChange)
        onChange();
}

//==============================================================================
float EqGraph::plotWidth() const noexcept
{
    return (float) std::max (0, std::max (0, getWidth() - 6) - 30);
}

float EqGraph::plotHeight() const noexcept
{
    return (float) std::max (0, std::max (0, getHeight() - 10) - 18);
}

float EqGraph::xForFrequency (double hertz) const noexcept
{
    const double f = std::clamp (hertz, 20.0, 20000.0);
    // log (1000) spans the three decades from 20 Hz to 20 kHz. In a 668 px plot 200 Hz gives ln 10
    // / ln 1000 = 1/3, so x = 6 + 222.7 = 228.7.
    return eqPlotLeft + plotWidth() * (float) (std::log (f / 20.0) / std::log (1000.0));
}

double EqGraph::frequencyForX (float x) const noexcept
{
    const float w = plotWidth();
    // A plot without width would divide by zero, so each x then maps to 20 Hz.
    const double t = w > 0.0f ? std::clamp ((double) (x - eqPlotLeft) / w, 0.0, 1.0) : 0.0;
    return 20.0 * std::pow (1000.0, t);
}

float EqGraph::yForDb (double db) const noexcept
{
    const float half = plotHeight() * 0.5f;
    // Levels are not limited here; callers clamp where they need to. In a plot 252 px high, half
    // is 126: 0 dB lies at y 136, +6 dB at 136 - 42 = 94 and +18 dB at the top, 10.
    return eqPlotTop + half - (float) (db / eqGraphRangeDb) * half;
}

double EqGraph::dbForY (float y) const noexcept
{
    const float half = plotHeight() * 0.5f;
    return half > 0.0f ? (double) (eqPlotTop + half - y) / half * eqGraphRangeDb : 0.0;
}

//==============================================================================
EqGraph::Sections EqGraph::buildEqSections (double rate) const
{
    Sections sections {};

    const auto cascade = [&] (int band, bool highPass, int first)
    {
        const auto p = eqBandParams (band);

        if (param (p.on) <= 0.5f)
            return;

        // Slope s uses s + 1 sections, so the clamp to 0..3 keeps a cascade within its four slots.
        // Slope 2 on the high pass fills 0, 1 and 2 and leaves 3 at its disabled default.
        const int slope = std::clamp ((int) std::lround (param (p.slope)), 0, 3);

        for (int j = 0; j <= slope; ++j)
            sections[(size_t) (first + j)] = eqSectionOf (designLowOrHighPassBiquad (highPass, param (p.freq), EqEffect::cascadeQ (slope, j), rate));
    };

    cascade (0, true, 0);

    for (int band = 1; band <= 6; ++band)
    {
        const auto p = eqBandParams (band);
        const double gain = param (p.gain);

        // A band with next to no gain is left out like one that is off, so its section stays
        // disabled. The negated comparison also skips a NaN gain.
        if (param (p.on) <= 0.5f || ! (std::abs (gain) > 0.005))
            continue;

        const auto shape = (int) std::lround (param (p.shape));
        const double freq = param (p.freq), q = param (p.q);
        const auto c = shape == 1 ? designShelfBiquad (false, freq, gain, q, rate)
                     : shape == 2 ? designShelfBiquad (true, freq, gain, q, rate)
                                  : designPeakingBiquad (freq, gain, q, rate);
        sections[(size_t) (band + 3)] = eqSectionOf (c);
    }

    cascade (eqNumBands - 1, false, EqEffect::firstLowPassSection);
    return sections;
}

double EqGraph::eqResponseDb (const Sections& sections, int first, int end, double hertz) noexcept
{
    // The angle is taken at designRate, so the sections must have been designed at that rate too.
    // At 12 kHz w is pi / 2, a quarter turn.
    const double w = juce::MathConstants<double>::twoPi * hertz / designRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    double sum = 0.0;

    for (int i = std::max (first, 0); i < std::min (end, numSections); ++i)
    {
        const auto& s = sections[(size_t) i];

        if (! s.enabled)
            continue;

        const auto n = s.b0 + s.b1 * z1 + s.b2 * z2;
        const auto d = 1.0 + s.a1 * z1 + s.a2 * z2;
        // Sections in series multiply, so their dB values add. The floors keep zeros out of the
        // division and the logarithm: a numerator of 0 over a denominator of 1 counts as -180 dB.
        sum += 20.0 * std::log10 (std::max (std::abs (n), 1.0e-9) / std::max (std::abs (d), 1.0e-9));
    }

    return sum;
}

juce::Point<float> EqGraph::handlePosition (int band) const
{
    const auto p = eqBandParams (band);
    const double freq = param (p.freq);
    const float x = xForFrequency (freq);

    if (isEqBellBand (band))
        return { x, yForDb (param (p.gain)) };

    if (param (p.on) > 0.5f)
    {
        // The whole response counts, not just this filter's, so the handle can move up or down
        // when another band changes.
        const auto total = eqResponseDb (buildEqSections (designRate), 0, numSections, freq);
        return { x, yForDb (std::clamp (total, -18.0, 18.0)) };
    }

    return { x, yForDb (0.0) };
}

int EqGraph::bandAt (juce::Point<float> p) const
{
    int found = -1;
    float best = eqHitRadius;

    for (int band = 0; band < eqNumBands; ++band)
    {
        const float d = handlePosition (band).getDistanceFrom (p);

        if (d < best)
        {
            best = d;
            found = band;
        }
    }

    return found;
}

void EqGraph::setAnalyser (std::vector<float>&& values)
{
    analyser.swap (values);
    repaint();
}

//==============================================================================
juce::String EqGraph::readoutText (int band) const
{
    const auto p = eqBandParams (band);
    auto text = eqBandLabel (band) + "   " + frequencyText (param (p.freq));

    if (isEqBellBand (band))
        text << "   " << eqBandTypeNames ((int) std::lround (param (p.shape))) << "   " << gainDbText (param (p.gain))
             << "   Q " << juce::String (param (p.q), 2);

    return text;
}

juce::Rectangle<float> EqGraph::readoutBox (int band) const
{
    const auto handle = handlePosition (band);
    const auto width = std::ceil (semiboldFont (10.0f).getStringWidthFloat (readoutText (band))) + 14.0f;
    auto x = handle.x - width / 2.0f;
    x = x < 4.0f ? 4.0f : std::min (x, (float) getWidth() - width - 4.0f);
    // A handle at y 94 puts the box at 61. At y 30 it would start at -3, above the 4 px margin, so
    // it goes below the handle, at 44.
    const auto y = handle.y - 33.0f < 4.0f ? handle.y + 14.0f : handle.y - 33.0f;
    return { x, y, width, 18.0f };
}

//==============================================================================
void EqGraph::mouseMove (const juce::MouseEvent& e)
{
    const int band = bandAt (e.position);

    if (band == hoverBand)
        return;

    hoverBand = band;
    setMouseCursor (band >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void EqGraph::mouseExit (const juce::MouseEvent&)
{
    hoverBand = -1;
    repaint();
}

void EqGraph::mouseDown (const juce::MouseEvent& e)
{
    dragBand = bandAt (e.position);
    dragMoved = false;

    if (dragBand < 0)
        return;

    const int band = dragBand;

    if (onBandSelected)
        onBandSelected (band);

    if (e.mods.isAltDown() && isEqBellBand (band))
    {
        setParam (eqBandParams (band).gain, 0.0f);
        changed();
    }

    // Taken after the Alt reset, so that a drag continuing from this press starts at 0 dB and not
    // at the old gain.
    dragStartHandle = handlePosition (band);
    dragStartMouse = e.position;
}

void EqGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;

    const auto p = eqBandParams (dragBand);

    if (! dragMoved)
    {
        // Nothing is written until the pointer is 3 px from the press, so a plain click does not
        // nudge the band. Afterwards dragMoved skips this test, and coming back towards the start
        // still moves the handle.
        if (e.position.getDistanceFrom (dragStartMouse) < eqDragThreshold)
            return;

        dragMoved = true;

        if (param (p.on) < 0.5f)
            setParam (p.on, 1.0f);
    }

    const float speed = e.mods.isShiftDown() ? 0.2f : 1.0f;
    // The target is worked out from the press, not from the last event, so clamping and rounding
    // do not pile up. With Shift, 50 px of mouse travel move the handle 10 px.
    const auto target = dragStartHandle + (e.position - dragStartMouse) * speed;
    setParam (p.freq, (float) frequencyForX (target.x));

    if (isEqBellBand (dragBand))
        setParam (p.gain, (float) std::clamp (dbForY (target.y), -18.0, 18.0));

    changed();
}

void EqGraph::mouseUp (const juce::MouseEvent&)
{
    dragBand = -1;
    repaint();
}

void EqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int band = bandAt (e.position);

    if (band < 0)
        return;

    const int on = eqBandParams (band).on;
    setParam (on, param (on) > 0.5f ? 0.0f : 1.0f);
    changed();
}

void EqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Component's own handler passes the wheel on to the parent, so a surrounding view can still
    // use it.
    if (hasShiftWheelAncestor (*this) && ! e.mods.isShiftDown())
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    // With Shift held a wheel turn can arrive as horizontal movement, as on macOS, hence the
    // fallback to deltaX.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;

    if (delta == 0.0f)
        return;

    const int band = hoverBand >= 0 ? hoverBand : selectedBand;

    if (! isEqBellBand (band))
        return;

    // The reverse setting flips the direction. Only the sign of delta counts, so each event is one
    // step: Q 1.0 goes up to 1.12 or down to about 0.893, kept within 0.1..10.
    const bool raise = (delta > 0.0f) != reverseWheelEnabled();
    const double factor = raise ? eqWheelFactor : 1.0 / eqWheelFactor;
    const int q = eqBandParams (band).q;
    setParam (q, (float) std::clamp (param (q) * factor, 0.1, 10.0));
    changed();
}

} // namespace ondrel
