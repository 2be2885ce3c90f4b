/*
 * Exercises an insert effect that copies its stereo input into one ring per destination, scales
 * each copy by that destination's gain, and then passes the channel on or silences it. Audio goes
 * in through the harness, and the tests read the rings directly by absolute frame number, with
 * writeCount as the number of frames written so far. Whether a destination opens depends on a
 * static device attacher shared by the whole process, so tests that need devices set up fakes
 * before naming a destination. Names arrive whole through setDestination or in sixteen stored
 * values each.
 */
#include "effects/space/CableOutEffect.h"
#include "hardware/DeviceNameChunks.h"

#include "AllocationCounter.h"
#include "FakeSinkDevices.h"
#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Clears the static attacher on both sides of each test, so no hook outlives its test and
    // destinations stay closed unless a test brings its own devices.
    class CableOutTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { CableOut::deviceAttacher() = nullptr; }
        void TearDown() override { CableOut::deviceAttacher() = nullptr; }

        // Parameters are given by index and the effect is prepared at 48 kHz, the rate linkedSine
        // assumes.
        static EffectHarness router (std::initializer_list<std::pair<int, float>> params = {})
        {
            return preparedWith<CableOutEffect> (48000.0, params);
        }

        // The reference points into the effect, so it must not be used after the harness is gone.
        static TapRing& ringOf (EffectHarness& fx, int destination)
        {
            return *fx.as<CableOutEffect>().destinationTap (destination).ring;
        }

        // Sets the 16 values of a destination's name through the stored-value interface.
        static void loadName (InsertEffect& fx, int destination, const juce::String& name, int upTo = 16)
        {
            // Destination 1 starts at index 16. A name takes effect on its sixteenth value, so an
            // upTo below 16 leaves it pending.
            for (int k = 0; k < upTo; ++k)
                fx.setExtraValue (destination * 16 + k, nameChunkValue (name, k));
        }
    };

    // A left channel and a right channel of half its value, so a frame torn between two
    // writes shows as a pair out of that ratio.
    Stereo linkedSine (int frames)
    {
        // 997 has no common factor with 48000, so the samples repeat only after 48000 frames and a
        // shifted copy would not match.
        auto s = signals::sine (frames, 997.0, 48000.0, 0.5f);
        for (auto& r : s.right)
            r *= 0.5f;
        // Halving a float is exact at these levels, which lets the reader compare the pair without
        // a tolerance.
        return s;
    }
}

//==============================================================================
TEST_F (CableOutTest, OneSecondAtUnityGoesIntoTheRingFrameForFrameWhileAReaderRuns)
{
    auto fx = router();
    auto& ring = ringOf (fx, 0);
    const auto in = linkedSine (48000);
    auto io = in;

    // These are atomic because the reader thread and the test body share them while both run.
    std::atomic<bool> done { false };
    std::atomic<std::uint64_t> readerSeen { 0 };
    std::atomic<int> tornFrames { 0 }, soundingFrames { 0 };

    std::thread reader ([&]
    {
        float l[128], r[128];
        while (! done.load())
        {
            readTapRing (ring, l, r, 128, 48000.0);
            // Stored after the read has finished, so the writer's allowance is counted from a
            // moment when no read was under way.
            readerSeen.store (ring.writeCount.load (std::memory_order_acquire));
            for (int i = 0; i < 128; ++i)
            {
                if (r[i] != 0.5f * l[i])
                    ++tornFrames;
                // Silence also satisfies the ratio above, so sounding frames are counted to show
                // that real audio was compared.
                if (l[i] != 0.0f)
                    ++soundingFrames;
            }
            std::this_thread::yield();
        }
    });

    // The writer never gets far enough ahead of the reader to lap what it reads.
    for (int start = 0; start < io.frames(); start += 128)
    {
        // Blocks are 128 frames, so the writer stops at most 4096 + 128 = 4224 frames past the
        // count the reader last reported.
        while (ring.writeCount.load() > readerSeen.load() + 4096)
            std::this_thread::yield();
        fx.processBlock (io.left.data() + start, io.right.data() + start, nullptr, nullptr, 128);
    }

    // The flag must be set before the join, or the reader would loop forever. After the join its
    // counters are final.
    done = true;
    reader.join();

    EXPECT_EQ (ring.writeCount.load(), 48000u);
    EXPECT_EQ (tornFrames.load(), 0);
    EXPECT_GT (soundingFrames.load(), 0);
    EXPECT_EQ (io.left, in.left) << "Pass through leaves the channel as it was";
    EXPECT_EQ (io.right, in.right);

    // Only the newest frames survive in the ring. The unsigned start index needs a capacity of no
    // more than 48000, otherwise it would wrap.
    for (std::uint64_t k = 48000 - TapRing::capacity; k < 48000; ++k)
    {
        ASSERT_EQ (ring.leftOf (k), in.left[(size_t) k]) << k;
        ASSERT_EQ (ring.rightOf (k), in.right[(size_t) k]) << k;
    }
}

