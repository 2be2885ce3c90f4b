#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondrel
{

//==============================================================================
/*
    The EQ's eight bands as its editor and graph number them: 0 the high-pass, 1..6 the
    bell or shelf bands, 7 the low-pass. Every part of the editor takes the effect's
    parameter indices from eqBandParams and the filter sections from eqBandSections.
*/

constexpr int eqNumBands = 8;

/** The neutral colour that stands for a band shown without being hovered or dragged. */
constexpr juce::uint32 eqNeutralColour = 0xffb4b4bc;

/** One band's parameter indices; -1 where the band has none (gain, Q and shape of the
    filters, slope of the bands). */
struct EqBandParams
{
    int on = -1, freq = -1, gain = -1, q = -1, shape = -1, slope = -1;
};

/** The parameters of band 0..7 (others give the last band in range). */
EqBandParams eqBandParams (int band) noexcept;

/** The filter sections of a band: first <= i < end of the 14 (0..3 the high-pass, b + 3
    for band b, 10..13 the low-pass). */
struct EqBandSections
{
    int first = 0, end = 0;
};

EqBandSections eqBandSections (int band) noexcept;

/** True for bands 1..6, which have a gain, a Q and a shape. */
constexpr bool isEqBellBand (int band) noexcept { return band >= 1 && band <= 6; }

/** The band's colour: 0xffc8c8d0 for the filters, red, orange, yellow, green, blue and
    violet for bands 1..6. */
juce::Colour eqBandColour (int band) noexcept;

//==============================================================================
/** "HP" for 0, "LP" for 7, otherwise the band number. */
juce::String eqBandLabel (int band);

/** 10 kHz and up: kHz with one decimal ("12.0 kHz"); 1 kHz and up: two decimals
    ("2.50 kHz"); below: the nearest whole hertz and " Hz" ("80 Hz", 999.6 gives
    "1000 Hz"). " kHz" is translated. */
juce::String frequencyText (double hertz);

/** The gain with one decimal, "+" in front above 0.04 dB, then " dB" ("+3.0 dB", "-4.5 dB"). */
juce::String gainDbText (double gainDb);

/** The shape's name: translate ("LOW SHELF") for 1, translate ("HIGH SHELF") for 2,
    translate ("BELL") for every other value. */
juce::String eqBandTypeNames (int shape);

/** The cells' text of parameter `paramIndex` at `value`: frequencyText for the
    frequencies, "12 dB/oct" .. "48 dB/oct" for the two slopes, gainDbText for the band
    gains and the output gain, otherwise the value with two decimals. */
juce::String eqBandValueText (int paramIndex, double value);

} // namespace ondrel
