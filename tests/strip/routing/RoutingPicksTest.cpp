/*
 * Checks how picks from a strip's input, output and send pickers change its listed sources and
 * destinations, and which rows the pickers show. A test builds strips in a Picks area, drives them
 * through the pick functions or the strip's own methods, and reads the result from the combo box
 * and the selected-id lists, where the id shown in the box comes first and the extras follow.
 * Channel counts, port names, the modifier hook and the selection outlive a strip, so Picks resets
 * them before and after a test. The last two tests cover the MIDI port box and the spoken filter
 * values.
 */
#include "MessageLoop.h"
#include "PickerTestSupport.h"
#include "StripTestSupport.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/AppCaptureManager.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingPickers.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using Ids = std::vector<int>;

/** Strips in one parent with the hardware counts and name hooks of a fresh start. */
struct Picks : StripArea
{
    Picks() { reset(); }
    // Strips go first, so that none of them is alive while the names, counts and hooks are put
    // back.
    ~Picks()
    {
        strips.clear();
        reset();
    }

    static void reset()
    {
        resetRoutingDefaults();
        userPortNames().clear();
        setModifierProvider (nullptr);
        clearStripSelection();
    }

    // The slot counts from 0 and matters to send picks; -1 stands for a pick that concerns no send
    // slot. The context does not own the strip, which has to outlive it.
    static PickerContextPtr contextOf (ChannelStrip& s, int slot = -1)
    {
        auto context = std::make_shared<PickerContext>();
        context->strip = &s;
        context->slot = slot;
        return context;
    }
};

//==============================================================================
struct ToggleCase
{
    const char* name;
    Type type;
    int startOutput;
    Ids toggles;
    Ids expected;    ///< selectedOutputIds afterwards
};

class ToggleOutputTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P (ToggleOutputTest, TogglesAdditivelyOrExclusivelyByKindAndStripType)
{
    const auto& c = GetParam();
    Picks area;
    area.add (Type::master, 1);
    area.add (Type::master, 2);
    area.add (Type::group, 1);
    area.add (Type::group, 2);
    // Number 3 keeps the strip apart from Masters and Groups 1 and 2, whatever type the case gives
    // it.
    auto& s = area.add (c.type, 3);
    s.setOutputId (c.startOutput);

    for (auto id : c.toggles)
        s.toggleOutput (id);

    EXPECT_EQ (selectedOutputIds (s), c.expected) << c.name;
    // With nothing listed the box stands on 26, the None row; otherwise it shows the first
    // destination.
    EXPECT_EQ (s.outputBox.getSelectedId(), c.expected.empty() ? 26 : c.expected.front()) << c.name;
}

// Ids 6 to 9 are mono channels 1 to 4, and 10 and 11 are pairs 1 and 2. In the case { 11, 8 } pair
// 2 already covers channel 3, so 8 is not added; in { 7, 10 } pair 1 would cover the listed
// channel 2, so 10 is not added. On the Master strip { 8, 10 } first gives { 10, 8 }, then 10 goes
// and 8 moves to the front, whereas { 10 } alone would empty the list and is ignored.
INSTANTIATE_TEST_SUITE_P (
    Cases, ToggleOutputTest,
    ::testing::Values (
        ToggleCase { "hardware outputs add", Type::audio, 1, { 6, 11 }, { 1, 6, 11 } },
        ToggleCase { "a listed destination goes", Type::audio, 1, { 6, 11, 6 }, { 1, 11 } },
        ToggleCase { "mono 3 inside listed pair 2", Type::audio, 1, { 11, 8 }, { 1, 11 } },
        ToggleCase { "pair 1 over listed mono 2", Type::audio, 1, { 7, 10 }, { 1, 7 } },
        ToggleCase { "a Master adds on an Audio strip", Type::audio, 26, { 1, 9302 }, { 1, 9302 } },
        ToggleCase { "groups and buses add on Audio", Type::audio, 1, { 3, 7005 }, { 1, 3, 7005 } },
        ToggleCase { "groups and buses add on Aux", Type::aux, 1, { 2, 7002 }, { 1, 2, 7002 } },
        ToggleCase { "a sum bus is exclusive", Type::instrument, 1, { 3, 7300 }, { 7300 } },
        ToggleCase { "an additive pick drops the sum bus", Type::audio, 1, { 7300, 2 }, { 2 } },
        ToggleCase { "the last output off gives None", Type::audio, 3, { 3 }, {} },
        ToggleCase { "a bus is exclusive on a Group strip", Type::group, 1, { 6, 7002 }, { 7002 } },
        ToggleCase { "the exclusive bus again gives None", Type::group, 1, { 7002, 7002 }, {} },
        ToggleCase { "a Master on a Group strip is additive", Type::group, 1, { 9302 }, { 1, 9302 } },
        ToggleCase { "a Master strip keeps its last output", Type::master, 10, { 10 }, { 10 } },
        ToggleCase { "a Master strip adds hardware", Type::master, 10, { 8, 10 }, { 8 } },
        ToggleCase { "None on a Master strip", Type::master, 10, { 26 }, {} }),
    [] (const auto& info)
    {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so the
        // readable names are converted and have to stay distinct afterwards.
        auto name = juce::String (info.param.name).replaceCharacter (' ', '_').removeCharacters ("-");
        return name.toStdString();
    });

