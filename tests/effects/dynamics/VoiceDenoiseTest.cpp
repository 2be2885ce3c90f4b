/*
 * Checks a noise reducer that works in overlapping frames: its delay, how it learns a noise
 * profile, how the profile is saved and restored, and that processing does not allocate. Noise
 * goes through an effect harness, and the tests then read the output, the parameters and the
 * effect's own counters. The profile travels through the numbered extra values, where index 0
 * tells whether there is one and the rest are noise points. A new latency or a restored profile is
 * taken up by prepare or by a processed block, so the tests run audio before they look at the
 * noise estimate.
 */
#include "AllocationCounter.h"
#include "ToneTestSupport.h"

#include "effects/dynamics/VoiceDenoise.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace ondrel::test
{
namespace
{

// vd refers to the effect that fx holds when the fixture is built, so fx must be declared first,
// and a test that gives fx another effect has to take its own reference.
struct VoiceDenoiseTest : DynamicsTest
{
    EffectHarness fx { 30, 48000.0 };
    VoiceDenoise& vd = fx.as<VoiceDenoise>();

    /** Runs `frames` samples of noise (its own seed each call) through the effect. */
    Stereo runNoise (int frames, float amplitude = 0.05f, int block = 128)
    {
        return fx.run (signals::noise (frames, amplitude, seed++), Blocks::of (block));
    }

    /** Learns the noise of runNoise from start to end, two seconds at the current hop. */
    void learnNoise (float amplitude = 0.05f)
    {
        // The effect switches learn back off by itself once it has its frames. At 48 kHz and a hop
        // of 128 that takes ceil (96000 / 128) = 750 frames; the two extra hops make sure that the
        // last one is reached.
        fx.set (VoiceDenoise::learn, 1.0f);
        const int frames = (int) std::ceil (2.0 * fx.rate() / vd.hopSize());
        runNoise ((frames + 2) * vd.hopSize(), amplitude, vd.hopSize());
        ASSERT_EQ (fx.effect().param (VoiceDenoise::learn), 0.0f);
    }

    std::vector<double> extras()
    {
        std::vector<double> v;

        for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
            v.push_back (fx.effect().extraValue (i));

        return v;
    }

    std::uint32_t seed = 11;
};

/** out[i] should be in[i - delay] (0 before the start). */
float largestDelayError (const Stereo& in, const Stereo& out, int delay)
{
    float worst = 0.0f;

    for (int i = 0; i < out.frames(); ++i)
    {
        const float l = i >= delay ? in.left[(size_t) (i - delay)] : 0.0f;
        const float r = i >= delay ? in.right[(size_t) (i - delay)] : 0.0f;
        worst = std::max ({ worst, std::abs (out.left[(size_t) i] - l), std::abs (out.right[(size_t) i] - r) });
    }

    return worst;
}

//==============================================================================
struct LatencyRow
{
    // Each step of the choice halves the frame: 512, 256 and 128 samples at 48 kHz. Doubling the
    // rate doubles it, so 96 kHz with choice 2 gives 256, while 44.1 kHz keeps the 512 of 48 kHz.
    double rate;
    int choice;
    int expected;
};

struct VoiceDenoiseLatency : DynamicsTestWithParam<LatencyRow>
{
};

TEST_P (VoiceDenoiseLatency, IsTheFrameSizeOfTheChoiceAtTheRate)
{
    const auto row = GetParam();
    EffectHarness fx (30, row.rate);
    fx.set (VoiceDenoise::latency, (float) row.choice);
    fx.prepare (row.rate, 512);
    EXPECT_EQ (fx.effect().latencySamples(), row.expected);
    EXPECT_EQ (fx.as<VoiceDenoise>().hopSize(), row.expected / 4);
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceDenoiseLatency,
                          testing::Values (LatencyRow { 48000.0, 0, 512 }, LatencyRow { 48000.0, 1, 256 },
                                           LatencyRow { 48000.0, 2, 128 }, LatencyRow { 44100.0, 0, 512 },
                                           LatencyRow { 96000.0, 0, 1024 }, LatencyRow { 96000.0, 2, 256 },
                                           LatencyRow { 192000.0, 0, 2048 }, LatencyRow { 192000.0, 1, 1024 }));

TEST_F (VoiceDenoiseTest, AmountZeroIsTheInputDelayedByTheFrameSize)
{
    fx.set (VoiceDenoise::amount, 0.0f);

    for (int choice : { 0, 1, 2 })
    {
        SCOPED_TRACE (choice);
        fx.set (VoiceDenoise::latency, (float) choice);
        fx.prepare (48000.0, 512);
        const auto in = signals::noise (9000, 0.5f, 3u);
        const auto out = fx.run (in, Blocks::randomUpTo (512, 5));
        EXPECT_EQ (fx.effect().latencySamples(), 512 >> choice);
        EXPECT_LT (largestDelayError (in, out, 512 >> choice), 2.0e-6f);
    }
}

TEST_F (VoiceDenoiseTest, RangeZeroReducesNothingAtAnyAmount)
{
    fx.set (VoiceDenoise::range, 0.0f);

    for (float amount : { 30.0f, 100.0f })
    {
        fx.set (VoiceDenoise::amount, amount);
        fx.prepare (48000.0, 512);
        const auto in = signals::noise (12000, 0.3f, 4u);
        // Blocks of 100 do not divide the hop of 128, so frames fall in the middle of blocks.
        const auto out = fx.run (in, Blocks::of (100));
        EXPECT_LT (largestDelayError (in, out, 512), 2.0e-6f) << amount;
        EXPECT_NEAR (fx.effect().meterValues[0].load(), 0.0f, 1.0e-5f);
    }
}

TEST_F (VoiceDenoiseTest, LearningAveragesTwoSecondsOfFramesThenSwitchesItselfOff)
{
    for (int choice : { 0, 2 })
    {
        SCOPED_TRACE (choice);
        fx = EffectHarness (makeVoiceDenoise(), 48000.0);
        fx.set (VoiceDenoise::latency, (float) choice);
        fx.prepare (48000.0, 512);
        // Taken afresh and hiding the fixture's vd, because the assignment to fx above gave the
        // harness a new effect.
        auto& vd = fx.as<VoiceDenoise>();
        const int hop = vd.hopSize();
        const int frames = (int) std::ceil (2.0 * 48000.0 / hop);   // 750 at Quality, 3000 at Ultra Low
        fx.set (VoiceDenoise::learn, 1.0f);

        // The first frame falls after one hop; blocks of one hop hold one frame each.
        runNoise ((frames - 1) * hop, 0.05f, hop);
        // One hop short of the end, 749 of 750 frames at Quality: learn is still on, and the
        // unfinished average must not pass for a profile.
        EXPECT_EQ (fx.effect().param (VoiceDenoise::learn), 1.0f);
        EXPECT_EQ (vd.learningFramesLeft(), 1);
        EXPECT_FALSE (vd.profileIsPresent());

        runNoise (hop, 0.05f, hop);
        EXPECT_EQ (fx.effect().param (VoiceDenoise::learn), 0.0f);
        EXPECT_EQ (vd.learnedFrameCount(), frames);
        EXPECT_TRUE (vd.noiseFromProfile());
        EXPECT_EQ (fx.effect().extraValue (0), 1.0);
        // Point 50 lies at 50 x 93.75 = 4687.5 Hz. Its index is one higher because the flag takes
        // index 0.
        EXPECT_GT (fx.effect().extraValue (1 + 50), 0.0);

        // A second switch-on learns again.
        fx.set (VoiceDenoise::learn, 1.0f);
        runNoise (hop, 0.05f, hop);
        EXPECT_EQ (vd.learningFramesLeft(), frames - 1);
    }
}

TEST_F (VoiceDenoiseTest, ALearnedProfileRemovesSteadyNoiseDownToTheRangeAndKeepsAVoice)
{
    fx.set (VoiceDenoise::amount, 100.0f);
    learnNoise();

    const auto noiseOut = runNoise (48000);
    // The reference has another seed than the noise that went in; comparing levels needs the same
    // amplitude, not the same samples.
    const double reduction = toDb (rms (noiseOut.left, 24000) / rms (signals::noise (48000, 0.05f, 1u).left));
    // Mostly at the floor (-24 dB), never below it; a few bins open on noise peaks.
    EXPECT_LT (reduction, -16.0);
    EXPECT_GT (reduction, -24.5);
    EXPECT_LT (fx.effect().meterValues[0].load(), -18.0f);
    EXPECT_GT (fx.effect().meterValues[0].load(), -24.01f);

    // A tone far above the noise passes at its level.
    auto in = signals::noise (48000, 0.05f, 77u);
    const auto tone = signals::sine (48000, 1000.0, 48000.0, 0.5f);

    for (int i = 0; i < in.frames(); ++i)
    {
        in.left[(size_t) i] += tone.left[(size_t) i];
        in.right[(size_t) i] += tone.right[(size_t) i];
    }

    const auto out = fx.run (in);
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 1000.0, 48000.0, 24000) / 0.5), 0.0, 1.0);
}

