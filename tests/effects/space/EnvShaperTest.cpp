/*
 * Checks an effect that multiplies audio by a gain curve, and the free functions that evaluate
 * curves and thin them out. Most effect tests feed a constant 1, so the output buffer is the gain
 * itself and can be searched for restarts or compared with curve values. A test sets parameters,
 * processes audio and then reads the table, position or meter, because the state it inspects
 * belongs to the last processed block. The beat clock lives outside the effect, so tempo tests
 * must put it in a known position before they run.
 */
#include "effects/space/EnvCurve.h"
#include "effects/space/EnvShaper.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    class EnvShaperTest : public BeatClockFixture
    {
    protected:
        // The sample counts in the tests rest on this rate: at 48 kHz a beat at 120 BPM lasts
        // 24000 samples and a millisecond lasts 48.
        static EffectHarness shaper (std::initializer_list<std::pair<int, float>> params)
        {
            return preparedWith<EnvShaper> (48000.0, params);
        }

        // The 16 points of a straight ramp 0..100 %: the cubic table is then the line itself.
        static void setRamp (EffectHarness& fx)
        {
            // Point 0 is 0 % and point 15 is exactly 100 %, so the ramp spans the whole gain range
            // and its wrap is a fall from about 1 to 0.
            for (int i = 0; i < 16; ++i)
                fx.set (EnvShaper::firstPoint + i, (float) i * 100.0f / 15.0f);
        }

        // Indices where the gain falls back to the curve's start.
        static std::vector<int> restarts (const std::vector<float>& gain)
        {
            std::vector<int> found;
            // Starts at 1 because each sample is compared with the one before. A fall must exceed
            // 0.5 within one sample, so the slow rise of the ramp is never counted and its wrap is
            // counted once.
            for (int i = 1; i < (int) gain.size(); ++i)
                if (gain[(size_t) i] < gain[(size_t) (i - 1)] - 0.5f)
                    found.push_back (i);
            return found;
        }
    };
}

//==============================================================================
TEST_F (EnvShaperTest, DefaultCurveIsTheKickPresetThenFull)
{
    // Preset order matters here: index 0 supplies the default points checked below, and another
    // test picks "Gate" by its index 3.
    const auto presets = envCurvePresetList();
    ASSERT_EQ (presets.count, 7);
    EXPECT_STREQ (presets.presets[0].name, "Kick");
    const char* names[] = { "Kick", "Pump", "Fast", "Gate", "Swell", "Ramp", "Flat" };
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ (presets.presets[i].name, names[i]);

    EnvShaper fx;
    for (int i = 0; i < 64; ++i)
    {
        // Parameter names count from 1 while indices count from 0. The presets give 16 values, so
        // points 16 to 63 have no preset value and must default to 100 %, which is full gain.
        const auto* d = fx.paramDef (EnvShaper::firstPoint + i);
        EXPECT_EQ (juce::String (d->name), "P" + juce::String (i + 1));
        EXPECT_EQ (fx.param (EnvShaper::firstPoint + i), i < 16 ? presets.presets[0].points[i] : 100.0f) << d->name;
    }

    EnvShaper other;
    // Compares the addresses of the two definitions, not their contents, so a table built per
    // instance would fail even with equal entries.
    EXPECT_EQ (other.paramDef (20), fx.paramDef (20)) << "one shared table";
    EXPECT_EQ (fx.keyParamIndex(), 9);
    EXPECT_EQ (fx.grMeterRangeDb(), 40.0f);
}

TEST_F (EnvShaperTest, EveryCurveTableEntryLiesWithinZeroAndOne)
{
    // Alternating points make the 16-point cubic overshoot; a 64-point curve is linear.
    for (float resolution : { 0.0f, 1.0f })
    {
        auto fx = shaper ({ { EnvShaper::curveResolution, resolution } });
        // Point 0 is even and gets 0 %; points 15 and 63 are odd and get 100 %. The table
        // therefore begins at 0 and ends at 1 whether the curve uses 16 or 64 points.
        for (int i = 0; i < 64; ++i)
            fx.set (EnvShaper::firstPoint + i, (i % 2 == 0) ? 0.0f : 100.0f);

        auto io = signals::dc (128, 1.0f);
        fx.process (io);
        auto& effect = fx.as<EnvShaper>();
        // The search starts from the opposite limits, so the exact checks below fail in both
        // directions: an overshoot gives a value outside 0..1, and a curve that is scaled down
        // never reaches the limits.
        float lowest = 1.0f, highest = 0.0f;

        for (int i = 0; i < EnvShaper::tableSize; ++i)
        {
            lowest = std::min (lowest, effect.curveTableEntry (i));
            highest = std::max (highest, effect.curveTableEntry (i));
        }

        EXPECT_EQ (lowest, 0.0f) << resolution;
        EXPECT_EQ (highest, 1.0f) << resolution;
        EXPECT_EQ (effect.curveTableEntry (0), 0.0f);
        EXPECT_EQ (effect.curveTableEntry (EnvShaper::tableSize - 1), 1.0f);
    }
}

