#pragma once

#include "effects/framework/InsertEffect.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What the loudness meter's editor reads: the values the meter publishes after each
    block. Every one is a std::atomic written by the audio thread (relaxed; statistics
    resets by exchange) and read on the editor's timer, so no lock is shared. Loudness
    in LUFS, levels in dBFS, -100 for nothing measured.
*/
class MeterEffect : public InsertEffect
{
public:
    static constexpr float noReading = -100.0f;
    static constexpr int scopeSize = 8192;
    static constexpr std::uint32_t scopeMask = scopeSize - 1;

    std::atomic<float> momentaryLufs { noReading };     ///< the last 400 ms (4 blocks)
    std::atomic<float> shortTermLufs { noReading };     ///< the last 3 s (30 blocks; fewer at first)
    std::atomic<float> integratedLufs { noReading };    ///< gated, since the statistics reset
    std::atomic<float> loudnessRange { 0.0f };          ///< LU, since the statistics reset
    std::atomic<float> maxMomentaryLufs { noReading };
    std::atomic<float> maxShortTermLufs { noReading };  ///< of full 3 s windows
    std::atomic<float> rmsDb[2] { { noReading }, { noReading } };  ///< 300 ms RMS, left and right
    std::atomic<float> truePeakMaxDb { noReading };     ///< 4x oversampled, since the statistics reset
    std::atomic<float> samplePeak[2] { { 0.0f }, { 0.0f } };       ///< linear; take with takeSamplePeak
    std::atomic<float> correlation { 0.0f };            ///< -1..1
    std::atomic<std::int32_t> resetCount { 0 };         ///< incremented at every statistics reset

    /** The last 8192 input samples per channel, sample k at k AND scopeMask; empty until
        prepare. A frame being written while read may be torn. */
    std::vector<std::atomic<float>> scopeLeft, scopeRight;
    /** Samples written to the scope so far. Unsigned: it wraps after 2^32 samples (24.8
        hours at 48 kHz) without changing the ring index. */
    std::atomic<std::uint32_t> scopeWritePos { 0 };

    /** The highest |sample| of a channel (channel AND 1) since the last take, cleared in
        the same exchange. Message thread. */
    float takeSamplePeak (int channel) noexcept
    {
        return samplePeak[channel & 1].exchange (0.0f);
    }
};

/** "-inf" for -99 or below, otherwise the value with one decimal. */
juce::String meterValueText (float value);

} // namespace ondrel
