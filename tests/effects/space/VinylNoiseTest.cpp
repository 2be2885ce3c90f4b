/*
 * Checks VinylNoise, which adds crackle, ticks, hiss, rumble and hum to the programme, wears it
 * down with a high-pass and a low-pass and delays it by a slow warp. The random sources differ
 * from instance to instance, so the tests switch them off, measure levels and correlation, or
 * compare only tick and hum, which are the same everywhere. Noise-only mode takes the programme
 * away and leaves the sources to be measured alone. Seeds and warp delay come from static
 * functions, so they are also checked with plain numbers.
 */
#include "effects/space/VinylNoise.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    using P = VinylNoise;

    // Every noise source off: levels at the floor, no crackle.
    const std::initializer_list<std::pair<int, float>> allQuiet = {
        { P::crackle, 0.0f }, { P::tick, -80.0f }, { P::hiss, -80.0f }, { P::rumble, -80.0f }, { P::hum, -80.0f }
    };

    using Settings = std::initializer_list<std::pair<int, float>>;

    // A prepared Vinyl Noise with `base` set first, then `more`.
    EffectHarness vinyl (double rate, Settings more, Settings base = {})
    {
        // Values in more are set last and win over base, which is how a test turns on single
        // sources over allQuiet. Everything is set before the harness takes the effect over.
        auto fx = std::make_unique<VinylNoise>();
        for (const auto& [index, value] : base)
            fx->setParamClamped (index, value);
        for (const auto& [index, value] : more)
            fx->setParamClamped (index, value);
        return EffectHarness (std::move (fx), rate, 512);
    }
}

//==============================================================================
TEST (VinylNoiseSeeds, FirstInstanceAndFallbacks)
{
    // For k = 1 the right seed is 2 x 0x4A8BE922 = 0x9517D244. The rumble seed is 8 x 0x6C078965,
    // cut to 32 bits, which is 0x603C4B28.
    const auto first = VinylNoise::seedsFor (1);
    EXPECT_EQ (first.left, 0x6FD1DDB3u);
    EXPECT_EQ (first.right, 0x9517D244u);
    EXPECT_EQ (first.rumble, 0x603C4B28u);

    // (k + 1) x 0x4A8BE922 and (k + 7) x 0x6C078965 wrap to 0 for these k.
    EXPECT_EQ (VinylNoise::seedsFor (0xFFFFFFFFu).right, 0x9E3779B9u);
    // k + 7 is 2^32 here, which is 0 in 32 bits. A fixed value takes the place of a seed that
    // comes out as 0.
    EXPECT_EQ (VinylNoise::seedsFor (0xFFFFFFF9u).rumble, 0x9E3779B9u);
}

TEST (VinylNoiseSeeds, EachInstanceTakesTheNextNumber)
{
    // Constructing an instance takes the number, so nothing may build another one between these
    // two.
    VinylNoise a, b;
    EXPECT_GE (a.instanceNumber(), 1u);
    EXPECT_EQ (b.instanceNumber(), a.instanceNumber() + 1);
    EXPECT_EQ (a.generatorStates(), VinylNoise::seedsFor (a.instanceNumber()));
    EXPECT_EQ (b.generatorStates(), VinylNoise::seedsFor (b.instanceNumber()));
    EXPECT_FALSE (a.generatorStates() == b.generatorStates());

    // Two instances on the same input sound different.
    EffectHarness x (std::make_unique<VinylNoise>(), 48000.0);
    EffectHarness y (std::make_unique<VinylNoise>(), 48000.0);
    const auto in = signals::dc (4800, 0.0f);
    // The input is silent, so the outputs can differ only through the noise.
    EXPECT_NE (x.run (in).left, y.run (in).left);
}

