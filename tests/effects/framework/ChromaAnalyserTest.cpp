/*
 * Drives ChromaAnalyser with tones, silence and hand-written magnitudes, and checks the frame
 * timing, the mapping of bins to pitch classes, the normalised chroma and the level. Samples go in
 * through pushSample, which returns true when a hop is complete and a new result is ready; analyse
 * can also be run directly on the magnitudes. Sizes and tables follow from prepare, so most tests
 * call it first with a 0.17 s window and a 0.043 s hop.
 */
#include "effects/framework/ChromaAnalyser.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace ondrel;

namespace
{
    // Feeds n samples of a sum of sines (equal amplitude a) and returns how many frames were analysed.
    int feedTones (ChromaAnalyser& c, std::initializer_list<double> hz, double a, int n, double rate = 48000.0)
    {
        // The phase starts at zero on every call, and an empty list of frequencies feeds silence.
        // The rate must match the one given to prepare, or the tones land on other pitches.
        int frames = 0;
        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (double f : hz)
                v += a * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate);
            frames += c.pushSample ((float) v) ? 1 : 0;
        }
        return frames;
    }
}

//==============================================================================
namespace
{
struct ChromaSizeRow
{
    double rate;
    int fftSize, hop;
};

class ChromaAnalyserSizes : public ::testing::TestWithParam<ChromaSizeRow> {};
} // namespace

TEST_P (ChromaAnalyserSizes, WindowAndHopFollowTheRate)
{
    ChromaAnalyser c;
    // The window is rounded up to a power of two: at 8000 Hz, 0.17 s is 1360 samples and gives
    // 2048, though 1024 is nearer. The hop is not: 0.043 x 8000 = 344.
    c.prepare (GetParam().rate, 0.17, 0.043);
    EXPECT_EQ (c.fftSize(), GetParam().fftSize);
    EXPECT_EQ (c.hopSize(), GetParam().hop);
}

INSTANTIATE_TEST_SUITE_P (Rates, ChromaAnalyserSizes, ::testing::Values (
    ChromaSizeRow { 44100.0, 8192, 1896 },
    ChromaSizeRow { 48000.0, 8192, 2064 },
    ChromaSizeRow { 96000.0, 16384, 4128 },
    ChromaSizeRow { 8000.0, 2048, 344 }));

TEST (ChromaAnalyser, DefaultsBeforePrepare)
{
    ChromaAnalyser c;
    EXPECT_EQ (c.fftSize(), 8192);
    EXPECT_EQ (c.hopSize(), 2048);
    EXPECT_EQ (c.level(), 0.0f);
}

//==============================================================================
TEST (ChromaAnalyser, FrequenciesMapToTheNearestSemitone)
{
    int cls = -2;
    float weight = 0.0f;
    ChromaAnalyser::classifyFrequency (440.0, cls, weight);
    EXPECT_EQ (cls, 9);
    EXPECT_FLOAT_EQ (weight, 1.0f);

    // Just under half a semitone sharp, the frequency still rounds to A. The weight falls by 1.4
    // per semitone of distance: 1 - 1.4 x 0.5 = 0.3, and for the 0.45 below, 0.37.
    ChromaAnalyser::classifyFrequency (440.0 * std::pow (2.0, 0.5 / 12.0) * 0.9999999, cls, weight);
    EXPECT_EQ (cls, 9);
    EXPECT_NEAR (weight, 0.3f, 1e-4f);

    ChromaAnalyser::classifyFrequency (261.6256, cls, weight);
    EXPECT_EQ (cls, 0);
    ChromaAnalyser::classifyFrequency (440.0 * std::pow (2.0, 0.45 / 12.0), cls, weight);
    EXPECT_NEAR (weight, 0.37f, 1e-4f);
    ChromaAnalyser::classifyFrequency (440.0 * std::pow (2.0, 0.49 / 12.0), cls, weight);
    EXPECT_NEAR (weight, 0.314f, 1e-4f);
}

TEST (ChromaAnalyser, BinTableCoversNinetyToThirtyTwoHundredHertz)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);  // bins of 5.859375 Hz

    // Bin 0 is 0 Hz and has no pitch; -1 marks bins that do not count.
    EXPECT_EQ (c.binClass (0), -1);
    EXPECT_EQ (c.binClass (15), -1);   // 87.9 Hz
    EXPECT_EQ (c.binClass (16), 6);    // 93.75 Hz, near F sharp 2
    EXPECT_EQ (c.binClass (75), 9);    // 439.45 Hz
    EXPECT_NEAR (c.binWeight (75), 1.0f - 1.4f * 0.02162f, 1e-3f);
    EXPECT_GE (c.binClass (546), 0);   // 3199.2 Hz
    EXPECT_EQ (c.binClass (547), -1);  // 3205.1 Hz
    // The last bin, half the sample rate, must have an entry too.
    EXPECT_EQ (c.binClass (4096), -1);
}

