/*
 * Checks how taps are mixed into shared output devices, how those devices are opened, shared, lost
 * and closed, and which names count as devices, all against fakes instead of hardware. Most tests
 * attach taps by device name, which goes through the global registry, and then run blocks by hand
 * on the fake device. Others skip the opening: they prepare a SharedDevice, add taps to it and
 * call its audio callback directly. The rings hold constants or a ramp, so the expected output is
 * a simple sum or slope. A tap has to leave a device before its memory is freed.
 */
#include "hardware/AudioDeviceScan.h"
#include "hardware/SharedDevice.h"
#include "hardware/SinkTap.h"

#include "AllocationCounter.h"
#include "FakeOutputDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using namespace ondrel;
using namespace ondrel::test;
using CableOut::SharedDevice;

namespace
{
    /** A tap whose ring holds `frames` frames of a constant left and right. */
    std::unique_ptr<SinkTap> steadyTap (float left, float right, int frames = 8192)
    {
        // On the heap, so that the tap keeps its address while the vectors that hold such pointers
        // grow.
        auto tap = std::make_unique<SinkTap>();
        initSinkTap (*tap);
        std::vector<float> interleaved;
        for (int i = 0; i < frames; ++i)
        {
            interleaved.push_back (left);
            interleaved.push_back (right);
        }
        // The ring is filled once and nothing refills it, so a test must run fewer frames than it
        // asked for here if it expects a steady level.
        tap->ring->write (interleaved.data(), frames, 2);
        return tap;
    }

    /** Runs one callback of n frames straight into two channels of `out`. */
    void runCallback (SharedDevice& device, juce::AudioBuffer<float>& out, int n)
    {
        // Starts from a level that no test expects, so samples the callback failed to overwrite
        // would show.
        juce::FloatVectorOperations::fill (out.getWritePointer (0), 0.123f, n);
        if (out.getNumChannels() > 1)
            juce::FloatVectorOperations::fill (out.getWritePointer (1), 0.123f, n);
        device.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), out.getNumChannels(), n, {});
    }

    void expectAll (const float* samples, int n, float value, const char* what)
    {
        // The assertion leaves this helper at the first wrong sample, which keeps the report
        // short; the calling test goes on after it.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (samples[i], value, 1e-6f) << what << " at " << i;
    }

    class SharedDeviceTest : public ::testing::Test
    {
    protected:
        void TearDown() override { CableOut::sharedDeviceRegistry().clear(); }
    };
}

//==============================================================================
TEST_F (SharedDeviceTest, OpensAt48000WhenOfferedElseTheFirstRateAndAtTheDefaultBuffer)
{
    struct Row
    {
        const char* what;
        juce::Array<double> rates;
        double expected;
    };

    // 48000 wins wherever it stands in the list, as in the first row. Without it the first entry
    // counts, not the highest or the nearest, and an empty list falls back to 48000.
    const Row rows[] = { { "44100 and 48000", { 44100.0, 48000.0 }, 48000.0 },
                         { "only 44100", { 44100.0 }, 44100.0 },
                         { "none", {}, 48000.0 },
                         { "96000 then 88200", { 96000.0, 88200.0 }, 96000.0 } };

    for (const auto& row : rows)
    {
        FakeOutputDevices fakes;
        FakeOutputSetup setup;
        setup.rates = row.rates;
        setup.defaultBuffer = 256;
        fakes.add ("Cable", setup);

        // Declared after the fakes, so the device closes before the fakes it was opened from are
        // destroyed.
        SharedDevice device;
        ASSERT_TRUE (device.open ("Cable")) << row.what;
        const auto& log = fakes.logOf ("Cable");
        EXPECT_EQ (log.openedRate, row.expected) << row.what;
        EXPECT_EQ (log.openedBuffer, 256) << row.what;
        EXPECT_TRUE (log.openedInputs.isZero()) << row.what;
        EXPECT_EQ (log.openedOutputs.toInteger(), 3) << row.what << ": outputs 0 and 1";
        EXPECT_EQ (device.sampleRate(), row.expected) << row.what;
        // The buffer of 256 is below the minimum, so the scratch is larger than one block.
        EXPECT_EQ (device.scratchFrames(), 512) << row.what << ": at least 512 frames";
        EXPECT_TRUE (device.isOpen()) << row.what;
    }
}

