/*
 * Checks two delay effects: the sizes of their lines, whole and fractional shifts, glides after a
 * change, and separate settings per channel. Noise is compared sample by sample where the shift
 * must be exact, while impulses and clicks locate a delay by its peak. The order of calls matters:
 * the first block after prepare or reset starts at its target delay, and only a change after that
 * glides. Glide tests therefore run some audio before they set the new value. The SampleDelay
 * tests also read the meter values, which hold the current delay of each channel in samples.
 */
#include "effects/space/LipSync.h"
#include "effects/space/SampleDelay.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // True when out[n] == in[n - shift] for every n in [from, to).
    ::testing::AssertionResult shiftedBy (const std::vector<float>& out, const std::vector<float>& in, int shift,
                                          int from, int to)
    {
        for (int n = from; n < to; ++n)
        {
            // Positions before the first input sample must be silent: with a shift of 487,
            // out[486] is 0 and out[487] is in[0].
            const float expected = n - shift >= 0 ? in[(size_t) (n - shift)] : 0.0f;
            if (out[(size_t) n] != expected)
                return ::testing::AssertionFailure() << "sample " << n << ": " << out[(size_t) n] << " instead of " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    // Takes the parameters first and defaults the rate, unlike the shared helper it calls.
    EffectHarness sampleDelay (std::initializer_list<std::pair<int, float>> params, double rate = 48000.0)
    {
        return preparedWith<SampleDelay> (rate, params);
    }
}

//==============================================================================
namespace
{
// One sample rate with the line length, in samples, that each effect must allocate for it.
struct LineRow
{
    double rate;
    int sampleDelayLine, lipSyncLine;
};

class DelayLines : public ::testing::TestWithParam<LineRow>
{
};
} // namespace

// Both lines must be empty before prepare, as the length is known only once the rate is.
TEST_P (DelayLines, AreSizedFromTheRate)
{
    const auto& row = GetParam();
    SampleDelay sd;
    LipSync ls;
    EXPECT_EQ (sd.lineLength(), 0);
    EXPECT_EQ (ls.lineLength(), 0);
    sd.prepare (row.rate, 128);
    ls.prepare (row.rate, 128);
    EXPECT_EQ (sd.lineLength(), row.sampleDelayLine);
    EXPECT_EQ (ls.lineLength(), row.lipSyncLine);
}

// The first length is the rate plus 4816: 44100 + 4816 = 48916. The second truncates 2.05 x rate
// and adds 8, so 98399 becomes 98407.
INSTANTIATE_TEST_SUITE_P (Rows, DelayLines, ::testing::Values (
    LineRow { 48000.0, 52816, 98407 },   // 2.05 x rate in doubles lies just below 98400 and 196800
    LineRow { 44100.0, 48916, 90412 },
    LineRow { 96000.0, 100816, 196807 }));

TEST (SampleDelay, PassesAudioUntouchedBeforePrepareAndAtZero)
{
    const auto in = signals::noise (1024, 0.5f, 8);

    // Two different paths must both leave the audio alone: no line at all, and a prepared line
    // read at delay 0.
    for (bool prepared : { false, true })
    {
        for (auto make : { makeSampleDelay, makeLipSync })
        {
            auto fx = make();
            if (prepared)
                fx->prepare (48000.0, 512);
            auto io = in;
            // Splitting the audio into two calls also checks that nothing is lost or shifted where
            // the blocks meet.
            fx->process (io.left.data(), io.right.data(), 512);
            fx->process (io.left.data() + 512, io.right.data() + 512, 512);
            EXPECT_EQ (io.left, in.left) << fx->name() << (prepared ? ", prepared" : "");
            EXPECT_EQ (io.right, in.right) << fx->name();
        }
    }
}

TEST (SampleDelay, AChangeGlidesThenLandsOnTheExactShift)
{
    auto fx = sampleDelay ({});
    const auto in = signals::noise (48000 * 2, 0.5f, 21);
    auto io = in;
    // This run uses up the first block, which would otherwise jump straight to its target and hide
    // the glide.
    fx.process (io, Blocks::of (12000));   // a quarter second at 0

    fx.set ("Samples", 480.0f);
    // The effect has already consumed the first 12000 samples, so the output is compared with the
    // remaining input only.
    Stereo rest (std::vector<float> (in.left.begin() + 12000, in.left.end()),
                 std::vector<float> (in.right.begin() + 12000, in.right.end()));
    const auto out = fx.run (rest, Blocks::randomUpTo (512, 2));

    // Within a few time constants (30 ms) the read point lands on whole samples.
    EXPECT_TRUE (shiftedBy (out.left, rest.left, 480, 24000, rest.frames()));
    // The check starts at 24000, half a second after the change, and reads the input from 23520
    // on, so it needs nothing from the earlier run.
    EXPECT_TRUE (shiftedBy (out.right, rest.right, 480, 24000, rest.frames()));
    // The first 1440 samples are 30 ms, during which the read point is still moving and can't
    // match a fixed shift.
    EXPECT_FALSE (shiftedBy (out.left, rest.left, 480, 0, 1440)) << "no jump: the change glides";
    EXPECT_EQ (fx.effect().meterValues[0].load(), 480.0f);
    EXPECT_EQ (fx.effect().meterValues[1].load(), 480.0f);
}

TEST (SampleDelay, TheFirstBlockStartsAtItsTargetWithoutAGlide)
{
    // The two settings add up: 10 ms is 480 samples at 48 kHz, plus 7 makes 487.
    auto fx = sampleDelay ({ { SampleDelay::delayMs, 10.0f }, { SampleDelay::samples, 7.0f } });
    const auto in = signals::noise (4096, 0.5f, 5);
    const auto out = fx.run (in);
    EXPECT_TRUE (shiftedBy (out.left, in.left, 487, 0, 4096));
    EXPECT_TRUE (shiftedBy (out.right, in.right, 487, 0, 4096));

    // Reset clears the meters and the line, and makes the next block start at its target again.
    // Audio left in the line would show in the first 487 samples, which must be silent.
    fx.effect().reset();
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
    const auto again = fx.run (in);
    EXPECT_TRUE (shiftedBy (again.left, in.left, 487, 0, 4096)) << "after reset the old audio is gone";
}

TEST (SampleDelay, AFractionalDelayReadsBetweenTwoSamples)
{
    auto fx = sampleDelay ({ { SampleDelay::delayMs, 0.1f } });   // 4.8 samples
    const auto in = signals::noise (2048, 0.5f, 9);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 8));

    // A delay of 4.8 lies between 4 and 5 samples back, so the output is 0.2 of the nearer sample
    // plus 0.8 of the farther. Starting at 5 keeps n - 5 inside the input.
    for (int n = 5; n < 2048; ++n)
        ASSERT_NEAR (out.left[(size_t) n], in.left[(size_t) n - 5] + (in.left[(size_t) n - 4] - in.left[(size_t) n - 5]) * 0.2f, 1e-6f) << n;
    EXPECT_NEAR (fx.effect().meterValues[0].load(), 4.8f, 1e-5f);
}

