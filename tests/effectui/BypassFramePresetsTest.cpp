/*
 * Checks how a BypassFrame steps through, loads, saves, renames and deletes an effect's presets,
 * and what its preset menu does. The preset files are real ones under a temporary documents
 * folder, while prompts and message boxes take scripted answers and are recorded for the test to
 * read. The current preset's name is held by the effect, so it outlives the frame. Saving finishes
 * through the message loop, so a test has to run the loop before it looks at the file or the new
 * name. Loading, renaming and deleting show their result at once.
 */
#include "core/AppFolders.h"
#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/ChannelStripEffect.h"
#include "effects/framework/EffectPresets.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "platform/ShellOpen.h"

#include "EffectWindowTestSupport.h"
#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** Presets in a temporary documents folder, the dialogs answering from a script, and a
    Compressor (key source at index 2) in a frame. */
class FramePresetsTest : public TempHomeTest
{
protected:
    // The base folder is shared by the whole program. Emptying it keeps the next test from using
    // this test's temporary folder.
    void TearDown() override { presetBaseFolder() = juce::File(); }

    // The frame gets a bare pointer to the effect, so the effect must live longer than the frame.
    // The tests ensure this by declaring the effect first or by using the fixture's own. The
    // height of 266 is the editor's 200 plus a header of 66.
    std::unique_ptr<BypassFrame> makeFrame (InsertEffect& fx)
    {
        auto frame = std::make_unique<BypassFrame> (std::make_unique<DesignedEditor> (300, 200), &fx,
                                                    [] { return false; }, [] (bool) {});
        frame->setSize (400, 266);
        return frame;
    }

    // The base folder is set here because a test may write presets before a frame exists to set
    // it. saveEffectPreset returns an error text, so an empty one means success. A failed ASSERT
    // leaves only this helper, and the test itself goes on.
    void writePreset (const juce::String& name, std::vector<float> values, int type = 4)
    {
        presetBaseFolder() = documentsFolder();
        EffectPreset preset;
        preset.values = std::move (values);
        ASSERT_TRUE (saveEffectPreset ("Compressor", type, name, preset).isEmpty());
    }

    // Writes the text as it stands, for contents that saveEffectPreset would not produce, such as
    // broken JSON or a wrong type. The effect's folder is created first because no earlier save
    // may have made it.
    void writeRawPreset (const juce::String& effectName, const juce::String& name, const juce::String& text)
    {
        presetBaseFolder() = documentsFolder();
        auto file = effectPresetFile (effectName, name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // The path is spelled out here and not taken from effectPresetFile, so a change in folder or
    // file ending makes the tests fail.
    juce::File presetFile (const juce::String& name, const juce::String& effectName = "Compressor") const
    {
        return documentsFolder().getChildFile ("Plug-In Presets").getChildFile (effectName).getChildFile (name + ".ondrelfxpreset");
    }

    static juce::String shown (const BypassFrame& frame) { return frame.presetButton.getButtonText(); }

    // Prompts take their reply from script->answers and message boxes the index of the pressed
    // button from script->buttons. What was asked is recorded in texts and boxes, so an empty list
    // there proves that nobody was asked.
    ScriptedDialogs dialogs;
    // Four parameters: threshold, ratio, key source and makeup, with the defaults -18, 4, 0 and 0.
    // The 4 given here is the type, which has to match the type in a preset file.
    KeyedTableEffect effect { "Compressor", 4 };
};

//==============================================================================
TEST_F (FramePresetsTest, TheStepButtonsWalkDefaultAndThePresetsInTurn)
{
    writePreset ("Warm", { -20.0f, 2.0f, 33.0f, 1.0f });
    writePreset ("Wide", { -10.0f, 3.0f, 0.0f, 2.0f });
    auto frame = makeFrame (effect);
    // Emptied again after the frame was made, to show that listing the presets sets the folder by
    // itself.
    presetBaseFolder() = juce::File();
    EXPECT_EQ (frame->presetSteppingList(), juce::StringArray ({ "", "Warm", "Wide" }));
    EXPECT_EQ (presetBaseFolder(), documentsFolder());
    EXPECT_EQ (shown (*frame), "Default");
    EXPECT_EQ (frame->presetButton.getTitle(), "Preset: Default");

    // The empty name stands for the Default entry. It comes after the last preset, so the steps go
    // round in a circle.
    const char* const forward[] = { "Warm", "Wide", "" };

    for (auto* expected : forward)
    {
        frame->nextPresetButton.onClick();
        EXPECT_EQ (frame->getCurrentPreset(), expected);
        EXPECT_EQ (effect.presetName, expected);
    }

    EXPECT_EQ (shown (*frame), "Default");
    // A step back from Default goes round to the last preset.
    frame->prevPresetButton.onClick();
    EXPECT_EQ (frame->getCurrentPreset(), "Wide");
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -10.0f, 3.0f, 0.0f, 2.0f }));

    // The default entry keeps the key source; a preset sets it (it holds every value).
    frame->prevPresetButton.onClick();
    EXPECT_EQ (frame->getCurrentPreset(), "Warm");
    EXPECT_FLOAT_EQ (effect.param (2), 33.0f);
    frame->prevPresetButton.onClick();
    // Threshold, ratio and makeup return to their defaults, while the key source keeps the 33 that
    // Warm set one step earlier.
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -18.0f, 4.0f, 33.0f, 0.0f }));
    EXPECT_TRUE (dialogs.script->boxes.empty());
}

