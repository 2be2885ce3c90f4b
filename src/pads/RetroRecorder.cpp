#include "pads/RetroRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace ondrel
{

namespace
{
    // A ring stays alive this long after it was replaced, for readers that still hold it.
    constexpr std::uint32_t retiredRingLifeMs = 3000;
    // How often the message thread looks for replaced rings that are old enough.
    constexpr int ringReaperIntervalMs = 250;

    bool onMessageThreadOrWithoutOne()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm == nullptr || mm->isThisTheMessageThread();
    }

    /** Copies frames first .. first + n - 1 of the ring's stream to l and r, in order
        across the ring's end. */
    void copyRingFrames (const RetroRecorder::Ring& rg, std::int64_t first, int n, float* l, float* r) noexcept
    {
        const auto len = (std::int64_t) rg.length;
        auto pos = (std::int64_t) (first % len);
        int done = 0;

        while (done < n)
        {
            const int chunk = (int) std::min<std::int64_t> (n - done, len - pos);
            std::memcpy (l + done, rg.left + pos, (size_t) chunk * sizeof (float));
            std::memcpy (r + done, rg.right + pos, (size_t) chunk * sizeof (float));
            done += chunk;
            pos = 0;
        }
    }
}

// calloc: a ring of minutes is large, and zero pages cost nothing until written.
RetroRecorder::Ring::Ring (std::int32_t lengthInFrames, double sampleRateOfRing)
    : storage (static_cast<float*> (std::calloc ((size_t) std::max<std::int32_t> (lengthInFrames, 1) * 2, sizeof (float)))),
      sampleRate (sampleRateOfRing),
      length (std::max<std::int32_t> (lengthInFrames, 1)),
      left (storage),
      right (storage != nullptr ? storage + length : nullptr)
{
    if (storage == nullptr)
        throw std::bad_alloc();
}

RetroRecorder::Ring::~Ring()
{
    std::free (storage);
}

RetroRecorder::RetroRecorder (Clock& c) : clock (c), self (std::make_shared<RetroRecorder*> (this)) {}

RetroRecorder::~RetroRecorder()
{
    reaper.stopTimer();
    self.reset();   // a ring still posted to the message thread is freed by its message
    delete ring.exchange (nullptr);
}

//==============================================================================
void RetroRecorder::write (const float* l, const float* r, int n) noexcept
{
    auto* rg = ring.load (std::memory_order_acquire);

    if (rg == nullptr || l == nullptr || n <= 0)
        return;

    if (r == nullptr)
        r = l;

    const auto len = (std::int64_t) rg->length;
    const auto w = rg->writeCounter.load (std::memory_order_relaxed);
    auto pos = (std::int64_t) (w % len);
    int done = 0;

    while (done < n)
    {
        const int chunk = (int) std::min<std::int64_t> (n - done, len - pos);
        std::memcpy (rg->left + pos, l + done, (size_t) chunk * sizeof (float));
        std::memcpy (rg->right + pos, r + done, (size_t) chunk * sizeof (float));
        done += chunk;
        pos = 0;
    }

    rg->writeCounter.store (w + n, std::memory_order_release);
}

std::int64_t RetroRecorder::writtenFrames() const noexcept
{
    const auto* rg = ring.load (std::memory_order_acquire);
    return rg != nullptr ? rg->writeCounter.load (std::memory_order_acquire) : 0;
}

//==============================================================================
RetroRecorder::Ring* RetroRecorder::makeRing()
{
    const auto r = rate.load();

    if (! enabled.load() || ! (r > 1000.0))
    {
        allocationFailed.store (false);
        return nullptr;
    }

    try
    {
        const auto frames = std::ceil (r * secondsKept);
        if (frames > (double) std::numeric_limits<std::int32_t>::max())
            throw std::bad_alloc();

        auto* fresh = new Ring ((std::int32_t) frames, r);
        allocationFailed.store (false);
        return fresh;
    }
    catch (const std::bad_alloc&)
    {
        allocationFailed.store (true);
        return nullptr;
    }
}

void RetroRecorder::rebuild()
{
    // The message thread (a switch or a new source) and the device thread (a start) may
    // rebuild at the same time; each retires the ring its own exchange took out. A ring
    // made for a state that changed meanwhile is made again.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        auto* fresh = makeRing();
        retire (ring.exchange (fresh, std::memory_order_acq_rel));

        const bool wanted = enabled.load() && rate.load() > 1000.0;
        const bool stale = fresh != nullptr ? (! wanted || fresh->sampleRate != rate.load()) : (wanted && ! allocationFailed.load());
        if (! stale)
            break;
    }
}

void RetroRecorder::setSampleRate (double newRate)
{
    const bool wanted = enabled.load() && newRate > 1000.0;
    const bool there = ring.load() != nullptr;

    if (rate.exchange (newRate) != newRate || wanted != there)
        rebuild();
}

