#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "strip/DbEntryBox.h"
#include "strip/PresetPartsChooser.h"
#include "strip/StripPresetParts.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** The Copy Channel dialog that is open now, or null. */
juce::AlertWindow* openCopyDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

PresetParts::Chooser* chooserIn (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* chooser = dynamic_cast<PresetParts::Chooser*> (child))
            return chooser;

    return nullptr;
}

TEST (CopyChannelDialogTest, OpensWithTheRememberedTicksAndRemembersTheConfirmedOnes)
{
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    rememberedPartsMask() = 63;

    s.showCopyChannelDialog();
    auto* dialog = openCopyDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Copy Channel");
    auto* chooser = chooserIn (*dialog);
    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (chooser->isIdentityMode());
    EXPECT_EQ (presetPartsMask (*chooser), 63);

    for (int i = 1; i < numStripPresetParts; ++i)
        chooser->partToggle (i).setToggleState (false, juce::dontSendNotification);

    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->exitModalState (1);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    EXPECT_EQ (rememberedPartsMask(), 1);

    s.showCopyChannelDialog();
    dialog = openCopyDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (presetPartsMask (*chooserIn (*dialog)), 1);

    watch = dialog;
    dialog->exitModalState (0);   // Cancel
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    EXPECT_EQ (rememberedPartsMask(), 1);
    rememberedPartsMask() = 63;
}

TEST (CopyChannelDialogTest, ADialogConfirmedAfterItsStripWentDoesNothing)
{
    StripArea area;
    area.add (ChannelStrip::ChannelType::audio, 1).showCopyChannelDialog();
    rememberedPartsMask() = 63;
    auto* dialog = openCopyDialog();
    ASSERT_NE (dialog, nullptr);
    chooserIn (*dialog)->partToggle (0).setToggleState (false, juce::dontSendNotification);

    area.strips.clear();
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->exitModalState (1);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    EXPECT_EQ (rememberedPartsMask(), 63);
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
    EXPECT_EQ (box->getEditor().getText(), "-inf");

    box->getEditor().setText ("-6.26", juce::dontSendNotification);
    box->commit();
    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 3000));
    EXPECT_NEAR (knob.getValue(), -6.3f, 1e-5);
    ASSERT_EQ (nudges.size(), 1u);

    knob.mouseDoubleClick (mouseAt (knob, { 20.0f, 20.0f }, altLeft));   // Alt: no entry
    EXPECT_EQ (GlassPopup::lastLaunched(), nullptr);
}

} // namespace
} // namespace ondrel::test