TEST (RoutingPicksTest, AnOutputListOfEightIgnoresANinthAndAGroupCanBeDropped)
{
    Picks area;
    hardwareOutputChannels() = 16;
    auto& s = area.add (Type::audio, 1);
    s.setOutputId (1);

    // The main Master already takes one of the eight places. Channels 1 to 4 have ids 6 to 9 and
    // channels 5 to 7 have 3005 to 3007, which fills the list, so channel 8 would be the ninth
    // entry.
    for (int n = 1; n <= 8; ++n)
        s.toggleOutput (destinationIdForOutputChannel (n));

    EXPECT_EQ (selectedOutputIds (s), (Ids { 1, 6, 7, 8, 9, 3005, 3006, 3007 }));

    // The only output Group 2 (id 3): dropping the Group falls back to the main Master.
    auto& t = area.add (Type::audio, 2);
    t.setOutputId (3);
    // The argument is a Group number, not an id: Group n has id n + 1. Dropping 1 looks for id 2,
    // which is not listed, and changes nothing; dropping 2 takes out id 3.
    t.dropOutputDestination (1);
    EXPECT_EQ (t.outputBox.getSelectedId(), 3);
    t.dropOutputDestination (2);
    EXPECT_EQ (t.outputBox.getSelectedId(), 1);
}

TEST (RoutingPicksTest, AnOutputPickReachesTheEditTargetsThatTakeItAndAsksForItsGroup)
{
    Picks area;
    auto& a = area.add (Type::audio, 1);
    auto& g = area.add (Type::group, 1);
    auto& m = area.add (Type::master, 1);
    std::vector<int> groupsNeeded;
    a.onGroupNeeded = [&groupsNeeded] (int n) { groupsNeeded.push_back (n); };

    for (auto* s : { &a, &g, &m })
        s->setSelected (true);

    // The starting outputs of the Group and Master strips are not set here, so the check is
    // against a snapshot instead of fixed ids.
    const auto gBefore = selectedOutputIds (g);
    const auto mBefore = selectedOutputIds (m);
    // A Group strip takes a bus through toggleOutput(), as the cases above show, but a bus pick
    // spread from an Audio strip leaves it alone.
    onOutputPicked (Picks::contextOf (a), 7002);   // a bus: Audio only
    EXPECT_EQ (selectedOutputIds (a), (Ids { 1, 7002 }));
    EXPECT_EQ (selectedOutputIds (g), gBefore);
    EXPECT_EQ (selectedOutputIds (m), mBefore);

    onOutputPicked (Picks::contextOf (a), 12);     // hardware pair 3: every type
    EXPECT_EQ (selectedOutputIds (a), (Ids { 1, 7002, 12 }));
    EXPECT_EQ (selectedOutputIds (g).back(), 12);
    EXPECT_EQ (selectedOutputIds (m).back(), 12);

    // The second pick of 4 takes it out of the list again, and that must not ask for the Group
    // once more.
    onOutputPicked (Picks::contextOf (a), 4);      // Group 3: asked for once it is listed
    EXPECT_EQ (groupsNeeded, (Ids { 3 }));
    onOutputPicked (Picks::contextOf (a), 4);
    EXPECT_EQ (groupsNeeded, (Ids { 3 }));
}

