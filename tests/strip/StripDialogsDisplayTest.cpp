/*
 * Opens the strip's copy, save and rename dialogs and the level entry of a send knob, fills them
 * in as a user would and checks what remains after they close. Closing is asynchronous, so the
 * tests run the message loop until the window is gone before they read a result. The remembered
 * parts mask is shared by the dialogs and outlives a single test, so each test that uses it sets
 * it to 63 first and leaves it at 63.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "strip/state/ChannelPresets.h"
#include "strip/widgets/DbEntryBox.h"
#include "strip/widgets/PresetPartsChooser.h"
#include "strip/state/StripPresetParts.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

PresetParts::Chooser* chooserIn (juce::Component& window)
{
    // Looks only at the window's direct children and returns null when none of them is a chooser.
    for (auto* child : window.getChildren())
        if (auto* chooser = dynamic_cast<PresetParts::Chooser*> (child))
            return chooser;

    return nullptr;
}

/** Closes the dialog with `result` and waits until it is gone. */
void closeDialog (juce::AlertWindow* dialog, int result)
{
    // Becomes null once the dialog is deleted, which happens some time after exitModalState() and
    // needs the message loop to run.
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->exitModalState (result);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    // A confirmed preset is written by the file writer; the strip shows it once written.
    ASSERT_TRUE (runMessageLoopUntilWritten());
}

TEST (CopyChannelDialogTest, OpensWithTheRememberedTicksAndRemembersTheConfirmedOnes)
{
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    // 63 has bits 0 to 5 set, one bit for each ticked part.
    rememberedPartsMask() = 63;

    s.showCopyChannelDialog();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Copy Channel");
    auto* chooser = chooserIn (*dialog);
    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (chooser->isIdentityMode());
    EXPECT_EQ (presetPartsMask (*chooser), 63);

    // Starts at 1, so only part 0 stays ticked and the confirmed mask is 1.
    for (int i = 1; i < numStripPresetParts; ++i)
        chooser->partToggle (i).setToggleState (false, juce::dontSendNotification);

    closeDialog (dialog, 1);
    EXPECT_EQ (rememberedPartsMask(), 1);

    s.showCopyChannelDialog();
    // The first dialog has been deleted, so the pointer has to be fetched again.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (presetPartsMask (*chooserIn (*dialog)), 1);

    closeDialog (dialog, 0);   // Cancel
    EXPECT_EQ (rememberedPartsMask(), 1);
    rememberedPartsMask() = 63;
}

TEST (CopyChannelDialogTest, ADialogConfirmedAfterItsStripWentDoesNothing)
{
    StripArea area;
    area.add (ChannelStrip::ChannelType::audio, 1).showCopyChannelDialog();
    rememberedPartsMask() = 63;
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // With part 0 unticked, a confirmed mask could not be 63, so the check below shows that
    // nothing was stored.
    chooserIn (*dialog)->partToggle (0).setToggleState (false, juce::dontSendNotification);

    // Destroys the strip while its dialog is still open; the dialog has to cope with that when it
    // is confirmed.
    area.strips.clear();
    closeDialog (dialog, 1);
    EXPECT_EQ (rememberedPartsMask(), 63);
}

