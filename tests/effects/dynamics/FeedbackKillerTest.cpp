/*
 * Feeds synthetic tones, noise and silence through the feedback suppressor and checks when it sets
 * a notch, where, how deep, and when it lets go. The fixture feeds blocks of exactly one analysis
 * frame, so a count of frames in a test equals the number of process calls made. Most tests go
 * through feedbackAt, which plays a rising tone until a notch reacts, then silence to move the
 * frame counter on, and finally read the notch slots and the published meters. State carries over
 * between these calls, so a test that needs a fresh start resets the effect.
 */
#include "AllocationCounter.h"
#include "ToneTestSupport.h"

#include "effects/dynamics/FeedbackKiller.h"
#include "effects/framework/Biquad.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

// Times in these tests are counted in this unit. At 48 kHz one frame lasts 1024 / 48000 = 21.3 ms.
constexpr int hop = FeedbackKiller::frameHop;

/** A tone whose level changes by dbPerFrame every 1024 samples, smoothly. */
Stereo ramp (int frames, double freqHz, float startDb, float dbPerFrame, double rate = 48000.0)
{
    Stereo s (frames);

    for (int i = 0; i < frames; ++i)
    {
        // The level is interpolated per sample rather than stepped per frame, because a jump would
        // spread energy into other bins. With startDb -40 and dbPerFrame 2, sample 3072 is at -40
        // + 2 * 3 = -34 dB, an amplitude of about 0.02.
        const double db = startDb + dbPerFrame * (double) i / hop;
        const double v = std::pow (10.0, db / 20.0) * std::sin (2.0 * 3.141592653589793 * freqHz * i / rate);
        s.left[(size_t) i] = s.right[(size_t) i] = (float) v;
    }

    return s;
}

struct FeedbackKillerTest : DynamicsTest
{
    EffectHarness fx { 54, 48000.0, 1024 };
    // Bound to the effect inside fx, so fx has to be declared first: members are initialised in
    // order of declaration.
    FeedbackKiller& fk = fx.as<FeedbackKiller>();

    /** Runs whole analysis frames (1024 samples each) of `in`, from frame `first`. */
    void runFrames (const Stereo& in, int first, int count)
    {
        Stereo part (hop);

        for (int f = first; f < first + count; ++f)
        {
            // The source must hold at least (first + count) * hop samples, as nothing here checks
            // its length. Working on a copy keeps the tone intact for later calls, since the
            // effect processes in place; the output is dropped.
            std::copy_n (in.left.begin() + f * hop, hop, part.left.begin());
            std::copy_n (in.right.begin() + f * hop, hop, part.right.begin());
            fx.process (part, Blocks::of (hop));
        }
    }

    void silence (int count)
    {
        runFrames (Stereo (count * hop), 0, count);
    }

    /** Feeds a tone rising 2 dB per frame until it is notched; returns the frames it took (0: never). */
    int feedbackAt (double freqHz, int limit = 12)
    {
        const auto tone = ramp (limit * hop, freqHz, -40.0f, 2.0f);
        const int before = fk.activeNotchCount();
        // A second sign of a reaction besides the notch count. When a notch is refreshed, or
        // replaced while only one is allowed, the count stays the same, but a notch near the tone
        // then carries the current frame number in heardAt.
        const auto heard = [&] { return notchNear (freqHz) >= 0 && fk.notch (notchNear (freqHz)).heardAt == fk.frameCount(); };

        for (int f = 0; f < limit; ++f)
        {
            runFrames (tone, f, 1);

            // Checked after each single frame, so the result is exact: a reaction in the pass with
            // f = 3 returns 4. A change of the count in either direction ends the search, so a
            // release during the tone would end it too.
            if (fk.activeNotchCount() != before || heard())
                return f + 1;
        }

        return 0;
    }

    /** The slot of the active notch within 3 bins of freqHz, or -1. */
    int notchNear (double freqHz) const
    {
        // Three bins are 3 * 48000 / 2048 = 70.3 Hz. The rate is fixed here, so the helper only
        // suits the fixture's 48 kHz. Inactive slots are skipped because their old frequency may
        // still be stored.
        for (int s = 0; s < FeedbackKiller::numNotches; ++s)
            if (fk.notch (s).active && std::abs (fk.notch (s).frequency - freqHz) <= 3.0 * 48000.0 / 2048.0)
                return s;

        return -1;
    }

