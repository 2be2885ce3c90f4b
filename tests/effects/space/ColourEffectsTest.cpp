/*
 * Tests three colour effects: a distortion with five curves, a saturator with three, and a warmer
 * without modes. A parameterised fixture first puts every curve through the same rules on silence,
 * offsets, dry mix and channel separation. The tests after it mostly run two instances that differ
 * in one setting and compare the outputs, so that the rest of the path cancels out. Gains are
 * usually measured with tiny tones, where the curves are nearly straight. Filter state and control
 * positions carry over between runs, so an instance is reset before it is measured again.
 */
#include "effects/space/AnalogWarmer.h"
#include "effects/space/ColourStages.h"
#include "effects/space/Distortion.h"
#include "effects/space/ModulationLfo.h"
#include "effects/space/Saturator.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    using Params = std::initializer_list<std::pair<int, float>>;

    /** A colour effect of the given type id with some parameters set before prepare. */
    EffectHarness colour (int typeId, Params params, double rate = 48000.0)
    {
        // 23 is the distortion, 24 the saturator and 25 the warmer. Any other id also ends up as
        // the warmer, so a new effect needs its own case.
        switch (typeId)
        {
            case 23: return preparedWith<Distortion> (rate, params);
            case 24: return preparedWith<Saturator> (rate, params);
            default: return preparedWith<AnalogWarmer> (rate, params);
        }
    }

    /** Noise with a tone on the left, noise alone on the right. */
    Stereo programme (int frames)
    {
        // The seed is fixed, so every call with the same length returns the same signal, and two
        // instances can be fed from separate calls.
        auto s = signals::noise (frames, 0.2f, 11u);
        const auto tone = signals::sine (frames, 220.0, 48000.0, 0.5f);

        // The tone goes to one side only, which makes the channels differ and lets a mix-up
        // between them show.
        for (int i = 0; i < frames; ++i)
            s.left[(size_t) i] += tone.left[(size_t) i];

        return s;
    }
}

//==============================================================================
namespace
{
// One curve under test. The row supplies both the settings that make() applies and the name of the
// test.
struct ModeRow
{
    int typeId;
    int mode;   // -1: the effect has none
    // Zero means make() leaves the parameter at its default.
    float bias;
};

// GoogleTest uses this to print the row when a test fails; without it the row would appear as raw
// bytes.
std::ostream& operator<< (std::ostream& os, const ModeRow& r)
{
    return os << "type " << r.typeId << " mode " << r.mode << " bias " << r.bias;
}

// Test names may hold only letters, digits and underscores, so the mode is shifted by one: -1
// gives "Type25Mode0" with no minus sign. Names must also be unique. The suffix separates a biased
// row from the plain one, but two biased rows of the same mode would clash.
std::string modeRowName (const ::testing::TestParamInfo<ModeRow>& info)
{
    return "Type" + std::to_string (info.param.typeId) + "Mode" + std::to_string (info.param.mode + 1)
           + (info.param.bias != 0.0f ? "Biased" : "");
}

class ColourModes : public ::testing::TestWithParam<ModeRow>
{
protected:
    // Builds the effect with its defaults, then applies the row and any extra settings on top, in
    // that order, so the extras win.
    EffectHarness make (Params more = {})
    {
        auto fx = colour (GetParam().typeId, {});

        if (GetParam().mode >= 0)
            fx.set ("Mode", (float) GetParam().mode);

        if (GetParam().bias != 0.0f)
            fx.set ("Bias", GetParam().bias);

        for (const auto& [index, value] : more)
            fx.set (index, value);

        // The settings were changed after prepare. The reset puts them in force from the first
        // sample, which the exact comparisons in these tests need.
        fx.effect().reset();   // as after the engine's reset, with these settings
        return fx;
    }
};
} // namespace

