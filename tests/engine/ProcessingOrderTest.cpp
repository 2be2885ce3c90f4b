/*
 * Checks how computeProcessingOrder turns channel routings into an order and into levels, and how
 * routingSummary flattens the same routings into a list of integers. The helpers build ids in the
 * form the routing fields carry, and the tests wire a few channels together with them. The order
 * holds positions in the argument list, not channel indices, and loopMarks is indexed by those
 * positions, so moving a channel within a list changes the expected values. Each pair in levels is
 * a half-open range of positions in the order: { 1, 2 } covers only its second entry.
 */
#include "engine/ProcessingOrder.h"

#include <gtest/gtest.h>

using namespace ondrel;

namespace
{

constexpr int audio = 0, aux = 2, group = 3;
constexpr int toMaster = 1;

int toBus (int n)       { return 7000 + n; }
// Input ids have two ranges: buses 1 to 4 give 13 to 16, and bus 5 jumps to 5005. An id means
// something only together with its field, since 14 is bus 2 here but group 5 from toGroup.
int fromBus (int n)     { return n <= 4 ? 12 + n : 5000 + n; }
int toGroup (int n)     { return n <= 4 ? 1 + n : 9 + n; }
// The switch to the high range comes after bus 8 here, not after 4: bus 8 gives 9, bus 9 gives
// 6009.
int sendToBus (int n)   { return n <= 8 ? 1 + n : 6000 + n; }
// Audio channel 2 gives 3 and aux 2 gives 203. Indices must stay within 0 to 99, or the key runs
// into the next type's hundred.
int keyOf (int type, int index) { return type * 100 + index + 1; }

// Extra inputs, extra outputs, sends and keys keep their defaults, so a test sets just the ones it
// is about.
ChannelRouting channel (int type, int index, int in, int out)
{
    ChannelRouting c;
    // Distinct for each type and index below 100, for example 1307 for group 7.
    c.identity = 1000 + type * 100 + index;
    c.type = type;
    c.index = index;
    c.inputId = in;
    c.outputId = out;
    return c;
}

using Levels = std::vector<std::pair<std::int32_t, std::int32_t>>;

} // namespace

//==============================================================================
TEST (ProcessingOrder, IndependentChannelsShareOneLevelInRegistrationOrder)
{
    const auto result = computeProcessingOrder ({ channel (audio, 1, 1, toMaster),
                                                  channel (audio, 2, 2, toMaster),
                                                  channel (audio, 3, 3, toMaster) });
    EXPECT_EQ ((std::vector<int> { 0, 1, 2 }), result.order);
    EXPECT_EQ ((Levels { { 0, 3 } }), result.levels);
    EXPECT_TRUE (result.loopText.isEmpty());
}

