/*
 * Tests a slot panel's presets from choosing to file: stepping, loading, saving, renaming,
 * deleting and the menu. The fixture puts one Compressor in the chain and redirects the preset
 * folder to a temporary place. Dialog answers and button presses are queued before the call that
 * needs them, and the dialogs shown are recorded for checking. A successful save finishes only
 * after the message loop has run, so tests wait for it before they look at the file.
 */
#include "FxChainTestSupport.h"

#include "EffectWindowTestSupport.h"
#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "effects/framework/EffectPresets.h"
#include "effectui/SlotPanel.h"

namespace ondrel::test
{
namespace
{

/** A Compressor in slot 1 of a real chain, presets in a temporary documents folder and
    dialogs that answer from the test's script. */
class SlotPresets : public FxChainFixture
{
protected:
    // The base fixture comes first because it provides the model, and the module exists only after
    // the slot is filled and the modules are made. The panel is built last, over a finished chain.
    void SetUp() override
    {
        FxChainFixture::SetUp();
        setSlots ({ FxEntry::compressor });
        makeModules();
        module = model->moduleEffect (FxEntry::compressor);
        ASSERT_NE (module, nullptr);
        threshold = module->findParam ("Threshold");
        key = module->keyParamIndex();
        // Slot index 0, with a panel factory that returns null and a change callback that does
        // nothing, as these tests need no hosted editor.
        panel = std::make_unique<SlotPanel> (*model, 0, [] (int) { return nullptr; }, [] {});
    }

    // The panel refers to the model, so it goes before the base fixture takes the chain down. The
    // preset folder is shared by the whole process and is reset so that the next test does not
    // inherit it.
    void TearDown() override
    {
        panel.reset();
        presetBaseFolder() = juce::File();
        FxChainFixture::TearDown();
    }

    // Starts from the module's current values, so the file differs from the live settings only in
    // threshold and key. The indices must already be looked up.
    void writePreset (const juce::String& name, float thresholdValue, float keyValue = 0.0f)
    {
        presetBaseFolder() = documentsFolder();
        auto values = module->currentParamValues();
        values[(size_t) threshold] = thresholdValue;
        values[(size_t) key] = keyValue;
        EffectPreset preset;
        preset.values = values;
        // Saving returns an error text, and an empty one means success. A failure here leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE (saveEffectPreset ("Compressor", 4, name, preset).isEmpty());
    }

    juce::File presetFile (const juce::String& name) const
    {
        return documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Compressor").getChildFile (name + ".ondrelfxpreset");
    }

