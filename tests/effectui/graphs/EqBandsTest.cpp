/*
 * Pins down the fixed facts about the EQ's eight bands and the exact texts shown for its values.
 * One test walks a table of parameter indices, labels and filter sections and cross-checks the
 * indices against the parameter names of a real EqEffect. The other compares formatted values with
 * literal strings. The helpers are called directly, so neither test needs an editor or a window.
 */
#include "effectui/graphs/EqBands.h"

#include "effects/dynamics/EqEffect.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (EqBands, TheBandTableNamesEveryParameterOfTheEq)
{
    // An index of -1 marks a parameter the band does not have: the two filters have a slope but no
    // gain, Q or shape, and the bells the reverse. endSection is one past the last section, so the
    // rows cover sections 0 to 13 without a gap or an overlap.
    struct Row { int band; const char* label; EqBandParams p; int firstSection, endSection; };
    const Row rows[] = {
        { 0, "HP", { 0, 1, -1, -1, -1, 2 }, 0, 4 },
        { 1, "1", { 6, 7, 8, 9, 23, -1 }, 4, 5 },
        { 2, "2", { 10, 11, 12, 13, 24, -1 }, 5, 6 },
        { 3, "3", { 14, 15, 16, 17, 25, -1 }, 6, 7 },
        { 4, "4", { 18, 19, 20, 21, 26, -1 }, 7, 8 },
        { 5, "5", { 27, 28, 29, 30, 35, -1 }, 8, 9 },
        { 6, "6", { 31, 32, 33, 34, 36, -1 }, 9, 10 },
        { 7, "LP", { 3, 4, -1, -1, -1, 5 }, 10, 14 },
    };

    EqEffect eq;

    for (const auto& row : rows)
    {
        const auto p = eqBandParams (row.band);
        EXPECT_EQ (p.on, row.p.on) << row.band;
        EXPECT_EQ (p.freq, row.p.freq) << row.band;
        EXPECT_EQ (p.gain, row.p.gain) << row.band;
        EXPECT_EQ (p.q, row.p.q) << row.band;
        EXPECT_EQ (p.shape, row.p.shape) << row.band;
        EXPECT_EQ (p.slope, row.p.slope) << row.band;
        EXPECT_EQ (eqBandLabel (row.band), row.label);
        EXPECT_EQ (eqBandSections (row.band).first, row.firstSection) << row.band;
        EXPECT_EQ (eqBandSections (row.band).end, row.endSection) << row.band;
        EXPECT_EQ (isEqBellBand (row.band), row.band >= 1 && row.band <= 6);

        // The names agree with the effect's own table.
        const juce::String onName = eq.paramDef (p.on)->name;
        EXPECT_TRUE (onName.endsWith ("On")) << onName;
        EXPECT_TRUE (juce::String (eq.paramDef (p.freq)->name).endsWith ("Freq"));
    }

    EXPECT_EQ (eqBandColour (0).getARGB(), 0xffc8c8d0u);
    EXPECT_EQ (eqBandColour (1).getARGB(), 0xffe06060u);
    EXPECT_EQ (eqBandColour (6).getARGB(), 0xffa070e0u);
    EXPECT_EQ (eqBandColour (7).getARGB(), 0xffc8c8d0u);
}

TEST (EqBands, TheTextsOfFrequenciesGainsShapesAndCells)
{
    struct Row { juce::String text, expected; };
    // Many arguments sit where a text changes. 999.6 gets its unit before it is rounded, hence
    // 1000 Hz and not 1.00 kHz, and -0.04 rounds to zero and must lose its sign. Slopes are
    // rounded to a step and clamped: 2.5 becomes 3 and gives (3 + 1) * 12 = 48, while -3 becomes 0
    // and gives 12.
    const Row rows[] = {
        { frequencyText (80.0), "80 Hz" },
        { frequencyText (999.6), "1000 Hz" },
        { frequencyText (1000.0), "1.00 kHz" },
        { frequencyText (2500.0), "2.50 kHz" },
        { frequencyText (12000.0), "12.0 kHz" },
        { gainDbText (3.0), "+3.0 dB" },
        { gainDbText (-4.5), "-4.5 dB" },
        { gainDbText (0.04), "0.0 dB" },
        { gainDbText (-0.04), "0.0 dB" },
        { gainDbText (0.05), "+0.1 dB" },
        { eqBandTypeNames (0), "BELL" },
        { eqBandTypeNames (1), "LOW SHELF" },
        { eqBandTypeNames (2), "HIGH SHELF" },
        { eqBandTypeNames (7), "BELL" },
        { eqBandValueText (2, 2.6), "48 dB/oct" },
        { eqBandValueText (2, 2.5), "48 dB/oct" },
        { eqBandValueText (5, 1.0), "24 dB/oct" },
        { eqBandValueText (5, -3.0), "12 dB/oct" },
        { eqBandValueText (1, 30.0), "30 Hz" },
        { eqBandValueText (4, 16000.0), "16.0 kHz" },
        { eqBandValueText (32, 12000.0), "12.0 kHz" },
        { eqBandValueText (29, -6.0), "-6.0 dB" },
        { eqBandValueText (22, 1.5), "+1.5 dB" },
        { eqBandValueText (9, 0.71), "0.71" },
        { eqBandValueText (34, 10.0), "10.00" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.text, row.expected);
}

} // namespace
} // namespace ondrel::test