//==============================================================================
TEST (RoutingPicksTest, InputPicksAddAndRemoveExtraInputsAndPromoteOnRemoval)
{
    Picks area;
    auto& s = area.add (Type::audio, 1);
    s.setInputId (17);

    // With None (17) as the main input the pick takes the main place; the next ones go into the
    // extra slots.
    s.pickInputSource (3);
    EXPECT_EQ (s.inputBox.getSelectedId(), 3);
    s.pickInputSource (10);
    s.pickInputSource (14);
    EXPECT_EQ (selectedInputIds (s), (Ids { 3, 10, 14 }));
    EXPECT_EQ ((int) s.inputBox.getProperties()["extraCount"], 2);

    s.pickInputSource (10);   // an extra input again: taken out
    EXPECT_EQ (selectedInputIds (s), (Ids { 3, 14 }));

    s.pickInputSource (3);    // the main input again: the first extra moves up
    EXPECT_EQ (selectedInputIds (s), (Ids { 14 }));

    // With the fifteen extra slots full a further input changes nothing.
    for (int n = 1; n <= 15; ++n)
        s.extraInputIds[(size_t) n - 1] = 5000 + 100 + n;
    // The list now holds 14 and then 5101 to 5115. A slot is free when it is 0, and none is, so 2
    // finds no place.
    const auto full = selectedInputIds (s);
    s.pickInputSource (2);
    EXPECT_EQ (selectedInputIds (s), full);

    // None clears every extra source and the mono flag.
    s.extraAppHashes[2] = 0x123;
    s.appMono = true;
    s.pickInputSource (17);
    // The application hash set above would add an entry here if it survived the pick.
    EXPECT_EQ (selectedInputIds (s), (Ids { 17 }));
    EXPECT_FALSE (s.appMono);
    EXPECT_FALSE (s.engineChannel.appMono.load());
}

TEST (RoutingPicksTest, InASelectionANewInputGoesThroughTheBoxAndTheCurrentOneToTheTargets)
{
    Picks area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);

    for (auto* s : { &a, &b, &c })
    {
        s->setInputId (9);
        s->setSelected (true);
    }

    int changes = 0;
    // Replaces the strip's own handler, so a change of the box is counted but not spread to b and
    // c.
    a.inputBox.onChange = [&changes] { ++changes; };
    a.extraInputIds[0] = 13;

    // 10 differs from the 9 in the box, so it goes in as a box change with one notification. The
    // extra input 13 is dropped: in a selection a new pick sets the input instead of adding to it.
    a.pickInputSource (10);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (a.inputBox.getSelectedId(), 10);
    EXPECT_EQ (a.extraInputIds[0], 0);
    EXPECT_EQ (b.inputBox.getSelectedId(), 9);   // the box's own handler spreads it

    // 10 is already the main input. For a single strip that would toggle it off; in a selection it
    // is written to the other selected strips.
    a.pickInputSource (10);
    EXPECT_EQ (b.inputBox.getSelectedId(), 10);
    EXPECT_EQ (c.inputBox.getSelectedId(), 10);

    // With Alt held the targets count up from the picked input: a keeps 10, b gets 11 and c gets
    // 12.
    setModifierProvider ([] { return juce::ModifierKeys (juce::ModifierKeys::altModifier); });
    a.pickInputSource (10);
    EXPECT_EQ (b.inputBox.getSelectedId(), 11);
    EXPECT_EQ (c.inputBox.getSelectedId(), 12);
    EXPECT_EQ (changes, 1);
}

