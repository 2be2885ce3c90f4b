/*
 * Tests a voice changer at two levels: the settings it hands to its pitch shifter and voice stage,
 * and the sound that comes out. Parameters take effect when a block is processed, so the settings
 * tests run one short block before they read anything back. The sound tests allow for the latency
 * and leave out the start of the output before they judge pitch and level. Running the dry path
 * alone gives exact results, since it is only delayed and scaled.
 */
#include "AllocationCounter.h"
#include "PitchTestSupport.h"

#include "effects/dynamics/VoiceChanger.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct VoiceChangerTest : DynamicsTest
{
    EffectHarness fx { 55, 48000.0 };
    VoiceChanger& vc = fx.as<VoiceChanger>();

    // Processes a short silent block so that parameters set before it reach the shifter and the
    // voice stage.
    void oneBlock()
    {
        Stereo one (64);
        fx.process (one);
    }
};

// A sample rate, a range setting and the latency expected for them, in samples.
struct RangeRow
{
    double rate;
    int range;
    int latency;
};

struct VoiceChangerLatency : DynamicsTestWithParam<RangeRow>
{
};

TEST_P (VoiceChangerLatency, IsTheShiftersForTheRange)
{
    const auto row = GetParam();
    EffectHarness fx (55, row.rate);
    fx.set (VoiceChanger::range, (float) row.range);
    // Read before any block has run: the new latency has to be reported as soon as the parameter
    // is set.
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);

    // The shifter takes the range at the next block and delays the dry path by as much.
    fx.set (VoiceChanger::mix, 0.0f);
    // The click sits at frame 100, and the extra 600 frames leave room for it to come out at 100 +
    // latency.
    auto io = signals::clicks (row.latency + 600, 0, 0.5f, 100);
    fx.process (io);
    EXPECT_EQ (impulseDelay (io.left), 100 + row.latency);
    EXPECT_EQ (fx.as<VoiceChanger>().rangeInUse(), row.range);
}

// A higher range setting means a shorter delay. The latency is not simply proportional to the
// rate: 1528 at 48 kHz becomes 3020 at 96 kHz and not 3056.
INSTANTIATE_TEST_SUITE_P (Ranges, VoiceChangerLatency,
                          testing::Values (RangeRow { 48000.0, 1, 1528 }, RangeRow { 48000.0, 0, 2102 },
                                           RangeRow { 48000.0, 2, 993 }, RangeRow { 44100.0, 1, 1404 },
                                           RangeRow { 96000.0, 1, 3020 }));

TEST_F (VoiceChangerTest, CharactersAddTheirOffsetsToTheSettings)
{
    // The first five fields are the parameters to set, the others what the voice stage and the
    // shifter should then hold.
    struct Row
    {
        float character, pitch, formant, robot, whisper;
        float shift, formantShift, flatten, noise;
        int mode;
    };

    // Expected values are the character's offset plus the setting. Deep brings -5 semitones, so a
    // pitch of 2 gives -3. Kid brings a formant of +4, so -1 gives 3. Alien adds 3 and 8, so -12
    // and 6 become -9 and 14. Robot and whisper are percentages, stored as fractions from 0 to 1.
    const Row rows[] = {
        { 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, -3.0f, -3.0f, 0.0f, 0.0f, 0 },       // Deep with Pitch 2
        { 2.0f, 0.0f, -1.0f, 0.0f, 0.0f, 5.0f, 3.0f, 0.0f, 0.0f, 0 },        // Kid
        { 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0 },         // Robot
        { 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, -9.0f, -6.0f, 0.0f, 0.0f, 1 },       // Monster: growl
        { 5.0f, 0.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0 },        // Whisper 100 + 50, clamped
        { 6.0f, 0.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0.0f, 0.3f, 0.2f, 2 },       // Radio
        { 7.0f, -12.0f, 6.0f, 0.0f, 0.0f, -9.0f, 14.0f, 0.0f, 0.0f, 0 },     // Alien
        { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -5.0f, -3.0f, 0.0f, 0.0f, 0 },       // halves round away from 0
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.character);
        fx.effect().setParam (VoiceChanger::character, r.character);
        fx.set (VoiceChanger::pitch, r.pitch);
        fx.set (VoiceChanger::formant, r.formant);
        fx.set (VoiceChanger::robot, r.robot);
        fx.set (VoiceChanger::whisper, r.whisper);
        // Without a block the stage would still hold the settings of the row before.
        oneBlock();
        EXPECT_FLOAT_EQ (vc.voiceStage().shiftSemitones, r.shift);
        EXPECT_FLOAT_EQ (vc.shifterSettings().formantSemitones, r.formantShift);
        EXPECT_FLOAT_EQ (vc.voiceStage().flatten, r.flatten);
        EXPECT_FLOAT_EQ (vc.voiceStage().noiseAmount, r.noise);
        EXPECT_EQ (vc.voiceStage().characterMode, r.mode);
    }

    const auto& settings = vc.shifterSettings();
    EXPECT_EQ (settings.levelGateDb, -50.0f);
    EXPECT_EQ (settings.glideMs, 40.0f);
    EXPECT_EQ (settings.unvoicedGain, 0.6f);
    EXPECT_TRUE (settings.keepInputGrain);
}