// The biased rows are the demanding ones: a shifted curve need not map zero to zero, so its
// resting offset has to be gone from the very first sample.
TEST_P (ColourModes, SilenceAfterAResetStaysSilent)
{
    auto fx = make();
    auto io = signals::dc (4800, 0.0f);
    fx.process (io, Blocks::randomUpTo (256, 3));
    EXPECT_LE (peak (io.left), 1e-9f);
    EXPECT_LE (peak (io.right), 1e-9f);
}

TEST_P (ColourModes, AStepDecaysToZeroThroughTheDcBlocker)
{
    auto fx = make();
    auto io = signals::dc (48000 * 2, 0.5f);
    fx.process (io, Blocks::of (256));
    EXPECT_GT (peak (io.left, 0, 512), 0.01f) << "the step comes through at first";
    // A constant input stays constant through a curve, so only the DC blocker can remove it. The
    // check covers the last 4800 samples, after 1.9 seconds of decay.
    EXPECT_LT (peak (io.left, 48000 * 2 - 4800), 1e-4f);
    EXPECT_LT (peak (io.right, 48000 * 2 - 4800), 1e-4f);
}

TEST_P (ColourModes, NoMixReturnsTheInputExactly)
{
    // Must come before make(), because the choice of mix index below would otherwise hand the
    // saturator's index to the warmer.
    if (GetParam().typeId == 25)
        GTEST_SKIP() << "the Analog Warmer has no mix";

    // The mix indices come from two different enums, so both are cast to int to give the
    // conditional one type.
    auto fx = make ({ { GetParam().typeId == 23 ? (int) Distortion::mix : (int) Saturator::mix, 0.0f } });
    const auto in = programme (4800);
    const auto out = fx.run (in, Blocks::randomUpTo (300, 5));
    // Bit equality means the dry path is neither filtered nor delayed nor rescaled.
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_P (ColourModes, ChannelsRunOnTheirOwnState)
{
    auto fx = make();

    if (GetParam().typeId == 25)
        fx.set (AnalogWarmer::drift, 0.0f);   // the drift wanders each side apart on purpose
    auto in = programme (4800);
    in.right = in.left;
    const auto out = fx.run (in, Blocks::of (128));
    EXPECT_EQ (out.left, out.right) << "the same input gives the same output on both channels";

    // A second instance is needed because the first one's filters already hold the end of the
    // previous run.
    auto fresh = make();

    if (GetParam().typeId == 25)
        fresh.set (AnalogWarmer::drift, 0.0f);

    // Only the right input changes, from a copy of the left to silence, so any difference in the
    // left output must have crossed over.
    Stereo leftOnly (in.left, std::vector<float> (in.left.size(), 0.0f));
    const auto alone = fresh.run (leftOnly, Blocks::of (128));
    EXPECT_EQ (alone.left, out.left) << "the right channel does not leak into the left";
}

// Thirteen rows: nine for the distortion, of which four repeat a mode with a bias, three for the
// saturator and one for the warmer. Crush appears without a bias only.
INSTANTIATE_TEST_SUITE_P (Curves, ColourModes, ::testing::Values (
    ModeRow { 23, Distortion::tube, 0.0f }, ModeRow { 23, Distortion::hard, 0.0f },
    ModeRow { 23, Distortion::fuzz, 0.0f }, ModeRow { 23, Distortion::fold, 0.0f },
    ModeRow { 23, Distortion::crush, 0.0f }, ModeRow { 23, Distortion::tube, 40.0f },
    ModeRow { 23, Distortion::hard, -50.0f }, ModeRow { 23, Distortion::fuzz, 30.0f },
    ModeRow { 23, Distortion::fold, 50.0f },
    ModeRow { 24, Saturator::tape, 0.0f }, ModeRow { 24, Saturator::tube, 0.0f },
    ModeRow { 24, Saturator::transformer, 0.0f },
    ModeRow { 25, -1, 0.0f }), modeRowName);

//==============================================================================
TEST (Distortion, OutputMinusSixDecibelsHalvesTheShapedLevel)
{
    const auto in = programme (9600);

    // The bounds are written out, so a sixth mode would not be covered until the limit is raised.
    for (int mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE (mode);
        auto full = preparedWith<Distortion> (48000.0, { { Distortion::mode, (float) mode }, { Distortion::output, 0.0f } });
        auto half = preparedWith<Distortion> (48000.0, { { Distortion::mode, (float) mode }, { Distortion::output, -6.0f } });
        const auto a = full.run (in);
        const auto b = half.run (in);

        // 0.5011872 is 10^(-6/20). A plain ratio at every sample shows that the output gain acts
        // after the curve; a change of level before it would alter the shape as well.
        for (int i = 0; i < in.frames(); ++i)
            ASSERT_NEAR (b.left[(size_t) i], a.left[(size_t) i] * 0.5011872f, 2e-6f) << i;

        // Two silent outputs would pass the loop above, so the level is checked too.
        EXPECT_GT (rms (a.left), 0.05f);
    }
}

namespace
{
// A tone setting from 0 to 100 and the cutoff expected for it.
struct ToneRow { float tone; double hz; };

class DistortionTone : public ::testing::TestWithParam<ToneRow> {};
} // namespace

// The points lie on 800 x 25^(tone / 100): at 50 that is 800 x 5 = 4000 Hz, and at 65 it is 800 x
// 8.103 = 6482.6 Hz. Equal steps of the control are therefore equal musical intervals.
TEST_P (DistortionTone, CutoffRisesFrom800HzTo20kHz)
{
    EXPECT_NEAR (Distortion::toneCutoffHz (GetParam().tone), GetParam().hz, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Points, DistortionTone, ::testing::Values (
    ToneRow { 0.0f, 800.0 }, ToneRow { 65.0f, 6482.6 }, ToneRow { 100.0f, 20000.0 }, ToneRow { 50.0f, 4000.0 }));

TEST (Distortion, ToneLowPassIsThreeDecibelsDownAtItsCutoff)
{
    // No drive and a small signal: the tube curve is all but straight. Against the open
    // tone (20 kHz), the rest of the path cancels.
    auto at800 = [] (float tone)
    {
        // Each call builds a new instance, so the two measurements share no filter state.
        auto fx = preparedWith<Distortion> (48000.0, { { Distortion::drive, 0.0f }, { Distortion::tone, tone },
                                                       { Distortion::output, 0.0f } });
        return gainDbAt (fx, 800.0, 0.001f);
    };

    // Tone 0 puts the cutoff at 800 Hz, exactly where the gain is measured, while tone 100 takes
    // off almost nothing there. The difference is the -3 dB of the filter alone.
    EXPECT_NEAR (at800 (0.0f) - at800 (100.0f), -3.0, 0.05);
}

TEST (Distortion, SixteenBitCrushWithoutDownsamplingIsTheDriveFactorAndTheClip)
{
    // Drive is not set here, so the test depends on its default being the 14 dB used in the
    // formula below.
    auto fx = preparedWith<Distortion> (48000.0, { { Distortion::mode, (float) Distortion::crush },
                                                   { Distortion::bits, 16.0f }, { Distortion::down, 1.0f },
                                                   { Distortion::tone, 100.0f }, { Distortion::output, 0.0f } });
    // 10^(14 / 20) is about 5.01, so the factor is 1 + 0.05 x 5.01 = 1.25, or 1.94 dB. An input of
    // 0.25 then reaches only 0.31, well below the clip.
    const double factor = 1.0 + 0.05 * std::pow (10.0, 14.0 / 20.0);   // "Drive" 14 dB
    EXPECT_NEAR (gainDbAt (fx, 1000.0, 0.25f), toDb (factor), 0.02);

    fx.effect().reset();
    // At full scale the same factor asks for 1.25, so the clip must act. The lower bound shows
    // that the signal really gets up to the limit. The first 960 samples, 20 ms, are left out of
    // both.
    const auto loud = fx.run (signals::sine (4800, 1000.0, 48000.0, 1.0f));
    EXPECT_LT (peak (loud.left, 960), 1.03f) << "held values never pass +-1";
    EXPECT_GT (peak (loud.left, 960), 0.97f);
}

TEST (Distortion, CrusherHoldsEveryDownthSampleWhateverTheBlockSizes)
{
    // The crusher's counter carries over from block to block.
    const auto in = signals::sine (9600, 300.0, 48000.0, 0.4f);
    // 512 = 73 x 7 + 1, so blocks do not end on a hold boundary. A counter restarted with each
    // block would shift the held samples and break the exact match.
    auto whole = preparedWith<Distortion> (48000.0, { { Distortion::mode, (float) Distortion::crush }, { Distortion::down, 7.0f } });
    auto pieces = preparedWith<Distortion> (48000.0, { { Distortion::mode, (float) Distortion::crush }, { Distortion::down, 7.0f } });
    EXPECT_EQ (whole.run (in, Blocks::of (512)).left, pieces.run (in, Blocks::randomUpTo (13, 4)).left);
}

//==============================================================================
namespace
{
// A drive in decibels and the linear gain expected to make up for it.
struct AutoGainRow { float driveDb; double gain; };

class SaturatorAutoGain : public ::testing::TestWithParam<AutoGainRow> {};
} // namespace

TEST_P (SaturatorAutoGain, KeepsTheLevelAboutEven)
{
    // Checks the formula by itself; the loop below then checks that the audio path applies it.
    EXPECT_NEAR (Saturator::autoGainAt (GetParam().driveDb), GetParam().gain, 1e-5);

    // The effect scales the shaped signal by exactly that.
    const auto in = programme (4800);
    // Auto gain is not set here, so this instance relies on it being on by default.
    auto on = preparedWith<Saturator> (48000.0, { { Saturator::drive, GetParam().driveDb } });
    auto off = preparedWith<Saturator> (48000.0, { { Saturator::drive, GetParam().driveDb }, { Saturator::autoGain, 0.0f } });
    const auto a = on.run (in);
    const auto b = off.run (in);

    for (int i = 0; i < in.frames(); ++i)
        ASSERT_NEAR (a.left[(size_t) i], b.left[(size_t) i] * GetParam().gain, 1e-5) << i;
}

// From 8 to 24 dB the drive grows about 6.3 times, while the gain falls only from 0.47 to 0.30: a
// saturating curve adds less and less level as it is pushed.
INSTANTIATE_TEST_SUITE_P (Drives, SaturatorAutoGain, ::testing::Values (
    AutoGainRow { 0.0f, 1.02982 }, AutoGainRow { 8.0f, 0.47076 }, AutoGainRow { 24.0f, 0.30004 }));

TEST (Saturator, TransformerDrivesTheLowsHarderThanTheHighs)
{
    // Small signals against the tape curve (slope about 1): the transformer's lows see
    // 0.5 x 2 g, its highs 0.8 g.
    auto gains = [] (int mode)
    {
        // Soften and auto gain are off and drive is 0 dB, so g is 1 and the mode is all that
        // differs between the two measurements.
        auto fx = preparedWith<Saturator> (48000.0, { { Saturator::mode, (float) mode }, { Saturator::soften, 0.0f },
                                                      { Saturator::autoGain, 0.0f }, { Saturator::drive, 0.0f } });
        const double low = gainDbAt (fx, 25.0, 0.001f);
        // Clears what the 25 Hz tone left in the filters before the high tone is measured.
        fx.effect().reset();
        return std::make_pair (low, gainDbAt (fx, 4000.0, 0.001f));
    };

    const auto tape = gains (Saturator::tape);
    const auto transformer = gains (Saturator::transformer);
    // The highs see 0.8 x 1, about -1.94 dB against tape.
    EXPECT_NEAR (transformer.second - tape.second, toDb (0.8), 0.1);
    // The lows see 0.5 x 2 x 1 = 1, so they match tape at 0 dB.
    EXPECT_NEAR (transformer.first - tape.first, 0.0, 0.3);
}

//==============================================================================
TEST (AnalogWarmer, EveryControlAtZeroLeavesOnlyTheDcBlockerAndTheTwentyKilohertzLowPass)
{
    auto fx = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::warmth, 0.0f }, { AnalogWarmer::saturation, 0.0f },
                                                     { AnalogWarmer::tone, 0.0f }, { AnalogWarmer::soften, 0.0f },
                                                     { AnalogWarmer::drift, 0.0f } });
    const auto in = programme (9600);
    const auto out = fx.run (in, Blocks::randomUpTo (200, 8));

    // Rebuilds the expected path from the DC blocker and one-pole low pass, in that order. Both
    // keep state, so one pair of objects must run through the whole signal from its first sample.
    DcBlocker dc;
    OnePoleLowPass lowPass;
    const double c = onePoleCoefficient (20000.0f, 48000.0);

    for (int i = 0; i < in.frames(); ++i)
        ASSERT_NEAR (out.left[(size_t) i], lowPass.process (dc.process (in.left[(size_t) i]), c), 2e-6) << i;
}