TEST_F (SharedDeviceTest, NamesAreMatchedExactlyAndARefusingDeviceStaysClosed)
{
    FakeOutputDevices fakes;
    fakes.add ("Cable");
    FakeOutputSetup busy;
    busy.refusesToOpen = true;
    fakes.add ("Busy", busy);
    fakes.addInput ("Microphone", 2);

    SharedDevice device;
    // A different case, a trailing space and an empty name must each miss; there is no fallback to
    // a similar or default device.
    EXPECT_FALSE (device.open ("cable"));
    EXPECT_FALSE (device.open ("Cable "));
    EXPECT_FALSE (device.open ({}));
    EXPECT_FALSE (device.open ("Microphone")) << "an input is no output device";
    EXPECT_FALSE (device.open ("Busy"));
    EXPECT_FALSE (device.isOpen());
    // Here a device object was created before its open() failed, so the failure path has to free
    // it.
    EXPECT_EQ (fakes.logOf ("Busy").alive, 0) << "the refusing device was deleted";
    // The same object opens normally after five refusals, so a failed open leaves nothing behind
    // that blocks the next one.
    EXPECT_TRUE (device.open ("Cable"));

    // Without a type maker nothing opens.
    CableOut::deviceTypeMaker() = nullptr;
    // A second object is needed because the first is open by now and would not show the effect of
    // the missing maker.
    SharedDevice other;
    EXPECT_FALSE (other.open ("Cable"));
}

TEST_F (SharedDeviceTest, TheProgramsOwnJackClientsAreNeverOpened)
{
    FakeOutputDevices fakes ("JACK");
    fakes.add ("Ondrel Quen");
    fakes.add ("Ondrel Quen-01");
    fakes.add ("ondrel-probe");

    SharedDevice device;
    // The fakes do offer both names, so the refusal comes from the rule about own clients and not
    // from a failed lookup.
    EXPECT_FALSE (device.open ("Ondrel Quen"));
    EXPECT_FALSE (device.open ("Ondrel Quen-01"));
    EXPECT_TRUE (device.open ("ondrel-probe"));

    struct Row
    {
        const char* name;
        bool own;
    };

    // The program's name and its start-up sound's name match whole or with a hyphen and digits
    // after them, and the router's name may be followed by a destination. A bare hyphen, a letter
    // among the digits, a space before them or another case makes the name foreign.
    for (const auto& row : { Row { "Ondrel Quen", true }, Row { "Ondrel Quen-01", true }, Row { "Ondrel Quen-123", true },
                             Row { "Ondrel Quen-", false }, Row { "Ondrel Quen-1a", false }, Row { "Ondrel QuenX", false },
                             Row { "Ondrel Quen 01", false }, Row { "system", false }, Row { "ondrel quen", false },
                             Row { "JUCEJack", false }, Row { "Ondrel Quen start-up sound", true },
                             Row { "Ondrel Quen start-up sound-01", true }, Row { "Ondrel Quen start-up", false },
                             Row { "Ondrel Quen Output Router", true }, Row { "Ondrel Quen Output Router to system", true },
                             Row { "Ondrel Quen Output Router to obs-01", true }, Row { "Ondrel Quen Output", false } })
        EXPECT_EQ (isOwnJackClientName (row.name), row.own) << row.name;

    // The rule belongs to the JACK type; the same name under ALSA is an ordinary device.
    EXPECT_TRUE (isOwnDeviceOfType ("JACK", "Ondrel Quen-02"));
    EXPECT_FALSE (isOwnDeviceOfType ("ALSA", "Ondrel Quen-02"));
}

