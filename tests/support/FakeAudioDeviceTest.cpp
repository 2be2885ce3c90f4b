/*
 * Checks the fake device driven directly and then through a juce::AudioDeviceManager. Both tests
 * attach a callback that counts its calls and doubles input 0, run blocks by hand on the test's
 * thread, and compare the counts, which are exact because no audio thread exists.
 */
#include "FakeAudioDevice.h"

#include <gtest/gtest.h>

using ondrel::test::FakeAudioIODevice;
using ondrel::test::FakeAudioIODeviceType;

namespace
{
// Copies input 0 to every output, doubled, and records what it was told.
struct DoublingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                           int numFrames, const juce::AudioIODeviceCallbackContext&) override
    {
        ++blocks;
        frames += numFrames;
        // Each output sample is written, zeros when there are no inputs, because the device fills
        // the outputs with 0.123 beforehand.
        for (int ch = 0; ch < numOuts; ++ch)
            for (int i = 0; i < numFrames; ++i)
                outs[ch][i] = numIns > 0 ? 2.0f * ins[0][i] : 0.0f;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        ++starts;
        // Read from the device at start, so open() has to come first.
        rate = device->getCurrentSampleRate();
        blockSize = device->getCurrentBufferSizeSamples();
    }

    void audioDeviceStopped() override { ++stops; }

    int blocks = 0, starts = 0, stops = 0, blockSize = 0;
    std::int64_t frames = 0;
    double rate = 0;
};
} // namespace

TEST (FakeAudioDevice, DrivesAThousandBlocksThroughTheCallback)
{
    FakeAudioIODevice device ({ 2, 4, 44100.0, 128 });
    DoublingCallback cb;
    // The masks are bit sets: 3 is inputs 0 and 1, 15 is outputs 0 to 3.
    ASSERT_TRUE (device.open (3, 15, 44100.0, 128).isEmpty());
    device.setInputGenerator ([] (int, float* dest, int n, std::int64_t first)
                              {
                                  // The ramp follows the absolute frame, so it runs on across
                                  // blocks: the second starts at frame 128 with 0.28.
                                  for (int i = 0; i < n; ++i)
                                      dest[i] = (float) ((first + i) % 100) * 0.01f;
                              });
    device.start (&cb);
    EXPECT_EQ (cb.starts, 1);
    EXPECT_EQ (cb.rate, 44100.0);
    EXPECT_EQ (cb.blockSize, 128);

    ASSERT_TRUE (device.runBlocks (1000));
    EXPECT_EQ (cb.blocks, 1000);
    EXPECT_EQ (cb.frames, 128000);
    EXPECT_EQ (device.framesRun(), 128000);

    // The last block started at frame 127872: its first input sample is 72 * 0.01.
    const auto& out = device.lastOutput();
    EXPECT_EQ (out.getNumChannels(), 4);
    EXPECT_FLOAT_EQ (out.getSample (3, 0), 2.0f * 0.72f);

    // cb is destroyed before device, so it is detached here, ahead of the device's destructor.
    device.stop();
    EXPECT_EQ (cb.stops, 1);
    EXPECT_FALSE (device.runBlocks (1));
}

TEST (FakeAudioDevice, OpensThroughADeviceManager)
{
    juce::AudioDeviceManager manager;
    // The manager takes ownership; the raw pointer stays usable while the manager lives.
    auto* type = new FakeAudioIODeviceType ({ 2, 2, 48000.0, 256 });
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
    manager.setCurrentAudioDeviceType ("Fake", true);

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Fake Device";
    setup.inputDeviceName = "Fake Device";
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    DoublingCallback cb;
    manager.addAudioCallback (&cb);
    ASSERT_NE (type->lastCreated(), nullptr);
    ASSERT_TRUE (type->lastCreated()->runBlocks (10));
    EXPECT_EQ (cb.blocks, 10);
    // The device was started before cb was added; the manager passes the start on to a late
    // callback, which is how cb knows the size.
    EXPECT_EQ (cb.blockSize, 256);

    manager.removeAudioCallback (&cb);
    manager.closeAudioDevice();
    // Closing deletes the device, whose onDestroyed clears the type's pointer.
    EXPECT_EQ (type->lastCreated(), nullptr);
}
