/*
 * Tests the modulation visual that chorus, auto pan, phaser, flanger and tremolo share. A rate,
 * free or derived from a note and the tempo, and a clock in milliseconds give a phase over two
 * cycles; the phase feeds an LFO shape, which moves a play head or a sweep. The helpers of that
 * chain are tested first, then pictures painted at chosen times. The tests share two globals,
 * `modTestNow` and the beat clock's tempo, so a test that depends on either sets it before
 * painting or reading a rate.
 */
#include "effectui/visuals/ModVisual.h"

#include "core/Translation.h"
#include "effects/space/AutoPan.h"
#include "effects/space/Chorus.h"
#include "effects/space/Flanger.h"
#include "effects/space/Phaser.h"
#include "effects/space/Tremolo.h"
#include "effectui/CreateVisual.h"
#include "engine/BeatClock.h"

#include "CraftedValuePaints.h"
#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

constexpr float modNaN = std::numeric_limits<float>::quiet_NaN();

// Time in milliseconds as the visuals under test see it. It keeps its value from one test to the
// next, so a test that reads a moving play head sets it first.
double modTestNow = 0.0;

// A plain function, because setClock() is given its address; the time therefore has to live in a
// global.
double modTestClock()
{
    return modTestNow;
}

// Holds the global tempo for one test. The destructor sets 120 rather than the value found before,
// so scopes must not be nested.
struct ModTempoScope
{
    explicit ModTempoScope (float bpm) { beatClock::globalTempo() = bpm; }
    ~ModTempoScope() { beatClock::globalTempo() = 120.0f; }
};

//==============================================================================
struct LfoShapeRow
{
    const char* shape;
    double phase;
    float value;
};

class LfoShapes : public ::testing::TestWithParam<LfoShapeRow>
{
};

TEST_P (LfoShapes, ValueAtPhase)
{
    const auto row = GetParam();
    EXPECT_NEAR (lfoShapeValue (row.shape, row.phase), row.value, 1.0e-6f) << row.shape << " at " << row.phase;
}

// Phases are in cycles. The triangle starts at its top and falls to -1 at 0.5; at 0.875 it has
// climbed back to 0.5. The square changes at exactly 0.5. Saw Up is 2q - 1, so 0.75 gives 0.5, and
// Saw Down its negative. An unknown name falls back to the sine: sin (45°) = 0.7071 at 0.125. The
// fraction is taken downwards, so -0.75 counts as 0.25, and a phase that is not finite counts as
// 0.
INSTANTIATE_TEST_SUITE_P (Table, LfoShapes, ::testing::Values (
    LfoShapeRow { "Sine", 0.25, 1.0f }, LfoShapeRow { "Sine", 0.75, -1.0f }, LfoShapeRow { "", 0.25, 1.0f },
    LfoShapeRow { "Whatever", 0.125, 0.70710678f },
    LfoShapeRow { "Triangle", 0.0, 1.0f }, LfoShapeRow { "Triangle", 0.5, -1.0f }, LfoShapeRow { "Triangle", 0.25, 0.0f },
    LfoShapeRow { "Triangle", 0.875, 0.5f },
    LfoShapeRow { "Square", 0.0, 1.0f }, LfoShapeRow { "Square", 0.4999, 1.0f }, LfoShapeRow { "Square", 0.5, -1.0f },
    LfoShapeRow { "Saw Up", 0.0, -1.0f }, LfoShapeRow { "Saw Up", 0.75, 0.5f },
    LfoShapeRow { "Saw Down", 0.25, 0.5f }, LfoShapeRow { "Saw Down", 0.5, 0.0f },
    LfoShapeRow { "Random", 0.3, -0.29202306f },          // cos (2.1) sin (6.9)
    LfoShapeRow { "Sine", 1.25, 1.0f }, LfoShapeRow { "Sine", -0.75, 1.0f },   // only the fraction counts
    LfoShapeRow { "Triangle", std::numeric_limits<double>::quiet_NaN(), 1.0f },
    LfoShapeRow { "Saw Up", std::numeric_limits<double>::infinity(), -1.0f }));