TEST (AnalogWarmer, WarmthLiftsTheLowsAndToneTiltsTheHighs)
{
    // Tone is left at its default, which has to be the centre of its range for bright and dark to
    // come out as mirror images below.
    auto flat = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::warmth, 0.0f }, { AnalogWarmer::saturation, 0.0f },
                                                       { AnalogWarmer::soften, 0.0f }, { AnalogWarmer::drift, 0.0f } });
    auto warm = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::warmth, 100.0f }, { AnalogWarmer::saturation, 0.0f },
                                                       { AnalogWarmer::soften, 0.0f }, { AnalogWarmer::drift, 0.0f } });
    auto bright = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::warmth, 0.0f }, { AnalogWarmer::saturation, 0.0f },
                                                         { AnalogWarmer::tone, 100.0f }, { AnalogWarmer::soften, 0.0f },
                                                         { AnalogWarmer::drift, 0.0f } });
    auto dark = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::warmth, 0.0f }, { AnalogWarmer::saturation, 0.0f },
                                                       { AnalogWarmer::tone, -100.0f }, { AnalogWarmer::soften, 0.0f },
                                                       { AnalogWarmer::drift, 0.0f } });

    // All the measurements share the flat instance, so both effects are reset each time; otherwise
    // the previous tone would still ring in their filters.
    auto difference = [&flat] (EffectHarness& fx, double hz)
    {
        flat.effect().reset();
        fx.effect().reset();
        return gainDbAt (fx, hz, 0.001f) - gainDbAt (flat, hz, 0.001f);
    };

    // At 40 Hz full warmth gives between 4 and 5 dB, and by 5 kHz nothing of it is left.
    const double lows = difference (warm, 40.0);
    EXPECT_GT (lows, 4.0);
    EXPECT_LT (lows, 5.01);
    EXPECT_NEAR (difference (warm, 5000.0), 0.0, 0.05);

    const double lifted = difference (bright, 18000.0);
    EXPECT_GT (lifted, 3.0);
    EXPECT_LT (lifted, 4.01);
    // Turning the tone fully down must cut by as much as turning it fully up lifts, to within 0.05
    // dB.
    EXPECT_NEAR (difference (dark, 18000.0), -lifted, 0.05);
    EXPECT_NEAR (difference (bright, 300.0), 0.0, 0.05);
}