TEST (SampleDelay, StereoIgnoresTheRightSettingsAndDualMonoUsesThem)
{
    const std::initializer_list<std::pair<int, float>> settings = {
        { SampleDelay::samples, 100.0f }, { SampleDelay::delayMsRight, 1.0f }, { SampleDelay::samplesRight, 200.0f } };

    // Mode is left at its default here, so the right channel must follow the left setting of 100
    // samples despite its own values.
    auto stereo = sampleDelay (settings);
    const auto click = impulse (1024);
    auto out = stereo.run (click);
    EXPECT_EQ (impulseDelay (out.left), 100);
    EXPECT_EQ (impulseDelay (out.right), 100);
    EXPECT_EQ (stereo.effect().meterValues[1].load(), 100.0f);

    // A new harness lets the right channel start at its target: 1 ms is 48 samples, plus 200 makes
    // 248.
    auto dual = sampleDelay (settings);
    dual.set ("Mode", 1.0f);
    out = dual.run (click);
    EXPECT_EQ (impulseDelay (out.left), 100);
    EXPECT_EQ (impulseDelay (out.right), 248);
    EXPECT_EQ (dual.effect().meterValues[0].load(), 100.0f);
    EXPECT_EQ (dual.effect().meterValues[1].load(), 248.0f);
}