TEST (LfoShapes, RandomIsTheSameSquiggleInEveryCycle)
{
    for (int i = 0; i < 40; ++i)
    {
        const auto q = i / 40.0;
        // "Random" is a fixed formula of the phase within the cycle, so the curve can be repainted
        // without flicker.
        EXPECT_FLOAT_EQ (lfoShapeValue ("Random", q), (float) (std::cos (7.0 * q) * std::sin (23.0 * q)));
        // Compared with a tolerance, since adding whole cycles can cost the phase its last bits.
        EXPECT_NEAR (lfoShapeValue ("Random", q + 1.0), lfoShapeValue ("Random", q), 1.0e-6f);
        EXPECT_NEAR (lfoShapeValue ("Random", q + 3.0), lfoShapeValue ("Random", q), 1.0e-6f);
    }
}

//==============================================================================
struct ModRateRow
{
    bool synced;
    const char* note;
    float rate;
    float tempo;
    double expected;
};

class ModRates : public ::testing::TestWithParam<ModRateRow>
{
};

TEST_P (ModRates, FreeOrFromTheNoteAtTheTempo)
{
    const auto row = GetParam();
    EXPECT_NEAR (ModVisual::modulationRate (row.synced, row.note, row.rate, row.tempo), row.expected, 1.0e-9)
        << row.note << " " << row.rate << " " << row.tempo;
}

// A synced rate is tempo / 60 divided by the note's length in beats: 1/1 at 90 BPM is 1.5 / 4 =
// 0.375 Hz, and 1/8T at 60 BPM is 1 / (1/3) = 3 Hz. The synced rows ignore "Rate", as the 9.0 in
// the 1/1 row shows. The free row expects the double value of 0.6f, because the tolerance of 1e-9
// is finer than a float's error.
INSTANTIATE_TEST_SUITE_P (Table, ModRates, ::testing::Values (
    ModRateRow { true, "1/4", 1.0f, 120.0f, 2.0 }, ModRateRow { true, "1/8", 1.0f, 120.0f, 4.0 },
    ModRateRow { true, "1/1", 9.0f, 90.0f, 0.375 }, ModRateRow { true, "1/8T", 1.0f, 60.0f, 3.0 },
    ModRateRow { true, "", 1.0f, 120.0f, 200.0 },   // no length: 0.01 beats at least
    ModRateRow { false, "1/4", 0.6f, 120.0f, 0.6000000238418579 },
    ModRateRow { true, "1/4", 1.0f, 0.0f, 0.0 },                                    // tempo 0 stands still
    ModRateRow { true, "1/4", 1.0f, modNaN, 0.0 },
    ModRateRow { true, "1/4", 1.0f, std::numeric_limits<float>::infinity(), 0.0 },
    ModRateRow { false, "", modNaN, 120.0f, 0.0 },                                   // a NaN "Rate" too
    ModRateRow { false, "", std::numeric_limits<float>::infinity(), 120.0f, 0.0 }));

TEST (ModRates, ThePhaseRunsAtTheRateAndCrossesInTwoCycles)
{
    // The phase is ms / 1000 * rate, wrapped into 0..2: 1000 ms at 2 Hz makes 2 cycles and returns
    // to 0, and -0.25 cycles wraps to 1.75. A rate that is zero or not finite holds the phase at
    // 0.
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (250.0, 2.0), 0.5);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (1500.0, 1.0), 1.5);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (1000.0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (1.0e9, 0.0), 0.0);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (-250.0, 1.0), 1.75);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (1.0e9, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_DOUBLE_EQ (ModVisual::phaseAt (1.0e9, std::numeric_limits<double>::infinity()), 0.0);

    // 30 days at 2 Hz are 5184000 cycles, an even number, so only the extra 125 ms remain: 0.25
    // cycles. It checks that large clock values keep enough precision.
    const auto late = ModVisual::phaseAt (8.64e7 * 30.0 + 125.0, 2.0);   // a month of uptime
    EXPECT_NEAR (late, 0.25, 1.0e-6);
}

