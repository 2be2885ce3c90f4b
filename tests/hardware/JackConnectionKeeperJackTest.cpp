#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"

#include "JackProbe.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <memory>
#include <set>

namespace
{
using namespace ondrel;

constexpr const char* probeName = "ondrel-keeper-probe";

/** A client in the mixer's name with its two inputs and two outputs, as the framework's
    device opens it; it can make the framework's default connections. */
class MixerStandIn
{
public:
    ~MixerStandIn() { close(); }

    bool open()
    {
        jack_status_t status {};
        client = jack_client_open (ownJackClientName, JackNoStartServer, &status);

        if (client == nullptr)
            return false;

        for (const auto* name : { "in_1", "in_2" })
            jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        for (const auto* name : { "out_1", "out_2" })
            jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

        return jack_activate (client) == 0;
    }

    void close()
    {
        if (client != nullptr)
            jack_client_close (client);
        client = nullptr;
    }

    juce::String port (const char* name) const { return juce::String (jack_get_client_name (client)) + ":" + name; }

    bool connect (const juce::String& from, const juce::String& to) { return jack_connect (client, from.toRawUTF8(), to.toRawUTF8()) == 0; }

    void connectDefaults()
    {
        connect ("system:capture_1", port ("in_1"));
        connect ("system:capture_2", port ("in_2"));
        connect (port ("out_1"), "system:playback_1");
        connect (port ("out_2"), "system:playback_2");
    }

    /** Every connection its ports have now, under the mixer's lasting client name. */
    std::set<JackConnection> connections() const
    {
        std::set<JackConnection> found;

        for (const auto* name : { "in_1", "in_2", "out_1", "out_2" })
        {
            auto* p = jack_port_by_name (client, port (name).toRawUTF8());
            const bool output = juce::String (name).startsWith ("out");

            if (const char** others = p != nullptr ? jack_port_get_all_connections (client, p) : nullptr)
            {
                const auto own = juce::String (ownJackClientName) + ":" + name;
                for (const char** o = others; *o != nullptr; ++o)
                    found.insert (output ? JackConnection { own, *o } : JackConnection { *o, own });
                jack_free (others);
            }
        }

        return found;
    }

private:
    jack_client_t* client = nullptr;
};

std::set<JackConnection> asSet (const std::vector<JackConnection>& list) { return { list.begin(), list.end() }; }

std::string describeConnections (const std::set<JackConnection>& connections)
{
    juce::String text;
    for (const auto& c : connections)
        text << c.from << " -> " << c.to << "\n";
    return text.toStdString();
}

const juce::String mixerName { ownJackClientName };
const JackConnection toProbe { mixerName + ":out_1", juce::String (probeName) + ":in_1" };

class KeptJackConnections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        ASSERT_TRUE (mixer.open());
        probe = std::make_unique<test::JackProbe> (probeName);
        ASSERT_TRUE (probe->isRunning()) << probe->error();
        keeper = std::make_unique<JackConnectionKeeper> (1500);
        keeper->start();
    }

    /** The user's patch, taken in by the keeper: the mixer's first output into the probe. */
    void patchAndWaitForTheKeeper()
    {
        ASSERT_TRUE (mixer.connect (mixer.port ("out_1"), toProbe.to));
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == std::set<JackConnection> { toProbe }; }, 3000))
            << describeConnections (asSet (keeper->connections()));
    }

    /** The mixer's client goes (`alsoTheProbe`: and then the probe, as a server that dies
        takes every client at once) and opens again with the framework's defaults. */
    void loseAndReopenTheMixer (bool alsoTheProbe = false)
    {
        keeper->hold (mixerName);
        mixer.close();
        if (alsoTheProbe)
            probe.reset();
        ASSERT_TRUE (mixer.open());
        mixer.connectDefaults();
    }

    MixerStandIn mixer;
    std::unique_ptr<test::JackProbe> probe;
    std::unique_ptr<JackConnectionKeeper> keeper;
};

