#pragma once

#include "engine/BlockRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The last `size` block records, written by one thread (the audio thread) and copied
    by any other without a lock and without tearing.

    Each slot carries a version that is odd while its record is being written; a reader
    copies the record's words and keeps the copy only when the version was even and the
    same before and after. Every word is an atomic, so a copy that races a write is
    thrown away rather than read half old, half new.
*/
class BlockHistory
{
public:
    static constexpr int size = 128;

    /** Every slot holds a default record until it is first written. */
    BlockHistory() noexcept;

    /** Stores the record with the next sequence number (1, 2, ...). One writer thread. */
    void push (BlockRecord record) noexcept;

    /** The records kept, oldest first, each whole. A record the writer replaces while it
        is being copied is left out. Any thread but the writer's. */
    std::vector<BlockRecord> copy() const;

    /** Records pushed so far. Any thread. */
    std::int32_t count() const noexcept { return (std::int32_t) written.load (std::memory_order_acquire); }

    /** The record in ring slot i (0 .. size - 1; record n lives in slot (n - 1) % size),
        copied whole. Any thread but the writer's. */
    BlockRecord operator[] (size_t i) const noexcept;

private:
    static_assert (std::is_trivially_copyable_v<BlockRecord>);
    static_assert (sizeof (BlockRecord) % sizeof (std::uint64_t) == 0);
    static constexpr size_t numWords = sizeof (BlockRecord) / sizeof (std::uint64_t);

    struct Slot
    {
        std::atomic<std::uint32_t> version { 0 };
        std::array<std::atomic<std::uint64_t>, numWords> words {};
    };

    /** Copies the slot's record into out; false while the writer is inside the slot or
        replaced it during the copy. */
    bool tryRead (const Slot& slot, BlockRecord& out) const noexcept;
    /** tryRead until it succeeds. */
    void readWhole (const Slot& slot, BlockRecord& out) const noexcept;

    std::array<Slot, size> slots;
    std::atomic<std::uint32_t> written { 0 };
};

} // namespace ondrel
