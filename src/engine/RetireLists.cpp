/*
 * Takes removed objects out of use and deletes them later, letting effects ring out first. An
 * effect given to retireSoon waits in the soon lists, is moved by processBlock to the tail list,
 * plays on with silent input, and goes through the done list and collect to the retire list, where
 * deleteDue destroys it. The soon and done lists are shared under retireLock, which processBlock
 * only tries and never waits for. The tail list is used by processBlock without the lock. The
 * retire list has no lock either, so retire, retireSoon, collect and deleteDue must not overlap.
 */
#include "engine/RetireLists.h"

#include "effects/framework/InsertEffect.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ondrel
{

namespace
{

constexpr int writerQuickTries = 21;

} // namespace

//==============================================================================
RetireLists::RetireLists()
{
    // With the full capacity reserved, the size checks before each push_back keep these lists from
    // allocating, also inside processBlock.
    soonEffects.reserve (maxSoon);
    soonGains.reserve (maxSoon);
    soonGenerations.reserve (maxSoon);
    soonBlocks.reserve (maxSoon);
    tailList.reserve (maxTails);
    doneList.reserve (maxDone);
}

RetireLists::~RetireLists() = default;

// Waits until the lock is free, yielding after the quick tries, so it does not belong in
// processBlock.
void RetireLists::lockForWriting() noexcept
{
    for (int i = 0; i < writerQuickTries; ++i)
        if (tryLock())
            return;

    while (! tryLock())
        std::this_thread::yield();
}

bool RetireLists::tryLock() noexcept
{
    std::int32_t expected = 0;
    // The acquire pairs with the release in unlock, so a new holder sees all list changes of the
    // previous one.
    return retireLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void RetireLists::unlock() noexcept
{
    retireLock.store (0, std::memory_order_release);
}

//==============================================================================
void RetireLists::retire (RetiredObject object, std::uint32_t nowMs, std::uint64_t callbackCount)
{
    if (object.isEmpty())
        return;

    retireList.push_back ({ std::move (object), nowMs, callbackCount });
}

void RetireLists::retireSoon (std::unique_ptr<InsertEffect> effect, float gain, std::uint32_t nowMs,
                              std::uint64_t callbackCount, int preparedBlock)
{
    if (effect == nullptr)
        return;

    lockForWriting();

    // With no room left the effect skips its tail and goes straight to delayed deletion. The lock
    // is released first because retire may allocate.
    if ((int) soonEffects.size() >= maxSoon)
    {
        unlock();
        retire (RetiredObject (std::move (effect)), nowMs, callbackCount);
        return;
    }

    // The four lists run in parallel: index i describes the same effect in each, so they must
    // grow, shrink and move together.
    soonEffects.push_back (std::move (effect));
    soonGains.push_back (gain);
    soonGenerations.push_back (callbackCount);
    soonBlocks.push_back (preparedBlock);
    unlock();
}

void RetireLists::collect (std::uint32_t nowMs, std::uint64_t callbackCount)
{
    std::vector<std::unique_ptr<InsertEffect>> toRetire;
    toRetire.reserve ((size_t) (maxDone + maxSoon));   // nothing allocates while the lock is held

    lockForWriting();

    for (auto& effect : doneList)
        toRetire.push_back (std::move (effect));

    doneList.clear();

    // Keeps at most maxTails waiting effects and takes the excess from the back, so the latest
    // arrivals lose their tails.
    while ((int) soonEffects.size() > maxTails)
    {
        toRetire.push_back (std::move (soonEffects.back()));
        soonEffects.pop_back();
        soonGains.pop_back();
        soonGenerations.pop_back();
        soonBlocks.pop_back();
    }

    unlock();

    for (auto& effect : toRetire)
        retire (RetiredObject (std::move (effect)), nowMs, callbackCount);
}

int RetireLists::deleteDue (std::uint32_t nowMs, std::uint64_t callbackCount)
{
    if (retireList.empty())
        return 0;

    // The millisecond counter wraps around: ages are unsigned differences.
    auto isDue = [&] (const RetireEntry& e)
    {
        // An entry of time 4294967000 seen at 200 is 496 ms old, although the counter has wrapped.
        // Both the age and the number of callbacks must be reached.
        return (std::uint32_t) (nowMs - e.time) >= minAgeMs && callbackCount - e.generation >= minCallbacks;
    };

    // The due entries leave the list before any of them is destroyed, so a destructor
    // that retires further objects finds the list whole.
    std::vector<RetireEntry> kept, due;
    kept.reserve (retireList.size());

    for (auto& entry : retireList)
        (isDue (entry) ? due : kept).push_back (std::move (entry));

    retireList.swap (kept);
    kept.clear();

    const auto deleted = (int) due.size();
    // The objects are destroyed here, after the count was taken.
    due.clear();
    return deleted;
}

int RetireLists::numWaiting()
{
    lockForWriting();
    const auto n = (int) soonEffects.size();
    unlock();
    return n;
}

int RetireLists::numDone()
{
    lockForWriting();
    const auto n = (int) doneList.size();
    unlock();
    return n;
}

//==============================================================================
void RetireLists::processBlock (EngineBuffer& scratch, float* const* outputs, int numOutputs, int n,
                                double sampleRate, std::uint64_t callbackCount) noexcept
{
    // When another thread holds the lock, the waiting effects stay where they are and the next
    // block tries again.
    if (tryLock())
    {
        size_t kept = 0;

        for (size_t i = 0; i < soonEffects.size(); ++i)
        {
            // An effect also stays while the tail list is full. Those that stay are moved down to
            // close the gaps, which keeps their order.
            const bool stays = callbackCount < soonGenerations[i] + soonCallbacks
                               || (int) tailList.size() >= maxTails;

            if (stays)
            {
                if (kept != i)
                {
                    soonEffects[kept] = std::move (soonEffects[i]);
                    soonGains[kept] = soonGains[i];
                    soonGenerations[kept] = soonGenerations[i];
                    soonBlocks[kept] = soonBlocks[i];
                }

                ++kept;
            }
            else
            {
                TailEntry entry;
                entry.effect = std::move (soonEffects[i]);
                entry.gain = soonGains[i];
                entry.preparedBlock = soonBlocks[i];
                tailList.push_back (std::move (entry));
            }
        }

        // Shrinking never reallocates.
        soonEffects.resize (kept);
        soonGains.resize (kept);
        soonGenerations.resize (kept);
        soonBlocks.resize (kept);
        unlock();
    }

    if (tailList.empty() || n <= 0)
        return;

    if (scratch.numChannels() < 2 || scratch.numSamples() < n)
        scratch.setSize (2, (n + 3) / 4 * 4);   // only when a longer block than ever arrives

    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto d = std::max (n, 1);
    // Limits of 20 seconds in total and half a second of silence, in blocks: at 48000 Hz and 480
    // samples they are 2000 and 50.
    const auto maxBlocks = (std::int32_t) (rate * 20.0 / d);
    const auto maxSilent = (std::int32_t) (rate * 0.5 / d);
    auto* left = scratch.channel (0);
    auto* right = scratch.channel (1);

    // Runs backwards so that erasing entry i does not shift the entries still to be visited.
    for (auto i = (int) tailList.size() - 1; i >= 0; --i)
    {
        auto& tail = tailList[(size_t) i];

        // A device start since the retirement may have made the blocks longer than the
        // effect was prepared for; processing such a block could overrun its buffers.
        if (n > tail.preparedBlock)
            tail.ended = true;

        if (! tail.ended)
        {
            scratch.zeroChannel (0, n);
            scratch.zeroChannel (1, n);
            scratch.clear = false;
            tail.effect->process (left, right, n);

            float peak = 0.0f;
            bool finite = true;

            for (int s = 0; s < n; ++s)
            {
                if (! std::isfinite (left[s]) || ! std::isfinite (right[s]))
                {
                    finite = false;
                    break;
                }

                peak = std::max (peak, std::max (std::abs (left[s]), std::abs (right[s])));
            }

            // The whole block is checked before anything is mixed, so one bad sample keeps all of
            // it out of the outputs.
            if (finite)
            {
                for (int c = 0; c < numOutputs; ++c)
                {
                    if (auto* out = outputs[c])
                    {
                        // Even outputs take the left channel and odd ones the right, so output
                        // index 3 gets right.
                        const auto* from = (c % 2 == 0) ? left : right;

                        for (int s = 0; s < n; ++s)
                            out[s] += from[s] * tail.gain;
                    }
                }

                ++tail.blocks;
                // Counts silent blocks in a row, measured before the gain; one louder block starts
                // the count again.
                tail.silentBlocks = peak < silenceThreshold ? tail.silentBlocks + 1 : 0;
            }
            else
            {
                // A broken tail adds nothing and ends now.
                scratch.zeroChannel (0, n);
                scratch.zeroChannel (1, n);
                tail.ended = true;
            }
        }

        // The effect is handed over, not destroyed here. If the lock is taken or the done list is
        // full, the entry stays and is tried again next block.
        if (tail.ended || tail.blocks > maxBlocks || tail.silentBlocks > maxSilent)
        {
            if (tryLock())
            {
                if ((int) doneList.size() < maxDone)
                {
                    doneList.push_back (std::move (tail.effect));
                    tailList.erase (tailList.begin() + i);
                }

                unlock();
            }
        }
    }
}

} // namespace ondrel