TEST (OutputRouterJackClientName, IsTheDestinationsNameAfterTheProgramsAndFitsJack)
{
    EXPECT_EQ (outputRouterJackClientNameFor ("system"), "Ondrel Quen Output Router to system");
    EXPECT_EQ (outputRouterJackClientNameFor ("ondrel-probe"), "Ondrel Quen Output Router to ondrel-probe");
    EXPECT_TRUE (isOwnJackClientName (outputRouterJackClientNameFor ("obs")));

    // Exactly 60 bytes stays whole; longer is cut at a character and ends in a hash of
    // the whole name, so names that differ only past the cut stay apart.
    const auto prefix = juce::String ("Ondrel Quen Output Router to ");
    // The prefix takes 29 bytes, which leaves 31 for the destination.
    const auto fits = juce::String::repeatedString ("a", 60 - prefix.length());
    EXPECT_EQ (outputRouterJackClientNameFor (fits), prefix + fits);

    // The two names agree in their first 48 characters and at most 31 bytes fit after the prefix,
    // so cutting alone would make them equal. The hash has to tell them apart.
    const auto longA = juce::String ("PulseAudio JACK Sink for the streaming program, first");
    const auto longB = juce::String ("PulseAudio JACK Sink for the streaming program, second");
    const auto a = outputRouterJackClientNameFor (longA);
    const auto b = outputRouterJackClientNameFor (longB);
    EXPECT_LE ((int) a.getNumBytesAsUTF8(), 60);
    EXPECT_TRUE (a.startsWith (prefix + "PulseAudio JACK"));
    EXPECT_NE (a, b);
    EXPECT_EQ (a, outputRouterJackClientNameFor (longA));   // the same at every call
    EXPECT_TRUE (a.fromLastOccurrenceOf (" ", false, false).containsOnly ("0123456789abcdef")) << a;
    // Six hash digits and the space before them leave at most 24 bytes for the start of the
    // destination's name.
    EXPECT_EQ (a.fromLastOccurrenceOf (" ", false, false).length(), 6);

    // Two-byte characters are never split.
    const auto accents = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 40);
    // Forty characters of two bytes make 80, or 109 with the prefix, so the name must be cut. Half
    // a character at the cut would fail the validity check, and the last check rules out a name
    // that dropped the accents altogether.
    const auto cut = outputRouterJackClientNameFor (accents);
    EXPECT_LE ((int) cut.getNumBytesAsUTF8(), 60);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (cut.toRawUTF8(), (int) cut.getNumBytesAsUTF8()));
    EXPECT_TRUE (cut.contains (juce::CharPointer_UTF8 ("\xc3\xa9")));
}

//==============================================================================
TEST_F (SharedDeviceTest, TwoTapsOnOneDeviceSumOnChannelsZeroAndOne)
{
    FakeOutputDevices fakes;
    fakes.add ("Cable");
    // The sums differ per channel, 0.25 + 0.125 on the left and 0.5 - 0.25 on the right, so
    // swapped channels or a missing tap would show.
    auto a = steadyTap (0.25f, 0.5f);
    auto b = steadyTap (0.125f, -0.25f);

    ASSERT_TRUE (attachSinkToDevice (*a, "Cable"));
    ASSERT_TRUE (attachSinkToDevice (*b, "Cable"));
    EXPECT_EQ (a->device, b->device) << "one device per name";

    auto* device = fakes.deviceOf ("Cable");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (fakes.logOf ("Cable").created, 1);
    ASSERT_TRUE (device->runBlock (512));
    expectAll (device->output().getReadPointer (0), 512, 0.375f, "left");
    expectAll (device->output().getReadPointer (1), 512, 0.25f, "right");

    // Both taps sit in the slots of the one device.
    auto* shared = dynamic_cast<SharedDevice*> (a->device);
    // The tap knows its device through a more general type, so the cast is needed to count the
    // slots.
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (shared->numTaps(), 2);
}

