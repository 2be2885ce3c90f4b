/*
 * Runs the icon picker in its real popup, opened from a strip, and checks the window around it and
 * where a pick ends up. The popup, focus and closing all depend on the message loop, so the tests
 * wait for a condition instead of checking at once. The last launched popup is shared state, so
 * each test closes its popup before it ends.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "strip/widgets/ChannelIcons.h"
#include "strip/widgets/IconPicker.h"
#include "strip/StripSelection.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** The picker inside the popup launched last, or null. */
IconPicker* openPicker()
{
    // The picker sits inside a viewport, which is the popup's content. Each step may give null, so
    // callers assert on the result.
    auto* popup = GlassPopup::lastLaunched();
    auto* viewport = popup != nullptr ? dynamic_cast<juce::Viewport*> (popup->getContent()) : nullptr;
    return viewport != nullptr ? dynamic_cast<IconPicker*> (viewport->getViewedComponent()) : nullptr;
}

void closePopups()
{
    if (auto* popup = GlassPopup::lastLaunched())
        popup->dismiss();
    // Dismissing does not remove the popup at once, so this waits up to two seconds for it to go.
    runMessageLoopUntil ([] { return GlassPopup::lastLaunched() == nullptr; }, 2000);
}

TEST (IconPickerDisplayTest, OpensInAScrollingPopupAndTheSearchBoxTakesTheFocus)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Keyboard focus needs a visible window on the desktop, so the strips are put into one.
    juce::DocumentWindow window ("strips", juce::Colours::black, 0);
    window.setContentNonOwned (&area.parent, true);
    window.setVisible (true);

    s.showIconPicker();
    auto* picker = openPicker();
    ASSERT_NE (picker, nullptr);
    // A viewport keeps its content in an inner holder, so the viewport is two parents up.
    auto* viewport = dynamic_cast<juce::Viewport*> (picker->getParentComponent()->getParentComponent());
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getHeight(), 620);
    // The bar's width is added to the picker's 628, so the vertical bar does not cover cells or
    // force a horizontal one.
    EXPECT_EQ (viewport->getWidth(), 628 + viewport->getScrollBarThickness());
    EXPECT_TRUE (viewport->isVerticalScrollBarShown());
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());
    EXPECT_TRUE (runMessageLoopUntil ([picker] { return picker->searchBox.hasKeyboardFocus (false); }, 2000));

    closePopups();
    // The window does not own the strips' parent, so it lets go of it first.
    window.clearContentComponent();
}

TEST (IconPickerDisplayTest, APickGoesToTheSelectionOrToTheStripAlone)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    auto& d = area.add (Type::audio, 4);
    // A name of its own, to show later that a pick leaves such a name alone.
    d.setChannelName ("Host");
    for (auto* s : { &a, &b, &c })
        s->setSelected (true);

    b.showIconPicker();
    ASSERT_NE (openPicker(), nullptr);
    // The pick was opened from b but reaches the whole selection. Names that were still the
    // default follow the icon.
    openPicker()->pick (89);
    EXPECT_EQ (a.channelName, "Snare");
    EXPECT_EQ (b.channelName, "Snare");
    EXPECT_EQ (c.icon, 89);
    EXPECT_EQ (d.icon, 0);
    EXPECT_TRUE (runMessageLoopUntil ([] { return GlassPopup::lastLaunched() == nullptr; }, 2000));

    // From an unselected strip only that strip changes; a strip gone meanwhile is left alone.
    d.showIconPicker();
    ASSERT_NE (openPicker(), nullptr);
    openPicker()->pick (88);
    EXPECT_EQ (d.icon, 88);
    EXPECT_EQ (d.channelName, "Host");
    EXPECT_EQ (a.icon, 89);
    closePopups();

    c.showIconPicker();
    // The pointer is taken while the strip exists; the popup and its picker stay open after the
    // strip is gone.
    auto* picker = openPicker();
    ASSERT_NE (picker, nullptr);
    area.strips.pop_back();     // d
    area.strips.pop_back();     // c
    // With the selection emptied as well, the pick has neither its own strip nor others to go to.
    clearStripSelection();
    picker->pick (5);
    EXPECT_EQ (a.icon, 89);
    closePopups();
}

} // namespace
} // namespace ondrel::test
