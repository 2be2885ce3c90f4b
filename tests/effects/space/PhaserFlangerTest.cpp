/*
 * Checks the phaser and flanger against closed-form results: sweep limits, loop gain, delay
 * lengths, echo signs and stereo phase. Most tests build a prepared harness through the local
 * helper, run a synthetic signal and measure the output; the rest call static functions or drive a
 * Flanger directly. Depth 0 freezes the sweep and mix 100 leaves the wet path alone, so one
 * property can be measured at a time. Tests of the moving flanger place a click where the sweep
 * turns round, because the delay is nearly constant there.
 */
#include "effects/space/Flanger.h"
#include "effects/space/Phaser.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Puts the rate last with a default, so a test names a rate only when its result depends on
    // one.
    template <typename T>
    EffectHarness with (std::initializer_list<std::pair<int, float>> params, double rate = 48000.0)
    {
        return preparedWith<T> (rate, params);
    }
}

using PhaserTest = BeatClockFixture;
using FlangerTest = BeatClockFixture;

//==============================================================================
TEST_F (PhaserTest, SweepMovesUpToTwoAndAHalfOctavesWithinItsLimits)
{
    // The shift is sweep x depth x 2.5 octaves: -1 x 0.7 x 2.5 gives -1.75. Unlimited, 5000 Hz
    // would reach about 28284 Hz and 100 Hz would fall to about 17.7 Hz, so those rows end on the
    // limits instead.
    const struct { float freq, sweep, depth; double rate; float expected; } rows[] = {
        { 800.0f, 0.0f, 1.0f, 48000.0, 800.0f },
        { 800.0f, 1.0f, 1.0f, 48000.0, 800.0f * std::pow (2.0f, 2.5f) },
        { 800.0f, -1.0f, 0.7f, 48000.0, 800.0f * std::pow (2.0f, -1.75f) },
        { 5000.0f, 1.0f, 1.0f, 48000.0, 21600.0f },   // the top held at 0.45 x rate
        { 5000.0f, 1.0f, 1.0f, 44100.0, 19845.0f },
        { 100.0f, -1.0f, 1.0f, 48000.0, 30.0f },      // the bottom held at 30 Hz
    };

    for (const auto& row : rows)
        EXPECT_NEAR (Phaser::sweepFrequency (row.freq, row.sweep, row.depth, row.rate), row.expected, row.expected * 1e-5f)
            << row.freq << " Hz, sweep " << row.sweep << ", depth " << row.depth;

    // The argument is a choice index, not a number of stages: 0 selects 2 and 4 selects 12. Index
    // 9 is held at the last choice.
    EXPECT_EQ (Phaser::stageCount (0), 2);
    EXPECT_EQ (Phaser::stageCount (4), 12);
    EXPECT_EQ (Phaser::stageCount (9), 12);
}

TEST_F (PhaserTest, FeedbackGainIsFeedbackTimesPoint0095)
{
    // At DC every first-order all-pass passes unchanged, so the loop gives 1 / (1 - g).
    for (float feedback : { 0.0f, 40.0f, 95.0f, -95.0f })
    {
        // Choices 0 and 4 are 2 and 12 stages. The DC gain must come out the same for both, since
        // it depends on the feedback alone.
        for (float stages : { 0.0f, 4.0f })
        {
            auto fx = with<Phaser> ({ { Phaser::feedback, feedback }, { Phaser::mix, 100.0f }, { Phaser::depth, 0.0f },
                                      { Phaser::stages, stages } });
            const auto out = fx.run (signals::dc (48000, 0.1f));
            const auto steady = steadyState (out.left, 1000, 1e-6f);
            EXPECT_TRUE (steady.settled);
            // Feedback 95 gives g = 0.9025, so 0.1 settles at about 1.026; -95 gives 0.1 / 1.9025,
            // about 0.0526.
            const float expected = 0.1f / (1.0f - feedback * 0.0095f);
            EXPECT_NEAR (steady.value, expected, expected * 1e-4f) << "Feedback " << feedback;
        }
    }
}

