// The Channel Strip editor's response curve: the sections it designs from the effect's EQ
// values, the response it sums, what it leaves out, and that it allocates nothing.
#include "effectui/panels/Curve.h"

#include "AllocationCounter.h"
#include "PanelTestSupport.h"
#include "StripGTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

using StripGPanel::Curve;

// The curve reads the values of the effect it was constructed with each time it builds, so a test
// may change the EQ after making the curve as long as it does so before this call.
Curve::Sections sectionsOf (const FakeStripG&, Curve& curve)
{
    Curve::Sections s;
    curve.buildSections (Curve::plotRate, s);
    return s;
}

// A section that is not active adds nothing to the response, so this count tells how many filters
// the EQ values really produced.
int activeCount (const Curve::Sections& s)
{
    int n = 0;
    for (const auto& section : s)
        n += section.active ? 1 : 0;
    return n;
}

//==============================================================================
TEST (StripGCurve, AFortyEightDecibelHighPassIsThreeDownAtItsCutoff)
{
    // Slope n stands for n + 1 sections of 12 dB per octave. 3 is the steepest, with four
    // sections, and larger values such as 3.6 and 7 are held to it.
    for (const float slope : { 3.0f, 3.6f, 7.0f })
    {
        FakeStripG effect;
        Curve curve (effect);
        effect.setHighPass (100.0f, slope);
        const auto s = sectionsOf (effect, curve);

        EXPECT_EQ (activeCount (s), 4) << "slope " << slope;
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE (s[(size_t) j].active) << j;

        // The whole cascade is 3.01 dB down here, not each section. Four equal sections of -3.01
        // dB would add up to -12.04, so the sections need different Qs.
        EXPECT_NEAR (Curve::responseDb (s, 100.0), -3.01, 0.02) << "slope " << slope;
        // One octave below the cutoff an eighth-order Butterworth filter is 10 log10 (1 + 2^16) =
        // 48.2 dB down.
        EXPECT_NEAR (Curve::responseDb (s, 50.0), -48.2, 0.1) << "slope " << slope;
        EXPECT_NEAR (Curve::responseDb (s, 5000.0), 0.0, 0.01);
    }

    // Slope 0 is one 12 dB/oct section: 3 dB down at the cutoff, 12 dB an octave below it.
    FakeStripG effect;
    Curve curve (effect);
    effect.setHighPass (100.0f, 0.0f);
    const auto s = sectionsOf (effect, curve);
    EXPECT_EQ (activeCount (s), 1);
    EXPECT_NEAR (Curve::responseDb (s, 100.0), -3.01, 0.02);
    // The same sum for a single second-order section: 10 log10 (1 + 2^4) = 12.3 dB.
    EXPECT_NEAR (Curve::responseDb (s, 50.0), -12.3, 0.1);
}

TEST (StripGCurve, TheLowPassCascadeSitsInTheLastFourSections)
{
    FakeStripG effect;
    Curve curve (effect);
    effect.eq[EqEffect::lpOn] = 1.0f;
    effect.eq[EqEffect::lpFreq] = 4000.0f;
    effect.eq[EqEffect::lpSlope] = 1.0f;
    const auto s = sectionsOf (effect, curve);

    EXPECT_EQ (activeCount (s), 2);
    // The 14 sections have fixed places: 0 to 3 for the high pass, 4 to 9 for the six bands and 10
    // to 13 for the low pass. Slope 1 takes two, counted from 10.
    EXPECT_TRUE (s[10].active);
    EXPECT_TRUE (s[11].active);
    EXPECT_NEAR (Curve::responseDb (s, 4000.0), -3.01, 0.03);
    EXPECT_LT (Curve::responseDb (s, 8000.0), -20.0);
}

TEST (StripGCurve, ABandReachesItsGainAtItsFrequency)
{
    struct Case { int band; float freq, gain, q, shape; };
    // The cases vary Q from 0.7 to 4 because the gain of a bell at its own frequency must not
    // depend on it.
    const Case cases[] = { { 0, 1000.0f, 6.0f, 1.0f, 0.0f }, { 1, 250.0f, -12.0f, 2.5f, 0.0f }, { 3, 8000.0f, 18.0f, 0.7f, 0.0f },
                           { 5, 3200.0f, -0.5f, 4.0f, 0.0f } };

    for (const auto& c : cases)
    {
        FakeStripG effect;
        Curve curve (effect);
        effect.setBand (c.band, c.freq, c.gain, c.q, c.shape);
        const auto s = sectionsOf (effect, curve);
        EXPECT_EQ (activeCount (s), 1) << c.band;
        // Band b always lands in section 4 + b, so band 3 is found in section 7 even when the
        // bands before it are off.
        EXPECT_TRUE (s[(size_t) (4 + c.band)].active) << c.band;
        EXPECT_NEAR (Curve::responseDb (s, c.freq), c.gain, 1e-6) << c.band;
    }

    // Shelves reach their gain far past their corner and half of it at the corner.
    FakeStripG effect;
    Curve curve (effect);
    // Shape 1 is a low shelf, which lifts what lies below its corner, and shape 2 is a high shelf.
    // The corners at 100 and 8000 Hz are far enough apart for each shelf to be measured with the
    // other one on.
    effect.setBand (0, 100.0f, 12.0f, 0.71f, 1.0f);
    effect.setBand (3, 8000.0f, -6.0f, 0.71f, 2.0f);
    const auto s = sectionsOf (effect, curve);
    EXPECT_NEAR (Curve::responseDb (s, 20.0), 12.0, 0.6);
    EXPECT_NEAR (Curve::responseDb (s, 100.0), 6.0, 0.2);
    EXPECT_NEAR (Curve::responseDb (s, 20000.0), -6.0, 0.6);
}

