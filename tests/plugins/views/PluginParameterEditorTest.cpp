// The editor of a plug-in without its own: controls, read-only values, scrolling, and the
// timer's refresh that writes nothing back. Hidden VST3 parameters are the display test's
// ("Test Params" through an insert slot) and HostedParameterInfoTest's.
#include "plugins/views/PluginParameterEditor.h"

#include "FakePluginInstance.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/views/PluginEditorHolder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Category = juce::AudioProcessorParameter::Category;

/** A stereo effect without an editor: "Drive" (0..10 dB), "Bright" (on-off), "Steps"
    (five steps) and the meter "Level Out", then `extra` more plain parameters. */
std::unique_ptr<FakePluginInstance> pluginWithParameters (int extra = 0)
{
    // The order of the addParameter calls below fixes the indices the tests use: Drive is 0,
    // Bright 1, Steps 2, Level Out 3, and the extra parameters start at 4.
    auto plugin = FakePluginInstance::stereoEffect();
    // Through the base reference the call is AudioProcessor::addParameter, whatever the instance
    // class declares under that name; the processor takes ownership of each new parameter.
    juce::AudioProcessor& p = *plugin;
    p.addParameter (new juce::AudioParameterFloat ({ "drive", 1 }, "Drive", juce::NormalisableRange<float> (0.0f, 10.0f), 3.0f,
                                                   juce::AudioParameterFloatAttributes().withLabel ("dB")));
    p.addParameter (new juce::AudioParameterBool ({ "bright", 1 }, "Bright", false));
    // Five whole values leave four gaps, so one step is 1 / 4 = 0.25 in normalised terms.
    p.addParameter (new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 0, 4, 0));
    p.addParameter (new juce::AudioParameterFloat ({ "out", 1 }, "Level Out", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                   juce::AudioParameterFloatAttributes().withCategory (Category::outputMeter)));
    for (int i = 0; i < extra; ++i)
        p.addParameter (new juce::AudioParameterFloat ({ "p" + juce::String (i), 1 }, "Plain " + juce::String (i), 0.0f, 1.0f, 0.5f));
    return plugin;
}

// Searches only the direct children and returns the first of the wanted type. A null row is
// accepted, so the result of rowOf() can go straight in; it gives null just like a row without
// such a widget.
template <typename Widget>
Widget* childOf (juce::Component* row)
{
    if (row != nullptr)
        for (auto* child : row->getChildren())
            if (auto* found = dynamic_cast<Widget*> (child))
                return found;
    return nullptr;
}

TEST (PluginParameterEditor, ControlsComeFirstThenTheReadingsEachInTheRightWidget)
{
    auto plugin = pluginWithParameters();
    PluginParameterEditor editor (*plugin);

    EXPECT_EQ (editor.controlIndices(), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (editor.outputIndices(), (std::vector<int> { 3 }));
    EXPECT_EQ (editor.getWidth(), PluginParameterEditor::editorWidth);
    EXPECT_EQ (editor.getHeight(), 4 * PluginParameterEditor::rowHeight + 2 * PluginParameterEditor::margin);

    auto* drive = childOf<juce::Slider> (editor.rowOf (0));
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getTitle(), "Drive");
    // The slider works in normalised values: 3 in a range of 0 to 10 is 0.3. Its text has to come
    // from the parameter, with the unit added.
    EXPECT_EQ (drive->getTextFromValue (drive->getValue()), plugin->getParameters()[0]->getText (0.3f, 64) + " dB");
    EXPECT_EQ (drive->getInterval(), 0.0);
    EXPECT_NE (childOf<juce::ToggleButton> (editor.rowOf (1)), nullptr);
    auto* steps = childOf<juce::Slider> (editor.rowOf (2));
    ASSERT_NE (steps, nullptr);
    EXPECT_DOUBLE_EQ (steps->getInterval(), 0.25);

    // The reading is a value, not a control.
    EXPECT_EQ (childOf<juce::Slider> (editor.rowOf (3)), nullptr);
    EXPECT_EQ (childOf<juce::ToggleButton> (editor.rowOf (3)), nullptr);
    EXPECT_EQ (editor.shownValue (3), plugin->getParameters()[3]->getText (0.0f, 64));
    EXPECT_EQ (editor.rowOf (9), nullptr);
}