TEST (VinylNoise, ResetKeepsTheGeneratorsRunning)
{
    auto fx = preparedWith<VinylNoise> (48000.0, {});
    auto& v = fx.as<VinylNoise>();
    const auto seeds = v.generatorStates();
    auto io = signals::dc (1024, 0.0f);
    fx.process (io);
    const auto running = v.generatorStates();
    // The states must have moved away from the seeds, or the comparisons below could not tell
    // running on from starting again.
    EXPECT_FALSE (running == seeds);

    v.reset();
    EXPECT_EQ (v.generatorStates(), running);
    fx.prepare (44100.0, 256);
    EXPECT_EQ (v.generatorStates(), running);
}

//==============================================================================
TEST (VinylNoise, LineLengthAndTheWarpLimit)
{
    auto fx = preparedWith<VinylNoise> (48000.0, {});
    // Both lengths are 60 ms plus 8 samples: 2880 + 8 here and 2646 + 8 at 44100 Hz.
    EXPECT_EQ (fx.as<VinylNoise>().lineLength(), 2888);
    fx.prepare (44100.0, 512);
    EXPECT_EQ (fx.as<VinylNoise>().lineLength(), 2654);

    // No depth or no rate means no delay. The depth in samples is divided by the rate, so a rate
    // of 0 needs this answer of its own.
    EXPECT_EQ (VinylNoise::warpDelaySamples (0.3, 0.0f, 0.5f, 48000.0, 2888), 0.0f);
    EXPECT_EQ (VinylNoise::warpDelaySamples (0.3, 0.01f, 0.0f, 48000.0, 2888), 0.0f);

    // The deepest warp the ranges allow (1 %, 0.1 Hz) swings 0 .. 2 x 763.9 samples.
    const float depth = (float) (0.01 / (2.0 * juce::MathConstants<double>::pi * 0.1) * 48000.0);
    // The delay swings as depth x (1 + sin (2 pi x phase)): phase 0.25 gives twice the depth,
    // about 1527.9 samples, and phase 0.75 gives 0.
    EXPECT_NEAR (VinylNoise::warpDelaySamples (0.25, 0.01f, 0.1f, 48000.0, 2888), 2.0f * depth, 1e-3f);
    EXPECT_NEAR (VinylNoise::warpDelaySamples (0.75, 0.01f, 0.1f, 48000.0, 2888), 0.0f, 1e-3f);

    // 5 % would make a depth of about 3820 samples and a swing up to 7639, far beyond the line.
    // The delay is held at 2884, 4 samples short of the line's length.
    for (double phase = 0.0; phase < 1.0; phase += 0.01)
        ASSERT_LE (VinylNoise::warpDelaySamples (phase, 0.05f, 0.1f, 48000.0, 2888), 2884.0f) << phase;
}

TEST (VinylNoise, WarpDelaysTheProgrammeWithinItsSwing)
{
    // 1 % at 2 Hz: a depth of 38.2 samples, so the delay swings 0 .. 76.4 samples.
    auto fx = preparedWith<VinylNoise> (48000.0, { { P::noise, -80.0f }, { P::warp, 1.0f }, { P::warpRate, 2.0f },
                                                   { P::ageLp, 20000.0f }, { P::ageHp, 20.0f } });
    const auto out = fx.run (impulse (256));
    const int at = impulseDelay (out.left);
    // The warp starts in the middle of its swing, where the delay equals the depth of 38.2
    // samples, and it has grown by less than half a sample when the impulse comes out.
    EXPECT_GE (at, 37);
    EXPECT_LE (at, 40);
    EXPECT_EQ (impulseDelay (out.right), at);
    EXPECT_NEAR (out.left[(size_t) at - 1] + out.left[(size_t) at] + out.left[(size_t) at + 1], 1.0f, 0.02f)
        << "linear interpolation spreads the impulse over two samples";
}