TEST_F (CableOutTest, GainAtMinus60IsSilenceToTheDeviceAndTheChannelCarriesOn)
{
    auto fx = router ({ { CableOutEffect::gain, -60.0f } });
    const auto in = linkedSine (4800);
    const auto out = fx.run (in);
    auto& ring = ringOf (fx, 0);

    EXPECT_EQ (out.left, in.left);
    // -60 dB as a plain factor would be 0.001. The exact zeros expected below show that the bottom
    // of the range means off, from the very first frame.
    EXPECT_EQ (ring.writeCount.load(), 4800u);
    for (std::uint64_t k = 0; k < 4800; ++k)
        ASSERT_EQ (ring.leftOf (k), 0.0f) << k;

    // From unity to -60 dB: a 10 ms glide, then silence.
    auto live = router();
    // Runs at unity first, so the later change meets a gain already in use and has to glide.
    live.run (in);
    live.set ("Gain", -60.0f);
    live.run (signals::sine (24000, 997.0, 48000.0, 0.5f));
    auto& liveRing = ringOf (live, 0);
    const auto w = liveRing.writeCount.load();
    ASSERT_EQ (w, 4800u + 24000u);
    // This is 480 frames, or 10 ms, after the change. The bound is the sine's peak of 0.5 times
    // about 1/e, as for an exponential glide with a 10 ms time constant. The frame lies 23520
    // behind the write position, so the ring must hold more than that.
    EXPECT_LE (std::abs (liveRing.leftOf (w - 24000 + 480)), 0.5f * 0.37f);
    // The last 12000 frames begin 250 ms after the change, which is 25 time constants: e^-25 is
    // about 1.4e-11, well under the limit.
    for (auto k = w - 12000; k < w; ++k)
        ASSERT_LT (std::abs (liveRing.leftOf (k)), 1e-9f) << k;
}

TEST_F (CableOutTest, SendOnlySilencesTheChannelEvenWithoutADevice)
{
    auto fx = router ({ { CableOutEffect::mode, 1.0f } });
    const auto in = linkedSine (1024);
    const auto out = fx.run (in);

    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (peak (out.right), 0.0f);
    EXPECT_FALSE (fx.as<CableOutEffect>().isDestinationOpen (0));
    // The ring holds the input although the output is silent, so the order of copying and
    // silencing matters.
    EXPECT_EQ (ringOf (fx, 0).rightOf (1000), in.right[1000]) << "the copy is taken before the silencing";
}

TEST_F (CableOutTest, TheSecondDestinationIsWrittenOnlyWhileItHasANameWithItsOwnGain)
{
    auto fx = router ({ { CableOutEffect::gain2, -6.0f } });
    auto& second = ringOf (fx, 1);
    fx.run (linkedSine (512));
    EXPECT_EQ (second.writeCount.load(), 0u);
    EXPECT_FALSE (fx.as<CableOutEffect>().isDestinationActive (1));

    // The call returns false because nothing opened, yet the name is kept, and the name alone
    // makes the destination active.
    EXPECT_FALSE (fx.as<CableOutEffect>().setDestination (1, "Stream Mix"));   // no devices here
    EXPECT_TRUE (fx.as<CableOutEffect>().isDestinationActive (1));
    const auto in = linkedSine (512);
    fx.run (in);
    EXPECT_EQ (second.writeCount.load(), 512u) << "a destination that cannot open is still written";
    // -6 dB is a factor of about 0.501. The frame is used as a divisor, so it must not fall on a
    // zero crossing.
    EXPECT_NEAR (second.leftOf (300) / in.left[300], std::pow (10.0f, -6.0f / 20.0f), 1e-5f);
    // Destination 0 was also written during the first run, so its copy of this input starts 512
    // frames later, and it stays at unity.
    EXPECT_EQ (ringOf (fx, 0).leftOf (300 + 512), in.left[300]);

    // Clearing a name succeeds without a device. The count then stands still at 512 rather than
    // going back to zero.
    EXPECT_TRUE (fx.as<CableOutEffect>().setDestination (1, {}));
    fx.run (in);
    EXPECT_EQ (second.writeCount.load(), 512u);
}