TEST_F (FramePresetsTest, AValueBeyondItsParameterLoadsInsideItsRangeAndOneThatIsNotFiniteAsTheDefault)
{
    // 1e39 is beyond even float's range; "nan" and "inf" read as numbers that are not finite.
    writeRawPreset ("Compressor", "Hostile", R"({"type": 4, "values": ["nan", 1e39, "inf", -5]})");
    auto frame = makeFrame (effect);

    frame->nextPresetButton.onClick();
    ASSERT_EQ (frame->getCurrentPreset(), "Hostile");
    // 1e39 is held at the ratio's maximum of 20. The infinite value does not become a maximum but
    // takes the default of 0, just as "nan" gives the threshold its default of -18.
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -18.0f, 20.0f, 0.0f, -5.0f }));
    EXPECT_TRUE (dialogs.script->boxes.empty());

    // Saved again, the file holds what the effect holds.
    frame->savePresetButton.onClick();
    // Hostile is the current preset, so saving overwrites it without a prompt. The file can be
    // read only after the loop has run.
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EffectPreset read;
    ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Hostile", read));
    EXPECT_EQ (read.values, (std::vector<float> { -18.0f, 20.0f, 0.0f, -5.0f }));
}

TEST_F (FramePresetsTest, AnOlderShorterPresetLeavesTheParametersItLacksAtTheirDefaults)
{
    // A preset saved when the effect had its threshold alone.
    writePreset ("Old", { -30.0f });
    // Every parameter starts at its maximum, so one that the preset left untouched could not pass
    // for a default.
    for (int i = 0; i < effect.numParams(); ++i)
        effect.setParamClamped (i, effect.paramDef (i)->maxValue);
    auto frame = makeFrame (effect);

    frame->nextPresetButton.onClick();
    ASSERT_EQ (frame->getCurrentPreset(), "Old");
    // The ratio, key source and makeup it lacks are at their defaults: not at the lowest
    // value (a ratio of 1), nor where they were.
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -30.0f, 4.0f, 0.0f, 0.0f }));
    EXPECT_TRUE (dialogs.script->boxes.empty());
}

TEST_F (FramePresetsTest, ACurrentPresetDeletedOutsideStepsToTheFirstOrTheLastEntry)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    writePreset ("Wide", { -10.0f, 3.0f, 0.0f, 2.0f });
    // No file has this name. The frame still shows it, as it takes the name from the effect
    // without looking for the file.
    effect.presetName = "Gone";
    auto frame = makeFrame (effect);
    EXPECT_EQ (shown (*frame), "Gone");

    // A name that is not in the list has no neighbours, so a step forward starts at the first
    // entry, Default, and a step back at the last.
    frame->stepPreset (1);
    EXPECT_EQ (frame->getCurrentPreset(), "");

    frame->setCurrentPreset ("Gone");
    frame->stepPreset (-1);
    EXPECT_EQ (frame->getCurrentPreset(), "Wide");
}

