#include "hardware/AudioDeviceScan.h"
#include "hardware/JackDevice.h"
#include "hardware/JackLibrary.h"
#include "hardware/JackPlayback.h"
#include "hardware/JackServerGate.h"

#include "JackProbe.h"
#include "MessageLoop.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <memory>
#include <ostream>

namespace
{
using namespace ondrel;

/** Writes a constant level into every output and notes the channels it is given. */
struct Source final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::fill (outputs[i], 0.25f, numSamples);

        ins = numInputs;
        outs = numOutputs;
        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> blocks { 0 }, ins { 0 }, outs { 0 };
};

/** Another program whose client name is not UTF-8 (a Latin-1 "à", as older programs and
    scripts with a legacy locale register it): two audio outputs and two audio inputs. */
class LatinProgram
{
public:
    static constexpr const char* name = "ondrel-caf\xe0";

    LatinProgram()
    {
        jack_status_t status {};
        client = jack_client_open (name, JackNoStartServer, &status);

        if (client == nullptr)
            return;

        for (size_t i = 0; i < 2; ++i)
        {
            const auto port = std::to_string (i + 1);
            outs[i] = jack_port_register (client, ("out_" + port).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            ins[i] = jack_port_register (client, ("in_" + port).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }

        jack_set_process_callback (client, [] (jack_nframes_t, void*) { return 0; }, nullptr);
        jack_activate (client);
    }

    ~LatinProgram()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isRunning() const { return client != nullptr; }

    /** The connections of one of its ports, as the server names the other ends. */
    juce::StringArray connectionsOf (jack_port_t* port) const
    {
        juce::StringArray names;

        if (const char** others = jack_port_get_all_connections (client, port))
        {
            for (const char** o = others; *o != nullptr; ++o)
                names.add (juce::String::fromUTF8 (*o));

            jack_free (others);
        }

        return names;
    }

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> outs {}, ins {};
};

const juce::String ownClient { ownJackClientName };

//==============================================================================
struct OpeningRow
{
    const char* label;
    bool listKept;   ///< the mixer keeps a list of connections for its client
};

void PrintTo (const OpeningRow& row, std::ostream* out)
{
    *out << row.label;
}

class JackDeviceOpening : public ::testing::TestWithParam<OpeningRow>
{
protected:
    void SetUp() override
    {
        if (! test::hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        jackDeviceConnections() = {};   // (the device opened last is the test's own)
    }

    void TearDown() override { jackDeviceConnections() = {}; }
};

// A program whose name is not UTF-8 is offered under its name with the ill-formed byte
// shown as U+FFFD, and the device connects to it by the bytes the server gave; it makes
// those connections only when the mixer keeps no list for its client, and runs its
// callback with every chosen channel, connected or not.
TEST_P (JackDeviceOpening, ConnectsToTheNamedClientByItsOwnBytesOnlyWithoutAKeptList)
{
    const LatinProgram other;
    ASSERT_TRUE (other.isRunning());

    juce::StringArray asked;
    jackDeviceConnections().hasListFor = [&asked, kept = GetParam().listKept] (const juce::String& client)
    {
        asked.add (client);
        return kept;
    };

    auto type = makeJackDeviceType();
    type->scanForDevices();
    const auto shown = juce::String::fromUTF8 ("ondrel-caf\xef\xbf\xbd");
    ASSERT_TRUE (type->getDeviceNames (true).contains (shown)) << type->getDeviceNames (true).joinIntoString (", ");
    ASSERT_TRUE (type->getDeviceNames (false).contains (shown)) << type->getDeviceNames (false).joinIntoString (", ");
    EXPECT_FALSE (type->getDeviceNames (true).contains (ownClient));

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (shown, shown));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), shown);
    EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "out_1", "out_2" }));
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "in_1", "in_2" }));
    EXPECT_EQ (device->getCurrentSampleRate(), (double) jack_get_sample_rate (other.client));

    ASSERT_EQ (device->open (3, 3, 48000.0, 512), juce::String());
    Source source;
    device->start (&source);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return source.blocks.load() > 5; }, 5000));
    EXPECT_EQ (source.ins.load(), 2);
    EXPECT_EQ (source.outs.load(), 2);
    EXPECT_EQ (asked, juce::StringArray { ownClient });

    const auto connected = [&] (const juce::StringArray& expected)
    {
        return test::runMessageLoopUntil ([&]
        {
            return other.connectionsOf (other.outs[0]) == expected
                   && other.connectionsOf (other.ins[1]).size() == expected.size();
        }, 1000);
    };

    if (GetParam().listKept)
    {
        test::runMessageLoopFor (300);
        EXPECT_TRUE (connected ({}));
    }
    else
    {
        EXPECT_TRUE (connected ({ ownClient + ":in_1" })) << other.connectionsOf (other.outs[0]).joinIntoString (", ");
        EXPECT_EQ (other.connectionsOf (other.ins[1]), juce::StringArray { ownClient + ":out_2" });
    }

    juce::StringArray going;
    jackDeviceConnections().going = [&going] (const juce::String& client) { going.add (client); };
    device->stop();
    device->close();
    EXPECT_FALSE (device->isOpen());
    EXPECT_EQ (going, juce::StringArray { ownClient }) << "the keeper hears that the client goes";
}

