/*
 * Checks the animated picture of the vocal reverb: its repeatable column noise, the history of
 * voice level and ducking, the layout, and the de-esser bars. A sample taken from the effect's
 * input level and meters goes into a ring of 256, which voiceLevel and duckGain read backwards
 * from the newest at 0. A paint takes one sample too, so tests that count positions must count
 * paints. Meter 0 carries the ducking and meter 1 the de-esser's reduction, both in dB.
 */
#include "effectui/visuals/VocalVerbVisual.h"

#include "core/Translation.h"
#include "effects/space/VocalReverb.h"
#include "effectui/CreateVisual.h"

#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace ondrel::test
{
namespace
{

TEST (ColumnNoise, IsSteadyAndSpreadOverZeroToOne)
{
    EXPECT_EQ (columnNoise (17, 5), columnNoise (17, 5));
    EXPECT_NE (columnNoise (17, 5), columnNoise (18, 5));
    EXPECT_NE (columnNoise (17, 5), columnNoise (17, 3));

    // Collects which tenth of the range a value falls in. Ten different entries mean that no tenth
    // was left out.
    std::set<int> tenths;
    auto sum = 0.0;

    for (std::uint32_t a = 0; a < 1000; ++a)
    {
        const auto v = columnNoise (a, 3);
        ASSERT_GE (v, 0.0f);
        ASSERT_LT (v, 1.0f);
        tenths.insert ((int) (v * 10.0f));
        sum += v;
    }

    EXPECT_EQ (tenths.size(), 10u);
    // The mean of 1000 even draws strays by about 0.009, so 0.05 leaves wide room while still
    // catching a lopsided hash.
    EXPECT_NEAR (sum / 1000.0, 0.5, 0.05);
}

TEST (ColumnNoise, FollowsItsHash)
{
    // (3 x 40503) ^ (0 x 0x9E3779B1) = 121509, then the shifts and the multiply.
    std::uint32_t h = 121509u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    // The low 24 bits over 2^24 fit a float exactly, so the result cannot round up to 1.
    EXPECT_FLOAT_EQ (columnNoise (0, 3), (float) ((h ^ (h >> 13)) & 0xFFFFFFu) / 16777216.0f);
}

TEST (VocalVerbVisual, SilenceAddsNothingAndTheTailFallsByItsFactorPerColumn)
{
    EXPECT_NEAR (VocalVerbVisual::tailFallPerColumn (1.8f), 0.880, 0.0005);
    // log 0.5 / log 0.88 = 5.4 columns to fall by half.
    EXPECT_NEAR (std::log (0.5) / std::log ((double) VocalVerbVisual::tailFallPerColumn (1.8f)), 5.4, 0.05)
        << "the drawn tail halves in about 5.4 columns";

    VocalReverb fx;
    VocalVerbVisual visual (fx, "Voice and tail");
    EXPECT_EQ (visual.getWritePosition(), 0);
    EXPECT_EQ (visual.voiceLevel (5), 0.0f) << "starts silent";
    EXPECT_EQ (visual.duckGain (5), 1.0f) << "and without ducking";

    // A level far below the drawn range must come out as exactly 0, not as a small or negative
    // height.
    fx.inputLevelDb = -100.0f;
    fx.meterValues[0] = 0.0f;
    visual.takeSample();
    EXPECT_EQ (visual.voiceLevel (0), 0.0f);
    EXPECT_EQ (visual.duckGain (0), 1.0f);
    EXPECT_EQ (visual.getWritePosition(), 1);

    fx.inputLevelDb = -30.0f;
    fx.meterValues[0] = -6.0f;
    visual.takeSample();
    EXPECT_FLOAT_EQ (visual.voiceLevel (0), 0.5f);
    // -6 dB as a gain is 10^(-6/20) = 0.501.
    EXPECT_NEAR (visual.duckGain (0), 0.501, 0.001) << "-6 dB draws about half of the tail dim";
    // The silent sample taken before has moved from place 0 to place 1.
    EXPECT_EQ (visual.voiceLevel (1), 0.0f);

    fx.meterValues[0] = -120.0f;
    visual.takeSample();
    // 10^(-120/20) would still be 0.000001, but exactly 0 is expected so deep down.
    EXPECT_EQ (visual.duckGain (0), 0.0f);

    // Every paint takes one sample; the ring wraps after 256.
    for (int i = 0; i < 300; ++i)
        visual.takeSample();

    // Three samples so far and 300 more: 303 modulo 256 is 47. The paint that follows makes it 48.
    EXPECT_EQ (visual.getWritePosition(), (3 + 300) % 256);
    paintVisual (visual, 300, 200);
    EXPECT_EQ (visual.getWritePosition(), (3 + 301) % 256);
}

TEST (VocalVerbVisual, TheTailNamesTheDuckingBelowHalfADecibel)
{
    // The limit itself still reads BLOOM; the ducking is named from below -0.5 dB on, with no more
    // decimals than it needs.
    EXPECT_EQ (VocalVerbVisual::tailStateText (-0.5f), "BLOOM");
    EXPECT_EQ (VocalVerbVisual::tailStateText (0.0f), "BLOOM");
    EXPECT_EQ (VocalVerbVisual::tailStateText (-0.6f), "DUCKING -0.6 dB");
    EXPECT_EQ (VocalVerbVisual::tailStateText (-12.25f), "DUCKING -12.25 dB");
}

// The plot's width, then the widths expected for the de-esser panel and for both lanes.
struct LayoutRow
{
    float width;
    float panel;
    float lanes;
};

class VocalVerbLayout : public ::testing::TestWithParam<LayoutRow>
{
};

// The panel takes 30 % of the width, at most 130, at the right edge, and the lanes get what is
// left after a gap of 8: 300 - 90 - 8 = 202. The two lanes share the height less a gap of 6: (150
// - 6) / 2 = 72.
TEST_P (VocalVerbLayout, PanelAndLanes)
{
    const auto row = GetParam();
    const auto layout = VocalVerbVisual::layoutFor ({ 10.0f, 26.0f, row.width, 150.0f });
    EXPECT_FLOAT_EQ (layout.deEss.getWidth(), row.panel);
    EXPECT_FLOAT_EQ (layout.deEss.getRight(), 10.0f + row.width);
    EXPECT_FLOAT_EQ (layout.voice.getWidth(), row.lanes);
    EXPECT_FLOAT_EQ (layout.tail.getWidth(), row.lanes);
    EXPECT_FLOAT_EQ (layout.voice.getHeight(), 72.0f);
    EXPECT_FLOAT_EQ (layout.tail.getY(), 26.0f + 72.0f + 6.0f);
    EXPECT_FLOAT_EQ (layout.tail.getBottom(), 176.0f);
}

// At width 10 the lanes would get 10 - 3 - 8 = -1 and are held at 0, so no rectangle turns inside
// out.
INSTANTIATE_TEST_SUITE_P (Widths, VocalVerbLayout, ::testing::Values (
    LayoutRow { 300.0f, 90.0f, 202.0f }, LayoutRow { 434.0f, 130.0f, 296.0f }, LayoutRow { 1000.0f, 130.0f, 862.0f },
    LayoutRow { 10.0f, 3.0f, 0.0f }, LayoutRow { 0.0f, 0.0f, 0.0f }));

TEST (VocalVerbVisual, IsAnimatedAndMadeForTheVocalReverb)
{
    VocalReverb fx;
    auto visual = createVisual (fx);
    auto* vocal = dynamic_cast<VocalVerbVisual*> (visual.get());
    ASSERT_NE (vocal, nullptr);
    EXPECT_EQ (vocal->getCaption(), translate ("Voice and tail"));
    EXPECT_TRUE (vocal->animates());
}

TEST (VocalVerbVisual, TheDeEssBandShrinksByTheReduction)
{
    VocalReverb fx;
    VocalVerbVisual visual (fx, "Voice and tail");
    const auto plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    const auto panel = VocalVerbVisual::layoutFor (plot).deEss;
    // Repeats the panel's layout: 14 bars between margins of 8. The pixel read lies just inside
    // the bar with index 11, 30 % of the way up from the foot.
    const auto pitch = (panel.getWidth() - 16.0f) / 14.0f;
    const auto x = (int) (panel.getX() + 8.0f + 11.0f * pitch + 1.0f);
    const auto barFoot = plot.getY() + 18.0f + (plot.getHeight() - 36.0f);
    const auto y = (int) (barFoot - 0.3f * (plot.getHeight() - 36.0f));

    fx.meterValues[1] = 0.0f;
    const auto full = paintVisual (visual, 300, 200).getPixelAt (x, y);
    // 20 dB of reduction must bring the bar below the pixel, which then shows the dark ground.
    fx.meterValues[1] = -20.0f;
    const auto reduced = paintVisual (visual, 300, 200).getPixelAt (x, y);
    EXPECT_GT (full.getRed(), reduced.getRed()) << describe (full) << " " << describe (reduced);
    EXPECT_TRUE (near (reduced, juce::Colour (0xff17171b), 4)) << describe (reduced);
}

TEST (VocalVerbVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    VocalReverb fx;
    fx.inputLevelDb = -12.0f;
    fx.meterValues[0] = -6.0f;
    fx.meterValues[1] = -3.0f;
    expectCleanPaints (fx, [&fx] { return std::make_unique<VocalVerbVisual> (fx, "Voice and tail"); });
}

} // namespace
} // namespace ondrel::test
