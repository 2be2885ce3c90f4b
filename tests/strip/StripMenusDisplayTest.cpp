/*
 * Opens real section menus on desktop strips and checks how that changes the shared selection: an
 * unselected strip becomes the only one selected, while a strip already in the selection leaves it
 * as it was.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

TEST (StripMenusDisplayTest, ASectionMenuOnAnUnselectedStripWorksOnThatStripAlone)
{
    StripArea area;
    area.parent.setBounds (0, 0, 300, 880);
    area.parent.addToDesktop (0);
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    // Both strips hold the same effect, so a reset that wrongly reached `b` would show.
    for (auto* s : { &a, &b })
    {
        s->addInsertSlotItem (0, 4, {});
        s->insertBoxes[0].setSelectedId (4, juce::dontSendNotification);
    }
    b.setSelected (true);
    c.setSelected (true);

    a.showSectionMenu (4);
    // True only if a menu was really open. The loop then runs briefly so that the dismissal is
    // delivered before the selection is read.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runMessageLoopFor (50);
    EXPECT_EQ (selectedStrips(), (juce::Array<ChannelStrip*> { &a }));
    EXPECT_EQ (selectionAnchor().getComponent(), &a);

    a.onSectionMenuResult (4, 1);   // Reset Insert
    EXPECT_EQ (a.insertBoxes[0].getSelectedId(), 1);
    EXPECT_EQ (b.insertBoxes[0].getSelectedId(), 4);

    // A strip already selected with others keeps the selection.
    b.setSelected (true);
    a.showSectionMenu (0);
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (50);
    EXPECT_EQ (selectedStrips().size(), 2);
    clearStripSelection();
}

} // namespace
} // namespace ondrel::test