TEST_F (FramePresetsTest, ATypedNameIsCleanedAndSaved)
{
    auto frame = makeFrame (effect);
    // Moved from its default of -18, so the saved file proves that it holds the effect's present
    // values.
    effect.setParamClamped (0, -33.0f);
    dialogs.script->answers.push_back ({ true, " My/Preset? " });
    frame->savePresetButton.onClick();
    EXPECT_EQ (frame->getCurrentPreset(), "") << "the current preset before its file was there";
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());

    ASSERT_EQ (dialogs.script->texts.size(), 1u);
    const auto& asked = dialogs.script->texts[0];
    EXPECT_EQ (asked.title, "Save Preset");
    EXPECT_EQ (asked.message, "Preset name:");
    EXPECT_EQ (asked.label, "Name:");
    EXPECT_EQ (asked.text, "");
    EXPECT_EQ (asked.confirmButton, "Save");
    EXPECT_EQ (asked.cancelButton, "Cancel");

    // Spaces at the ends, the slash and the question mark are dropped from the typed name. The
    // cleaned name is used for the file, the frame and the button alike.
    EXPECT_TRUE (presetFile ("MyPreset").existsAsFile());
    EXPECT_EQ (frame->getCurrentPreset(), "MyPreset");
    EXPECT_EQ (shown (*frame), "MyPreset");

    EffectPreset read;
    ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "MyPreset", read));
    EXPECT_EQ (read.values, (std::vector<float> { -33.0f, 4.0f, 0.0f, 0.0f }));

    // Nothing typed, or cancelled: nothing saved.
    for (const auto& answer : { std::pair<bool, juce::String> { true, "  ?/ " }, { false, "Other" } })
    {
        // Without a current preset the button has to ask. If MyPreset were still current, it would
        // be overwritten in silence and the scripted answer would stay unused.
        frame->setCurrentPreset ({});
        dialogs.script->answers.push_back (answer);
        frame->savePresetButton.onClick();
        ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
        // "  ?/ " has nothing left after cleaning and counts as no name. The second answer has a
        // usable name but was cancelled.
        EXPECT_EQ (frame->getCurrentPreset(), "");
    }

    EXPECT_FALSE (presetFile ("Other").exists());
    EXPECT_EQ (cleanEffectPresetName (" My/Preset? "), "MyPreset");
}

TEST_F (FramePresetsTest, SaveOverwritesTheCurrentPresetWhileTheMenusSaveAsksAndAsksAgainBeforeReplacing)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    effect.presetName = "Warm";
    auto frame = makeFrame (effect);

    effect.setParamClamped (0, -5.0f);
    frame->savePresetButton.onClick();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    // Neither a prompt nor a question: the save button writes straight over the current preset.
    EXPECT_TRUE (dialogs.script->texts.empty());
    EXPECT_TRUE (dialogs.script->boxes.empty());
    EffectPreset read;
    ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Warm", read));
    EXPECT_FLOAT_EQ (read.values[0], -5.0f);

    // The menu's Save Preset asks even with a current preset, then before replacing it.
    effect.setParamClamped (0, -7.0f);
    dialogs.script->answers.push_back ({ true, "Warm" });
    dialogs.script->buttons.push_back (1);   // Cancel
    // 2 is the menu's id for Save Preset. The list of names matters only for the ids of the
    // presets, so it can be empty here.
    frame->presetMenuChosen (2, {});
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    ASSERT_EQ (dialogs.script->texts.size(), 1u);
    EXPECT_EQ (dialogs.script->texts[0].text, "Warm");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->boxes[0].title, "Save Preset");
    EXPECT_EQ (dialogs.script->boxes[0].message, "A preset named \"Warm\" already exists. Replace it?");
    EXPECT_EQ (dialogs.script->boxes[0].buttons, juce::StringArray ({ "Replace", "Cancel" }));
    // The replacement was cancelled, so the file must still hold the -5 and not the -7 the effect
    // has by now.
    ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Warm", read));
    EXPECT_FLOAT_EQ (read.values[0], -5.0f);

    dialogs.script->answers.push_back ({ true, "Warm" });
    dialogs.script->buttons.push_back (0);   // Replace
    frame->presetMenuChosen (2, {});
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Warm", read));
    EXPECT_FLOAT_EQ (read.values[0], -7.0f);
}

