#include "MixerTestRig.h"

#include "app/EmbeddedResources.h"
#include "app/StartupSound.h"
#include "effects/space/SpaceEffects.h"
#include "hardware/AudioDeviceScan.h"
#include "strip/StripCapture.h"

#include "JackProbe.h"
#include "MessageLoop.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace ondrel;
using test::JackProbe;

/** `jack_connect from to` in the server JACK_DEFAULT_SERVER names. */
bool connectPorts (const juce::String& from, const juce::String& to)
{
    juce::ChildProcess tool;
    return tool.start (juce::StringArray { "jack_connect", from, to }) && tool.waitForProcessToFinish (10000)
           && tool.getExitCode() == 0;
}

/** The mixer's device as the watch of a lost device sees it. */
std::string describeDevice (MainComponent& mixer)
{
    auto& manager = mixer.audioDeviceManager();
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return "nothing (" + manager.getCurrentAudioDeviceType().toStdString() + ")";

    const auto setup = manager.getAudioDeviceSetup();
    return (device->getName() + " (" + device->getTypeName() + "), open " + juce::String ((int) device->isOpen())
            + ", playing " + juce::String ((int) device->isPlaying()) + ", channels in " + setup.inputChannels.toString (2)
            + " out " + setup.outputChannels.toString (2) + ", blocks " + juce::String ((juce::int64) mixer.engine.callbackCount.load())
            + ", stops " + juce::String ((int) mixer.engine.deviceStops.load()) + ", errors "
            + juce::String ((int) mixer.engine.deviceErrors.load())).toStdString();
}

//==============================================================================
/** The program started from a set-up saved on JACK while the test's own JACK server is
    down; another device ("Fake Device" of a second type) is there to be fallen back to. */
class DeviceStartOnJack : public test::MixerTest
{
protected:
    void SetUp() override
    {
        if (! test::hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerSpaceEffects();
        server = std::make_unique<test::PrivateJackServer>();
    }

    void TearDown() override
    {
        mixer.reset();
        outputs.reset();
        server.reset();
        MixerTest::TearDown();
    }

    void startMixer()
    {
        auto options = test::jackOnlyMixerOptions();
        const auto addJack = options.addDeviceTypes;
        options.addDeviceTypes = [addJack] (juce::AudioDeviceManager& manager)
        {
            addJack (manager);
            manager.addAudioDeviceType (std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup {}, "ALSA"));
        };

        mixer = std::make_unique<MainComponent> (options);
        mixer->showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    std::unique_ptr<test::PrivateJackServer> server;
    std::unique_ptr<JackProbe> outputs;
    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (DeviceStartOnJack, AStartWithoutItsJackServerShowsTheLossAndPlaysOnJackOnceTheServerIsBack)
{
    // The set-up a run on JACK saves.
    writeSettings ({ { "audioDeviceState", "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"JACK\" "
                                           "audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>" },
                     { "hardwareSetup", "{\"devices\": [{\"name\": \"system\", \"ins\": 2, \"outs\": 2}], \"master\": \"system\"}" } });

    // The server was there and died just before the program opened it.
    ASSERT_TRUE (server->start()) << server->serverName();
    server->kill();
    startMixer();

    auto& manager = mixer->audioDeviceManager();
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr)
        << "plays on " << manager.getCurrentAudioDevice()->getName() << " (" << manager.getCurrentAudioDeviceType() << ")";
    ASSERT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (mixer->statusLabel.getText(), "Audio device lost");
    EXPECT_TRUE (mixer->deviceNotice.isShowing());
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");

    // Tries that find no server change nothing.
    test::runMessageLoopFor (2500);
    EXPECT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);

    // A Test Tone on Audio 1, to the Master.
    test::toneIntoItsOutput (test::audioStripOf (*mixer, 1));

    // The server comes back: within 15 s the program plays on it, as the set-up saved.
    ASSERT_TRUE (server->start()) << server->serverName();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->isAudioDeviceLost(); }, 15000))
        << mixer->deviceNotice.text();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "system");
    EXPECT_EQ (mixer->deviceNotice.text(), "The audio device system (JACK) is back.");
    EXPECT_TRUE (mixer->statusLabel.getText().endsWith (" ms")) << mixer->statusLabel.getText();
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].name, "system");

    // The tone reaches the program's JACK outputs.
    outputs = std::make_unique<JackProbe> ("ondrel-start-out");
    ASSERT_TRUE (outputs->isRunning()) << outputs->error();
    EXPECT_TRUE (connectPorts (juce::String (ownJackClientName) + ":out_1", "ondrel-start-out:in_1"));
    EXPECT_TRUE (connectPorts (juce::String (ownJackClientName) + ":out_2", "ondrel-start-out:in_2"));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return outputs->peakDb (0) > -30.0f && outputs->peakDb (1) > -30.0f; }, 5000))
        << "peaks " << outputs->peakDb (0) << " / " << outputs->peakDb (1) << " dB\n" << server->portsAndConnections();

    // The saved choice is JACK still.
    const auto stored = storedSettings()->getXmlValue ("audioDeviceState");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
}

