/*
 * Links the editor's band numbers to the effect's parameters and filter sections, and turns
 * parameter values into text. The two outer bands are filters with a slope; those between them map
 * to the effect's own bands, which count from 0. The functions keep no state, so the graph, the
 * chips and the value cells can call them in any order.
 */
#include "effectui/graphs/EqBands.h"

#include "core/Translation.h"
#include "effects/dynamics/EqEffect.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

EqBandParams eqBandParams (int band) noexcept
{
    band = std::clamp (band, 0, eqNumBands - 1);

    if (band == 0)
        return { EqEffect::hpOn, EqEffect::hpFreq, -1, -1, -1, EqEffect::hpSlope };

    if (band == eqNumBands - 1)
        return { EqEffect::lpOn, EqEffect::lpFreq, -1, -1, -1, EqEffect::lpSlope };

    // The editor's band 1 is the effect's band 0, hence the shift by one.
    const auto p = EqEffect::bandParams (band - 1);
    return { p.on, p.freq, p.gain, p.q, p.shape, -1 };
}

EqBandSections eqBandSections (int band) noexcept
{
    if (band <= 0)
        return { 0, EqEffect::firstBandSection };

    if (band >= eqNumBands - 1)
        return { EqEffect::firstLowPassSection, EqEffect::numSections };

    // Each middle band has a single section: band 1 has section 4 and band 6 has section 9, as the
    // end is exclusive.
    return { band + 3, band + 4 };
}

juce::Colour eqBandColour (int band) noexcept
{
    static constexpr juce::uint32 colours[eqNumBands] = {
        0xffc8c8d0, 0xffe06060, 0xffe0a040, 0xffd8d050, 0xff60c070, 0xff5090e0, 0xffa070e0, 0xffc8c8d0
    };

    return juce::Colour (colours[std::clamp (band, 0, eqNumBands - 1)]);
}

//==============================================================================
juce::String eqBandLabel (int band)
{
    if (band == 0)
        return "HP";

    if (band == eqNumBands - 1)
        return "LP";

    return juce::String (band);
}

juce::String frequencyText (double hertz)
{
    // The unit is chosen before rounding, so 9999 Hz still takes the two-decimal form and reads
    // "10.00 kHz".
    if (hertz >= 10000.0)
        return translate ("{1} kHz", juce::String (hertz / 1000.0, 1));

    if (hertz >= 1000.0)
        return translate ("{1} kHz", juce::String (hertz / 1000.0, 2));

    return juce::String ((juce::int64) std::llround (hertz)) + " Hz";
}

juce::String gainDbText (double gainDb)
{
    // One decimal that never reads "-0.0".
    auto tenths = std::round (gainDb * 10.0) / 10.0;

    // Negative zero compares equal to zero, so this assignment drops its sign: -0.04 rounds to
    // -0.0 and then reads "0.0 dB".
    if (tenths == 0.0)
        tenths = 0.0;

    return (gainDb > 0.04 ? "+" : "") + juce::String (tenths, 1) + " dB";
}

juce::String eqBandTypeNames (int shape)
{
    if (shape == 1)
        return translate ("LOW SHELF");

    if (shape == 2)
        return translate ("HIGH SHELF");

    return translate ("BELL");
}

juce::String eqBandValueText (int paramIndex, double value)
{
    if (paramIndex == EqEffect::hpFreq || paramIndex == EqEffect::lpFreq)
        return frequencyText (value);

    // The value is a step from 0 to 3 and each step adds 12 dB: 2 gives 12 x 3 = 36. Values beyond
    // the ends take the nearest step.
    if (paramIndex == EqEffect::hpSlope || paramIndex == EqEffect::lpSlope)
        return translate ("{1} dB/oct", juce::String (12 * (std::clamp ((int) std::lround (value), 0, 3) + 1)));

    if (paramIndex == EqEffect::outGain)
        return gainDbText (value);

    // Only frequency and gain are matched; a band's Q, for one, falls through to the plain number
    // below.
    for (int b = 0; b < EqEffect::numBands; ++b)
    {
        const auto p = EqEffect::bandParams (b);

        if (paramIndex == p.freq)
            return frequencyText (value);

        if (paramIndex == p.gain)
            return gainDbText (value);
    }

    return juce::String (value, 2);
}

} // namespace ondrel
