/*
 * Drives strip widths, the focused-strip zoom, the scrolling glide and several view-menu items of
 * a MainComponent, then reads the outcome back. A test calls a mixer method or runViewMenuChoice()
 * with a bare item number and checks global getters, the stored settings and the strips' own
 * state. The fixture builds the mixer stopped and on a manual clock, so the glide tests call the
 * timer callback themselves. The zoom's follow-up to a new selection runs from the message loop
 * instead, so that test pumps the loop.
 */
#include "MixerTestRig.h"

#include "ManualClock.h"
#include "MessageLoop.h"

#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class StripZoomTest : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        mixer->setSize (1400, 800);
        // The tests index strips 0 to 2 unchecked; a fatal failure in SetUp() keeps the test body
        // from running.
        ASSERT_GE (mixer->strips.size(), 3);
    }

    void TearDown() override
    {
        // The mixer goes first, while the clock it was built on and the base fixture's state still
        // exist.
        mixer.reset();
        MixerTest::TearDown();
    }

    // The default of -1 tells a missing key from a stored 0, which the peak-hold and menu-style
    // checks expect.
    int stored (const char* key) const { return storedSettings()->getIntValue (key, -1); }

    // Leaves strip i as the sole selection; a test that needs two selected strips calls
    // setSelected() on the second itself.
    void select (int i)
    {
        clearStripSelection();
        mixer->strips[i]->setSelected (true);
    }

    juce::Array<int> ownWidths() const { return mixer->stripWidths(); }

    test::ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (StripZoomTest, ZoomStepsFromTheLastStepNotAboveTheWidthAndStopAtTheEnds)
{
    struct Case { int start, step, expected; };
    // A width between two steps counts as the lower one. 70 lies between 64 and 76, so it counts
    // as 64: one step up gives 76, one step down gives 52. 60 counts as 52 and goes up to 64. At
    // 52 and 180 a step outwards changes nothing.
    const Case cases[] = { { 100, 1, 116 }, { 116, 1, 134 }, { 52, -1, 52 }, { 180, 1, 180 },
                           { 70, 1, 76 }, { 70, -1, 52 }, { 60, 1, 64 }, { 156, -1, 134 } };

    for (const auto& c : cases)
    {
        setDefaultStripWidth (c.start);
        mixer->stepStripZoom (c.step);
        EXPECT_EQ (defaultStripWidth(), c.expected) << c.start << " by " << c.step;
        EXPECT_EQ (stored ("stripWidth"), c.expected);
        EXPECT_EQ (mixer->strips[0]->getWidth(), c.expected);   // laid out at once
    }
}

TEST_F (StripZoomTest, ViewMenuWidthItemsSetTheDefaultWidthWithinItsRange)
{
    struct Case { int item, expected; };
    // Items 152 to 280 carry the width as item minus 100, so 216 gives 116. The order of the last
    // three matters: 12 sets 100, 10 steps up from there to 116, and 11 steps back down to 100.
    const Case cases[] = { { 152, 52 }, { 280, 180 }, { 200, 100 }, { 216, 116 },
                           { 13, 52 }, { 14, 180 }, { 12, 100 }, { 10, 116 }, { 11, 100 } };

    for (const auto& c : cases)
    {
        mixer->runViewMenuChoice (c.item);
        EXPECT_EQ (defaultStripWidth(), c.expected) << "item " << c.item;
        EXPECT_EQ (stored ("stripWidth"), c.expected);
    }

    mixer->setStripWidth (500);
    EXPECT_EQ (defaultStripWidth(), 180);
    mixer->setStripWidth (3);
    EXPECT_EQ (defaultStripWidth(), 52);

    mixer->runViewMenuChoice (281);   // past the width items: nothing
    mixer->runViewMenuChoice (151);
    EXPECT_EQ (defaultStripWidth(), 52);
}