TEST_F (EnvShaperTest, TableFollowsPointChanges)
{
    auto fx = shaper ({ { EnvShaper::depth, 100.0f } });
    auto io = signals::dc (64, 1.0f);
    fx.process (io);
    auto& effect = fx.as<EnvShaper>();
    EXPECT_EQ (effect.curveTableEntry (0), 0.0f) << "Kick starts at 0";

    // The change is made between two blocks and the table is read after the second one. The buffer
    // already holds processed audio by then, which does no harm because the table alone is
    // examined.
    fx.set (EnvShaper::firstPoint, 50.0f);
    fx.process (io);
    EXPECT_FLOAT_EQ (effect.curveTableEntry (0), 0.5f);

    fx.set ("Curve Res", 1.0f);   // 64 points: P1 and P2 (18 %) at x = 0 and 1 / 63
    fx.process (io);
    EXPECT_FLOAT_EQ (effect.curveTableEntry (0), 0.5f);
    // Table entry 1 of 512 lies at x = 1/511. With 63 segments that is 63/511 = 0.123 of the way
    // from P1 (0.5) to P2 (0.18), which gives about 0.4605.
    EXPECT_NEAR (effect.curveTableEntry (1), 0.5f + (0.18f - 0.5f) * 63.0f / 511.0f, 1e-6f);
}

TEST_F (EnvShaperTest, TempoCurveRepeatsEveryNoteOnTheBeatGrid)
{
    // "1/4" at 120 BPM and 48 kHz: 24000 samples a curve. From beat 0.75 the first restart
    // comes when the beat passes 1, a quarter beat (6000 samples) on; an offset moves it.
    const struct { float offsetMs; int first; } rows[] = { { 0.0f, 6000 }, { 10.0f, 6480 }, { -10.0f, 5520 } };

    for (const auto& row : rows)
    {
        // The clock is shared between rows, so it is reset and placed at beat 0.75 again; a
        // position left over from the previous row would shift the expected restarts.
        beatClock::resetToDefaults();
        beatClock::beatPosition().store (0.75);
        // Smoothing is off so that the ramp falls within one sample, as restarts requires. An
        // offset of 10 ms is 480 samples, hence 6000 + 480 = 6480 and 6000 - 480 = 5520.
        auto fx = shaper ({ { EnvShaper::smooth, 0.0f }, { EnvShaper::offset, row.offsetMs } });
        setRamp (fx);

        // 60000 samples hold exactly three restarts in each row. Without an offset they fall at
        // 6000, 30000 and 54000, and the next would come at 78000.
        auto io = signals::dc (60000, 1.0f);
        runWithBeatClock (fx, io, 128);
        const auto found = restarts (io.left);

        // Must stop the test on a mismatch, because the loop below reads three elements.
        ASSERT_EQ (found.size(), 3u) << "Offset " << row.offsetMs;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (found[(size_t) k], row.first + 24000 * k, 1) << "Offset " << row.offsetMs << ", restart " << k;

        EXPECT_NEAR (io.left[(size_t) (row.first + 12000)], 0.5f, 1e-3f) << "halfway through the ramp";
    }
}

TEST_F (EnvShaperTest, DepthOrMixZeroLeavesTheGainAtOne)
{
    for (auto param : { EnvShaper::depth, EnvShaper::mix })
    {
        for (float trigger : { 0.0f, 1.0f })
        {
            auto fx = shaper ({ { param, 0.0f }, { EnvShaper::trigger, trigger } });
            // Kept as an untouched copy, since processing overwrites io. The comparison below is
            // exact, so a gain that is merely close to 1 fails.
            const auto in = signals::noise (24000, 0.9f, 21u);
            auto io = in;
            runWithBeatClock (fx, io, 256, &in);
            EXPECT_EQ (io.left, in.left) << fx.effect().paramDef (param)->name << ", trigger " << trigger;
            EXPECT_EQ (io.right, in.right);
        }
    }
}

