/*
 * Passes MIDI events from input threads to a reader without a lock. recordLearnMidi turns a
 * message into a slot and value and stores them in a fixed order; readers compare counts with
 * their previous ones, so a repeated equal value still shows as an event.
 */
#include "mixer/learn/MidiControlTable.h"

namespace ondrel
{

MidiControlState::MidiControlState() noexcept
{
    for (auto& cell : cells)
        cell.store (0);

    // Slot 0 is a real controller, so "no event yet" needs -1.
    cells[lastSlotIndex].store (-1);
}

int MidiControlState::readChanges (const SlotArray& lastCounts, const SlotArray& lastValues, SlotArray& counts,
                                   SlotArray& values) const noexcept
{
    int changed = 0;
    for (int i = 0; i < numSlots; ++i)
    {
        counts[(size_t) i] = count (i);
        // Tests for a difference rather than growth, so a count that wraps still registers.
        changed += counts[(size_t) i] != lastCounts[(size_t) i] ? 1 : 0;
    }

    // Values after counts: each value read is at least as new as its count.
    for (int i = 0; i < numSlots && changed > 0; ++i)
        values[(size_t) i] = counts[(size_t) i] != lastCounts[(size_t) i] ? value (i) : lastValues[(size_t) i];

    // On 0 the second loop did not run and values was left unwritten.
    return changed;
}

void MidiControlState::readAll (SlotArray& counts, SlotArray& values) const noexcept
{
    for (int i = 0; i < numSlots; ++i)
        counts[(size_t) i] = count (i);
    for (int i = 0; i < numSlots; ++i)
        values[(size_t) i] = value (i);
}

MidiControlState& midiControlState() noexcept
{
    static MidiControlState state;
    return state;
}

bool learnSlotOf (const juce::MidiMessage& message, int& slot, int& value) noexcept
{
    // Guards the reads of data[1] and data[2] below.
    if (message.getRawDataSize() < 3)
        return false;

    const auto* data = message.getRawData();
    // Drops the channel: bytes 0x95, 60, 100 give slot 188 and value 100.
    const int status = data[0] & 0xf0;
    const int first = data[1] & 0x7f;
    const int second = data[2] & 0x7f;

    switch (status)
    {
        case 0xb0: slot = first; value = second; return true;
        case 0x90: slot = 128 + first; value = second; return true;
        case 0x80: slot = 128 + first; value = 0; return true;
        default:   return false;
    }
}

void recordLearnMidi (const juce::MidiMessage& message) noexcept
{
    int slot = 0, value = 0;
    if (! learnSlotOf (message, slot, value))
        return;

    // Value before count: a reader that sees the new count also sees this value.
    auto& table = midiControlState();
    table.cells[(size_t) slot].store (value);
    table.cells[(size_t) (MidiControlState::countBase + slot)].fetch_add (1);
    // Stored before the total, so a reader that sees the new total finds a last slot at least as
    // new.
    table.cells[MidiControlState::lastSlotIndex].store (slot);
    table.cells[MidiControlState::totalIndex].fetch_add (1);
}

} // namespace ondrel
