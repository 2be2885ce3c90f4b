/*
 * Brings a channel's storage to a neutral start: the constructor gives the atomic arrays their
 * unused or unity values, and two sizing methods allocate zeroed sample memory, which must happen
 * before anything indexes those vectors.
 */
#include "engine/EngineChannel.h"

#include <algorithm>

namespace ondrel
{

namespace
{
    template <typename T, size_t N, typename V>
    void fillAtomics (std::array<std::atomic<T>, N>& a, V value) noexcept
    {
        for (auto& x : a)
            x.store ((T) value, std::memory_order_relaxed);
    }

    // Overwrites old samples even when the size is unchanged; growth can reallocate, which
    // invalidates pointers into the vector.
    void zeroFill (std::vector<float>& v, size_t n)
    {
        v.assign (n, 0.0f);
    }
}

EngineChannel::EngineChannel() noexcept
{
    fillAtomics (extraOutputs, 0);
    // Unused is -1 here, unlike the neighbouring arrays, where 0 means unused.
    fillAtomics (extraSources, -1);
    fillAtomics (extraInputs, 0);
    fillAtomics (sendIds, 0);
    fillAtomics (sendGains, 0.0f);
    fillAtomics (sendPre, false);
    fillAtomics (sendOff, false);
    fillAtomics (inserts, nullptr);
    fillAtomics (insertBypass, false);
    fillAtomics (sendDelays, 0);

    const float identity[4] = { 1.0f, 0.0f, 0.0f, 1.0f };

    for (int k = 0; k < 4; ++k)
    {
        panDry[(size_t) k].store (identity[k], std::memory_order_relaxed);
        panWet[(size_t) k].store (identity[k], std::memory_order_relaxed);
    }
}

void EngineChannel::sizeDelayLines()
{
    zeroFill (delayL, delayLineLength);
    zeroFill (delayR, delayLineLength);
    // One vector holds all sends end to end: 8 × 4096 = 32768 samples per side.
    zeroFill (sendDelayL, (size_t) numSends * sendDelaySegment);
    zeroFill (sendDelayR, (size_t) numSends * sendDelaySegment);
    zeroFill (outDelayL, outputDelayLength);
    zeroFill (outDelayR, outputDelayLength);
}

void EngineChannel::sizeBlockBuffers (int n)
{
    // A negative n must become 0 before the cast, or it would wrap to a huge size.
    const auto len = (size_t) std::max (n, 0);
    zeroFill (tapL, len);
    zeroFill (tapR, len);
    zeroFill (auxL, len);
    zeroFill (auxR, len);
    zeroFill (workL, len);
    zeroFill (workR, len);
}

void EngineChannel::resetFilters() noexcept
{
    // Four entries of two cascaded sections each, so eight biquads are reset.
    for (auto& f : filterState)
        f.reset();
}

} // namespace ondrel
