#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

struct Graph : StripArea
{
    Graph() { hardwareInputChannels() = hardwareOutputChannels() = 8; }
    ~Graph() { strips.clear(); hardwareInputChannels() = hardwareOutputChannels() = 8; }

    static void route (ChannelStrip& s, int input, int output) { buildRoutingCandidates (s, input, output, false); }

    static void send (ChannelStrip& s, int row, int id)
    {
        std::array<int, 4> ids { 1, 1, 1, 1 };
        for (size_t r = 0; r < 4; ++r)
            ids[r] = s.sendBoxes[r].getSelectedId();
        ids[(size_t) row] = id;
        rebuildSendBoxes (s, &ids, false);
    }
};

bool enabled (const juce::ComboBox& box, int id)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemId (i) == id)
            return box.isItemEnabled (id);
    return false;
}

int keyId (const ChannelStrip& s) { return (int) s.getType() * 100 + s.getIndex() + 1; }

TEST (RoutingGraphTest, ChoicesThatFeedAStripBackAreDisabled)
{
    Graph g;
    auto& a = g.add (Type::audio, 1);
    auto& x = g.add (Type::aux, 1);
    auto& group = g.add (Type::group, 3);
    auto& s = g.add (Type::audio, 2);

    // A record that feeds itself: output bus 1, input bus 1.
    g.route (a, 0, destinationIdForBus (1));
    g.route (a, 0, 0);
    EXPECT_FALSE (enabled (a.inputBox, sourceIdForBus (1)));
    EXPECT_TRUE (enabled (a.inputBox, sourceIdForBus (2)));

    // A sends to bus 2, Aux X listens to bus 2: X's output would come back to A.
    g.send (a, 0, sendIdForBus (2));
    g.route (x, sourceIdForBus (2), 0);
    g.route (a, 0, 0);
    EXPECT_FALSE (enabled (a.inputBox, sourceIdForAuxStrip (1)));
    EXPECT_TRUE (enabled (x.inputBox, sourceIdForBus (3)));

    // A Group sending to bus 3 and a strip listening to bus 3: that strip may not feed the Group.
    g.send (group, 0, sendIdForBus (3));
    g.route (s, sourceIdForBus (3), 0);
    EXPECT_FALSE (enabled (s.outputBox, destinationIdForGroup (3)));
    EXPECT_TRUE (enabled (a.outputBox, destinationIdForGroup (3)));
}

TEST (RoutingGraphTest, KeySourcesFeedTheStripTheyListenTo)
{
    Graph g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);
    auto& master = g.add (Type::master, 1);

    // A's high-pass follower listens to B: B feeds A, so B may not listen to A.
    a.filterSc[0].src = keyId (b);
    a.filterSc[0].amount = 50.0;
    EXPECT_TRUE (routingLoopCheck (b, 0, 0, 0, 4, keyId (a)));
    EXPECT_FALSE (routingLoopCheck (a, 0, 0, 0, 4, keyId (b)));

    bool offered = false;
    for (auto& option : sidechainSourceOptions (b, 4))
        if (option.id == keyId (a))
            offered = ! option.enabled;
    EXPECT_TRUE (offered);

    // A follower with amount 0 does not listen.
    a.filterSc[0].amount = 0.0;
    EXPECT_FALSE (routingLoopCheck (b, 0, 0, 0, 4, keyId (a)));

    // Masters take no part.
    g.route (master, sourceIdForBus (1), destinationIdForBus (1));
    EXPECT_FALSE (routingLoopCheck (master, RoutingWhat::input, 0, 1));
    EXPECT_FALSE (routingLoopCheck (master, 0, 0, 0, 4, keyId (master)));
}

