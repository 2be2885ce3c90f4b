#include "effectui/graphs/EnvShaperEditor.h"

#include "effectui/CreateCustomEditor.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

struct EnvShaperSpoken
{
    EnvShaperSpoken()
    {
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { lines.add (text); });
    }

    ~EnvShaperSpoken()
    {
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    juce::StringArray lines;
};

TEST (EnvShaperEditor, LaysOutTheCurveTimingAndKeySections)
{
    EnvShaper fx;
    EnvShaperEditor editor (fx);

    EXPECT_EQ (editor.getWidth(), 780);
    EXPECT_EQ (editor.getHeight(), 520);
    EXPECT_EQ (editor.getTimerInterval(), 33);
    EXPECT_EQ (editor.getCurve().getBounds(), juce::Rectangle<int> (88, 32, 674, 250));
    EXPECT_EQ (editor.toolButtons[4].getBounds(), juce::Rectangle<int> (18, 192, 62, 36));
    EXPECT_EQ (editor.toolButtons[4].getButtonText(), "Steps");
    EXPECT_EQ (editor.toolButtons[4].getTitle(), "Tool Steps");
    EXPECT_EQ (editor.toolButtons[0].getRadioGroupId(), EnvShaperEditor::toolRadioGroup);
    EXPECT_TRUE (editor.toolButtons[0].getToggleState());
    EXPECT_EQ (editor.snapButton.getBounds(), juce::Rectangle<int> (18, 234, 62, 42));
    ASSERT_EQ (editor.presetButtons.size(), 7u);
    EXPECT_EQ (editor.presetButtons[0]->getButtonText(), "Kick");
    EXPECT_EQ (editor.presetButtons[6]->getBounds(), juce::Rectangle<int> (510, 290, 78, 26));
    EXPECT_EQ (editor.presetButtons[6]->getTooltip(), "Load the 'Flat' curve shape");
    EXPECT_EQ (editor.editButton.getBounds(), juce::Rectangle<int> (600, 290, 84, 26));
    EXPECT_EQ (editor.zoomInButton.getBounds(), juce::Rectangle<int> (726, 290, 34, 26));
    EXPECT_EQ (editor.triggerButtons[0].getBounds(), juce::Rectangle<int> (18, 356, 210, 28));
    EXPECT_EQ (editor.triggerButtons[1].getBounds(), juce::Rectangle<int> (232, 356, 210, 28));
    EXPECT_EQ (editor.getKeySource().getBounds(), juce::Rectangle<int> (470, 453, 208, 26));
    EXPECT_EQ (editor.getOutputMeter().getBounds(), juce::Rectangle<int> (698, 334, 72, 176));
    EXPECT_EQ (editor.findKnobCell (EnvShaper::mix)->knob.getBounds(), juce::Rectangle<int> (291, 394, 44, 44));
    EXPECT_EQ (editor.findKnobCell (EnvShaper::keyLowPass)->nameLabel.getText(), "KEY LP");
    EXPECT_EQ (editor.findKnobCell (EnvShaper::keyLowPass)->knob.getTitle(), "Key LP");
}

TEST (EnvShaperEditor, SnapCyclesFromSixteenThroughOff)
{
    EnvShaper fx;
    EnvShaperEditor editor (fx);
    EnvShaperSpoken spoken;
    EXPECT_EQ (editor.getCurve().snapDivisions, 16);
    EXPECT_EQ (editor.snapButton.getButtonText(), "Snap\n1/16");

    const int expected[] = { 32, 0, 4, 8, 16 };
    for (int divisions : expected)
    {
        editor.snapButton.onClick();
        EXPECT_EQ (editor.getCurve().snapDivisions, divisions);
    }

    EXPECT_EQ (spoken.lines.joinIntoString ("|"), "Snap\n1/32|Snap\noff|Snap\n1/4|Snap\n1/8|Snap\n1/16");
}

TEST (EnvShaperEditor, TheTriggerDimsTheControlsItLeavesUnused)
{
    EnvShaper fx;
    EnvShaperEditor editor (fx);
    EnvShaperSpoken spoken;

    struct Case { int trigger; std::vector<int> dimmed; bool boxOn; const char* said; };
    const Case cases[] = {
        { 0, { EnvShaper::threshold, EnvShaper::hold, EnvShaper::keyLowPass }, false, "Trigger Tempo" },
        { 1, { EnvShaper::offset }, true, "Trigger Key" },
    };

    for (const auto& c : cases)
    {
        editor.triggerButtons[(size_t) c.trigger].onClick();
        EXPECT_EQ (fx.param (EnvShaper::trigger), (float) c.trigger);
        EXPECT_EQ (spoken.lines[spoken.lines.size() - 1], c.said);
        EXPECT_EQ (editor.triggerButtons[1].getToggleState(), c.trigger == 1);
        EXPECT_EQ (editor.triggerButtons[0].getToggleState(), c.trigger == 0);

        for (int p : { EnvShaper::note, EnvShaper::depth, EnvShaper::smooth, EnvShaper::offset, EnvShaper::mix,
                       EnvShaper::threshold, EnvShaper::hold, EnvShaper::keyLowPass })
        {
            const bool dim = std::find (c.dimmed.begin(), c.dimmed.end(), p) != c.dimmed.end();
            auto* cell = editor.findKnobCell (p);
            EXPECT_EQ (cell->knob.isEnabled(), ! dim) << c.trigger << " " << p;
            EXPECT_NEAR (cell->nameLabel.getAlpha(), dim ? 0.35f : 1.0f, 0.01f) << p;
        }

        EXPECT_EQ (editor.getKeySource().isEnabled(), c.boxOn);
        EXPECT_NEAR (editor.getKeySource().getAlpha(), c.boxOn ? 1.0f : 0.35f, 0.01f);
    }
}

