// An insert slot's menu built with the program's own plug-in host: its switch rows act on
// their click, and the id the menu may deliver afterwards does not act again.
#include "InsertTestSupport.h"

#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "plugins/PluginHost.h"
#include "plugins/views/PluginHostUi.h"
#include "plugins/views/SwitchRow.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** The switch row of this id in the slot's "Sort plug-ins" submenu, or null. */
SwitchRow* switchRowIn (const juce::PopupMenu& root, int id)
{
    const auto* sort = findSubMenu (root, "Sort plug-ins");
    if (sort == nullptr)
        return nullptr;

    for (juce::PopupMenu::MenuItemIterator it (*sort); it.next();)
        if (it.getItem().itemID == id)
            return dynamic_cast<SwitchRow*> (it.getItem().customComponent.get());

    return nullptr;
}

void clickRow (SwitchRow& row)
{
    row.setBounds (0, 0, 200, SwitchRow::rowHeight);
    row.mouseUp (mouseAt (row, { 10.0f, 10.0f }));
}

class InsertPluginMenu : public TempHomeTest
{
};

TEST_F (InsertPluginMenu, ASwitchRowActsOnItsClickAndItsDeliveredIdDoesNotActAgain)
{
    const ScopedFakeCreators creators { { 3, 4, 5 } };
    auto& host = PluginHost::instance();
    host.ensureLoaded();

    juce::PluginDescription d;
    d.name = "Test Gain";
    d.manufacturerName = "Ondrel Tests";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/Test Gain.vst3";
    d.category = "Fx|Tools";
    d.numInputChannels = d.numOutputChannels = 2;
    host.knownList().addType (d);
    host.rebuildIds();
    host.setGroupBuiltIn (true);
    host.setMenuView (1);

    StripArea area;
    auto& strip = area.add (Type::audio, 1);
    auto& box = strip.insertBoxes[0];
    strip.onInsertListOpening (0);
    auto* grouping = switchRowIn (*box.getRootMenu(), PluginHostUi::groupBuiltInId);
    auto* byMaker = switchRowIn (*box.getRootMenu(), PluginHostUi::byManufacturerId);
    ASSERT_NE (grouping, nullptr);
    ASSERT_NE (byMaker, nullptr);

    // The click toggles the grouping; the id the menu then delivers leaves it as it is.
    clickRow (*grouping);
    EXPECT_FALSE (host.groupBuiltIn());
    box.setSelectedId (PluginHostUi::groupBuiltInId, juce::sendNotificationSync);
    runMessageLoopFor (30);
    EXPECT_FALSE (host.groupBuiltIn()) << "toggled once";
    EXPECT_EQ (box.getSelectedId(), ChannelStrip::emptySlotId);

    // The view ids set the view they name, whatever it was.
    clickRow (*byMaker);
    EXPECT_EQ (host.menuView(), 0);
    strip.onInsertListOpening (0);
    box.setSelectedId (PluginHostUi::byManufacturerId, juce::sendNotificationSync);
    runMessageLoopFor (30);
    EXPECT_EQ (host.menuView(), 0);
    strip.onInsertListOpening (0);
    box.setSelectedId (PluginHostUi::byCategoryId, juce::sendNotificationSync);
    runMessageLoopFor (30);
    EXPECT_EQ (host.menuView(), 1);
}

} // namespace
} // namespace ondrel::test