TEST (RoutingGraphTest, TheCacheOfARebuildSeesItsOwnNewChoices)
{
    Graph g;
    auto& a = g.add (Type::audio, 1);
    g.route (a, sourceIdForBus (1), 1);

    {
        ScopedRoutingGraphCache cache (a);
        EXPECT_FALSE (routingLoopCheck (a, RoutingWhat::output, 0, 2));
        EXPECT_TRUE (routingLoopCheck (a, RoutingWhat::output, 0, 1));
        ASSERT_NE (routingGraphCacheOf (a), nullptr);
        EXPECT_TRUE (routingGraphCacheOf (a)->built);

        // The rebuild's new input bus 2 is written into the own record.
        buildRoutingCandidates (a, sourceIdForBus (2), 0, false);
        EXPECT_TRUE (routingLoopCheck (a, RoutingWhat::output, 0, 2));
        EXPECT_FALSE (routingLoopCheck (a, RoutingWhat::output, 0, 1));
    }

    EXPECT_EQ (routingGraphCacheOf (a), nullptr);
}

struct ShiftCase
{
    int what, id, steps;
    bool ok;
    int expected;
};

class ShiftRoutingIdTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (ShiftRoutingIdTest, MovesWithinTheKindOrFails)
{
    hardwareInputChannels() = hardwareOutputChannels() = 8;
    const auto& c = GetParam();
    const auto result = shiftRoutingId (c.what, c.id, c.steps);
    EXPECT_EQ (result.ok, c.ok);
    EXPECT_EQ (result.id, c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, ShiftRoutingIdTest, ::testing::Values (
    ShiftCase { 2, 9, 1, true, 6009 },       // send bus 8 -> bus 9
    ShiftCase { 2, 3, 0, true, 3 },
    ShiftCase { 2, 1, 3, true, 1 },          // no send stays
    ShiftCase { 2, 11, 1, true, 8003 },      // send pair 2 -> 3
    ShiftCase { 2, 8004, 1, false, 8004 },   // no fifth pair on 8 outputs
    ShiftCase { 0, 11, 1, true, 12 },        // input pair 3 -> 4
    ShiftCase { 0, 11, 2, false, 11 },       // no pair 5 on 8 inputs
    ShiftCase { 0, 8, 1, false, 8 },
    ShiftCase { 0, 16, 1, true, 5005 },      // bus 4 -> 5
    ShiftCase { 0, 5256, 1, false, 5256 },
    ShiftCase { 0, 9001, 2, true, 9001 },
    ShiftCase { 1, 5, 1, true, 14 },         // Group 4 -> 5
    ShiftCase { 1, 25, 1, false, 25 },       // no Group 17
    ShiftCase { 1, 9, 1, true, 3005 },       // output 4 -> 5
    ShiftCase { 1, 13, 1, false, 13 },       // no output pair 5 on 8 outputs
    ShiftCase { 1, 7001, 2, true, 7003 },
    ShiftCase { 1, 9303, 1, true, 9303 },
    ShiftCase { 1, 26, 1, true, 26 }));

TEST (RoutingSpreadTest, InputsSpreadToTheRightOrCopyAndAuxStripsKeepTheirBus)
{
    Graph g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);
    auto& c = g.add (Type::audio, 3);
    auto& d = g.add (Type::audio, 4);
    for (auto* s : { &a, &b, &c, &d })
    {
        g.route (*s, 1, 0);
        s->setSelected (true);
    }

    g.route (a, sourceIdForInputPair (3), 0);
    applyRoutingToTargets (a, RoutingWhat::input, 0, true);
    EXPECT_EQ (b.inputBox.getSelectedId(), 12);
    EXPECT_EQ (c.inputBox.getSelectedId(), 1);
    EXPECT_EQ (d.inputBox.getSelectedId(), 1);

    applyRoutingToTargets (a, RoutingWhat::input, 0, false);
    for (auto* s : { &b, &c, &d })
        EXPECT_EQ (s->inputBox.getSelectedId(), 11);

