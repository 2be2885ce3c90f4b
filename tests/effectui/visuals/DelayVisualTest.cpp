/*
 * Checks how the delay's picture turns feedback, mode, note and time into echo bars, and where
 * those bars and their labels land. The static helpers for height, opacity and label stride are
 * tested as plain arithmetic, while the rest sets parameters on an effect before the visual reads
 * or paints them. Painted results are judged by comparing two images or sampling pixels. Tests
 * that use a note length depend on the global tempo, so they hold a tempo scope while the visual
 * is in use.
 */
#include "effectui/visuals/DelayVisual.h"

#include "effects/space/Delay.h"
#include "effectui/CreateVisual.h"
#include "engine/BeatClock.h"

#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

// Sets the global tempo and on leaving writes 120, not the value found before. Scopes therefore
// must not be nested: the inner one would end the outer one's tempo early.
struct TempoScope
{
    explicit TempoScope (float bpm) { beatClock::globalTempo() = bpm; }
    ~TempoScope() { beatClock::globalTempo() = 120.0f; }
};

TEST (DelayVisual, EchoBarsFallWithTheFeedback)
{
    const auto maxH = 100.0f;

    // Without feedback the echoes do not vanish: they stop at a 2 px stub with 0.35 opacity, while
    // bar 0 keeps its full height.
    for (int n = 1; n < 8; ++n)
    {
        EXPECT_FLOAT_EQ (DelayVisual::barHeight (n, 0.0f, maxH), 2.0f) << n;
        EXPECT_FLOAT_EQ (DelayVisual::barOpacity (n, 0.0f, false), 0.35f) << n;
    }

    EXPECT_FLOAT_EQ (DelayVisual::barHeight (0, 0.0f, maxH), maxH);
    EXPECT_FLOAT_EQ (DelayVisual::barOpacity (0, 0.0f, true), 1.0f);
    EXPECT_NEAR (DelayVisual::barHeight (7, 0.95f, maxH) / maxH, 0.629, 0.001) << "0.95^7 x 0.9";
    // Opacity is feedback^n x 0.65 + 0.35, and ping-pong multiplies bar 1 by a further 0.7. At 0.5
    // that gives 0.675 x 0.7 = 0.4725 for bar 1, and an undimmed 0.5125 for bar 2.
    EXPECT_FLOAT_EQ (DelayVisual::barOpacity (1, 0.5f, true), (0.5f * 0.65f + 0.35f) * 0.7f);
    EXPECT_FLOAT_EQ (DelayVisual::barOpacity (2, 0.5f, true), 0.25f * 0.65f + 0.35f);
    EXPECT_FLOAT_EQ (DelayVisual::barOpacity (1, 0.5f, false), 0.5f * 0.65f + 0.35f) << "no dimming out of ping-pong";
}

TEST (DelayVisual, FeedbackAbove95CountsAs95)
{
    Delay fx;
    DelayVisual visual (fx, "Taps");
    fx.setParam (Delay::feedback, 150.0f);
    const auto high = paintVisual (visual, 470, 200);
    fx.setParam (Delay::feedback, 95.0f);
    const auto clamped = paintVisual (visual, 470, 200);
    EXPECT_TRUE (samePixels (high, clamped));
}

struct SpacingRow
{
    float base;
    int note;
    float tempo;
    float time;
    double expected;
};

class DelayTapSpacing : public ::testing::TestWithParam<SpacingRow>
{
};

// A beat lasts 60000 / tempo ms. At 120 BPM that is 500, so 1/8 gives 250; at 100 BPM it is 600,
// and the triplet takes two thirds, 400. With base 0 the time value is used as it stands.
TEST_P (DelayTapSpacing, MillisecondsOrTheNoteAtTheTempo)
{
    const auto row = GetParam();
    TempoScope tempo (row.tempo);
    Delay fx;
    fx.setParam (Delay::base, row.base);
    fx.setParam (Delay::note, (float) row.note);
    fx.setParam (Delay::time, row.time);
    DelayVisual visual (fx, "Taps");
    EXPECT_NEAR (visual.tapSpacingMs(), row.expected, 1.0e-6) << row.note << " at " << row.tempo;
}

// Note indices: 7 "1/8", 8 "1/4T", 10 "1/4".
INSTANTIATE_TEST_SUITE_P (Table, DelayTapSpacing, ::testing::Values (
    SpacingRow { 1.0f, 7, 120.0f, 375.0f, 250.0 },
    SpacingRow { 1.0f, 8, 100.0f, 375.0f, 400.0 },
    SpacingRow { 1.0f, 10, 20.0f, 375.0f, 2000.0 },   // below 30 BPM counts as 30
    SpacingRow { 0.0f, 7, 120.0f, 480.0f, 480.0 }));

