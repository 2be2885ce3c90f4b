#include "effectui/graphs/Eq32Editor.h"

#include "core/Translation.h"
#include "effectui/CreateCustomEditor.h"

#include "AllocationCounter.h"
#include "AnalyserTestSupport.h"
#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

constexpr int eq32Right = Eq32Effect::firstRightBand;

TEST (Eq32Editor, LaysOutTheGraphFadersAndPanels)
{
    Eq32Effect eq;
    Eq32Editor editor (eq);

    EXPECT_EQ (editor.getWidth(), 1048);
    EXPECT_EQ (editor.getHeight(), 511);
    EXPECT_EQ (editor.getGraph().getBounds(), juce::Rectangle<int> (4, 4, 1040, 150));
    EXPECT_FALSE (editor.getGraph().isAccessible());
    EXPECT_EQ (editor.getTimerInterval(), 50);

    auto& fader = editor.getSlider (17);
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (12 + 32 * 17, 187, 32, 200));
    EXPECT_EQ (fader.valueLabel.getBounds(), juce::Rectangle<int> (10 + 32 * 17, 173, 36, 14));
    EXPECT_EQ (fader.captionLabel.getBounds(), juce::Rectangle<int> (10 + 32 * 17, 387, 36, 14));
    EXPECT_EQ (fader.captionLabel.getText(), "1k");
    EXPECT_EQ (editor.getSlider (22).captionLabel.getText(), "3.1k");
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (fader.getTextValueSuffix(), " dB");
    EXPECT_EQ ((int) fader.getProperties()["faderHandleW"], 22);
    EXPECT_EQ ((int) fader.getProperties()["faderHandleH"], 30);
    EXPECT_EQ (fader.getMinimum(), -12.0) << "the default range, +-12";
    EXPECT_EQ (fader.getInterval(), 0.5);

    EXPECT_EQ (editor.rangeButtons[2].getBounds(), juce::Rectangle<int> (114, 450, 46, 26));
    EXPECT_EQ (editor.rangeButtons[1].getTitle(), "Range +-12 dB");
    EXPECT_TRUE (editor.rangeButtons[1].getToggleState());
    EXPECT_EQ (editor.modeButtons[1].getBounds(), juce::Rectangle<int> (285, 434, 96, 26));
    EXPECT_TRUE (editor.modeButtons[0].getToggleState());
    EXPECT_EQ (editor.sideButtons[1].getBounds(), juce::Rectangle<int> (425, 434, 36, 26));
    EXPECT_FALSE (editor.sideButtons[0].isVisible()) << "L and R only in Dual Mono";
    EXPECT_FALSE (editor.dualMonoLabel.isVisible());
    EXPECT_EQ (editor.qKnob.getBounds(), juce::Rectangle<int> (512, 432, 44, 44));
    EXPECT_EQ (editor.outValue.getBounds(), juce::Rectangle<int> (618, 478, 62, 13));
    EXPECT_EQ (editor.qValue.getText(), "4.3");
    EXPECT_EQ (editor.outCaption.getText(), "OUT GAIN");
    EXPECT_EQ (editor.rtaButton.getBounds(), juce::Rectangle<int> (718, 434, 316, 26));
    EXPECT_TRUE (editor.rtaButton.getToggleState());
    EXPECT_EQ (editor.flatButton.getBounds(), juce::Rectangle<int> (718, 466, 316, 26));
    EXPECT_EQ (editor.fadersCaption(), "BANDS (1/3 octave)");
}

TEST (Eq32Editor, TheFadersTitlesAreTheirFrequencies)
{
    struct Row { int band; const char* title; };
    const Row rows[] = { { 0, "20 Hz" }, { 2, "31.5 Hz" }, { 16, "800 Hz" }, { 17, "1 kHz" }, { 18, "1.25 kHz" },
                         { 22, "3.15 kHz" }, { 25, "6.3 kHz" }, { 31, "20 kHz" } };

    for (const auto& row : rows)
        EXPECT_EQ (Eq32Editor::BandSlider::bandTitle (row.band), row.title);

    Eq32Editor::BandSlider slider (18);
    EXPECT_EQ (slider.getTitle(), "1.25 kHz");
    EXPECT_TRUE (slider.getWantsKeyboardFocus());
    EXPECT_FALSE (slider.getMouseClickGrabsKeyboardFocus());
}