TEST (VinylNoise, WarpZeroDelaysNothingButTheWornFiltersAct)
{
    const auto in = signals::noise (6000, 0.5f, 3u);

    // This close to 20000 Hz and 20 Hz the two filters are left out altogether, so the output
    // equals the input exactly.
    auto bypassed = preparedWith<VinylNoise> (48000.0, { { P::noise, -80.0f }, { P::warp, 0.0f }, { P::ageLp, 19999.0f }, { P::ageHp, 20.5f } });
    const auto straight = bypassed.run (in, Blocks::randomUpTo (300, 4));
    EXPECT_EQ (straight.left, in.left);
    EXPECT_EQ (straight.right, in.right);

    auto worn = preparedWith<VinylNoise> (48000.0, { { P::noise, -80.0f }, { P::warp, 0.0f } });
    const auto out = worn.run (in, Blocks::randomUpTo (300, 5));

    // These are the effect's default filter settings, as worn sets neither. The high-pass comes
    // first, and both filters carry state, so the samples must pass through them in order from the
    // first one.
    Biquad hp, lp;
    hp.setLowOrHighPass (true, 35.0f, 48000.0, 0.7071);
    lp.setLowOrHighPass (false, 9500.0f, 48000.0, 0.7071);

    for (int i = 0; i < in.frames(); ++i)
    {
        const float expected = lp.processSample (hp.processSample (in.left[(size_t) i]));
        ASSERT_NEAR (out.left[(size_t) i], expected, 1e-6f) << i;
    }
}

//==============================================================================
TEST (VinylNoise, MixZeroIsTheDryInputTimesOut)
{
    auto fx = preparedWith<VinylNoise> (48000.0, { { P::mix, 0.0f }, { P::out, -6.0f }, { P::crackle, 100.0f }, { P::hiss, -20.0f } });
    const auto in = signals::sine (4800, 440.0, 48000.0, 0.5f);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 6));
    // -6 dB is a factor of about 0.501. It is worked out in float because the comparison below is
    // exact.
    const float g = std::pow (10.0f, -6.0f * 0.05f);

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i] * g) << i;
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i] * g) << i;
    }
}

TEST (VinylNoise, NoiseOnlyIgnoresTheInputAndTheMix)
{
    // Tick and hum are the same in every instance, so two instances can be compared.
    auto a = vinyl (48000.0, { { P::noiseOnly, 1.0f }, { P::mix, 10.0f }, { P::tick, -6.0f }, { P::hum, -20.0f },
                               { P::crackle, 0.0f }, { P::hiss, -80.0f }, { P::rumble, -80.0f }, { P::speed, 2.0f } });
    auto b = vinyl (48000.0, { { P::noiseOnly, 1.0f }, { P::mix, 100.0f }, { P::tick, -6.0f }, { P::hum, -20.0f },
                               { P::crackle, 0.0f }, { P::hiss, -80.0f }, { P::rumble, -80.0f }, { P::speed, 2.0f } });
    // Input, block sizes and mix all differ between the two runs, so matching outputs show that
    // none of them matters.
    const auto outA = a.run (signals::sine (48000, 300.0, 48000.0, 0.8f));
    const auto outB = b.run (signals::noise (48000, 0.9f, 4u), Blocks::randomUpTo (400, 2));
    for (int i = 0; i < outA.frames(); ++i)
        ASSERT_NEAR (outA.left[(size_t) i], outB.left[(size_t) i], 1e-6f) << i;
    EXPECT_GT (peak (outA.left), 0.05f);
    // The hum level is an rms value: -20 dB is 0.1, and a sine with that rms has an amplitude of
    // 0.1 x sqrt (2) = 0.141.
    EXPECT_NEAR (amplitudeAt (outA.left, 50.0, 48000.0), 0.1 * std::sqrt (2.0), 0.01) << "hum at 50 Hz";
}

TEST (VinylNoise, EveryLevelAtTheFloorIsSilenceInNoiseOnly)
{
    auto fx = vinyl (48000.0, { { P::noiseOnly, 1.0f } }, allQuiet);
    fx.set (P::tick, -79.5f);
    // The input noise has to vanish as well, and the result must be exactly 0, not merely quiet.
    const auto out = fx.run (signals::noise (24000, 0.5f, 8u));
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (peak (out.right), 0.0f);

    fx.set (P::hiss, -79.0f);
    const auto faint = fx.run (signals::dc (4800, 0.0f));
    EXPECT_GT (peak (faint.left), 0.0f) << "-79 dB is above the floor";
}

