/*
 * Opens real popups on the primary display and checks their position, their modal state and that a
 * new one replaces the old. Deletion happens later, through the message loop, so each popup is
 * watched through a SafePointer that turns null when it is gone.
 */
#include "ui/GlassPopup.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

std::unique_ptr<juce::Component> focusableContent (int w, int h)
{
    auto c = std::make_unique<juce::Component>();
    c->setWantsKeyboardFocus (true);
    c->setSize (w, h);
    return c;
}

// Dismisses the latest popup and waits for its deletion before asking for the next, until none is
// left. If one is still there after 2 seconds the loop gives up, as it would otherwise spin
// forever.
void closeAll()
{
    while (auto* popup = GlassPopup::lastLaunched())
    {
        juce::Component::SafePointer<GlassPopup> safe (popup);
        popup->dismiss();
        if (! runMessageLoopUntil ([&safe] { return safe == nullptr; }, 2000))
            break;
    }
}

TEST (GlassPopupOnTheDesktop, LaunchShowsTheContentBelowTheAnchorAsAModalWindow)
{
    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::Rectangle<int> anchor (user.getX() + 50, user.getY() + 60, 40, 20);

    GlassPopup::launch (focusableContent (84, 28), anchor);
    juce::Component::SafePointer<GlassPopup> popup (GlassPopup::lastLaunched());
    ASSERT_NE (popup, nullptr);

    EXPECT_TRUE (popup->isOnDesktop());
    EXPECT_TRUE (popup->isShowing());
    EXPECT_TRUE (popup->isCurrentlyModal());
    // The popup adds 6 px on each side, so 84 x 28 becomes 96 x 40, and it opens 2 px under the
    // anchor.
    EXPECT_EQ (popup->getScreenBounds(), juce::Rectangle<int> (anchor.getX(), anchor.getBottom() + 2, 96, 40));

    popup->dismiss();
    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 2000));
}

TEST (GlassPopupOnTheDesktop, LaunchingASecondPopupClosesTheFirst)
{
    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    GlassPopup::launch (focusableContent (50, 20), { user.getX() + 10, user.getY() + 10, 10, 10 });
    juce::Component::SafePointer<GlassPopup> first (GlassPopup::lastLaunched());
    ASSERT_NE (first, nullptr);

    GlassPopup::launch (focusableContent (50, 20), { user.getX() + 200, user.getY() + 10, 10, 10 });
    juce::Component::SafePointer<GlassPopup> second (GlassPopup::lastLaunched());
    ASSERT_NE (second, first.getComponent());

    // Launching only starts the closing of the first popup; its deletion needs the loop.
    EXPECT_TRUE (runMessageLoopUntil ([&first] { return first == nullptr; }, 2000));
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isCurrentlyModal());

    closeAll();
    EXPECT_EQ (second, nullptr);
}

} // namespace
} // namespace ondrel::test