TEST (SampleDelay, TheLongestSettingFitsTheLine)
{
    // 48000 + 4800 = 52800 samples, which leaves 16 of the line's 52816.
    auto fx = sampleDelay ({ { SampleDelay::delayMs, 1000.0f }, { SampleDelay::samples, 4800.0f } });
    ASSERT_EQ (fx.as<SampleDelay>().lineLength(), 52816);
    const auto out = fx.run (impulse (60000));
    EXPECT_EQ (impulseDelay (out.left), 52800);
    EXPECT_EQ (out.left[52800], 1.0f);
    EXPECT_EQ (fx.effect().meterValues[0].load(), 52800.0f);

    // A value beyond the table (set unclamped) is held at the line's length - 4.
    auto beyond = sampleDelay ({}, 8000.0);
    // Setting the parameter on the effect itself lets a million samples through. At 8000 Hz the
    // line holds 12816, so the delay is held at 12812, and the 16000-sample run is long enough to
    // show it.
    beyond.effect().setParam (SampleDelay::samples, 1.0e6f);
    const auto held = beyond.run (impulse (16000));
    EXPECT_EQ (beyond.effect().meterValues[0].load(), (float) (8000 + 4816 - 4));
    EXPECT_EQ (impulseDelay (held.left), 8000 + 4816 - 4);
}

//==============================================================================
TEST (LipSync, TwoSecondsFitTheLineAt48kHz)
{
    auto fx = preparedWith<LipSync> (48000.0, { { LipSync::delayMs, 2000.0f } });
    // The impulse is due at 96000, so the run has to be a little longer than two seconds.
    const auto out = fx.run (impulse (97000));
    EXPECT_EQ (impulseDelay (out.left), 96000);
    EXPECT_NEAR (out.left[96000], 1.0f, 1e-6f);
    EXPECT_NEAR (out.right[96000], 1.0f, 1e-6f);
}

TEST (LipSync, DelaysBothChannelsAndIgnoresTheFrameRate)
{
    std::vector<float> first;

    for (float frameRate : { 0.0f, 2.0f, 4.0f })
    {
        auto fx = preparedWith<LipSync> (48000.0, { { LipSync::delayMs, 10.0f }, { LipSync::frameRate, frameRate } });
        const auto out = fx.run (impulse (2048), Blocks::randomUpTo (300, 6));
        EXPECT_EQ (impulseDelay (out.left), 480);
        EXPECT_EQ (impulseDelay (out.right), 480);

        // The first frame rate supplies the reference; the other two must match it exactly, not
        // just have the same delay.
        if (first.empty())
            first = out.left;
        else
            EXPECT_EQ (out.left, first);
    }
}

TEST (LipSync, AChangeGlidesTowardTheNewDelay)
{
    auto fx = preparedWith<LipSync> (48000.0, { { LipSync::delayMs, 0.0f } });
    // Silence uses up the first block at delay 0, so the change that follows glides and no old
    // audio can trip the threshold.
    fx.run (signals::dc (4800, 0.0f));
    fx.set ("Delay", 100.0f);

    // Clicks every 1000 samples. The delay rises from 0 toward 4800 with a 62.5 ms time
    // constant, so the first click comes out when the rising delay crosses its age (about
    // 3050 samples), not at 4800 as after a jump.
    const auto out = fx.run (signals::clicks (48000, 1000, 1.0f, 0));
    // At first the delay climbs by about 4800 / 3000 = 1.6 samples per sample, faster than the
    // click ages. The read point therefore stays ahead of the click, in silence, until the slowing
    // glide lets it catch up.
    const int first = firstAbove (out.left, 0.01f);
    EXPECT_GT (first, 2500);
    EXPECT_LT (first, 3600);

    // The click at 35000 comes out at 39800, before this cut, so the first one found is the one
    // from 36000.
    const std::vector<float> late (out.left.begin() + 40000, out.left.end());
    EXPECT_NEAR (firstAbove (late, 0.3f), 800, 1) << "settled at 4800: the click at 36000 comes out at 40800";
}
