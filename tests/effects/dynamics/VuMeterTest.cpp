/*
 * Checks a meter that passes the audio through and derives from it a level in dB and a peak lamp
 * for each channel. The tests run known signals through a harness and read the meter directly.
 * Readings are relative to the chosen calibration, and the lamp stays lit across blocks until its
 * hold ends or reset clears it.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/VuMeter.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct VuMeterTest : DynamicsTest
{
    EffectHarness fx { 43, 48000.0 };
    VuMeterEffect& vu = fx.as<VuMeterEffect>();
};

TEST_F (VuMeterTest, OutputIsTheInputBitForBit)
{
    // Peaks of 1.5 lie beyond full scale, so clipping would show as well.
    const auto in = signals::noise (9600, 1.5f, 7u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 3));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (VuMeterTest, AfterResetReadsMinusThirtyAndDarkLamps)
{
    auto loud = signals::dc (4800, 1.0f);
    fx.process (loud);
    EXPECT_TRUE (vu.peakLit (0));

    fx.effect().reset();
    // Reset sets -30, which is not the lower value that silence settles at once audio has run.
    EXPECT_EQ (vu.levelDb (0), -30.0f);
    EXPECT_EQ (vu.levelDb (1), -30.0f);
    EXPECT_FALSE (vu.peakLit (0));
    EXPECT_FALSE (vu.peakLit (1));
    EXPECT_EQ (fx.effect().meterValues[2].load(), 0.0f);
}

TEST_F (VuMeterTest, SilenceSettlesAtTheFloorBelowTheCalibration)
{
    auto io = signals::dc (4800, 0.0f);
    fx.process (io);
    // Both readings fit a floor of -120 dBFS less the calibration: -120 + 18 = -102 here and -120
    // + 20 = -100 at choice 0.
    EXPECT_FLOAT_EQ (vu.levelDb (0), -102.0f);

    fx.set (VuMeter::calibration, 0.0f);
    fx.process (io);
    EXPECT_FLOAT_EQ (vu.levelDb (1), -100.0f);
}

struct SineRow { float mode; float calibration; double expected; double tolerance; };

class VuMeterSine : public DynamicsTestWithParam<SineRow> {};

TEST_P (VuMeterSine, FullScaleSineReadsItsBallistics)
{
    const auto& row = GetParam();
    EffectHarness fx (43, 48000.0);
    fx.set (VuMeter::meterMode, row.mode);
    fx.set (VuMeter::calibration, row.calibration);
    // Three seconds let the ballistics settle. Choices 1, 2 and 3 stand for -18, -14 and -12 dBFS,
    // so the same sine reads 6 dB lower at choice 3 than at choice 1.
    auto io = signals::sine (48000 * 3, 1000.0, 48000.0, 1.0f);
    fx.process (io);
    EXPECT_NEAR (fx.as<VuMeterEffect>().levelDb (0), row.expected, row.tolerance);
    EXPECT_NEAR (fx.as<VuMeterEffect>().levelDb (1), row.expected, row.tolerance);
}

// VU: 20 log10 (1.11 x 2 / pi) + 18 = 14.98; PPM: close to the peak.
INSTANTIATE_TEST_SUITE_P (Modes, VuMeterSine, testing::Values (
    SineRow { 0.0f, 1.0f, 14.98, 0.02 },
    SineRow { 0.0f, 3.0f, 14.98 - 6.0, 0.02 },
    SineRow { 1.0f, 1.0f, 18.0, 0.3 },
    SineRow { 1.0f, 2.0f, 14.0, 0.3 }));

TEST_F (VuMeterTest, LampLightsAtNineHundredSixtySixThousandths)
{
    for (float v : { 0.965f, 0.966f, -0.966f })
    {
        // A lamp lit by an earlier value would still be held, so each value starts from dark.
        fx.effect().reset();
        Stereo io (480);
        io.left[100] = v;
        fx.process (io, Blocks::of (480));
        EXPECT_EQ (vu.peakLit (0), v <= -0.966f || v >= 0.966f) << v;
        EXPECT_FALSE (vu.peakLit (1));
        EXPECT_EQ (vu.peakLit (2), vu.peakLit (0));   // the channel is taken AND 1
    }
}

TEST_F (VuMeterTest, PeakHoldKeepsTheLampForItsLength)
{
    Stereo clip (480);
    // The peak is the last sample, so the hold counts from the next block on. 200 blocks of 480
    // are 96000 samples, two seconds at this rate.
    clip.left[479] = 1.0f;
    fx.process (clip, Blocks::of (480));
    EXPECT_TRUE (vu.peakLit (0));

    for (int block = 1; block <= 200; ++block)
    {
        Stereo quiet (480);
        fx.process (quiet, Blocks::of (480));
        ASSERT_EQ (vu.peakLit (0), block < 200) << "block " << block;
    }
}

TEST_F (VuMeterTest, CalibrationOutsideItsChoicesUsesTheNearestEnd)
{
    EXPECT_EQ (VuMeter::calibrationDbfs (-3.0f), -20.0f);
    // Values between the choices are rounded: 0.4 goes down to 0 and 2.5 goes up to 3.
    EXPECT_EQ (VuMeter::calibrationDbfs (0.4f), -20.0f);
    EXPECT_EQ (VuMeter::calibrationDbfs (1.0f), -18.0f);
    EXPECT_EQ (VuMeter::calibrationDbfs (2.5f), -12.0f);
    EXPECT_EQ (VuMeter::calibrationDbfs (9.0f), -12.0f);
}

} // namespace
} // namespace ondrel::test