TEST_F (FramePresetsTest, ANarrowFrameHidesThePresetButtonsButKeepsTheHeader)
{
    auto frame = makeFrame (effect);

    // The buttons need 207 px and a margin of 10 on both sides, so 227 is the smallest width that
    // shows them. They appear and vanish together.
    for (const auto& [width, visible] : { std::pair<int, bool> { 226, false }, { 227, true }, { 400, true } })
    {
        frame->setSize (width, 266);
        for (auto* button : { &frame->prevPresetButton, &frame->presetButton, &frame->nextPresetButton, &frame->savePresetButton })
            EXPECT_EQ (button->isVisible(), visible) << width;

        // The editor stays below the header of 66 px even when the buttons are hidden, so it does
        // not move up at a small width.
        EXPECT_EQ (frame->getEditor()->getBoundsInParent().getY() >= 66, true) << width;
    }

    // 207 px in all: "<" 22, 2, the preset button 112, 2, ">" 22, 3, Save 44, from x 10 at y 39.
    frame->setSize (227, 266);
    // Each x follows from the widths and gaps before it: 10 + 22 + 2 = 34, 34 + 112 + 2 = 148 and
    // 148 + 22 + 3 = 173. Save ends at 217, which leaves the right margin of 10.
    EXPECT_EQ (frame->prevPresetButton.getBounds(), juce::Rectangle<int> (10, 39, 22, 24));
    EXPECT_EQ (frame->presetButton.getBounds(), juce::Rectangle<int> (34, 39, 112, 24));
    EXPECT_EQ (frame->nextPresetButton.getBounds(), juce::Rectangle<int> (148, 39, 22, 24));
    EXPECT_EQ (frame->savePresetButton.getBounds(), juce::Rectangle<int> (173, 39, 44, 24));
}

TEST_F (FramePresetsTest, APresetThatCannotBeAppliedChangesNothingAndSaysWhich)
{
    // Five files that cannot be applied, for five reasons: cut-off JSON, the type of another
    // effect, more values than the four parameters, no values at all, and a state where values are
    // needed. "Missing" in the loop below has no file.
    writeRawPreset ("Compressor", "Bad", "{\"type\": 4, \"values\": [1, 2");
    writeRawPreset ("Compressor", "Other", "{\"type\": 5, \"values\": [1, 2, 3, 4]}");
    writeRawPreset ("Compressor", "Long", "{\"type\": 4, \"values\": [-1, 2, 3, 4, 5]}");
    writeRawPreset ("Compressor", "Hollow", "{\"type\": 4, \"values\": []}");
    writeRawPreset ("Compressor", "Stateful", "{\"type\": 4, \"state\": \"abc\"}");
    effect.presetName = "Wide";
    auto frame = makeFrame (effect);
    // A value that none of the files holds, so even a preset applied in part would show.
    effect.setParamClamped (0, -44.0f);
    const auto before = effect.currentParamValues();

    for (auto* name : { "Bad", "Other", "Long", "Hollow", "Stateful", "Missing" })
    {
        // Cleared on each pass, so the count of one below belongs to this preset alone.
        dialogs.script->boxes.clear();
        frame->loadPreset (name);
        EXPECT_EQ (effect.currentParamValues(), before) << name;
        EXPECT_EQ (frame->getCurrentPreset(), "Wide") << name;
        EXPECT_EQ (shown (*frame), "Wide") << name;
        ASSERT_EQ (dialogs.script->boxes.size(), 1u) << name;
        EXPECT_EQ (dialogs.script->boxes[0].title, "Load Preset");
        EXPECT_TRUE (dialogs.script->boxes[0].message.contains ("\"" + juce::String (name) + "\"")) << name;
    }

    // Fewer values than parameters: the rest take their defaults.
    writeRawPreset ("Compressor", "Short", "{\"type\": 4, \"values\": [-3, 9]}");
    // The key source is moved off its default to show that a short preset resets it. The Default
    // entry would have kept the 12.
    effect.setParamClamped (2, 12.0f);
    frame->loadPreset ("Short");
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -3.0f, 9.0f, 0.0f, 0.0f }));
    EXPECT_EQ (frame->getCurrentPreset(), "Short");
}

