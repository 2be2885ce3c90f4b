/*
 * Pins the behaviour of DigitalHall: its line lengths and program delays, the split between early
 * taps and late reverb, the limits on the bass time, the pre-delay and the program switch. Depth
 * separates the two parts, with 0 leaving the early taps and 100 the late reverb, so each can be
 * measured alone. Tests that compare two runs build a new effect for each and feed both the same
 * input, which allows sample-by-sample comparison.
 */
#include "effects/space/DigitalHall.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    EffectHarness hallAt (double rate, std::initializer_list<std::pair<int, float>> params = {})
    {
        return preparedWith<DigitalHall> (rate, params);
    }

    // The fixed seed gives the same samples on every call, so runs can be compared with each
    // other.
    Stereo noise (int n, std::uint32_t seed = 3)
    {
        return signals::noise (n, 0.5f, seed);
    }

    // Works on its own copy of the signal, so the caller's input stays usable for comparison. The
    // effect keeps its state between calls, which lets a test feed it noise first and then listen
    // to the tail.
    Stereo run (EffectHarness& fx, Stereo s)
    {
        fx.process (s);
        return s;
    }
}

//==============================================================================
TEST (DigitalHall, LineLengthsAndProgramDelaysAt48kHz)
{
    auto fx = hallAt (48000.0, { { DigitalHall::program, (float) DigitalHall::room } });
    const int lines[] = { 1095, 1431, 1791, 2119, 2511, 2925, 3339, 3787 };
    for (int i = 0; i < DigitalHall::numLines; ++i)
        EXPECT_EQ (fx.as<DigitalHall>().lineLength (i), lines[i]) << i;
    EXPECT_EQ (fx.as<DigitalHall>().preDelayLength(), 12484);
    EXPECT_EQ (fx.as<DigitalHall>().earlyLineLength(), 4324);

    // The active delays are read after a block has been processed with the new program.
    Stereo block (64);
    run (fx, block);
    // These are 0.4 of the hall delays, rounded, and the hall delays sampled below are 8 less than
    // the line lengths: 1095 - 8 = 1087, and 0.4 * 1087 = 434.8 gives 435.
    const int room[] = { 435, 569, 713, 844, 1001, 1167, 1332, 1512 };
    for (int i = 0; i < DigitalHall::numLines; ++i)
        EXPECT_EQ (fx.as<DigitalHall>().activeDelay (i), room[i]) << i;

    fx.set (DigitalHall::program, (float) DigitalHall::hall);
    run (fx, block);
    EXPECT_EQ (fx.as<DigitalHall>().activeDelay (0), 1087);
    EXPECT_EQ (fx.as<DigitalHall>().activeDelay (7), 3779);
}

TEST (DigitalHall, DepthZeroGivesOnlyTheEarlyTaps)
{
    auto fx = hallAt (48000.0, { { DigitalHall::depth, 0.0f }, { DigitalHall::mix, 100.0f } });
    const auto s = run (fx, impulse (9000));

    // Taps at 7, 13, 21, 33, 47, 61 ms (left) and 9, 17, 27, 39, 53, 67 ms (right), each
    // read n samples behind the advanced write position, scaled by 2 x 0.28.
    const int leftTaps[] = { 336, 624, 1008, 1584, 2256, 2928 };
    const float leftGains[] = { 0.8f, -0.65f, 0.55f, -0.45f, 0.35f, -0.28f };
    const int rightTaps[] = { 432, 816, 1296, 1872, 2544, 3216 };

    std::vector<float> expectedLeft ((size_t) s.frames(), 0.0f), expectedRight ((size_t) s.frames(), 0.0f);
    for (int j = 0; j < 6; ++j)
    {
        // The write position has already moved on by one when a tap is read, so the 7 ms tap (336
        // samples) sounds at index 335, with gain 0.56 * 0.8 = 0.448. The right taps use the same
        // gains with the sign turned round.
        expectedLeft[(size_t) leftTaps[j] - 1] = 0.56f * leftGains[j];
        expectedRight[(size_t) rightTaps[j] - 1] = -0.56f * leftGains[j];
    }
    for (int i = 0; i < s.frames(); ++i)
    {
        ASSERT_NEAR (s.left[(size_t) i], expectedLeft[(size_t) i], 1e-6f) << i;
        ASSERT_NEAR (s.right[(size_t) i], expectedRight[(size_t) i], 1e-6f) << i;
    }
}

