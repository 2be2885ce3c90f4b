#include "pads/RetroRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ondrel
{

namespace
{
    // A ring stays alive this long after it was replaced, for readers that still hold it.
    constexpr std::uint32_t retiredRingLifeMs = 3000;
    // How often the message thread looks for replaced rings that are old enough.
    constexpr int reaperIntervalMs = 250;
}

// calloc: a ring of minutes is large, and zero pages cost nothing until written.
RetroRecorder::Ring::Ring (std::int32_t lengthInFrames)
    : storage (static_cast<float*> (std::calloc ((size_t) std::max<std::int32_t> (lengthInFrames, 1) * 2, sizeof (float)))),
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

RetroRecorder::RetroRecorder (Clock& c) : clock (c) {}

RetroRecorder::~RetroRecorder()
{
    reaper.stopTimer();
    ring.store (nullptr);
}

void RetroRecorder::write (const float* l, const float* r, int n) noexcept
{
    auto* rg = ring.load (std::memory_order_acquire);

    if (rg == nullptr || l == nullptr || n <= 0)
        return;

    if (r == nullptr)
        r = l;

    const auto len = (std::int64_t) rg->length;
    auto pos = (std::int32_t) (rg->writeCounter.load (std::memory_order_relaxed) % len);
    int done = 0;

    while (done < n)
    {
        const int chunk = (int) std::min<std::int64_t> (n - done, len - pos);
        std::memcpy (rg->left + pos, l + done, (size_t) chunk * sizeof (float));
        std::memcpy (rg->right + pos, r + done, (size_t) chunk * sizeof (float));
        done += chunk;
        pos = 0;
    }

    rg->writeCounter.fetch_add (n, std::memory_order_release);
}

void RetroRecorder::rebuild()
{
    freeRetiredRings (false);

    std::unique_ptr<Ring> fresh;

    if (enabled.load() && rate > 1000.0)
        fresh = std::make_unique<Ring> ((std::int32_t) std::ceil (rate * secondsKept));

    ring.store (fresh.get(), std::memory_order_release);

    if (current != nullptr)
        retired.push_back ({ std::move (current), clock.millisecondCounter() });

    current = std::move (fresh);

    // Without a message loop the old ring waits for the next rebuild or the destructor.
    if (! retired.empty() && ! reaper.isTimerRunning()
        && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        reaper.startTimer (reaperIntervalMs);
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

} // namespace ondrel