//==============================================================================
TEST_F (StripZoomTest, FocusedZoomNeedsASelectionToStartAndWidensOnlyTheFocusedStrip)
{
    EXPECT_FALSE (mixer->toggleFocusZoom());
    EXPECT_FALSE (mixer->focusZoomOn);
    EXPECT_FALSE (mixer->stepFocusZoomWidth (1));   // off: nothing changes
    // A focusZoomWidth of 0 means that no width was chosen, so the automatic one applies.
    EXPECT_EQ (mixer->focusZoomWidth, 0);

    select (0);
    mixer->strips[1]->setSelected (true);   // the most recently selected is focused
    ASSERT_TRUE (mixer->toggleFocusZoom());
    EXPECT_TRUE (mixer->focusZoomOn);
    EXPECT_EQ ((int) mixer->strips[1]->ownWidth, 180);   // default 100 + 80
    // An own width of 0 makes a strip take the default width, which is why strip 2 starts at 100 +
    // 180 below.
    EXPECT_EQ ((int) mixer->strips[0]->ownWidth, 0);
    EXPECT_EQ (mixer->strips[1]->getWidth(), 180);
    EXPECT_EQ (mixer->strips[2]->getX(), 100 + 180);

    // The first step starts from the automatic 180 and adds 20; from here on the width is a
    // chosen, stored one.
    ASSERT_TRUE (mixer->stepFocusZoomWidth (1));
    EXPECT_EQ (mixer->focusZoomWidth, 200);
    EXPECT_EQ (stored ("focusZoomWidth"), 200);
    EXPECT_EQ ((int) mixer->strips[1]->ownWidth, 200);

    // Twenty steps of 20 are more than the whole range of 100 to 400 (15 steps), so both loops
    // must run into a limit.
    for (int i = 0; i < 20; ++i)
        mixer->runViewMenuChoice (16);
    EXPECT_EQ (mixer->focusZoomWidth, 100);
    for (int i = 0; i < 20; ++i)
        mixer->runViewMenuChoice (15);
    EXPECT_EQ (mixer->focusZoomWidth, 400);
    EXPECT_EQ ((int) mixer->strips[1]->ownWidth, 400);

    clearStripSelection();
    ASSERT_TRUE (mixer->toggleFocusZoom());   // off works without a selection
    EXPECT_FALSE (mixer->focusZoomOn);
    for (auto w : ownWidths())
        EXPECT_EQ (w, 0);
}

TEST_F (StripZoomTest, TheAutomaticZoomWidthFollowsTheDefaultWidthWithinItsBounds)
{
    struct Case { int defaultWidth, expected; };
    // The automatic width is the default width plus 80, but at least 180: 52 + 80 = 132 is raised
    // to 180, while 134 + 80 = 214 stands.
    const Case cases[] = { { 52, 180 }, { 100, 180 }, { 134, 214 }, { 180, 260 } };
    for (const auto& c : cases)
    {
        setDefaultStripWidth (c.defaultWidth);
        EXPECT_EQ (mixer->focusZoomWidthInUse(), c.expected) << c.defaultWidth;
    }

    // A chosen width replaces the automatic one, whatever the default width is.
    mixer->focusZoomWidth = 320;
    EXPECT_EQ (mixer->focusZoomWidthInUse(), 320);
}

TEST_F (StripZoomTest, WithTheZoomOnANewSelectionMovesTheWidthInOneUpdate)
{
    select (0);
    ASSERT_TRUE (mixer->toggleFocusZoom());
    ASSERT_EQ ((int) mixer->strips[0]->ownWidth, 180);

    select (1);
    select (2);   // several changes before the update runs give one update
    EXPECT_TRUE (mixer->focusZoomPending);
    // The update is posted, so the widths are still the old ones until the message loop has run
    // it.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! mixer->focusZoomPending; }, 2000));

    EXPECT_EQ ((int) mixer->strips[0]->ownWidth, 0);
    EXPECT_EQ ((int) mixer->strips[1]->ownWidth, 0);
    EXPECT_EQ ((int) mixer->strips[2]->ownWidth, 180);
    EXPECT_EQ (mixer->scrollAnim.target.getComponent(), mixer->strips[2]);   // then glides to it
}