// The Output Routers' type offers the same program by its shown name, and its device
// connects to the program's inputs by the bytes the server gave.
TEST_F (JackDeviceOpening, ARoutersDeviceFeedsAClientWhoseNameIsNotUtf8)
{
    const LatinProgram other;
    ASSERT_TRUE (other.isRunning());

    auto type = makeJackClientOutputType ("ondrel-test-router-scan", [] (const juce::String&) { return juce::String ("ondrel-test-router"); });
    type->scanForDevices();
    const auto shown = juce::String::fromUTF8 ("ondrel-caf\xef\xbf\xbd");
    ASSERT_TRUE (type->getDeviceNames (false).contains (shown)) << type->getDeviceNames (false).joinIntoString (", ");

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (shown, {}));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "in_1", "in_2" }));
    ASSERT_EQ (device->open ({}, 3, 48000.0, 512), juce::String());

    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return other.connectionsOf (other.ins[0]) == juce::StringArray { "ondrel-test-router:out_1" }
               && other.connectionsOf (other.ins[1]) == juce::StringArray { "ondrel-test-router:out_2" };
    }, 2000)) << other.connectionsOf (other.ins[0]).joinIntoString (", ");

    device->close();
}

//==============================================================================
/** A client of the test's own, opened alone: it can set the server's block size and pose
    as another of the program's clients (a second copy's, a router's) with one audio port
    each way. */
class RawClient
{
public:
    explicit RawClient (const char* name, bool withPorts = false)
    {
        jack_status_t status {};
        client = jack_client_open (name, JackNoStartServer, &status);

        if (client != nullptr && withPorts)
        {
            jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            jack_activate (client);
        }
    }

    ~RawClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    jack_client_t* client = nullptr;
};

/** Whether a device list names one of the program's own clients. */
bool listsOwnClient (const juce::StringArray& names)
{
    for (const auto& name : names)
        if (isOwnJackClientName (name))
            return true;

    return false;
}