TEST (RoutingPicksTest, TheSamplePadsAndThePlayerToggleAsInputsWithoutPromotingExtras)
{
    Picks area;
    auto& s = area.add (Type::audio, 1);
    s.setInputId (17);

    onInputPicked (Picks::contextOf (s), 9002);
    EXPECT_EQ (s.inputBox.getSelectedId(), 9002);
    onInputPicked (Picks::contextOf (s), 9001);   // a further source: a slot
    s.pickInputSource (3);
    EXPECT_EQ (selectedInputIds (s), (Ids { 9002, 9001, 3 }));

    // Taking out the main source here leaves None (17) in front and the extras in their slots,
    // while pickInputSource() on a hardware main input moves the first extra up.
    onInputPicked (Picks::contextOf (s), 9002);   // the Player was the main input
    EXPECT_EQ (s.inputBox.getSelectedId(), 17);
    EXPECT_EQ (selectedInputIds (s), (Ids { 17, 9001, 3 }));

    onInputPicked (Picks::contextOf (s), 9001);   // out of its slot
    EXPECT_EQ (selectedInputIds (s), (Ids { 17, 3 }));
}

TEST (RoutingPicksTest, TheInputWidthSwitchesBetweenAMonoChannelAndItsPair)
{
    Picks area;
    hardwareInputChannels() = 10;
    auto& s = area.add (Type::audio, 1);

    // Channel n goes to pair (n + 1) / 2, and pair p goes back to its first channel, 2p - 1. 1009
    // is channel 9, so it becomes pair 5, id 2005; 12 is pair 4, so it becomes channel 7; 3 lies
    // in pair 2, id 10. Pair 5 exists only with ten inputs.
    for (auto [from, to] : { std::pair { 1009, 2005 }, std::pair { 2005, 1009 }, std::pair { 12, 7 }, std::pair { 3, 10 } })
    {
        s.setInputId (from);
        s.toggleInputWidth();
        EXPECT_EQ (s.inputBox.getSelectedId(), to) << from;
    }

    // Without the other width in the list nothing changes; a bus has no width.
    hardwareInputChannels() = 9;
    // With nine inputs pair 5 would lack channel 10, so it is not in the list and channel 9 stays
    // mono.
    s.setInputId (1009);
    s.toggleInputWidth();
    EXPECT_EQ (s.inputBox.getSelectedId(), 1009);
    s.setInputId (13);
    s.toggleInputWidth();
    EXPECT_EQ (s.inputBox.getSelectedId(), 13);

    // An application input flips its mono flag, also in the engine record.
    s.setInputId (sourceIdForApplication (0x42));
    s.toggleInputWidth();
    EXPECT_TRUE (s.appMono);
    EXPECT_TRUE (s.engineChannel.appMono.load());
    EXPECT_TRUE (isMonoInput (s));
}

TEST (RoutingPicksTest, PickingTheCurrentSendTargetAgainClearsTheSend)
{
    Picks area;
    auto& s = area.add (Type::audio, 1);
    const auto context = Picks::contextOf (s, 1);

    onSendPicked (context, 3);
    EXPECT_EQ (s.sendBoxes[1].getSelectedId(), 3);
    EXPECT_EQ (selectedSendIds (1, s), (Ids { 3 }));
    // Send id 1 is the None row, so clearing a send means putting its box back to 1.
    onSendPicked (context, 3);
    EXPECT_EQ (s.sendBoxes[1].getSelectedId(), 1);
    onSendPicked (context, 10);
    onSendPicked (context, 1);
    EXPECT_EQ (s.sendBoxes[1].getSelectedId(), 1);
    // Unlike the output list, which is empty for None, the send list names its None row.
    EXPECT_EQ (selectedSendIds (1, s), (Ids { 1 }));
}

