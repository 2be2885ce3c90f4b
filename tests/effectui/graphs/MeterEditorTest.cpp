/*
 * Checks the meter's editor by playing the audio thread's part: a test stores peaks, loudness or
 * scope samples into the effect, steps the editor by hand and reads its display values, pictures
 * or repaint areas. tick() takes in new readings and moves bars, holds, histories and
 * descriptions; repaintChanged() then asks for repaints of what moved, so it has to follow the
 * tick. Colours, texts and goniometer points are free functions checked from tables. Tests that
 * count on exact values across a running message loop stop the editor's timer first, as it would
 * add ticks of its own.
 */
#include "effectui/graphs/MeterEditor.h"

#include "core/Translation.h"
#include "effects/space/Meter.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/GenericEffectEditor.h"
#include "effectui/ParamText.h"

#include "EffectUiTestSupport.h"
#include "PaintProbes.h"
#include "RepaintPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

// A meter prepared at 48 kHz for blocks of up to 512 samples. Tests that write scope samples need
// it, since a Meter that was not prepared has no rings to write to.
struct PreparedMeter
{
    PreparedMeter() { fx.prepare (48000.0, 512); }
    Meter fx;
};

/** Writes n sample pairs into the meter's scope rings as the audio thread would. */
void writeMeterScope (Meter& fx, int n, float left, float right)
{
    // Continues from the last position. The position itself keeps growing and only the index is
    // masked, so a long write overwrites the oldest samples.
    auto pos = fx.scopeWritePos.load();

    for (int i = 0; i < n; ++i, ++pos)
    {
        // A sine with a period of about 126 samples whose phase restarts on each call. A gain of 0
        // leaves that channel silent.
        fx.scopeLeft[pos & MeterEffect::scopeMask].store (left * (float) std::sin (0.05 * i));
        fx.scopeRight[pos & MeterEffect::scopeMask].store (right * (float) std::sin (0.05 * i));
    }

    // Stored last, so a reader that sees the new position also finds the samples behind it
    // written.
    fx.scopeWritePos.store (pos);
}

TEST (MeterEditor, LaysOutItsPanelsKnobsAndReset)
{
    Meter fx;
    MeterEditor editor (fx);

    EXPECT_EQ (editor.getWidth(), 819);
    EXPECT_EQ (editor.getHeight(), 278);
    EXPECT_EQ (editor.scopeArea, juce::Rectangle<int> (447, 22, 200, 200));
    EXPECT_EQ (editor.correlationArea, juce::Rectangle<int> (447, 240, 200, 12));
    EXPECT_EQ (editor.getResetButton().getBounds(), juce::Rectangle<int> (685, 244, 120, 22));
    EXPECT_EQ (editor.getResetButton().getButtonText(), "RESET");
    EXPECT_EQ (editor.barArea (0), juce::Rectangle<int> (299, 26, 54, 186));
    // Bars are 54 wide and 60 apart, which leaves a gap of 6.
    EXPECT_EQ (editor.barArea (1), juce::Rectangle<int> (359, 26, 54, 186));

    const struct { int param; const char* name; const char* value; } rows[] = {
        { Meter::target, "TARGET", "-14.0 LUFS" },
        { Meter::zoom, "ZOOM", "0.0 dB" },
    };

    for (int k = 0; k < 2; ++k)
    {
        auto& knob = editor.getKnob (k);
        EXPECT_EQ (knob.paramIndex, rows[k].param);
        // Each knob sits in a column 62 wide, centred over its labels: (62 - 44) / 2 = 9, and 682
        // + 9 = 691.
        EXPECT_EQ (knob.knob.getBounds(), juce::Rectangle<int> (691 + 62 * k, 26, 44, 44));
        EXPECT_EQ (knob.valueLabel.getBounds(), juce::Rectangle<int> (682 + 62 * k, 72, 62, 13));
        EXPECT_EQ (knob.nameLabel.getBounds(), juce::Rectangle<int> (682 + 62 * k, 85, 62, 12));
        EXPECT_EQ (knob.nameLabel.getText(), rows[k].name);
        EXPECT_EQ (knob.valueLabel.getText(), formatParamValue (*fx.paramDef (rows[k].param), fx.param (rows[k].param)));
    }

    // The middle of the scope shows plain background before the first tick.
    EXPECT_EQ (editor.getScopeImage().getPixelAt (100, 100), juce::Colour (0xff0d0d10));
}