TEST (DelayVisual, WithoutBaseTheTimeOrItsFallbackIsUsed)
{
    // The spacing comes from the Time default, 640 ms, as this table has no Base. The second table
    // lacks both, which leads to the fixed 375 ms.
    TableEffect withTime ({ { "Time", 1.0f, 2000.0f, 640.0f, "ms" } }, "Delay", 6);
    EXPECT_DOUBLE_EQ (DelayVisual (withTime, "Taps").tapSpacingMs(), 640.0);

    TableEffect none ({ { "Gain" } }, "Delay", 6);
    EXPECT_DOUBLE_EQ (DelayVisual (none, "Taps").tapSpacingMs(), 375.0);
    expectCleanPaints (none, [&none] { return std::make_unique<DelayVisual> (none, "Taps"); });
}

struct StrideRow
{
    float width;
    int stride;
};

class DelayLabelStride : public ::testing::TestWithParam<StrideRow>
{
};

// The stride is 62 px over the bar pitch, (width - 36) / 7, rounded up. At 470 the pitch is
// exactly 62, so 1; at 252 it is 30.86, so 3. From 36 px down the pitch is not positive and the
// stride must be 1 instead of a division by zero.
TEST_P (DelayLabelStride, LabelsStayAbout62PxApart)
{
    EXPECT_EQ (DelayVisual::labelStride (GetParam().width), GetParam().stride) << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P (Widths, DelayLabelStride, ::testing::Values (
    StrideRow { 470.0f, 1 }, StrideRow { 1000.0f, 1 }, StrideRow { 469.0f, 2 }, StrideRow { 253.0f, 2 },
    StrideRow { 252.0f, 3 }, StrideRow { 100.0f, 7 }, StrideRow { 37.0f, 434 }, StrideRow { 36.0f, 1 },
    StrideRow { 20.0f, 1 }, StrideRow { 0.0f, 1 }));

TEST (DelayVisual, IsStaticAndMadeForTheDelay)
{
    Delay fx;
    auto visual = createVisual (fx);
    auto* taps = dynamic_cast<DelayVisual*> (visual.get());
    ASSERT_NE (taps, nullptr);
    EXPECT_EQ (taps->getCaption(), "Taps");
    EXPECT_FALSE (taps->animates());
}

TEST (DelayVisual, PingPongDimsTheRightChannelsEchoes)
{
    Delay fx;
    fx.setParam (Delay::feedback, 50.0f);
    DelayVisual visual (fx, "Taps");
    const auto plot = Visual::plotAreaFor ({ 470, 200 });
    const auto pitch = ((float) plot.getWidth() - 36.0f) / 7.0f;
    const auto foot = (float) plot.getBottom() - 20.0f;
    // Samples one row above the bars' foot, where even a 2 px stub would be hit, so a colour
    // difference comes from opacity and not from bar height.
    const auto probe = [&] (const juce::Image& image, int n)
    {
        return image.getPixelAt ((int) ((float) plot.getX() + 18.0f + pitch * (float) n), (int) foot - 1);
    };

    fx.setParam (Delay::mode, (float) Delay::pingPong);
    const auto pingPong = paintVisual (visual, 470, 200);
    fx.setParam (Delay::mode, (float) Delay::stereo);
    const auto stereo = paintVisual (visual, 470, 200);

    EXPECT_EQ (probe (pingPong, 2), probe (stereo, 2));
    EXPECT_NE (probe (pingPong, 1), probe (stereo, 1));
    EXPECT_LT (probe (pingPong, 1).getBrightness(), probe (stereo, 1).getBrightness());
}

TEST (DelayVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    Delay fx;
    expectCleanPaints (fx, [&fx] { return std::make_unique<DelayVisual> (fx, "Taps"); });

    // A plot 36 px wide makes the bar pitch zero, the case where the label stride needs its guard.
    // The scope is declared before the visual, so the tempo holds through the paint.
    TempoScope tempo (30.0f);
    fx.setParam (Delay::base, 1.0f);
    fx.setParam (Delay::note, 21.0f);
    int faults = 0;
    DelayVisual visual (fx, "Taps");
    paintVisual (visual, 56, 90, &faults);
    EXPECT_EQ (faults, 0) << "a plot of 36 px draws every label and no infinite stride";
}

} // namespace
} // namespace ondrel::test
