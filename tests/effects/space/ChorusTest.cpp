#include "effects/space/Chorus.h"
#include "effects/space/DimensionChorus.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Wet only, no feedback, the high cut out of the way: the output is the voices alone.
    EffectHarness wetChorus (std::initializer_list<std::pair<int, float>> more, double rate = 48000.0)
    {
        auto fx = std::make_unique<Chorus>();
        for (const auto& [index, value] : { std::pair<int, float> { Chorus::mix, 100.0f }, { Chorus::feedback, 0.0f },
                                            { Chorus::hiCut, 20000.0f } })
            fx->setParamClamped (index, value);
        for (const auto& [index, value] : more)
            fx->setParamClamped (index, value);
        return EffectHarness (std::move (fx), rate, 512);
    }
}

//==============================================================================
TEST (Chorus, LinesSizedForTheLongestDelayAtEachRate)
{
    const struct { double rate; int chorus; int dimension; } rows[] = {
        { 22050.0, 2048, 665 }, { 44100.0, 4096, 1327 }, { 48000.0, 4096, 1444 }, { 96000.0, 8192, 2884 },
    };

    for (const auto& row : rows)
    {
        Chorus chorus;
        chorus.prepare (row.rate, 128);
        EXPECT_EQ (chorus.lineLength(), row.chorus) << row.rate;
        EXPECT_EQ (Chorus::lineLengthFor (row.rate), row.chorus);

        DimensionChorus dimension;
        dimension.prepare (row.rate, 128);
        EXPECT_EQ (dimension.lineLength(), row.dimension) << row.rate;
    }

    Chorus unprepared;
    auto io = signals::noise (64, 0.5f, 3u);
    const auto before = io;
    unprepared.process (io.left.data(), io.right.data(), 64);
    EXPECT_EQ (io.left, before.left) << "nothing happens before the first prepare";
}

TEST (Chorus, ExcursionHeldAtTheDelayLessOneMillisecond)
{
    // Depth 100 asks for 6 ms of excursion; with a 3 ms delay only 2 ms are allowed, so every
    // voice reads between 1 and 5 ms behind the input.
    auto fx = wetChorus ({ { Chorus::depth, 100.0f }, { Chorus::delay, 3.0f }, { Chorus::rate, 7.0f } });
    constexpr int period = 2437;
    auto io = signals::clicks (period * 40, period, 1.0f, 12000);
    fx.process (io);

    int earliest = 1 << 30, latest = -1;

    for (int hit = 12000; hit + period <= io.frames(); hit += period)
    {
        for (int k = 0; k < period; ++k)
        {
            if (std::abs (io.left[(size_t) (hit + k)]) > 1e-4f || std::abs (io.right[(size_t) (hit + k)]) > 1e-4f)
            {
                earliest = std::min (earliest, k);
                latest = std::max (latest, k);
            }
        }
    }

    // 1 ms = 48 samples, 5 ms = 240; the cubic reads one sample either side and the high
    // cut adds a short tail.
    EXPECT_GE (earliest, 45);
    EXPECT_LE (earliest, 60) << "the sweep reaches the shortest delay";
    EXPECT_LE (latest, 252);
    EXPECT_GE (latest, 230) << "the sweep reaches the longest delay";
}