TEST_F (SharedDeviceTest, AOneChannelDeviceGetsTheLeftSignalOnly)
{
    FakeOutputDevices fakes;
    FakeOutputSetup mono;
    mono.outputs = 1;
    fakes.add ("Mono", mono);
    auto a = steadyTap (0.25f, 0.5f);
    auto b = steadyTap (0.125f, 0.75f);

    ASSERT_TRUE (attachSinkToDevice (*a, "Mono"));
    ASSERT_TRUE (attachSinkToDevice (*b, "Mono"));
    auto* device = fakes.deviceOf ("Mono");
    ASSERT_TRUE (device->runBlock (480));
    // The left levels 0.25 and 0.125 give 0.375. Any share of the right levels, 0.5 and 0.75,
    // would move the result away from it.
    expectAll (device->output().getReadPointer (0), 480, 0.375f, "the one channel");
}

TEST_F (SharedDeviceTest, ABlockLargerThanTheScratchIsServedInChunksWithoutASeam)
{
    // The ring's writer runs at a quarter of the device's rate, so a 2048-frame block
    // needs only 512 written frames; a ramp read through four 512-frame chunks must
    // come out as one unbroken ramp.
    SharedDevice device;
    // Sets the rate and the scratch without opening a device, so the callback can be called
    // directly.
    device.prepare (48000.0, 512);
    ASSERT_EQ (device.scratchFrames(), 512);

    SinkTap tap;
    initSinkTap (tap);
    // 12000 written frames per second against 48000 played ones advance the reader a quarter of a
    // frame per output frame.
    tap.ring->writerRate.store (12000.0);
    std::vector<float> ramp;
    for (int i = 0; i < 8192; ++i)
    {
        ramp.push_back ((float) i * 1e-4f);
        ramp.push_back ((float) -i * 1e-4f);
    }
    tap.ring->write (ramp.data(), 8192, 2);
    ASSERT_TRUE (device.addTap (tap));

    juce::AudioBuffer<float> out (2, 2048);
    runCallback (device, out, 2048);

    const float* left = out.getReadPointer (0);
    const float* right = out.getReadPointer (1);
    // The writer stands at frame 8192, so a reader 1536 frames behind begins near 6656, where the
    // ramp is about 0.67.
    EXPECT_GT (left[0], 0.5f) << "the ramp, about 1536 frames behind the writer";

    for (int i = 1; i < 2048; ++i)
    {
        // The ramp climbs 1e-4 per written frame, hence 0.25e-4 per output frame. A read position
        // that was repeated or skipped where two chunks meet, at 512, 1024 or 1536, would give a
        // step of 0 or double, far outside the tolerance.
        ASSERT_NEAR (left[i] - left[i - 1], 0.25e-4f, 0.02e-4f) << "seam at " << i;
        ASSERT_NEAR (right[i], -left[i], 1e-6f) << i;
    }

    // The tap is declared after the device and so is destroyed first; it has to leave its slot
    // before that.
    device.removeTap (tap);
}

TEST_F (SharedDeviceTest, TheCallbackZeroesItsOutputsWithoutTapsAndSkipsMissingRings)
{
    SharedDevice device;
    device.prepare (48000.0, 256);
    SinkTap ringless;   // never initialised: no ring
    ASSERT_TRUE (device.addTap (ringless));

    juce::AudioBuffer<float> out (3, 512);
    // The third channel lies beyond the two that taps are mixed into. It starts at a known level,
    // so the callback has to clear it too.
    juce::FloatVectorOperations::fill (out.getWritePointer (2), 0.5f, 512);
    device.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 3, 512, {});

    for (int ch = 0; ch < 3; ++ch)
        expectAll (out.getReadPointer (ch), 512, 0.0f, "a channel without a signal");

    device.removeTap (ringless);
}

