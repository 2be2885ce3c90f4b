/*
 * Checks the pad dock at the right of the mixer: how wide its divider lets it become, when it
 * closes, and which channel strip the Pads button selects or creates for the pads. The fixture
 * pins the pads and shows the dock before a test body runs, so the tests start from a dock 260
 * pixels wide. Divider callbacks and button handlers are called directly, so results can be read
 * at once without running the message loop. Width and visibility are checked in the mixer's fields
 * and, for several steps, also in the stored settings.
 */
#include "CapturingMixerTest.h"

#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class MixerPadDockTest : public test::CapturingMixerTest
{
protected:
    // The base SetUp runs first because the next lines already use the mixer. Pinning matters
    // later too: it makes a click on the Pads button show the dock.
    void SetUp() override
    {
        CapturingMixerTest::SetUp();
        mixer->padsPinned = true;
        mixer->showPadDock (true);
    }

    MainComponent::PadDockDivider& divider() { return mixer->padDockDivider; }

    /** A divider drag by `dx` screen pixels (negative: to the left), pressed and released. */
    void drag (int dx)
    {
        // The press position is set by hand, as no mouse event supplies it. onDrag takes the
        // distance moved to the left, so a dx of -30 arrives as +30 and widens the dock from 260
        // to 290.
        divider().pressScreenX = 500;
        divider().onPress();
        divider().onDrag (500 - (500 + dx));
        divider().onRelease();
    }

    bool key (int code, juce::ModifierKeys mods = {}) { return divider().keyPressed (juce::KeyPress (code, mods, 0)); }
};

//==============================================================================
TEST_F (MixerPadDockTest, DraggingTheDividerFollowsTheWidthRule)
{
    ASSERT_NE (mixer->padDock, nullptr);
    EXPECT_TRUE (mixer->padDock->isVisible());
    EXPECT_EQ (stored ("padDockShown"), "1");

    drag (-30);
    EXPECT_EQ (mixer->padDockWidth, 290);
    EXPECT_EQ (stored ("padDockWidth"), "290");
    EXPECT_EQ (mixer->padDock->getWidth(), 290);

    // Offsets count from the width at the press, not from the previous drag step: 260 - 120 = 140,
    // 260 - 121 = 139 and 260 - 150 = 110 all end at 140.
    mixer->setPadDockWidth (260);
    mixer->padDockDivider.onPress();
    for (int d : { -120, -121, -150 })   // a drag that ends between 110 and 139 px leaves 140
    {
        divider().onDrag (d);
        EXPECT_EQ (mixer->padDockWidth, 140) << d;
        EXPECT_TRUE (mixer->padDockShown) << d;
    }
    divider().onRelease();

    mixer->setPadDockWidth (260);
    // 260 - 200 = 60 is below 110, so the dock closes instead of stopping at 140.
    drag (200);
    EXPECT_FALSE (mixer->padDockShown);
    EXPECT_FALSE (mixer->padDock->isVisible());
    EXPECT_EQ (stored ("padDockShown"), "0");
    // The whole list is compared, so the width changes before the closing must not have announced
    // anything.
    EXPECT_EQ (spoken.joinIntoString ("|"), "Sample Pads panel closed");

    // Closing by drag keeps the width from before the drag, so the dock reopens at 260, not at 60
    // or 140.
    mixer->showPadDock (true);
    EXPECT_EQ (mixer->padDockWidth, 260);
}

TEST_F (MixerPadDockTest, TheDockIsAtMostHalfTheWindowAndAtLeast140)
{
    // The minimum wins over the half: in a 200 pixel window half would be 100, yet the dock gets
    // 140.
    const std::tuple<int, int, int> cases[] = {   // window width, requested, stored
        { 1000, 900, 500 }, { 1000, 501, 500 }, { 1000, 499, 499 }, { 200, 300, 140 }, { 200, 120, 140 },
        { 1400, 160, 160 },
    };
    for (const auto& [window, requested, expected] : cases)
    {
        // The window is sized before the request because the upper limit follows from its current
        // width.
        mixer->setSize (window, 800);
        mixer->setPadDockWidth (requested);
        EXPECT_EQ (mixer->padDockWidth, expected) << window << " " << requested;
        EXPECT_TRUE (mixer->padDockShown);
    }
}