//==============================================================================
TEST (RoutingPickerMenusTest, TheInputPickerShowsNoneThenItsSectionsInSortedOrder)
{
    Picks area;
    LaunchRecorder launches;
    auto& s = area.add (Type::audio, 1);
    s.setInputId (17);

    const auto rows = inputPickerItems (s);
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows.front().id, 17);

    s.showInputMenu();
    ASSERT_EQ (launches.launches.size(), 1u);
    const auto& launch = launches.launches[0];
    EXPECT_EQ (launch.minimumWidth, 190);
    EXPECT_EQ (launch.area, s.inputBox.getScreenBounds());

    const auto& e = launch.entries;
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].id, 17);
    EXPECT_TRUE (e[0].component != nullptr);
    EXPECT_EQ (e[1].text, "Hardware");
    // Mono channels stand before the separator and pairs after it; the output picker has them the
    // other way round.
    EXPECT_EQ (idsOf (e[1].sub), (Ids { 1, 2, 3, 4, 5, 6, 7, 8, sep, 9, 10, 11, 12 }));
    EXPECT_EQ (e[2].text, "Bus");
    EXPECT_EQ (idsOf (e[2].sub), (Ids { 13, 14, 15, 16 }));
    EXPECT_EQ (e[3].text, "Internal");
    EXPECT_FALSE (e[3].ticked);
    EXPECT_EQ (idsOf (e[3].sub), (Ids { 9001, 9002 }));

    // Applications come last, and the section of the main input is ticked.
    appNameMap()[0x77] = { "k", "Browser", true };
    s.setInputId (9001);
    s.showInputMenu();
    const auto& ticked = launches.launches.back().entries;
    ASSERT_EQ (ticked.size(), 5u);
    // 9001 belongs to the Internal section, so the tick shows there.
    EXPECT_TRUE (ticked[3].ticked);
    EXPECT_EQ (ticked[4].text, "Application");
    EXPECT_EQ (idsOf (ticked[4].sub), (Ids { sourceIdForApplication (0x77) }));
    // The name map is not owned by this test, and a leftover entry would add an Application
    // section to other input menus.
    appNameMap().erase (0x77);
}

TEST (RoutingPickerMenusTest, TheOutputPickerSectionsFollowTheBoxAndAMasterGetsAFlatList)
{
    Picks area;
    LaunchRecorder launches;
    area.add (Type::group, 2);
    auto& s = area.add (Type::audio, 1);
    auto& m = area.add (Type::master, 1);
    s.setOutputId (1);

    s.showOutputMenu();
    const auto& e = launches.launches.back().entries;
    ASSERT_EQ (e.size(), 5u);
    EXPECT_EQ (e[0].id, 26);
    EXPECT_EQ (e[1].id, 1);
    EXPECT_EQ (e[2].text, "Group");
    // Only Group 2 exists, so its id 3 stands alone.
    EXPECT_EQ (idsOf (e[2].sub), (Ids { 3 }));
    EXPECT_EQ (e[3].text, "Bus");
    EXPECT_EQ (idsOf (e[3].sub), (Ids { 7001, 7002, 7003, 7004 }));
    EXPECT_EQ (e[4].text, "Hardware");
    EXPECT_EQ (idsOf (e[4].sub), (Ids { 10, 11, 12, 13, sep, 6, 7, 8, 9, 3005, 3006, 3007, 3008 }));

    // A Master strip is offered None and the hardware, without Groups or buses, so the rows need
    // no sections.
    m.showOutputMenu();
    EXPECT_EQ (idsOf (launches.launches.back().entries),
               (Ids { 26, 10, 11, 12, 13, sep, 6, 7, 8, 9, 3005, 3006, 3007, 3008 }));

    // A pick through the window ticks the new destination in the rows it shows next.
    auto window = launches.launches[0].window;
    // The first launch is the window of the Audio strip, whose list starts as { 1 }; the pick adds
    // pair 2 behind it.
    window->handleMenuResult (11);
    EXPECT_TRUE (window->isSelected (11));
    EXPECT_EQ (selectedOutputIds (s), (Ids { 1, 11 }));
}