TEST (EnvShaperEditor, ShapesAndTheEditMenu)
{
    const auto exp = EnvShaperEditor::shapeSamples (EnvShaperEditor::expItem);
    for (int k : { 0, 20, 63 })
        EXPECT_NEAR (exp[(size_t) k], (1.0 - std::exp (-5.0 * k / 63.0)) / (1.0 - std::exp (-5.0)), 1.0e-6);
    EXPECT_FLOAT_EQ (exp[0], 0.0f);
    EXPECT_FLOAT_EQ (exp[63], 1.0f);
    EXPECT_NEAR ((1.0 - std::exp (-2.5)) / (1.0 - std::exp (-5.0)), 0.92414, 1.0e-5);
    EXPECT_FLOAT_EQ (EnvShaperEditor::shapeSamples (EnvShaperEditor::squareItem)[31], 0.0f);
    EXPECT_FLOAT_EQ (EnvShaperEditor::shapeSamples (EnvShaperEditor::squareItem)[32], 1.0f);
    EXPECT_FLOAT_EQ (EnvShaperEditor::shapeSamples (EnvShaperEditor::triangleItem)[0], 0.0f);

    EnvShaper fx;
    EnvShaperEditor editor (fx);
    EnvShaperSpoken spoken;
    auto& curve = editor.getCurve();

    editor.applyEditChoice (EnvShaperEditor::invertItem);   // the Kick curve inverted
    EXPECT_FLOAT_EQ (curve.getSamples()[0], 1.0f);
    EXPECT_FLOAT_EQ (curve.getSamples()[63], 0.0f);
    EXPECT_FLOAT_EQ (fx.param (EnvShaper::firstPoint), 100.0f);
    EXPECT_EQ (fx.param (EnvShaper::curveResolution), 1.0f);

    editor.applyEditChoice (EnvShaperEditor::reverseItem);
    EXPECT_FLOAT_EQ (curve.getSamples()[0], 0.0f);
    editor.applyEditChoice (EnvShaperEditor::sawItem);
    EXPECT_NEAR (curve.getSamples()[21], 21.0f / 63.0f, 1.0e-6f);
    editor.applyEditChoice (0);
    editor.applyEditChoice (EnvShaperEditor::stepsItemBase + 16);
    EXPECT_EQ (curve.stepCount, 16);
    editor.applyEditChoice (EnvShaperEditor::stepsItemBase + 5);
    EXPECT_EQ (curve.stepCount, 16);
    EXPECT_EQ (spoken.lines.joinIntoString ("|"), "Curve inverted|Curve reversed|Shape Saw|16 steps");

    // The chosen step count is ticked the next time the menu opens.
    const auto menu = editor.buildEditMenu();
    bool ticked16 = false, ticked8 = false;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        ticked16 = ticked16 || (it.getItem().itemID == 116 && it.getItem().isTicked);
        ticked8 = ticked8 || (it.getItem().itemID == 108 && it.getItem().isTicked);
    }
    EXPECT_TRUE (ticked16);
    EXPECT_FALSE (ticked8);

    editor.presetButtons[3]->onClick();   // "Gate"
    EXPECT_FLOAT_EQ (curve.getSamples()[0], 1.0f);
    EXPECT_EQ (spoken.lines[spoken.lines.size() - 1], "Curve Gate");
}

TEST (EnvShaperEditor, TicksMoveThePlayheadAndResynchroniseEveryTenth)
{
    EnvShaper fx;
    fx.setParam (EnvShaper::trigger, 1.0f);
    EnvShaperEditor editor (fx);

    EXPECT_TRUE (editor.getKeySource().isEnabled());
    fx.setParam (EnvShaper::trigger, 0.0f);
    fx.setParam (EnvShaper::depth, fx.paramDef (EnvShaper::depth)->minValue);

    for (int t = 0; t < 9; ++t)
        editor.timerCallback();
    EXPECT_TRUE (editor.getKeySource().isEnabled());
    editor.timerCallback();
    EXPECT_FALSE (editor.getKeySource().isEnabled());
    EXPECT_DOUBLE_EQ (editor.findKnobCell (EnvShaper::depth)->knob.getValue(), fx.paramDef (EnvShaper::depth)->minValue);

    // The sync tick refreshes the key source box, which builds its list; the others are idle.
    AllocationCounter::ScopedArm arm;
    for (int t = 0; t < 9; ++t)
        editor.timerCallback();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST (EnvShaperEditor, TheFactoryMakesItForTheEnvShaper)
{
    EnvShaper fx;
    auto editor = createCustomEditor (fx);
    auto* shaper = dynamic_cast<EnvShaperEditor*> (editor.get());
    ASSERT_NE (shaper, nullptr);
    EXPECT_EQ (shaper->getWidth(), 780);
    EXPECT_EQ (shaper->getHeight(), 520);
}

} // namespace
} // namespace ondrel::test