//==============================================================================
/** When the server is killed (ms into the start), and whether the start-up sound plays
    on JACK meanwhile, as the program's splash has it. */
struct KilledStart
{
    int ms;
    bool withSound;
};

class DeviceStartOnJackKilled : public DeviceStartOnJack, public ::testing::WithParamInterface<KilledStart> {};

// The server dies while the program starts (this many ms into it): whether the device had
// not opened yet or had opened and then died, the program shows the loss and plays on JACK
// once the server is back.
TEST_P (DeviceStartOnJackKilled, AServerThatDiesDuringTheStartIsShownLostAndReturnedTo)
{
    writeSettings ({ { "audioDeviceState", "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"JACK\" "
                                           "audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>" } });
    ASSERT_TRUE (server->start()) << server->serverName();

    std::unique_ptr<StartupSound> sound;
    int size = 0;
    const auto* wav = findEmbeddedResource ("startup_wav", size);

    if (GetParam().withSound)
    {
        ASSERT_NE (wav, nullptr);
        sound = std::make_unique<StartupSound> (wav, (size_t) size);
        sound->start();
    }

    std::thread killer ([this, ms = GetParam().ms]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        server->kill();
    });

    // (The window opens while the splash's sound plays, which then stops.)
    if (sound != nullptr)
        test::runMessageLoopFor (300);

    startMixer();

    if (sound != nullptr)
    {
        sound->stop();
        sound.reset();
    }

    killer.join();

    auto& manager = mixer->audioDeviceManager();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->isAudioDeviceLost(); }, 5000))
        << "plays on " << describeDevice (*mixer);
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");

    // Within 3 s of the server's return the program plays on it (a try every 2 s, each
    // holding the window less than a second).
    ASSERT_TRUE (server->start()) << server->serverName();
    const auto backAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->isAudioDeviceLost(); }, 15000))
        << mixer->deviceNotice.text();
    const auto backAfter = juce::Time::getMillisecondCounter() - backAt;
    EXPECT_LE (backAfter, 3000u) << "back on JACK " << backAfter << " ms after the server's return";
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (manager.getCurrentAudioDevice()->isPlaying());
}

std::string killedAt (const ::testing::TestParamInfo<KilledStart>& row)
{
    return std::to_string (row.param.ms);
}

std::vector<KilledStart> killedStarts (bool withSound)
{
    std::vector<KilledStart> rows;
    for (int ms = 0; ms <= 1000; ms += 50)
        rows.push_back ({ ms, withSound });
    return rows;
}

// Every 50 ms of the start's first second: before the start, in the scan, as the device's
// client opens and as its first blocks run (bench/hardware/jack-start-stress.sh runs each
// step many times over, and the same with the start-up sound, which the suite leaves out).
INSTANTIATE_TEST_SUITE_P (Delays, DeviceStartOnJackKilled, ::testing::ValuesIn (killedStarts (false)), killedAt);
INSTANTIATE_TEST_SUITE_P (DISABLED_WithTheStartUpSound, DeviceStartOnJackKilled, ::testing::ValuesIn (killedStarts (true)), killedAt);

//==============================================================================
constexpr const char* savedOnJack = "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"JACK\" "
                                    "audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>";

// A server that is up but answers nobody (stopped, as one that hangs or is just starting)
// holds neither the start nor the window: the loss is shown, the tries every 2 s hold the
// message thread for no more than a second, and once the server answers the program plays
// on it.
TEST_F (DeviceStartOnJack, AServerThatDoesNotAnswerNeverHoldsTheWindowAndIsPlayedOnOnceItAnswers)
{
    writeSettings ({ { "audioDeviceState", savedOnJack } });
    ASSERT_TRUE (server->start()) << server->serverName();
    server->pause();

    const auto began = juce::Time::getMillisecondCounter();
    startMixer();
    const auto startMs = juce::Time::getMillisecondCounter() - began;

    EXPECT_LT (startMs, 2500u) << "the start waited for the server";
    ASSERT_TRUE (mixer->isAudioDeviceLost()) << describeDevice (*mixer);
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");

    {
        const test::StallWatch stalls;
        test::runMessageLoopFor (4500);
        EXPECT_LT (stalls.longestMs(), 1000u) << "a try held the message thread";
    }
    EXPECT_TRUE (mixer->isAudioDeviceLost());

    server->resume();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->isAudioDeviceLost(); }, 15000)) << mixer->deviceNotice.text();
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->engine.callbackCount.load() > 10; }, 5000)) << describeDevice (*mixer);
}

// The program on a server that answers nobody ends at once: nothing of its own waits for
// the server as it goes.
TEST_F (DeviceStartOnJack, AMixerWhoseServerDoesNotAnswerGoesAtOnce)
{
    writeSettings ({ { "audioDeviceState", savedOnJack } });
    ASSERT_TRUE (server->start()) << server->serverName();
    server->pause();
    startMixer();
    test::runMessageLoopFor (2500);   // a try under way
    ASSERT_TRUE (mixer->isAudioDeviceLost());

    const auto began = juce::Time::getMillisecondCounter();
    mixer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - began, 1000u);
}

} // namespace
