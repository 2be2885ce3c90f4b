/*
 * Checks the lists of inputs, outputs and sends that a strip offers, by building them and reading
 * the ids, enabled states and selection back from its combo boxes. buildRoutingCandidates takes a
 * wanted input and output and replaces or marks choices that do not fit, and rebuildSendBoxes does
 * the same work for the sends. The results depend on the other strips in the area and on global
 * channel counts and name hooks, so each test starts from a Routing object that resets them. The
 * last tests cover source names and the signature that triggers a rebuild of the lists.
 */
#include "StripTestSupport.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Strips in one parent with the hardware counts and name hooks of a fresh start. */
struct Routing : StripArea
{
    Routing() { reset(); }
    // The strips are destroyed here, before the reset; left to the base class, they would still
    // exist while the shared counts and hooks change.
    ~Routing() { strips.clear(); reset(); }

    static void reset() { resetRoutingDefaults(); }
};

std::vector<int> idsOf (const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));
    return ids;
}

bool offers (const juce::ComboBox& box, int id)
{
    const auto ids = idsOf (box);
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// False for a missing id as well as for a disabled one, so an expected false does not tell the two
// apart.
bool itemEnabled (const juce::ComboBox& box, int id)
{
    return offers (box, id) && box.isItemEnabled (id);
}

// Both ends are included; the result is empty if last is below first.
std::vector<int> range (int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back (id);
    return ids;
}

std::vector<int> join (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

TEST (RoutingCandidatesTest, AnAudioStripListsItsInputsByTheirIds)
{
    Routing area;
    auto& strip = area.add (Type::audio, 1);

    buildRoutingCandidates (strip, 9, 0, false);
    // The comparison covers the order too: None, eight channels, four pairs, four buses, then 9001
    // and 9002.
    EXPECT_EQ (idsOf (strip.inputBox), join ({ { 17 }, range (1, 8), range (9, 12), range (13, 16), { 9001, 9002 } }));
    EXPECT_EQ (strip.inputBox.getSelectedId(), 9);

    // The ids 1 to 8 leave no room for more channels, since 9 is already input pair 1. Channels 9
    // and 10 therefore appear as 1009 and 1010, and the fifth pair as 2005.
    hardwareInputChannels() = 10;
    buildRoutingCandidates (strip, 0, 0, false);
    EXPECT_TRUE (offers (strip.inputBox, 1009));
    EXPECT_TRUE (offers (strip.inputBox, 2005));
    EXPECT_TRUE (offers (strip.inputBox, 1010));
    EXPECT_FALSE (offers (strip.inputBox, 1011));

    // Input bus 12 lists the buses up to 12.
    buildRoutingCandidates (strip, 5012, 0, false);
    // Buses 1 to 4 keep the short ids 13 to 16, and from bus 5 on the id is 5000 plus the number.
    // The list ends at the chosen bus, so 5013 is missing.
    for (int id : join ({ range (13, 16), range (5005, 5012) }))
        EXPECT_TRUE (offers (strip.inputBox, id)) << id;
    EXPECT_FALSE (offers (strip.inputBox, 5013));
    EXPECT_EQ (strip.inputBox.getSelectedId(), 5012);

    // The quick form lists the chosen entry only.
    buildRoutingCandidates (strip, 3, 0, true);
    EXPECT_EQ (idsOf (strip.inputBox), std::vector<int> { 3 });
}

TEST (RoutingCandidatesTest, StoredIdsThatBreakATypeRuleAreReplacedOthersShowNotAvailable)
{
    Routing area;
    auto& aux = area.add (Type::aux, 1);
    auto& audio = area.add (Type::audio, 1);
    auto& inst = area.add (Type::instrument, 1);
    auto& group = area.add (Type::group, 1);

    // An Aux strip does not take hardware inputs, so input pair 1 is replaced by None, id 17.
    buildRoutingCandidates (aux, 9, 0, false);
    EXPECT_EQ (aux.inputBox.getSelectedId(), 17);
    EXPECT_FALSE (offers (aux.inputBox, 1));

    // Group 1 cannot be sent to itself and falls back to destination 1.
    buildRoutingCandidates (group, 0, destinationIdForGroup (1), false);
    EXPECT_EQ (group.outputBox.getSelectedId(), 1);

    // An Aux channel that no strip has any more stays, marked.
    buildRoutingCandidates (audio, sourceIdForAuxStrip (7), 0, false);
    EXPECT_EQ (audio.inputBox.getSelectedId(), sourceIdForAuxStrip (7));
    EXPECT_TRUE (audio.inputBox.getText().endsWith (" (n/a)"));

    // The Sample Pads on an Instrument strip: its section only while it is the choice.
    buildRoutingCandidates (inst, 9001, 0, false);
    EXPECT_TRUE (offers (inst.inputBox, 9002));
    buildRoutingCandidates (inst, 9, 0, false);
    EXPECT_FALSE (offers (inst.inputBox, 9001));
}

TEST (RoutingCandidatesTest, MasterOutputsStayOnHardwareAndMissingMastersFallBack)
{
    Routing area;
    auto& m1 = area.add (Type::master, 1);
    auto& m3 = area.add (Type::master, 3);
    auto& audio = area.add (Type::audio, 1);

    buildRoutingCandidates (m1, 0, destinationIdForBus (2), false);
    // A bus is not a valid output for a Master, so the default takes its place. Destination 1, the
    // buses and the Groups are not even listed, whereas 26 is accepted and kept.
    EXPECT_EQ (m1.outputBox.getSelectedId(), defaultMasterOutput());
    EXPECT_FALSE (offers (m1.outputBox, 1));
    EXPECT_FALSE (offers (m1.outputBox, 7001));
    EXPECT_FALSE (offers (m1.outputBox, destinationIdForGroup (1)));
    buildRoutingCandidates (m1, 0, 26, false);
    EXPECT_EQ (m1.outputBox.getSelectedId(), 26);

    // The strip for Master 3 exists, so 9303 is valid. Master 2 is offered although this area has
    // no such strip.
    buildRoutingCandidates (audio, 0, 9303, false);
    EXPECT_EQ (audio.outputBox.getSelectedId(), 9303);
    EXPECT_TRUE (offers (audio.outputBox, 9302));   // Masters up to the highest index

    audio.outputExtra = { 9303, 6, 0, 0, 0, 0, 0 };
    // Setting the flag is enough to make the Master count as missing, though its strip object is
    // still in the area. The main output then falls back to 1, the extra 9303 is dropped, and 6
    // moves up into the first slot.
    m3.engineChannel.removed = true;
    buildRoutingCandidates (audio, 0, 0, false);
    EXPECT_EQ (audio.outputBox.getSelectedId(), 1);
    EXPECT_EQ (audio.outputExtra[0], 6);
    EXPECT_EQ ((int) audio.outputBox.getProperties()["extraCount"], 1);
}

TEST (RoutingCandidatesTest, OverlappingHardwareOutputsAreDisabledAndCompacted)
{
    Routing area;
    auto& strip = area.add (Type::audio, 1);
    // With pair 1 as the main output, the extra 10 repeats it and goes. Of the two 7003 one stays,
    // 1 stays, and 26 and 7300 are dropped. What is left moves to the front in its old order and
    // zeros fill the rest, giving 7003, 1 and a count of 2.
    strip.outputExtra = { 10, 7003, 7003, 1, 26, 7300, 0 };

    buildRoutingCandidates (strip, 0, 10, false);   // main output pair 1
    // Pair 1 occupies outputs 1 and 2, whose mono ids are 6 and 7. Id 8 is output 3 and stays
    // free.
    EXPECT_FALSE (itemEnabled (strip.outputBox, 6));
    EXPECT_FALSE (itemEnabled (strip.outputBox, 7));
    EXPECT_TRUE (itemEnabled (strip.outputBox, 8));
    EXPECT_EQ (strip.outputExtra, (std::array<std::int32_t, 7> { 7003, 1, 0, 0, 0, 0, 0 }));
    EXPECT_EQ ((int) strip.outputBox.getProperties()["extraCount"], 2);

    // Mono output 3 in use disables pair 2.
    strip.outputExtra = { 8, 0, 0, 0, 0, 0, 0 };
    buildRoutingCandidates (strip, 0, 1, false);
    // Pair 2, id 11, contains output 3, while pair 3, id 12, begins at output 5.
    EXPECT_FALSE (itemEnabled (strip.outputBox, 11));
    EXPECT_TRUE (itemEnabled (strip.outputBox, 12));
}

TEST (RoutingCandidatesTest, ALoopbackCableInUseOnOneSideIsDisabledOnTheOther)
{
    Routing area;
    // Channels 1 and 2 of each direction belong to the cable "Ondrel - 1".
    channelNameProvider() = [] (bool, int channel) { return channel <= 2 ? juce::String ("Ondrel - 1") : juce::String(); };
    auto& listener = area.add (Type::audio, 1);
    auto& other = area.add (Type::audio, 2);

    // Listening to input pair 1 puts the cable in use on its input side. The other strip must then
    // find outputs 1 and 2 closed, alone or as a pair, in its output list and in its sends.
    buildRoutingCandidates (listener, sourceIdForInputPair (1), 0, false);
    buildRoutingCandidates (other, 0, 1, false);
    rebuildSendBoxes (other, nullptr, false);

    EXPECT_FALSE (itemEnabled (other.outputBox, 10));   // pair 1
    EXPECT_FALSE (itemEnabled (other.outputBox, 6));    // mono 1
    EXPECT_TRUE (itemEnabled (other.outputBox, 11));
    EXPECT_FALSE (itemEnabled (other.sendBoxes[0], 10));
    EXPECT_TRUE (itemEnabled (other.sendBoxes[0], 11));

    // The current choice stays itemEnabled; the cable used as an output disables its inputs.
    buildRoutingCandidates (other, 0, 10, false);
    EXPECT_TRUE (itemEnabled (other.outputBox, 10));
    // Passing 0 for both keeps the listener's choices and only refreshes its lists. Pair 1 stays
    // enabled because it is the current choice, input 1 is closed because it lies on the cable,
    // and input 3 does not touch it.
    buildRoutingCandidates (listener, 0, 0, false);
    EXPECT_TRUE (itemEnabled (listener.inputBox, 9));
    EXPECT_FALSE (itemEnabled (listener.inputBox, 1));
    EXPECT_TRUE (itemEnabled (listener.inputBox, 3));
}

TEST (RoutingCandidatesTest, SendListsFollowTheChannelType)
{
    Routing area;
    auto& master = area.add (Type::master, 1);
    auto& group = area.add (Type::group, 1);
    auto& audio = area.add (Type::audio, 1);

    // In order: bus 2, bus 10, hardware pair 2 and no send.
    const std::array<int, 4> sends { 3, 6010, 11, 1 };
    rebuildSendBoxes (master, &sends, false);
    // A Master has no bus sends, so bus 2 becomes 1, no send, and the list holds just that and the
    // four hardware pairs.
    EXPECT_EQ (master.sendBoxes[0].getSelectedId(), 1);
    EXPECT_EQ (idsOf (master.sendBoxes[0]), (std::vector<int> { 1, 10, 11, 8003, 8004 }));

    rebuildSendBoxes (group, &sends, false);
    // The Group keeps the bus it already uses, id 3, but is offered no other bus.
    EXPECT_EQ (idsOf (group.sendBoxes[0]), (std::vector<int> { 1, 3, 10, 11, 8003, 8004 }));

    rebuildSendBoxes (audio, &sends, false);
    // Buses 1 to 8 have the ids 2 to 9. The chosen bus 10 extends the list to 6010, which brings
    // in 6009 for bus 9 as well.
    EXPECT_EQ (idsOf (audio.sendBoxes[1]), join ({ { 1 }, range (2, 9), range (6009, 6010), { 10, 11, 8003, 8004 } }));
    EXPECT_EQ (audio.sendBoxes[2].getSelectedId(), 11);
    EXPECT_EQ (audio.sendBoxes[2].getText(), "HW Out 3-4");
}

TEST (RoutingCandidatesTest, NamesOfSourcesAndSideChains)
{
    Routing area;
    auto& a = area.add (Type::audio, 1);
    auto& x = area.add (Type::aux, 2);
    x.setChannelName ("Reverb");
    // The input source name comes from this provider, while the side-chain name of the same Aux
    // below is the strip's own, "Reverb".
    auxNameProvider() = [] (int n) { return "Aux strip " + juce::String (n); };

    EXPECT_EQ (inputSourceName (sourceIdForAuxStrip (2)), "Aux strip 2");
    EXPECT_EQ (inputSourceName (9001), "Sample Pads");
    EXPECT_EQ (inputSourceName (17), "None");
    EXPECT_EQ (appCaptureSourceName (0x0ABCDEF), "Application (unknown)");
    EXPECT_EQ (hardwareOutputName (2), "HW Out 3-4");
    EXPECT_EQ (sendOutputPairLabel (11), "");

    EXPECT_EQ (sidechainSourceName (a, 0), "Internal");
    EXPECT_EQ (sidechainSourceName (a, 2 * 100 + 2 + 1), "Reverb");
    EXPECT_EQ (sidechainSourceName (a, 1), "");   // itself
    EXPECT_EQ (sidechainSourceName (a, 5003), busDisplayName (3));

    // Never its own side-chain source.
    std::vector<int> ids;
    for (auto& option : sidechainSourceOptions (a, 4))
        ids.push_back (option.id);
    // Internal comes first, then the Aux strip as 203 and four buses. The asking strip has no
    // entry.
    EXPECT_EQ (ids, (std::vector<int> { 0, 203, 5001, 5002, 5003, 5004 }));
}

TEST (RoutingCandidatesTest, TheSignatureFollowsRoutingAndNamesNotLevels)
{
    Routing area;
    auto& a = area.add (Type::audio, 1);
    auto& x = area.add (Type::aux, 1);

    const auto before = routingSignatureText (a);
    // The synchronous notification makes the fader's listeners run before the texts are compared,
    // so a reaction to the new level would show here.
    a.fader.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_EQ (routingSignatureText (a), before);

    x.setChannelName ("Delay");
    // The signature of one strip includes the names of others, because its lists display them.
    EXPECT_NE (routingSignatureText (a), before);

    // A changed signature queues a full rebuild of every strip's lists.
    buildRoutingCandidates (x, 0, 0, true);
    // This call stores the new signature and marks the strips; the lists themselves change later,
    // in rebuildListsIfDirty. The quick build above left x with its chosen entry alone, so more
    // than one item at the end shows that the full list was built.
    routingSignature (a);
    EXPECT_EQ (lastRoutingSignature(), routingSignatureText (a));
    EXPECT_TRUE (a.listRebuildQueued && x.listRebuildQueued && x.listRebuildFull);
    x.rebuildListsIfDirty();
    EXPECT_GT (x.inputBox.getNumItems(), 1);
}

} // namespace
} // namespace ondrel::test
