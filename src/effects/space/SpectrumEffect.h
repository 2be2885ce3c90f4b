#pragma once

#include "effects/framework/InsertEffect.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What the spectrum analyser's editor reads: the newest 16384 input samples of each
    channel. The audio thread writes the rings and then the counter; the editor copies a
    window on its timer without a lock, so the oldest frames of a copy may already be
    newer ones when the writer wraps round meanwhile.
*/
class SpectrumEffect : public InsertEffect
{
public:
    static constexpr int ringSize = 16384;
    static constexpr std::uint32_t ringMask = ringSize - 1;

    /** Copies the newest n frames, oldest first, as source 1 the left channel, 2 the right,
        3 the side (L - R) / 2 and any other the mix (L + R) / 2. False before prepare or
        for n above 16384; true without copying for n <= 0. Message thread. */
    bool copyRecent (int source, float* destination, int n) const;

    /** The rate of the last prepare, readable at any time. */
    double analysedRate() const noexcept { return ringRate.load (std::memory_order_relaxed); }

protected:
    std::vector<std::atomic<float>> ringLeft, ringRight;   ///< empty until prepare
    std::atomic<std::uint32_t> writeCounter { 0 };         ///< frame k lives at k AND ringMask
    std::atomic<double> ringRate { 48000.0 };
};

/** The note nearest a frequency with its offset in cents, such as "A4 +0c" or "A4 -40c";
    empty for a frequency that is not positive and finite. */
juce::String noteNameOfFrequency (double hertz);

} // namespace ondrel