TEST (MeterEditor, APeakFallsADecibelATickAndItsHoldWaitsSixtyTicks)
{
    Meter fx;
    MeterEditor editor (fx);
    fx.samplePeak[0].store (1.0f);
    // A peak of 1.0 is 0 dB, and the display jumps to it in a single tick.
    editor.tick();
    EXPECT_FLOAT_EQ (editor.peakDisplay[0], 0.0f);
    EXPECT_FLOAT_EQ (editor.peakHold[0], 0.0f);
    EXPECT_FLOAT_EQ (fx.samplePeak[0].load(), 0.0f);   // taken by exchange

    // The peak was taken by the first tick, so these hundred see silence and the bar loses 1 dB on
    // each.
    for (int t = 1; t <= 100; ++t)
    {
        editor.tick();
        EXPECT_FLOAT_EQ (editor.peakDisplay[0], -(float) t) << t;
        EXPECT_GE (editor.peakHold[0], editor.peakDisplay[0]) << t;

        // The hold falls at the bar's speed, 60 ticks behind it: at t = 70 the bar is at -70 and
        // the hold at -10. It may never drop below the bar.
        if (t <= 60)
            EXPECT_FLOAT_EQ (editor.peakHold[0], 0.0f) << t;
        else
            EXPECT_FLOAT_EQ (editor.peakHold[0], std::max (-(float) (t - 60), editor.peakDisplay[0])) << t;
    }

    // The maximum neither waits nor falls; only a reset lowers it.
    EXPECT_FLOAT_EQ (editor.peakMax[0], 0.0f);
    EXPECT_FLOAT_EQ (editor.peakDisplay[1], -100.0f);   // silence: the other bar stays at the bottom
    EXPECT_FLOAT_EQ (editor.peakHold[1], -100.0f);
}

TEST (MeterEditor, TheHistoriesKeepTheNewest480ValuesAndTheCorrelationIsSmoothed)
{
    Meter fx;
    MeterEditor editor (fx);
    fx.correlation.store (1.0f);

    // One push more than the history holds, so the first value, 0, drops out and the oldest left
    // is -0.01. The newest is 480 * -0.01 = -4.8.
    for (int push = 0; push < 481; ++push)
    {
        fx.momentaryLufs.store (-(float) push * 0.01f);
        // A history takes one value every 8 ticks, so the loudness stays the same for a full
        // eight.
        for (int t = 0; t < 8; ++t)
            editor.tick();
    }

    ASSERT_EQ (editor.momentaryHistory.size(), 480u);
    EXPECT_EQ (editor.shortTermHistory.size(), 480u);
    EXPECT_FLOAT_EQ (editor.momentaryHistory.front(), -0.01f);
    EXPECT_FLOAT_EQ (editor.momentaryHistory.back(), -4.8f);

    // A new editor starts its correlation at 0 and covers a quarter of the remaining distance per
    // tick: 0.25, then 0.25 + 0.75 / 4 = 0.4375.
    MeterEditor fresh (fx);
    fresh.tick();
    EXPECT_FLOAT_EQ (fresh.correlationDisplay, 0.25f);
    fresh.tick();
    EXPECT_FLOAT_EQ (fresh.correlationDisplay, 0.4375f);
}

