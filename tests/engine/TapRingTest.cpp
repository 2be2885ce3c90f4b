/*
 * Feeds TapRing a ramp whose sample values are their own frame numbers, so a value read back tells
 * which frame it came from. The reader stays silent until a target number of frames is written,
 * anchors that far behind the writer, then steps by the rate ratio plus a small trim that pulls
 * the distance back to the target. Running dry, falling far behind or overtaking the writer makes
 * it anchor again. The frame numbers used stay small enough for a float to hold them exactly.
 */
#include "hardware/TapRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ondrel
{
namespace
{

// Frame k of the test signal carries k on the left and -k on the right.
void writeRamp (TapRing& ring, std::uint64_t frames)
{
    std::vector<float> chunk;
    // Starts from the ring's own count, so the ramp carries on without a jump over several calls.
    auto w = ring.writeCount.load();

    while (frames > 0)
    {
        const int count = (int) std::min<std::uint64_t> (frames, 4096);
        chunk.resize ((size_t) count * 2);

        for (int i = 0; i < count; ++i)
        {
            chunk[(size_t) (2 * i)] = (float) (w + (std::uint64_t) i);
            chunk[(size_t) (2 * i + 1)] = -(float) (w + (std::uint64_t) i);
        }

        // The returned total is the number of the next frame, which seeds the next chunk.
        w = ring.write (chunk.data(), count, 2);
        frames -= (std::uint64_t) count;
    }
}

struct Reader
{
    std::vector<float> left, right;

    void read (TapRing& ring, int n, double rate = 48000.0)
    {
        // 99 marks samples the read did not touch, so a check for 0 proves that silence was really
        // written.
        left.assign ((size_t) n, 99.0f);
        right.assign ((size_t) n, 99.0f);
        readTapRing (ring, left.data(), right.data(), n, rate);
    }
};

TEST (TapRing, ConstructionValues)
{
    // The ring keeps 32768 stereo float frames, about 256 KB, so the tests hold it on the heap.
    auto ring = std::make_unique<TapRing>();
    EXPECT_EQ (ring->appHash.load(), 0u);
    EXPECT_EQ (ring->writeCount.load(), 0u);
    EXPECT_EQ (ring->writerRate.load(), 48000.0);
    EXPECT_EQ (ring->generation.load(), 0u);
    EXPECT_FALSE (ring->primed);
    EXPECT_EQ (ring->readPosition, 0.0);
    EXPECT_EQ ((reinterpret_cast<std::uintptr_t> (ring->frames.data()) % 32), 0u);

    for (auto f : ring->frames)
        ASSERT_EQ (f, 0.0f);
}

TEST (TapRing, WriteStrides)
{
    auto ring = std::make_unique<TapRing>();
    const float mono[] = { 1.0f, 2.0f, 3.0f };
    // With a stride of 1 the single channel goes to both sides.
    EXPECT_EQ (ring->write (mono, 3, 1), 3u);
    EXPECT_EQ (ring->leftOf (1), 2.0f);
    EXPECT_EQ (ring->rightOf (1), 2.0f);

    // Stride 8: channels 0 and 1 of each frame.
    float eight[16] {};
    for (int i = 0; i < 16; ++i)
        eight[i] = (float) (10 + i);

    // Frame 1 starts at element 8, so its left value is 10 + 8 = 18. The result is the running
    // total, 3 + 2 = 5.
    EXPECT_EQ (ring->write (eight, 2, 8), 5u);
    EXPECT_EQ (ring->leftOf (3), 10.0f);
    EXPECT_EQ (ring->rightOf (3), 11.0f);
    EXPECT_EQ (ring->leftOf (4), 18.0f);
    EXPECT_EQ (ring->rightOf (4), 19.0f);

    EXPECT_EQ (ring->write (eight, 0, 2), 5u);
}

TEST (TapRing, SilentUntilTargetFramesWritten)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;

    // target = max(3 × 128, 1024) = 1024.
    writeRamp (*ring, 1023);
    r.read (*ring, 128);
    EXPECT_FALSE (ring->primed);
    for (auto v : r.left)
        ASSERT_EQ (v, 0.0f);

    writeRamp (*ring, 1);
    r.read (*ring, 128);
    EXPECT_TRUE (ring->primed);
    EXPECT_EQ (r.left[0], 0.0f);   // frame 1024 − 1024
    EXPECT_EQ (r.left[5], 5.0f);
    EXPECT_EQ (r.right[5], -5.0f);
}

TEST (TapRing, SteadyWriterIsDelayedByTarget)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 2000);
    r.read (*ring, 512);           // target 1536: anchored at 2000 − 1536 = 464
    EXPECT_FLOAT_EQ (r.left[0], 464.0f);

    for (int block = 0; block < 20; ++block)
    {
        writeRamp (*ring, 512);
        // Must be taken before the read, which overwrites left.
        const float expectedFirst = r.left[511] + 1.0f;
        r.read (*ring, 512);

        // Same rates, distance equals target: no trim, no gaps.
        ASSERT_NEAR (r.left[0], expectedFirst, 1e-3f);
        for (int i = 1; i < 512; ++i)
            ASSERT_NEAR (r.left[(size_t) i] - r.left[(size_t) i - 1], 1.0f, 1e-3f);
    }
}