TEST (StripGCurve, EverythingOffOrAtZeroGainIsTheFlatLine)
{
    FakeStripG effect;
    Curve curve (effect);
    curve.setSize (384, 84);

    // Bands on with gains within 0.005 dB of zero, filters off.
    effect.setBand (0, 1000.0f, 0.005f, 1.0f);
    effect.setBand (2, 200.0f, -0.004f, 1.0f);
    effect.setBand (4, 5000.0f, 0.0f, 1.0f);
    effect.setBand (1, 500.0f, 12.0f, 1.0f);
    effect.eq[(size_t) EqEffect::bandParams (1).on] = 0.0f;   // a loud band that is off
    effect.eq[EqEffect::hpFreq] = 500.0f;                      // a filter that is off

    const auto s = sectionsOf (effect, curve);
    EXPECT_EQ (activeCount (s), 0);

    juce::Path path;
    curve.plot (s, path);
    const auto bounds = path.getBounds();
    // The flat line lies at half of the height of 84, and it runs from 4 to 380 because 4 px stay
    // free at both ends of the width of 384.
    EXPECT_FLOAT_EQ (bounds.getY(), 42.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getX(), 4.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 380.0f);
}

// Each entry has one bad value in a different place: frequency, gain, Q, shape, cutoff and slope.
// A single NaN section would turn the summed response into NaN at every frequency, so the whole
// section is dropped and the sound ones remain.
TEST (StripGCurve, AValueThatIsNotFiniteLeavesItsSectionOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    FakeStripG effect;
    Curve curve (effect);
    curve.setSize (384, 84);
    effect.setBand (0, 1000.0f, 6.0f, 1.0f);
    effect.setBand (1, nan, 6.0f, 1.0f);
    effect.setBand (2, 1000.0f, inf, 1.0f);
    effect.setBand (3, 1000.0f, 6.0f, nan);
    effect.setBand (4, 1000.0f, 6.0f, 1.0f, nan);
    effect.setHighPass (nan, 3.0f);
    effect.eq[EqEffect::lpOn] = 1.0f;
    effect.eq[EqEffect::lpFreq] = 8000.0f;
    effect.eq[EqEffect::lpSlope] = inf;

    const auto s = sectionsOf (effect, curve);
    EXPECT_EQ (activeCount (s), 1);
    EXPECT_TRUE (s[4].active);
    EXPECT_NEAR (Curve::responseDb (s, 1000.0), 6.0, 1e-6);

    juce::Path path;
    curve.plot (s, path);
    const auto bounds = path.getBounds();
    EXPECT_TRUE (std::isfinite (bounds.getY()) && std::isfinite (bounds.getBottom()));
    // y grows downwards, so the 6 dB peak of band 0 has to rise above the zero line at 42.
    EXPECT_LT (bounds.getY(), 42.0f);
}

TEST (StripGCurve, TheAxisIsLogarithmicFromTwentyHertzToTwentyKilohertz)
{
    FakeStripG effect;
    Curve curve (effect);
    curve.setSize (384, 84);
    EXPECT_NEAR (curve.xForFrequency (20.0), 4.0f, 1e-4f);
    EXPECT_NEAR (curve.xForFrequency (20000.0), 380.0f, 1e-3f);
    // Three decades share 376 px. The middle of a logarithmic axis is the geometric mean, sqrt (20
    // * 20000) = 632.46 Hz, at 4 + 188 = 192.
    EXPECT_NEAR (curve.xForFrequency (632.455532), 192.0f, 1e-3f);
    EXPECT_NEAR (curve.frequencyForX (192.0f), 632.455532, 1e-4);
    EXPECT_FLOAT_EQ (curve.yForDb (0.0), 42.0f);
    // 18 dB take up 38 px on either side of 42, which gives 4 at the top and 80 at the bottom.
    EXPECT_FLOAT_EQ (curve.yForDb (18.0), 4.0f);
    EXPECT_FLOAT_EQ (curve.yForDb (-40.0), 80.0f) << "clamped to -18 dB";
}

TEST (StripGCurve, BuildingAndEvaluatingTheSectionsAllocatesNothing)
{
    FakeStripG effect;
    Curve curve (effect);
    curve.setSize (384, 84);

    // b % 3 runs through the three shapes, so bells and both shelves are built while allocations
    // are counted.
    for (int b = 0; b < 6; ++b)
        effect.setBand (b, 100.0f * (float) (b + 1), 3.0f, 1.0f, (float) (b % 3));
    effect.setHighPass (60.0f, 3.0f);
    effect.eq[EqEffect::lpOn] = 1.0f;
    effect.eq[EqEffect::lpFreq] = 12000.0f;
    effect.eq[EqEffect::lpSlope] = 3.0f;

    juce::Path path;
    Curve::Sections warm;
    curve.buildSections (Curve::plotRate, warm);
    curve.plot (warm, path);   // the path grows to its size once

    // Counting starts here, after the path has grown once. The second plot reuses that storage, as
    // repeated paints would.
    AllocationCounter::ScopedArm arm;
    Curve::Sections s;
    curve.buildSections (Curve::plotRate, s);
    double sum = 0.0;
    for (int x = 4; x <= 380; x += 2)
        sum += Curve::responseDb (s, curve.frequencyForX ((float) x));
    curve.plot (s, path);
    EXPECT_EQ (arm.allocations(), 0u);

    // Four high pass, six band and four low pass sections: the measured build had the largest
    // possible amount of work.
    EXPECT_EQ (activeCount (s), 14);
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
} // namespace ondrel::test
