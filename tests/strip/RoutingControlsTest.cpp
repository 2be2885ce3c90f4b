#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Strips with the routing defaults and a modifier provider the test sets. */
struct RoutingControls : StripArea
{
    RoutingControls()
    {
        resetRoutingDefaults();
        setModifierProvider ([this] { return mods; });
    }

    ~RoutingControls()
    {
        strips.clear();
        setModifierProvider (nullptr);
        resetRoutingDefaults();
    }

    static void route (ChannelStrip& s, int input, int output) { buildRoutingCandidates (s, input, output, false); }

    /** Chooses an output on the strip as the box would and lets the deferred change run. */
    void chooseOutput (ChannelStrip& s, int id, bool alt)
    {
        route (s, 0, id);
        mods = alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier) : juce::ModifierKeys();
        s.onOutputBoxChange();
        mods = {};   // the deferred part uses what was held at the change
        runMessageLoopFor (10);
    }

    std::vector<int> outputs() const
    {
        std::vector<int> v;
        for (auto& s : strips)
            v.push_back (s->outputBox.getSelectedId());
        return v;
    }

    juce::ModifierKeys mods;
};

//==============================================================================
TEST (RoutingControls, AnOutputSpreadsToTheRightOverTheTargetsThatTakeIt)
{
    RoutingControls r;
    auto& left = r.add (Type::audio, 1);
    auto& a = r.add (Type::audio, 2);
    auto& b = r.add (Type::audio, 3);
    auto& c = r.add (Type::audio, 4);
    for (auto* s : { &left, &a, &b, &c })
        s->setSelected (true);
    const int start = left.outputBox.getSelectedId();

    r.chooseOutput (a, destinationIdForOutputPair (2), true);
    EXPECT_EQ (r.outputs(), (std::vector<int> { start, 11, 12, 13 }));

    r.chooseOutput (a, destinationIdForGroup (4), true);
    EXPECT_EQ (r.outputs(), (std::vector<int> { start, 5, 14, 15 }));

    // Group 17 does not exist: nothing to the right changes.
    r.chooseOutput (a, destinationIdForGroup (16), true);
    EXPECT_EQ (r.outputs(), (std::vector<int> { start, 25, 14, 15 }));

    // Without Alt every target takes the same output, the strip on the left too.
    r.chooseOutput (a, destinationIdForOutputPair (3), false);
    EXPECT_EQ (r.outputs(), (std::vector<int> { 12, 12, 12, 12 }));
}

TEST (RoutingControls, GroupAndMasterTargetsKeepWhatTheirTypeRefusesAndLoopsAreSkipped)
{
    RoutingControls r;
    auto& a = r.add (Type::audio, 1);
    auto& g = r.add (Type::group, 1);
    auto& m = r.add (Type::master, 1);
    auto& b = r.add (Type::audio, 2);
    auto& c = r.add (Type::audio, 3);
    for (auto* s : { &a, &g, &m, &b, &c })
        s->setSelected (true);
    const int groupOut = g.outputBox.getSelectedId();
    const int masterOut = m.outputBox.getSelectedId();

    r.chooseOutput (a, destinationIdForGroup (2), false);
    EXPECT_EQ (g.outputBox.getSelectedId(), groupOut);
    EXPECT_EQ (m.outputBox.getSelectedId(), masterOut);
    EXPECT_EQ (b.outputBox.getSelectedId(), destinationIdForGroup (2));

    // A Group takes the Master; a Master strip does not.
    r.chooseOutput (a, destinationIdForMaster (1), false);
    EXPECT_EQ (g.outputBox.getSelectedId(), destinationIdForMaster (1));
    EXPECT_EQ (m.outputBox.getSelectedId(), masterOut);

    // Both take a hardware pair; with Alt the skipped ones use up no channel.
    r.chooseOutput (a, destinationIdForOutputPair (1), true);
    EXPECT_EQ (g.outputBox.getSelectedId(), destinationIdForOutputPair (2));
    EXPECT_EQ (m.outputBox.getSelectedId(), destinationIdForOutputPair (3));

    // b hears bus 3, so bus 3 on its output would loop: c gets it instead.
    g.setSelected (false);
    m.setSelected (false);
    RoutingControls::route (b, sourceIdForBus (3), 0);
    r.chooseOutput (a, destinationIdForBus (2), true);
    EXPECT_EQ (b.outputBox.getSelectedId(), destinationIdForOutputPair (4));
    EXPECT_EQ (c.outputBox.getSelectedId(), destinationIdForBus (3));
}