struct DriftCase
{
    // The trim is 2e-6 for each frame of surplus, so 500 gives 0.001. It is held at 0.004: 10000
    // would otherwise give 0.02.
    std::uint64_t extraAhead;  // frames beyond the target at the start of the read
    double expectedTrim;
};

class TapRingDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P (TapRingDrift, TrimFollowsDistanceAndIsClamped)
{
    const auto c = GetParam();
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 1024);
    r.read (*ring, 4);             // target 1024, anchored at 0, reads 4 frames
    const double before = ring->readPosition;
    // The extra 4 replace the frames just read, so the distance is exactly 1024 + extraAhead.
    writeRamp (*ring, 4 + c.extraAhead);
    r.read (*ring, 4);
    const double step = (ring->readPosition - before) / 4.0;
    EXPECT_NEAR (step, 1.0 + c.expectedTrim, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (Rows, TapRingDrift, ::testing::Values (
    DriftCase { 0, 0.0 },
    DriftCase { 500, 0.001 },
    DriftCase { 2000, 0.004 },
    DriftCase { 10000, 0.004 }));

TEST (TapRing, ReaderTooCloseSlowsDownToTheLimit)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 4000);
    // The target of 12000 is more than was written, so a normal start would stay silent. Setting
    // the state by hand, with a matching generation, makes the read go on from the given position.
    ring->primed = true;
    ring->readPosition = 4000.0 - 10.0;   // distance 10, target 12000: trim at −0.004
    ring->seenGeneration = ring->generation.load();
    r.read (*ring, 4000);
    EXPECT_NEAR (r.left[1] - r.left[0], 0.996f, 1e-4f);
    EXPECT_NEAR (r.left[5] - r.left[0], 5.0f * 0.996f, 1e-3f);
    EXPECT_EQ (r.left[20], 0.0f);         // then it runs out of frames
    EXPECT_FALSE (ring->primed);
}

TEST (TapRing, WriterRateResamples)
{
    auto ring = std::make_unique<TapRing>();
    ring->writerRate = 44100.0;
    Reader r;
    writeRamp (*ring, 3000);
    r.read (*ring, 256);
    // The target is max(3 × 256, 1024) = 1024 and the distance equals it, so there is no trim and
    // each step is 44100 / 48000 = 0.91875.
    const double start = 3000.0 - 1024.0;
    EXPECT_NEAR (ring->readPosition, start + 256 * 0.91875, 1e-6);
    EXPECT_NEAR (r.left[1], (float) (start + 0.91875), 1e-3);
}

TEST (TapRing, GenerationChangeReanchors)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 1500);
    r.read (*ring, 100);
    writeRamp (*ring, 100);
    ring->generation.fetch_add (1);
    r.read (*ring, 100);
    EXPECT_FLOAT_EQ (r.left[0], 1600.0f - 1024.0f);
}

TEST (TapRing, StalledReaderResyncs)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 1024);
    r.read (*ring, 64);
    writeRamp (*ring, 30000);   // more than 24576 ahead
    // The distance is now 31024 - 64 = 30960, so the reader jumps to 1024 behind the writer and
    // does not try to catch up by trimming.
    r.read (*ring, 64);
    EXPECT_FLOAT_EQ (r.left[0], (float) (31024 - 1024));
}

