/*
 * A ring of sequence-locked slots: push turns a record into 64-bit words, stores them between two
 * version changes and then raises the shared written count. copy starts from that count and reads
 * the slots through readWhole, which repeats tryRead until a copy is consistent. The sequence
 * number inside each record tells copy whether a slot still holds the record it expects.
 */
#include "engine/BlockHistory.h"

#include <thread>

namespace ondrel
{

BlockHistory::BlockHistory() noexcept
{
    const BlockRecord unused;
    std::uint64_t bits[numWords];
    std::memcpy (bits, &unused, sizeof (unused));

    // Versions stay at 0, which is even, so a slot that was never pushed to can be read at once.
    for (auto& slot : slots)
        for (size_t w = 0; w < numWords; ++w)
            slot.words[w].store (bits[w], std::memory_order_relaxed);
}

void BlockHistory::push (BlockRecord record) noexcept
{
    const auto n = written.load (std::memory_order_relaxed);
    record.sequence = (std::int32_t) (n + 1);

    std::uint64_t bits[numWords];
    std::memcpy (bits, &record, sizeof (record));

    auto& slot = slots[(size_t) (n % (std::uint32_t) size)];
    const auto v = slot.version.load (std::memory_order_relaxed);
    // The fence keeps the word stores below from becoming visible ahead of the odd version;
    // without it a reader could accept new words under the old even version.
    slot.version.store (v + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t w = 0; w < numWords; ++w)
        slot.words[w].store (bits[w], std::memory_order_relaxed);

    slot.version.store (v + 2, std::memory_order_release);
    written.store (n + 1, std::memory_order_release);
}

bool BlockHistory::tryRead (const Slot& slot, BlockRecord& out) const noexcept
{
    const auto before = slot.version.load (std::memory_order_acquire);

    if ((before & 1u) != 0)
        return false;

    std::uint64_t bits[numWords];

    for (size_t w = 0; w < numWords; ++w)
        bits[w] = slot.words[w].load (std::memory_order_relaxed);

    std::atomic_thread_fence (std::memory_order_acquire);

    if (slot.version.load (std::memory_order_relaxed) != before)
        return false;

    std::memcpy (&out, bits, sizeof (out));
    return true;
}

BlockRecord BlockHistory::operator[] (size_t i) const noexcept
{
    BlockRecord r;
    readWhole (slots[i % (size_t) size], r);
    return r;
}

void BlockHistory::readWhole (const Slot& slot, BlockRecord& out) const noexcept
{
    // The writer is inside a slot for a few dozen instructions.
    for (int tries = 0; ! tryRead (slot, out); ++tries)
        if (tries > 64)
            std::this_thread::yield();
}

std::vector<BlockRecord> BlockHistory::copy() const
{
    // With n = 130, first is 2 and k runs from 2 to 129: slot 2 must hold sequence 3, and slot 1,
    // reached last, sequence 130.
    const auto n = written.load (std::memory_order_acquire);
    const auto first = n > (std::uint32_t) size ? n - (std::uint32_t) size : 0u;

    std::vector<BlockRecord> records;
    records.reserve (n - first);

    for (auto k = first; k < n; ++k)
    {
        const auto& slot = slots[(size_t) (k % (std::uint32_t) size)];
        BlockRecord r;
        readWhole (slot, r);

        // A newer record took the slot since the count was read: the old one is gone.
        if ((std::uint32_t) r.sequence == k + 1)
            records.push_back (r);
    }

    return records;
}

} // namespace ondrel