    // A selected Aux keeps its bus when a hardware input is chosen.
    auto& x = g.add (Type::aux, 1);
    g.route (x, sourceIdForBus (2), 0);
    x.setSelected (true);
    g.route (a, sourceIdForInputChannel (5), 0);
    applyRoutingToTargets (a, RoutingWhat::input, 0, false);
    EXPECT_EQ (b.inputBox.getSelectedId(), 5);
    EXPECT_EQ (x.inputBox.getSelectedId(), sourceIdForBus (2));

    // A bus reaches the Aux too, unless it would loop.
    g.route (a, sourceIdForBus (3), 0);
    applyRoutingToTargets (a, RoutingWhat::input, 0, false);
    EXPECT_EQ (x.inputBox.getSelectedId(), sourceIdForBus (3));
}

TEST (RoutingSpreadTest, SendSpreadGivesTheNextBusAndAsksForItsAux)
{
    Graph g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);
    a.groupNumber = b.groupNumber = 1;
    std::vector<int> asked;
    a.onBusNeeded = [&] (int bus) { asked.push_back (bus); };

    g.send (a, 1, sendIdForBus (8));
    applyRoutingToTargets (a, RoutingWhat::send, 1, true);
    EXPECT_EQ (b.sendBoxes[1].getSelectedId(), 6009);
    EXPECT_EQ (asked, std::vector<int> { 9 });

    // A send that would loop is skipped: b hears bus 3 on its input.
    g.route (b, sourceIdForBus (3), 0);
    g.send (a, 2, sendIdForBus (3));
    g.route (b, 0, destinationIdForBus (3));
    applyRoutingToTargets (a, RoutingWhat::send, 2, false);
    EXPECT_EQ (b.sendBoxes[2].getSelectedId(), 1);
}

/** Fills the MIDI boxes of an Instrument strip as its port refresh does. */
void fillMidi (ChannelStrip& s)
{
    s.midiPortNames = { "", "*", "Keys", "Pads", "Drums" };
    s.midiPortBox.clear (juce::dontSendNotification);
    s.midiPortBox.addItem ("None", 1);
    s.midiPortBox.addItem ("All", 2);
    for (int i = 2; i < s.midiPortNames.size(); ++i)
        s.midiPortBox.addItem (s.midiPortNames[i], i + 1);
    s.midiPortBox.setSelectedId (1, juce::dontSendNotification);
    s.midiChannelBox.setSelectedId (1, juce::dontSendNotification);
}

TEST (RoutingSpreadTest, MidiPortsAndChannelsReachTheOtherInstruments)
{
    Graph g;
    auto& a = g.add (Type::instrument, 1);
    auto& b = g.add (Type::instrument, 2);
    auto& audio = g.add (Type::audio, 1);
    auto& c = g.add (Type::instrument, 3);
    for (auto* s : { &a, &b, &c })
        fillMidi (*s);

    // Two selected Instrument strips share a port.
    a.setSelected (true);
    b.setSelected (true);
    a.midiPortBox.setSelectedId (4, juce::dontSendNotification);
    applyMidiInputToTargets (a, true, false);
    EXPECT_EQ (b.midiPortBox.getSelectedId(), 4);
    EXPECT_EQ (b.midiPortName, "Pads");

    // Spread: the first on the right takes the next port.
    c.setSelected (true);
    audio.setSelected (true);
    applyMidiInputToTargets (a, true, true);
    EXPECT_EQ (b.midiPortName, "Drums");
    EXPECT_EQ (c.midiPortBox.getSelectedId(), 1);   // no sixth port: unchanged

    // Channel spread from channel 15 (id 16): 16 to the next, the one after stays.
    a.midiChannelBox.setSelectedId (16, juce::dontSendNotification);
    applyMidiInputToTargets (a, false, true);
    EXPECT_EQ (b.midiChannelBox.getSelectedId(), 17);
    EXPECT_EQ (c.midiChannelBox.getSelectedId(), 1);
}

} // namespace
} // namespace ondrel::test