TEST (ModRates, TheEffectsSyncNoteAndRate)
{
    ModTempoScope tempo (120.0f);
    Tremolo tremolo;   // Tempo, "1/8"
    // An eighth is half a beat, so 120 BPM gives 2 / 0.5 = 4 Hz; with sync off the tremolo's own
    // starting rate of 5 Hz shows through.
    EXPECT_DOUBLE_EQ (ModVisual (tremolo, "LFO").currentRate(), 4.0);
    tremolo.setParam (Tremolo::sync, 0.0f);
    EXPECT_DOUBLE_EQ (ModVisual (tremolo, "LFO").currentRate(), 5.0);

    Chorus chorus;   // no "Sync": its "Rate"
    EXPECT_NEAR (ModVisual (chorus, "Voices").currentRate(), 0.6, 1.0e-6);

    // A table effect with the tremolo's type id stands in, so that "Rate" can hold NaN.
    TableEffect nanRate ({ { "Rate", 0.0f, 10.0f, 1.0f } }, "Tremolo", 26);
    nanRate.setParam (0, modNaN);
    ModVisual still (nanRate, "LFO");
    still.setClock (&modTestClock);
    modTestNow = 123456.0;
    paintVisual (still, 440, 284);
    // The rate counts as 0, so the head stays at the plot's left edge although the clock is far
    // from zero.
    EXPECT_FLOAT_EQ (still.getPlayHead().x, 10.0f) << "phase 0";
}

TEST (ModRates, PhaserAndFlangerAtAQuarterNoteOf120BpmRead2HzAndMoveAt2CyclesASecond)
{
    ModTempoScope tempo (120.0f);
    Phaser phaser;
    Flanger flanger;

    // The casts give the list one common element type; without them it could not be deduced from
    // two different classes.
    for (InsertEffect* fx : { static_cast<InsertEffect*> (&phaser), static_cast<InsertEffect*> (&flanger) })
    {
        fx->setParam (0, 1.0f);    // "Sync" Tempo
        fx->setParam (2, 10.0f);   // "Note" 1/4
        ModVisual visual (*fx, "Sweep");
        visual.setClock (&modTestClock);
        EXPECT_EQ (visual.currentLabel(), "2.00 Hz") << fx->name();

        // At 2 Hz, 10000 ms is 20 whole cycles. 500 ms more is one full cycle, so the sweep
        // returns to the same pixels; 125 ms more is a quarter cycle, where the LFO has moved it
        // away.
        modTestNow = 10000.0;
        const auto first = paintVisual (visual, 440, 284);
        modTestNow = 10500.0;
        EXPECT_TRUE (samePixels (first, paintVisual (visual, 440, 284))) << "one cycle later: " << fx->name();
        modTestNow = 10125.0;
        EXPECT_FALSE (samePixels (first, paintVisual (visual, 440, 284))) << "a quarter cycle later: " << fx->name();
    }
}

//==============================================================================
/** A modulation visual of 440 x 284 (plot 10, 26, 420, 250; centre line 151, swing 85). */
struct ModPicture
{
    static constexpr int width = 440, height = 284;
    // The centre is 26 + 250 / 2. Both values belong to the size above, so changing the size means
    // working them out again.
    static constexpr float centreY = 151.0f, swing = 85.0f;

    // Keeps only a reference to the effect, which therefore has to outlive the picture. Every
    // picture runs on the test clock.
    explicit ModPicture (InsertEffect& fx, const char* caption = "LFO") : visual (fx, caption), effect (fx)
    {
        visual.setClock (&modTestClock);
    }

