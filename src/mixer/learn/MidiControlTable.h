#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    The table that MIDI learn and learned MIDI controls share: 256 slots (0..127 control
    change numbers, 128 + n note n; MIDI channels are not told apart), each with the
    latest value and a count of the events recorded for it, then the slot of the latest
    event and the count of all events. Counts only grow and wrap as 32-bit integers.

    MIDI input threads write it through recordLearnMidi, several at once, without a
    lock; the message thread reads it element by element. A reader that sees a new count
    of a slot also sees a value at least as new.
*/
struct MidiControlState
{
    static constexpr int numSlots = 256;
    static constexpr int countBase = 256;
    static constexpr int lastSlotIndex = 512;
    static constexpr int totalIndex = 513;

    std::array<std::atomic<std::int32_t>, 514> cells;

    MidiControlState() noexcept;

    std::int32_t value (int slot) const noexcept    { return cells[(size_t) slot].load(); }
    std::int32_t count (int slot) const noexcept    { return cells[(size_t) (countBase + slot)].load(); }
    /** The slot of the most recent event; -1 before the first. */
    std::int32_t lastSlot() const noexcept          { return cells[lastSlotIndex].load(); }
    std::int32_t total() const noexcept             { return cells[totalIndex].load(); }

    using SlotArray = std::array<std::int32_t, numSlots>;

    /** Reads every count, then the value of each slot whose count differs from
        `lastCounts` (the others keep `lastValues`), into `counts` and `values`; returns
        how many slots changed. Events that arrive meanwhile are seen at the next call. */
    int readChanges (const SlotArray& lastCounts, const SlotArray& lastValues, SlotArray& counts, SlotArray& values) const noexcept;

    /** Every count and value as they are now. */
    void readAll (SlotArray& counts, SlotArray& values) const noexcept;
};

/** The process-wide table, made on first use and kept until the program ends. */
MidiControlState& midiControlState() noexcept;

/** The table slot and value of a message: a control change gives its controller and
    value, a note-on with a velocity its note + 128 and the velocity, a note-off (or a
    note-on at velocity 0) its note + 128 and 0. False for every other message. */
bool learnSlotOf (const juce::MidiMessage& message, int& slot, int& value) noexcept;

/** Records one message into the table: value, then count, then last slot, then total,
    as four atomic operations. No lock, no allocation. MIDI input threads. */
void recordLearnMidi (const juce::MidiMessage& message) noexcept;

} // namespace ondrel