    // As the tests read it, index 0 holds the number of active notches and the following ones
    // their frequencies, the earliest set first.
    float meter (int i) { return fx.effect().meterValues[i].load(); }
};

TEST_F (FeedbackKillerTest, SearchesFromEightyHertzToTenKilohertz)
{
    // A bin is 48000 / 2048 = 23.44 Hz wide, which puts 80 Hz at 3.41 bins, yet the search starts
    // at 4. At 22050 Hz it lies at 7.43 bins and the start is 7, so the start is not simply
    // rounded up.
    EXPECT_EQ (FeedbackKiller::firstSearchBin (48000.0), 4);
    EXPECT_EQ (FeedbackKiller::endSearchBin (48000.0), 426);   // bins 4 .. 425: 93.75 .. 9961 Hz
    EXPECT_EQ (FeedbackKiller::firstSearchBin (44100.0), 4);
    EXPECT_EQ (FeedbackKiller::endSearchBin (44100.0), 464);
    EXPECT_EQ (FeedbackKiller::firstSearchBin (22050.0), 7);
    EXPECT_EQ (FeedbackKiller::endSearchBin (22050.0), 928);
    // At this rate 10 kHz would be bin 2560, far past the Nyquist bin 1024, so the expected end is
    // a fixed cap that stays below the top of the spectrum.
    EXPECT_EQ (FeedbackKiller::endSearchBin (8000.0), 1014);
}

TEST_F (FeedbackKillerTest, BinLevelsAreTheLevelOfASineOnItsBin)
{
    // Bin 100 at 48 kHz: 2343.75 Hz. The windowed spectrum is scaled so that a sine reads
    // its own level in dBFS; its neighbours two bins away lie in the window's null.
    const double f = 100.0 * 48000.0 / 2048.0;
    // The bin spacing implies 2048 samples per spectrum, two hops. After three frames the last
    // spectrum holds nothing but the sine.
    runFrames (signals::sine (3 * hop, f, 48000.0, 0.25f), 0, 3);
    EXPECT_NEAR (fk.binLevelDb (100), 20.0 * std::log10 (0.25), 0.02);
    EXPECT_NEAR (fk.binLevelDb (99), fk.binLevelDb (101), 0.01);
    // A neighbouring bin sees half the amplitude, as with a Hann window: 20 * log10 (0.5) = -6.02
    // dB, here about -18.06 dBFS against -12.04.
    EXPECT_NEAR (fk.binLevelDb (99), fk.binLevelDb (100) - 6.02, 0.05);
    EXPECT_LT (fk.binLevelDb (98), fk.binLevelDb (100) - 60.0);
    EXPECT_LT (fk.binLevelDb (300), -120.0);
}

TEST_F (FeedbackKillerTest, ASteadySineIsNotchedOnlyAtHighSensitivityAfterEightFrames)
{
    const auto tone = signals::sine (40 * hop, 1000.0, 48000.0, 0.5f);

    for (int s : { 0, 1 })
    {
        fx.set (FeedbackKiller::sensitivity, (float) s);
        // Without the reset, frames heard at the previous sensitivity could count towards the
        // eight expected below.
        fx.effect().reset();
        runFrames (tone, 0, 40);
        EXPECT_EQ (fk.activeNotchCount(), 0) << s;
    }

    fx.set (FeedbackKiller::sensitivity, 2.0f);
    fx.effect().reset();
    runFrames (tone, 0, 7);
    EXPECT_EQ (fk.activeNotchCount(), 0);
    // Continues at frame 7 of the same tone, so the phase runs on without a click and this is the
    // eighth frame since the reset.
    runFrames (tone, 7, 1);
    ASSERT_EQ (fk.activeNotchCount(), 1);
    // 1000 Hz lies at 42.67 bins, between two centres. Half a bin, 11.7 Hz, is the allowed error.
    EXPECT_NEAR (fk.notch (0).frequency, 1000.0, 48000.0 / 2048.0 * 0.5);
    EXPECT_EQ (meter (0), 1.0f);
    EXPECT_EQ (meter (1), fk.notch (0).frequency);
    EXPECT_EQ (meter (2), 0.0f);

    // The default cut: 12 dB at its frequency.
    EXPECT_NEAR (sectionGainDb (fk.notch (0), fk.notch (0).frequency, 48000.0), -12.0, 1e-3);

    const auto out = fx.run (signals::sine (48000, 1000.0, 48000.0, 0.5f), Blocks::of (512));
    // The bound is looser than the 12 dB cut because the notch may sit slightly off 1000 Hz,
    // leaving the tone on its flank. Measuring from sample 24000 skips the time the filter needs
    // to settle.
    EXPECT_LT (toDb (amplitudeAt (out.left, 1000.0, 48000.0, 24000) / 0.5), -9.0);
}