TEST_F (MixerPadDockTest, ArrowKeysStepTwentyAndNeverCloseTheDock)
{
    // The dock lies to the right of its divider, so Right narrows it (260 to 240) and Left widens
    // it.
    EXPECT_TRUE (key (juce::KeyPress::rightKey));
    EXPECT_EQ (mixer->padDockWidth, 240);
    EXPECT_EQ (stored ("padDockWidth"), "240");
    EXPECT_TRUE (key (juce::KeyPress::leftKey));
    EXPECT_TRUE (key (juce::KeyPress::leftKey));
    EXPECT_EQ (mixer->padDockWidth, 280);
    EXPECT_EQ (stored ("padDockWidth"), "280");

    mixer->setPadDockWidth (140);
    // The key counts as handled although 120 is refused and the width stays at 140.
    EXPECT_TRUE (key (juce::KeyPress::rightKey));
    EXPECT_EQ (mixer->padDockWidth, 140);
    EXPECT_TRUE (mixer->padDockShown);

    EXPECT_FALSE (key (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (key (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier));
    EXPECT_FALSE (key (juce::KeyPress::upKey));
    EXPECT_EQ (mixer->padDockWidth, 140);

    // Thirty steps from 140 would reach 740; half of 1000 stops them at 500.
    mixer->setSize (1000, 800);
    for (int i = 0; i < 30; ++i)
        key (juce::KeyPress::leftKey);
    EXPECT_EQ (mixer->padDockWidth, 500);
}

TEST_F (MixerPadDockTest, TheDividerDescribesItselfAndPaintsItsGrip)
{
    EXPECT_EQ (divider().getTitle(), "Sample Pads panel width");
    EXPECT_TRUE (divider().getDescription().startsWith ("Left and Right arrow keys"));
    EXPECT_TRUE (divider().getWantsKeyboardFocus());
    EXPECT_FALSE (divider().getMouseClickGrabsKeyboardFocus());

    divider().setSize (6, 100);
    const auto image = divider().createComponentSnapshot (divider().getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (0, 5).getARGB(), 0xff0c0c0du);
    EXPECT_EQ (image.getPixelAt (2, 50).getARGB(), 0xff555555u);
}

TEST_F (MixerPadDockTest, AStripTakingThePadsCountsAsTheirChannelWhenNoneIsFlagged)
{
    // A project saved without the flag: Audio 5 still takes the Sample Pads.
    ChannelStrip* padsInput = nullptr;
    // The loop runs on after a match, since the flag has to be cleared on the remaining strips as
    // well.
    for (auto* strip : mixer->strips)
    {
        strip->padsChannel = false;
        if (padsInput == nullptr && strip->getType() == ChannelStrip::ChannelType::audio
            && strip->inputBox.getSelectedId() == RoutingId::samplePadsSource)
            padsInput = strip;
    }
    ASSERT_NE (padsInput, nullptr);
    const auto before = mixer->strips.size();

    mixer->padsButton.onClick();
    EXPECT_EQ (mixer->strips.size(), before);
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> { padsInput });

    // A flagged strip comes first, whatever its input.
    auto* flagged = mixer->strips[0];
    // With the same strip in both roles, the flag's precedence over the input would not be tested.
    ASSERT_NE (flagged, padsInput);
    flagged->padsChannel = true;
    mixer->showPadsChannel();
    EXPECT_EQ (mixer->strips.size(), before);
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> { flagged });

    int named = 0;
    for (const auto& source : mixer->recordableSources (false))
        named += source.name == "Sample Pad" ? 1 : 0;
    EXPECT_EQ (named, 1);
}

TEST_F (MixerPadDockTest, ThePadsChannelIsMadeOnceSelectedAndShown)
{
    // Both marks are removed, flag and input, so that no existing strip counts as the pads channel
    // and the click has to make one.
    for (auto* strip : mixer->strips)
    {
        strip->padsChannel = false;
        if (strip->inputBox.getSelectedId() == RoutingId::samplePadsSource)
            strip->setInputId (sourceIdForBus (1));
    }
    const auto before = mixer->strips.size();

    // SetUp already showed the dock; hiding it first lets the check below prove that the click
    // shows it.
    mixer->showPadDock (false);
    mixer->padsButton.onClick();   // pinned: the channel is made and the dock shown
    ASSERT_EQ (mixer->strips.size(), before + 1);
    EXPECT_TRUE (mixer->padDockShown);
    ChannelStrip* pads = nullptr;
    for (auto* s : mixer->strips)
        if (s->padsChannel)
            pads = s;
    ASSERT_NE (pads, nullptr);
    EXPECT_EQ (pads->getType(), ChannelStrip::ChannelType::audio);
    EXPECT_EQ (mixer->stripNameOf (0, pads->getIndex()), "Sample Pad");
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> { pads });

    // The selection is emptied so that the last check can only pass if showPadsChannel selects the
    // strip again.
    clearStripSelection();
    mixer->showPadsChannel();   // the same channel again, selected
    EXPECT_EQ (mixer->strips.size(), before + 1);
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> { pads });
}

TEST_F (MixerPadDockTest, PadsRecordFromChannelsAndBusesButNotGroupsOrMasters)
{
    // A group has to exist, or its absence from the sources would prove nothing.
    mixer->ensureGroupChannel (2);
    for (const auto& source : mixer->recordableSources (false))
    {
        EXPECT_TRUE (source.enabled);
        EXPECT_TRUE (source.code < 300 || (source.code >= 5001 && source.code <= 5004)) << source.code;
    }
    // The loop would also pass with no code above 300; this makes sure the 5001 to 5004 range is
    // reached and ends the list.
    EXPECT_EQ (mixer->recordableSources (false).back().code, 5004);
}

} // namespace