TEST_F (VoiceDenoiseTest, SwitchingToUltraLowKeepsTheLearnedProfile)
{
    learnNoise();
    const auto before = extras();
    // Integer division picks bin 10 (937.5 Hz) here and bin 2 (750 Hz) after the switch. Estimates
    // grow with the frame size, so they are divided by it before they are compared.
    const float noiseAt1k = vd.noiseEstimate (1000 * 512 / 48000) / 512.0f;

    fx.set (VoiceDenoise::latency, 2.0f);
    runNoise (128);
    EXPECT_EQ (fx.effect().latencySamples(), 128);
    EXPECT_EQ (vd.frameSize(), 128);
    EXPECT_TRUE (vd.hasNoiseEstimate());
    EXPECT_TRUE (vd.noiseFromProfile());
    // Exact equality, because turning the points into the new bins and back again would blur them.
    EXPECT_EQ (extras(), before);

    // The same noise power per hertz, in the new bins.
    EXPECT_NEAR (vd.noiseEstimate (1000 * 128 / 48000) / 128.0f, noiseAt1k, noiseAt1k * 0.5f);
}

TEST_F (VoiceDenoiseTest, ARestoredProfileIsHeldAtOnceAndUsedFromTheFirstBlock)
{
    fx.set (VoiceDenoise::amount, 60.0f);
    learnNoise();
    const auto stored = extras();

    EffectHarness other (30, 48000.0);
    auto& restored = other.as<VoiceDenoise>();
    other.set (VoiceDenoise::amount, 60.0f);

    for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
        other.effect().setExtraValue (i, stored[(size_t) i]);

    // Saved again before any block: nothing is lost.
    for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
        ASSERT_EQ (other.effect().extraValue (i), stored[(size_t) i]) << i;

    // One sample is enough to take over the restored profile, long before the first hop of 128 is
    // complete.
    Stereo one (1);
    other.process (one);
    EXPECT_TRUE (restored.noiseFromProfile());
    // Amount 60 gives 1 + 1.5 x 0.6 = 1.9. A profile multiplies that by 1.0; an estimate taken
    // from the signal multiplies it by 1.4, which makes 2.66.
    EXPECT_FLOAT_EQ (restored.overSubtraction(), 1.0f * (1.0f + 1.5f * 0.6f));
    EXPECT_EQ (other.effect().extraValue (0), 1.0);

    // Without a profile the first frame is the estimate, subtracted 1.4 times.
    EffectHarness fresh (30, 48000.0);
    fresh.set (VoiceDenoise::amount, 60.0f);
    auto in = signals::noise (512, 0.05f, 8u);
    fresh.process (in);
    EXPECT_TRUE (fresh.as<VoiceDenoise>().hasNoiseEstimate());
    EXPECT_FALSE (fresh.as<VoiceDenoise>().noiseFromProfile());
    EXPECT_FLOAT_EQ (fresh.as<VoiceDenoise>().overSubtraction(), 1.4f * (1.0f + 1.5f * 0.6f));
    EXPECT_EQ (fresh.effect().extraValue (0), 0.0);
}

