/*
 * Feeds packets to a CaptureSum by hand and checks the stereo frames it passes on through its
 * callback. Each test takes lanes, pushes frames into them and compares the delivered count,
 * packet sizes and sample values with hand-worked figures. Delivery happens inside the calls
 * themselves, so the checks follow straight after a push or a lane's removal, with no waiting.
 * Lanes advance separately: output normally reaches only as far as the slowest live lane, and the
 * tests cover the cases that lift this, a lane gone idle or removed.
 */
#include "platform/capture/CaptureSum.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ondrel::appcap;

/** Everything delivered, as interleaved stereo, with the packet sizes. */
struct Delivered
{
    std::vector<float> samples;
    std::vector<int> packets;
    int badChannels = 0;

    static void deliver (void* user, const float* frames, int count, int channels)
    {
        auto& self = *static_cast<Delivered*> (user);
        if (channels != 2)
            ++self.badChannels;
        // The count is in frames, so twice as many floats are copied. A wrong channel number is
        // only tallied above and does not change how much is read here.
        self.samples.insert (self.samples.end(), frames, frames + 2 * count);
        self.packets.push_back (count);
    }
};

// Left rises from start by step and right is its negative, so swapped channels or a slip by one
// sample show up. For example ramp (480, 0.0f, 0.001f) ends in about 0.479 and -0.479.
std::vector<float> ramp (int frames, float start, float step)
{
    std::vector<float> v ((size_t) frames * 2);
    for (int i = 0; i < frames; ++i)
    {
        v[(size_t) (2 * i)] = start + step * (float) i;
        v[(size_t) (2 * i + 1)] = -(start + step * (float) i);
    }
    return v;
}

class Sum : public ::testing::Test
{
protected:
    // Declared before the sum, which holds its address, so it is built first and destroyed last.
    Delivered out;
    std::unique_ptr<CaptureSum> sum = std::make_unique<CaptureSum> (&Delivered::deliver, &out);
};

TEST_F (Sum, OneStreamGoesStraightThrough)
{
    const int lane = sum->addLane();
    const auto packet = ramp (480, 0.0f, 0.001f);
    sum->addFrames (lane, packet.data(), 480);
    sum->addFrames (lane, packet.data(), 480);

    EXPECT_EQ (out.packets, (std::vector<int> { 480, 480 }));
    // Two packets of 480 frames with two samples each make 1920 floats.
    EXPECT_EQ (out.samples.size(), 4 * 480u);
    EXPECT_EQ (out.samples[2 * 479], packet[2 * 479]);
    // Index 961 is the right sample of frame 480, the first frame of the second packet.
    EXPECT_EQ (out.samples[2 * 480 + 1], packet[1]);
    EXPECT_EQ (out.badChannels, 0);
}

TEST_F (Sum, HolesBecomeSilenceOfTheirLength)
{
    const int lane = sum->addLane();
    const auto packet = ramp (100, 1.0f, 0.0f);
    sum->addFrames (lane, packet.data(), 100);
    // A null pointer with a count stands for 50 missing frames. They take up frames 100 to 149, so
    // the next packet starts at frame 150 and the total is 250.
    sum->addFrames (lane, nullptr, 50);
    sum->addFrames (lane, packet.data(), 100);

    ASSERT_EQ (sum->deliveredFrames(), 250u);
    for (int i = 100; i < 150; ++i)
        EXPECT_EQ (out.samples[(size_t) (2 * i)], 0.0f) << i;
    EXPECT_EQ (out.samples[2 * 150], 1.0f);
}

TEST_F (Sum, TwoStreamsAreSummedFrameByFrame)
{
    const int a = sum->addLane();
    const int b = sum->addLane();
    const auto pa = ramp (480, 0.1f, 0.0f);
    const auto pb = ramp (480, 0.2f, 0.0f);

    sum->addFrames (a, pa.data(), 480);
    EXPECT_EQ (sum->deliveredFrames(), 0u);   // waits for the other stream
    sum->addFrames (b, pb.data(), 300);
    EXPECT_EQ (sum->deliveredFrames(), 300u);
    // Lane b now stands at 780 and lane a at 480, so output stops at 480. The next push takes a to
    // 960 and b becomes the limit at 780.
    sum->addFrames (b, pb.data(), 480);
    EXPECT_EQ (sum->deliveredFrames(), 480u);
    sum->addFrames (a, pa.data(), 480);
    EXPECT_EQ (sum->deliveredFrames(), 780u);

    for (int i = 0; i < 780; ++i)
    {
        // The float sum of 0.1 and 0.2 need not equal 0.3 to the last bit, hence the tolerant
        // comparison.
        ASSERT_FLOAT_EQ (out.samples[(size_t) (2 * i)], 0.3f) << i;
        ASSERT_FLOAT_EQ (out.samples[(size_t) (2 * i + 1)], -0.3f) << i;
    }
}