TEST_F (EnvShaperTest, KeyHitsRetriggerOnlyAfterReleaseAndHold)
{
    // A click of the key is a 10 ms burst at 0.5 (threshold -25 dB, about 0.056). The main
    // input is 1, so the output is the gain: each trigger starts the "Kick" curve at 0.
    const struct { const char* what; float holdMs; int gapMs; float between; int triggers; } rows[] = {
        { "released between hits", 120.0f, 300, 0.0f, 2 },
        { "second hit inside the hold", 300.0f, 100, 0.0f, 1 },
        { "short hold, released", 20.0f, 100, 0.0f, 2 },
        { "never below half the threshold", 20.0f, 300, 0.04f, 1 },
    };

    // In the last row the key rests at 0.04 between the hits: below the threshold of about 0.056
    // but above half of it, 0.028. The trigger is not released, so the second hit does not count
    // although the hold has long passed.
    for (const auto& row : rows)
    {
        auto fx = shaper ({ { EnvShaper::trigger, 1.0f }, { EnvShaper::smooth, 0.0f }, { EnvShaper::hold, row.holdMs } });
        Stereo key (48000);
        // Milliseconds to samples at 48 kHz: 300 ms becomes 14400. The gap runs from the start of
        // the first burst to the start of the second, not from the end of the first.
        const int gap = row.gapMs * 48;

        for (int i = 0; i < 480; ++i)
            key.left[(size_t) (1000 + i)] = key.left[(size_t) (1000 + gap + i)] = 0.5f;
        for (int i = 1480; i < 1000 + gap; ++i)
            key.left[(size_t) i] = row.between;
        key.right = key.left;

        // The buffer outlasts the 24000 samples of one curve after the hits, so a curve that
        // repeated by itself in key mode would add to the trigger count.
        auto io = signals::dc (48000, 1.0f);
        fx.process (io, Blocks::of (128), &key);

        int triggers = 0;
        // A trigger shows as a sample of exactly 0 after a positive one. Requiring the positive
        // sample counts a start once even if the gain stays at 0 for several samples.
        for (int i = 1; i < io.frames(); ++i)
            if (io.left[(size_t) i] == 0.0f && io.left[(size_t) (i - 1)] > 0.0f)
                ++triggers;

        EXPECT_EQ (triggers, row.triggers) << row.what;
        EXPECT_EQ (io.left[999], 1.0f) << "before the first hit the curve sits at its end";
    }
}

TEST_F (EnvShaperTest, KeyModeListensToItsOwnInputWithoutAKey)
{
    auto fx = shaper ({ { EnvShaper::trigger, 1.0f }, { EnvShaper::smooth, 0.0f } });
    auto io = signals::dc (4800, 0.0f);
    // Silence followed by a step to 0.5 at sample 1000. The signal is then constant, so later
    // changes in the output come from the gain.
    for (int i = 1000; i < 4800; ++i)
        io.left[(size_t) i] = io.right[(size_t) i] = 0.5f;

    fx.process (io);
    EXPECT_EQ (io.left[999], 0.0f);
    EXPECT_LT (io.left[1010], 0.05f) << "triggered by the signal itself: the curve starts at 0";
    EXPECT_GT (io.left[4799], 0.3f * 0.5f);

    auto& effect = fx.as<EnvShaper>();
    // 4800 - 1000 = 3800 samples have played of a 24000 sample curve, about 0.158. The tolerance
    // equals 48 samples and leaves room for the moment of detection.
    EXPECT_NEAR (effect.playPosition(), 3800.0f / 24000.0f, 2e-3f);
    EXPECT_GT (effect.currentGain(), 0.3f);
    // The meter holds the gain in decibels, so a gain of 0.5 would read about -6.02.
    EXPECT_NEAR (effect.meterValues[0].load(), 20.0f * std::log10 (effect.currentGain()), 1e-4f);
}