    juce::Image paint() { return paintVisual (visual, width, height); }

    /** Whether the window of ±dx, ±dy around (x, y) holds a pixel near `colour`, or with
        `colour` transparent any pixel that differs from the bare plot. */
    bool marked (const juce::Image& image, float x, float y, juce::Colour colour, int dx = 1, int dy = 3) const
    {
        // The bare plot of the same effect and size is the reference for "something was drawn
        // here", which also finds translucent lines whose blended colour is not known.
        BlankVisual blank (effect, "LFO");
        const auto bare = paintVisual (blank, width, height);

        // The default window is 3 px wide and 7 px high, to allow for line width, antialiasing and
        // the truncation to whole pixels.
        for (int py = (int) y - dy; py <= (int) y + dy; ++py)
            for (int px = (int) x - dx; px <= (int) x + dx; ++px)
            {
                const auto c = image.getPixelAt (px, py);

                if (colour.isTransparent() ? c != bare.getPixelAt (px, py) : near (c, colour, 20))
                    return true;
            }

        return false;
    }

    ModVisual visual;
    InsertEffect& effect;
};

// The expected height of voice `k` at `t` cycles: the voices are spread evenly over one cycle, and
// the sine is subtracted because y grows downwards.
float chorusVoiceY (int k, int voices, double t, float amplitude)
{
    return ModPicture::centreY - (float) std::sin (2.0 * juce::MathConstants<double>::pi * (t + (double) k / voices)) * amplitude;
}

TEST (ModVoices, OneVoiceIsOneOpaqueCurveAndFourAreAQuarterCycleApart)
{
    Chorus fx;
    fx.setParam (Chorus::depth, 100.0f);
    ModPicture picture (fx, "Voices");
    const auto accent = picture.visual.accentColour();
    // A sixteenth of a cycle keeps the four voices apart: they lie at about 118, 72, 184 and 230.
    // At t = 0, voices 0 and 2 would meet on the centre line.
    const auto t = 1.0 / 16.0;   // 2 i / 200 at i = 6.25
    const auto x = 10.0f + 420.0f * 6.25f / 200.0f;

    fx.setParam (Chorus::voices, 1.0f);
    auto image = picture.paint();
    EXPECT_TRUE (picture.marked (image, x, chorusVoiceY (0, 1, t, 85.0f), accent));

    // The heights where four voices would run must be bare when there is only one.
    for (const auto y : { chorusVoiceY (1, 4, t, 85.0f), chorusVoiceY (2, 4, t, 85.0f), chorusVoiceY (3, 4, t, 85.0f) })
        EXPECT_FALSE (picture.marked (image, x, y, juce::Colours::transparentBlack)) << y;

    EXPECT_EQ (picture.visual.currentLabel(), translate ("{1} VOICES  {2} Hz", "1", "0.60"));

    fx.setParam (Chorus::voices, 4.0f);
    image = picture.paint();
    EXPECT_TRUE (picture.marked (image, x, chorusVoiceY (0, 4, t, 85.0f), accent)) << "voice 0 opaque, on top";

    for (int k = 1; k < 4; ++k)
    {
        // First any mark, then not the accent colour: together they show that the voice is drawn,
        // but translucent.
        EXPECT_TRUE (picture.marked (image, x, chorusVoiceY (k, 4, t, 85.0f), juce::Colours::transparentBlack)) << k;
        EXPECT_FALSE (picture.marked (image, x, chorusVoiceY (k, 4, t, 85.0f), accent)) << "translucent: " << k;
    }
}

