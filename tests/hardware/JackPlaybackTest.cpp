#include "hardware/AudioDeviceScan.h"
#include "hardware/JackDevice.h"
#include "hardware/JackPlayback.h"

#include "JackProbe.h"
#include "MessageLoop.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace
{
using namespace ondrel;

/** Writes a constant level into every output and counts its blocks. */
struct ConstantSource final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::fill (outputs[i], 0.25f, numSamples);
        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedAt = device->getCurrentSampleRate(); }
    void audioDeviceStopped() override { ++stops; }
    void audioDeviceError (const juce::String&) override { ++errors; }

    std::atomic<int> blocks { 0 }, stops { 0 }, errors { 0 };
    double startedAt = 0.0;
};

/** A client of the test's own that patches ports together and asks about connections. */
class Patchbay
{
public:
    Patchbay()
    {
        jack_status_t status {};
        client = jack_client_open ("ondrel-patchbay", JackNoStartServer, &status);
    }

    ~Patchbay()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connect (const char* from, const char* to) { return client != nullptr && jack_connect (client, from, to) == 0; }

    bool connected (const char* port, const char* to)
    {
        auto* p = client != nullptr ? jack_port_by_name (client, port) : nullptr;
        return p != nullptr && jack_port_connected_to (p, to) != 0;
    }

private:
    jack_client_t* client = nullptr;
};

//==============================================================================
TEST (JackPlayback, PlaysUnderItsOwnClientNameIntoThePhysicalPlaybackPorts)
{
    if (! test::hasTestJackServer())
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    test::JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error();

    auto type = makeJackPlaybackType ("ondrel-playback-test");
    EXPECT_EQ (type->getTypeName(), "JACK");
    type->scanForDevices();
    ASSERT_EQ (type->getDeviceNames (false), juce::StringArray { "system" });
    EXPECT_TRUE (type->getDeviceNames (true).isEmpty());
    EXPECT_EQ (type->getDefaultDeviceIndex (false), 0);
    EXPECT_EQ (type->createDevice ("ondrel-probe", {}), nullptr);   // only the playback ports

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", {}));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> { 48000.0 });
    EXPECT_TRUE (device->getInputChannelNames().isEmpty());

    juce::BigInteger outputs;
    outputs.setRange (0, 2, true);
    ASSERT_EQ (device->open ({}, outputs, 48000.0, device->getDefaultBufferSize()), "");
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    ConstantSource source;
    device->start (&source);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_EQ (source.startedAt, 48000.0);

    // Its own name, not the program's; its outputs reach the server's speakers.
    const auto clients = probe.clientsWithPorts();
    EXPECT_TRUE (clients.contains ("ondrel-playback-test")) << clients.joinIntoString (", ");
    EXPECT_FALSE (clients.contains (ownJackClientName)) << clients.joinIntoString (", ");

    Patchbay patchbay;
    EXPECT_TRUE (patchbay.connected ("ondrel-playback-test:out_1", "system:playback_1"));
    EXPECT_TRUE (patchbay.connected ("ondrel-playback-test:out_2", "system:playback_2"));

    // What the callback writes is what the port plays.
    ASSERT_TRUE (patchbay.connect ("ondrel-playback-test:out_2", "ondrel-probe:in_1"));
    probe.waitForFreshWindow (3000);
    EXPECT_NEAR (probe.peakDb (0), juce::Decibels::gainToDecibels (0.25f), 0.1f);
    EXPECT_GT (source.blocks.load(), 0);

    device->stop();
    EXPECT_EQ (source.stops.load(), 1);
    EXPECT_FALSE (device->isPlaying());
    probe.waitForFreshWindow (3000);
    EXPECT_LT (probe.peakDb (0), -150.0f);   // stopped: silence, not the last block again

    device->close();
    device.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([&probe] { return ! probe.clientsWithPorts().contains ("ondrel-playback-test"); }, 3000));
}

//==============================================================================
/** How a device of each of the two types is made: the start-up sound's playback client
    and an Output Router's client of a destination. */
struct GoneServerRow
{
    const char* what;
    const char* clientName;
    std::function<std::unique_ptr<juce::AudioIODeviceType>()> makeType;
    const char* deviceName;
};