TEST_F (FramePresetsTest, APluginStateThePluginRefusesKeepsItAndItsPresetName)
{
    // The seam is set up before the plug-in is created and outlives it. It also counts the states
    // that were set, which the next test reads.
    StandInSeam seam;
    HostedStandIn plugin;
    // Set by hand, because saveEffectPreset is called directly here, before a frame has set the
    // folder.
    presetBaseFolder() = documentsFolder();
    EffectPreset state;
    state.state = "state-X";
    ASSERT_TRUE (saveEffectPreset ("Fake Synth", HostedStandIn::standInTypeId, "P1", state).isEmpty());
    // The right type but values in place of a state, which is what a plug-in preset needs.
    writeRawPreset ("Fake Synth", "Values", "{\"type\": " + juce::String (HostedStandIn::standInTypeId) + ", \"values\": [1]}");

    auto frame = makeFrame (plugin);
    // No empty name at the front: a plug-in has no Default entry to step to.
    EXPECT_EQ (frame->presetSteppingList(), juce::StringArray ({ "P1", "Values" }));

    plugin.acceptsStates = false;
    frame->loadPreset ("P1");
    // The plug-in still has the state it started with, and the name stays empty. A load that fails
    // may not change only one of the two.
    EXPECT_EQ (plugin.state, "state-A");
    EXPECT_EQ (frame->getCurrentPreset(), "");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->boxes[0].title, "Load Preset");
    EXPECT_TRUE (dialogs.script->boxes[0].message.contains ("\"P1\""));

    // A plug-in preset without a state is not applied either.
    plugin.acceptsStates = true;
    frame->loadPreset ("Values");
    EXPECT_EQ (frame->getCurrentPreset(), "");
    // The count includes the box from the refused P1, so this load added exactly one.
    EXPECT_EQ (dialogs.script->boxes.size(), 2u);

    frame->loadPreset ("P1");
    EXPECT_EQ (plugin.state, "state-X");
    EXPECT_EQ (shown (*frame), "P1");

    // Saved as the plug-in's state.
    plugin.state = "state-Y";
    // savePreset is given the name directly, so no prompt is involved.
    frame->savePreset ("P2");
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EffectPreset read;
    ASSERT_TRUE (loadEffectPreset ("Fake Synth", HostedStandIn::standInTypeId, "P2", read));
    EXPECT_EQ (read.state, "state-Y");
}

TEST_F (FramePresetsTest, APluginWithoutPresetsDoesNotStep)
{
    StandInSeam seam;
    HostedStandIn plugin;
    auto frame = makeFrame (plugin);
    EXPECT_TRUE (frame->presetSteppingList().isEmpty());
    // With an empty list there is nothing to step to, so both buttons must do nothing: no state is
    // set and no message comes up.
    frame->nextPresetButton.onClick();
    frame->prevPresetButton.onClick();
    // With neither a current preset nor a Default entry to name, the button shows a general word.
    EXPECT_EQ (shown (*frame), "Preset");
    EXPECT_EQ (seam.statesSet, 0);
    EXPECT_TRUE (dialogs.script->boxes.empty());
}

