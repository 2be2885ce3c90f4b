#include "app/EmbeddedResources.h"
#include "app/StartupSound.h"
#include "hardware/JackPlayback.h"

#include "MessageLoop.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

TEST (StartupSoundOnJack, AServerThatDiesUnderTheChimeLeavesItToStopWithoutCallingTheServer)
{
    if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    test::PrivateJackServer server;
    ASSERT_TRUE (server.start()) << server.serverName();

    int size = 0;
    const auto* wav = findEmbeddedResource ("startup_wav", size);
    ASSERT_NE (wav, nullptr);
    StartupSound sound (wav, (size_t) size);
    sound.start();
    ASSERT_TRUE (sound.waitUntilOpened (5000));
    ASSERT_EQ (sound.getState(), StartupSound::State::playing);
    auto* device = sound.currentDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getTypeName(), "JACK");

    // The server dies while the chime plays; the mixer, opening meanwhile, makes a client
    // of its own, which has libjack free the chime's dead one.
    server.kill();
    EXPECT_TRUE (test::runMessageLoopUntil ([device] { return ! device->isOpen(); }, 5000));
    makeJackPlaybackType ("ondrel-chime-next")->scanForDevices();

    // The splash closes.
    sound.stop();
    EXPECT_EQ (sound.getState(), StartupSound::State::stopped);
    EXPECT_EQ (sound.currentDevice(), nullptr);
}

} // namespace
