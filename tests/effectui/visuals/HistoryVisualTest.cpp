/*
 * Checks the scrolling level display used by the gate and, in waveform mode, by the limiter. The
 * effect writes levels into a ring of 1024 points and keeps a running count; the visual picks a
 * number of columns from its width, copies that many of the newest points in time order and draws
 * them as linear amplitudes around a centre line. The column count, the copy and the amplitude are
 * tested alone first, with odd widths and readings. The painted tests then fill the rings as an
 * effect would and compare pixels.
 */
#include "effectui/visuals/HistoryVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/Gate.h"
#include "effects/dynamics/Limiter.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

struct HistoryColumnsRow
{
    float width;
    int columns;
};

class HistoryColumns : public ::testing::TestWithParam<HistoryColumnsRow>
{
};

// A column takes 2 px and fractions are cut off: 83.9 / 2 gives 41. The result stays between 40
// and the 1024 points of the ring, and a width that is not a number gives 40, so the count can
// size a copy whatever the width is.
TEST_P (HistoryColumns, HalfTheWidthWithinFortyToTheWholeRing)
{
    EXPECT_EQ (historyColumnCount (GetParam().width), GetParam().columns) << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P (Widths, HistoryColumns, ::testing::Values (
    HistoryColumnsRow { 80.0f, 40 }, HistoryColumnsRow { 79.0f, 40 }, HistoryColumnsRow { 0.0f, 40 },
    HistoryColumnsRow { -5.0f, 40 }, HistoryColumnsRow { 83.9f, 41 }, HistoryColumnsRow { 280.0f, 140 },
    HistoryColumnsRow { 2047.0f, 1023 }, HistoryColumnsRow { 2048.0f, 1024 }, HistoryColumnsRow { 3980.0f, 1024 },
    HistoryColumnsRow { std::numeric_limits<float>::quiet_NaN(), 40 },
    HistoryColumnsRow { std::numeric_limits<float>::infinity(), 1024 }));

struct HistoryAmpRow
{
    float db;
    float amp;
};

class HistoryAmp : public ::testing::TestWithParam<HistoryAmpRow>
{
};

// The amplitude is 10^(dB / 20): -6 dB gives 0.501 and 1.5 dB gives 1.1885. At 3 dB the formula
// would give 1.41, so the limit of 1.2 applies. From -99 dB down, and for a value that is not a
// number, the result is 0.
TEST_P (HistoryAmp, LinearFromMinus99DbUpToTheLimit)
{
    EXPECT_NEAR (HistoryVisual::amp (GetParam().db), GetParam().amp, 1.0e-4f) << GetParam().db;
}

INSTANTIATE_TEST_SUITE_P (Levels, HistoryAmp, ::testing::Values (
    HistoryAmpRow { -100.0f, 0.0f }, HistoryAmpRow { -99.0f, 0.0f }, HistoryAmpRow { -80.0f, 1.0e-4f },
    HistoryAmpRow { -6.0f, 0.50119f }, HistoryAmpRow { 0.0f, 1.0f }, HistoryAmpRow { 1.5f, 1.18850f },
    HistoryAmpRow { 3.0f, 1.2f }, HistoryAmpRow { 40.0f, 1.2f },
    HistoryAmpRow { std::numeric_limits<float>::infinity(), 1.2f },
    HistoryAmpRow { -std::numeric_limits<float>::infinity(), 0.0f },
    HistoryAmpRow { std::numeric_limits<float>::quiet_NaN(), 0.0f }));

TEST (LevelHistoryCopy, TakesTheNewestPointsOldestFirstAcrossTheWrap)
{
    std::atomic<float> ring[InsertEffect::historySize];

    // Each slot holds its own index, so a copied value tells which slot it came from.
    for (int i = 0; i < InsertEffect::historySize; ++i)
        ring[i] = (float) i;

    float points[maxHistoryColumns] = {};
    // The count names the next slot to be written, so ten points before 5 start at slot -5, which
    // is 1019 in a ring of 1024, and end at 4.
    copyLevelHistory (ring, 5u, 10, points);
    const float expected[] = { 1019, 1020, 1021, 1022, 1023, 0, 1, 2, 3, 4 };

    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (points[k], expected[k]) << k;

    // A count that has wrapped past 2^32 still indexes inside the ring.
    copyLevelHistory (ring, 2u, 4, points);
    // 2 - 4 goes below zero in unsigned arithmetic, but its low ten bits still give slot 1022.
    // This holds because the ring's size is a power of two.
    EXPECT_EQ (points[0], 1022.0f);
    EXPECT_EQ (points[3], 1.0f);
    copyLevelHistory (ring, 0xffffffffu, 3, points);
    EXPECT_EQ (points[0], 1020.0f);
    EXPECT_EQ (points[2], 1022.0f);

    // A request for 5000 points is cut to 1024, so it starts at slot 7, the oldest, and ends at
    // slot 6, the newest. Without the cut the copy would run past the target array.
    copyLevelHistory (ring, 7u, 5000, points);
    EXPECT_EQ (points[0], 7.0f) << "at most the whole ring";
    EXPECT_EQ (points[1023], 6.0f);

    // The marker value shows that a negative request leaves the target untouched.
    points[0] = -1.0f;
    copyLevelHistory (ring, 7u, -3, points);
    EXPECT_EQ (points[0], -1.0f) << "nothing for a negative count";
}

TEST (HistoryVisual, TheGateIsOpenAboveMinusOneAndAHalfDecibels)
{
    // The limit itself counts as closed, as the comparison is strictly greater than -1.5.
    EXPECT_FALSE (HistoryVisual::gateOpen (-1.5f));
    EXPECT_TRUE (HistoryVisual::gateOpen (-1.4f));
    EXPECT_TRUE (HistoryVisual::gateOpen (0.0f));
    EXPECT_FALSE (HistoryVisual::gateOpen (-40.0f));
    EXPECT_EQ (HistoryVisual::lampText (false), "CLOSED");
    EXPECT_EQ (HistoryVisual::lampText (true), "OPEN");
    EXPECT_EQ (HistoryVisual::ceilingText (-0.3f), "CEILING -0.3 dB");
    // A value that rounds to zero is shown without a minus sign.
    EXPECT_EQ (HistoryVisual::ceilingText (-0.04f), "CEILING 0.0 dB");
}

TEST (HistoryVisual, TheLampShowsTheGatesState)
{
    auto gate = makeGate();
    HistoryVisual visual (*gate, "Detector", false);
    const auto plot = Visual::plotAreaFor ({ 300, 200 });
    const auto lampX = plot.getRight() - 16, lampY = plot.getY() + 8;

    gate->meterValues[0] = -1.4f;
    EXPECT_TRUE (near (paintVisual (visual, 300, 200).getPixelAt (lampX, lampY), juce::Colour (0xff40c040), 2));
    // The two readings lie on either side of the -1.5 dB limit, so the lamp has to turn from green
    // to grey.
    gate->meterValues[0] = -1.5f;
    EXPECT_TRUE (near (paintVisual (visual, 300, 200).getPixelAt (lampX, lampY), juce::Colour (0xff555560), 2));
    gate->meterValues[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (near (paintVisual (visual, 300, 200).getPixelAt (lampX, lampY), juce::Colour (0xff40c040), 2))
        << "a reading that is not a number counts as no reduction";

    auto limiter = makeLimiter();
    HistoryVisual waveform (*limiter, "Waveform", true);
    // The same reading would light the gate's lamp, so a missing green spot here comes from
    // waveform mode and not from the level.
    limiter->meterValues[0] = -1.4f;
    EXPECT_FALSE (colourNear (paintVisual (waveform, 300, 200), lampX, lampY, juce::Colour (0xff40c040), 3, 30))
        << "the Limiter has no lamp";
}

TEST (HistoryVisual, TheNewestPointsAreAtTheRightAndScrollLeft)
{
    auto gate = makeGate();
    HistoryVisual visual (*gate, "Detector", false);
    BlankVisual blank (*gate, "Detector");
    gate->setParamClamped (0, -80.0f);   // the threshold lines on the centre line

    // The plot is 280 px wide, which gives 140 columns. The first point lies on the left edge and
    // the last on the right, hence the division by n - 1 in xOf.
    const auto plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    const auto n = historyColumnCount (plot.getWidth());
    ASSERT_EQ (n, 140);
    const auto mid = plot.getY() + plot.getHeight() * 0.5f;
    const auto xOf = [&] (int i) { return (int) (plot.getX() + (float) i * plot.getWidth() / (float) (n - 1)); };
    // 30 px above the centre line is inside a 0 dB column but clear of a silent one, so comparing
    // with the blank picture tells loud from silent.
    const auto y = (int) (mid - 30.0f);

    // 100 points of silence, then 70 at 0 dB on both rings; the count wraps past 1023.
    std::uint32_t count = 1000;
    // Writes both rings the way the effect does and then publishes the count, which ends up one
    // past the newest point.
    const auto push = [&] (float db, int points)
    {
        for (int k = 0; k < points; ++k, ++count)
        {
            gate->inputHistory[count & 1023u] = db;
            gate->outputHistory[count & 1023u] = db;
        }

        gate->historyCount = count;
    };

    // After these 170 points the window holds the last 140: 70 silent ones at columns 0 to 69,
    // then 70 loud ones. Column 20 is therefore silent and column 130 loud.
    push (-100.0f, 100);
    push (0.0f, 70);
    const auto bare = paintVisual (blank, 300, 200);
    auto painted = paintVisual (visual, 300, 200);
    EXPECT_NE (painted.getPixelAt (xOf (130), y), bare.getPixelAt (xOf (130), y)) << "loud at the right";
    EXPECT_EQ (painted.getPixelAt (xOf (20), y), bare.getPixelAt (xOf (20), y)) << "silent at the left";

    // Another 70 silent points push the loud ones to columns 0 to 69, so the two sampled columns
    // change places.
    push (-100.0f, 70);
    painted = paintVisual (visual, 300, 200);
    EXPECT_NE (painted.getPixelAt (xOf (20), y), bare.getPixelAt (xOf (20), y)) << "the loud points moved left";
    EXPECT_EQ (painted.getPixelAt (xOf (130), y), bare.getPixelAt (xOf (130), y));
}

TEST (HistoryVisual, ACeilingOfZeroPutsTheLinesAtFortySixPercentOfTheHeight)
{
    auto limiter = makeLimiter();
    HistoryVisual visual (*limiter, "Waveform", true);
    // A ceiling of 0 dB has amplitude 1, which is drawn at 0.46 of the plot's height on either
    // side of the centre. In a plot 100 px high that is 46 px up and down.
    limiter->setParamClamped (1, 0.0f);
    EXPECT_FLOAT_EQ (limiter->param (1), 0.0f);

    const auto plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    const auto mid = plot.getY() + plot.getHeight() * 0.5f;
    const auto a = plot.getHeight() * 0.46f;
    // The line is partly transparent, so the colour to look for is the accent mixed with the dark
    // background beneath it.
    const auto line = juce::Colour (0xff1d1d21).overlaidWith (visual.accentColour().withAlpha ((juce::uint8) 0xcc));
    const auto image = paintVisual (visual, 300, 200);
    const auto x = (int) plot.getX() + 1;

    EXPECT_TRUE (colourNear (image, x, (int) std::round (mid - a), line, 1, 40));
    EXPECT_TRUE (colourNear (image, x, (int) std::round (mid + a), line, 1, 40));
    // A row 8 px further in must not match, which shows that a line was found and not a filled
    // area of similar colour.
    EXPECT_FALSE (colourNear (image, x, (int) std::round (mid - a + 8.0f), line, 1, 40));
}

TEST (HistoryVisual, TheGateAndTheLimiterGetTheirModes)
{
    auto gate = makeGate();
    auto visual = createVisual (*gate);
    auto* history = dynamic_cast<HistoryVisual*> (visual.get());
    ASSERT_NE (history, nullptr);
    EXPECT_FALSE (history->isWaveformMode());
    EXPECT_EQ (history->getCaption(), translate ("Detector"));
    EXPECT_TRUE (history->animates());
    EXPECT_FALSE (history->isAccessible());

    auto limiter = makeLimiter();
    // Assigning the new visual destroys the gate's, so the history pointer is stale until the cast
    // below sets it again.
    visual = createVisual (*limiter);
    history = dynamic_cast<HistoryVisual*> (visual.get());
    ASSERT_NE (history, nullptr);
    EXPECT_TRUE (history->isWaveformMode());
    EXPECT_EQ (history->getCaption(), translate ("Waveform"));
}

TEST (HistoryVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    for (const auto waveform : { false, true })
    {
        auto effect = waveform ? makeLimiter() : makeGate();
        auto* fx = effect.get();

        // The input runs from -60 to +9 dB, beyond the 1.2 amplitude limit, and the output from
        // -70 to -11 dB.
        for (int i = 0; i < InsertEffect::historySize; ++i)
        {
            fx->inputHistory[i] = -60.0f + (float) (i % 70);
            fx->outputHistory[i] = -70.0f + (float) (i % 60);
        }

        // 4321 corresponds to slot 225, so a window of more than 225 columns reads across the
        // ring's end.
        fx->historyCount = 4321;
        fx->meterValues[0] = -12.0f;
        expectCleanPaints (*fx, [fx, waveform] { return std::make_unique<HistoryVisual> (*fx, "Detector", waveform); });
        expectFiniteWithBrokenReadings (*fx, [fx, waveform] { return std::make_unique<HistoryVisual> (*fx, "Detector", waveform); });
    }
}

} // namespace
} // namespace ondrel::test