TEST_F (VoiceDenoiseTest, DamagedProfilePointsReadAsNoNoise)
{
    const double bad[] = { std::nan (""), -3.0, HUGE_VAL };

    // Index 0 stays a valid flag, so the damage is confined to the points: index 1 gets -3, index
    // 2 infinity, index 3 NaN, and so on.
    for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
        fx.effect().setExtraValue (i, i == 0 ? 1.0 : bad[i % 3]);

    for (int i = 1; i < VoiceDenoise::extraValueCount; ++i)
    {
        const double v = fx.effect().extraValue (i);
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0) << i << ": " << v;
    }

    auto io = signals::noise (4096, 0.2f, 2u);
    fx.process (io);
    EXPECT_TRUE (allFinite (io));
}

TEST_F (VoiceDenoiseTest, ProfileConversionsKeepThePowerPerHertz)
{
    // At 48 kHz and N = 512 the bins lie on the profile's 93.75 Hz steps.
    std::vector<float> bins (257), points (257), back (65);

    // A bin holds N times its profile value, so these should come out as 1, 2, 3 and so on. The
    // array sizes are N / 2 + 1: 257 for 512 and 65 for 128.
    for (int k = 0; k < 257; ++k)
        bins[(size_t) k] = 512.0f * (1.0f + (float) k);

    VoiceDenoise::binsToProfile (bins.data(), 512, 48000.0, points.data());

    for (int i = 0; i < 257; ++i)
        EXPECT_FLOAT_EQ (points[(size_t) i], 1.0f + (float) i);

    // Ultra Low bins are four profile steps wide: the mean of the five points around each.
    VoiceDenoise::profileToBins (points.data(), 128, 48000.0, back.data());
    // Points 38 to 42 hold 39 to 43, whose mean is 41. At the ends the window is cut short, not
    // padded: bin 64 averages 255, 256 and 257, bin 0 averages 1, 2 and 3.
    EXPECT_FLOAT_EQ (back[10], 128.0f * 41.0f);       // points 38 .. 42 around point 40
    EXPECT_FLOAT_EQ (back[64], 128.0f * 256.0f);      // points 254 .. 256 around point 256
    EXPECT_FLOAT_EQ (back[0], 128.0f * 2.0f);         // points 0 .. 2

    // An empty profile is floored at N^2 x 1e-13.
    std::fill (points.begin(), points.end(), 0.0f);
    VoiceDenoise::profileToBins (points.data(), 128, 48000.0, back.data());
    EXPECT_FLOAT_EQ (back[5], 128.0f * 128.0f * 1.0e-13f);
}