TEST (PluginParameterEditor, MovingAControlIsOneEditAndThePlugInsOwnChangesAreFollowedWithoutOne)
{
    // The effect takes over the plug-in and counts its edits, so the test sees what the editor
    // sends.
    HostedPluginEffect effect (pluginWithParameters(), 0x40000123, false);
    ASSERT_TRUE (effect.layoutOk());
    auto& plugin = effect.plugin();
    PluginParameterEditor editor (plugin);
    auto* drive = childOf<juce::Slider> (editor.rowOf (0));
    auto* bright = childOf<juce::ToggleButton> (editor.rowOf (1));
    ASSERT_NE (drive, nullptr);
    ASSERT_NE (bright, nullptr);
    const int editsBefore = effect.editCount();

    // Synchronous notification runs the slider's listeners before setValue() returns, so the
    // parameter can be read on the next line without a message loop.
    drive->setValue (0.8, juce::sendNotificationSync);   // a key step or a typed value
    EXPECT_FLOAT_EQ (plugin.getParameters()[0]->getValue(), 0.8f);
    bright->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plugin.getParameters()[1]->getValue(), 1.0f);
    EXPECT_EQ (effect.editCount(), editsBefore + 6) << "a gesture's begin, its value and its end for each";

    // The plug-in changes its values itself: the editor follows, writing nothing back.
    plugin.getParameters()[0]->setValue (0.1f);
    // setValue(), unlike setValueNotifyingHost(), tells no listener, so the editor can learn of
    // these values only through refreshFromPlugin().
    plugin.getParameters()[1]->setValue (0.0f);
    plugin.getParameters()[3]->setValue (0.75f);
    const int editsNow = effect.editCount();
    editor.refreshFromPlugin();
    // The float 0.1f widened to double is not exactly 0.1, hence the cast in the expectation.
    EXPECT_DOUBLE_EQ (drive->getValue(), (double) 0.1f);
    EXPECT_FALSE (bright->getToggleState());
    EXPECT_EQ (editor.shownValue (3), plugin.getParameters()[3]->getText (0.75f, 64));
    EXPECT_FLOAT_EQ (plugin.getParameters()[0]->getValue(), 0.1f);
    // The same count as before the refresh: a widget updated with a notification would have come
    // back as an edit.
    EXPECT_EQ (effect.editCount(), editsNow);
}

