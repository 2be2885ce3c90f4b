#pragma once

#include <array>
#include <cstdint>

namespace ondrel::appcap
{

/** Receives every packet of a capture: interleaved float frames, `count` frames of `channels` samples. */
using DeliverFunction = void (*) (void* user, const float* frames, int count, int channels);

//==============================================================================
/**
    Sums the stereo streams of one capture into one sequence of packets for its
    delivery function.

    Each stream is a lane with its own position; packets of a lane are added into a
    fixed mix buffer, and what every busy lane has reached is delivered and cleared. A
    lane that lags the leader by more than `idleFrames` (a paused stream) holds nothing
    back, and its next packet starts at the delivered position. While only one lane
    lives, its packets go straight through. All storage is made here: adding never
    allocates, locks or waits. One thread (the capture's main loop) uses it.
*/
class CaptureSum
{
public:
    static constexpr int maxLanes = 32;
    static constexpr int mixFrames = 8192;
    static constexpr int idleFrames = 4800;

    CaptureSum (DeliverFunction deliver, void* user) noexcept;

    /** A new lane starting at the delivered position, or -1 when all are taken. */
    int addLane() noexcept;

    /** Ends a lane; what the others have reached is delivered. */
    void removeLane (int lane) noexcept;

    /** Adds `count` interleaved stereo frames to a lane; null frames are silence. */
    void addFrames (int lane, const float* frames, int count) noexcept;

    int liveLanes() const noexcept { return live; }

    /** Frames handed to the delivery function so far. */
    std::uint64_t deliveredFrames() const noexcept { return delivered; }

private:
    void addPiece (int lane, const float* frames, int count) noexcept;
    void deliverUpTo (std::uint64_t end) noexcept;
    void flush() noexcept;

    struct Lane
    {
        bool live = false;
        std::uint64_t position = 0;
    };

    DeliverFunction deliver;
    void* user;
    std::array<Lane, maxLanes> lanes {};
    int live = 0;
    int usedLanes = 0;   // one past the highest live lane
    std::uint64_t delivered = 0;
    alignas (32) std::array<float, 2 * mixFrames> mix {};
};

} // namespace ondrel::appcap