TEST (VinylNoise, CrackleAndHissDifferBetweenChannelsTickRumbleAndHumDoNot)
{
    auto shared = vinyl (48000.0, { { P::noiseOnly, 1.0f }, { P::tick, -10.0f }, { P::rumble, -20.0f }, { P::hum, -30.0f }, { P::speed, 2.0f } },
                         allQuiet);
    // At 78 rpm the tick comes near sample 36923, so one second holds one.
    const auto same = shared.run (signals::dc (48000, 0.0f));
    EXPECT_EQ (same.left, same.right);
    EXPECT_GT (rms (same.left), 1e-3f);

    // The casts to int give both pairs the same type, which a braced list in a range-for needs.
    for (const auto& [param, value] : { std::pair { (int) P::hiss, -30.0f }, std::pair { (int) P::crackle, 100.0f } })
    {
        auto fx = vinyl (48000.0, { { P::noiseOnly, 1.0f }, { P::density, 100.0f } }, allQuiet);
        fx.set (param, value);
        const auto out = fx.run (signals::dc (48000, 0.0f));
        EXPECT_GT (rms (out.left), 1e-4f) << fx.effect().paramDef (param)->name;
        EXPECT_GT (rms (out.right), 1e-4f) << fx.effect().paramDef (param)->name;

        // dot / sqrt (ll x rr) is the correlation of the channels: 1 for equal signals and near 0
        // for independent ones. For silence it would be 0 / 0, which the rms checks above would
        // show first.
        double dot = 0.0, ll = 0.0, rr = 0.0;
        for (int i = 0; i < out.frames(); ++i)
        {
            dot += out.left[(size_t) i] * out.right[(size_t) i];
            ll += out.left[(size_t) i] * out.left[(size_t) i];
            rr += out.right[(size_t) i] * out.right[(size_t) i];
        }
        EXPECT_LT (std::abs (dot) / std::sqrt (ll * rr), 0.2) << fx.effect().paramDef (param)->name << ": independent channels";
    }
}

TEST (VinylNoise, TickOncePerRevolution)
{
    // 78 rpm: one tick every 60 / 78 s = 36923 samples.
    auto fx = vinyl (48000.0, { { P::noiseOnly, 1.0f }, { P::speed, 2.0f } }, allQuiet);
    fx.set (P::tick, 0.0f);
    const auto out = fx.run (signals::dc (80000, 0.0f));
    const int first = firstAbove (out.left, 0.05f);
    // The first tick falls at the end of the first revolution and not at sample 0.
    ASSERT_GT (first, 36900);
    EXPECT_LT (first, 37000);

    // Searching again 2000 samples after the first hit skips the rest of the same tick. The second
    // falls near sample 73846, inside the 80000.
    std::vector<float> rest (out.left.begin() + first + 2000, out.left.end());
    const int second = firstAbove (rest, 0.05f) + first + 2000;
    EXPECT_NEAR (second - first, 36923, 2);
}

TEST (VinylNoise, AgeLowPassAboveHalfALowRateStaysStable)
{
    for (double rate : { 16000.0, 22050.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        // 18000 Hz lies above half of both rates, 8000 and 11025 Hz, where the usual low-pass
        // formulas no longer give a stable filter.
        auto fx = preparedWith<VinylNoise> (rate, { { P::ageLp, 18000.0f }, { P::warp, 1.0f } });
        const auto out = fx.run (signals::sine ((int) rate * 2, 1000.0, rate, 0.5f), Blocks::of (256));
        EXPECT_EQ (fx.nonFiniteBlocks(), 0);
        EXPECT_TRUE (allFinite (out));
        // Only the second half is measured, after the start has died away. The limit is three
        // times the input's amplitude, so growth would break it while the added noise does not.
        EXPECT_LT (peak (out.left, (int) rate), 1.5f);
    }
}