TEST (PresetDialogs, TheSaveDialogOffersTheNameAndTheRememberedPartsAndSaves)
{
    // Declared before the strips, so the temporary folder is still in place when they are
    // destroyed.
    ScopedTempHome home;
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    rememberedPartsMask() = 63;

    s.showSavePresetDialog();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Channel Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), s.channelName);   // "Default" is the first entry
    auto* chooser = chooserIn (*dialog);
    ASSERT_NE (chooser, nullptr);
    EXPECT_FALSE (chooser->isIdentityMode());
    EXPECT_TRUE (chooser->allToggle().getToggleState());
    int ticked = 0;
    // Counts the parts that are both visible and ticked: 5, although the remembered mask has six
    // bits set.
    for (int i = 0; i < numStripPresetParts; ++i)
        ticked += chooser->isPartVisible (i) && chooser->isPartTicked (i) ? 1 : 0;
    EXPECT_EQ (ticked, 5);

    // Part 5 covers the meter source, so the saved file must lack that property, and the new mask
    // is 63 - 32 = 31.
    chooser->partToggle (5).setToggleState (false, juce::dontSendNotification);
    dialog->getTextEditor ("name")->setText ("Lead", juce::dontSendNotification);
    closeDialog (dialog, 1);

    const auto file = presetsFolder (false).getChildFile ("Lead.plist");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (readPlistFile (file).hasProperty ("meterSrc"));
    EXPECT_EQ (rememberedPartsMask(), 63 & ~(1 << 5));
    EXPECT_EQ (s.presetBox.getText(), "Lead");

    // With a preset chosen the dialog offers its name; Cancel writes nothing.
    s.showSavePresetDialog();
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Lead");
    EXPECT_EQ (presetPartsMask (*chooserIn (*dialog)), 63 & ~(1 << 5));
    // A name not used so far, so a file written in spite of Cancel would be found.
    dialog->getTextEditor ("name")->setText ("Other", juce::dontSendNotification);
    closeDialog (dialog, 0);
    EXPECT_FALSE (presetsFolder (false).getChildFile ("Other.plist").exists());
    rememberedPartsMask() = 63;
}

TEST (PresetDialogs, TheRenameDialogStartsFromTheOldNameAndRenames)
{
    ScopedTempHome home;
    const auto folder = presetsFolder (false);
    folder.createDirectory();
    ASSERT_TRUE (writePlistFile (folder.getChildFile ("Warm.plist"), stripSettingsToVar ({})));
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    // The preset has to be the chosen one before the rename, so that the last check can show the
    // choice following the new name.
    s.refreshPresetList ("Warm");

    s.renamePreset ("Warm");   // opens on the next turn of the message loop
    ASSERT_TRUE (runMessageLoopUntil ([] { return openDialog() != nullptr; }, 3000));
    auto* dialog = openDialog();
    EXPECT_EQ (dialog->getName(), "Rename Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Warm");
    dialog->getTextEditor ("name")->setText ("Warmer", juce::dontSendNotification);
    closeDialog (dialog, 1);

    EXPECT_TRUE (folder.getChildFile ("Warmer.plist").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Warm.plist").exists());
    EXPECT_EQ (s.presetBox.getText(), "Warmer");
}

TEST (SendLevelKnobEntryTest, ADoubleClickTypesALevel)
{
    SendLevelKnob knob (-60.0f, 12.0f, -60.0f);
    knob.setBounds (100, 100, 40, 40);
    std::vector<float> nudges;
    knob.onValueNudged = [&] (float d) { nudges.push_back (d); };

    knob.mouseDoubleClick (mouseAt (knob, { 20.0f, 20.0f }));
    juce::Component::SafePointer<GlassPopup> popup (GlassPopup::lastLaunched());
    ASSERT_NE (popup, nullptr);
    auto* box = dynamic_cast<DbEntryBox*> (popup->getContent());
    ASSERT_NE (box, nullptr);
    // At its lowest level of -60 the entry shows "-inf" instead of a number.
    EXPECT_EQ (box->getEditor().getText(), "-inf");

    // The typed level is rounded to one decimal, so -6.26 becomes -6.3.
    box->getEditor().setText ("-6.26", juce::dontSendNotification);
    box->commit();
    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 3000));
    EXPECT_NEAR (knob.getValue(), -6.3f, 1e-5);
    // One commit must report one change, not one for the text and another for closing.
    ASSERT_EQ (nudges.size(), 1u);

    knob.mouseDoubleClick (mouseAt (knob, { 20.0f, 20.0f }, altLeft));   // Alt: no entry
    // The first popup is already gone, so null means that this double click opened none.
    EXPECT_EQ (GlassPopup::lastLaunched(), nullptr);
}

} // namespace
} // namespace ondrel::test