//==============================================================================
TEST (ChromaAnalyser, SilentFrameGivesZeroChromaAndLevel)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    for (int i = 0; i < 2063; ++i)
        ASSERT_FALSE (c.pushSample (0.0f));
    EXPECT_TRUE (c.pushSample (0.0f));  // the 2064th sample completes a hop
    // The chroma has to stay zero rather than be divided by its zero sum.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (c.chroma()[i], 0.0f);
    EXPECT_EQ (c.level(), 0.0f);
}

TEST (ChromaAnalyser, SineLandsInItsPitchClassWithTheHannLevel)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    const double a = 0.25;
    // Five hops are 10320 samples, more than the window of 8192, so the last frame sees nothing
    // but the sine.
    EXPECT_EQ (feedTones (c, { 440.0 }, a, 2064 * 5), 5);

    const float* chroma = c.chroma();
    EXPECT_NEAR (std::accumulate (chroma, chroma + 12, 0.0), 1.0, 1e-5);
    for (int i = 0; i < 12; ++i)
    {
        if (i != 9)
        {
            EXPECT_LT (chroma[i], chroma[9]) << i;
        }
    }
    EXPECT_GT (chroma[9], 0.5f);

    // A Hann-windowed sine of amplitude a keeps sqrt (3 / 32) a of its energy in the positive bins.
    EXPECT_NEAR (c.level(), std::sqrt (3.0 / 32.0) * a, 0.01 * a);
}

TEST (ChromaAnalyser, ChordConcentratesOnItsPitchClasses)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    feedTones (c, { 261.63, 329.63, 392.00 }, 0.2, 2064 * 6);  // C4 E4 G4
    const float* chroma = c.chroma();
    EXPECT_GT (chroma[0] + chroma[4] + chroma[7], 0.85f);
    // The sum above could be met by one strong note, so each must also hold a fair part of its
    // ideal third.
    for (int i : { 0, 4, 7 })
        EXPECT_GT (chroma[i], 0.2f) << i;
}

TEST (ChromaAnalyser, AnalyseNormalisesMagnitudesWrittenByTheOwner)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    // An FFT of 8192 samples has 8192 / 2 + 1 = 4097 bins.
    std::fill (c.magnitudes(), c.magnitudes() + 4097, 0.0f);
    c.magnitudes()[75] = 8.0f;    // A
    c.magnitudes()[45] = 8.0f;    // 263.7 Hz, C
    c.magnitudes()[10] = 100.0f;  // below 90 Hz: ignored
    c.analyse();

    // Both magnitudes are equal, so their power cancels out and the bin weights decide: about 0.97
    // for A and 0.81 for C give shares of 0.54 and 0.46.
    const double wa = std::pow (8.0, 0.7) * c.binWeight (75);
    const double wc = std::pow (8.0, 0.7) * c.binWeight (45);
    EXPECT_EQ (c.binClass (45), 0);
    EXPECT_NEAR (c.chroma()[9], wa / (wa + wc), 1e-6);
    EXPECT_NEAR (c.chroma()[0], wc / (wa + wc), 1e-6);
    // 128 is 8² + 8²: bin 10 is left out of the level as well as the chroma.
    EXPECT_NEAR (c.level(), std::sqrt (128.0) / 8192.0, 1e-9);
}

TEST (ChromaAnalyser, ResetClearsTheRingAndTheResult)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    feedTones (c, { 440.0 }, 0.3, 3000);
    c.reset();
    EXPECT_EQ (c.level(), 0.0f);
    EXPECT_EQ (c.chroma()[9], 0.0f);
    // The window reaches back further than these 2064 samples, so anything left of the 3000 tone
    // samples would show in the level.
    EXPECT_EQ (feedTones (c, {}, 0.0, 2064), 1);  // the hop count restarted, the ring is silent
    EXPECT_EQ (c.level(), 0.0f);
}

TEST (ChromaAnalyser, FramesDoNotAllocate)
{
    ChromaAnalyser c;
    c.prepare (48000.0, 0.17, 0.043);
    // Armed after prepare, so that only the work per sample, the four frames and the reset are
    // counted.
    ondrel::test::AllocationCounter::ScopedArm arm;
    feedTones (c, { 220.0, 330.0 }, 0.2, 2064 * 4);
    c.reset();
    EXPECT_EQ (arm.allocations(), 0u);
}