//==============================================================================
TEST_F (SharedDeviceTest, The33rdTapIsRefusedAndLeftDetached)
{
    FakeOutputDevices fakes;
    fakes.add ("Cable");
    std::vector<std::unique_ptr<SinkTap>> taps;

    for (int i = 0; i < SharedDevice::numSlots; ++i)
    {
        taps.push_back (steadyTap (0.01f, 0.02f));
        ASSERT_TRUE (attachSinkToDevice (*taps.back(), "Cable")) << i;
    }

    auto extra = steadyTap (0.5f, 0.5f);
    EXPECT_FALSE (attachSinkToDevice (*extra, "Cable"));
    // A refused attach leaves no trace in the tap: device, owner and name are all unset, as if it
    // had never been tried.
    EXPECT_EQ (extra->device, nullptr);
    EXPECT_EQ (extra->owner, nullptr);
    EXPECT_TRUE (extra->deviceName.isEmpty());
    EXPECT_FALSE (isSinkOpen (*extra));
    EXPECT_EQ (fakes.logOf ("Cable").created, 1) << "the open device was used, not a second one";

    auto* device = fakes.deviceOf ("Cable");
    ASSERT_TRUE (device->runBlock (512));
    // 32 times 0.01 is 0.32; had the refused tap been mixed in, its 0.5 would bring the level to
    // 0.82.
    expectAll (device->output().getReadPointer (0), 512, 0.32f, "32 taps of 0.01");

    // A freed slot takes the next tap.
    detachSinkFromDevice (*taps.front());
    EXPECT_TRUE (attachSinkToDevice (*extra, "Cable"));
    taps.clear();
}

TEST_F (SharedDeviceTest, TheLastTapGoingClosesTheDeviceAndANewAttachReopensIt)
{
    FakeOutputDevices fakes;
    fakes.add ("Cable");
    // The log belongs to the name and not to one device object, so it can still be read after the
    // device is deleted, and it counts across reopenings.
    const auto& log = fakes.logOf ("Cable");

    auto a = steadyTap (0.1f, 0.1f);
    auto b = steadyTap (0.1f, 0.1f);
    ASSERT_TRUE (attachSinkToDevice (*a, "Cable"));
    ASSERT_TRUE (attachSinkToDevice (*b, "Cable"));
    EXPECT_EQ (log.alive, 1);

    detachSinkFromDevice (*a);
    EXPECT_EQ (log.alive, 1) << "one tap still holds it";
    destroySinkTap (*b);
    EXPECT_EQ (log.alive, 0) << "closed with its last tap";
    // The registry does not keep a device alive. The entry stays behind, expired, and the taps are
    // the owners.
    EXPECT_TRUE (CableOut::sharedDeviceRegistry().at ("Cable").expired());

    // The expired entry must not be taken for an open device: this attach opens a second one,
    // which the count of 2 shows.
    ASSERT_TRUE (attachSinkToDevice (*a, "Cable"));
    EXPECT_EQ (log.alive, 1);
    EXPECT_EQ (log.opened, 2);

    // A new empty name detaches, which closes the device too.
    EXPECT_TRUE (attachSinkToDevice (*a, {}));
    EXPECT_EQ (log.alive, 0);
}

TEST_F (SharedDeviceTest, AnUnknownNameOrARefusingDeviceMakesNoRegistryEntry)
{
    FakeOutputDevices fakes;
    FakeOutputSetup busy;
    busy.refusesToOpen = true;
    fakes.add ("Busy", busy);
    auto tap = steadyTap (0.1f, 0.1f);

    for (const char* name : { "Nowhere", "Busy" })
    {
        EXPECT_FALSE (attachSinkToDevice (*tap, name)) << name;
        EXPECT_EQ (tap->device, nullptr) << name;
        EXPECT_TRUE (tap->deviceName.isEmpty()) << name;
        // count() looks the name up without adding it, so the check itself cannot create the
        // entry.
        EXPECT_EQ (CableOut::sharedDeviceRegistry().count (name), 0u) << name;
    }
}