TEST (AnalogWarmer, RedesignsItsFiltersOnlyWhenTheirControlsMove)
{
    EffectHarness fx (std::make_unique<AnalogWarmer>(), 48000.0);
    auto& warmer = fx.as<AnalogWarmer>();
    auto io = programme (4800);
    fx.process (io, Blocks::of (64));
    // The first blocks design the filters once already, so counting starts after them.
    const auto afterFirst = warmer.designCount();

    fx.set (AnalogWarmer::saturation, 80.0f);
    fx.set (AnalogWarmer::drift, 80.0f);
    fx.set (AnalogWarmer::output, 3.0f);
    fx.process (io, Blocks::of (64));
    EXPECT_EQ (warmer.designCount(), afterFirst) << "nothing a filter depends on moved";

    for (int p : { (int) AnalogWarmer::warmth, (int) AnalogWarmer::tone, (int) AnalogWarmer::soften })
    {
        const auto before = warmer.designCount();
        fx.set (p, 10.0f);
        fx.process (io, Blocks::of (64));
        // The run is 75 blocks of 64 samples and still costs one design, so a moved control is
        // taken up in a single step and not block by block. The new value of 10 must differ from
        // the current one, or nothing would count as moved.
        EXPECT_EQ (warmer.designCount(), before + 1) << "parameter " << p;
    }

    const auto beforeReset = warmer.designCount();
    // No control has moved here; the reset alone makes the next block design again.
    warmer.reset();
    fx.process (io, Blocks::of (64));
    EXPECT_EQ (warmer.designCount(), beforeReset + 1) << "the first block after a reset designs afresh";
}