TEST (Eq32Editor, ThePlotFollowsTheGraphsSize)
{
    struct Row { int w, h; float plotW, plotH; };
    const Row rows[] = { { 1040, 150, 1002.0f, 130.0f }, { 30, 30, 0.0f, 10.0f }, { 10, 5, 0.0f, 0.0f }, { 50, 25, 12.0f, 5.0f } };

    for (const auto& row : rows)
    {
        Eq32Editor::Graph graph;
        graph.setSize (row.w, row.h);
        EXPECT_EQ (graph.plotWidth(), row.plotW) << row.w;
        EXPECT_EQ (graph.plotHeight(), row.plotH) << row.h;
    }

    Eq32Editor::Graph graph;
    graph.setSize (1040, 150);
    EXPECT_FLOAT_EQ (graph.xForFrequency (20.0), 8.0f);
    EXPECT_FLOAT_EQ (graph.xForFrequency (20000.0), 1010.0f);
    graph.rangeDb = 6.0f;
    EXPECT_FLOAT_EQ (graph.yForDb (6.0), 4.0f);
    EXPECT_FLOAT_EQ (graph.yForDb (-9.0), 134.0f) << "the curve never leaves the plot";
    EXPECT_EQ (graph.gridStepDb(), 3);
    graph.rangeDb = 12.0f;
    EXPECT_EQ (graph.gridStepDb(), 6);
    graph.rangeDb = 18.0f;
    EXPECT_EQ (graph.gridStepDb(), 6);
}

TEST (Eq32Editor, NarrowingTheRangeClampsTheGainsOfBothSides)
{
    Eq32Effect eq;
    Eq32Editor editor (eq);
    ASSERT_TRUE (clickButtonNow (editor.rangeButtons[2]));
    ASSERT_EQ (eq.param (Eq32Effect::range), 2.0f);
    EXPECT_EQ (editor.getSlider (0).getMaximum(), 18.0);

    eq.setParamClamped (eq32Right + 5, 10.0f);   // the right side, in Single Stereo
    eq.setParamClamped (7, -15.0f);
    eq.setParamClamped (8, 4.0f);

    ASSERT_TRUE (clickButtonNow (editor.rangeButtons[0]));
    EXPECT_EQ (eq.param (Eq32Effect::range), 0.0f);
    EXPECT_EQ (eq.param (eq32Right + 5), 6.0f);
    EXPECT_EQ (eq.param (7), -6.0f);
    EXPECT_EQ (eq.param (8), 4.0f);
    EXPECT_EQ (editor.getSlider (7).getMinimum(), -6.0);
    EXPECT_EQ (editor.getSlider (7).getValue(), -6.0);
    EXPECT_EQ (editor.getGraph().rangeDb, 6.0f);
    EXPECT_TRUE (editor.rangeButtons[0].getToggleState());
    EXPECT_FALSE (editor.rangeButtons[2].getToggleState());
}

TEST (Eq32Editor, TheBandTextIsZeroOrSignedWithOneDecimal)
{
    Eq32Effect eq;
    Eq32Editor editor (eq);
    struct Row { double gain; const char* text; };
    const Row rows[] = { { 0.0, "0" }, { 0.5, "+0.5" }, { 3.5, "+3.5" }, { -12.0, "-12.0" }, { 0.0, "0" } };

    for (const auto& row : rows)
    {
        editor.setBandValueText (4, row.gain);
        EXPECT_EQ (editor.getSlider (4).valueLabel.getText(), row.text) << row.gain;
    }
}