TEST (TapRing, UnderrunSilencesTheRestAndReanchors)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 1024);
    r.read (*ring, 512);           // target 1536 > 1024: silent
    EXPECT_FALSE (ring->primed);

    writeRamp (*ring, 1024);       // 2048 written
    r.read (*ring, 1024);          // target 3072 > 2048: silent
    EXPECT_FALSE (ring->primed);

    r.read (*ring, 300);           // target 1024: anchored at 1024, reads 1024..1323
    EXPECT_TRUE (ring->primed);
    ring->readPosition = 2040.0;   // pretend the reader ran close to the writer
    r.read (*ring, 300);           // slowed by the trim; frame 2047 has no successor yet
    EXPECT_FLOAT_EQ (r.left[0], 2040.0f);
    // The distance is 2048 - 2040 = 8 against a target of 1024, a shortfall of 1016. Output 7 lies
    // near 2046.99, between two written frames. Output 8 would lie near 2047.98 and need frame
    // 2048, so silence starts there.
    EXPECT_NEAR (r.left[7], 2040.0f + 7.0f * (1.0f - 1016.0f * 2e-6f), 1e-3f);
    EXPECT_EQ (r.left[8], 0.0f);
    EXPECT_EQ (r.right[299], 0.0f);
    EXPECT_FALSE (ring->primed);

    writeRamp (*ring, 1000);
    r.read (*ring, 100);
    EXPECT_FLOAT_EQ (r.left[0], 3048.0f - 1024.0f);
}

TEST (TapRing, ReaderRateBelowOneCountsAsOne)
{
    auto ring = std::make_unique<TapRing>();
    ring->writerRate = 1.0;
    Reader r;
    writeRamp (*ring, 2000);
    // Both NaN and 0.25 are taken as a reader rate of 1. Against a writer rate of 1 the ratio is
    // 1, so 4 outputs move the position by 4.
    r.read (*ring, 4, std::nan (""));
    EXPECT_NEAR (ring->readPosition - (2000.0 - 1024.0), 4.0, 1e-9);
    r.read (*ring, 4, 0.25);
    // The tolerance is wider because nothing was written in between: the distance is 1020, 4 short
    // of the target, which brings in a tiny trim.
    EXPECT_NEAR (ring->readPosition - (2000.0 - 1024.0), 8.0, 1e-2);
}

TEST (TapRing, FramesWrapAtTheRingEnd)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 32768 - 600);
    r.read (*ring, 400);                  // target 1200: anchored 1200 behind the writer

    // Written frames go on at index count mod 32768, so reading runs across the ring end.
    for (int block = 0; block < 8; ++block)
    {
        // Writing as much as is read keeps the distance at the target of 1200, so the steps stay
        // at 1. Reading starts at 30968 and passes 32768 during the loop.
        writeRamp (*ring, 400);
        const float expectedFirst = r.left[399] + 1.0f;
        r.read (*ring, 400);
        ASSERT_FLOAT_EQ (r.left[0], expectedFirst) << block;

        for (int i = 1; i < 400; ++i)
        {
            ASSERT_FLOAT_EQ (r.left[(size_t) i] - r.left[(size_t) i - 1], 1.0f) << block << ":" << i;
            ASSERT_FLOAT_EQ (r.right[(size_t) i], -r.left[(size_t) i]);
        }
    }

    EXPECT_GT (ring->readPosition, 32768.0);
    // leftOf takes the running frame number and wraps it itself, while frames is indexed by slot.
    EXPECT_EQ (ring->leftOf (32768), 32768.0f);
    EXPECT_EQ (ring->frames[0], 32768.0f);   // frame 32768 took slot 0
}

TEST (TapRing, ReaderAheadOfTheWriterResyncs)
{
    auto ring = std::make_unique<TapRing>();
    Reader r;
    writeRamp (*ring, 5000);
    r.read (*ring, 16);
    ring->readPosition = 6000.0;          // distance < 0
    r.read (*ring, 16);
    // The new anchor takes effect within the same read, so no silent block comes first.
    EXPECT_FLOAT_EQ (r.left[0], 5000.0f - 1024.0f);
    EXPECT_TRUE (ring->primed);
}

TEST (TapRing, WriteOfNothingOrNullWritesNothing)
{
    auto ring = std::make_unique<TapRing>();
    const float frames[] = { 1.0f, 2.0f };
    EXPECT_EQ (ring->write (frames, 1, 2), 1u);
    // A negative count or a null pointer returns the current total and leaves the count and the
    // stored frame alone.
    EXPECT_EQ (ring->write (frames, -3, 2), 1u);
    EXPECT_EQ (ring->write (nullptr, 5, 2), 1u);
    EXPECT_EQ (ring->writeCount.load(), 1u);
    EXPECT_EQ (ring->leftOf (0), 1.0f);
    EXPECT_EQ (ring->rightOf (0), 2.0f);
}

} // namespace
} // namespace ondrel