TEST_F (FramePresetsTest, RenamingRefusesATakenNameAndKeepsTheOldNameWhenTheFileCannotMove)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    writePreset ("Wide", { -10.0f, 3.0f, 0.0f, 2.0f });
    effect.presetName = "Warm";
    auto frame = makeFrame (effect);

    dialogs.script->answers.push_back ({ true, " Hot " });
    frame->renamePreset ("Warm");
    ASSERT_EQ (dialogs.script->texts.size(), 1u);
    EXPECT_EQ (dialogs.script->texts[0].title, "Rename Preset");
    EXPECT_EQ (dialogs.script->texts[0].text, "Warm");
    EXPECT_EQ (dialogs.script->texts[0].confirmButton, "Rename");
    // The file has moved by the time renamePreset returns, so the message loop is not needed here
    // as it is after a save.
    EXPECT_TRUE (presetFile ("Hot").existsAsFile());
    EXPECT_FALSE (presetFile ("Warm").exists());
    // The renamed preset was the current one, so its new name reaches both the frame and the
    // effect.
    EXPECT_EQ (frame->getCurrentPreset(), "Hot");
    EXPECT_EQ (effect.presetName, "Hot");

    // Wide exists already. The rename is refused outright, without the offer to replace that the
    // menu's save makes.
    dialogs.script->answers.push_back ({ true, "Wide" });
    frame->renamePreset ("Hot");
    EXPECT_EQ (dialogs.script->boxTitles(), juce::StringArray ({ "Rename Preset" }));
    EXPECT_EQ (dialogs.script->boxes.back().message, "A preset with this name already exists.");
    EXPECT_TRUE (presetFile ("Hot").existsAsFile());

    // The file went away outside the program: the rename fails and the name stays.
    ASSERT_TRUE (presetFile ("Hot").deleteFile());
    dialogs.script->answers.push_back ({ true, "Cold" });
    frame->renamePreset ("Hot");
    EXPECT_EQ (dialogs.script->boxes.back().message, "The preset could not be renamed.");
    EXPECT_EQ (frame->getCurrentPreset(), "Hot");
    EXPECT_FALSE (presetFile ("Cold").exists());

    // The same name or nothing: no change, no message.
    const auto boxes = dialogs.script->boxes.size();
    // Typing the old name must not end in the message about a taken name, although a file with
    // that name does exist.
    dialogs.script->answers.push_back ({ true, "Wide" });
    frame->renamePreset ("Wide");
    dialogs.script->answers.push_back ({ true, "  " });
    frame->renamePreset ("Wide");
    EXPECT_EQ (dialogs.script->boxes.size(), boxes);
    EXPECT_TRUE (presetFile ("Wide").existsAsFile());
}

TEST_F (FramePresetsTest, DeletingAsksAndClearsTheCurrentName)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    effect.presetName = "Warm";
    auto frame = makeFrame (effect);

    // Button 1 is Cancel, so the file has to survive the first attempt. Button 0 below confirms.
    dialogs.script->buttons.push_back (1);
    frame->deletePreset ("Warm");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->boxes[0].title, "Delete Preset");
    EXPECT_EQ (dialogs.script->boxes[0].message, "Delete the preset \"Warm\"?");
    EXPECT_EQ (dialogs.script->boxes[0].buttons, juce::StringArray ({ "Delete", "Cancel" }));
    EXPECT_TRUE (presetFile ("Warm").existsAsFile());

    dialogs.script->buttons.push_back (0);
    frame->deletePreset ("Warm");
    EXPECT_FALSE (presetFile ("Warm").exists());
    // The deleted preset was the current one. Its name goes with the file, and the button falls
    // back to Default.
    EXPECT_EQ (frame->getCurrentPreset(), "");
    EXPECT_EQ (shown (*frame), "Default");
}