TEST_F (FeedbackKillerTest, AGrowingToneIsNotchedAtItsFourthFrameAtTheEarliest)
{
    EXPECT_EQ (feedbackAt (2000.0), 4);
    EXPECT_NE (notchNear (2000.0), -1);

    // Growing by 0.2 dB a frame is not feedback.
    fx.effect().reset();
    // Over 60 frames this climbs 12 dB, more than the 8 dB the first tone gains in its four
    // frames. The rate of growth therefore has to decide, not the total rise.
    const auto slow = ramp (60 * hop, 3000.0, -40.0f, 0.2f);
    runFrames (slow, 0, 60);
    EXPECT_EQ (fk.activeNotchCount(), 0);
}

TEST_F (FeedbackKillerTest, WidthAndDepthShapeEveryNotchAtEachFrame)
{
    ASSERT_EQ (feedbackAt (1500.0), 4);
    const int slot = notchNear (1500.0);
    const double f = fk.notch (slot).frequency;
    fx.set (FeedbackKiller::depth, 24.0f);
    fx.set (FeedbackKiller::width, 2.0f);
    // One frame is enough for the changed settings to reach a notch that already exists; no new
    // feedback is needed.
    silence (1);

    EXPECT_NEAR (sectionGainDb (fk.notch (slot), f, 48000.0), -24.0, 1e-3);
    // Depth is entered as a positive number and becomes a gain of -24 dB, while width 2 has to
    // match a third argument of 12.0. The design is in double, hence the casts before comparing.
    const auto design = designPeakingBiquad (f, -24.0, 12.0, 48000.0);
    EXPECT_FLOAT_EQ (fk.notch (slot).b0, (float) design.b0);
    EXPECT_FLOAT_EQ (fk.notch (slot).a2, (float) design.a2);
}

TEST_F (FeedbackKillerTest, WithOneNotchASecondFeedbackReplacesTheFirst)
{
    fx.set (FeedbackKiller::maxNotches, 1.0f);
    ASSERT_EQ (feedbackAt (1000.0), 4);
    silence (3);
    // The count stays at 1 during the replacement, so feedbackAt notices it only through heardAt.
    ASSERT_EQ (feedbackAt (2500.0), 4);
    EXPECT_EQ (fk.activeNotchCount(), 1);
    EXPECT_EQ (notchNear (1000.0), -1);
    EXPECT_NE (notchNear (2500.0), -1);
    EXPECT_EQ (meter (0), 1.0f);
    EXPECT_NEAR (meter (1), 2500.0f, 12.0f);
}

TEST_F (FeedbackKillerTest, FeedbackWithinThreeBinsRefreshesItsNotch)
{
    ASSERT_EQ (feedbackAt (1000.0), 4);
    // A copy, not a reference: the slot is updated below, and a reference would compare the notch
    // with itself.
    const auto first = fk.notch (notchNear (1000.0));
    silence (10);

    // Two bins higher: the same notch is heard again.
    ASSERT_EQ (feedbackAt (1000.0 + 2.0 * 48000.0 / 2048.0), 4);
    EXPECT_EQ (fk.activeNotchCount(), 1);
    const auto& again = fk.notch (notchNear (1000.0));
    // Only heardAt moves on. The notch keeps its place although the second tone was at 1046.9 Hz,
    // and keeping setAt preserves its rank in the meters.
    EXPECT_EQ (again.frequency, first.frequency);
    EXPECT_EQ (again.setAt, first.setAt);
    EXPECT_EQ (again.heardAt, fk.frameCount());

    // Five bins away it is another.
    silence (10);
    // 1117.2 Hz is 117 Hz from the first notch, beyond the 70.3 Hz within which a notch is
    // refreshed.
    ASSERT_EQ (feedbackAt (1000.0 + 5.0 * 48000.0 / 2048.0), 4);
    EXPECT_EQ (fk.activeNotchCount(), 2);
    EXPECT_EQ (meter (0), 2.0f);
    EXPECT_EQ (meter (1), first.frequency);   // the earliest set comes first
}

