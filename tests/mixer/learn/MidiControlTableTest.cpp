/*
 * Tests the process-wide table that recordLearnMidi fills with controller and note events, and the
 * two maps that tie learned paths to MIDI slots and to keys. Each table test takes its starting
 * state first and compares against it, because counts from earlier tests are still there. The map
 * tests go through the JSON text form in both directions, and their fixture empties the shared
 * maps after each test.
 */
#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The table is process-wide and never cleared: every check reads differences. */
struct TableMark
{
    // The member initialisers run before this body, so table is already bound and the zeroed
    // arrays are overwritten with the current state.
    TableMark() { table.readAll (counts, values); total = table.total(); }

    int countDelta (int slot) const { return table.count (slot) - counts[(size_t) slot]; }
    int totalDelta() const { return table.total() - total; }

    MidiControlState& table = midiControlState();
    MidiControlState::SlotArray counts {}, values {};
    std::int32_t total = 0;
};

TEST (MidiControlTable, NotesAndControllersLandInTheirSlotsWhateverTheChannel)
{
    TableMark mark;
    recordLearnMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Controllers take slots 0 to 127 and notes follow, so note 60 is slot 128 + 60 = 188.
    EXPECT_EQ (mark.table.value (188), 100);
    EXPECT_EQ (mark.table.lastSlot(), 188);
    recordLearnMidi (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64));
    EXPECT_EQ (mark.table.value (188), 0);
    // The note-off counts as an event of the same slot, so one played note adds 2.
    EXPECT_EQ (mark.countDelta (188), 2);

    recordLearnMidi (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 90));
    recordLearnMidi (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 0));   // a note-on at velocity 0 ends the note
    EXPECT_EQ (mark.table.value (189), 0);
    EXPECT_EQ (mark.countDelta (189), 2);

    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 7, 33));
    recordLearnMidi (juce::MidiMessage::controllerEvent (10, 7, 99));
    EXPECT_EQ (mark.table.value (7), 99);
    EXPECT_EQ (mark.countDelta (7), 2);
    EXPECT_EQ (mark.table.lastSlot(), 7);

    // Everything else is ignored.
    recordLearnMidi (juce::MidiMessage::pitchWheel (1, 5000));
    recordLearnMidi (juce::MidiMessage::programChange (1, 7));
    recordLearnMidi (juce::MidiMessage::midiClock());
    recordLearnMidi (juce::MidiMessage::aftertouchChange (1, 60, 20));
    // Slots 188, 189 and 7 got two events each, which makes 6; the four messages above add nothing
    // and leave the last slot at 7.
    EXPECT_EQ (mark.totalDelta(), 6);
    EXPECT_EQ (mark.table.lastSlot(), 7);
}

TEST (MidiControlTable, ReadChangesReportsOnlyTheSlotsThatMovedWithTheirLatestValue)
{
    TableMark mark;
    MidiControlState::SlotArray counts {}, values {};
    EXPECT_EQ (mark.table.readChanges (mark.counts, mark.values, counts, values), 0);

    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 20, 1));
    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 20, 2));
    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 21, 9));
    // The result counts slots, not events: three events moved slots 20 and 21, so it is 2, while
    // the count of slot 20 still rises by 2.
    EXPECT_EQ (mark.table.readChanges (mark.counts, mark.values, counts, values), 2);
    EXPECT_EQ (values[20], 2);
    EXPECT_EQ (values[21], 9);
    EXPECT_EQ (counts[20] - mark.counts[20], 2);
    // Slots without events must come back with the value from the mark, not with the zero that the
    // output array started from.
    for (int i : { 0, 22, 188 })
        EXPECT_EQ (values[(size_t) i], mark.values[(size_t) i]);
}

TEST (MidiControlTable, CountsWrapAsThirtyTwoBitIntegers)
{
    // Writes the count of slot 119 directly, since reaching the limit by sending events would take
    // about two billion of them.
    auto& cell = midiControlState().cells[MidiControlState::countBase + 119];
    const auto before = cell.load();
    cell.store (std::numeric_limits<std::int32_t>::max());
    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 119, 1));
    // One event past 2147483647 gives -2147483648, so a later count can be the smaller number.
    // Readers have to look for a difference, not for a larger count.
    EXPECT_EQ (cell.load(), std::numeric_limits<std::int32_t>::min());
    cell.store (before);
}

//==============================================================================
class LearnedMapsTest : public ::testing::Test
{
protected:
    // Both maps and the dirty flag outlive a test, so entries left here would show up in the next
    // one.
    void TearDown() override
    {
        learnedMidiSlots().clear();
        learnedKeys().clear();
        learnMapsDirty() = false;
    }
};

TEST_F (LearnedMapsTest, StoredCcMapsAreReadLeniently)
{
    // "2:0" has no control part and becomes "2:0/fader", 300 and -4 are clamped to 255 and 0, and
    // 3.7 is cut to 3. The string "12" and the boolean are dropped.
    readFaderCcMap ("{\"2:0\": 7, \"0:1/pan\": 300, \"0:1/gain\": -4, \"0:1/mute\": \"12\", \"0:2/fader\": 3.7, \"0:3/solo\": true}");
    EXPECT_EQ (learnedMidiSlots(),
               (std::map<juce::String, int> { { "2:0/fader", 7 }, { "0:1/pan", 255 }, { "0:1/gain", 0 }, { "0:2/fader", 3 } }));
    EXPECT_FALSE (learnMapsDirty().load());

    for (const char* bad : { "", "[1, 2]", "not json", "7" })
    {
        // The entry put in first proves that unusable text empties the map instead of leaving the
        // old content.
        learnedMidiSlots()["x/fader"] = 1;
        readFaderCcMap (bad);
        EXPECT_TRUE (learnedMidiSlots().empty()) << bad;
    }

    // An empty key text binds nothing, so its path gets no entry.
    readFaderKeyMap ("{\"app/scene1\": \"1\", \"0:1/fader\": \"\", \"0:1/mute\": \"ctrl + M\"}");
    EXPECT_EQ (learnedKeys(), (std::map<juce::String, juce::String> { { "app/scene1", "1" }, { "0:1/mute", "ctrl + M" } }));
}

TEST_F (LearnedMapsTest, MapsAreWrittenAsOneLineJson)
{
    EXPECT_EQ (writeFaderCcMap(), "{}");
    learnedMidiSlots()["0:3/fader"] = 7;
    EXPECT_EQ (writeFaderCcMap(), "{\"0:3/fader\": 7}");
    learnedMidiSlots()["0:1/mute"] = 188;
    // The map is ordered by path, so 0:1 is written before 0:3 although it was added later.
    EXPECT_EQ (writeFaderCcMap(), "{\"0:1/mute\": 188, \"0:3/fader\": 7}");

    learnedKeys()["0:1/mute"] = "ctrl + M";
    learnedKeys()["app/scene2"] = "\"";
    EXPECT_EQ (writeFaderKeyMap(), "{\"0:1/mute\": \"ctrl + M\", \"app/scene2\": \"\\\"\"}");

    // What is written reads back the same.
    const auto keys = learnedKeys();
    readFaderKeyMap (writeFaderKeyMap());
    EXPECT_EQ (learnedKeys(), keys);
}

} // namespace