// The edge comes from matching bus numbers, not equal ids: the writer holds 7001 and the reader
// 13, and both mean bus 1.
TEST (ProcessingOrder, BusReaderRunsAfterBusWriter)
{
    const auto result = computeProcessingOrder ({ channel (audio, 1, 1, toBus (1)),
                                                  channel (audio, 2, fromBus (1), toMaster) });
    EXPECT_EQ ((std::vector<int> { 0, 1 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
}

// Bus 5 also takes the reader into the upper id range, 5005.
TEST (ProcessingOrder, ReaderRegisteredFirstStillRunsAfterTheWriter)
{
    const auto result = computeProcessingOrder ({ channel (audio, 2, fromBus (5), toMaster),
                                                  channel (audio, 1, 1, toBus (5)) });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
}

// The third audio channel feeds no group, yet it shares the first level with the two members
// because nothing has to run before it.
TEST (ProcessingOrder, GroupRunsAfterItsMembers)
{
    const auto result = computeProcessingOrder ({ channel (group, 1, 0, toMaster),
                                                  channel (audio, 1, 1, toGroup (1)),
                                                  channel (audio, 2, 2, toGroup (1)),
                                                  channel (audio, 3, 3, toMaster) });
    EXPECT_EQ ((std::vector<int> { 1, 2, 3, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 3 }, { 3, 4 } }), result.levels);
}

TEST (ProcessingOrder, ExtraOutputToGroupMakesAMember)
{
    auto a1 = channel (audio, 1, 1, toMaster);
    a1.extraOutputs[0] = toGroup (7);
    const auto result = computeProcessingOrder ({ channel (group, 7, 0, toMaster), a1 });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
}

// The main output still goes to master, so the send id 3 in slot 2 is the only thing that can link
// the two channels.
TEST (ProcessingOrder, SendCountsAsBusWriterWhateverItsLevel)
{
    auto a1 = channel (audio, 1, 1, toMaster);
    a1.sendIds[2] = sendToBus (2);
    const auto result = computeProcessingOrder ({ channel (audio, 2, fromBus (2), toMaster), a1 });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
}

// The reader sits at position 0 and depends on both others: bus 9 written by position 2, and aux 2
// at position 1. Those two are independent, so they share level { 0, 2 }.
TEST (ProcessingOrder, ExtraInputsOfBusAndAuxCreateEdges)
{
    auto reader = channel (audio, 3, 1, toMaster);
    reader.extraInputs[4] = fromBus (9);
    reader.extraInputs[6] = 0x61000000 + 2;
    const auto result = computeProcessingOrder ({ reader,
                                                  channel (aux, 2, 0, toMaster),
                                                  channel (audio, 1, 1, toBus (9)) });
    EXPECT_EQ ((std::vector<int> { 1, 2, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 2 }, { 2, 3 } }), result.levels);
}

TEST (ProcessingOrder, AuxOutputAsMainInput)
{
    const auto result = computeProcessingOrder ({ channel (audio, 1, 0x61000001, toMaster),
                                                  channel (aux, 1, 0, toMaster) });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
}

// Key 5003 names bus 3, so its writer must run first. Key 43 names audio channel 42, which is not
// in the list, and must add neither an edge nor a loop mark.
TEST (ProcessingOrder, BusKeyIsAnAudioEdgeAndMissingChannelKeyIsNone)
{
    auto keyed = channel (audio, 2, 2, toMaster);
    keyed.keys = { 5003, keyOf (audio, 42) };
    const auto result = computeProcessingOrder ({ keyed, channel (audio, 1, 1, toBus (3)) });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
    EXPECT_EQ ((std::vector<int> { 0, 0 }), result.loopMarks);
}

// Each channel is keyed by the other. Neither key edge survives, so all three channels land in one
// level, and the shared mark 1 tells which two were in the loop. The loop text stays empty because
// it is kept for audio loops.
TEST (ProcessingOrder, SideChainOnlyLoopIsBrokenWithOneLoopNumber)
{
    auto a1 = channel (audio, 1, 1, toMaster);
    auto a2 = channel (audio, 2, 2, toMaster);
    a1.keys = { keyOf (audio, 2) };
    a2.keys = { keyOf (audio, 1) };
    const auto result = computeProcessingOrder ({ a1, a2, channel (audio, 3, 3, toMaster) });

    EXPECT_EQ ((std::vector<int> { 0, 1, 2 }), result.order);
    EXPECT_EQ ((Levels { { 0, 3 } }), result.levels);
    EXPECT_EQ ((std::vector<int> { 1, 1, 0 }), result.loopMarks);
    EXPECT_TRUE (result.loopText.isEmpty());
}

// The bus makes position 0 run before position 1, while the key asks for the reverse. The key edge
// is the one given up, so the bus order holds and both channels are marked.
TEST (ProcessingOrder, SideChainClosingABusPathKeepsTheAudioEdge)
{
    auto a1 = channel (audio, 1, 1, toBus (1));
    auto a2 = channel (audio, 2, fromBus (1), toMaster);
    a1.keys = { keyOf (audio, 2) };
    const auto result = computeProcessingOrder ({ a1, a2 });

    EXPECT_EQ ((std::vector<int> { 0, 1 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
    EXPECT_EQ ((std::vector<int> { 1, 1 }), result.loopMarks);
    EXPECT_TRUE (result.loopText.isEmpty());
}

TEST (ProcessingOrder, TwoSeparateSideChainLoopsGetTheirOwnNumbers)
{
    auto a1 = channel (audio, 1, 1, toMaster);
    auto a2 = channel (audio, 2, 2, toMaster);
    auto a3 = channel (audio, 3, 3, toMaster);
    auto a4 = channel (audio, 4, 4, toMaster);
    a1.keys = { keyOf (audio, 2) };
    a2.keys = { keyOf (audio, 1) };
    a3.keys = { keyOf (audio, 4) };
    a4.keys = { keyOf (audio, 3) };
    const auto result = computeProcessingOrder ({ a1, a2, a3, a4 });

    // Only the grouping is fixed: a number above 0, equal within a loop and different between
    // loops. Which loop gets which number is left open.
    const auto first = result.loopMarks[0];
    EXPECT_GT (first, 0);
    EXPECT_EQ (first, result.loopMarks[1]);
    EXPECT_GT (result.loopMarks[2], 0);
    EXPECT_EQ (result.loopMarks[2], result.loopMarks[3]);
    EXPECT_NE (first, result.loopMarks[2]);
}

// Audio edges are not dropped, so no valid order exists. The channels still run, one per level in
// list order, and the loop is reported in the text while the marks stay 0.
TEST (ProcessingOrder, AudioLoopIsPlacedAtTheEndAndDescribed)
{
    const auto result = computeProcessingOrder ({ channel (audio, 1, fromBus (2), toBus (1)),
                                                  channel (audio, 2, fromBus (1), toBus (2)) });
    EXPECT_EQ ((std::vector<int> { 0, 1 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
    EXPECT_EQ ((std::vector<int> { 0, 0 }), result.loopMarks);
    EXPECT_EQ (juce::String ("2 channels in a loop; first ones: "
                             "[type 0 idx 1 in 14 out 7001 inBus 2 outBus 1 keys feeds 0/2] "
                             "[type 0 idx 2 in 13 out 7002 inBus 1 outBus 2 keys feeds 0/1] "),
               result.loopText);
}

TEST (ProcessingOrder, LoopTextListsKeysAndDescribesAtMostSixChannels)
{
    std::vector<ChannelRouting> ring;

    // Channel i reads bus i and writes the next one; i = 7 gives 7 % 7 + 1 = 1, which closes the
    // ring.
    for (int i = 1; i <= 7; ++i)
        ring.push_back (channel (audio, i, fromBus (i), toBus (i % 7 + 1)));

    // Neither key has a source in the ring: no channel writes bus 9, and 31 stands for the absent
    // audio channel 30. The text must list them all the same.
    ring[0].keys = { 5009, keyOf (audio, 30) };
    const auto result = computeProcessingOrder (ring);

    EXPECT_TRUE (result.loopText.startsWith ("7 channels in a loop; first ones: [type 0 idx 1 in 13 out 7002 "
                                             "inBus 1 outBus 2 keys 5009 31 feeds 0/2] "));
    // Each description opens with one bracket, so counting brackets counts the channels described.
    EXPECT_EQ (6, result.loopText.retainCharacters ("[").length());
    EXPECT_TRUE (result.loopText.contains ("idx 6 "));
    EXPECT_FALSE (result.loopText.contains ("idx 7 "));
    EXPECT_EQ (7u, result.order.size());
    EXPECT_EQ (7u, result.levels.size());
}

// Only positions 0 and 1 form the loop, but the count of 6 includes everything fed from it.
// Position 6 is free and runs first, then the two loop members one by one. Positions 2 and 3 read
// the loop's buses and share a level. Group 2, fed straight from the loop, follows them, and group
// 1 comes last because it waits for position 2.
TEST (ProcessingOrder, LoopChannelsAndTheirDownstreamArePlacedByDepth)
{
    auto a1 = channel (audio, 1, fromBus (2), toBus (1));
    a1.extraOutputs[3] = toGroup (2);
    const auto result = computeProcessingOrder ({ a1,
                                                  channel (audio, 2, fromBus (1), toBus (2)),
                                                  channel (audio, 3, fromBus (1), toGroup (1)),
                                                  channel (audio, 4, fromBus (2), toMaster),
                                                  channel (group, 1, 0, toMaster),
                                                  channel (group, 2, 0, toMaster),
                                                  channel (audio, 5, 5, toMaster) });

    EXPECT_EQ ((std::vector<int> { 6, 0, 1, 2, 3, 5, 4 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 5 }, { 5, 6 }, { 6, 7 } }), result.levels);
    EXPECT_TRUE (result.loopText.startsWith ("6 channels in a loop; first ones: "));
}

// The group is listed first but runs last. The text keeps list order, so it still starts with the
// group.
TEST (ProcessingOrder, LoopMembersRunNonGroupsFirst)
{
    const auto result = computeProcessingOrder ({ channel (group, 1, 0, toBus (1)),
                                                  channel (audio, 1, fromBus (1), toGroup (1)) });
    EXPECT_EQ ((std::vector<int> { 1, 0 }), result.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), result.levels);
    EXPECT_TRUE (result.loopText.startsWith ("2 channels in a loop; first ones: [type 3 idx 1 in 0 out 7001 inBus 0 "));
}

TEST (ProcessingOrder, NoChannelsGiveNoLevels)
{
    const auto result = computeProcessingOrder ({});
    EXPECT_TRUE (result.order.empty());
    EXPECT_TRUE (result.levels.empty());
    EXPECT_TRUE (result.loopText.isEmpty());
}

//==============================================================================
TEST (RoutingSummary, KnownAnswer)
{
    auto c = channel (audio, 1, 9, toMaster);
    c.identity = 300;
    c.extraOutputs[1] = 7005;
    // 13 is bus 1 and becomes 100001, aux 2 becomes 200002, and the 0 between them leaves no
    // entry.
    c.extraInputs = { 13, 0, 0x61000002 };
    c.sendIds[0] = sendToBus (2);
    // Not a bus send, since sendToBus gives 2 to 9 or 6009 and up, so its slot is expected as 0.
    c.sendIds[1] = 10;
    c.keys = { 5 };

    // The given identities come first, then type, index, input and output. Each extra output is
    // added to identity * 1000, so 7005 gives 307005 and an empty slot 300000. After the extra
    // inputs come eight send slots holding bus numbers, and the keys stand between -1 and -2.
    std::vector<std::int64_t> expected { 100, 200, 300,
                                         0, 1, 9, 1,
                                         300000, 307005, 300000, 300000, 300000, 300000, 300000,
                                         100001, 200002,
                                         2, 0, 0, 0, 0, 0, 0, 0,
                                         -1, 5, -2 };
    EXPECT_EQ (expected, routingSummary ({ 100, 200, 300 }, { c }));
}

// Two groups that differ only in an extra input must give equal summaries.
TEST (RoutingSummary, GroupExtraInputsAreLeftOut)
{
    auto g = channel (group, 1, 0, toMaster);
    g.extraInputs[0] = 13;
    auto plain = g;
    plain.extraInputs[0] = 0;
    EXPECT_EQ (routingSummary ({}, { plain }), routingSummary ({}, { g }));
}

TEST (RoutingSummary, KeyChangeChangesTheSummary)
{
    auto c = channel (audio, 1, 1, toMaster);
    const auto before = routingSummary ({ 1 }, { c });
    c.keys = { keyOf (audio, 2) };
    EXPECT_NE (before, routingSummary ({ 1 }, { c }));
}