TEST (Eq32Editor, InDualMonoTheRightSideIsEditedOnItsOwn)
{
    Eq32Effect eq;
    Eq32Editor editor (eq);

    ASSERT_TRUE (clickButtonNow (editor.modeButtons[1]));
    EXPECT_EQ (eq.param (Eq32Effect::mode), 1.0f);
    EXPECT_TRUE (editor.sideButtons[0].isVisible());
    EXPECT_TRUE (editor.sideButtons[0].getToggleState()) << "a new editor edits the left side";
    EXPECT_TRUE (editor.dualMonoLabel.isVisible());
    EXPECT_EQ (editor.fadersCaption(), "BANDS (1/3 octave)   -   LEFT");

    ASSERT_TRUE (clickButtonNow (editor.sideButtons[1]));
    EXPECT_EQ (editor.getEditedSide(), 1);
    EXPECT_EQ (editor.gainOffset(), 36);
    EXPECT_EQ (editor.fadersCaption(), "BANDS (1/3 octave)   -   RIGHT");

    editor.getSlider (3).setValue (4.5, juce::sendNotificationSync);
    EXPECT_EQ (eq.param (eq32Right + 3), 4.5f);
    EXPECT_EQ (eq.param (3), 0.0f);
    EXPECT_EQ (editor.getSlider (3).valueLabel.getText(), "+4.5");
    EXPECT_TRUE (editor.getGraph().response.active[3]) << "the graph shows the right side";

    // A double-click puts a band back to 0 dB and the curve follows.
    auto& fader = editor.getSlider (3);
    fader.mouseDoubleClick (mouseAt (fader, { 16.0f, 100.0f }, leftButton, 2));
    EXPECT_EQ (eq.param (eq32Right + 3), 0.0f);
    EXPECT_FALSE (editor.getGraph().response.active[3]);

    for (int k = 0; k < eq32NumBands; ++k)
    {
        eq.setParamClamped (k, 2.0f);
        eq.setParamClamped (eq32Right + k, -3.0f);
    }

    ASSERT_TRUE (clickButtonNow (editor.flatButton));

    for (int k = 0; k < eq32NumBands; ++k)
    {
        EXPECT_EQ (eq.param (eq32Right + k), 0.0f) << k;
        EXPECT_EQ (eq.param (k), 2.0f) << k;
    }

    // Back in Single Stereo the faders show the left set again, without L and R.
    ASSERT_TRUE (clickButtonNow (editor.modeButtons[0]));
    EXPECT_EQ (editor.gainOffset(), 0);
    EXPECT_FALSE (editor.sideButtons[1].isVisible());
    EXPECT_EQ (editor.getSlider (9).getValue(), 2.0);

    for (int k = 0; k < eq32NumBands; ++k)
        eq.setParamClamped (eq32Right + k, -3.0f);

    ASSERT_TRUE (clickButtonNow (editor.flatButton));

    for (int k = 0; k < eq32NumBands; ++k)
    {
        EXPECT_EQ (eq.param (k), 0.0f) << k;
        EXPECT_EQ (eq.param (eq32Right + k), -3.0f) << "Flat in Single Stereo keeps the right set";
    }

    // A new editor of an effect in Dual Mono starts on the left side.
    eq.setParamClamped (Eq32Effect::mode, 1.0f);
    Eq32Editor reopened (eq);
    EXPECT_EQ (reopened.getEditedSide(), 0);
    EXPECT_EQ (reopened.gainOffset(), 0);
}

TEST (Eq32Editor, ItsTextsReadInIndonesian)
{
    Eq32Effect eq;
    eq.setParamClamped (Eq32Effect::mode, 1.0f);
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;
    Eq32Editor editor (eq);

    EXPECT_EQ (editor.fadersCaption(), "BAND (1/3 oktaf)   -   KIRI");
    EXPECT_EQ (editor.outCaption.getText(), "GAIN KELUARAN");
    EXPECT_EQ (editor.dualMonoLabel.getText(), "Dual Mono: fader menyunting satu sisi");
    EXPECT_EQ (editor.sideButtons[1].getTitle(), "Sunting kanal kanan");
    EXPECT_EQ (editor.flatButton.getButtonText(), "Flat");
}

