/*
 * Checks the display of a feedback killer's notches: a red marker for each frequency on a
 * logarithmic axis, a count, and a spoken description. The visual reads the effect's meter values,
 * where slot 0 holds the count and the following slots hold frequencies in Hz. Texts and axis
 * positions are tested through static functions; the painted tests then use the same axis function
 * to know where to look for red. The interface language is global, so the test that changes it
 * must set it back.
 */
#include "effectui/visuals/FeedbackVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/FeedbackKiller.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

TEST (FeedbackVisual, NotchTextsAndTheCount)
{
    EXPECT_EQ (FeedbackVisual::notchLabel (1250.0f), "1.25 kHz");
    // The unit is chosen before rounding: 999.6 is below 1000, so it stays in Hz although it is
    // printed as 1000.
    EXPECT_EQ (FeedbackVisual::notchLabel (999.6f), "1000 Hz");
    EXPECT_EQ (FeedbackVisual::notchLabel (1000.0f), "1.00 kHz");
    EXPECT_EQ (FeedbackVisual::notchLabel (62.4f), "62 Hz");

    EXPECT_EQ (FeedbackVisual::summaryText (0), "0 notches");
    EXPECT_EQ (FeedbackVisual::summaryText (1), "1 notch");
    EXPECT_EQ (FeedbackVisual::summaryText (5), "5 notches");

    // The zero in the middle is an empty slot and is skipped in the list. The count is passed
    // separately, so 4 notches may come with only two frequencies.
    const float newest[] = { 1250.0f, 0.0f, 999.6f };
    EXPECT_EQ (FeedbackVisual::descriptionFor (0, newest, 3), "No notches");
    EXPECT_EQ (FeedbackVisual::descriptionFor (1, newest, 1), "1 notches. Newest: 1250 Hz") << "the plural, as said";
    EXPECT_EQ (FeedbackVisual::descriptionFor (4, newest, 3), "4 notches. Newest: 1250 Hz, 1000 Hz");

    // A screen reader hears the description in the interface's language, none included.
    uiLanguage = 1;
    // Both texts are built while the other language is active and compared after it is reset, so
    // the language is back to 0 before the checks run.
    const auto none = FeedbackVisual::descriptionFor (0, newest, 3);
    const auto four = FeedbackVisual::descriptionFor (4, newest, 1);
    uiLanguage = 0;
    EXPECT_EQ (none, "Tidak ada notch");
    EXPECT_EQ (four, "4 notch. Terbaru: 1250 Hz");
}

TEST (FeedbackVisual, TheAxisRunsFromEightyHertzToTenKilohertz)
{
    EXPECT_FLOAT_EQ (FeedbackVisual::axisX (80.0f, 10.0f, 250.0f), 10.0f);
    EXPECT_FLOAT_EQ (FeedbackVisual::axisX (40.0f, 10.0f, 250.0f), 10.0f) << "below the axis on the left edge";
    EXPECT_NEAR (FeedbackVisual::axisX (10000.0f, 10.0f, 250.0f), 260.0f, 1.0e-3f);
    // On a logarithmic axis the geometric mean of the ends, about 894 Hz, lies in the middle: 10 +
    // 250 / 2 = 135.
    EXPECT_NEAR (FeedbackVisual::axisX (std::sqrt (80.0f * 10000.0f), 10.0f, 250.0f), 135.0f, 1.0e-3f);
}

TEST (FeedbackVisual, TheCountIsRoundedAndKeptInRange)
{
    auto killer = makeFeedbackKiller();
    FeedbackVisual visual (*killer, "Notches");
    // The reading is a float that may hold anything. It is rounded to the nearest whole number,
    // limited to 0 to 1000, and counts as 0 when it is not a number.
    const std::pair<float, int> cases[] = { { 2.6f, 3 }, { 0.4f, 0 }, { -5.0f, 0 }, { 1.0e9f, 1000 },
                                            { std::numeric_limits<float>::quiet_NaN(), 0 } };

    for (const auto& [reading, count] : cases)
    {
        killer->meterValues[0] = reading;
        EXPECT_EQ (visual.currentCount(), count) << reading;
    }
}

TEST (FeedbackVisual, MarksEachNotchInRed)
{
    auto killer = makeFeedbackKiller();
    FeedbackVisual visual (*killer, "Notches");
    const auto plot = Visual::plotAreaFor ({ 300, 200 });
    const auto red = juce::Colour (0xffe0594d);
    const auto lineRow = plot.getCentreY();   // the labels and the summary leave it free

    // Clears the slots first, so that red found later can only come from the values set below.
    for (auto& m : killer->meterValues)
        m = 0.0f;

    auto image = paintVisual (visual, 300, 200);
    EXPECT_FALSE (colourIn (image, plot, red, 10)) << "no notches: nothing red, the summary in grey";
    EXPECT_EQ (visual.getDescription(), "No notches");

    killer->meterValues[0] = 1.0f;
    killer->meterValues[1] = 1250.0f;
    image = paintVisual (visual, 300, 200);
    // 1250 Hz lies ln(1250 / 80) / ln(10000 / 80) = 0.569 along the axis, which is x = 169 in a
    // plot of 280 px starting at 10.
    const auto x = (int) std::round (FeedbackVisual::axisX (1250.0f, (float) plot.getX(), (float) plot.getWidth()));
    EXPECT_TRUE (colourNear (image, x, plot.getY() + 4, red, 1, 10)) << "the triangle";
    EXPECT_TRUE (colourNear (image, x, plot.getCentreY(), red, 1, 10)) << "the line";
    // Counts separate stretches of red along a row, so one stretch stands for one notch line. This
    // works only while the notches lie far enough apart not to merge.
    EXPECT_EQ (colourRuns (image, lineRow, plot.getX(), plot.getRight(), red), 1);
    EXPECT_EQ (visual.getDescription(), "1 notches. Newest: 1250 Hz");

    killer->meterValues[0] = 3.0f;
    killer->meterValues[2] = 40.0f;   // below the axis: on the left edge
    killer->meterValues[3] = 5000.0f;
    image = paintVisual (visual, 300, 200);
    EXPECT_EQ (colourRuns (image, lineRow, plot.getX(), plot.getRight(), red), 3);
    EXPECT_TRUE (colourNear (image, plot.getX() + 1, plot.getY() + 4, red, 1, 10));
}

TEST (FeedbackVisual, IsAccessibleAndMadeForTheFeedbackKiller)
{
    auto killer = makeFeedbackKiller();
    auto visual = createVisual (*killer);
    ASSERT_NE (dynamic_cast<FeedbackVisual*> (visual.get()), nullptr);
    EXPECT_EQ (visual->getCaption(), "Notches");
    EXPECT_TRUE (visual->isAccessible());
    EXPECT_EQ (visual->getTitle(), translate ("Notches"));
    EXPECT_TRUE (visual->animates());
}

TEST (FeedbackVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto killer = makeFeedbackKiller();
    auto* fx = killer.get();
    // One notch lies below the axis, one on it and one above its 10 kHz end, so both edges are
    // painted.
    fx->meterValues[0] = 3.0f;
    fx->meterValues[1] = 60.0f;
    fx->meterValues[2] = 2500.0f;
    fx->meterValues[3] = 18000.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<FeedbackVisual> (*fx, "Notches"); });
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<FeedbackVisual> (*fx, "Notches"); });
}

} // namespace
} // namespace ondrel::test