TEST (AnalogWarmer, DriftWandersEachChannelApartByAtMostAboutATenthOfADecibel)
{
    // 1 kHz through the warmer with and without drift: the level ratio is the drift.
    const int frames = 48000 * 20;   // one cycle of the 0.05 Hz drift
    const auto in = signals::sine (frames, 1000.0, 48000.0, 0.25f);
    auto still = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::drift, 0.0f } });
    auto drifting = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::drift, 100.0f } });
    const auto a = still.run (in, Blocks::of (512));
    const auto b = drifting.run (in, Blocks::of (512));

    // The starting values lie outside the range expected below, so the first reading replaces
    // both.
    double lowest = 1.0, highest = -1.0, apart = 0.0;

    // One reading every 100 ms, 199 in all. Each window of 480 samples holds ten whole cycles of
    // the 1 kHz tone, so its level does not depend on where in the cycle it begins.
    for (int i = 4800; i < frames; i += 4800)
    {
        // Both instances got the same input and differ only in drift, so the ratio of their levels
        // removes everything else the warmer does.
        const double left = toDb (rms (b.left, i - 480, i) / rms (a.left, i - 480, i));
        const double right = toDb (rms (b.right, i - 480, i) / rms (a.right, i - 480, i));
        lowest = std::min (lowest, std::min (left, right));
        highest = std::max (highest, std::max (left, right));
        apart = std::max (apart, std::abs (left - right));
    }

    EXPECT_GT (lowest, -0.16);
    EXPECT_LT (highest, 0.16);
    // The limits above would also hold with no drift at all. This check and the next one show that
    // it moves, and not in step on both sides.
    EXPECT_GT (highest - lowest, 0.1) << "the level wanders";
    EXPECT_GT (apart, 0.02) << "left and right wander independently";
}

TEST (AnalogWarmer, DriftMovesEvery64SamplesWhateverTheBlockSizes)
{
    const auto in = programme (48000);
    auto whole = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::drift, 100.0f } });
    auto pieces = preparedWith<AnalogWarmer> (48000.0, { { AnalogWarmer::drift, 100.0f } });
    const auto a = whole.run (in, Blocks::of (512));
    // Blocks of up to 40 samples are shorter than the 64-sample drift step, so each step spans
    // several calls and its position must carry over. The other instance gets eight whole steps
    // per block.
    const auto b = pieces.run (in, Blocks::randomUpTo (40, 6));
    // The exact match also needs both instances to start their drift from the same state.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}