TEST_F (KeptJackConnections, TheListFollowsTheServerWhoeverChangesIt)
{
    patchAndWaitForTheKeeper();

    // (The server shows a connection from its next cycle on.)
    mixer.connectDefaults();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return keeper->connections().size() == 5 && asSet (keeper->connections()) == mixer.connections(); },
                                            3000))
        << describeConnections (asSet (keeper->connections()));

    probe.reset();   // the other program leaves: JACK drops its connections, and so does the list
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == mixer.connections(); }, 3000))
        << describeConnections (asSet (keeper->connections()));
    EXPECT_EQ (asSet (keeper->connections()).count (toProbe), 0u);
}

TEST_F (KeptJackConnections, AClientOpenedAgainGetsExactlyItsConnectionsBackWithoutTheDefaults)
{
    patchAndWaitForTheKeeper();
    loseAndReopenTheMixer();

    // Until it is said to have opened, nothing is made and its defaults are not kept.
    juce::Thread::sleep (400);
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe });
    EXPECT_EQ (mixer.connections().count (toProbe), 0u);

    keeper->clientOpened (mixerName);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 3000))
        << describeConnections (mixer.connections());

    // And from then on it follows the server again.
    juce::Thread::sleep (700);
    ASSERT_TRUE (mixer.connect ("system:capture_1", mixer.port ("in_1")));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()).size() == 2; }, 3000))
        << describeConnections (asSet (keeper->connections()));
}

TEST_F (KeptJackConnections, AClientOpenedWithoutBeingAwayKeepsWhatItHas)
{
    mixer.connectDefaults();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return keeper->connections().size() == 4; }, 3000));

    keeper->clientOpened (mixerName);
    juce::Thread::sleep (400);
    EXPECT_EQ (mixer.connections().size(), 4u);
}

TEST_F (KeptJackConnections, AHandedOverListIsMadeWhenTheClientOpensAndOnlyItsOwnConnectionsAreTaken)
{
    // A new process: its list comes from the one before, and its client opens with defaults.
    keeper.reset();
    mixer.close();
    JackConnectionKeeper next (1500);
    next.handOver ({ toProbe, { "system:capture_1", juce::String (probeName) + ":in_2" } });
    EXPECT_EQ (asSet (next.connections()), std::set<JackConnection> { toProbe });
    next.start();
    ASSERT_TRUE (mixer.open());
    mixer.connectDefaults();
    next.clientOpened (mixerName);

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 3000))
        << describeConnections (mixer.connections());
    EXPECT_FALSE (probe->isConnected (1)) << "a connection between two other programs is not made";
}

struct ComingBack
{
    int afterMs;
    bool madeAgain;
};

class AProgramThatComesBack : public KeptJackConnections, public ::testing::WithParamInterface<ComingBack>
{
};

TEST_P (AProgramThatComesBack, IsPatchedAgainWithinTheWaitAndDroppedAfterIt)
{
    patchAndWaitForTheKeeper();
    loseAndReopenTheMixer (true);
    keeper->clientOpened (mixerName);

    // Meanwhile the defaults went, and the connection waits.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().empty(); }, 2000)) << describeConnections (mixer.connections());
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe });

    test::runMessageLoopFor (GetParam().afterMs);
    probe = std::make_unique<test::JackProbe> (probeName);
    ASSERT_TRUE (probe->isRunning());
    const bool made = test::runMessageLoopUntil ([&] { return mixer.connections().count (toProbe) == 1; }, 1000);
    EXPECT_EQ (made, GetParam().madeAgain);
    EXPECT_EQ (asSet (keeper->connections()).count (toProbe), GetParam().madeAgain ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P (KeptJackConnections, AProgramThatComesBack,
                          ::testing::Values (ComingBack { 300, true }, ComingBack { 2500, false }),
                          [] (const ::testing::TestParamInfo<ComingBack>& info) { return info.param.madeAgain ? "Soon" : "TooLate"; });

} // namespace