TEST_F (SharedDeviceTest, AStoppedOrFailedDeviceReadsAsNotOpenAndTheSameNameOpensItAnew)
{
    struct Row
    {
        const char* what;
        void (*fail) (FakeOutputDevice&);
    };
    // Three separate signs of loss: the device no longer plays, it reported an error while still
    // playing, or it plays with its outputs unconnected. Each one alone must make the taps read as
    // not open.
    const Row rows[] = { { "stopped", [] (FakeOutputDevice& d) { d.failNow(); } },
                         { "an error while it still reads as playing", [] (FakeOutputDevice& d) { d.reportError(); } },
                         { "its outputs lost their connections", [] (FakeOutputDevice& d) { d.setConnected (false); } } };

    for (const auto& row : rows)
    {
        FakeOutputDevices fakes;
        fakes.add ("Cable");
        auto a = steadyTap (0.25f, 0.25f);
        auto b = steadyTap (0.5f, 0.5f);
        ASSERT_TRUE (attachSinkToDevice (*a, "Cable")) << row.what;
        ASSERT_TRUE (attachSinkToDevice (*b, "Cable")) << row.what;

        row.fail (*fakes.deviceOf ("Cable"));
        EXPECT_FALSE (isSinkOpen (*a)) << row.what;
        EXPECT_FALSE (isSinkOpen (*b)) << row.what;

        // The retry of one tap opens a new device; the other stays on the failed one until
        // it retries too.
        ASSERT_TRUE (attachSinkToDevice (*a, "Cable")) << row.what;
        EXPECT_TRUE (isSinkOpen (*a)) << row.what;
        EXPECT_NE (a->device, b->device) << row.what;
        // The failed device is still held by the second tap, so it lives beside the new one until
        // that tap moves.
        EXPECT_EQ (fakes.logOf ("Cable").alive, 2) << row.what;
        ASSERT_TRUE (attachSinkToDevice (*b, "Cable")) << row.what;
        EXPECT_EQ (a->device, b->device) << row.what;
        // The second tap found the new device under the name instead of opening a third, and its
        // move released the failed one.
        EXPECT_EQ (fakes.logOf ("Cable").alive, 1) << row.what;

        // Asked for again, because the device that was made to fail has been deleted by now.
        auto* device = fakes.deviceOf ("Cable");
        ASSERT_TRUE (device->runBlock (512)) << row.what;
        expectAll (device->output().getReadPointer (0), 512, 0.75f, row.what);
    }
}

TEST_F (SharedDeviceTest, ADeviceWhoseConnectionsShowAfterItOpenedReadsAsOpenAndThenFollowsThem)
{
    FakeOutputDevices fakes;
    FakeOutputSetup late;
    // Right after opening, this fake shows no connections yet. That must not be read as a loss;
    // missing connections count only once they have been seen.
    late.connectsLate = true;
    fakes.add ("Probe", late);
    auto tap = steadyTap (0.25f, 0.25f);

    ASSERT_TRUE (attachSinkToDevice (*tap, "Probe")) << "JACK shows the connections from a later cycle on";
    EXPECT_TRUE (isSinkOpen (*tap));
    auto* device = fakes.deviceOf ("Probe");
    ASSERT_NE (device, nullptr);

    device->setConnected (true);
    EXPECT_TRUE (isSinkOpen (*tap));
    device->setConnected (false);
    EXPECT_FALSE (isSinkOpen (*tap)) << "the destination went away";
    device->setConnected (true);
    EXPECT_TRUE (isSinkOpen (*tap)) << "connected again by hand";
    // The open state follows the connections of one device, and coming back needs no second open.
    EXPECT_EQ (fakes.logOf ("Probe").opened, 1);
}