//==============================================================================
TEST_F (StripZoomTest, TheGlideEasesOutOver260MsAndStaysInsideTheStripArea)
{
    // At least nine strips of 180 px need 1620 px, more than the 1400 px mixer, so there is
    // something to scroll.
    mixer->setStripWidth (180);
    for (int i = 0; i < 6; ++i)
        mixer->addChannel (ChannelStrip::ChannelType::audio);
    mixer->layoutStrips();

    auto& view = mixer->viewport;
    const int last = mixer->strips.size() - 1;
    const int end = mixer->stripContainer.getWidth() - view.getViewWidth();
    ASSERT_GT (end, 0);
    // Centring the last strip would scroll past the end and centring the first would go below 0;
    // both targets are held at the limits.
    EXPECT_EQ (mixer->centredScrollTarget (*mixer->strips[last]), end);
    EXPECT_EQ (mixer->centredScrollTarget (*mixer->strips[0]), 0);

    view.setViewPosition (0, 0);
    clock.setMillis (1000.0);
    mixer->scrollToStrip (last);
    EXPECT_TRUE (mixer->scrollAnim.isTimerRunning());

    for (double t : { 0.0, 0.25, 0.5, 0.75 })
    {
        clock.setMillis (1000.0 + 260.0 * t);
        mixer->scrollAnim.timerCallback();
        // Cubic ease-out: at half the time e = 1 - 0.5^3 = 0.875, so most of the way is already
        // covered. The position follows from the clock, not from the number of callbacks.
        const double e = 1.0 - std::pow (1.0 - t, 3.0);
        EXPECT_EQ (view.getViewPositionX(), (int) std::round (end * e)) << t;
        EXPECT_TRUE (mixer->scrollAnim.isTimerRunning());
    }

    // 300 ms after the start is past the 260 ms, so this callback lands exactly on the target and
    // stops the timer.
    clock.setMillis (1300.0);
    mixer->scrollAnim.timerCallback();
    EXPECT_EQ (view.getViewPositionX(), end);
    EXPECT_FALSE (mixer->scrollAnim.isTimerRunning());

    // This glide starts at 1300 ms and ends at 1560 ms: two of the times fall inside it and the
    // last one after it.
    mixer->scrollToStrip (0);   // back to the first: never below 0
    for (double ms : { 1330.0, 1400.0, 1600.0 })
    {
        clock.setMillis (ms);
        mixer->scrollAnim.timerCallback();
        EXPECT_GE (view.getViewPositionX(), 0);
    }
    EXPECT_EQ (view.getViewPositionX(), 0);
}

TEST_F (StripZoomTest, TheGlideStopsWhenItsStripIsGone)
{
    mixer->scrollToStrip (mixer->strips.size() - 1);
    mixer->scrollToStrip (-1);   // no strip: nothing restarts
    // A null target is the state the callback must cope with once the strip is gone: it stops the
    // timer.
    mixer->scrollAnim.target = nullptr;
    mixer->scrollAnim.timerCallback();
    EXPECT_FALSE (mixer->scrollAnim.isTimerRunning());
}

//==============================================================================
TEST_F (StripZoomTest, PeakHoldAndMenuStyleItemsAreKeptAndStored)
{
    // Peak-hold items are 600 plus the seconds, so 630 holds for 30 s and 600 for none.
    mixer->runViewMenuChoice (630);
    EXPECT_EQ (peakHoldSeconds().load(), 30);
    EXPECT_EQ (stored ("peakHoldSec"), 30);
    mixer->runViewMenuChoice (600);
    EXPECT_EQ (peakHoldSeconds().load(), 0);
    EXPECT_EQ (stored ("peakHoldSec"), 0);

    // Menu-style items are 120 plus the style number.
    mixer->runViewMenuChoice (120);
    EXPECT_EQ (menuStyle(), 0);
    EXPECT_EQ (stored ("menuStyle"), 0);
    mixer->runViewMenuChoice (121);
    EXPECT_EQ (menuStyle(), 1);
    EXPECT_EQ (stored ("menuStyle"), 1);
    mixer->runViewMenuChoice (123);   // no such style: nothing
    EXPECT_EQ (menuStyle(), 1);
}

TEST_F (StripZoomTest, ResetAllPeaksClearsTheEngineGlitchFigures)
{
    // Values other than zero go in first, so that the zeros below prove the reset.
    mixer->engine.overrunCount.store (4);
    mixer->engine.lockMissCount.store (2);
    mixer->engine.peakLoad.store (0.9f);
    mixer->runViewMenuChoice (5);
    EXPECT_EQ (mixer->engine.overrunCount.load(), 0);
    EXPECT_EQ (mixer->engine.lockMissCount.load(), 0);
    EXPECT_EQ (mixer->engine.peakLoad.load(), 0.0f);
}

TEST_F (StripZoomTest, ToolbarItemsOfTheViewMenuPlaceTheSections)
{
    // Disable All comes first so that Enable All has hidden keys to clear.
    mixer->runViewMenuChoice (1997);   // Disable All
    EXPECT_TRUE (mixer->toolbarHiddenKeys.contains ("undo"));
    EXPECT_TRUE (mixer->toolbarHiddenKeys.contains ("retro"));
    mixer->runViewMenuChoice (1998);   // Enable All
    EXPECT_FALSE (mixer->toolbarHiddenKeys.contains ("undo"));
    mixer->runViewMenuChoice (2000 + 4 * 2);   // Scenes: hidden
    EXPECT_TRUE (mixer->toolbarHiddenKeys.contains ("scenes"));
}

} // namespace
