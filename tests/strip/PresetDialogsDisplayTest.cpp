/*
 * Drives the preset save and rename dialogs as a user would: find the open modal window, edit its
 * fields, close it with a result code, then check the plist files and the strip's preset box. A
 * result of 1 confirms and 0 cancels. Both tests work in a temporary home, so ScopedTempHome comes
 * before anything that asks for presetsFolder. The remembered parts mask is shared state that
 * outlives a strip, so the save test sets it at the start and puts it back at the end.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "strip/ChannelPresets.h"
#include "strip/PresetPartsChooser.h"
#include "strip/StripPresetParts.h"
#include "strip/StripSettingsVar.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
juce::AlertWindow* openDialog()
{
    // Index 0 is the frontmost modal component; the result is null when nothing is modal or it is
    // no AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

PresetParts::Chooser* chooserOf (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* chooser = dynamic_cast<PresetParts::Chooser*> (child))
            return chooser;

    return nullptr;
}

void close (juce::AlertWindow* dialog, int result)
{
    // The window goes away later, through the message loop, so the SafePointer turning null marks
    // the end of the dialog. The caller's own pointer dangles after that and must be fetched
    // again.
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->exitModalState (result);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
}

TEST (PresetDialogs, TheSaveDialogOffersTheNameAndTheRememberedPartsAndSaves)
{
    ScopedTempHome home;
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    rememberedPartsMask() = 63;

    s.showSavePresetDialog();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Channel Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), s.channelName);   // "Default" is the first entry
    auto* chooser = chooserOf (*dialog);
    ASSERT_NE (chooser, nullptr);
    EXPECT_FALSE (chooser->isIdentityMode());
    EXPECT_TRUE (chooser->allToggle().getToggleState());
    int ticked = 0;
    for (int i = 0; i < numStripPresetParts; ++i)
        ticked += chooser->isPartVisible (i) && chooser->isPartTicked (i) ? 1 : 0;
    // The mask has six bits set (63), but one of those parts is not both visible and ticked on
    // this audio strip, which leaves 5.
    EXPECT_EQ (ticked, 5);

    chooser->partToggle (5).setToggleState (false, juce::dontSendNotification);
    dialog->getTextEditor ("name")->setText ("Lead", juce::dontSendNotification);
    close (dialog, 1);

    const auto file = presetsFolder (false).getChildFile ("Lead.plist");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (readPlistFile (file).hasProperty ("meterSrc"));
    // Bit 5 belongs to the part just unticked: 63 - 32 = 31 is what the next dialog starts from.
    EXPECT_EQ (rememberedPartsMask(), 63 & ~(1 << 5));
    EXPECT_EQ (s.presetBox.getText(), "Lead");

    // With a preset chosen the dialog offers its name; Cancel writes nothing.
    s.showSavePresetDialog();
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Lead");
    EXPECT_EQ (presetPartsMask (*chooserOf (*dialog)), 63 & ~(1 << 5));
    dialog->getTextEditor ("name")->setText ("Other", juce::dontSendNotification);
    close (dialog, 0);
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
    s.refreshPresetList ("Warm");

    s.renamePreset ("Warm");   // opens on the next turn of the message loop
    ASSERT_TRUE (runMessageLoopUntil ([] { return openDialog() != nullptr; }, 3000));
    auto* dialog = openDialog();
    EXPECT_EQ (dialog->getName(), "Rename Preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Warm");
    dialog->getTextEditor ("name")->setText ("Warmer", juce::dontSendNotification);
    close (dialog, 1);

    EXPECT_TRUE (folder.getChildFile ("Warmer.plist").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Warm.plist").exists());
    EXPECT_EQ (s.presetBox.getText(), "Warmer");
}

} // namespace
} // namespace ondrel::test