//==============================================================================
TEST_F (SharedDeviceTest, TheCallbackAllocatesNothingAndAttachRunsNoCallback)
{
    FakeOutputDevices fakes;
    FakeOutputSetup big;
    big.defaultBuffer = 1024;
    fakes.add ("Cable", big);
    std::vector<std::unique_ptr<SinkTap>> taps;

    for (int i = 0; i < SharedDevice::numSlots; ++i)
    {
        // Eight blocks of 1024 frames take 8192, half of what is written here, so the rings do not
        // run dry during the measurement.
        taps.push_back (steadyTap (0.01f, 0.01f, 16384));
        ASSERT_TRUE (attachSinkToDevice (*taps.back(), "Cable"));
    }

    auto* device = fakes.deviceOf ("Cable");
    EXPECT_EQ (device->blocksRun(), 0) << "attaching ran no callback";

    {
        // Armed after the attaching, which may allocate, so the counts cover just the blocks run
        // in this scope.
        AllocationCounter::ScopedArm arm;
        for (int block = 0; block < 8; ++block)
            ASSERT_TRUE (device->runBlock (1024));
        EXPECT_EQ (arm.allocations(), 0u);
        // Freeing is checked as well, since it can make the audio thread wait on the allocator
        // just as allocating can.
        EXPECT_EQ (arm.releases(), 0u);
    }

    // Detaching returns although no block is being run, so it must not wait for a next callback to
    // let go of the tap.
    detachSinkFromDevice (*taps[3]);
    EXPECT_EQ (device->blocksRun(), 8) << "detaching ran no callback";
    taps.clear();
}

TEST_F (SharedDeviceTest, AttachAndDetachWhileTheCallbackRunsOnAnotherThread)
{
    SharedDevice device;
    device.prepare (48000.0, 512);
    // The callback loop runs as fast as it can and uses up even this larger ring, which is why
    // silence is among the accepted levels.
    auto held = steadyTap (0.25f, 0.25f, 32768);
    ASSERT_TRUE (device.addTap (*held));

    std::atomic<bool> stop { false };
    std::atomic<int> callbacks { 0 };
    std::atomic<int> wrong { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 64);
        while (! stop.load())
        {
            device.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 64, {});
            // The taps hold constants, so one sample stands for the block. 0.5 occurs when the
            // held ring has run dry while the passing tap still plays.
            const float v = out.getSample (0, 63);
            // 0.25 from the held tap, plus 0.5 while the passing tap is in (or silence
            // when a ring under-ran); never anything else.
            if (! (v == 0.0f || std::abs (v - 0.25f) < 1e-6f || std::abs (v - 0.75f) < 1e-6f || std::abs (v - 0.5f) < 1e-6f))
                ++wrong;
            ++callbacks;
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        auto passing = steadyTap (0.5f, 0.5f, 2048);
        ASSERT_TRUE (device.addTap (*passing));
        std::this_thread::yield();
        // Must not return while a callback still reads the tap, because the tap is freed at the
        // end of this round.
        device.removeTap (*passing);
        // The tap and its ring are freed here: the callback must no longer read them.
    }

    stop.store (true);
    // Joined before the counters are read and before the held tap is removed, so nothing runs on
    // the device from here on.
    audio.join();
    // Without one callback, the zero in the next check would mean nothing.
    EXPECT_GT (callbacks.load(), 0);
    EXPECT_EQ (wrong.load(), 0);
    device.removeTap (*held);
}

TEST (SpinLock, TakesAtOnceWhenFreeAndWaitsForTheHolder)
{
    CableOut::SpinLock lock;
    EXPECT_TRUE (lock.tryLock());
    // The lock is not recursive: a second try fails even on the thread that holds it.
    EXPECT_FALSE (lock.tryLock());

    std::atomic<bool> taken { false };
    std::thread other ([&]
    {
        lock.lock();
        taken.store (true);
        lock.unlock();
    });

    // Gives the other thread time to reach the lock. If it starts later than this, the flag is
    // still false and the check holds all the same.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (taken.load()) << "the other thread yields until the holder lets go";
    lock.unlock();
    other.join();
    EXPECT_TRUE (taken.load());
    EXPECT_FALSE (lock.isLocked());
}