TEST_F (Sum, APausedStreamHoldsBackNoMoreThanTheIdleSpan)
{
    const int a = sum->addLane();
    sum->addLane();   // never plays
    const auto packet = ramp (480, 0.5f, 0.0f);

    for (int i = 0; i < 20; ++i)
        sum->addFrames (a, packet.data(), 480);

    // 9600 frames in; all that is more than idleFrames ahead of the paused stream went out.
    EXPECT_EQ (sum->deliveredFrames(), 9600u);
    for (auto v : out.samples)
        if (v != 0.5f && v != -0.5f)
            FAIL() << v;
}

TEST_F (Sum, AnEndedStreamReleasesWhatTheOthersHeld)
{
    const int a = sum->addLane();
    const int b = sum->addLane();
    const auto packet = ramp (480, 0.25f, 0.0f);
    sum->addFrames (a, packet.data(), 480);
    EXPECT_EQ (sum->deliveredFrames(), 0u);

    // The removal itself must deliver the 480 frames that waited for b, as no later push is made
    // before the check.
    sum->removeLane (b);
    EXPECT_EQ (sum->deliveredFrames(), 480u);
    EXPECT_EQ (sum->liveLanes(), 1);

    // The freed lane can be taken again and starts at the delivered position.
    const int c = sum->addLane();
    EXPECT_EQ (c, b);
    // Both lanes add 480 frames from position 480. Had the reused lane started at 0, its packet
    // would only reach 480 and nothing more would come out.
    sum->addFrames (c, packet.data(), 480);
    sum->addFrames (a, packet.data(), 480);
    EXPECT_EQ (sum->deliveredFrames(), 960u);
    EXPECT_FLOAT_EQ (out.samples.back(), -0.5f);
}

TEST_F (Sum, BurstsLargerThanTheMixBufferArriveWhole)
{
    const int a = sum->addLane();
    const int b = sum->addLane();
    const int n = 20000;
    const auto big = ramp (n, 0.0f, 1.0f);
    sum->addFrames (a, big.data(), n);
    sum->addFrames (b, big.data(), n);

    // By the end of a's burst b had fallen idle, so b's burst follows it instead of adding.
    ASSERT_EQ (sum->deliveredFrames(), (std::uint64_t) (2 * n));
    // Frame 20000 is 0 again and frame 39999 is 19999. Whole numbers of this size are exact in a
    // float, so plain equality holds.
    for (int i = 0; i < 2 * n; ++i)
        ASSERT_EQ (out.samples[(size_t) (2 * i)], (float) (i % n)) << i;
}

TEST_F (Sum, SumsStayInStepAcrossManyTurnsOfTheMixBuffer)
{
    const int a = sum->addLane();
    const int b = sum->addLane();
    const auto pa = ramp (441, 0.1f, 0.0f);
    const auto pb = ramp (500, 0.2f, 0.0f);
    std::uint64_t inA = 0, inB = 0;

    for (int i = 0; i < 400; ++i)
    {
        sum->addFrames (a, pa.data(), 441);
        inA += 441;
        // Lane b gets a packet only when it is behind, so the two stay within one packet of each
        // other while their sizes never line up. The first skipped turn is the ninth, with b at
        // 4000 and a at 3969.
        if (inB < inA)
        {
            sum->addFrames (b, pb.data(), 500);
            inB += 500;
        }
    }

    EXPECT_EQ (sum->deliveredFrames(), std::min (inA, inB));
    for (size_t i = 0; i < out.samples.size(); i += 2)
        ASSERT_FLOAT_EQ (out.samples[i], 0.3f) << i / 2;
}

TEST_F (Sum, LanesRunOutAtTheirLimit)
{
    for (int i = 0; i < CaptureSum::maxLanes; ++i)
        EXPECT_EQ (sum->addLane(), i);
    EXPECT_EQ (sum->addLane(), -1);
    // Indexes just below and just past the valid range must be ignored, leaving the number of live
    // lanes as it was.
    sum->addFrames (-1, nullptr, 10);
    sum->addFrames (CaptureSum::maxLanes, nullptr, 10);
    sum->removeLane (99);
    EXPECT_EQ (sum->liveLanes(), CaptureSum::maxLanes);
}

TEST_F (Sum, AddingNeverAllocates)
{
    Delivered* sink = &out;
    // The sink's own vectors must not grow while allocations are counted. The loop delivers 48000
    // floats, well within the 1048576 reserved here.
    out.samples.reserve (1 << 20);
    out.packets.reserve (1 << 12);
    const int a = sum->addLane();
    const int b = sum->addLane();
    const auto packet = ramp (480, 0.1f, 0.0f);

    ondrel::test::AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 50; ++i)
    {
        sum->addFrames (a, packet.data(), 480);
        sum->addFrames (b, packet.data(), 480);
    }
    EXPECT_EQ (arm.allocations(), 0u);
    EXPECT_EQ (sum->deliveredFrames(), 50u * 480u);
    EXPECT_GE (sink->packets.size(), 50u);
}

} // namespace
