/*
 * Runs the scene picker from a real combo box on the desktop, so launching, focus and closing go
 * through the message loop. The fixture fills the box with an import row and two scenes, and
 * openPanel reaches the panel inside the launched popup. The tests then pick rows and compare the
 * ids that onChange records.
 */
#include "ui/ArrowSafeComboBox.h"
#include "ui/GlassPopup.h"
#include "ui/ScenePicker.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct SceneBoxOnTheDesktop : public ::testing::Test
{
    SceneBoxOnTheDesktop()
    {
        box.addItem ("Import from other scene...", 9001);
        box.addItem ("Intro", 1);
        box.addItem ("Talk", 2);
        box.setSelectedId (2, juce::dontSendNotification);
        box.isDeletable = [] (const juce::String& name) { return name != "Import from other scene..."; };
        box.onMove = [] (int, int) {};
        box.onChange = [this] { changedTo.push_back (box.getSelectedId()); };
        box.setBounds (100, 100, 160, 26);
        box.addToDesktop (0);
        box.setVisible (true);
    }

    ~SceneBoxOnTheDesktop() override
    {
        // The box is destroyed after this body, so the popup is dismissed and the loop pumped
        // while the box still exists.
        if (auto* popup = GlassPopup::lastLaunched())
            popup->dismiss();
        runMessageLoopFor (20);
    }

    ScenePicker::Panel* openPanel()
    {
        box.showPopup();
        auto* popup = GlassPopup::lastLaunched();
        auto* holder = popup != nullptr ? dynamic_cast<ScenePicker::Holder*> (popup->getContent()) : nullptr;
        return holder != nullptr ? &holder->getPanel() : nullptr;
    }

    PresetComboBox box;
    std::vector<int> changedTo;
};

TEST_F (SceneBoxOnTheDesktop, TheBoxDropsDownThePickerWhichFocusesTheActiveScene)
{
    // The safe pointer turns null once the panel is deleted, which is how the test later sees the
    // picker close.
    juce::Component::SafePointer<ScenePicker::Panel> panel (openPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (box.isPopupActive());
    EXPECT_GE (GlassPopup::lastLaunched()->getWidth(), 160 + 8);

    // Talk has id 2 and sits at row 2, below the import row and Intro. Focus arrives through the
    // message loop, hence the wait.
    ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel != nullptr && panel->getHoverRow() == 2; }, 2000));
    EXPECT_TRUE (panel->hasKeyboardFocus (false));

    // A scene is picked with the picker left open.
    panel->pickRow (1);
    runMessageLoopFor (50);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (changedTo, std::vector<int> { 1 });
    EXPECT_TRUE (panel->getRows()[1].active);

    // The import row closes the picker before it is picked.
    panel->pickRow (0);
    // The import id must not reach the box yet: it still holds 1 until the popup has gone.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_TRUE (runMessageLoopUntil ([&panel] { return panel == nullptr; }, 2000));
    runMessageLoopFor (50);
    EXPECT_EQ (changedTo, (std::vector<int> { 1, 9001 }));
}

TEST_F (SceneBoxOnTheDesktop, ABoxWithoutMoveKeepsItsList)
{
    box.onMove = nullptr;
    box.showPopup();
    EXPECT_EQ (GlassPopup::lastLaunched(), nullptr);
    EXPECT_TRUE (box.isPopupActive());
    box.hidePopup();
}

} // namespace
} // namespace ondrel::test
