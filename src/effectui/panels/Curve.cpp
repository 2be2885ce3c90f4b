/*
 * Turns the effect's equaliser values into a drawn response. Each paint has buildSections design
 * biquads into fixed slots, then plot asks responseDb for the level at every second column's
 * frequency and maps it to a height. repaintIfChanged keeps its own copy of the values to decide
 * whether a paint is due, while painting reads the effect again and never uses that copy.
 */
#include "effectui/panels/Curve.h"

#include "effects/dynamics/EqEffect.h"
#include "effects/framework/Biquad.h"
#include "effects/framework/StripGEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondrel::StripGPanel
{

namespace
{
// One coefficient that is not finite gives back the default, inactive section. Otherwise a single
// NaN would spread through the product in responseDb and spoil the level at every frequency.
Curve::Section curveSectionOf (const BiquadCoeffs& c) noexcept
{
    Curve::Section s;
    s.b0 = c.b0;
    s.b1 = c.b1;
    s.b2 = c.b2;
    s.a1 = c.a1;
    s.a2 = c.a2;
    s.active = std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1)
            && std::isfinite (s.a2);
    return s.active ? s : Curve::Section {};
}

constexpr float curveRangeDb = 18.0f;
} // namespace

Curve::Curve (StripGEffect& fx)
    : effect (fx)
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setOpaque (true);
    // A Path stores a marker and two coordinates for each point, so this makes room for 1200
    // points, or about 2400 px of width at one point per two columns.
    path.preallocateSpace (3 * 1200);
}

bool Curve::repaintIfChanged()
{
    static_assert (EqEffect::numParameters <= (int) std::tuple_size<decltype (shownValues)>::value);
    bool changed = ! shownValid;

    for (int i = 0; i < EqEffect::numParameters; ++i)
    {
        // Compared bit for bit, so that a value that is not a number counts as changed once.
        const auto v = effect.eqParamValue (i);
        // The loop does not stop at the first difference: every value has to be stored, or the
        // next call would report the rest of the same edit as a new change.
        changed = changed || std::memcmp (&v, &shownValues[(size_t) i], sizeof (v)) != 0;
        shownValues[(size_t) i] = v;
    }

    shownValid = true;

    if (changed)
        repaint();

    return changed;
}

Curve::~Curve() = default;

void Curve::buildSections (double rate, Sections& out) const noexcept
{
    out.fill (Section {});

    const auto q = [this] (int i) { return (double) effect.eqParamValue (i); };

    // Reads three consecutive parameters (switch, frequency, slope) and fills up to four slots
    // from `first`. An early return leaves those slots as the identities written by out.fill.
    const auto cascade = [&] (int onIndex, bool highPass, int first)
    {
        // The negated comparison also treats NaN as off, since NaN > 0.5 is false.
        if (! (q (onIndex) > 0.5))
            return;

        const double freq = q (onIndex + 1);
        const double slopeValue = q (onIndex + 2);

        if (! std::isfinite (freq) || ! std::isfinite (slopeValue))
            return;

        // The slope is also the index of the last section: 2 fills three slots, first to first +
        // 2. The clamp keeps a cascade to four slots, so it cannot run into its neighbours.
        const int slope = std::clamp ((int) std::lround (slopeValue), 0, 3);

        for (int j = 0; j <= slope; ++j)
            out[(size_t) (first + j)] = curveSectionOf (designLowOrHighPassBiquad (highPass, freq, EqEffect::cascadeQ (slope, j), rate));
    };

    cascade (EqEffect::hpOn, true, 0);

    for (int b = 0; b < EqEffect::numBands; ++b)
    {
        const auto p = EqEffect::bandParams (b);
        const double gain = q (p.gain);

        // A band at practically 0 dB would leave the curve flat, so its design is skipped. The
        // negated tests catch NaN and isfinite catches an infinite gain.
        if (! (q (p.on) > 0.5) || ! (std::abs (gain) > 0.005) || ! std::isfinite (gain))
            continue;

        const double freq = q (p.freq), width = q (p.q), shapeValue = q (p.shape);

        if (! std::isfinite (freq) || ! std::isfinite (width) || ! std::isfinite (shapeValue))
            continue;

        // A shape other than 1 or 2 falls through to the peaking design.
        const auto shape = std::lround (shapeValue);
        const auto c = shape == 1 ? designShelfBiquad (false, freq, gain, width, rate)
                     : shape == 2 ? designShelfBiquad (true, freq, gain, width, rate)
                                  : designPeakingBiquad (freq, gain, width, rate);
        out[(size_t) (EqEffect::firstBandSection + b)] = curveSectionOf (c);
    }

    cascade (EqEffect::lpOn, false, EqEffect::firstLowPassSection);
}

