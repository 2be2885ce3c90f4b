/*
 * Feeds hand-made mouse events to the strip container to test the lasso selection and the
 * empty-area menu. A left press arms the lasso, a drag of at least 5 px starts it, and from then
 * on the selection follows the range between press point and pointer. A right press opens the menu
 * instead.
 */
#include "MixerTestRig.h"

#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

juce::MouseEvent eventAt (juce::Component& c, int x, int downX, juce::ModifierKeys mods)
{
    // The last argument marks the event as a drag once the pointer has left the press point.
    return { juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, juce::Time::getCurrentTime(), { (float) downX, 10.0f }, juce::Time::getCurrentTime(), 1, x != downX };
}

class StripContainerTest : public test::MixerWindowTest
{
protected:
    void drag (int fromX, std::initializer_list<int> xs)
    {
        auto& c = mixer->stripContainer;
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (eventAt (c, fromX, fromX, left));
        for (int x : xs)
            c.mouseDrag (eventAt (c, x, fromX, left));
        // The release happens at the last drag position, with no button held. The list must not be
        // empty, since its last element is read here.
        c.mouseUp (eventAt (c, *(xs.end() - 1), fromX, {}));
    }

    int selectedCount() const { return selectedStrips().size(); }

};

TEST_F (StripContainerTest, ALassoStartsAtFivePixelsAndFollowsTheMouseBothWays)
{
    ASSERT_GE (mixer->strips.size(), 3);
    auto& first = *mixer->strips[0];
    auto& last = *mixer->strips.getLast();
    const int emptyX = last.getRight() + 40;
    ASSERT_LT (emptyX, mixer->stripContainer.getWidth());

    first.setSelected (true);
    drag (emptyX, { emptyX - 4 });
    EXPECT_EQ (selectedCount(), 1);   // 4 px: nothing changes
    EXPECT_TRUE (first.isSelected());

    drag (emptyX, { emptyX - 5 });
    EXPECT_EQ (selectedCount(), 0);   // 5 px: the lasso runs, sweeping only empty space

    auto& second = *mixer->strips[1];
    drag (emptyX, { first.getX() + first.getWidth() / 2 });
    EXPECT_EQ (selectedCount(), mixer->strips.size());
    // The sweep came from the right, yet the anchor is the leftmost strip.
    EXPECT_EQ (selectionAnchor().getComponent(), &first);

    // The pointer goes out to the first strip and back. The range is taken anew from the press
    // point at each move, so strips it has left are deselected again.
    drag (emptyX, { first.getX() + 2, second.getRight() + 2 });
    EXPECT_FALSE (first.isSelected());
    EXPECT_FALSE (second.isSelected());
    EXPECT_TRUE (last.isSelected());
    EXPECT_FALSE (mixer->stripContainer.lassoActive);
}

TEST_F (StripContainerTest, ARightPressOpensTheEmptyAreaMenuAndNeverStartsALasso)
{
    auto& c = mixer->stripContainer;
    int opened = 0;
    c.emptyAreaCallback = [&] { ++opened; };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const int x = mixer->strips.getLast()->getRight() + 40;
    c.mouseDown (eventAt (c, x, x, right));
    // 200 px to the left would reach over the last strips, so an active lasso would have selected
    // something.
    c.mouseDrag (eventAt (c, x - 200, x, right));
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (c.lassoActive);
    EXPECT_EQ (selectedCount(), 0);
}

} // namespace