    // Declared before the members below, so the temporary home outlives them when the fixture is
    // destroyed.
    ScopedTempHome home;
    ScriptedDialogs dialogs;
    // Borrowed from the model, which keeps ownership.
    InsertEffect* module = nullptr;
    // Parameter indices, looked up in SetUp; -1 until then.
    int threshold = -1, key = -1;
    std::unique_ptr<SlotPanel> panel;
};

TEST_F (SlotPresets, StepsWrapThroughDefaultAndTheList)
{
    writePreset ("A", -10.0f);
    writePreset ("B", -20.0f);

    // The steps run round a ring of Default, A, B. One step back from Default lands on B, one
    // forward returns to Default, and the next reaches A.
    panel->stepPreset (-1);
    EXPECT_EQ (panel->currentPresetName, "B");
    EXPECT_FLOAT_EQ (module->param (threshold), -20.0f);
    EXPECT_EQ (panel->presetButton.getButtonText(), "B");
    EXPECT_TRUE (announced.contains ("Compressor preset B"));

    panel->stepPreset (1);
    EXPECT_EQ (panel->currentPresetName, "");
    EXPECT_EQ (panel->presetButton.getButtonText(), "Preset");
    EXPECT_TRUE (announced.contains ("Compressor preset Default"));

    panel->stepPreset (1);
    EXPECT_EQ (panel->currentPresetName, "A");
    EXPECT_FLOAT_EQ (module->param (threshold), -10.0f);

    // A current name that is gone steps as if Default were current.
    panel->currentPresetName = "Gone";
    panel->stepPreset (1);
    EXPECT_EQ (panel->currentPresetName, "A");
}

TEST_F (SlotPresets, DefaultKeepsTheKeyALoadedPresetSetsIt)
{
    writePreset ("Keyed", -15.0f, 1.0f);
    // The key is turned off first, so the 1 read after the step can only come from the file.
    module->setParamClamped (key, 0.0f);

    panel->stepPreset (1);
    EXPECT_FLOAT_EQ (module->param (key), 1.0f);

    // Moved away from its default so that the reset is visible. The key is left at 1, which
    // Default must not touch.
    module->setParamClamped (threshold, -40.0f);
    panel->stepPreset (1);
    EXPECT_EQ (panel->currentPresetName, "");
    EXPECT_FLOAT_EQ (module->param (threshold), module->paramDef (threshold)->defaultValue);
    EXPECT_FLOAT_EQ (module->param (key), 1.0f);

    // With no saved presets every step lands on Default.
    presetFile ("Keyed").deleteFile();
    // With the file gone, the ring holds Default alone, so even a backward step resets the
    // threshold.
    module->setParamClamped (threshold, -40.0f);
    panel->stepPreset (-1);
    EXPECT_FLOAT_EQ (module->param (threshold), module->paramDef (threshold)->defaultValue);
}

TEST_F (SlotPresets, SavingCleansTheNameAndAsksBeforeReplacing)
{
    // The slash, the question mark and the outer spaces are dropped, which turns this into
    // MyPreset.
    dialogs.script->answers.push_back ({ true, " My/Preset? " });
    panel->applyPresetChoice (SlotPanel::presetSave, {}, "Compressor");
    ASSERT_EQ (dialogs.script->texts.size(), 1u);
    EXPECT_EQ (dialogs.script->texts[0].title, "Save Preset");
    EXPECT_EQ (dialogs.script->texts[0].text, "");
    // The save is still pending here. The announcement may come only once the file is written,
    // which takes a run of the message loop.
    EXPECT_FALSE (announced.contains ("Preset MyPreset saved")) << "said before the file was there";
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EXPECT_TRUE (presetFile ("MyPreset").existsAsFile());
    EXPECT_TRUE (announced.contains ("Preset MyPreset saved"));
    // Saving does not select the new preset: the current one stays Default.
    EXPECT_EQ (panel->currentPresetName, "");

    // The same name again asks first; Cancel keeps the file as it was.
    const auto before = presetFile ("MyPreset").loadFileAsString();
    // Changes the settings so that a replaced file would differ from the one read above.
    module->setParamClamped (threshold, -50.0f);
    dialogs.script->answers.push_back ({ true, "MyPreset" });
    // Answers are button indices: 0 is Replace and 1 is Cancel.
    dialogs.script->buttons.push_back (1);
    panel->askPresetName ("Compressor");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->boxes[0].buttons[0], "Replace");
    EXPECT_EQ (dialogs.script->boxes[0].message, "A preset named \"MyPreset\" already exists. Replace it?");
    EXPECT_EQ (presetFile ("MyPreset").loadFileAsString(), before);

    dialogs.script->answers.push_back ({ true, "MyPreset" });
    dialogs.script->buttons.push_back (0);
    panel->askPresetName ("Compressor");
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EXPECT_NE (presetFile ("MyPreset").loadFileAsString(), before);
}

TEST_F (SlotPresets, TheReplaceQuestionAndTheSaveWarningSpeakTheUsersLanguage)
{
    // Sets the language for this test and restores it in the destructor, so a failed assertion
    // that returns early cannot leave later tests in Indonesian.
    struct LanguageScope
    {
        LanguageScope() { uiLanguage = 1; }
        ~LanguageScope() { uiLanguage = 0; }
    } indonesian;

    writePreset ("Mine", -10.0f);
    dialogs.script->answers.push_back ({ true, "Mine" });
    dialogs.script->buttons.push_back (1);
    panel->askPresetName ("Compressor");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->texts[0].title, "Simpan Preset");
    EXPECT_EQ (dialogs.script->boxes[0].title, "Simpan Preset");
    EXPECT_EQ (dialogs.script->boxes[0].message, "Preset bernama \"Mine\" sudah ada. Ganti?");
    EXPECT_EQ (dialogs.script->boxes[0].buttons, juce::StringArray ({ "Ganti", "Batal" }));

