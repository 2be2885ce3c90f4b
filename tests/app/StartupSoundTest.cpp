/*
 * Checks StartupSound, mostly against device types handed over through a factory that takes the
 * place of the machine's sound hardware. A test that expects a device calls start(), then
 * waitUntilOpened(), and only then reads the state or the fake device, because the opening goes on
 * in a thread of its own. The tests pull the blocks through the fake device themselves and look at
 * its output, so seconds of chime are counted in blocks and not waited for.
 */
#include "app/EmbeddedResources.h"
#include "app/StartupSound.h"

#include "FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using namespace ondrel;

// Holds only a pointer to the embedded bytes and frees nothing. The lookup reports its size as an
// int, while StartupSound is given a size_t, hence the cast.
struct Wav
{
    Wav()
    {
        int size = 0;
        data = findEmbeddedResource ("startup_wav", size);
        bytes = (size_t) size;
    }
    const void* data = nullptr;
    size_t bytes = 0;
};

/** A device type that offers nothing, like ALSA or JACK on a machine without sound. */
class NoDevices final : public juce::AudioIODeviceType
{
public:
    NoDevices() : juce::AudioIODeviceType ("ALSA") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {}; }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

TEST (StartupSound, PlaysTheChimeOnceThroughTheFirstDeviceThatOpens)
{
    Wav wav;
    // Set when the factory runs, so it is read only after waitUntilOpened() has returned true.
    test::FakeAudioIODeviceType* fake = nullptr;
    StartupSound sound (wav.data, wav.bytes, [&]
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.emplace_back (new NoDevices());
        auto type = std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup { 0, 2, 44100.0, 512 });
        // The plain pointer is taken before the move, since the unique_ptr is null afterwards and
        // the vector owns the type.
        fake = type.get();
        types.push_back (std::move (type));
        return types;
    });

    EXPECT_EQ (sound.sourceSampleRate(), 44100.0);
    sound.start();
    ASSERT_TRUE (sound.waitUntilOpened (5000));
    ASSERT_EQ (sound.getState(), StartupSound::State::playing);
    auto* device = fake->lastCreated();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (sound.currentDevice(), device);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    float peak = 0.0f;
    // 40 blocks of 512 frames at 44.1 kHz are 20480 frames, about 0.46 s. The peak is gathered
    // over all of them, so a quiet beginning of the chime does not fail the test.
    for (int block = 0; block < 40; ++block)
    {
        ASSERT_TRUE (device->runBlocks (1));
        peak = juce::jmax (peak, device->lastOutput().getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.1f);

    // After its 2.8 s the chime is over and the device plays silence.
    device->runBlocks ((int) (3.0 * 44100 / 512));
    // 3.0 * 44100 / 512 is cut to 258 blocks; with the 40 before, 152576 frames or about 3.46 s
    // have run. Exactly 0.0 is expected on all channels, not just a faint rest.
    EXPECT_EQ (device->lastOutput().getMagnitude (0, 512), 0.0f);

    sound.stop();
    EXPECT_EQ (sound.getState(), StartupSound::State::stopped);
    EXPECT_EQ (sound.currentDevice(), nullptr);
}

TEST (StartupSound, StaysSilentWhenNoDeviceOpens)
{
    Wav wav;
    StartupSound sound (wav.data, wav.bytes, []
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        // The only type on offer has no device names and creates nothing, so opening comes to an
        // end without a device: waitUntilOpened() still returns true, and the state tells the
        // difference.
        types.emplace_back (new NoDevices());
        return types;
    });

    sound.start();
    ASSERT_TRUE (sound.waitUntilOpened (5000));
    EXPECT_EQ (sound.getState(), StartupSound::State::silent);
    EXPECT_EQ (sound.currentDevice(), nullptr);
    sound.stop();
}

TEST (StartupSound, NeverTakesADirectHardwareDevice)
{
    Wav wav;
    test::FakeAudioIODeviceType* fake = nullptr;
    StartupSound sound (wav.data, wav.bytes, [&]
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        // The fake could be opened, but the rule passed as the last argument refuses every device,
        // whatever its name.
        auto type = std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup { 0, 2, 48000.0, 256 }, "ALSA");
        fake = type.get();
        types.push_back (std::move (type));
        return types;
    }, [] (const juce::String&, const juce::String&) { return false; });

    sound.start();
    ASSERT_TRUE (sound.waitUntilOpened (5000));
    EXPECT_EQ (sound.getState(), StartupSound::State::silent);
    // The refusal has to come before createDevice is called; opening the device and closing it
    // again would already leave a created one here.
    EXPECT_EQ (fake->lastCreated(), nullptr);
}

TEST (StartupSound, BytesThatAreNoWavGiveSilence)
{
    const char junk[] = "not a wave file at all";
    StartupSound sound (junk, sizeof (junk), [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); });
    sound.start();
    // Read straight after start(), without waiting: bytes that cannot be decoded settle the state
    // at once.
    EXPECT_EQ (sound.getState(), StartupSound::State::silent);

    StartupSound empty (nullptr, 0);
    empty.start();
    EXPECT_EQ (empty.getState(), StartupSound::State::silent);
}