TEST_F (VoiceChangerTest, TheVoiceStageFiltersAreDesignedForTheRate)
{
    fx.prepare (44100.0, 512);
    oneBlock();
    const auto& stage = vc.voiceStage();
    EXPECT_NEAR (sectionGainDb (stage.noiseFilter, 3000.0, 44100.0), 0.0, 1e-3);
    // -3.01 dB is the level at the corner of a second-order Butterworth filter, so this places the
    // band edges at 400 and 3400 Hz.
    EXPECT_NEAR (sectionGainDb (stage.character[0], 400.0, 44100.0), -3.01, 0.02);    // high-pass
    EXPECT_NEAR (sectionGainDb (stage.character[1], 3400.0, 44100.0), -3.01, 0.02);   // low-pass
    EXPECT_LT (sectionGainDb (stage.character[0], 100.0, 44100.0), -20.0);
    EXPECT_LT (sectionGainDb (stage.character[1], 12000.0, 44100.0), -20.0);
    // 441 samples are 10 ms at 44.1 kHz, the time constant of the envelope.
    EXPECT_FLOAT_EQ (stage.envelopeCoef, (float) (1.0 - std::exp (-1.0 / 441.0)));
}

TEST_F (VoiceChangerTest, MixZeroIsTheDrySignalDelayedAndScaledWithoutAJump)
{
    fx.set (VoiceChanger::mix, 0.0f);
    // A pitch far from zero shows that nothing of the shifted voice leaks into the dry output.
    fx.set (VoiceChanger::pitch, 7.0f);
    const int latency = fx.effect().latencySamples();
    const auto in = signals::noise (latency + 4000, 0.5f, 6u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 3));

    for (int i = 0; i < out.frames(); ++i)
    {
        // Until the delay has filled, the output has to be exact silence.
        const float l = i >= latency ? in.left[(size_t) (i - latency)] : 0.0f;
        const float r = i >= latency ? in.right[(size_t) (i - latency)] : 0.0f;
        ASSERT_EQ (out.left[(size_t) i], l) << i;
        ASSERT_EQ (out.right[(size_t) i], r) << i;
    }

    // -24 dB is approached by 0.002 of the distance per sample.
    fx.set (VoiceChanger::output, -24.0f);
    const auto level = fx.run (signals::dc (latency + 20000, 0.5f));
    const float target = std::pow (10.0f, -24.0f * 0.05f);
    // The first sample of this run comes out at index latency; before that the delay still gives
    // out the noise of the last run. The gain starts gliding at index 0, so it has made latency +
    // 1 steps by then. With a latency of 1528 that would leave 0.998^1529, or 4.7 % of the way.
    EXPECT_NEAR (level.left[(size_t) latency] / 0.5f, 1.0f + (target - 1.0f) * (1.0f - std::pow (0.998f, (float) latency + 1.0f)),
                 1e-3f);
    EXPECT_NEAR (level.left.back() / 0.5f, target, 1e-4f);

    // After a reset the first block starts at the target.
    fx.effect().reset();
    const auto fresh = fx.run (signals::dc (latency + 10, 0.5f));
    EXPECT_NEAR (fresh.left[(size_t) latency] / 0.5f, target, 1e-6f);
}