    // A file where the effect's preset folder would go: the save fails and says so.
    const auto folder = presetFile ("Mine").getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    // A plain file now has the folder's name, so the folder cannot be created and the write must
    // fail.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    // This name is not taken, so no replace question comes up and the second box is the warning
    // itself.
    dialogs.script->answers.push_back ({ true, "New" });
    panel->askPresetName ("Compressor");
    ASSERT_EQ (dialogs.script->boxes.size(), 2u);
    EXPECT_EQ (dialogs.script->boxes[1].title, "Simpan Preset");
    EXPECT_TRUE (dialogs.script->boxes[1].message.startsWith ("Tidak dapat menulis \"")) << dialogs.script->boxes[1].message;
}

TEST_F (SlotPresets, NamesThatCleanToNothingSaveNothing)
{
    // Blanks, forbidden characters and bare dots: each leaves no usable name, so the save must
    // stop without a message.
    for (const auto* typed : { "   ", "???", ".", "..", "/" })
    {
        dialogs.script->answers.push_back ({ true, typed });
        panel->askPresetName ("Compressor");
    }

    EXPECT_TRUE (dialogs.script->boxes.empty());
    // The effect's folder may exist, but it must hold no files.
    EXPECT_FALSE (documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Compressor").exists()
                  && documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Compressor").getNumberOfChildFiles (juce::File::findFiles) > 0);
    EXPECT_EQ (cleanEffectPresetName (" My/Preset? "), "MyPreset");
}

TEST_F (SlotPresets, RenameAndDeleteTakeOnlyListedNames)
{
    writePreset ("A", -10.0f);
    writePreset ("B", -20.0f);

    // A taken name warns; a free one renames.
    dialogs.script->answers.push_back ({ true, "B" });
    // B is taken, so the rename stops at a warning and A stays available for the second attempt.
    panel->renamePreset ("Compressor", "A");
    ASSERT_EQ (dialogs.script->boxes.size(), 1u);
    EXPECT_EQ (dialogs.script->boxes[0].message, "A preset with this name already exists.");
    dialogs.script->answers.push_back ({ true, "C" });
    panel->renamePreset ("Compressor", "A");
    EXPECT_TRUE (presetFile ("C").existsAsFile());
    EXPECT_FALSE (presetFile ("A").existsAsFile());

    // A name the folder does not list opens no dialog.
    const auto asked = dialogs.script->texts.size();
    panel->renamePreset ("Compressor", "../../Outside");
    panel->deletePreset ("Compressor", "../Compressor/C");
    EXPECT_EQ (dialogs.script->texts.size(), asked);
    EXPECT_EQ (dialogs.script->boxes.size(), 1u);

    // Button 0 confirms the deletion.
    dialogs.script->buttons.push_back (0);
    panel->deletePreset ("Compressor", "C");
    EXPECT_FALSE (presetFile ("C").existsAsFile());
    EXPECT_TRUE (announced.contains ("Preset C deleted"));
}

TEST_F (SlotPresets, TheMenuHasNoCurrentEntryAndNoEmpty)
{
    writePreset ("A", -10.0f);
    presetBaseFolder() = documentsFolder();
    const auto list = listEffectPresets ("Compressor");
    const auto menu = panel->buildPresetMenu (list);
    // The ids in menu order for a list of one preset.
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 2, 4, 1, 100 }));

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        EXPECT_FALSE (it.getItem().isTicked);

    // Nothing at all for an empty slot.
    setSlots ({});
    // The same filled list is passed again, so the empty menu is due to the slot alone.
    EXPECT_EQ (panel->buildPresetMenu (list).getNumItems(), 0);
}