TEST (Eq32Editor, AtThirtyTwoKilohertzTheGraphAndTheEffectAgreeBandByBand)
{
    Eq32Effect eq;
    eq.prepare (32000.0, 512);

    for (int k = 0; k < eq32NumBands; ++k)
        eq.setParamClamped (k, k % 3 == 0 ? 0.005f : 6.0f - 0.25f * (float) k);

    feedEffect (eq, 512, whiteNoise (0.1));
    Eq32Editor editor (eq);
    const auto& response = editor.getGraph().response;
    EXPECT_EQ (response.sampleRate, 32000.0);

    for (int b = 0; b < eq32NumBands; ++b)
    {
        const bool designed = eq.designedGain (0, b) != Eq32Effect::notDesigned;
        EXPECT_EQ (response.active[b], designed) << "band " << b;

        if (designed)
        {
            const auto& s = eq.bandSection (0, b);
            EXPECT_NEAR (response.coefficients[b][0], s.b0, 1.0e-6) << b;
            EXPECT_NEAR (response.coefficients[b][3], s.a1, 1.0e-6) << b;
            EXPECT_NEAR (response.coefficients[b][4], s.a2, 1.0e-6) << b;
        }
    }

    EXPECT_FALSE (response.active[29]) << "16 kHz does not fit a 32 kHz rate";
    EXPECT_FALSE (response.active[0]) << "0.005 dB is no gain";
    EXPECT_TRUE (response.active[1]);
}

TEST (Eq32Editor, TheRefreshFollowsTheEffectEveryFourthTickUnlessAButtonIsDown)
{
    Eq32Effect eq;
    Eq32Editor editor (eq);
    eq.setParamClamped (Eq32Effect::rta, 0.0f);
    eq.setParamClamped (12, 3.0f);
    editor.qKnob.setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (eq.param (Eq32Effect::q), 2.0f) << "the knob writes Q at once";
    EXPECT_EQ (editor.qValue.getText(), "2.0");
    EXPECT_FALSE (editor.getGraph().response.active[12]) << "the graph follows at the next refresh";

    for (int tick = 0; tick < 3; ++tick)
        editor.timerCallback();

    EXPECT_EQ (editor.getSlider (12).getValue(), 0.0);
    editor.timerCallback();
    EXPECT_EQ (editor.getSlider (12).getValue(), 3.0);
    EXPECT_EQ (editor.getSlider (12).valueLabel.getText(), "+3.0");
    EXPECT_TRUE (editor.getGraph().response.active[12]);
    EXPECT_FALSE (editor.rtaButton.getToggleState()) << "the RTA button follows its parameter";

    eq.setParamClamped (12, -1.0f);
    juce::ModifierKeys::currentModifiers = leftButton;

    for (int tick = 0; tick < 4; ++tick)
        editor.timerCallback();

    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (editor.getSlider (12).getValue(), 3.0);
}

TEST (Eq32Editor, TheAnalyserRunsWhileRtaIsOnAndATickAllocatesNothing)
{
    {
        Eq32Effect unprepared;
        Eq32Editor idle (unprepared);
        idle.timerCallback();
        EXPECT_TRUE (idle.getGraph().analyser.empty()) << "no ring before the effect is prepared";
    }

    Eq32Effect eq;
    eq.prepare (48000.0, 512);
    Eq32Editor editor (eq);
    feedEffect (eq, 8192, sineAt (1000.0, 0.5));

    {
        AllocationCounter::ScopedArm arm;

        for (int tick = 0; tick < 9; ++tick)
            editor.timerCallback();

        EXPECT_EQ (arm.allocations(), 0u);
    }

    const auto& shown = editor.getGraph().analyser;
    ASSERT_EQ (shown.size(), 502u);
    const auto column = (size_t) (editor.getGraph().xForFrequency (1000.0) - 8.0f) / 2;
    EXPECT_NEAR (shown[column], 1.0f, 0.03f) << "-6 dBFS at the top";

    ASSERT_TRUE (clickButtonNow (editor.rtaButton));
    EXPECT_EQ (eq.param (Eq32Effect::rta), 0.0f);
    EXPECT_TRUE (editor.getGraph().analyser.empty());
}

TEST (Eq32Editor, TheFactoryMakesItForAnEq32)
{
    Eq32Effect eq;
    auto editor = createCustomEditor (eq);
    ASSERT_NE (dynamic_cast<Eq32Editor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1048, 511));

    TableEffect stranger ({ { "Gain" } }, "EQ 32", 33);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