TEST (JackPlayback, AClientWhoseServerDiedIsClosedWithoutCallingItAndOpensAgainWhenItIsBack)
{
    if (! test::hasTestJackServer())
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    const GoneServerRow rows[] = {
        { "start-up sound", "ondrel-gone-sound", [] { return makeJackPlaybackType ("ondrel-gone-sound"); }, "system" },
        { "Output Router", "ondrel-gone-router",
          [] { return makeJackClientOutputType ("ondrel-gone-scan", [] (const juce::String&) { return juce::String ("ondrel-gone-router"); }); },
          "ondrel-probe" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        test::PrivateJackServer server;
        ASSERT_TRUE (server.start()) << server.serverName();

        auto destination = std::make_unique<test::JackProbe>();
        ASSERT_TRUE (destination->isRunning()) << destination->error();

        auto type = row.makeType();
        type->scanForDevices();
        std::unique_ptr<juce::AudioIODevice> device (type->createDevice (row.deviceName, {}));
        ASSERT_NE (device, nullptr);
        juce::BigInteger outputs;
        outputs.setRange (0, 2, true);
        ASSERT_EQ (device->open ({}, outputs, 48000.0, device->getDefaultBufferSize()), "");
        ConstantSource source;
        device->start (&source);
        ASSERT_TRUE (test::runMessageLoopUntil ([&source] { return source.blocks.load() > 4; }, 3000));

        // The server dies: the callback hears of it as an error, and the device is no
        // longer open.
        server.kill();
        EXPECT_TRUE (test::runMessageLoopUntil ([&source] { return source.errors.load() > 0; }, 5000));
        EXPECT_FALSE (device->isOpen());

        // The next client the process opens (here one that finds no server) has libjack
        // free the dead ones; closing the device after that must not reach into them.
        jack_status_t status {};
        EXPECT_EQ (jack_client_open ("ondrel-gone-next", JackNoStartServer, &status), nullptr);
        destination->close();
        device->stop();
        device->close();
        device.reset();

        // The server is back: a new device of the same type opens under the same client
        // name and plays again.
        ASSERT_TRUE (server.start()) << server.serverName();
        destination = std::make_unique<test::JackProbe>();
        ASSERT_TRUE (destination->isRunning()) << destination->error();
        type->scanForDevices();
        device.reset (type->createDevice (row.deviceName, {}));
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->open ({}, outputs, 48000.0, device->getDefaultBufferSize()), "");
        const int before = source.blocks.load();
        device->start (&source);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return source.blocks.load() > before + 4; }, 3000));
        EXPECT_TRUE (destination->clientsWithPorts().contains (row.clientName)) << destination->clientsWithPorts().joinIntoString (", ");

        device->stop();
        device->close();
        device.reset();
        destination.reset();
    }
}

//==============================================================================
// With the server stopped (it neither ends nor answers), closing an Output Router's device
// and the mixer's, and scanning again, each hold the caller well under a second; the
// clients go once the server goes on.
TEST (JackPlayback, ClosingAndScanningWithTheServerStoppedHoldTheCallerUnderASecond)
{
    if (! test::hasTestJackServer())
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    test::PrivateJackServer server;
    ASSERT_TRUE (server.start()) << server.serverName();
    auto destination = std::make_unique<test::JackProbe>();
    ASSERT_TRUE (destination->isRunning()) << destination->error();

    juce::BigInteger outputs;
    outputs.setRange (0, 2, true);
    auto routerType = makeJackClientOutputType ("ondrel-stopped-scan", [] (const juce::String&) { return juce::String ("ondrel-stopped-router"); });
    routerType->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> router (routerType->createDevice ("ondrel-probe", {}));
    ASSERT_NE (router, nullptr);
    ASSERT_EQ (router->open ({}, outputs, 48000.0, router->getDefaultBufferSize()), "");
    ConstantSource source;
    router->start (&source);

    jackDeviceConnections() = {};   // (the device opened last is the test's own)
    struct Forget
    {
        ~Forget() { jackDeviceConnections() = {}; }
    } forget;
    auto mixerType = makeJackDeviceType();
    mixerType->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (mixerType->createDevice ("ondrel-probe", {}));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open ({}, outputs, 48000.0, 512), "");
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return source.blocks.load() > 4; }, 3000));
    ASSERT_TRUE (destination->clientsWithPorts().contains ("ondrel-stopped-router"));

    // (Should a call wait for the stopped server, it lets the server go on after 5 s: the
    // test fails instead of hanging.)
    server.pause();
    std::promise<void> resumed;
    std::thread rescue ([&server, done = resumed.get_future()]
    {
        if (done.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
            server.resume();
    });
    const auto timed = [] (auto&& work)
    {
        const auto start = juce::Time::getMillisecondCounter();
        work();
        return juce::Time::getMillisecondCounter() - start;
    };
    EXPECT_LT (timed ([&] { router->stop(); router->close(); router.reset(); }), 1000u) << "the router's closing";
    EXPECT_LT (timed ([&] { device->close(); device.reset(); }), 1000u) << "the mixer's device's closing";
    EXPECT_LT (timed ([&] { routerType->scanForDevices(); }), 1000u) << "a router's scan";
    EXPECT_TRUE (routerType->getDeviceNames (false).isEmpty());
    EXPECT_LT (timed ([&] { mixerType->scanForDevices(); }), 1000u) << "the mixer's scan";
    EXPECT_EQ (source.stops.load(), 1);

    // The server goes on: the clients leave it.
    resumed.set_value();
    rescue.join();
    server.resume();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        const auto clients = destination->clientsWithPorts();
        return ! clients.contains ("ondrel-stopped-router") && ! clients.contains (ownJackClientName);
    }, 5000)) << destination->clientsWithPorts().joinIntoString (", ");
    destination.reset();
}

} // namespace