double Curve::responseDb (const Sections& sections, double hertz, double rate) noexcept
{
    const double w = juce::MathConstants<double>::twoPi * hertz / rate;
    const double c1 = std::cos (w), s1 = std::sin (w);
    // The double-angle identities give cos 2w and sin 2w without two more trigonometric calls. At
    // 12 kHz and a rate of 48 kHz, w is pi / 2, so c1 = 0, s1 = 1, c2 = -1 and s2 = 0.
    const double c2 = 2.0 * c1 * c1 - 1.0, s2 = 2.0 * s1 * c1;

    // The product of the squared magnitude ratios, with each magnitude floored at 1e-9,
    // gives the sum of the sections' levels with one logarithm.
    double ratio = 1.0;

    for (const auto& s : sections)
    {
        if (! s.active)
            continue;

        // Real and imaginary parts of numerator and denominator on the unit circle. The imaginary
        // parts have their sign flipped, which the squaring below removes.
        const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = s.b1 * s1 + s.b2 * s2;
        const double dr = 1.0 + s.a1 * c1 + s.a2 * c2, di = s.a1 * s1 + s.a2 * s2;
        ratio *= std::max (1.0e-18, nr * nr + ni * ni) / std::max (1.0e-18, dr * dr + di * di);
    }

    // The factor is 10, not 20, because the ratio is already squared: twice the amplitude gives 4,
    // and 10 log10 (4) is about 6.02 dB. With no active section the ratio stays 1, which is 0 dB.
    return 10.0 * std::log10 (ratio);
}

float Curve::xForFrequency (double hertz) const noexcept
{
    // At a width of 608 the span is 600: 20 Hz lands at 4, 200 Hz at 204 and 20 kHz at 604. hertz
    // must be above 0.
    return (float) (4.0 + (getWidth() - 8) * std::log (hertz / 20.0) / std::log (1000.0));
}

double Curve::frequencyForX (float x) const noexcept
{
    const int span = getWidth() - 8;
    // Without a positive span the exponent is 0, which answers 20 Hz and avoids a division by
    // zero.
    return 20.0 * std::pow (1000.0, span > 0 ? ((double) x - 4.0) / span : 0.0);
}

float Curve::yForDb (double db) const noexcept
{
    const float half = (float) getHeight() / 2.0f;
    const float clamped = (float) juce::jlimit (-(double) curveRangeDb, (double) curveRangeDb, db);
    // At a height of 200, +18 dB lies at 4, 0 dB at 100 and -18 dB at 196.
    return half - clamped / curveRangeDb * (half - 4.0f);
}

void Curve::plot (const Sections& sections, juce::Path& out) const
{
    out.clear();
    const int w = getWidth();

    // Narrower than the two 4 px margins there is no column to plot; the path stays empty and
    // paint strokes nothing.
    if (w < 8)
        return;

    for (int x = 4; x <= w - 4; x += 2)
    {
        const juce::Point<float> p ((float) x, yForDb (responseDb (sections, frequencyForX ((float) x))));

        if (x == 4)
            out.startNewSubPath (p);
        else
            out.lineTo (p);
    }
}

void Curve::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (backgroundColour));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));

    for (const double f : { 100.0, 1000.0, 10000.0 })
        g.fillRect ((int) (4.0 + (w - 8) * std::log (f / 20.0) / std::log (1000.0)), 0, 1, h);

    g.fillRect (0, h / 2, w, 1);

    Sections sections;
    buildSections (plotRate, sections);
    plot (sections, path);

    if (! path.isEmpty())
    {
        g.setColour (juce::Colour (lineColour));
        g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, w, h, 1);
}

} // namespace ondrel::StripGPanel
