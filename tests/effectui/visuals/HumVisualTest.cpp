/*
 * Tests the hum visual in two layers: the static helpers that turn a mains frequency and a
 * harmonics setting into a marker count and x positions, and the painted picture, where the
 * markers are counted as runs of the accent colour along one pixel row. The paint test steers the
 * effect through its "Harmonics" parameter and `meterValues[0]`, the mains reading, and paints
 * again after each change, so one visual passes through several states.
 */
#include "effectui/visuals/HumVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/HumRemover.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

struct HumMarkersRow
{
    float mains, harmonics;
    int markers;
};

class HumMarkers : public ::testing::TestWithParam<HumMarkersRow>
{
};

TEST_P (HumMarkers, UpToTheHarmonicsAndOneKilohertz)
{
    const auto& r = GetParam();
    EXPECT_EQ (HumVisual::markerCount (r.mains, r.harmonics), r.markers) << r.mains << " Hz, " << r.harmonics;
}

// The count is the smaller of the rounded harmonics and the multiples of the mains up to 1000 Hz:
// 1000 / 60 gives 16, 1000 / 50 exactly 20, 1000 / 1.5 gives 666. Harmonics of 2.5 round up to 3,
// negative ones give 0 and NaN counts as 5, while a mains of 0 is taken as 60 Hz.
INSTANTIATE_TEST_SUITE_P (Settings, HumMarkers, ::testing::Values (
    HumMarkersRow { 60.0f, 20.0f, 16 }, HumMarkersRow { 50.0f, 20.0f, 20 }, HumMarkersRow { 60.0f, 5.0f, 5 },
    HumMarkersRow { 60.0f, 0.0f, 0 }, HumMarkersRow { 50.0f, 2.5f, 3 }, HumMarkersRow { 0.0f, 20.0f, 16 },
    HumMarkersRow { 60.0f, 3.0e38f, 16 }, HumMarkersRow { 60.0f, -4.0f, 0 },
    HumMarkersRow { 60.0f, std::numeric_limits<float>::quiet_NaN(), 5 }, HumMarkersRow { 1.5f, 5000.0f, 666 }));

TEST (HumVisual, MainsOfOneHertzOrLessIsSixty)
{
    EXPECT_EQ (HumVisual::mainsFor (0.0f), 60.0f);
    EXPECT_EQ (HumVisual::mainsFor (1.0f), 60.0f);
    EXPECT_EQ (HumVisual::mainsFor (50.0f), 50.0f);
    EXPECT_EQ (HumVisual::mainsFor (std::numeric_limits<float>::quiet_NaN()), 60.0f);
    EXPECT_EQ (HumVisual::mainsFor (std::numeric_limits<float>::infinity()), 60.0f);
    EXPECT_EQ (HumVisual::mainsText (50.0f), "mains 50.0 Hz");
    // With the left edge at 10 and a width of 400, 30 Hz sits on the left edge, 12 Hz is held
    // there, and 1000 Hz lands on 10 + 400.
    EXPECT_FLOAT_EQ (HumVisual::axisX (30.0f, 10.0f, 400.0f), 10.0f);
    EXPECT_FLOAT_EQ (HumVisual::axisX (12.0f, 10.0f, 400.0f), 10.0f);
    EXPECT_NEAR (HumVisual::axisX (1000.0f, 10.0f, 400.0f), 410.0f, 1.0e-3f);
}

TEST (HumVisual, DrawsOneMarkerPerHarmonic)
{
    auto hum = makeHumRemover();
    HumVisual visual (*hum, "Notch comb");
    const auto plot = Visual::plotAreaFor ({ 1400, 300 });
    const auto accent = visual.accentColour();
    const auto harmonics = hum->findParam ("Harmonics");
    ASSERT_GE (harmonics, 0);
    // Paints anew on each call, so a count reflects the parameter and meter values set just before
    // it.
    const auto runs = [&]
    {
        const auto image = paintVisual (visual, 1400, 300);
        return colourRuns (image, plot.getCentreY(), plot.getX(), plot.getRight(), accent);   // the markers' lines
    };

    hum->setParam (harmonics, 20.0f);   // beyond the effect's own range, as a crafted project may hold
    hum->meterValues[0] = 60.0f;
    EXPECT_EQ (runs(), 16) << "up to 960 Hz";
    hum->meterValues[0] = 50.0f;
    EXPECT_EQ (runs(), 19) << "the line of 1000 Hz lies on the plot's right edge, outside it";
    EXPECT_TRUE (colourNear (paintVisual (visual, 1400, 300), plot.getRight() - 2, plot.getY() + 4, accent, 0, 40))
        << "but its triangle is still drawn";
    hum->meterValues[0] = 0.0f;
    EXPECT_EQ (runs(), 16) << "a reset effect draws 60 Hz";
    hum->setParam (harmonics, 0.0f);
    EXPECT_EQ (runs(), 0);
    EXPECT_FALSE (colourNear (paintVisual (visual, 1400, 300), plot.getRight() - 2, plot.getY() + 4, accent, 0, 40));
}

TEST (HumVisual, IsMadeForTheHumRemover)
{
    auto hum = makeHumRemover();
    auto visual = createVisual (*hum);
    ASSERT_NE (dynamic_cast<HumVisual*> (visual.get()), nullptr);
    EXPECT_EQ (visual->getCaption(), translate ("Notch comb"));
    EXPECT_FALSE (visual->isAccessible());
    EXPECT_TRUE (visual->animates());
}

TEST (HumVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto hum = makeHumRemover();
    // The factories capture this raw pointer; `hum` keeps the effect alive for as long as the
    // visuals refer to it.
    auto* fx = hum.get();
    fx->meterValues[0] = 50.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<HumVisual> (*fx, "Notch comb"); });
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<HumVisual> (*fx, "Notch comb"); });
}

} // namespace
} // namespace ondrel::test