TEST_F (FeedbackKillerTest, ANotchNotHeardIsReleasedUnlessHeldOrLearning)
{
    fx.set (FeedbackKiller::release, 2.0f);   // 93.75 frames at 48 kHz

    // -1 stands for neither switch; the other values are parameter indices, switched on for one
    // pass and off again at its end.
    for (int keep : { -1, (int) FeedbackKiller::hold, (int) FeedbackKiller::learn })
    {
        SCOPED_TRACE (keep);
        fx.effect().reset();

        if (keep >= 0)
            fx.set (keep, 1.0f);

        ASSERT_EQ (feedbackAt (1200.0), 4);
        // The tone still fills part of the analysis window right after it stops, so heardAt may
        // advance a little. It is read only after these frames.
        silence (4);
        const int slot = notchNear (1200.0);
        ASSERT_GE (slot, 0);
        const auto heard = fk.notch (slot).heardAt;
        // Brings the counter to exactly heardAt + 93, just under the limit of 93.75. With heardAt
        // 5 and the counter at 8, for example, 90 frames are run.
        silence ((int) (heard + 93 - fk.frameCount()));
        EXPECT_TRUE (fk.notch (slot).active);
        silence (1);   // the 94th frame without a hit
        EXPECT_EQ (fk.notch (slot).active, keep >= 0);
        EXPECT_EQ (meter (0), keep >= 0 ? 1.0f : 0.0f);

        if (keep >= 0)
            fx.set (keep, 0.0f);
    }
}

TEST_F (FeedbackKillerTest, ClearAllRemovesEveryNotchAndSwitchesItselfBack)
{
    ASSERT_EQ (feedbackAt (800.0), 4);
    silence (2);
    ASSERT_EQ (feedbackAt (3000.0), 4);
    ASSERT_EQ (fk.activeNotchCount(), 2);

    fx.set (FeedbackKiller::clearAll, 1.0f);
    // A single sample suffices: clearing and the meter update happen with the block and do not
    // wait for a full analysis frame.
    Stereo one (1);
    fx.process (one);
    EXPECT_EQ (fk.activeNotchCount(), 0);
    EXPECT_EQ (fx.effect().param (FeedbackKiller::clearAll), 0.0f);
    EXPECT_EQ (meter (0), 0.0f);
    EXPECT_EQ (meter (1), 0.0f);
}

TEST_F (FeedbackKillerTest, WithoutNotchesTheSignalIsUntouchedAndNothingAllocates)
{
    const auto in = signals::noise (48000, 0.5f, 3u);
    auto io = in;

    {
        // Allocations are counted while arm lives. The buffers are built before it and the scope
        // closes before the next one is made, so only processing and parameter changes are
        // counted.
        AllocationCounter::ScopedArm arm;
        fx.process (io, Blocks::randomUpTo (1024, 4));
        EXPECT_EQ (arm.allocations(), 0u);
    }

    EXPECT_EQ (fk.activeNotchCount(), 0);
    EXPECT_EQ (io.left, in.left);
    EXPECT_EQ (io.right, in.right);

    // Setting, refreshing and clearing notches allocates nothing either.
    const auto tone = ramp (8 * hop, 2000.0, -40.0f, 2.0f);
    auto toneIo = tone;

    {
        AllocationCounter::ScopedArm arm;
        // Eight frames of this rise are enough to set a notch at the fourth and hear it again
        // afterwards; the next pass then takes the clear request.
        fx.process (toneIo, Blocks::of (hop));
        fx.set (FeedbackKiller::clearAll, 1.0f);
        fx.process (toneIo, Blocks::of (hop));
        EXPECT_EQ (arm.allocations(), 0u);
    }
}

} // namespace
} // namespace ondrel::test