TEST (ModVoices, DepthZeroStillSwingsAThirdOfTheWay)
{
    Chorus fx;
    fx.setParam (Chorus::voices, 1.0f);
    fx.setParam (Chorus::depth, 0.0f);
    ModPicture picture (fx, "Voices");
    const auto image = picture.paint();
    // Step 25 of 200 over two cycles is a quarter cycle, the sine's top. Depth 0 keeps 0.35 of the
    // swing, so the crest lies at 151 - 29.75 and nothing reaches 151 - 85.
    const auto x = 10.0f + 420.0f * 25.0f / 200.0f;   // the first crest
    EXPECT_TRUE (picture.marked (image, x, ModPicture::centreY - 0.35f * 85.0f, picture.visual.accentColour(), 2, 2));
    EXPECT_FALSE (picture.marked (image, x, ModPicture::centreY - 85.0f, juce::Colours::transparentBlack, 2, 2));
}

TEST (ModVoices, VoiceCountsAreRoundedAndHeld)
{
    TableEffect fx ({ { "Voices", 1.0f, 4.0f, 3.0f } }, "Chorus", 7);
    ModVisual visual (fx, "Voices");

    // Values are rounded and then held to 1..4: 2.5 becomes 3, 0 becomes 1, 9 becomes 4. NaN gives
    // 3, and the huge values check that the limit also holds far beyond the range of an int.
    for (const auto& [value, count] : { std::pair<float, int> { 2.5f, 3 }, { 0.0f, 1 }, { 9.0f, 4 }, { modNaN, 3 },
                                       { 1.0e30f, 4 }, { -1.0e30f, 1 } })
    {
        fx.setParam (0, value);
        EXPECT_EQ (visual.voiceCount(), count) << value;
    }
}

//==============================================================================
TEST (ModSweep, PhaserStagesGiveOneToFiveNotches)
{
    Phaser fx;
    // At full mix a notch reaches down to 0, which is what the checks below look for.
    fx.setParam (Phaser::mix, 100.0f);
    ModVisual visual (fx, "Sweep");

    // Position 0..1 on a logarithmic axis from 20 Hz to 20 kHz, three decades, hence the division
    // by log (1000).
    const auto atHz = [] (double hz) { return (float) (std::log (hz / 20.0) / std::log (1000.0)); };

    fx.setParam (Phaser::stages, 4.0f);
    auto sweep = visual.currentSweep();
    EXPECT_EQ (sweep.notches, 5);

    // The notches lie at 800 * (1 + 1.7 j) Hz: 800, 2160, 3520, 4880 and 6240 while the LFO is at
    // 0.
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR (ModVisual::sweepResponse (sweep, atHz ((1.7 * j + 1.0) * 800.0), 0.0f), 0.0f, 1.0e-3f) << j;

    fx.setParam (Phaser::stages, 0.0f);
    sweep = visual.currentSweep();
    // The number of notches is the stages value plus one, so 0 leaves the single notch at 800 Hz.
    EXPECT_EQ (sweep.notches, 1);
    EXPECT_NEAR (ModVisual::sweepResponse (sweep, atHz (800.0), 0.0f), 0.0f, 1.0e-3f);
    EXPECT_GT (ModVisual::sweepResponse (sweep, atHz (2160.0), 0.0f), 0.9f) << "no second notch";
    // With a depth of 0.7 the factor is 2^1.12, about 2.17, which carries the notch from 800 to
    // about 1739 Hz.
    EXPECT_NEAR (ModVisual::sweepResponse (sweep, atHz (800.0 * std::pow (2.0, 1.6 * 0.7)), 1.0f), 0.0f, 1.0e-3f)
        << "the LFO at its top moves the notch up by 2^(1.6 d)";

    // Stages are held to the choices 0..4, which gives 1 to 5 notches; NaN gives 2.
    for (const auto& [value, notches] : { std::pair<float, int> { modNaN, 2 }, { 1.0e9f, 5 }, { -7.0f, 1 } })
    {
        fx.setParam (Phaser::stages, value);
        EXPECT_EQ (visual.currentSweep().notches, notches) << value;
    }
}