TEST_F (CableOutTest, PrepareTellsBothRingsTheWritersNewRate)
{
    auto fx = router();
    // Taken after router() has already prepared once, so the test checks the step of one and not
    // an absolute generation.
    const auto before0 = ringOf (fx, 0).generation.load();
    const auto before1 = ringOf (fx, 1).generation.load();

    fx.prepare (44100.0, 256);

    for (int d = 0; d < 2; ++d)
        EXPECT_EQ (ringOf (fx, d).writerRate.load(), 44100.0);
    EXPECT_EQ (ringOf (fx, 0).generation.load(), before0 + 1);
    EXPECT_EQ (ringOf (fx, 1).generation.load(), before1 + 1);
}

TEST_F (CableOutTest, ANonFiniteSampleNeverReachesTheRing)
{
    auto fx = router();
    fx.guardNonFinite = false;
    auto io = linkedSine (256);
    io.left[10] = std::numeric_limits<float>::quiet_NaN();
    io.right[20] = std::numeric_limits<float>::infinity();
    fx.process (io, Blocks::of (256));

    auto& ring = ringOf (fx, 0);
    EXPECT_EQ (ring.leftOf (10), 0.0f);
    EXPECT_EQ (ring.rightOf (20), 0.0f);
    // The infinity was on the right only. The left sample of the same frame survives, so channels
    // are replaced separately, and the earlier NaN has not spread.
    EXPECT_NE (ring.leftOf (20), 0.0f);
}

//==============================================================================
TEST_F (CableOutTest, StoredValuesCarryBothNamesAndApplyOnTheLastValueOfEach)
{
    CableOutEffect source;
    source.setDestination (0, "Headset Earphone");
    source.setDestination (1, juce::String::fromUTF8 ("Stream \xe2\x80\x93 Mix"));
    ASSERT_EQ (source.numExtraValues(), 32);

    // Index 17, for example, is destination 17 / 16 = 1, chunk 17 % 16 = 1.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (source.extraValue (i), nameChunkValue (source.destinationName (i / 16), i % 16)) << i;
    EXPECT_EQ (source.extraValue (-1), 0.0);
    EXPECT_EQ (source.extraValue (32), 0.0);

    CableOutEffect loaded;

    // Values 16..30 alone change nothing; value 31 applies destination 2.
    for (int i = 16; i < 31; ++i)
        loaded.setExtraValue (i, source.extraValue (i));
    EXPECT_EQ (loaded.destinationName (1), "");
    EXPECT_FALSE (loaded.isDestinationActive (1));
    loaded.setExtraValue (31, source.extraValue (31));
    EXPECT_EQ (loaded.destinationName (1), source.destinationName (1));
    EXPECT_TRUE (loaded.isDestinationActive (1));
    EXPECT_EQ (loaded.destinationName (0), "");

    // Indices outside 0..31 are ignored.
    loaded.setExtraValue (-1, 65.0);
    loaded.setExtraValue (32, 65.0);
    // 47 is 2 * 16 + 15, the closing value of a third destination. Clamping it to the last
    // destination would disturb the name checked below.
    loaded.setExtraValue (47, 65.0);
    EXPECT_EQ (loaded.destinationName (0), "");
    EXPECT_EQ (loaded.destinationName (1), source.destinationName (1));

    loadName (loaded, 0, source.destinationName (0));
    EXPECT_EQ (loaded.destinationName (0), "Headset Earphone");
    EXPECT_TRUE (loaded.isDestinationActive (0));

    // A stored name that is not well-formed reads as none.
    loaded.setExtraValue (16, 255.0);
    // Value 16 is only held until this closing value arrives. The failed decode then clears the
    // old name instead of keeping it.
    loaded.setExtraValue (31, 0.0);
    EXPECT_EQ (loaded.destinationName (1), "");
    EXPECT_FALSE (loaded.isDestinationActive (1));
}