TEST (RoutingPickerMenusTest, TheSendPickerKeepsTheBoxOrderAndASlotOutsideTheFourOpensNothing)
{
    Picks area;
    LaunchRecorder launches;
    auto& s = area.add (Type::audio, 1);

    // The slots run from 0 to 3, so 4 and -1 lie just outside the two ends.
    s.showSendMenu (4);
    s.showSendMenu (-1);
    EXPECT_TRUE (launches.launches.empty());

    s.showSendMenu (0);
    const auto& e = launches.launches.back().entries;
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[0].id, 1);
    EXPECT_EQ (e[1].text, "Bus");
    EXPECT_EQ (idsOf (e[1].sub), (Ids { 2, 3, 4, 5 }));
    EXPECT_EQ (e[2].text, "Hardware");
    EXPECT_EQ (idsOf (e[2].sub), (Ids { 10, 11, 8003, 8004 }));

    // Renamed ports show their live names in the open picker.
    setUserPortName (IoNames::bus, 2, "Reverb");
    // The row still carries the text "Bus 2"; the live name is found through id 3, as bus n has
    // send id n + 1.
    EXPECT_EQ (launches.launches.back().window->displayTextOf ({ "Bus 2", 3, true, false }), "Reverb");
}

//==============================================================================
TEST (RoutingPicksTest, AStoredMidiPortThatIsNotConnectedShowsMissingAndOneOfTheSameNameIsFound)
{
    Picks area;
    using Info = juce::MidiDeviceInfo;
    juce::Array<Info> devices { Info ("Keys", "id-keys-1"), Info ("Pads", "id-pads") };
    // The source reads the array by reference, so assigning to devices changes what the next
    // refresh finds.
    setStripMidiInputSource ([&devices] { return devices; });

    auto& s = area.add (Type::instrument, 1);
    // Row 1 is None, row 2 is the choice stored as "*", and the connected devices follow from row
    // 3. midiPortNames holds the stored value of row r at index r - 1.
    EXPECT_EQ (s.midiPortBox.getSelectedId(), 1);   // None

    s.midiPortName = "id-gone";
    s.refreshMidiInputBox();
    EXPECT_EQ (s.midiPortBox.getText(), "(missing device)");
    EXPECT_EQ (s.midiPortNames[s.midiPortBox.getSelectedId() - 1], "id-gone");
    EXPECT_EQ (s.midiPortName, "id-gone");

    s.midiPortName = "id-keys-1";
    s.refreshMidiInputBox();
    EXPECT_EQ (s.midiPortBox.getText(), "Keys");
    EXPECT_EQ (s.midiPortBox.getSelectedId(), 3);

    // The keyboard came back under a new identifier: the box offers it by its name.
    devices = { Info ("Pads", "id-pads"), Info ("Keys", "id-keys-2") };
    // No device has the identifier id-keys-1 any more and the order has changed too, so only the
    // name can lead to this row. The stored identifier is not rewritten.
    s.refreshMidiInputBox();
    EXPECT_EQ (s.midiPortBox.getText(), "Keys");
    EXPECT_EQ (s.midiPortName, "id-keys-1");

    s.midiPortName = "*";
    s.refreshMidiInputBox();
    EXPECT_EQ (s.midiPortBox.getSelectedId(), 2);
    // The source refers to the local array, which is destroyed before the strips in area, so it is
    // taken out while the array still exists.
    setStripMidiInputSource (nullptr);
}

TEST (RoutingPicksTest, TheFilterKnobsSpeakOffAtTheirEnds)
{
    EXPECT_EQ (lpfAccessibleText (19950.0), "off");
    // 20.5 still counts as the bottom end and 20.6 no longer does.
    EXPECT_EQ (hpfAccessibleText (20.5), "off");
    EXPECT_EQ (hpfAccessibleText (20.6), "20.6 hertz");
    EXPECT_EQ (lpfAccessibleText (1000.0), "1000 hertz");
    // Two decimals at most: 1234.567 is rounded to 1234.57, while 1000.0 is spoken without a
    // fraction.
    EXPECT_EQ (lpfAccessibleText (1234.567), "1234.57 hertz");
}

} // namespace
} // namespace ondrel::test