TEST_F (SlotPresets, AValueBeyondItsParameterLoadsInsideItsRangeAndOneThatIsNotFiniteAsTheDefault)
{
    presetBaseFolder() = documentsFolder();
    const auto file = presetFile ("Hostile");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::StringArray values;
    // 1e39 is beyond the float limit of about 3.4e38 but still counts as a large number, so it
    // ends at the maximum. The others are the quoted text nan, as JSON has no such number, and
    // must fall back to their defaults.
    for (int i = 0; i < module->numParams(); ++i)
        values.add (i == threshold ? "1e39" : "\"nan\"");
    ASSERT_TRUE (file.replaceWithText (R"({"type": 4, "values": [)" + values.joinIntoString (", ") + "]}"));

    // The first preset id picks entry 0 of the list, here the only file in the folder.
    panel->applyPresetChoice (SlotPanel::presetFirst, listEffectPresets ("Compressor"), "Compressor");
    EXPECT_EQ (panel->currentPresetName, "Hostile");
    EXPECT_FLOAT_EQ (module->param (threshold), module->paramDef (threshold)->maxValue);
    for (int i = 0; i < module->numParams(); ++i)
        if (i != threshold)
        {
            EXPECT_FLOAT_EQ (module->param (i), module->paramDef (i)->defaultValue) << i;
        }
}

TEST_F (SlotPresets, AnOlderShorterPresetLeavesTheParametersItLacksAtTheirDefaults)
{
    // A preset saved when the effect had four parameters.
    presetBaseFolder() = documentsFolder();
    EffectPreset preset;
    preset.values = { -30.0f, 8.0f, 3.0f, 25.0f };
    ASSERT_TRUE (saveEffectPreset ("Compressor", 4, "Old", preset).isEmpty());

    // Everything is moved to its maximum first, so a parameter that was merely left alone would
    // not pass for one reset to its default.
    for (int j = 0; j < module->numParams(); ++j)
        module->setParamClamped (j, module->paramDef (j)->maxValue);

    panel->applyPresetChoice (SlotPanel::presetFirst, listEffectPresets ("Compressor"), "Compressor");
    EXPECT_EQ (panel->currentPresetName, "Old");
    for (int j = 0; j < module->numParams(); ++j)
    {
        const auto* def = module->paramDef (j);
        // Indices 0 to 3 come from the file, such as 8 for index 1. From index 4 on, the default
        // is expected.
        EXPECT_FLOAT_EQ (module->param (j), j < 4 ? preset.values[(size_t) j] : def->defaultValue) << def->name;
    }
}

TEST_F (SlotPresets, APresetWithTooManyValuesChangesNothingButBecomesCurrent)
{
    presetBaseFolder() = documentsFolder();
    EffectPreset preset;
    // Three values more than the module has parameters. The load is refused as a whole and not cut
    // to fit, so not even the first values are applied.
    preset.values.assign ((size_t) module->numParams() + 3, -5.0f);
    ASSERT_TRUE (saveEffectPreset ("Compressor", 4, "Big", preset).isEmpty());
    const auto before = module->currentParamValues();

    panel->applyPresetChoice (SlotPanel::presetFirst, listEffectPresets ("Compressor"), "Compressor");
    EXPECT_EQ (module->currentParamValues(), before);
    EXPECT_EQ (panel->currentPresetName, "Big");

    // A result past the list does nothing.
    panel->applyPresetChoice (SlotPanel::presetFirst + 5, listEffectPresets ("Compressor"), "Compressor");
    EXPECT_EQ (panel->currentPresetName, "Big");
}

} // namespace
} // namespace ondrel::test