TEST_F (VoiceChangerTest, RobotHoldsVoicedSoundsOnNoteFortyEight)
{
    fx.set (VoiceChanger::robot, 100.0f);
    const auto voice = harmonicTone (48000 * 2, noteHz (57.0), 0.5f);
    const auto out = fx.run (voice, Blocks::of (256));
    // The input is note 57, so 48 can only come from the monotone. The first second is skipped,
    // and the median ignores stray pitch readings.
    EXPECT_NEAR (medianVoicedNote (out.left, 48000), 48.0, 0.15);

    // A character's pitch offset moves the monotone: Deep + Robot 100 % sits at 48 - 5.
    fx.effect().reset();
    fx.set (VoiceChanger::character, 1.0f);
    const auto deep = fx.run (voice, Blocks::of (256));
    EXPECT_NEAR (medianVoicedNote (deep.left, 48000), 43.0, 0.15);
}

TEST_F (VoiceChangerTest, DefaultsResynthesiseTheVoiceAtItsOwnPitch)
{
    const auto voice = harmonicTone (48000 * 2, noteHz (55.0), 0.5f);
    const auto out = fx.run (voice, Blocks::of (128));
    EXPECT_NEAR (medianVoicedNote (out.left, 48000), 55.0, 0.1);
    // Resynthesis does not keep the waveform, so only the level is compared, within 25 %.
    EXPECT_NEAR (rms (out.left, 48000), rms (voice.left, 48000), rms (voice.left, 48000) * 0.25);
}

TEST_F (VoiceChangerTest, TheMeterIsTheInputPeakOfTheBlock)
{
    Stereo quiet (256);
    fx.process (quiet);
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);

    auto loud = signals::sine (256, 1000.0, 48000.0, 0.3f);
    // The peak is put on the right channel and made negative, so the meter has to look at both
    // channels and at absolute values.
    loud.right[100] = -0.7f;
    // One block for the whole signal, as the meter shows the peak of the latest block.
    fx.process (loud, Blocks::of (256));
    EXPECT_FLOAT_EQ (fx.effect().meterValues[0].load(), 0.7f);

    auto over = signals::dc (256, 2.0f);
    // An input peak of 2.0 is shown as 1.0, the top of the meter.
    fx.process (over, Blocks::of (256));
    EXPECT_EQ (fx.effect().meterValues[0].load(), 1.0f);

    fx.effect().reset();
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
}

TEST_F (VoiceChangerTest, WhisperGrowlAndRadioStayFiniteWithoutAllocating)
{
    const auto voice = harmonicTone (24000, noteHz (50.0), 0.9f);

    for (float character : { 4.0f, 5.0f, 6.0f })
    {
        fx.set (VoiceChanger::character, character);
        // Pairs the characters 4, 5 and 6 with the ranges 0, 1 and 2, so each range is run once.
        fx.set (VoiceChanger::range, character - 4.0f);
        // Copied before counting starts, since the copy itself allocates.
        auto io = voice;
        std::size_t allocations = 0;

        {
            AllocationCounter::ScopedArm arm;
            fx.process (io, Blocks::randomUpTo (512, 2));
            // Read while the counter is still armed; the checks below run outside the scope, so
            // their own allocations are not counted.
            allocations = arm.allocations();
        }

        EXPECT_EQ (allocations, 0u) << character;
        EXPECT_TRUE (allFinite (io));
        // Guards against passing on mere silence, which would be finite too.
        EXPECT_GT (rms (io.left, 12000), 0.01f);
    }
}

} // namespace
} // namespace ondrel::test