TEST_F (PhaserTest, WithoutFeedbackTheWetIsAnAllPass)
{
    const struct { float freq, depth; } rows[] = { { 800.0f, 0.0f }, { 800.0f, 70.0f }, { 5000.0f, 100.0f } };

    for (const auto& row : rows)
    {
        for (float stages : { 0.0f, 4.0f })
        {
            auto fx = with<Phaser> ({ { Phaser::feedback, 0.0f }, { Phaser::mix, 100.0f }, { Phaser::freq, row.freq },
                                      { Phaser::depth, row.depth }, { Phaser::stages, stages } });
            const auto in = signals::sine (96000, 1000.0, 48000.0, 0.5f);
            const auto out = fx.run (in);
            EXPECT_TRUE (allFinite (out));
            // With a still sweep the level must match within 0.1 %. Moving coefficients make the
            // filter only approximately all-pass, so a running sweep is allowed 2 %.
            EXPECT_NEAR (rms (out.left, 4800), rms (in.left, 4800), rms (in.left) * (row.depth > 0.0f ? 0.02f : 1e-3f))
                << "Freq " << row.freq << ", Depth " << row.depth << ", stages " << stages;
            // The level check alone would also pass for a plain bypass. Input and output are sines
            // of one frequency, so their difference crosses zero every 24 samples at 1 kHz; two
            // points 10 samples apart can't both be crossings.
            EXPECT_GT (std::abs (out.left[50000] - in.left[50000]) + std::abs (out.left[50010] - in.left[50010]), 1e-3f)
                << "the phase is shifted";
        }
    }
}

TEST_F (PhaserTest, MixZeroIsTransparent)
{
    // Strong feedback makes the wet path loud, so the smallest leak at mix 0 would break the exact
    // comparison.
    auto fx = with<Phaser> ({ { Phaser::mix, 0.0f }, { Phaser::feedback, 95.0f } });
    const auto in = signals::noise (9600, 0.8f, 12u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 3));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

//==============================================================================
TEST_F (FlangerTest, RingsSizedForTwentyMilliseconds)
{
    // Lengths are 20 ms rounded up to a power of two: 44100 Hz needs 882 samples and gets 1024,
    // 96000 Hz needs 1920 and gets 2048.
    const struct { double rate; int length; } rows[] = { { 22050.0, 512 }, { 44100.0, 1024 }, { 48000.0, 1024 }, { 96000.0, 2048 } };

    for (const auto& row : rows)
    {
        Flanger fx;
        fx.prepare (row.rate, 128);
        EXPECT_EQ (fx.ringLength(), row.length) << row.rate;
    }

    // Without a prepare there is no ring to read, so process must return with the buffers as they
    // were.
    Flanger unprepared;
    auto io = signals::noise (64, 0.5f, 3u);
    const auto before = io;
    unprepared.process (io.left.data(), io.right.data(), 64);
    EXPECT_EQ (io.left, before.left) << "untouched before the first prepare";
}

