/*
 * Runs the engine for one second as the callback of a real JACK device and then looks at its
 * counters, peaks and block records. The test is skipped unless the environment variable names a
 * server, so an ordinary run needs no audio system. The strips are registered before the callback
 * is added, and the results are read once it has been removed and the device closed.
 */
#include "engine/AudioEngine.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace ondrel
{
namespace
{

// The engine on a real JACK device: the private dummy-driver server of scripts/test.
TEST (EngineOnJack, RunsForASecond)
{
    if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server to test against "
                        "(scripts/test starts one)";

    juce::AudioDeviceManager manager;
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (jack, nullptr) << "this build has no JACK device type";
    jack->scanForDevices();
    ASSERT_FALSE (jack->getDeviceNames (false).isEmpty()) << "the JACK server offers no output device";
    // The manager takes over the device type here, so the checks that use the pointer have to come
    // first.
    manager.addAudioDeviceType (std::move (jack));
    manager.setCurrentAudioDeviceType ("JACK", true);
    const auto error = manager.initialise (2, 2, nullptr, false);
    ASSERT_TRUE (error.isEmpty()) << error;
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";

    auto engine = std::make_unique<AudioEngine>();
    engine->retroRecorder.enabled = false;

    EngineChannel channel;
    channel.type = EngineChannel::audio;
    channel.index = 1;
    channel.inputId = 9;     // hardware input pair 1
    channel.outputId = 1;    // Master 1
    channel.hpfHz = 100.0f;
    channel.sendIds[0] = 2;  // bus 1
    channel.sendGains[0] = 0.5f;
    channel.active = true;
    engine->addChannel (channel);

    EngineChannel master;
    master.type = EngineChannel::master;
    master.index = 1;
    master.outputId = 10;
    master.active = true;
    engine->addChannel (master);

    manager.addAudioCallback (engine.get());
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    manager.removeAudioCallback (engine.get());
    manager.closeAudioDevice();

    // The callback is already removed, so this count stands still and can be compared exactly with
    // blockCounter.
    const auto callbacks = engine->callbackCount.load();
    RecordProperty ("callbacks", (int) callbacks);
    // 1 s of 512-frame blocks at 48 kHz is about 94 callbacks; allow a slow start.
    EXPECT_GT (callbacks, 40u);
    EXPECT_EQ (engine->blockCounter, callbacks) << "every block was processed";
    EXPECT_GT (engine->preparedBlock, 0);
    EXPECT_GT (engine->smoothedBlockUs.load(), 0.0f);
    EXPECT_EQ (engine->lockMissCount.load(), 0);
    EXPECT_EQ (engine->nonFiniteResetCount.load(), 0);
    EXPECT_TRUE (std::isfinite (master.outPeakL.load()));
    EXPECT_TRUE (std::isfinite (channel.postPeakL.load()));

    // Keeps the loop within the history's size, whatever the count of records is.
    const int records = std::min (engine->history.count(), AudioEngine::historySize);

    for (int i = 0; i < records; ++i)
        EXPECT_NE (engine->history[(size_t) i].kind, BlockRecord::skipped);

    // The strips are declared after the engine and so are destroyed before it; they have to leave
    // it while they still exist.
    engine->removeChannel (master);
    engine->removeChannel (channel);
}

} // namespace
} // namespace ondrel