TEST (DigitalHall, DepthFullGivesOnlyTheLateReverb)
{
    auto fx = hallAt (48000.0, { { DigitalHall::depth, 100.0f }, { DigitalHall::mix, 100.0f } });
    const auto s = run (fx, impulse (6000));

    // Nothing comes back before the shortest line, 1087 samples.
    for (int i = 0; i < 1087; ++i)
        ASSERT_EQ (s.left[(size_t) i], 0.0f) << i;
    EXPECT_NE (s.left[1087], 0.0f);
    EXPECT_NE (s.right[1087], 0.0f);
}

TEST (DigitalHall, BassTimeIsHeldWithin0_2And30Seconds)
{
    const auto input = noise (20000);
    auto response = [&input] (float reverbTime, float bassTime)
    {
        auto fx = hallAt (48000.0, { { DigitalHall::reverbTime, reverbTime }, { DigitalHall::bassTime, bassTime },
                                     { DigitalHall::mix, 100.0f } });
        return run (fx, input).left;
    };

    EXPECT_EQ (response (12.0f, 3.0f), response (12.0f, 2.5f));   // 36 s held at 30 s
    EXPECT_EQ (response (0.2f, 0.3f), response (0.2f, 1.0f));     // 0.06 s held at 0.2 s
    // Bass times of 1 s and 2 s lie inside the limits, so the responses must differ; this shows
    // that the equalities above come from the limits and not from an ignored parameter.
    EXPECT_NE (response (2.0f, 0.5f), response (2.0f, 1.0f));
}

TEST (DigitalHall, PreDelayShiftsTheResponseAndMixZeroIsExact)
{
    auto none = hallAt (48000.0, { { DigitalHall::mix, 100.0f } });
    auto most = hallAt (48000.0, { { DigitalHall::mix, 100.0f }, { DigitalHall::preDelay, 255.0f } });
    const auto a = run (none, impulse (20000));
    const auto b = run (most, impulse (20000));
    // 255 ms is 12240 samples at 48 kHz: silence up to there, then the same response as without
    // pre-delay.
    for (int i = 0; i < 12240; ++i)
        ASSERT_EQ (b.left[(size_t) i], 0.0f) << i;
    for (int i = 0; i + 12240 < b.frames(); ++i)
        ASSERT_FLOAT_EQ (b.left[(size_t) i + 12240], a.left[(size_t) i]) << i;

    auto dry = hallAt (48000.0, { { DigitalHall::mix, 0.0f } });
    const auto input = noise (5000);
    const auto out = run (dry, input);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

// Fills the lines with noise, optionally switches the program, then feeds silence and returns the
// left peak. The run without a switch proves that there is a tail to remove. The 4800 silent
// samples outlast the longest line, 3787 samples, so leftovers in any line would be heard.
TEST (DigitalHall, ChangingProgramSilencesTheLateReverbAtOnce)
{
    auto tail = [] (bool switchProgram)
    {
        auto fx = hallAt (48000.0, { { DigitalHall::depth, 100.0f }, { DigitalHall::mix, 100.0f } });
        run (fx, noise (9600));
        if (switchProgram)
            fx.set (DigitalHall::program, (float) DigitalHall::plate);
        const auto s = run (fx, Stereo (4800));
        float peak = 0.0f;
        for (float x : s.left)
            peak = std::max (peak, std::abs (x));
        return peak;
    };

    EXPECT_GT (tail (false), 0.01f);
    EXPECT_EQ (tail (true), 0.0f);
}