TEST_F (FlangerTest, ShortestDelayIsThreeHundredthsOfAMillisecondAndAtLeastTwoSamples)
{
    // Delay 0.2 ms at full depth reaches 0.02 ms at the bottom of the sweep: raised to
    // 0.03 ms, and then to 2 samples. The cubic read's response is centred on its delay.
    const struct { double rate; double shortest; } rows[] = { { 48000.0, 2.0 }, { 96000.0, 2.88 } };

    for (const auto& row : rows)
    {
        auto fx = with<Flanger> ({ { Flanger::delay, 0.2f }, { Flanger::depth, 100.0f }, { Flanger::feedback, 0.0f },
                                   { Flanger::mix, 100.0f }, { Flanger::rate, 1.0f }, { Flanger::spread, 0.0f } },
                                 row.rate);
        const int bottom = (int) (0.75 * row.rate);   // sin (2 pi 0.75) = -1
        const auto out = fx.run (signals::clicks (bottom + 64, 0, 1.0f, bottom));

        double sum = 0.0, moment = 0.0;
        // The moment divided by the sum is the centroid of the response, which gives a fractional
        // delay that no single peak index could show.
        for (int k = 0; k < 16; ++k)
        {
            sum += out.left[(size_t) (bottom + k)];
            moment += k * out.left[(size_t) (bottom + k)];
        }

        EXPECT_NEAR (sum, 1.0, 1e-5) << row.rate;
        EXPECT_NEAR (moment / sum, row.shortest, 1e-3) << row.rate;

        // A whole-sample delay needs no interpolation, so the click comes back in one piece; at
        // 2.88 it is spread over neighbouring samples.
        if (row.shortest == 2.0)
        {
            EXPECT_EQ (out.left[(size_t) (bottom + 2)], 1.0f) << "two samples exactly";
        }
    }
}

TEST_F (FlangerTest, NegativeFeedbackInvertsTheFedBackEcho)
{
    // No sweep, 2 ms (96 samples): the first echo keeps the click's sign, the second has it
    // turned over by the negative feedback.
    for (float feedback : { 95.0f, -95.0f })
    {
        auto fx = with<Flanger> ({ { Flanger::delay, 2.0f }, { Flanger::depth, 0.0f }, { Flanger::feedback, feedback },
                                   { Flanger::mix, 100.0f }, { Flanger::hiCut, 20000.0f } });
        const auto out = fx.run (signals::clicks (400, 0));
        double first = 0.0, second = 0.0;
        // The echoes are due at 96 and 192. Summing a window around each keeps the result valid
        // when filtering or interpolation smears an echo over several samples.
        for (int k = 90; k < 110; ++k)
            first += out.left[(size_t) k];
        for (int k = 186; k < 215; ++k)
            second += out.left[(size_t) k];

        EXPECT_NEAR (first, 1.0, 1e-4) << feedback;
        // The second echo has been round the loop once, so it carries the loop gain: 95 x 0.0095 =
        // 0.9025, or -0.9025.
        EXPECT_NEAR (second, feedback * 0.0095, 0.02) << feedback;
    }
}

TEST_F (FlangerTest, MixZeroIsTransparent)
{
    auto fx = with<Flanger> ({ { Flanger::mix, 0.0f }, { Flanger::feedback, -95.0f } });
    const auto in = signals::noise (9600, 0.8f, 13u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 5));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (FlangerTest, RightSweepRunsSpreadDegreesAhead)
{
    // A click at the left sweep's bottom, where the left delay is at its shortest (0.4 ms);
    // with 180 degrees the right sweep is at its top (7.6 ms). Both points are turning
    // points, so the delay holds still while the click passes.
    auto fx = with<Flanger> ({ { Flanger::delay, 4.0f }, { Flanger::depth, 100.0f }, { Flanger::feedback, 0.0f },
                               { Flanger::mix, 100.0f }, { Flanger::rate, 1.0f }, { Flanger::spread, 180.0f } });
    // At 1 Hz and 48 kHz, three quarters of a cycle is 36000 samples, where the sine is -1.
    const int bottom = 36000;
    const auto out = fx.run (signals::clicks (bottom + 400, 0, 1.0f, bottom));
    // Cutting the output at the click makes the impulse index the delay itself: 19.2 samples on
    // the left, 364.8 on the right. Both fit in the 400 samples run after the click, and the
    // tolerance of 1 covers the whole-sample index.
    EXPECT_NEAR (impulseDelay (std::vector<float> (out.left.begin() + bottom, out.left.end())), 0.4 * 48, 1.0);
    EXPECT_NEAR (impulseDelay (std::vector<float> (out.right.begin() + bottom, out.right.end())), 7.6 * 48, 1.0);
}
