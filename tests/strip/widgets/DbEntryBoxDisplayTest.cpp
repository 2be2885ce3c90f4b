/*
 * Runs the level entry box inside a popup on the real desktop, where keyboard focus can be
 * observed. Each case launches the popup, pumps the message loop until the editor has focus, feeds
 * it a key and waits for the popup to be deleted. A primary display is required, because its user
 * area places the popup.
 */
#include "strip/widgets/DbEntryBox.h"

#include "ui/GlassPopup.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (DbEntryBoxInAPopup, TakesTheFocusWithAllTextSelectedAndCommitsOnReturn)
{
    double committed = 0.0;
    int commits = 0;
    auto owned = std::make_unique<DbEntryBox> (-12.0f, [&] (double v) { committed = v; ++commits; });
    // Taken before ownership moves to the popup; the safe pointer turns null once the box is
    // deleted, so the waits below can test it.
    juce::Component::SafePointer<DbEntryBox> box (owned.get());

    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    GlassPopup::launch (std::move (owned), { user.getX() + 100, user.getY() + 100, 60, 20 });
    juce::Component::SafePointer<GlassPopup> popup (GlassPopup::lastLaunched());
    ASSERT_NE (popup, nullptr);
    ASSERT_EQ (popup->getContent(), box.getComponent());

    ASSERT_TRUE (runMessageLoopUntil ([&box] { return box != nullptr && box->getEditor().hasKeyboardFocus (true); }, 3000));
    auto& editor = box->getEditor();
    EXPECT_EQ (editor.getText(), "-12.0");
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, editor.getText().length()));

    editor.setText ("-6dB", juce::dontSendNotification);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 3000));
    // Checked after the popup is gone, so a second commit made while closing would be counted too.
    EXPECT_EQ (commits, 1);
    EXPECT_EQ (committed, -6.0);
}

TEST (DbEntryBoxInAPopup, EscapeInTheEditorClosesThePopupWithoutCommitting)
{
    int commits = 0;
    auto owned = std::make_unique<DbEntryBox> (0.0f, [&] (double) { ++commits; });
    juce::Component::SafePointer<DbEntryBox> box (owned.get());

    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    GlassPopup::launch (std::move (owned), { user.getX() + 100, user.getY() + 100, 60, 20 });
    juce::Component::SafePointer<GlassPopup> popup (GlassPopup::lastLaunched());
    ASSERT_TRUE (runMessageLoopUntil ([&box] { return box != nullptr && box->getEditor().hasKeyboardFocus (true); }, 3000));

    // Differs from the initial 0 dB, so there is a pending edit for Escape to discard.
    box->getEditor().setText ("3", juce::dontSendNotification);
    box->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 3000));
    EXPECT_EQ (commits, 0);
}

} // namespace
} // namespace ondrel::test
