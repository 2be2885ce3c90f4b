/*
 * Maps fader positions to levels and back through one table, turns a pan position into two gains,
 * formats filter frequencies and shares out the width of the fader section. The two fader
 * functions clamp first and then walk the same table in opposite directions, so within the range
 * each undoes the other up to rounding.
 */
#include "strip/state/ValueScales.h"

#include "core/Translation.h"
#include "ui/KnobValueText.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace ondrel
{

namespace
{
    struct TaperPoint
    {
        double db;
        double position;
    };

    // Ascending in both columns; straight lines between neighbours.
    constexpr TaperPoint taper[] = {
        { -60.0, 0.00 }, { -50.0, 0.04 }, { -40.0, 0.09 }, { -30.0, 0.18 },
        { -20.0, 0.36 }, { -15.0, 0.46 }, { -10.0, 0.55 }, { -6.0, 0.64 },
        { -3.0, 0.72 },  { 0.0, 0.80 },   { 3.0, 0.90 },   { 6.0, 1.00 },
    };

    constexpr int numTaperPoints = (int) (sizeof (taper) / sizeof (taper[0]));

    // Clamps while keeping a NaN, so that the segment walk below finds no segment for it.
    double clampKeepingNaN (double v, double lo, double hi) noexcept
    {
        if (v < lo)
            return lo;
        if (v > hi)
            return hi;
        return v;
    }

    // The first segment from the bottom whose ends enclose x (inclusive) maps it linearly;
    // noMatch when none does (x is not a number).
    double alongTaper (double x, double TaperPoint::* from, double TaperPoint::* to, double noMatch) noexcept
    {
        for (int i = 0; i + 1 < numTaperPoints; ++i)
        {
            const auto x0 = taper[i].*from, x1 = taper[i + 1].*from;

            // Position 0.85 lies halfway between 0.80 and 0.90 and gives 0 + 0.5 * 3 = 1.5 dB.
            if (x >= x0 && x <= x1)
                return x1 > x0 ? taper[i].*to + (x - x0) / (x1 - x0) * (taper[i + 1].*to - taper[i].*to)
                               : taper[i].*to;
        }

        return noMatch;
    }
}

double faderPositionToDb (double position) noexcept
{
    return alongTaper (clampKeepingNaN (position, 0.0, 1.0), &TaperPoint::position, &TaperPoint::db, 6.0);
}

double faderDbToPosition (double db) noexcept
{
    return alongTaper (clampKeepingNaN (db, -60.0, 6.0), &TaperPoint::db, &TaperPoint::position, 1.0);
}

PanGains panLawGains (float pan, float lawDb) noexcept
{
    const auto p = std::isnan (pan) ? 0.0f : juce::jlimit (-100.0f, 100.0f, pan);
    const auto law = std::isnan (lawDb) ? -3.0f : juce::jlimit (-6.0f, -3.0f, lawDb);

    const auto angle = (p + 100.0f) / 200.0f * juce::MathConstants<float>::halfPi;
    // At the centre the angle is pi/4, where cosine and sine are both 2^-0.5. This exponent turns
    // that into the law's level: about 0.997 for -3 dB, about 1.993 for -6 dB.
    const auto exponent = law * std::log (10.0f) / (-10.0f * std::log (2.0f));

    // At full right the float cosine can come out slightly below 0, and pow of a negative base
    // with a fractional exponent is NaN, hence the jmax.
    return { std::pow (juce::jmax (std::cos (angle), 0.0f), exponent),
             std::pow (juce::jmax (std::sin (angle), 0.0f), exponent) };
}

juce::String formatFrequency (double hz)
{
    // Written as a negation so that NaN takes this branch too.
    if (! (hz >= 1000.0))
        return formatKnobValue (hz, 0) + " Hz";

    const auto k = hz / 1000.0;

    if (k < 10.0)
        return translate ("{1} kHz", juce::String (k, 1));

    // General notation, six significant digits, no trailing zeros ("12.5", "20").
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << k;
    return translate ("{1} kHz", juce::String (text.str()));
}

FaderMetrics faderMetricsForWidth (int w) noexcept
{
    if (w <= 41)
        return { 0, 14, 12 };
    if (w <= 53)
        return { 10, 16, 16 };
    // From here on the fader takes what scale, meter and 6 spare pixels leave, within 16..24: w =
    // 65 gives 65 - 44 = 21.
    if (w <= 75)
        return { 18, 20, juce::jlimit (16, 24, w - 44) };

    return { 24, 26, juce::jlimit (16, 24, w - 56) };
}

double clampToRange (double value, double lo, double hi, double fallback) noexcept
{
    return std::isnan (value) ? fallback : juce::jlimit (lo, hi, value);
}

} // namespace ondrel
