/*
 * Tests the pop-up window that a CpuMeter opens for its CpuPanel: where it appears, how it follows
 * the panel's height and when it is deleted. The meter sits on the desktop because the window is
 * placed from its screen bounds. Closing only posts the deletion, so the tests pump the message
 * loop to see it happen.
 */
#include "mixer/toolbar/CpuPanel.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

struct MeterOnDesktop
{
    MeterOnDesktop()
    {
        meter.setBounds (300, 200, 76, 30);
        meter.snapshotSource = [] { CpuMeter::Snapshot s; s.helperCount = 4; return s; };
        // The callback captures this, so a rig must stay where it was built; the second test holds
        // it by unique_ptr.
        meter.onDetailsChanged = [this] (bool shown) { reported.push_back (shown); };
        meter.addToDesktop (0);
        meter.setVisible (true);
    }

    CpuMeter meter;
    std::vector<bool> reported;
};

TEST (CpuMeterWindow, OpensOnceBelowTheMeterFollowsDetailsAndClosesOnTheNextTurn)
{
    MeterOnDesktop rig;
    auto& meter = rig.meter;
    meter.openPanel();
    ASSERT_NE (meter.panelWindow, nullptr);
    auto* window = meter.panelWindow.get();
    auto* panel = dynamic_cast<CpuPanel*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 224);

    const auto at = meter.getScreenBounds();
    EXPECT_EQ (window->getX() + window->getWidth() / 2, at.getCentreX());
    EXPECT_EQ (window->getY(), at.getBottom() + 8);

    meter.openPanel();
    EXPECT_EQ (meter.panelWindow.get(), window);

    const int before = window->getHeight();
    panel->toggleDetails();
    // The details add 10 px to the panel, and the window must grow with its content.
    EXPECT_EQ (window->getHeight(), before + 10);
    EXPECT_TRUE (meter.detailsShown);
    EXPECT_EQ (rig.reported, std::vector<bool> { true });

    window->closeButtonPressed();
    EXPECT_NE (meter.panelWindow, nullptr);   // deleted on a later turn, not inside its own callback
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return meter.panelWindow == nullptr; }, 2000));
}

TEST (CpuMeterWindow, AMeterDestroyedWithItsWindowOpenLeavesNothingBehind)
{
    auto rig = std::make_unique<MeterOnDesktop>();
    rig->meter.openPanel();
    ASSERT_NE (rig->meter.panelWindow, nullptr);
    rig->meter.panelWindow->closeButtonPressed();
    rig.reset();   // the posted deletion finds no meter
    bool drained = false;
    // Posted messages run in order, so once this one has run, the deletion posted before it has
    // run too.
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return drained; }, 2000));
}

} // namespace
