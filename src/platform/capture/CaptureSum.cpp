/*
 * Mixes several stereo lanes into one stream of packets. Lane positions and `delivered` are
 * running frame counts on one shared time line, and the mix buffer is a ring indexed by their low
 * bits. A packet is added at its lane's position and moves it on, then a flush works out how far
 * the busy lanes have all come and delivers up to there.
 */
#include "platform/capture/CaptureSum.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace ondrel::appcap
{

namespace
{
// Maps a running frame count to its place in the ring: frame 8200 lands at 8.
constexpr std::uint64_t mixMask = (std::uint64_t) CaptureSum::mixFrames - 1;
static_assert ((CaptureSum::mixFrames & (CaptureSum::mixFrames - 1)) == 0, "the mix buffer wraps by a mask");
} // namespace

CaptureSum::CaptureSum (DeliverFunction deliverIn, void* userIn) noexcept : deliver (deliverIn), user (userIn)
{
}

int CaptureSum::addLane() noexcept
{
    for (int i = 0; i < maxLanes; ++i)
    {
        if (! lanes[(size_t) i].live)
        {
            lanes[(size_t) i] = { true, delivered };
            ++live;
            usedLanes = std::max (usedLanes, i + 1);
            return i;
        }
    }

    return -1;
}

void CaptureSum::removeLane (int lane) noexcept
{
    if (lane < 0 || lane >= maxLanes || ! lanes[(size_t) lane].live)
        return;

    lanes[(size_t) lane].live = false;
    --live;
    while (usedLanes > 0 && ! lanes[(size_t) (usedLanes - 1)].live)
        --usedLanes;
    // The lane that left may have been the slowest, so frames the others have passed can be due
    // now.
    flush();
}

void CaptureSum::addFrames (int lane, const float* frames, int count) noexcept
{
    if (lane < 0 || lane >= maxLanes || ! lanes[(size_t) lane].live)
        return;

    // Pieces of half the mix buffer, so that a large burst never overruns it.
    constexpr int piece = mixFrames / 2;

    while (count > 0)
    {
        const int n = std::min (count, piece);
        addPiece (lane, frames, n);
        count -= n;
        if (frames != nullptr)
            frames += 2 * n;
    }
}

void CaptureSum::addPiece (int laneIndex, const float* frames, int count) noexcept
{
    auto& lane = lanes[(size_t) laneIndex];
    // A lane that delivery has overtaken jumps forward, since frames already handed out cannot be
    // added to.
    lane.position = std::max (lane.position, delivered);

    if (live == 1 && lane.position == delivered && frames != nullptr)
    {
        deliver (user, frames, count, 2);
        delivered += (std::uint64_t) count;
        lane.position = delivered;
        return;
    }

    // Room for this piece: what lies further back than the buffer holds goes out first.
    const auto end = lane.position + (std::uint64_t) count;
    // With `delivered` at 0 and the lane at 4700, a piece of 4096 ends at 8796, so the first 604
    // frames go out. As a piece is at most half the ring, this never passes the lane's own
    // position.
    if (end - delivered > (std::uint64_t) mixFrames)
        deliverUpTo (end - (std::uint64_t) mixFrames);

    if (frames != nullptr)
    {
        auto position = lane.position;
        int done = 0;

        while (done < count)
        {
            const auto start = (size_t) (position & mixMask);
            // A run stops at the end of the ring: 480 frames from place 8000 are added as 192 and
            // then 288. Offsets double because each frame holds two samples.
            const int run = std::min (count - done, (int) ((std::uint64_t) mixFrames - (position & mixMask)));
            juce::FloatVectorOperations::add (mix.data() + 2 * start, frames + 2 * done, 2 * run);

            done += run;
            position += (std::uint64_t) run;
        }
    }

    // Silence moves the lane on as well, so a silent lane that keeps sending still counts as busy.
    lane.position = end;
    flush();
}

void CaptureSum::flush() noexcept
{
    std::uint64_t leader = 0;
    bool any = false;

    for (int i = 0; i < usedLanes; ++i)
    {
        const auto& lane = lanes[(size_t) i];
        if (lane.live)
        {
            leader = any ? std::max (leader, lane.position) : lane.position;
            any = true;
        }
    }

    if (! any)
        return;

    // The slowest lane that is still busy decides; idle lanes hold nothing back.
    auto reached = leader;
    for (int i = 0; i < usedLanes; ++i)
    {
        const auto& lane = lanes[(size_t) i];
        // With the leader at 6000, a lane at 1201 is busy and one at 1200 is idle. Raising a
        // position to `delivered` keeps an overtaken lane from pulling the target backwards.
        if (lane.live && lane.position + (std::uint64_t) idleFrames > leader)
            reached = std::min (reached, std::max (lane.position, delivered));
    }

    if (reached > delivered)
        deliverUpTo (reached);
}

void CaptureSum::deliverUpTo (std::uint64_t end) noexcept
{
    while (delivered < end)
    {
        const auto start = (size_t) (delivered & mixMask);
        const int run = (int) std::min (end - delivered, (std::uint64_t) mixFrames - (delivered & mixMask));
        float* block = mix.data() + 2 * start;

        // The block lies inside the ring and is zeroed right after the call, so the receiver must
        // use or copy the samples before it returns. The zeroing lets the next lap add onto
        // silence.
        deliver (user, block, run, 2);
        // A vector fill rather than clear(), which is a memset: cheaper for packet sizes.
        juce::FloatVectorOperations::fill (block, 0.0f, 2 * run);
        delivered += (std::uint64_t) run;
    }
}

} // namespace ondrel::appcap