TEST (RoutingControls, ANewInputDropsTheApplicationExtrasAndTheSameSource)
{
    RoutingControls r;
    auto& a = r.add (Type::audio, 1);
    const std::int32_t app = RoutingId::applicationBase + 77;
    a.extraAppHashes.fill (-1);
    a.extraAppHashes[0] = EngineChannel::extraSourcePads;
    a.extraAppHashes[1] = EngineChannel::extraSourcePlayer;
    a.extraAppHashes[2] = app;
    a.appMono = true;
    a.engineChannel.appMono = true;

    RoutingControls::route (a, RoutingId::samplePadsSource, 0);
    a.onInputBoxChange();
    EXPECT_EQ (a.extraAppHashes[0], -1);
    EXPECT_EQ (a.extraAppHashes[1], EngineChannel::extraSourcePlayer);
    EXPECT_EQ (a.extraAppHashes[2], -1);
    EXPECT_FALSE (a.appMono);
    EXPECT_FALSE (a.engineChannel.appMono.load());

    // The Player as main input drops its extra; a captured application keeps the mono flag.
    a.appMono = true;
    RoutingControls::route (a, RoutingId::applicationBase + 5, 0);
    a.onInputBoxChange();
    EXPECT_TRUE (a.appMono);
    EXPECT_EQ (a.extraAppHashes[1], EngineChannel::extraSourcePlayer);
    RoutingControls::route (a, RoutingId::playerSource, 0);
    a.onInputBoxChange();
    EXPECT_EQ (a.extraAppHashes[1], -1);
    runMessageLoopFor (10);
}

TEST (RoutingControls, SendRows)
{
    RoutingControls r;
    LearnRecorder learn;
    auto& a = r.add (Type::audio, 1);
    auto& b = r.add (Type::audio, 2);
    a.setSelected (true);
    b.setSelected (true);

    // "- None -" drops the level to the knob's minimum before the routing changes.
    a.sendKnobs[0].setValue (0.0f);
    a.sendBoxes[0].setSelectedId (ChannelStrip::emptySlotId, juce::dontSendNotification);
    a.onSendBoxChange (0);
    EXPECT_FLOAT_EQ (a.sendKnobs[0].getValue(), -60.0f);
    runMessageLoopFor (10);

    // Nudges and resets reach the targets.
    b.sendKnobs[1].setValue (-10.0f);
    a.nudgeSendOfTargets (1, 3.0f);
    EXPECT_FLOAT_EQ (b.sendKnobs[1].getValue(), -7.0f);
    a.resetSendOfTargets (1);
    EXPECT_FLOAT_EQ (b.sendKnobs[1].getValue(), -60.0f);

    // The mute switch toggles the send here and on the targets; with Alt all four here.
    a.onSendMuteClicked (2);
    EXPECT_TRUE (a.sendKnobs[2].isMuted());
    EXPECT_TRUE (a.sendMuteButtons[2].getToggleState());
    EXPECT_TRUE (b.sendKnobs[2].isMuted());
    EXPECT_FALSE (a.sendKnobs[3].isMuted());
    r.mods = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    a.onSendMuteClicked (2);
    r.mods = {};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_FALSE (a.sendKnobs[k].isMuted());
        EXPECT_FALSE (a.sendMuteButtons[k].getToggleState());
    }
    EXPECT_FALSE (b.sendKnobs[2].isMuted());

    // The position menu: Pre and Post ticked from the button, the learn items after them.
    a.prePostButtons[1].setToggleState (true, juce::dontSendNotification);
    const auto menu = a.buildSendKnobMenu (1);
    juce::PopupMenu::MenuItemIterator it (menu);
    std::vector<std::pair<int, bool>> items;
    while (it.next())
        if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
            items.push_back ({ it.getItem().itemID, it.getItem().isTicked });
    EXPECT_EQ (items, (std::vector<std::pair<int, bool>> { { 1, true }, { 2, false }, { 10, false } }));
    EXPECT_EQ (learn.builtFor, juce::StringArray { learnTargetId (a, "send1") });

    // A learn item goes to the learn service; "Post Fader" sets post on every selected strip.
    a.onSendKnobMenuResult (1, 10);
    EXPECT_EQ (learn.handledIds, std::vector<int> { 10 });
    stripLearnHooks().handleMenuResult = {};
    b.prePostButtons[1].setToggleState (true, juce::dontSendNotification);
    a.onSendKnobMenuResult (1, 2);
    EXPECT_FALSE (a.prePostButtons[1].getToggleState());
    EXPECT_FALSE (b.prePostButtons[1].getToggleState());
    a.onSendKnobMenuResult (1, 1);
    EXPECT_TRUE (b.prePostButtons[1].getToggleState());
}

TEST (RoutingControls, ADeferredChangeOfADeletedStripDoesNothing)
{
    RoutingControls r;
    auto& a = r.add (Type::audio, 1);
    auto& b = r.add (Type::audio, 2);
    a.setSelected (true);
    b.setSelected (true);
    const int before = b.outputBox.getSelectedId();

    RoutingControls::route (a, 0, destinationIdForOutputPair (3));
    a.onOutputBoxChange();
    r.strips.erase (r.strips.begin());
    runMessageLoopFor (10);
    EXPECT_EQ (b.outputBox.getSelectedId(), before);
}

} // namespace
} // namespace ondrel::test