TEST (Chorus, SpreadPutsTheRightVoicesHalfASpacingAfterTheLeft)
{
    // Three voices, 10 Hz: the right channel runs 1/6 cycle (800 samples) ahead of the left,
    // so its response to a click equals the left response to a click 800 samples later.
    const std::initializer_list<std::pair<int, float>> common = { { Chorus::voices, 3.0f }, { Chorus::rate, 10.0f },
                                                                  { Chorus::depth, 20.0f } };
    auto spread = wetChorus (common);
    spread.set ("Spread", 100.0f);
    auto none = wetChorus (common);
    none.set ("Spread", 0.0f);

    constexpr int hit = 20000;   // the voice gains have long settled
    const auto a = spread.run (signals::clicks (hit + 2000, 0, 1.0f, hit));
    const auto b = none.run (signals::clicks (hit + 2800, 0, 1.0f, hit + 800));

    float largest = 0.0f, worst = 0.0f;

    for (int k = 0; k < 1000; ++k)
    {
        largest = std::max (largest, std::abs (a.right[(size_t) (hit + k)]));
        worst = std::max (worst, std::abs (a.right[(size_t) (hit + k)] - b.left[(size_t) (hit + 800 + k)]));
    }

    EXPECT_GT (largest, 0.1f);
    EXPECT_LT (worst, 0.01f * largest);

    float leftRightDifference = 0.0f;
    for (int k = 0; k < 1000; ++k)
        leftRightDifference = std::max (leftRightDifference, std::abs (a.left[(size_t) (hit + k)] - a.right[(size_t) (hit + k)]));
    EXPECT_GT (leftRightDifference, 0.1f * largest) << "with spread the channels differ";
    EXPECT_EQ (b.left, b.right) << "Spread 0: both channels read at the same phases";
}

TEST (Chorus, FeedbackStateHeldWithinTwo)
{
    // Three voices at unity total gain feed back 60 %: without a limit the loop gain is
    // 0.6 x sqrt 3 > 1 and runs away. With the state held at 2 the line settles at
    // 10 + 0.6 x 2 and the wet output at sqrt 3 x 11.2.
    auto fx = wetChorus ({ { Chorus::feedback, 60.0f }, { Chorus::depth, 0.0f } });
    const auto out = fx.run (signals::dc (96000, 10.0f));
    const auto steady = steadyState (out.left, 4800, 1e-3f);
    EXPECT_TRUE (steady.settled);
    EXPECT_NEAR (steady.value, std::sqrt (3.0f) * 11.2f, 0.01f);
    EXPECT_LE (peak (out.left), 3.0f * 11.2f) << "the line never holds more than 10 + 0.6 x 2";
    EXPECT_TRUE (allFinite (out));
}

TEST (Chorus, VoiceCountChangesGlide)
{
    // A 200 Hz sine steps by at most about 0.03 a sample here; a voice switched in at full
    // gain would jump by a large part of its level.
    auto fx = preparedWith<Chorus> (48000.0, { { Chorus::voices, 1.0f } });
    const auto in = signals::sine (48000 + 9600, 200.0, 48000.0, 0.5f);
    Stereo first (std::vector<float> (in.left.begin(), in.left.begin() + 48000),
                  std::vector<float> (in.right.begin(), in.right.begin() + 48000));
    Stereo second (std::vector<float> (in.left.begin() + 48000, in.left.end()),
                   std::vector<float> (in.right.begin() + 48000, in.right.end()));
    fx.process (first);
    fx.set ("Voices", 4.0f);
    const float before = first.left.back();
    fx.process (second);

    float largestStep = std::abs (second.left[0] - before);
    for (int i = 1; i < second.frames(); ++i)
        largestStep = std::max (largestStep, std::abs (second.left[(size_t) i] - second.left[(size_t) (i - 1)]));
    EXPECT_LT (largestStep, 0.04f);
}

//==============================================================================
namespace
{
    EffectHarness dimension (int mode, float mix, double rate = 48000.0)
    {
        auto fx = std::make_unique<DimensionChorus>();
        fx->setParamClamped (DimensionChorus::mode, (float) mode);
        fx->setParamClamped (DimensionChorus::mix, mix);
        return EffectHarness (std::move (fx), rate, 512);
    }

    enum { off = 0, voice1 = 1, voice4 = 4, voices1and4 = 5 };
}

TEST (DimensionChorus, ModesSwitchFixedVoiceSets)
{
    const int expected[8] = { 0, 1, 2, 4, 8, 9, 10, 12 };
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (DimensionChorus::voicesOfMode (m), expected[m]) << m;
}

