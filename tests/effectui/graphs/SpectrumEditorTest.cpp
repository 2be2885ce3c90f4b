/*
 * Drives a SpectrumEditor by hand against a Spectrum effect and checks its layout, levels, traces,
 * buttons, readout and repaints. Tests that measure levels feed samples to the effect, then call
 * analyse() themselves, so a number of ticks stands for a known amount of smoothing. The editor
 * goes back to the effect's samples and parameters at later ticks, so the effect is declared first
 * and outlives it. An empty level reads -200 dB.
 */
#include "effectui/graphs/SpectrumEditor.h"

#include "effects/space/Spectrum.h"
#include "effectui/CreateCustomEditor.h"

#include "AllocationCounter.h"
#include "AnalyserTestSupport.h"
#include "EffectUiTestSupport.h"
#include "PaintProbes.h"
#include "RepaintPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

struct PreparedSpectrum
{
    // analyse() returns false until prepare() has run, so the tests that expect it to succeed
    // start from this struct, while a bare Spectrum serves those of layout, buttons and readout.
    PreparedSpectrum() { fx.prepare (48000.0, 512); }
    Spectrum fx;
};

/** The smooth-mode column of a frequency. */
size_t spectrumColumnOf (const SpectrumEditor& editor, double hertz)
{
    // Columns count from the field's left edge: 20 Hz is at x = 42, so column 0, and 20 kHz at x =
    // 862, so column 820. Both edges have a column, which is why the arrays hold 821 entries for a
    // field 820 pixels wide. Callers pass frequencies within that span, since the result is used
    // as an index.
    return (size_t) std::lround (editor.xForFrequency (hertz) - (float) editor.graphArea.getX());
}

void runSpectrumTicks (SpectrumEditor& editor, int ticks)
{
    // ASSERT_TRUE in a void helper returns from the helper alone, so a failed tick ends this loop
    // and is reported while the calling test goes on.
    for (int t = 0; t < ticks; ++t)
        ASSERT_TRUE (editor.analyse());
}