// A server stopped between the scan and the opening holds the opening less than a second;
// the opening that ends once the server goes on is kept for the next try, but not once
// its server died: after a restart a new client plays. A device follows the server's block
// size, the program's own clients are never offered as devices, and when the server dies
// the device's client alone tells every other client of the program to leave the server
// alone.
TEST (JackDeviceOnItsOwnServer, AStoppedOrRestartedServerHoldsNoOpeningAndADeadClientIsNeverTaken)
{
    if (! test::hasTestJackServer())
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    // (What the devices note of the device opened last is the test's own.)
    jackDeviceConnections() = {};
    struct Forget
    {
        ~Forget() { jackDeviceConnections() = {}; }
    } forget;

    test::PrivateJackServer server;
    ASSERT_TRUE (server.start()) << server.serverName();
    auto destination = std::make_unique<test::JackProbe> ("ondrel-dest");
    ASSERT_TRUE (destination->isRunning()) << destination->error();

    auto type = makeJackDeviceType();
    type->scanForDevices();
    ASSERT_TRUE (type->getDeviceNames (false).contains ("ondrel-dest")) << type->getDeviceNames (false).joinIntoString (", ");
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("ondrel-dest", {}));
    ASSERT_NE (device, nullptr);

    // A server death another client of the process sees as the client opens (as the
    // connection keeper's would) ends the opening before any call on the client.
    jackDeviceClientOpenedHook() = [] { JackServerGate::serverGone(); };
    EXPECT_EQ (device->open ({}, 3, 48000.0, 512), juce::String (jackDeviceErrors::serverGone));
    jackDeviceClientOpenedHook() = nullptr;
    EXPECT_FALSE (device->isOpen());
    type->scanForDevices();   // (a client that opens lets calls be made again)
    ASSERT_TRUE (JackServerGate::serverUp());

    server.pause();
    const auto openedAt = juce::Time::getMillisecondCounter();
    EXPECT_EQ (device->open ({}, 3, 48000.0, 512), juce::String (jackDeviceErrors::noAnswer));
    EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, 1500u) << "the opening waited for the stopped server";
    EXPECT_FALSE (device->isOpen());

    // The server goes on (the late opening ends), and dies; it starts again.
    server.resume();
    test::runMessageLoopFor (1000);
    server.kill();
    test::runMessageLoopFor (300);
    destination.reset();
    ASSERT_TRUE (server.start()) << server.serverName();
    destination = std::make_unique<test::JackProbe> ("ondrel-dest");
    ASSERT_TRUE (destination->isRunning()) << destination->error();

    type->scanForDevices();
    device.reset (type->createDevice ("ondrel-dest", {}));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open ({}, 3, 48000.0, 512), juce::String());
    Source source;
    device->start (&source);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return source.blocks.load() > 5; }, 3000)) << "the device plays";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return destination->isConnected (0) && destination->isConnected (1); }, 2000));
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);

    // Another block size: the device reports it.
    {
        RawClient sizer ("ondrel-block-size");
        ASSERT_NE (sizer.client, nullptr);
        EXPECT_EQ (jack_set_buffer_size (sizer.client, 256), 0);
    }
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return device->getCurrentBufferSizeSamples() == 256; }, 3000))
        << device->getCurrentBufferSizeSamples();
    EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> { 256 });

    // The device's client, a second copy's and a router's are not offered.
    {
        const RawClient secondCopy (ownJackClientName, true), router (outputRouterJackClientNameFor ("ondrel-dest").toRawUTF8(), true);
        ASSERT_NE (secondCopy.client, nullptr);
        ASSERT_NE (router.client, nullptr);
        auto another = makeJackDeviceType();
        another->scanForDevices();
        EXPECT_TRUE (another->getDeviceNames (false).contains ("ondrel-dest"));
        EXPECT_FALSE (listsOwnClient (another->getDeviceNames (false))) << another->getDeviceNames (false).joinIntoString (", ");
        EXPECT_FALSE (listsOwnClient (another->getDeviceNames (true))) << another->getDeviceNames (true).joinIntoString (", ");
    }

    // The server dies: the device is not open, and no client of the process calls it.
    ASSERT_TRUE (JackServerGate::serverUp());
    server.kill();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! device->isOpen(); }, 3000));
    EXPECT_FALSE (JackServerGate::serverUp()) << "the device's client saw its server die";
    device->stop();
    device.reset();
    destination.reset();
}

INSTANTIATE_TEST_SUITE_P (Rows, JackDeviceOpening,
                          ::testing::Values (OpeningRow { "NoList", false }, OpeningRow { "ListKept", true }),
                          [] (const auto& info) { return std::string (info.param.label); });

} // namespace
