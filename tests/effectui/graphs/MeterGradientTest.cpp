/*
 * Checks the vertical colour gradient that makeMeterGradient builds between two heights: its
 * direction, its five stops and how the alpha argument becomes the alpha byte of each stop.
 */
#include "effectui/graphs/MeterGradient.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (MeterGradient, RunsFromRedThroughAmberAndGreenToDarkGreen)
{
    const auto gradient = makeMeterGradient (10.0f, 110.0f, 1.0f);

    EXPECT_FALSE (gradient.isRadial);
    EXPECT_EQ (gradient.point1, juce::Point<float> (0.0f, 10.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (0.0f, 110.0f));

    struct Stop { double at; juce::uint32 argb; };
    const Stop stops[] = { { 0.0, 0xffe04040 }, { 0.12, 0xffe04040 }, { 0.26, 0xffe0c040 }, { 0.48, 0xff40c040 }, { 1.0, 0xff236a23 } };
    ASSERT_EQ (gradient.getNumColours(), (int) std::size (stops));

    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        EXPECT_NEAR (gradient.getColourPosition (i), stops[i].at, 1.0e-9) << i;
        EXPECT_EQ (gradient.getColour (i).getARGB(), stops[i].argb) << i;
    }

    // Position 0.05 lies between the stops at 0.0 and 0.12, which share one colour, so blending
    // them changes nothing.
    EXPECT_EQ (gradient.getColourAtPosition (0.05).getARGB(), 0xffe04040u) << "red until 12 %";
}

TEST (MeterGradient, TheAlphaByteIsRoundedAndKeptWithinAByte)
{
    struct Row { float alpha; juce::uint8 byte; };
    // Alpha is scaled by 255 and rounded: 0.45 gives 114.75, so 115, and 0.95 gives 242.25, so
    // 242. Values past either end are clamped, and NaN ends as 0.
    const Row rows[] = { { 0.4f, 102 }, { 0.45f, 115 }, { 0.9f, 230 }, { 0.95f, 242 }, { 1.0f, 255 },
                         { 1.7f, 255 }, { 0.0f, 0 }, { -0.5f, 0 }, { std::nanf (""), 0 } };

    for (const auto& row : rows)
    {
        const auto gradient = makeMeterGradient (0.0f, 1.0f, row.alpha);

        for (int i = 0; i < gradient.getNumColours(); ++i)
            EXPECT_EQ (gradient.getColour (i).getAlpha(), row.byte) << row.alpha << " stop " << i;
    }
}

} // namespace
} // namespace ondrel::test
