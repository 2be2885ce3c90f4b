#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    A lock-free ring of 32768 interleaved stereo frames that carries audio from one
    writer thread to one reader thread running on different clocks.

    The writer appends frames at its own rate (`write`); the reader (`readTapRing`)
    keeps about max(3 × n, 1024) frames behind the writer and trims its resampling
    step by up to ±0.4 % to follow the writer's clock. `writeCount` is the only
    synchronisation: stored with release ordering after the frames, loaded with
    acquire ordering before reading them. The storage is allocated once here; neither
    side allocates, locks or waits.
*/
struct TapRing
{
    static constexpr int capacity = 32768;
    static constexpr std::uint64_t indexMask = 0x7FFF;
    static constexpr int minimumTarget = 1024;
    static constexpr double resyncDistance = 24576.0;
    static constexpr double driftGain = 2e-6;
    static constexpr double rateTrimLimit = 0.004;
    static constexpr double defaultWriterRate = 48000.0;

    TapRing() noexcept;

    /** Appends count frames and returns the new write count. Writer thread only.
        With stride >= 2 frame i takes source[i * stride] (left) and source[i * stride + 1]
        (right); with stride <= 1 the source is mono and feeds both sides. */
    std::uint64_t write (const float* source, int count, int stride) noexcept;

    /** The stored frame k (counted since construction), left and right. */
    float leftOf (std::uint64_t k) const noexcept  { return frames[2 * (k & indexMask)]; }
    float rightOf (std::uint64_t k) const noexcept { return frames[2 * (k & indexMask) + 1]; }

    //==============================================================================
    /** For the engine's capture rings: the captured application's hash; 0 = ring free. */
    std::atomic<std::uint32_t> appHash { 0 };
    /** Frames written since the ring was made; never reset. */
    std::atomic<std::uint64_t> writeCount { 0 };
    /** The writer's sample rate in Hz. */
    std::atomic<double> writerRate { defaultWriterRate };
    /** Incremented (release) whenever a new writer takes the ring or its rate changes. */
    std::atomic<std::uint32_t> generation { 0 };
    /** 32768 interleaved stereo frames. */
    alignas (32) std::array<float, 2 * capacity> frames {};

    // Reader state, owned by the reader alone.
    double readPosition = 0.0;
    bool primed = false;
    std::uint32_t seenGeneration = 0;
};

/** Fills n samples of left and right with the ring's audio resampled to readerRate, or
    silence where none is available (not yet primed, under-run). Reader thread only. */
void readTapRing (TapRing& ring, float* left, float* right, int n, double readerRate) noexcept;

} // namespace ondrel