TEST (StartupSound, ResamplesForADeviceThatRunsAtAnotherRate)
{
    Wav wav;
    test::FakeAudioIODeviceType* fake = nullptr;
    StartupSound sound (wav.data, wav.bytes, [&]
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        // At 48 kHz a block of 480 frames lasts 10 ms, so 100 blocks make one second.
        auto type = std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup { 0, 2, 48000.0, 480 });
        fake = type.get();
        types.push_back (std::move (type));
        return types;
    });

    sound.start();
    ASSERT_TRUE (sound.waitUntilOpened (5000));
    ASSERT_EQ (sound.getState(), StartupSound::State::playing);
    auto* device = fake->lastCreated();
    ASSERT_NE (device, nullptr);

    // 2.8 s of chime at 48 kHz: sound until about 2.8 s, silence by 3.0 s.
    device->runBlocks ((int) (2.5 * 48000 / 480));
    // 250 blocks have brought the device to 2.5 s. The next ten reach 2.6 s, still inside the
    // chime, and at least one of them must carry sound.
    float late = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        device->runBlocks (1);
        late = juce::jmax (late, device->lastOutput().getMagnitude (0, 480));
    }
    EXPECT_GT (late, 0.0f);
    // Another 50 blocks lead from 2.6 s to 3.1 s, past the end of the chime.
    device->runBlocks ((int) (0.5 * 48000 / 480));
    EXPECT_EQ (device->lastOutput().getMagnitude (0, 480), 0.0f);
}

/** A device type whose driver hangs in createDevice until the test lets it go. */
class HangingDriver final : public juce::AudioIODeviceType
{
public:
    // Shared by the test and the driver through a shared_ptr, because the driver outlives the
    // StartupSound that started it. Both events are manual-reset: once signalled they stay so, and
    // a wait that begins late returns at once.
    struct Control
    {
        juce::WaitableEvent entered { true }, release { true };
        std::atomic<bool> destroyed { false };
    };

    explicit HangingDriver (std::shared_ptr<Control> c) : juce::AudioIODeviceType ("JACK"), control (std::move (c)) {}
    ~HangingDriver() override { control->destroyed = true; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "system" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        control->entered.signal();
        // Bounded to 10 s, so a test that fails before it signals does not hold the opening thread
        // forever.
        control->release.wait (10000);
        return new test::FakeAudioIODevice (test::FakeAudioIODevice::Setup { 0, 2, 48000.0, 256 });
    }

private:
    std::shared_ptr<Control> control;
};

TEST (StartupSound, ADriverThatReturnsAfterStopGaveUpIsClosedByTheOpeningThread)
{
    Wav wav;
    auto control = std::make_shared<HangingDriver::Control>();
    {
        StartupSound sound (wav.data, wav.bytes, [control]
        {
            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.emplace_back (new HangingDriver (control));
            return types;
        });

        sound.start();
        // Makes sure the opening thread is inside createDevice before stop() is called; otherwise
        // the stop could come before the driver hangs and the case would not be tested.
        ASSERT_TRUE (control->entered.wait (5000));

        const auto before = juce::Time::getMillisecondCounterHiRes();
        sound.stop (50);
        // stop() was given 50 ms. The limit of 2000 leaves room for a slow machine, yet is far
        // below the 10 s the driver may hang.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 2000.0);
        EXPECT_EQ (sound.getState(), StartupSound::State::stopped);
        EXPECT_EQ (sound.currentDevice(), nullptr);
    } // the sound object is gone while its driver is still busy

    // The driver's type must still exist, since its createDevice is running on the opening thread;
    // destroying it with the sound object would pull it away under that call.
    EXPECT_FALSE (control->destroyed.load());
    control->release.signal();

    // The opening thread finishes, sees the stop, closes the device and frees everything.
    for (int i = 0; i < 500 && ! control->destroyed.load(); ++i)
        juce::Thread::sleep (10);
    // The loop looks up to 500 times, 10 ms apart, so the thread has about 5 s to clean up.
    EXPECT_TRUE (control->destroyed.load());
}

TEST (StartupSound, SharedDeviceRule)
{
    // The type alone does not decide: ALSA appears with both answers, and the device's name makes
    // the difference.
    struct Row { const char* type; const char* device; bool shared; };
    const Row rows[] = {
        { "JACK", "system", true },
        { "ALSA", "Default ALSA Output (currently PipeWire Media Server)", true },
        { "ALSA", "Pulseaudio output", true },
        { "ALSA", "HDA Intel PCH, ALC3246 Analog; Direct hardware device without any conversions", false },
        { "ALSA", "hw:0,0", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (StartupSound::isSharedDevice (row.type, row.device), row.shared) << row.device;
}
} // namespace