TEST (ModSweep, TheFlangersCombHoldsItsDelayAtATenthOfAMillisecond)
{
    ModVisual::Sweep sweep;
    sweep.flanger = true;
    sweep.depth = 1.0f;
    sweep.mix = 1.0f;

    // With the LFO at -1 and full depth, all three delays end at the lower limit of 0.1 ms and so
    // share one curve.
    for (const auto delay : { 0.05f, 0.1f, 0.125f })
    {
        sweep.delayMs = delay;

        for (const auto s : { 0.1f, 0.4f, 0.9f })
            EXPECT_NEAR (ModVisual::sweepResponse (sweep, s, -1.0f),
                         std::abs (std::cos (0.1 * 8000.0 * s * juce::MathConstants<double>::pi / 1000.0)), 1.0e-5)
                << delay << " at " << s;
    }

    // With the LFO at 0 the delay is used as set: 4000 Hz * 2 ms is 8 half turns, a peak of 1.
    sweep.delayMs = 2.0f;
    EXPECT_NEAR (ModVisual::sweepResponse (sweep, 0.5f, 0.0f),
                 std::abs (std::cos (2.0 * 4000.0 * juce::MathConstants<double>::pi / 1000.0)), 1.0e-5);
}

TEST (ModSweep, MixZeroDrawsAFlatLineTwentyPixelsBelowTheTop)
{
    Phaser fx;
    fx.setParam (Phaser::mix, 0.0f);
    ModPicture picture (fx, "Sweep");
    const auto image = picture.paint();

    // The plot starts at y = 26, so the line lies at 46. The windows around 50 and 42 must be
    // bare, which shows that it is flat and thin at all three places.
    for (const auto x : { 100.0f, 200.0f, 300.0f })
    {
        EXPECT_TRUE (picture.marked (image, x, 46.0f, juce::Colours::transparentBlack, 0, 0)) << x;
        EXPECT_FALSE (picture.marked (image, x, 50.0f, juce::Colours::transparentBlack, 0, 2)) << x;
        EXPECT_FALSE (picture.marked (image, x, 42.0f, juce::Colours::transparentBlack, 0, 1)) << x;
    }
}

//==============================================================================
TEST (ModLfo, TheSquareHeadJumpsBetweenItsLevelsAtMidCycle)
{
    Tremolo fx;
    // Free at 1 Hz, so 1000 ms of the clock are exactly one cycle.
    fx.setParam (Tremolo::sync, 0.0f);
    fx.setParam (Tremolo::rate, 1.0f);
    fx.setParam (Tremolo::shape, 2.0f);
    ModPicture picture (fx);

    // 0.49 cycles is just before the square's jump: the head is 0.6 of the swing above the centre,
    // at y = 100. Its x covers two cycles, hence 0.49 / 2 = 0.245 of the width. The head is read
    // after a paint at the chosen time.
    modTestNow = 490.0;
    picture.paint();
    EXPECT_NEAR (picture.visual.getPlayHead().y, ModPicture::centreY - 0.6f * ModPicture::swing, 1.0e-3f);
    EXPECT_NEAR (picture.visual.getPlayHead().x, 10.0f + 420.0f * 0.245f, 1.0e-3f);

    // Now 0.51 cycles: the head is as far below the centre as it was above it, with no level in
    // between.
    modTestNow = 510.0;
    picture.paint();
    EXPECT_NEAR (picture.visual.getPlayHead().y, ModPicture::centreY + 0.6f * ModPicture::swing, 1.0e-3f);

    modTestNow = 1990.0;
    picture.paint();
    EXPECT_NEAR (picture.visual.getPlayHead().x, 10.0f + 420.0f * 0.995f, 1.0e-3f) << "one crossing in two cycles";
    EXPECT_TRUE (picture.visual.currentLabel().isEmpty());
}