//==============================================================================
TEST_F (SharedDeviceTest, TheDeviceListMergesDirectionsAndLeavesOutTheProgramsOwnClients)
{
    FakeOutputDevices fakes ("JACK");
    FakeOutputSetup duplex;
    duplex.inputs = 2;
    duplex.outputs = 2;
    fakes.add ("system", duplex);
    fakes.add ("ondrel-probe");
    fakes.addInput ("mic", 1);
    // Offers inputs and outputs, so it would be listed in both directions if its name were not
    // recognised as the program's own.
    fakes.add ("Ondrel Quen-01", duplex);
    fakes.add ("Ondrel-Music Out");
    fakes.add ("Ondrel-16");

    auto type = CableOut::deviceTypeMaker()();
    const auto listed = scanAudioDevices (*type, nullptr);

    struct Row
    {
        const char* name;
        int inputs, outputs;
        bool isVirtualCable;
    };

    // The devices with inputs come first, then those with outputs alone, by name within each group
    // and not in the order added. The capital in "Ondrel-" matters: "ondrel-probe" is no virtual
    // cable.
    const Row expected[] = { { "mic", 1, 0, false }, { "system", 2, 2, false }, { "Ondrel-16", 0, 2, true },
                             { "Ondrel-Music Out", 0, 2, true }, { "ondrel-probe", 0, 2, false } };

    // A fatal check, since the loop indexes the expected rows by the size of the list.
    ASSERT_EQ (listed.size(), std::size (expected));
    for (size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ (listed[i].name, expected[i].name) << i;
        EXPECT_EQ (listed[i].inputs, expected[i].inputs) << expected[i].name;
        EXPECT_EQ (listed[i].outputs, expected[i].outputs) << expected[i].name;
        EXPECT_EQ (listed[i].outputChannelNames.size(), expected[i].outputs) << expected[i].name;
        EXPECT_EQ (listed[i].isVirtualCable, expected[i].isVirtualCable) << expected[i].name;
        EXPECT_EQ (listed[i].detail, "JACK");
    }

    EXPECT_EQ (fakes.logOf ("system").opened, 0) << "listing opens no device";
    // Devices that the scan creates to ask for their channels are deleted again before it returns.
    EXPECT_EQ (fakes.logOf ("system").alive, 0);
}

TEST_F (SharedDeviceTest, TheOpenDeviceIsListedFromItselfWithoutASecondOne)
{
    FakeOutputDevices fakes;
    fakes.add ("Cable");
    fakes.add ("Other");
    auto type = CableOut::deviceTypeMaker()();
    std::unique_ptr<juce::AudioIODevice> open (type->createDevice ("Cable", {}));
    ASSERT_EQ (fakes.logOf ("Cable").created, 1);

    const auto listed = scanAudioDevices (*type, open.get());
    ASSERT_EQ (listed.size(), 2u);
    EXPECT_EQ (listed[0].outputs, 2);
    EXPECT_EQ (fakes.logOf ("Cable").created, 1) << "the open device answered for itself";
    // A device that is not open has to be created once to be asked for its channels.
    EXPECT_EQ (fakes.logOf ("Other").created, 1);
}

TEST_F (SharedDeviceTest, RoutersChooseAmongTheListedOutputDevices)
{
    deviceListSource() = []
    {
        std::vector<OndrelCables::Device> devices (3);
        devices[0].name = "mic";
        devices[0].inputs = 2;
        devices[1].name = "system";
        devices[1].inputs = 2;
        devices[1].outputs = 2;
        devices[2].name = "ondrel-probe";
        devices[2].outputs = 2;
        return devices;
    };

    // The microphone drops out because it has no outputs, and the rest keep the order of the list.
    EXPECT_EQ (CableOut::outputDeviceNames(), (juce::StringArray { "system", "ondrel-probe" }));

    // A lister, when set, takes the place of the device list and is not added to it: "system" is
    // gone from the result.
    CableOut::outputDeviceLister() = [] { return juce::StringArray { "Test Cable" }; };
    EXPECT_EQ (CableOut::outputDeviceNames(), juce::StringArray { "Test Cable" });

    // Both hooks are global and the fixture's TearDown clears just the registry, so the test
    // resets them itself. With neither set, the list of names is empty.
    CableOut::outputDeviceLister() = nullptr;
    deviceListSource() = nullptr;
    EXPECT_TRUE (CableOut::outputDeviceNames().isEmpty());
}
