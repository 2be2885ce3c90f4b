/*
 * Checks two pieces of the effect windows that need real desktop peers, so each test skips itself
 * on a machine without a display. The first opens a window for a strip inside a mixer window and
 * compares where it lands with hand-worked coordinates. The second holds a combo box's list open
 * across a refresh. Both run the message loop until a component is showing or a menu is gone.
 */
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/KeySourceBox.h"

#include "EffectWindowTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

bool displayMissing()
{
    return juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

TEST (EffectWindowDisplay, ANewWindowOpensOnTheDisplayThatHoldsMostOfTheStripsWindow)
{
    if (displayMissing())
        GTEST_SKIP() << "no display";

    // Two displays side by side, as the placement sees them; the strip's window is on the right one.
    ScopedDisplayAreas areas ({ { 0, 0, 1000, 1080 }, { 1000, 0, 920, 1080 } });
    // Spans x 900 to 1600, so 100 px lie on the left display and 600 on the right one: the larger
    // share has to decide, not the left edge.
    juce::Component mixer;
    mixer.setBounds (900, 100, 700, 500);
    mixer.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer.setVisible (true);
    juce::Component strip;
    mixer.addAndMakeVisible (strip);
    strip.setBounds (10, 10, 100, 400);
    ASSERT_TRUE (runMessageLoopUntil ([&strip] { return strip.isShowing(); }, 2000));

    KeyedTableEffect effect ("Compressor", 4);
    auto window = std::make_unique<EffectWindow> ("Audio 1 - Compressor", std::make_unique<DesignedEditor> (600, 400),
                                                  nullptr, [] { return false; }, [] (bool) {}, &strip, &effect);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());

    // Centred on the mixer window (centre 1250, 350), kept inside the right display.
    const auto bounds = window->getBounds();
    // The 600 x 400 editor at scale 1.28 is 768 x 512, plus 66 px of frame above it.
    EXPECT_EQ (bounds.getWidth(), 768);
    EXPECT_EQ (bounds.getHeight(), 578);
    EXPECT_EQ (bounds.getX(), 1000);   // 1250 - 384 = 866, pushed into the display
    EXPECT_EQ (bounds.getY(), 61);
    EXPECT_TRUE (juce::Rectangle<int> (1000, 0, 920, 1080).contains (bounds));

    window.reset();
    mixer.removeFromDesktop();
}

TEST (KeySourceBoxDisplay, ATimerRefreshWhileTheListIsOpenChangesNothing)
{
    if (displayMissing())
        GTEST_SKIP() << "no display";

    KeyedTableEffect effect ("Compressor", 4);
    effect.keyOptions = [] { return std::vector<KeyOption> { { 0, "Internal", true }, { 11, "Audio 1", true } }; };
    effect.keySourceName = [] (int id) { return id == 11 ? juce::String ("Audio 1") : juce::String(); };

    juce::Component holder;
    holder.setBounds (100, 100, 300, 60);
    KeySourceBox box (effect, 2);
    holder.addAndMakeVisible (box);
    box.setBounds (10, 10, 280, 24);
    holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    holder.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&box] { return box.isShowing(); }, 2000));

    // The list opens with the whole list fetched just before.
    box.getComboBox().showPopup();
    ASSERT_TRUE (box.getComboBox().isPopupActive());
    EXPECT_EQ (box.getComboBox().getNumItems(), 2);

    // The parameter now names key 11, but the open list has to keep its old selection and text
    // until it closes.
    effect.setParamClamped (2, 11.0f);
    box.refresh (false);
    EXPECT_EQ (box.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (box.getComboBox().getText(), "Internal (input)");

    // The popup state clears only once the message loop has run, hence the wait before refreshing
    // again.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessageLoopUntil ([&box] { return ! box.getComboBox().isPopupActive(); }, 2000));
    box.refresh (false);
    EXPECT_EQ (box.getComboBox().getText(), "Audio 1");

    holder.removeFromDesktop();
}

} // namespace
} // namespace ondrel::test