TEST (PluginParameterEditor, ManyParametersScrollAndNoneShowsANote)
{
    // Three controls, one reading and 30 extras make 34 rows, more than the editor shows at once.
    auto many = pluginWithParameters (30);
    PluginParameterEditor tall (*many);
    EXPECT_EQ (tall.getHeight(), PluginParameterEditor::maxVisibleRows * PluginParameterEditor::rowHeight
                                     + 2 * PluginParameterEditor::margin);
    ASSERT_NE (tall.rowOf (3), nullptr);
    // The rows' parent is the scrolled content, which has the full height of all rows while the
    // editor itself stays capped.
    EXPECT_EQ (tall.rowOf (3)->getParentComponent()->getHeight(), 34 * PluginParameterEditor::rowHeight);
    // Parameter 3 sits below parameters 4 to 33, because rows go by control or reading first and
    // by index after that.
    EXPECT_EQ (tall.rowOf (3)->getBottom(), 34 * PluginParameterEditor::rowHeight) << "the reading comes last";

    auto none = FakePluginInstance::stereoEffect();
    PluginParameterEditor empty (*none);
    EXPECT_TRUE (empty.controlIndices().empty());
    EXPECT_TRUE (empty.outputIndices().empty());
    EXPECT_GE (empty.getHeight(), PluginEditorHolder::minimumHeight - 2 * PluginParameterEditor::margin);
    // Starts false so that an editor without a visible label fails; with several, the last visible
    // one decides.
    bool noteShown = false;
    for (auto* child : empty.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
            noteShown = label->getText() == "This plug-in has no controls to show.";
    EXPECT_TRUE (noteShown);
}

TEST (PluginParameterEditor, ThePlugInWithoutAnEditorGetsItInItsHolder)
{
    HostedPluginEffect effect (pluginWithParameters(), 0x40000123, false);
    PluginEditorHolder holder (effect);
    EXPECT_TRUE (holder.isGenericEditor());
    auto* editor = dynamic_cast<PluginParameterEditor*> (&holder.getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (holder.getBounds().getWidth(), PluginParameterEditor::editorWidth);
    EXPECT_EQ (editor->outputIndices(), (std::vector<int> { 3 }));
}

/** A parameter that notes, whenever the host asks it for a text or sets it, whether the
    thread was then marked inside a parameter call of the plug-in named "Marked Params". */
class MarkNotingParameter final : public juce::AudioProcessorParameter
{
public:
    // Reading the value notes nothing, so the counts cover only texts and sets.
    float getValue() const override { return value; }
    void setValue (float v) override
    {
        note();
        value = v;
    }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Noted"; }
    juce::String getLabel() const override { return {}; }
    juce::String getText (float v, int) const override
    {
        note();
        return juce::String (v, 2);
    }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

    mutable int calls = 0, marked = 0;

private:
    // Counts the call, then looks for it among the calls in progress. Each matching entry adds
    // one, so marked equals calls when every call ran under exactly one matching mark.
    void note() const
    {
        ++calls;
        for (const auto& busy : PluginCallMarks::callsInProgress())
            if (busy.name == "Marked Params" && busy.step == PluginCrashGuard::Step::parameter)
                ++marked;
    }

    float value = 0.5f;
};

TEST (PluginParameterEditor, EveryCallItMakesIntoThePlugInIsMarkedAsAParameterCall)
{
    auto made = FakePluginInstance::stereoEffect();
    auto* noted = new MarkNotingParameter();
    static_cast<juce::AudioProcessor&> (*made).addParameter (noted);
    HostedPluginEffect effect (std::move (made), 0x40000124, false);
    // The name given here must be the one note() compares with, otherwise no call would count as
    // marked.
    effect.setCrashGuard (nullptr, "marked-params", "Marked Params", PluginCallMarks::take ("marked-params", "Marked Params"));

    PluginEditorHolder holder (effect);
    auto* editor = dynamic_cast<PluginParameterEditor*> (&holder.getEditor());
    ASSERT_NE (editor, nullptr);
    auto* slider = childOf<juce::Slider> (editor->rowOf (0));
    ASSERT_NE (slider, nullptr);
    slider->setValue (0.9, juce::sendNotificationSync);   // a change, and its text
    // This call comes from the test and not from the editor, so the counters are cleared after it.
    // It also leaves a value other than the slider's 0.9, which gives the refresh something to
    // update.
    effect.plugin().getParameters()[0]->setValueNotifyingHost (0.2f);
    noted->calls = noted->marked = 0;
    editor->refreshFromPlugin();                            // the timer's reading and text
    // Without this check, zero calls would equal zero marked ones and the next line would pass for
    // nothing.
    EXPECT_GT (noted->calls, 0);
    EXPECT_EQ (noted->marked, noted->calls);

    noted->calls = noted->marked = 0;
    slider->setValue (0.4, juce::sendNotificationSync);
    EXPECT_GT (noted->calls, 0);
    EXPECT_EQ (noted->marked, noted->calls);
    EXPECT_TRUE (PluginCallMarks::callsInProgress().empty()) << "no call is left marked";
}

} // namespace
} // namespace ondrel::test