TEST (ModLfo, AutoPanCentreRaisesTheWholeCurveByFourTenthsOfTheSwing)
{
    AutoPan fx;
    fx.setParam (AutoPan::sync, 0.0f);
    fx.setParam (AutoPan::rate, 1.0f);
    ModPicture picture (fx, "Position");
    const auto accent = picture.visual.accentColour();
    // Step 50 of 200 is half a cycle. There the sine is 0, so the curve's height shows the centre
    // offset alone.
    const auto x = 10.0f + 420.0f * 50.0f / 200.0f;   // the sine's zero crossing
    modTestNow = 0.0;

    const auto centred = picture.paint();
    const auto centredHead = picture.visual.getPlayHead();
    EXPECT_TRUE (picture.marked (centred, x, ModPicture::centreY, accent));
    EXPECT_FALSE (picture.marked (centred, x, ModPicture::centreY - 34.0f, accent));

    // A centre of 100 lifts the curve by 0.4 * 85 = 34 px, and the play head has to move by the
    // same amount.
    fx.setParam (AutoPan::centre, 100.0f);
    const auto raised = picture.paint();
    EXPECT_TRUE (picture.marked (raised, x, ModPicture::centreY - 34.0f, accent));
    EXPECT_FALSE (picture.marked (raised, x, ModPicture::centreY, accent));
    EXPECT_NEAR (picture.visual.getPlayHead().y, centredHead.y - 0.4f * ModPicture::swing, 1.0e-3f);

    // The same "Centre" value on an effect with the tremolo's type id must change nothing. The
    // clock is still at 0, where the sine is 0, so the head is expected on the centre line.
    TableEffect withCentre ({ { "Centre", -100.0f, 100.0f, 100.0f }, { "Shape", 0.0f, 5.0f, 0.0f, "", 0.0f, 0, "", 1.0f,
                                                                       "Sine|Triangle|Square|Saw Up|Saw Down|Random" } },
                            "Tremolo", 26);
    ModPicture tremoloPicture (withCentre);
    tremoloPicture.paint();
    EXPECT_NEAR (tremoloPicture.visual.getPlayHead().y, ModPicture::centreY, 1.0e-3f) << "only the Auto Pan has a centre";
}

//==============================================================================
struct ModTypeRow
{
    int typeId;
    const char* caption;
};

class ModVisualTypes : public ::testing::TestWithParam<ModTypeRow>
{
};

TEST_P (ModVisualTypes, AnimatedAndKeepingTheTypeId)
{
    const auto row = GetParam();
    auto fx = [&]() -> std::unique_ptr<InsertEffect>
    {
        // The default case serves type 26. A new row needs its own case here, or it gets a tremolo
        // and fails the type id check below.
        switch (row.typeId)
        {
            case 7: return makeChorus();
            case 18: return makeAutoPan();
            case 21: return makePhaser();
            case 22: return makeFlanger();
            default: return makeTremolo();
        }
    }();

    auto visual = createVisual (*fx);
    auto* mod = dynamic_cast<ModVisual*> (visual.get());
    ASSERT_NE (mod, nullptr) << row.typeId;
    EXPECT_EQ (mod->getTypeId(), row.typeId);
    EXPECT_EQ (mod->getCaption(), translate (row.caption));
    EXPECT_TRUE (mod->animates());

    // The factories hold references to `fx` and `row`, both locals that live until the end of the
    // test.
    expectCleanPaints (*fx, [&fx, &row] { return std::make_unique<ModVisual> (*fx, row.caption); });
    expectFinitePaintsAtCraftedValues (*fx, [&fx, &row] { return std::make_unique<ModVisual> (*fx, row.caption); });
}

INSTANTIATE_TEST_SUITE_P (Effects, ModVisualTypes, ::testing::Values (
    ModTypeRow { 7, "Voices" }, ModTypeRow { 18, "Position" }, ModTypeRow { 21, "Sweep" }, ModTypeRow { 22, "Sweep" },
    ModTypeRow { 26, "LFO" }));

} // namespace
} // namespace ondrel::test