TEST (DimensionChorus, MixKeepsAtLeastHalfTheDry)
{
    const struct { float mix; float atClick; } rows[] = { { 0.0f, 1.0f }, { 50.0f, 0.75f }, { 100.0f, 0.5f } };

    for (const auto& row : rows)
    {
        // The taps lie at least 4.7 ms back: the click's own sample is dry alone.
        auto fx = dimension (2, row.mix);
        const auto out = fx.run (signals::clicks (4800, 0));
        EXPECT_EQ (out.left[0], row.atClick) << "Mix " << row.mix;
        EXPECT_EQ (out.right[0], row.atClick);

        if (row.mix > 0.0f)
        {
            EXPECT_GT (peak (out.left, 200, 600), 0.05f) << "the wet taps arrive";
        }
    }

    auto fx = dimension (voices1and4, 0.0f);
    const auto in = signals::noise (9600, 0.5f, 8u);
    const auto out = fx.run (in);
    EXPECT_EQ (out.left, in.left) << "Mix 0 is the dry signal exactly";
    EXPECT_EQ (out.right, in.right);
}

TEST (DimensionChorus, TwoVoicesShareTheirSumBySquareRootOfTwo)
{
    // Quiet enough that tanh is linear: the wet of "1+4" is (wet 1 + wet 4) / sqrt 2.
    const auto in = signals::noise (9600, 0.001f, 4u);
    auto wetOf = [&in] (int mode)
    {
        auto fx = dimension (mode, 100.0f);
        auto out = fx.run (in);
        for (int i = 0; i < out.frames(); ++i)
        {
            out.left[(size_t) i] -= 0.5f * in.left[(size_t) i];
            out.right[(size_t) i] -= 0.5f * in.right[(size_t) i];
        }
        return out;
    };

    const auto one = wetOf (voice1), four = wetOf (voice4), both = wetOf (voices1and4);
    const float scale = peak (both.left);
    ASSERT_GT (scale, 1e-4f);

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_NEAR (both.left[(size_t) i] * std::sqrt (2.0f), one.left[(size_t) i] + four.left[(size_t) i], 1e-4f * scale) << i;
        ASSERT_NEAR (both.right[(size_t) i] * std::sqrt (2.0f), one.right[(size_t) i] + four.right[(size_t) i], 1e-4f * scale) << i;
    }
}

TEST (DimensionChorus, OffLeavesAudioLinesAndPhasesAsTheyAre)
{
    const auto first = signals::noise (4000, 0.5f, 1u);
    const auto during = signals::noise (3000, 0.5f, 2u);
    const auto after = signals::noise (4000, 0.5f, 3u);

    auto paused = dimension (2, 60.0f);
    auto straight = dimension (2, 60.0f);
    paused.run (first);
    straight.run (first);

    paused.set ("Mode", (float) off);
    const auto offOut = paused.run (during);
    EXPECT_EQ (offOut.left, during.left);
    EXPECT_EQ (offOut.right, during.right);

    paused.set ("Mode", 2.0f);
    const auto resumed = paused.run (after);
    const auto reference = straight.run (after);
    EXPECT_EQ (resumed.left, reference.left) << "switching back on resumes exactly where it stopped";
    EXPECT_EQ (resumed.right, reference.right);
}

TEST (DimensionChorus, StableAtRatesWhereNineKilohertzLiesAboveHalfTheRate)
{
    for (double rate : { 8000.0, 16000.0, 18000.0 })
    {
        auto fx = dimension (voices1and4, 100.0f, rate);
        const auto in = signals::noise ((int) rate * 2, 0.3f, 5u);
        const auto out = fx.run (in);
        EXPECT_TRUE (allFinite (out)) << rate;
        EXPECT_EQ (fx.nonFiniteBlocks(), 0) << rate;
        // Half the dry plus a low-passed, soft-clipped wet: never near the clip level of 1
        // that a runaway filter would pin the tanh at.
        EXPECT_LT (peak (out.left, (int) rate), 0.5f * 0.3f + 0.45f) << rate;
    }
}
