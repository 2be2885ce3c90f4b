/*
 * Checks the decay curve of the reverb, first as numbers and then as pixels. The static functions
 * give the length of the time axis and the level at a given time; the paint tests use a real
 * ReverbEffect and look at where the curve may and may not appear.
 */
#include "effectui/visuals/ReverbVisual.h"

#include "effects/space/ReverbEffect.h"
#include "effectui/CreateVisual.h"

#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (ReverbVisual, TheSpanIsAQuarterLongerThanTheDecayAndAtLeast0Point6Seconds)
{
    EXPECT_FLOAT_EQ (ReverbVisual::spanSeconds (2.2f), 2.75f);
    // 0.47 x 1.25 is 0.5875, just under the minimum, and 0.48 x 1.25 is 0.6, exactly where the
    // minimum stops mattering.
    EXPECT_FLOAT_EQ (ReverbVisual::spanSeconds (0.47f), 0.6f);
    EXPECT_FLOAT_EQ (ReverbVisual::spanSeconds (0.48f), 0.6f);
    EXPECT_FLOAT_EQ (ReverbVisual::spanSeconds (0.01f), 0.6f);
    EXPECT_FLOAT_EQ (ReverbVisual::spanSeconds (20.0f), 25.0f);
}

TEST (ReverbVisual, TheEnvelopeIsFlatUntilThePreDelayAndFalls60DbOverTheDecay)
{
    EXPECT_EQ (ReverbVisual::envelopeAt (0.0f, 0.02f, 2.2f), 0.0f);
    EXPECT_EQ (ReverbVisual::envelopeAt (0.0199f, 0.02f, 2.2f), 0.0f);
    EXPECT_FLOAT_EQ (ReverbVisual::envelopeAt (0.02f, 0.02f, 2.2f), 1.0f);
    // A fall of 60 dB is a factor of 0.001, reached one decay after the pre-delay: 0.02 + 2.2 =
    // 2.22 s. Halfway, at 1.12 s, it is 30 dB or 10^-1.5, about 0.032.
    EXPECT_NEAR (ReverbVisual::envelopeAt (2.22f, 0.02f, 2.2f), 0.001f, 1.0e-6f);
    EXPECT_NEAR (ReverbVisual::envelopeAt (1.12f, 0.02f, 2.2f), std::pow (10.0f, -1.5f), 1.0e-5f);
}

TEST (ReverbVisual, IsStaticAndMadeForTheReverb)
{
    ReverbEffect fx;
    auto visual = createVisual (fx);
    auto* reverb = dynamic_cast<ReverbVisual*> (visual.get());
    ASSERT_NE (reverb, nullptr);
    EXPECT_EQ (reverb->getCaption(), "Decay");
    EXPECT_FALSE (reverb->animates());
}

TEST (ReverbVisual, DrawsTheEnvelopeWithoutTheRipplePastItsLine)
{
    ReverbEffect fx;
    ReverbVisual visual (fx, "Decay");
    EXPECT_TRUE (drawsInsideThePlot (fx, visual, 300, 200));

    // With full diffusion the fill follows the envelope line: no fill pixel rises above
    // the line at the first column after the pre-delay.
    fx.setParamClamped (fx.findParam ("Diffusion"), 100.0f);
    fx.setParamClamped (fx.findParam ("Pre-Delay"), 0.0f);
    const auto image = paintVisual (visual, 300, 200);
    const auto plot = Visual::plotAreaFor ({ 300, 200 });
    const auto x = plot.getX() + 4;
    // This reduces to 18 px below the top of the plot. The probe sits 3 px higher and must show
    // the bare plot background; with no pre-delay the curve is at its peak in these first columns.
    const auto lineTop = (float) plot.getBottom() - 6.0f - ((float) plot.getHeight() - 24.0f);
    EXPECT_TRUE (near (image.getPixelAt (x + 1, (int) lineTop - 3), juce::Colour (0xff1d1d21), 4))
        << describe (image.getPixelAt (x + 1, (int) lineTop - 3));
}

TEST (ReverbVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    ReverbEffect fx;
    expectCleanPaints (fx, [&fx] { return std::make_unique<ReverbVisual> (fx, "Decay"); });
}

} // namespace
} // namespace ondrel::test