TEST (MeterEditor, TheIntegratedValueIsColouredAgainstTheTarget)
{
    // Measured against a target of -14. One below (-15.0) is still green and three above (-11.0)
    // still yellow, while -10.9 is already red. -16.0 is plain white and -100, the silent floor,
    // grey.
    const struct { float integrated; juce::uint32 colour; } rows[] = {
        { -13.5f, 0xff40c040 }, { -10.9f, 0xffe04040 }, { -12.5f, 0xffe0c040 },
        { -16.0f, 0xffffffff }, { -100.0f, 0xff909098 }, { -15.0f, 0xff40c040 }, { -11.0f, 0xffe0c040 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (integratedLoudnessColour (row.integrated, -14.0f), juce::Colour (row.colour)) << row.integrated;
}

TEST (MeterEditor, TruePeakAndRangeReadouts)
{
    // The limits matter here: -2.0 is already yellow and -3.0 is back to the normal text colour.
    // The floor of -100 reads as -inf.
    const struct { float peak; juce::uint32 colour; const char* text; } rows[] = {
        { -0.5f, 0xffe04040, "-0.5 dBTP" }, { -2.0f, 0xffe0c040, "-2.0 dBTP" },
        { -3.0f, 0xffd8d8dc, "-3.0 dBTP" }, { -100.0f, 0xffd8d8dc, "-inf" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (truePeakColour (row.peak), juce::Colour (row.colour)) << row.peak;
        EXPECT_EQ (truePeakText (row.peak), row.text);
    }

    // A range of zero shows dashes, as no range has been measured.
    EXPECT_EQ (loudnessRangeText (0.0f), "--");
    EXPECT_EQ (loudnessRangeText (6.26f), "6.3 LU");
}

TEST (MeterEditor, TheGoniometerPutsMidUpAndSideAcross)
{
    // Unzoomed rows follow x = 100 + (r - l) * 65.0538 and y = 100 - (l + r) * 65.0538, as y grows
    // downwards. A zoom of 18 dB multiplies by about 7.94, which would put the first point some
    // 516 pixels up, so it stops at the edge, 0.
    const struct { float l, r, zoom, x, y; } rows[] = {
        { 0.5f, 0.5f, 0.0f, 100.0f, 100.0f - 65.0538f },
        { 0.5f, 0.0f, 0.0f, 100.0f - 32.5269f, 100.0f - 32.5269f },   // left only: the top-left diagonal
        { 0.0f, 0.5f, 0.0f, 100.0f + 32.5269f, 100.0f - 32.5269f },   // right only: the top-right diagonal
        { -0.5f, 0.0f, 0.0f, 100.0f + 32.5269f, 100.0f + 32.5269f },
        { 0.5f, 0.5f, 18.0f, 100.0f, 0.0f },                           // zoomed about 8 times, clamped
        { 0.0f, 0.0f, 18.0f, 100.0f, 100.0f },
    };

    for (const auto& row : rows)
    {
        const auto p = goniometerPoint (row.l, row.r, row.zoom);
        EXPECT_NEAR (p.x, row.x, 0.01f) << row.l << " " << row.r;
        EXPECT_NEAR (p.y, row.y, 0.01f) << row.l << " " << row.r;
    }
}

TEST (MeterEditor, ALeftOnlySignalDrawsTheFallingDiagonalAndSilenceOnlyFades)
{
    PreparedMeter prepared;
    auto& fx = prepared.fx;
    MeterEditor editor (fx);
    // The sine swings to both signs, so the trace runs through the centre and reaches the lower
    // right as well as the upper left.
    writeMeterScope (fx, 4000, 0.9f, 0.0f);
    editor.updateScope();
    // The read count has caught up, so the second update below finds nothing new.
    EXPECT_EQ (editor.scopeReadCount, fx.scopeWritePos.load());

    // A reference, so the pixels read after the next update are the updated ones.
    const auto& image = editor.getScopeImage();
    // The background's green is 0x0d, far below this limit, so only the trace counts as lit.
    const auto lit = [&image] (int x, int y) { return image.getPixelAt (x, y).getGreen() > 0x40; };
    EXPECT_TRUE (lit (70, 70));
    EXPECT_TRUE (lit (130, 130));
    EXPECT_FALSE (lit (130, 70));
    EXPECT_FALSE (lit (70, 130));
    EXPECT_FALSE (lit (100, 40));

    // No new samples: the trace fades a little every tick and nothing new is drawn.
    const auto before = image.getPixelAt (70, 70).getGreen();
    editor.updateScope();
    const auto after = image.getPixelAt (70, 70).getGreen();
    EXPECT_LT (after, before);
    // One update dims the trace but must not wipe it out.
    EXPECT_GT (after, 0);
    EXPECT_FALSE (lit (130, 70));
}

TEST (MeterEditor, WithoutRingsTheScopeOnlyFades)
{
    Meter fx;
    MeterEditor editor (fx);
    // Claims 500 new samples although prepare() was never called, so the editor must notice the
    // absent rings before it reads from them.
    fx.scopeWritePos.store (500);
    editor.updateScope();
    // Fading may round a colour channel by one step, hence the tolerance.
    EXPECT_TRUE (near (editor.getScopeImage().getPixelAt (100, 100), juce::Colour (0xff0d0d10), 1));
}

TEST (MeterEditor, EveryThirtySecondTickDescribesTheLoudness)
{
    Meter fx;
    MeterEditor editor (fx);

    // One tick short of 32, so the description must still be empty.
    for (int t = 0; t < 31; ++t)
        editor.tick();
    EXPECT_TRUE (editor.getDescription().isEmpty());

    editor.tick();
    EXPECT_EQ (editor.getTitle(), "Loudness meter");
    EXPECT_EQ (editor.getDescription(), "Integrated -inf LUFS, momentary -inf, short term -inf, true peak minus infinity");

    // Values are rounded to one decimal, -13.26 to -13.3. A silent true peak is spelled out in
    // words, unlike the others.
    EXPECT_EQ (meterDescription (-14.04f, -12.0f, -13.26f, -0.5f),
               "Integrated -14.0 LUFS, momentary -12.0, short term -13.3, true peak -0.5 dBTP");
}

TEST (MeterEditor, ResetClearsTheHoldsAndHistoriesAndAsksTheEffect)
{
    Meter fx;
    MeterEditor editor (fx);
    editor.stopTimer();   // the ticks are the test's: the editor's own would lower the display meanwhile
    fx.samplePeak[1].store (0.5f);

    // Two history pushes of 8 ticks each.
    for (int t = 0; t < 16; ++t)
        editor.tick();

    ASSERT_EQ (editor.momentaryHistory.size(), 2u);
    const auto shown = editor.peakDisplay[1];
    // The click is only posted; the message loop has to run before the reset takes place.
    editor.getResetButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The editor only sets the command. No audio is processed here, so nothing takes it back to 0
    // before this line.
    EXPECT_EQ (fx.param (Meter::resetCommand), 1.0f);
    EXPECT_TRUE (editor.momentaryHistory.empty());
    EXPECT_TRUE (editor.shortTermHistory.empty());
    EXPECT_FLOAT_EQ (editor.peakHold[1], -100.0f);
    EXPECT_FLOAT_EQ (editor.peakMax[1], -100.0f);
    // Reset clears holds and maxima but leaves the bar itself to fall at its usual pace.
    EXPECT_FLOAT_EQ (editor.peakDisplay[1], shown);
}

TEST (MeterEditor, AKnobStoresItsParameterClampedAndShowsIt)
{
    Meter fx;
    MeterEditor editor (fx);
    auto& zoom = editor.getKnob (1);
    // The synchronous notification runs the editor's handler before setValue returns, so the
    // checks need no message loop.
    zoom.knob.setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (fx.param (Meter::zoom), 12.0f);
    EXPECT_EQ (zoom.valueLabel.getText(), formatParamValue (*fx.paramDef (Meter::zoom), 12.0));
}

TEST (MeterEditor, PaintsTheBarsTheHoldLineAndTheCorrelation)
{
    Meter fx;
    MeterEditor editor (fx);
    fx.samplePeak[0].store (1.0f);
    fx.correlation.store (1.0f);

    // The first tick raises the bar to 0 dB and the other 19 bring it to -19, well within the
    // hold's 60 ticks. The correlation reaches 1 - 0.75^20, about 0.997.
    for (int t = 0; t < 20; ++t)
        editor.tick();

    auto image = blankImage (editor.getWidth(), editor.getHeight());
    {
        // The inner scope ends the drawing before pixels are read.
        juce::Graphics g (image);
        editor.paint (g);
    }

    const auto bar = editor.barArea (0);
    // The falling bar (at -19 dB) fills its lower part; the empty right bar stays dark.
    EXPECT_GT (image.getPixelAt (bar.getCentreX(), bar.getBottom() - 10).getGreen(), 0x30);
    EXPECT_TRUE (near (image.getPixelAt (editor.barArea (1).getCentreX(), bar.getBottom() - 10), juce::Colour (0xff101014)));
    // The hold line at 0 dB is red at the top of the bar.
    EXPECT_TRUE (near (image.getPixelAt (bar.getCentreX(), bar.getY() + 1), juce::Colour (0xffe04040), 8));

    // A correlation towards +1 fills green right of the centre.
    const auto c = editor.correlationArea;
    // Each half of the bar is 100 wide, so 40 pixels from the centre lies well inside the fill on
    // one side and in bare background on the other.
    EXPECT_GT (image.getPixelAt (c.getCentreX() + 40, c.getCentreY()).getGreen(), 0x90);
    EXPECT_TRUE (near (image.getPixelAt (c.getCentreX() - 40, c.getCentreY()), juce::Colour (0xff0d0d10)));
}

TEST (MeterEditor, ATickRepaintsOnlyWhatChanged)
{
    PreparedMeter m;
    MeterEditor editor (m.fx);
    const auto step = [&editor]
    {
        editor.tick();
        editor.repaintChanged();
    };

    // Silence long enough for the scope picture to fade as far as it goes.
    for (int t = 0; t < 100; ++t)
        step();

    // Attached only after the picture has settled, so the log does not contain the repaints of the
    // fade.
    auto& log = RepaintRecorder::attachTo (editor);
    step();
    EXPECT_TRUE (log.isEmpty()) << log.areas.getBounds().toString() << " " << log.whole;

    // A peak on the left: its bar and the numbers under it, nothing of the other panels.
    m.fx.samplePeak[0].store (0.5f);
    step();
    ASSERT_FALSE (log.isEmpty());
    EXPECT_FALSE (log.whole);
    const auto bar = editor.barArea (0);
    // The bar with 3 pixels of margin on each side and 39 below it for the numbers.
    const auto column = juce::Rectangle<int> (bar.getX() - 3, bar.getY(), 60, bar.getHeight() + 39);
    for (const auto& r : log.areas)
        EXPECT_TRUE (column.contains (r)) << r.toString();
    EXPECT_TRUE (log.areas.containsPoint ({ bar.getCentreX(), bar.getBottom() - 2 }));

    // A correlation moves its bar only; a trace in the scope repaints where it went.
    log.clear();
    m.fx.correlation.store (0.8f);
    writeMeterScope (m.fx, 512, 0.3f, 0.0f);
    step();
    // The earlier peak is still falling, so its column may repaint too.
    for (const auto& r : log.areas)
        EXPECT_TRUE (editor.correlationPanel().contains (r) || editor.scopeArea.contains (r) || column.contains (r)) << r.toString();
    EXPECT_TRUE (log.areas.intersects (editor.correlationArea));
    EXPECT_TRUE (log.areas.intersects (editor.scopeArea));
}

TEST (MeterEditor, WhatTheTicksRepaintMatchesAWholePaintAsAPeakHoldsAndFalls)
{
    // Noise into the scope and the readouts, then one full-scale click: the bars jump to
    // the top, fall, and the hold lines wait 60 ticks before they fall to the bottom.
    for (const auto scale : { 1.28f, 1.0f })
    {
        // Names the scale in a failure message. At 1.28 the edges of repaint areas fall between
        // device pixels, where a strip left unpainted would show.
        SCOPED_TRACE (scale);
        PreparedMeter m;
        MeterEditor editor (m.fx);
        editor.stopTimer();
        RepaintedPicture picture (editor, scale);
        PinkNoise noise;

        // The click comes at tick 30, the hold waits until 90 and needs 100 more ticks to reach
        // the floor, at about 190, so 220 covers the whole fall.
        for (int t = 0; t < 220; ++t)
        {
            if (t == 30)
            {
                // One sample pair: the left channel is 1, the right 0. The 1599 samples after it
                // keep the tick at 1600, a thirtieth of a second at 48 kHz.
                float click[2] = { 1.0f, 0.0f };
                m.fx.process (click, click + 1, 1);
                playPinkNoise (m.fx, noise, 1599, 0.0f);
            }
            else
            {
                playPinkNoise (m.fx, noise, 1600, t < 30 ? 1.0f : 0.0f);
            }

            editor.tick();
            editor.repaintChanged();
            // Paints only the areas asked for, on top of the earlier picture, so an area the
            // editor forgot stays outdated and shows up in the comparison.
            picture.paintAsked();

            if (t % 10 == 9)
            {
                const auto d = picture.wholeDifference();
                // Allows two colour steps for rounding between partial and whole painting.
                ASSERT_LE (d.largest, 2) << "after tick " << t << ": " << d.describe();
            }
        }

        EXPECT_LE (editor.peakHold[0], -99.0f) << "the hold has fallen to the bottom";
    }
}

TEST (MeterEditor, ACorrelationAtEitherEndRepaintsAllOfItsMarker)
{
    // The marker is 2 px wide around its place: at -1 and +1 it reaches a pixel past the bar.
    for (const auto k : { 1.0f, -1.0f })
    {
        PreparedMeter m;
        MeterEditor editor (m.fx);
        auto& log = RepaintRecorder::attachTo (editor);
        m.fx.correlation.store (k);

        // Close to the end, still moving: the marker's outer pixel lies past the bar.
        for (int t = 0; t < 20; ++t)
        {
            // Cleared before each tick, so the checks after the loop see the last tick's repaints
            // alone.
            log.clear();
            editor.tick();
            editor.repaintChanged();
        }

        // After 20 ticks the display is about 0.003 from the end: close enough for the marker to
        // overhang, yet still moving, so a repaint is due.
        ASSERT_NEAR (editor.correlationDisplay, k, 0.01f);
        ASSERT_FALSE (log.isEmpty());
        const auto c = editor.correlationArea;
        // getRight() is already the first column past the bar, 647; on the left that column is
        // 446, one before the start.
        const auto end = k > 0.0f ? c.getRight() : c.getX() - 1;
        EXPECT_TRUE (log.areas.containsPoint ({ end, c.getCentreY() })) << k << " " << log.areas.getBounds().toString();
    }
}

TEST (MeterEditor, ItsTextsReadInIndonesian)
{
    Meter fx;
    // Switches the language for this test only. The destructor sets it back to 0 however the test
    // ends, so later tests see the usual texts. It stands before the editor, whose button gets its
    // text without a tick.
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;
    MeterEditor editor (fx);

    EXPECT_EQ (editor.getResetButton().getButtonText(), "ATUR ULANG");
    EXPECT_EQ (meterDescription (-100.0f, -100.0f, -100.0f, -100.0f),
               "Terintegrasi -inf LUFS, sesaat -inf, jangka pendek -inf, puncak sejati minus tak hingga");
}

TEST (MeterEditor, TheFactoryMakesItForAMeter)
{
    Meter fx;
    auto editor = createCustomEditor (fx);
    ASSERT_NE (dynamic_cast<MeterEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 819, 278));

    // An effect that shares the name Meter but not the class has to get the generic editor, as
    // MeterEditor works on the meter's own readings.
    TableEffect stranger ({ { "Gain" } }, "Meter", 13);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
