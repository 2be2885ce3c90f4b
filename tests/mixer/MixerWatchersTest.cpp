/*
 * Drives the mixer's two watchers by calling their callbacks directly, with no real pointer or
 * message loop. Presses go in as hand-made mouse events, and the result is read from the
 * preset-mode strip, one static slot that all strips share. For plugin-list changes, marker items
 * planted in the insert boxes show which lists were rebuilt.
 */
#include "MixerTestRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

juce::MouseEvent pressOn (juce::Component& c, juce::Point<int> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, at.toFloat(), now, 1, false };
}

class MixerWatchersTest : public test::MixerWindowTest
{
protected:
    void SetUp() override
    {
        MixerWindowTest::SetUp();
        // The tests use strips 0 and 1; a fatal failure here keeps the test body from running and
        // indexing past the end.
        ASSERT_GE (mixer->strips.size(), 2);
    }

    void TearDown() override
    {
        // The slot is static and outlives the mixer, so a mode left on would carry into the next
        // test.
        ChannelStrip::presetModeStrip() = nullptr;
        MixerWindowTest::TearDown();
    }

    ChannelStrip& strip (int i) { return *mixer->strips[i]; }
    void press (juce::Component& c, juce::Point<int> at) { mixer->presetModeWatcher.mouseDown (pressOn (c, at)); }
};

TEST_F (MixerWatchersTest, PresetModeLastsThroughPressesOnACaptionLineAndEndsOnAnyOtherPress)
{
    auto& first = strip (0);
    auto& second = strip (1);
    const auto caption = first.presetCaptionLine();
    ASSERT_FALSE (caption.isEmpty());
    EXPECT_EQ (caption.getHeight(), 14);

    press (first, caption.getCentre());   // no preset-mode strip: nothing to end
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), nullptr);

    first.enterPresetMode();
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), &first);

    press (first, caption.getCentre());
    press (second, second.presetCaptionLine().getTopLeft());
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), &first);

    // The caption line's right and bottom edges are outside it.
    press (first, { caption.getX(), caption.getBottom() });
    // With a height of 14, getBottom() is y + 14, while the last row inside is y + 13.
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), nullptr);

    first.enterPresetMode();
    press (first, { caption.getRight(), caption.getY() });
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), nullptr);

    // A press on one of the strip's controls ends it, wherever the control lies.
    second.enterPresetMode();
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), &second);
    // The point is relative to presetBox, not to the strip.
    press (second.presetBox, { 1, 1 });
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), nullptr);
}

TEST_F (MixerWatchersTest, APresetModeStripThatIsDeletedLeavesNothingToEnd)
{
    strip (1).enterPresetMode();
    mixer->strips.remove (1);
    EXPECT_EQ (ChannelStrip::presetModeStrip().getComponent(), nullptr);
    press (strip (0), { 1, 200 });
}

TEST_F (MixerWatchersTest, APluginListChangeRebuildsOnlyTheInsertListsThatWereBuilt)
{
    auto& s = strip (0);
    constexpr int staleId = 123456;

    s.refreshInsertSlotBox (0);
    ASSERT_TRUE (s.listBuilt[0]);
    // A rebuild drops this item, so its absence afterwards proves the list was made anew.
    s.insertBoxes[0].addItem ("stale", staleId);

    s.listBuilt[1] = false;
    s.insertBoxes[1].addItem ("stale", staleId);

    mixer->pluginListWatcher.changeListenerCallback (nullptr);

    EXPECT_TRUE (s.listBuilt[0]);
    // indexOfItemId gives -1 for an id that is not in the box.
    EXPECT_LT (s.insertBoxes[0].indexOfItemId (staleId), 0);
    EXPECT_GT (s.insertBoxes[0].getNumItems(), 1);
    EXPECT_FALSE (s.listBuilt[1]);
    EXPECT_GE (s.insertBoxes[1].indexOfItemId (staleId), 0);
}

} // namespace