//==============================================================================
TEST (EnvCurve, EvaluationOfSegmentsStepsAndBends)
{
    // The fields are x, y, bend and step. Bend and step act on the segment that starts at their
    // point: the step at x = 0.3 holds 0.6 until the point at 0.5 takes over.
    const std::vector<EnvCurvePoint> curve = {
        { 0.1f, 0.2f, 0.0f, false }, { 0.3f, 0.6f, 0.0f, true }, { 0.5f, 1.0f, 0.5f, false }, { 0.9f, 0.0f, 0.0f, false },
    };
    // The progress 0.5 halfway along the bent segment is raised to exp(-1) = 0.368, giving about
    // 0.775. At x = 0.7 the curve has thus fallen from 1 to 0.225, where a straight segment would
    // be at 0.5.
    const float bent = std::pow (0.5f, std::exp (-1.0f));

    const struct { float x, expected; } rows[] = {
        { 0.0f, 0.2f }, { 0.1f, 0.2f }, { 0.2f, 0.4f }, { 0.3f, 0.6f },   // straight
        { 0.31f, 0.6f }, { 0.49f, 0.6f },                                 // the step holds
        { 0.7f, 1.0f - bent }, { 0.9f, 0.0f }, { 1.0f, 0.0f },            // bent: rises early
    };

    for (const auto& row : rows)
        EXPECT_NEAR (evalEnvCurve (curve, row.x), row.expected, 1e-6f) << row.x;

    // A curve without points means full gain, not silence.
    EXPECT_EQ (evalEnvCurve ({}, 0.5f), 1.0f);
}

TEST (EnvCurve, SamplesBecomeTheFewestNodesThatKeepTheShape)
{
    std::vector<float> line (16);
    for (int i = 0; i < 16; ++i)
        line[(size_t) i] = 0.2f + 0.05f * (float) i;

    // The 16 samples lie on one line from 0.2 to 0.95, so the two end nodes describe them all.
    const auto straight = curvePointsFromSamples (line);
    ASSERT_EQ (straight.size(), 2u);
    EXPECT_EQ (straight[0].x, 0.0f);
    EXPECT_EQ (straight[1].x, 1.0f);
    EXPECT_FLOAT_EQ (straight[1].y, 0.95f);

    const auto& gatePreset = envCurvePresetList().presets[3];
    ASSERT_STREQ (gatePreset.name, "Gate");
    std::vector<float> gate;
    for (float p : gatePreset.points)
        gate.push_back (p * 0.01f);

    const auto corners = curvePointsFromSamples (gate);
    // The edge lies between samples 7 and 8, and both are kept. The drop is a steep straight
    // segment between two nodes, not a node with its step flag set.
    ASSERT_EQ (corners.size(), 4u);
    const float xs[] = { 0.0f, 7.0f / 15.0f, 8.0f / 15.0f, 1.0f };
    const float ys[] = { 1.0f, 1.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (corners[i].x, xs[i]) << i;
        EXPECT_EQ (corners[i].y, ys[i]) << i;
        EXPECT_FALSE (corners[i].step);
        EXPECT_EQ (corners[i].bend, 0.0f);
    }

    // Every kept curve reproduces its samples within the tolerance.
    for (int p = 0; p < envCurvePresetList().count; ++p)
    {
        const auto& preset = envCurvePresetList().presets[p];
        std::vector<float> samples;
        for (float v : preset.points)
            samples.push_back (v * 0.01f);
        const auto nodes = curvePointsFromSamples (samples);
        // The limit is slightly above the 0.012 passed to simplifyCurveSamples in the next test,
        // which leaves room for rounding. The curve is checked at the sample positions, not
        // between them.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (evalEnvCurve (nodes, (float) i / 15.0f), samples[(size_t) i], 0.0121f) << preset.name << " " << i;
    }
}

TEST (EnvCurve, SimplifyMarksOnlyInnerSamplesBeyondTheTolerance)
{
    // Sample 3 lies farthest from the chord of 0..4, then sample 1 from the chord of 0..3;
    // sample 2 is within 0.012 of the chord of 1..3 and is dropped. The ends are the caller's.
    const std::vector<float> samples = { 0.0f, 0.005f, 0.5f, 1.0f, 1.0f };
    std::vector<bool> keep (samples.size(), false);
    // Against the chord 0..4, sample 3 is off by 0.25 and sample 1 by 0.245, so 3 is marked first.
    // On the chord 1..3 sample 2 should be 0.5025 and is 0.5, well within 0.012.
    simplifyCurveSamples (samples, 0, 4, 0.012f, keep);
    EXPECT_EQ (keep, (std::vector<bool> { false, true, false, true, false }));

    std::vector<bool> none (samples.size(), false);
    simplifyCurveSamples (samples, 1, 2, 0.012f, none);
    EXPECT_EQ (none, std::vector<bool> (samples.size(), false)) << "no inner sample: nothing to do";
}