TEST (SpectrumEditor, LaysOutTheFieldAndItsButtons)
{
    Spectrum fx;
    SpectrumEditor editor (fx);

    EXPECT_EQ (editor.getWidth(), 866);
    EXPECT_EQ (editor.getHeight(), 358);
    EXPECT_EQ (editor.graphArea, juce::Rectangle<int> (42, 6, 820, 300));
    EXPECT_EQ (editor.getTimerInterval(), 33);

    struct Row { int param; juce::Rectangle<int> bounds; const char* text; };
    const Row rows[] = {
        { Spectrum::source, { 42, 328, 110, 24 }, "SOURCE: Mix" },    { Spectrum::resolution, { 156, 328, 106, 24 }, "RES: Medium" },
        { Spectrum::mode, { 266, 328, 118, 24 }, "MODE: Smooth" },    { Spectrum::decay, { 388, 328, 106, 24 }, "DECAY: Medium" },
        { Spectrum::slope, { 498, 328, 112, 24 }, "SLOPE: 3 dB" },    { Spectrum::range, { 614, 328, 106, 24 }, "RANGE: 90 dB" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (editor.getChoiceButton (row.param).getBounds(), row.bounds) << row.text;
        EXPECT_EQ (editor.getChoiceButton (row.param).getButtonText(), row.text);
    }

    EXPECT_EQ (editor.holdButton.getBounds(), juce::Rectangle<int> (724, 328, 56, 24));
    EXPECT_EQ (editor.holdButton.getButtonText(), "HOLD");
    EXPECT_TRUE (editor.holdButton.getToggleState()) << "Hold is on by default";
    EXPECT_EQ (editor.holdButton.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff1a1a1eu);
    EXPECT_EQ (editor.clearButton.getBounds(), juce::Rectangle<int> (784, 328, 56, 24));
    EXPECT_EQ (editor.clearButton.getButtonText(), "CLEAR");
    EXPECT_EQ (editor.getCurve().size(), 821u);
    EXPECT_EQ (editor.getHold().size(), 821u);
}

TEST (SpectrumEditor, TheResolutionSetsTheSizeAndHighCopiesTheWholeRing)
{
    struct Row { float res; int n; };
    const Row rows[] = { { 0.0f, 4096 }, { 1.0f, 8192 }, { 2.0f, 16384 } };

    for (const auto& row : rows)
    {
        PreparedSpectrum s;
        // A ramp makes each sample's value its own index, so the window's place in the ring can be
        // read off: for N = 4096 the first input is 16384 - 4096 = 12288 and the last 16383.
        // Floats hold whole numbers of this size exactly.
        feedEffect (s.fx, 16384, [] (int i) { return (double) i; });
        s.fx.setParamClamped (Spectrum::resolution, row.res);
        SpectrumEditor editor (s.fx);
        ASSERT_TRUE (editor.analyse());

        EXPECT_EQ (editor.getFftSize(), row.n);
        EXPECT_EQ (editor.getCore().size(), row.n);
        EXPECT_EQ (editor.getCore().numBins(), row.n / 2);
        EXPECT_FLOAT_EQ (editor.getCore().input()[0], (float) (16384 - row.n)) << "the newest N samples, oldest first";
        EXPECT_FLOAT_EQ (editor.getCore().input()[row.n - 1], 16383.0f);
    }
}

TEST (SpectrumEditor, AFullScaleSineReadsZeroDecibelsAtItsFrequency)
{
    for (const float res : { 0.0f, 1.0f, 2.0f })
    {
        PreparedSpectrum s;
        s.fx.setParamClamped (Spectrum::slope, 0.0f);
        s.fx.setParamClamped (Spectrum::resolution, res);
        feedEffect (s.fx, 16384, sineAt (1000.0, 1.0));
        SpectrumEditor editor (s.fx);
        // Each tick moves a rising level 0.65 of the way to its target, so after 20 ticks the
        // distance left from -200 dB is 200 * 0.35^20, far below a thousandth of a decibel.
        runSpectrumTicks (editor, 20);

        const auto& curve = editor.getCurve();
        EXPECT_NEAR (curve[spectrumColumnOf (editor, 1000.0)], 0.0f, 1.5f) << "Res " << res;
        EXPECT_LT (curve[spectrumColumnOf (editor, 100.0)], -60.0f);
    }
}

TEST (SpectrumEditor, TheSlopePivotsAtOneKilohertz)
{
    PreparedSpectrum s;
    s.fx.setParamClamped (Spectrum::slope, 2.0f);
    feedEffect (s.fx, 16384, sineAt (1000.0, 1.0));
    SpectrumEditor editor (s.fx);
    EXPECT_FLOAT_EQ (editor.slopeDb(), 4.5f);
    runSpectrumTicks (editor, 20);
    EXPECT_NEAR (editor.getCurve()[spectrumColumnOf (editor, 1000.0)], 0.0f, 1.5f) << "the same sine still reads 0 dB";

    // Noise, settled, then the same levels tilted: +9 dB two octaves up.
    feedEffect (s.fx, 16384, whiteNoise (0.5));
    s.fx.setParamClamped (Spectrum::slope, 0.0f);
    runSpectrumTicks (editor, 60);
    const auto column = spectrumColumnOf (editor, 4000.0);
    const float flat = editor.getCurve()[column];
    s.fx.setParamClamped (Spectrum::slope, 2.0f);   // stored, not clicked: no reset
    // The samples are the same and the levels have settled, so this one tick shows the tilt alone:
    // 4 kHz is two octaves above the pivot, 2 * 4.5 = 9 dB. Had the tilt passed through the
    // attack, one tick would give only 0.65 * 9 = 5.85 dB, so it has to be added after the
    // smoothing.
    runSpectrumTicks (editor, 1);
    EXPECT_NEAR (editor.getCurve()[column] - flat, 9.0f, 0.1f);
}

TEST (SpectrumEditor, TheRangeSetsTheLevelGrid)
{
    Spectrum fx;
    SpectrumEditor editor (fx);

    fx.setParamClamped (Spectrum::range, 2.0f);
    EXPECT_EQ (editor.gridLevels(), (std::vector<int> { 0, -20, -40, -60, -80, -100 }));
    fx.setParamClamped (Spectrum::range, 0.0f);
    EXPECT_EQ (editor.gridLevels(), (std::vector<int> { 0, -10, -20, -30, -40, -50 }));
    fx.setParamClamped (Spectrum::range, 1.0f);
    EXPECT_EQ (editor.gridLevels().back(), -80);

    EXPECT_FLOAT_EQ (editor.yForLevel (0.0f), 6.0f);
    // At the 90 dB range set just above, -45 dB is half way down the 300 pixel field: 6 + 300 * 45
    // / 90 = 156.
    EXPECT_FLOAT_EQ (editor.yForLevel (-45.0f), 156.0f);
    EXPECT_FLOAT_EQ (editor.yForLevel (-200.0f), 306.0f) << "kept inside the field";
    EXPECT_FLOAT_EQ (editor.yForLevel (12.0f), 6.0f);
    EXPECT_FLOAT_EQ (editor.xForFrequency (20.0), 42.0f);
    EXPECT_FLOAT_EQ (editor.xForFrequency (20000.0), 862.0f);
}

TEST (SpectrumEditor, HoldNeverFallsWhileOnFallsWhileOffAndClearEmptiesIt)
{
    PreparedSpectrum s;
    feedEffect (s.fx, 16384, sineAt (1000.0, 1.0));
    SpectrumEditor editor (s.fx);
    editor.stopTimer();
    runSpectrumTicks (editor, 20);
    const auto column = spectrumColumnOf (editor, 1000.0);
    const float peak = editor.getHold()[column];
    EXPECT_NEAR (peak, editor.getCurve()[column], 0.01f);

    feedEffect (s.fx, 16384, [] (int) { return 0.0; });
    runSpectrumTicks (editor, 10);
    EXPECT_LT (editor.getCurve()[column], peak - 40.0f);
    EXPECT_FLOAT_EQ (editor.getHold()[column], peak) << "Hold on: the trace never falls";

    ASSERT_TRUE (clickButtonNow (editor.holdButton));
    EXPECT_EQ (s.fx.param (Spectrum::hold), 0.0f);
    runSpectrumTicks (editor, 5);
    // Five ticks at 0.48 dB lower the trace by 2.4 dB. The curve is already more than 40 dB below
    // the peak, so it cannot lift the hold in the meantime.
    EXPECT_NEAR (editor.getHold()[column], peak - 5 * 0.48f, 1.0e-3f) << "Hold off: 0.48 dB a tick";

    ASSERT_TRUE (clickButtonNow (editor.clearButton));

    for (const float v : editor.getHold())
        ASSERT_EQ (v, -200.0f);

    for (int i = 0; i < SpectrumEditor::numBands; ++i)
        ASSERT_EQ (editor.getBandHold()[i], -200.0f);
}

TEST (SpectrumEditor, TheHoldTraceIsDrawnOnlyWhileHoldIsOn)
{
    PreparedSpectrum s;
    feedEffect (s.fx, 16384, sineAt (1000.0, 0.02));
    SpectrumEditor editor (s.fx);
    runSpectrumTicks (editor, 20);
    feedEffect (s.fx, 16384, [] (int) { return 0.0; });
    runSpectrumTicks (editor, 40);   // the curve far below the field, the trace at the peak

    const auto paintEditor = [&editor]
    {
        auto image = blankImage (866, 358);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    };

    // Beside the 1 kHz grid line, on the trace's own point.
    const auto column = spectrumColumnOf (editor, 1000.0) + 2;
    const int x = editor.graphArea.getX() + (int) column;
    const int y = (int) std::lround (editor.yForLevel (editor.getHold()[column]));
    ASSERT_GT (y, editor.graphArea.getY() + 2);
    ASSERT_LT (editor.getCurve()[column], -95.0f);
    const float held = paintEditor().getPixelAt (x, y).getBrightness();

    // paint() reads the hold parameter directly: no tick runs between the two pictures and the
    // held levels stay the same, so the difference in brightness comes from the trace being drawn
    // or not.
    s.fx.setParamClamped (Spectrum::hold, 0.0f);
    const float notHeld = paintEditor().getPixelAt (x, y).getBrightness();
    EXPECT_GT (held, notHeld + 0.15f) << held << " " << notHeld;
}

TEST (SpectrumEditor, ChoiceButtonsStepForwardAndARightClickStepsBack)
{
    Spectrum fx;
    SpectrumEditor editor (fx);
    editor.stopTimer();
    auto& source = editor.getChoiceButton (Spectrum::source);

    // A right click steps on the press, from index 0 back to 3, so the parameter is read before
    // and after the release to show that it steps once.
    source.mouseDown (mouseAt (source, { 5.0f, 5.0f }, rightButton));
    EXPECT_EQ (source.getButtonText(), "SOURCE: Side") << "back from the first to the last";
    EXPECT_EQ (fx.param (Spectrum::source), 3.0f);
    source.mouseUp (mouseAt (source, { 5.0f, 5.0f }, rightButton));
    EXPECT_EQ (fx.param (Spectrum::source), 3.0f) << "the release does not step again";

    ASSERT_TRUE (clickButtonNow (source));
    EXPECT_EQ (source.getButtonText(), "SOURCE: Mix") << "forward, wrapping round";
    ASSERT_TRUE (clickButtonNow (source));
    EXPECT_EQ (source.getButtonText(), "SOURCE: Left");

    auto& range = editor.getChoiceButton (Spectrum::range);
    ASSERT_TRUE (clickButtonNow (range));
    EXPECT_EQ (range.getButtonText(), "RANGE: 120 dB");
    EXPECT_EQ (editor.rangeDb(), 120.0f);
}

TEST (SpectrumEditor, AChoiceChangeRestartsTheSpectrumButKeepsTheColumnHold)
{
    PreparedSpectrum s;
    feedEffect (s.fx, 16384, sineAt (1000.0, 1.0));
    SpectrumEditor editor (s.fx);
    editor.stopTimer();
    // Storing a parameter does not restart the analysis as a button click does, so resetAnalysis()
    // is called by hand after each change of mode.
    s.fx.setParamClamped (Spectrum::mode, 1.0f);
    editor.resetAnalysis();
    runSpectrumTicks (editor, 20);
    EXPECT_TRUE (editor.isBandsMode());
    EXPECT_GT (editor.getBands()[17], -3.0f) << "the 1 kHz band";
    s.fx.setParamClamped (Spectrum::mode, 0.0f);
    editor.resetAnalysis();
    runSpectrumTicks (editor, 20);
    const auto column = spectrumColumnOf (editor, 1000.0);
    const float held = editor.getHold()[column];

    ASSERT_TRUE (clickButtonNow (editor.getChoiceButton (Spectrum::decay)));
    EXPECT_EQ (editor.getChoiceButton (Spectrum::decay).getButtonText(), "DECAY: Slow");
    EXPECT_FLOAT_EQ (editor.releaseFactor(), 0.05f);

    for (int k = 0; k < editor.getCore().numBins(); ++k)
        ASSERT_EQ (editor.getCore().levels()[k], -200.0f) << k;

    for (int i = 0; i < SpectrumEditor::numBands; ++i)
        ASSERT_EQ (editor.getBandHold()[i], -200.0f);

    EXPECT_EQ (editor.getHold()[column], held) << "the column hold stays until CLEAR";

    // The first tick after a reset covers 0.65 of the way from -200 dB to the sine's 0 dB: -200 +
    // 130 = -70 dB.
    runSpectrumTicks (editor, 1);
    EXPECT_NEAR (editor.getCurve()[column], -200.0f + 0.65f * 200.0f, 1.0f) << "it rises back by the attack";
}

TEST (SpectrumEditor, BandsModeSumsTheBinsOfEachThirdOctave)
{
    PreparedSpectrum s;
    s.fx.setParamClamped (Spectrum::mode, 1.0f);
    s.fx.setParamClamped (Spectrum::slope, 0.0f);
    feedEffect (s.fx, 16384, sineAt (1000.0, 1.0));
    SpectrumEditor editor (s.fx);
    runSpectrumTicks (editor, 20);

    // The window spreads a sine's power over 1.5 bins: +1.8 dB against the peak.
    EXPECT_NEAR (editor.getBands()[17], 1.76f, 0.3f);
    EXPECT_LT (editor.getBands()[10], -80.0f) << "200 Hz";
    EXPECT_NEAR (editor.getBandHold()[17], editor.getBands()[17], 1.0e-4f);

    // The border between bands 17 and 18 lies a sixth of an octave above 1000 Hz, at about 1122
    // Hz, so 1100 stays in 17 and 1130 goes to 18. Frequencies past either end take the outermost
    // band, 0 or 30.
    EXPECT_EQ (SpectrumEditor::nearestBand (1000.0), 17);
    EXPECT_EQ (SpectrumEditor::nearestBand (10.0), 0);
    EXPECT_EQ (SpectrumEditor::nearestBand (30000.0), 30);
    EXPECT_EQ (SpectrumEditor::nearestBand (1100.0), 17);
    EXPECT_EQ (SpectrumEditor::nearestBand (1130.0), 18);
}

TEST (SpectrumEditor, TheReadoutFollowsTheMouseInsideTheField)
{
    Spectrum fx;
    SpectrumEditor editor (fx);

    editor.mouseMove (mouseAt (editor, { 861.0f, 100.0f }, {}));
    EXPECT_EQ (editor.getHoverX(), 861);
    // The box normally starts 10 pixels right of the mouse. At x = 861 it would run past the
    // field, so its left edge is held at 862 - 232 = 630, which leaves 2 pixels between its right
    // edge and the field's.
    EXPECT_EQ (editor.readoutBox(), juce::Rectangle<int> (862 - 232, 12, 230, 18));

    editor.mouseMove (mouseAt (editor, { 100.0f, 50.0f }, {}));
    EXPECT_EQ (editor.readoutBox().getX(), 110);
    editor.mouseMove (mouseAt (editor, { 42.0f, 50.0f }, {}));
    EXPECT_EQ (editor.readoutBox().getX(), 52);

    // The field spans x from 42 to 862 and y from 6 to 306, so x = 20 is left of it and y = 320
    // below it; -1 marks that no column is hovered.
    editor.mouseMove (mouseAt (editor, { 20.0f, 50.0f }, {}));
    EXPECT_EQ (editor.getHoverX(), -1) << "outside the field: no box";
    editor.mouseMove (mouseAt (editor, { 300.0f, 320.0f }, {}));
    EXPECT_EQ (editor.getHoverX(), -1);
    editor.mouseMove (mouseAt (editor, { 300.0f, 100.0f }, {}));
    editor.mouseExit (mouseAt (editor, { 300.0f, 100.0f }, {}));
    EXPECT_EQ (editor.getHoverX(), -1);

    EXPECT_EQ (SpectrumEditor::readoutTextFor (440.0, -12.34f), "440.0 Hz   A4 +0c   -12.3 dB");
    // The nearest note to 1234.5 Hz is D#6 at 1244.5 Hz, and 1200 * log2 (1234.5 / 1244.5) rounds
    // to -14 cents. A level of -150 dB already reads as -inf, while -149.9 is still printed.
    EXPECT_EQ (SpectrumEditor::readoutTextFor (1234.5, -150.0f), "1.23 kHz   D#6 -14c   -inf dB");
    EXPECT_EQ (SpectrumEditor::readoutTextFor (1000.0, -149.9f), "1.00 kHz   B5 +21c   -149.9 dB");

    editor.mouseMove (mouseAt (editor, { 42.0f, 50.0f }, {}));
    EXPECT_EQ (editor.readoutText(), "20.0 Hz   D#0 +49c   -inf dB") << "the left edge, with an empty spectrum";
}

TEST (SpectrumEditor, BeforeTheEffectIsPreparedItNeitherAnalysesNorRepaints)
{
    Spectrum fx;
    SpectrumEditor editor (fx);
    EXPECT_FALSE (editor.analyse());
    EXPECT_FALSE (editor.analyse());

    for (int k = 0; k < editor.getCore().numBins(); ++k)
        ASSERT_EQ (editor.getCore().levels()[k], -200.0f);

    for (const float v : editor.getCurve())
        ASSERT_EQ (v, -200.0f);
}

TEST (SpectrumEditor, ATickAllocatesNothingInEitherModeAtEverySize)
{
    PreparedSpectrum s;
    feedEffect (s.fx, 16384, whiteNoise (0.4));
    SpectrumEditor editor (s.fx);
    editor.stopTimer();

    for (const float res : { 0.0f, 1.0f, 2.0f })
    {
        for (const float mode : { 0.0f, 1.0f })
        {
            s.fx.setParamClamped (Spectrum::resolution, res);
            s.fx.setParamClamped (Spectrum::mode, mode);
            editor.timerCallback();   // a new size is made here, once

            // Armed only after the first callback, which may allocate for a new size; the count
            // then covers two callbacks with unchanged parameters. A new arm for each pass keeps
            // the counts apart.
            AllocationCounter::ScopedArm arm;
            editor.timerCallback();
            editor.timerCallback();
            EXPECT_EQ (arm.allocations(), 0u) << "Res " << res << " mode " << mode;
        }
    }
}

TEST (SpectrumEditor, ASettledTickRepaintsNothingAndAMovedCurveOnlyStripsOfTheField)
{
    PreparedSpectrum s;
    feedEffect (s.fx, 16384, sineAt (1000.0, 0.5));
    SpectrumEditor editor (s.fx);
    runSpectrumTicks (editor, 300);   // the same samples every tick: the levels come to rest

    // Attached only after the levels have settled, so the log holds none of the requests made on
    // the way there. analyse() still returns true when nothing moved: it reports that samples were
    // analysed, not that a repaint was asked for.
    auto& log = RepaintRecorder::attachTo (editor);
    ASSERT_TRUE (editor.analyse());
    EXPECT_TRUE (log.isEmpty()) << "nothing moved, nothing is asked for: " << log.areas.getBounds().toString() << " " << log.whole;

    // A second tone: the field changes around both tones, neither the labels below it nor
    // the columns that stay at the bottom.
    feedEffect (s.fx, 8192, sineAt (4000.0, 0.5));
    // At the Medium size of 8192 the new samples fill the whole window, so 1 kHz falls while 4 kHz
    // rises in the same tick.
    ASSERT_TRUE (editor.analyse());
    ASSERT_FALSE (log.isEmpty());
    EXPECT_FALSE (log.whole);
    EXPECT_TRUE (editor.graphArea.contains (log.areas.getBounds())) << log.areas.getBounds().toString();
    EXPECT_LT (log.pixels(), editor.graphArea.getWidth() * editor.graphArea.getHeight() / 2);

    const auto curveTop = [&editor] (double hertz)
    {
        const auto j = spectrumColumnOf (editor, hertz);
        return juce::Point<int> (editor.graphArea.getX() + (int) j, (int) editor.yForLevel (editor.getCurve()[j]));
    };
    EXPECT_TRUE (log.areas.containsPoint (curveTop (4000.0))) << "the new tone's peak";
    EXPECT_FALSE (log.areas.containsPoint ({ (int) editor.xForFrequency (40.0), editor.graphArea.getBottom() - 3 }));
}

//==============================================================================
struct SpectrumPictureRow
{
    bool bands;
    float scale;
};

std::ostream& operator<< (std::ostream& os, const SpectrumPictureRow& r)
{
    return os << (r.bands ? "bands" : "smooth") << " at " << r.scale;
}

class SpectrumEditorPicture : public ::testing::TestWithParam<SpectrumPictureRow> {};

TEST_P (SpectrumEditorPicture, WhatTheTicksRepaintMatchesAWholePaint)
{
    // Bursts of pink noise move both traces over the field; the hold falls while off.
    PreparedSpectrum s;
    s.fx.setParamClamped (Spectrum::mode, GetParam().bands ? 1.0f : 0.0f);
    s.fx.setParamClamped (Spectrum::hold, 0.0f);
    SpectrumEditor editor (s.fx);
    editor.stopTimer();
    RepaintedPicture picture (editor, GetParam().scale);
    PinkNoise noise;

    for (int t = 0; t < 300; ++t)
    {
        if (t == 150)
            s.fx.setParamClamped (Spectrum::hold, 1.0f);   // the hold trace from here on, rising only

        playPinkNoise (s.fx, noise, 1600, burstGain (t));
        // The 1600 samples just played last 33.3 ms at 48 kHz, about one timer interval. The order
        // matters: new samples, then the callback that asks for repaints, then the painting of
        // just those areas, so an area the editor does not ask for stays stale and shows up in the
        // comparison.
        editor.timerCallback();
        picture.paintAsked();

        if (t % 10 == 9)
        {
            const auto d = picture.wholeDifference();
            ASSERT_LE (d.largest, 2) << "after tick " << t << ": " << d.describe();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, SpectrumEditorPicture, ::testing::Values (
    SpectrumPictureRow { false, 1.28f }, SpectrumPictureRow { false, 1.0f }, SpectrumPictureRow { true, 1.28f }));

TEST (SpectrumEditor, TheFactoryMakesItForASpectrum)
{
    Spectrum fx;
    auto editor = createCustomEditor (fx);
    ASSERT_NE (dynamic_cast<SpectrumEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 866, 358));

    // The name alone does not earn the custom editor: an effect of another type with a single Gain
    // parameter gets the generic one.
    TableEffect stranger ({ { "Gain" } }, "Spectrum", 14);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