TEST_F (VoiceDenoiseTest, RestoresOnAnotherThreadAreHandedOverWhole)
{
    // Each restore is one flat profile; the audio side must never take a mixture of two.
    fx.set (VoiceDenoise::amount, 0.0f);
    std::atomic<bool> done { false };
    std::thread restorer ([this, &done]
    {
        // done is read between rounds, so the thread stops after a complete restore. Values run
        // from 1e-6 to 50e-6 and differ from one round to the next, which makes a mixture visible.
        for (int round = 1; ! done.load(); ++round)
            for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
                fx.effect().setExtraValue (i, i == 0 ? 1.0 : 1.0e-6 * (double) (round % 50 + 1));
    });

    Stereo silence (32);
    int mixed = 0;

    for (int block = 0; block < 4000; ++block)
    {
        fx.process (silence, Blocks::of (32));

        // A flat profile gives these bins one common value, so an exact comparison finds a bin
        // that came from another restore.
        for (int k = 1; k < 129; ++k)
            mixed += vd.noiseEstimate (k) != vd.noiseEstimate (128) ? 1 : 0;
    }

    done = true;
    restorer.join();
    EXPECT_EQ (mixed, 0);
    EXPECT_TRUE (vd.noiseFromProfile());
}

TEST_F (VoiceDenoiseTest, LatencySwitchesLearningAndRestoresDoNotAllocate)
{
    learnNoise();
    const auto stored = extras();
    auto io = signals::noise (4096, 0.05f, 21u);
    std::size_t allocations = 0;

    {
        AllocationCounter::ScopedArm arm;

        // Learning ran at choice 0, so all three are real switches, the last one back to the
        // start.
        for (int choice : { 2, 1, 0 })
        {
            fx.set (VoiceDenoise::latency, (float) choice);
            fx.process (io);
        }

        fx.set (VoiceDenoise::learn, 1.0f);
        fx.process (io);
        allocations = arm.allocations();
    }

    // The restore is made outside the armed scopes; what is counted is the block that takes it
    // over. It also arrives while learning is under way, after 4096 / 128 = 32 of 750 frames.
    for (int i = 0; i < VoiceDenoise::extraValueCount; ++i)
        fx.effect().setExtraValue (i, stored[(size_t) i]);

    {
        AllocationCounter::ScopedArm arm;
        fx.process (io);
        allocations += arm.allocations();
    }

    EXPECT_TRUE (vd.noiseFromProfile());

    EXPECT_EQ (allocations, 0u);
}

TEST_F (VoiceDenoiseTest, UnpreparedPassesTheSignalUntouched)
{
    auto raw = makeVoiceDenoise();
    auto io = signals::noise (300, 0.5f, 9u);
    const auto in = io;
    raw->process (io.left.data(), io.right.data(), io.frames());
    EXPECT_EQ (io.left, in.left);
    EXPECT_EQ (io.right, in.right);
}

} // namespace
} // namespace ondrel::test
