/*
 * Opens a strip's colour picker, once by a right press on the name and once by a direct call, and
 * checks which strips take the colour set in it. The picker sits in a call-out box on the desktop,
 * so the helpers find it by walking the desktop's components. Colour changes are awaited by
 * running the message loop up to a time limit. Boxes are closed between the two halves because the
 * lookup returns the first selector it meets.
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

/** The colour selector of the call-out box open now, or null. */
juce::ColourSelector* openColourSelector()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            for (auto* child : box->getChildren())
                if (auto* selector = dynamic_cast<juce::ColourSelector*> (child))
                    return selector;

    return nullptr;
}

void closeCallOuts()
{
    // Counts down so that a box leaving the desktop during the loop shifts no index still to be
    // visited. The wait afterwards ends when no selector is found, or after 2000 ms.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            box->dismiss();
    runMessageLoopUntil ([] { return openColourSelector() == nullptr; }, 2000);
}

TEST (StripColourDisplayTest, ARightClickOnTheNameOpensTheColourPickerThatRecoloursTheSelectionLive)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    auto& d = area.add (Type::audio, 4);
    juce::DocumentWindow window ("strips", juce::Colours::black, 0);
    window.setContentNonOwned (&area.parent, true);
    window.setVisible (true);
    for (auto* s : { &a, &b, &c })
        s->setSelected (true);

    b.mouseDown (mouseAt (b, b.areas.name.getCentre().toFloat(), right));
    auto* selector = openColourSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());   // no strip menu
    EXPECT_EQ (selector->getName(), "Channel Colour");
    EXPECT_EQ (selector->getCurrentColour(), b.colour);
    EXPECT_EQ (selector->getBounds().getWidth(), 300);
    EXPECT_EQ (selector->findColour (juce::ColourSelector::backgroundColourId), juce::Colour (0xff2a2a2e));
    EXPECT_EQ (selectedStrips().size(), 3);

    // Strip d was left unselected, so it must keep this colour while a, b and c change together.
    const auto original = d.colour;
    selector->setCurrentColour (juce::Colour (0xff3366cc));
    ASSERT_TRUE (runMessageLoopUntil ([&c] { return c.colour == juce::Colour (0xff3366cc); }, 2000));
    EXPECT_EQ (a.colour, juce::Colour (0xff3366cc));
    EXPECT_EQ (b.colour, juce::Colour (0xff3366cc));
    EXPECT_EQ (d.colour, original);
    closeCallOuts();

    // From an unselected strip only that strip changes, and a strip gone meanwhile is safe.
    d.showColourPicker();
    selector = openColourSelector();
    ASSERT_NE (selector, nullptr);
    selector->setCurrentColour (juce::Colour (0xff20a040));
    ASSERT_TRUE (runMessageLoopUntil ([&d] { return d.colour == juce::Colour (0xff20a040); }, 2000));
    EXPECT_EQ (a.colour, juce::Colour (0xff3366cc));
    // The picker is still open here, so the 50 ms of message loop let a late colour change arrive
    // with its strip gone. Do not use d from here on.
    area.strips.pop_back();
    selector->setCurrentColour (juce::Colour (0xff000000));
    runMessageLoopFor (50);
    closeCallOuts();
    window.clearContentComponent();
}

} // namespace
} // namespace ondrel::test