TEST_F (FramePresetsTest, TheMenuListsSaveShowDefaultAndThePresetsAndActsOnItsResults)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    writePreset ("Wide", { -10.0f, 3.0f, 0.0f, 2.0f });
    auto frame = makeFrame (effect);
    const juce::StringArray names { "Warm", "Wide" };

    auto menu = frame->buildPresetMenu (names);
    // The fixed entries have the ids 2 for Save, 4 for Show and 1 for Default. The presets count
    // up from 100 in the order of names, so 101 is names[1], Wide.
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 2, 4, 1, 100, 101 }));
    EXPECT_EQ (findItem (menu, 2)->text, "Save Preset");
    EXPECT_EQ (findItem (menu, 4)->text, "Show in Explorer");
    // Default is ticked because no preset is current yet.
    EXPECT_TRUE (findItem (menu, 1)->isTicked);
    EXPECT_NE (findItem (menu, 100)->customComponent, nullptr);

    frame->presetMenuChosen (101, names);
    EXPECT_EQ (frame->getCurrentPreset(), "Wide");
    menu = frame->buildPresetMenu (names);
    EXPECT_FALSE (findItem (menu, 1)->isTicked);

    frame->presetMenuChosen (1, names);
    EXPECT_EQ (frame->getCurrentPreset(), "");
    frame->presetMenuChosen (102, names);   // outside the list
    // A popup menu returns 0 when it is closed without a choice, so 0 must change nothing.
    frame->presetMenuChosen (0, names);
    EXPECT_EQ (frame->getCurrentPreset(), "");

    juce::StringArray launched;
    // Catches the command that would open the folder, so no window appears during the test.
    auto previous = setShellLauncher ([&launched] (const juce::StringArray& arguments)
    {
        launched = arguments;
        return true;
    });
    frame->presetMenuChosen (4, names);
    // Put back before the test ends, because the launcher is shared and this lambda refers to the
    // local variable launched.
    setShellLauncher (previous);
    EXPECT_TRUE (launched.contains (documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Compressor").getFullPathName()));

    // A plug-in has no Default entry.
    StandInSeam seam;
    HostedStandIn plugin;
    auto pluginFrame = makeFrame (plugin);
    // Without Default and without presets, only Save and Show are left.
    EXPECT_EQ (idsOf (pluginFrame->buildPresetMenu ({})), juce::Array<int> ({ 2, 4 }));
}

TEST_F (FramePresetsTest, EmptyInAnFxChainEmptiesEverySlot)
{
    // The chain's parameter list is made once, from the effects registered then: they
    // are registered first, as the program does at its start.
    registerDynamicsEffects();
    registerSpaceEffects();
    auto chain = makeFxChain();
    std::vector<int> slots;

    // The slots are found by their names and not by fixed indices, so parameters of other kinds
    // between them do no harm.
    for (int i = 0; i < chain->numParams(); ++i)
        if (juce::String (chain->paramDef (i)->name).startsWith ("Slot "))
        {
            slots.push_back (i);
            // A value other than 0 in each slot, so emptying the chain has something to change.
            chain->setParamClamped (i, 3.0f);
        }

    ASSERT_EQ (slots.size(), 6u);
    auto frame = makeFrame (*chain);

    auto menu = frame->buildPresetMenu ({});
    // 3 is the id of Empty, an entry the Compressor's menu does not have.
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 2, 4, 1, 3 }));
    EXPECT_FALSE (findItem (menu, 3)->isTicked);

    frame->presetMenuChosen (3, {});
    // 0 is the value of a slot without an effect.
    for (auto i : slots)
        EXPECT_FLOAT_EQ (chain->param (i), 0.0f) << i;

    EXPECT_EQ (shown (*frame), "Empty");
    // The menu is built anew to see the tick, because a menu shows the state from the moment it
    // was built.
    const auto ticked = frame->buildPresetMenu ({});
    EXPECT_TRUE (findItem (ticked, 3)->isTicked);
}

TEST_F (FramePresetsTest, AReopenedFrameShowsThePresetThatWasCurrent)
{
    writePreset ("Warm", { -20.0f, 2.0f, 0.0f, 1.0f });
    {
        // This frame is destroyed at the end of the inner block, so the name can reach the next
        // one only through the effect.
        auto frame = makeFrame (effect);
        frame->loadPreset ("Warm");
    }
    auto reopened = makeFrame (effect);
    EXPECT_EQ (shown (*reopened), "Warm");
}

} // namespace
} // namespace ondrel::test