TEST_F (CableOutTest, TheSameNameAgainRetriesUnlessItsDeviceIsOpen)
{
    FakeSinkDevices fakes;
    auto device = fakes.add ("Virtual Cable", true);
    CableOutEffect fx;

    EXPECT_TRUE (fx.setDestination (0, "Virtual Cable"));
    EXPECT_TRUE (fx.isDestinationOpen (0));
    EXPECT_TRUE (fx.setDestination (0, "Virtual Cable"));
    EXPECT_EQ (fakes.attachesOf ("Virtual Cable"), 1) << "an open device is left alone";

    device->open = false;   // unplugged, say
    EXPECT_FALSE (fx.isDestinationOpen (0));
    EXPECT_FALSE (fx.setDestination (0, "Virtual Cable"));
    EXPECT_EQ (fakes.attachesOf ("Virtual Cable"), 2);
    device->open = true;   // the retry left the tap attached to it
    EXPECT_TRUE (fx.isDestinationOpen (0));
    EXPECT_TRUE (fx.setDestination (0, "Virtual Cable"));
    EXPECT_EQ (fakes.attachesOf ("Virtual Cable"), 2);
    // Two attaches have left a single entry, so a retry must not register the same tap twice.
    EXPECT_EQ (device->taps, std::vector<SinkTap*> { &fx.destinationTap (0) });

    // A device that cannot be made: false, and the ring is still written.
    EXPECT_FALSE (fx.setDestination (1, "Gone"));
    EXPECT_FALSE (fx.isDestinationOpen (1));
    EXPECT_EQ (fx.destinationName (1), "Gone");
    EXPECT_FALSE (fx.setDestination (1, "Gone"));
    EXPECT_EQ (fakes.attachesOf ("Gone"), 2);

    EXPECT_TRUE (fx.setDestination (1, {}));
    EXPECT_TRUE (fx.setDestination (1, {}));
    // Two attaches for "Virtual Cable" and two for "Gone" make four.
    EXPECT_EQ ((int) fakes.attaches.size(), 4) << "the empty name asks no device";

    // Indices are clamped; a negative one means destination 0.
    EXPECT_EQ (&fx.destinationTap (-3), &fx.destinationTap (0));
    EXPECT_EQ (&fx.destinationTap (7), &fx.destinationTap (1));
    EXPECT_EQ (fx.destinationName (-1), "Virtual Cable");
}

TEST_F (CableOutTest, DestroyingTheRouterLeavesItsDevices)
{
    FakeSinkDevices fakes;
    auto device = fakes.add ("Out", true);

    {
        auto fx = router();
        fx.as<CableOutEffect>().setDestination (0, "Out");
        fx.as<CableOutEffect>().setDestination (1, "Out");
        EXPECT_EQ (device->taps.size(), 2u);
        fx.run (linkedSine (256));
    }

    // The device holds raw pointers to taps that live inside the effect, so destruction has to
    // remove them or they would dangle.
    EXPECT_TRUE (device->taps.empty());
    // One owner is this variable and the other lies outside the destroyed router, which has given
    // up its share.
    EXPECT_EQ (device.use_count(), 2);
}

TEST_F (CableOutTest, ProcessingAllocatesNothingWithBothDestinationsOn)
{
    auto fx = router();
    fx.as<CableOutEffect>().setDestination (0, "A");
    fx.as<CableOutEffect>().setDestination (1, "B");
    auto io = linkedSine (4096);
    std::size_t allocations = 0;

    {
        AllocationCounter::ScopedArm arm;
        fx.process (io, Blocks::randomUpTo (512, 3));
        // Read while the arm is still in scope, and checked outside it so that the assertions are
        // not counted.
        allocations = arm.allocations();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (ringOf (fx, 0).writeCount.load(), 4096u);
    EXPECT_EQ (ringOf (fx, 1).writeCount.load(), 4096u);
}