void RetroRecorder::retire (Ring* old)
{
    if (old == nullptr)
        return;

    std::unique_ptr<Ring> owned (old);

    if (onMessageThreadOrWithoutOne())
    {
        keepRetired (std::move (owned));
        return;
    }

    // Rings change owner only on the message thread: the message takes the ring there,
    // or frees it when the recorder is gone.
    auto parcel = std::make_shared<std::unique_ptr<Ring>> (std::move (owned));
    juce::MessageManager::callAsync ([weak = std::weak_ptr<RetroRecorder*> (self), parcel]
                                     {
                                         if (auto recorder = weak.lock())
                                             (*recorder)->keepRetired (std::move (*parcel));
                                     });
}

void RetroRecorder::keepRetired (std::unique_ptr<Ring> old)
{
    freeRetiredRings (false);
    retired.push_back ({ std::move (old), clock.millisecondCounter() });

    // Without a message loop the old ring waits for the next rebuild or the destructor.
    if (! reaper.isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        reaper.startTimer (ringReaperIntervalMs);
}

void RetroRecorder::Reaper::timerCallback()
{
    owner.freeOldRings();
}

void RetroRecorder::freeOldRings()
{
    freeRetiredRings (false);

    if (retired.empty())
        reaper.stopTimer();
}

void RetroRecorder::freeRetiredRings (bool all)
{
    const auto now = clock.millisecondCounter();
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [&] (const Retired& r) { return all || now - r.since >= retiredRingLifeMs; }),
                   retired.end());
}

void RetroRecorder::setEnabled (bool on)
{
    if (enabled.exchange (on) != on)
        rebuild();
}

void RetroRecorder::setSource (int code)
{
    if (source.exchange (code) != code)
        rebuild();
}

//==============================================================================
int RetroRecorder::readFrom (std::int64_t& readPosition, juce::AudioBuffer<float>& destination, bool& gap) const
{
    gap = false;
    const auto* rg = ring.load (std::memory_order_acquire);

    if (rg == nullptr || destination.getNumChannels() < 2)
        return 0;

    const auto capacity = (std::int64_t) rg->length;
    const auto w = rg->writeCounter.load (std::memory_order_acquire);

    if (readPosition > w)
    {
        readPosition = w;
        gap = true;
        return 0;
    }

    const auto oldest = w - (capacity - (std::int64_t) std::floor (rg->sampleRate / 2.0));
    if (readPosition < oldest)
    {
        readPosition = oldest;
        gap = true;
    }

    const auto n = (int) std::min<std::int64_t> (destination.getNumSamples(), w - readPosition);
    if (n > 0)
        copyRingFrames (*rg, readPosition, n, destination.getWritePointer (0), destination.getWritePointer (1));

    // Anything the writer published after the copy may have overwritten its oldest frames.
    std::atomic_thread_fence (std::memory_order_acquire);
    const auto after = rg->writeCounter.load (std::memory_order_acquire);
    if (after - readPosition > capacity - (std::int64_t) std::floor (rg->sampleRate / 4.0))
        gap = true;

    readPosition += std::max (n, 0);
    return std::max (n, 0);
}

std::shared_ptr<RetroRecorder::Take> RetroRecorder::snapshot (double seconds) const
{
    auto take = std::make_shared<Take>();
    const auto* rg = ring.load (std::memory_order_acquire);

    if (rg == nullptr || ! (seconds > 0.0))
        return take;

    const auto sr = rg->sampleRate;
    const auto w = rg->writeCounter.load (std::memory_order_acquire);
    const auto wanted = (std::int64_t) std::floor (std::min (seconds, snapshotSecondsLimit) * sr);
    const auto limit = (std::int64_t) std::floor (sr * snapshotSecondsLimit);
    const auto n = (int) std::min ({ wanted, limit, w });

    if (n <= 0)
        return take;

    try
    {
        take->buffer.setSize (2, n);
    }
    catch (const std::bad_alloc&)
    {
        return std::make_shared<Take>();
    }

    take->sampleRate = sr;
    const auto start = w - n;
    copyRingFrames (*rg, start, n, take->buffer.getWritePointer (0), take->buffer.getWritePointer (1));

    // The writer went on while the frames were copied: those it may have reached from
    // the other side of the ring are dropped.
    std::atomic_thread_fence (std::memory_order_acquire);
    const auto after = rg->writeCounter.load (std::memory_order_acquire);
    const auto safeSpan = (std::int64_t) rg->length - (std::int64_t) std::floor (sr / 2.0);

    if (after - start > safeSpan)
    {
        const auto drop = (int) std::min<std::int64_t> (after - start - safeSpan, n);
        const auto keep = n - drop;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = take->buffer.getWritePointer (ch);
            std::memmove (data, data + drop, (size_t) keep * sizeof (float));
        }

        take->buffer.setSize (2, keep, true, false, true);
    }

    return take;
}

} // namespace ondrel
