#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"

#include "JackProbe.h"
#include "JumpingClock.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <set>

namespace ondrel
{
void PrintTo (const JackConnection& connection, std::ostream* out)
{
    *out << connection.from << " -> " << connection.to;
}
} // namespace ondrel

namespace
{
using namespace ondrel;

constexpr const char* probeName = "ondrel-keeper-probe";

/** A client in the mixer's name with its two inputs and two outputs, as the framework's
    device opens it; it can make the framework's default connections. */
class MixerStandIn
{
public:
    explicit MixerStandIn (std::string clientName = ownJackClientName) : named (std::move (clientName)) {}
    ~MixerStandIn() { close(); }

    bool open()
    {
        jack_status_t status {};
        client = jack_client_open (named.c_str(), JackNoStartServer, &status);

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

    /** The name the server gave it ("Ondrel Quen", or "Ondrel Quen-01" beside another). */
    juce::String name() const { return jack_get_client_name (client); }
    std::string port (const char* shortName) const { return std::string (jack_get_client_name (client)) + ":" + shortName; }

    bool connect (const std::string& from, const std::string& to) { return jack_connect (client, from.c_str(), to.c_str()) == 0; }
    bool disconnect (const std::string& from, const std::string& to) { return jack_disconnect (client, from.c_str(), to.c_str()) == 0; }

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
            auto* p = jack_port_by_name (client, port (name).c_str());
            const bool output = juce::String (name).startsWith ("out");

            if (const char** others = p != nullptr ? jack_port_get_all_connections (client, p) : nullptr)
            {
                const auto own = JackConnectionKeeper::lastingClientName (jack_get_client_name (client)).toStdString() + ":" + name;
                for (const char** o = others; *o != nullptr; ++o)
                    found.insert (output ? JackConnection { own, *o } : JackConnection { *o, own });
                jack_free (others);
            }
        }

        return found;
    }

private:
    const std::string named;
    jack_client_t* client = nullptr;
};

/** Another program of an older kind: one input port whose name is Latin-1 bytes ("voilà"
    with a single byte for the "à"), registered through libjack as such a program does. */
class LegacyProgram
{
public:
    static constexpr const char* port = "ondrel-legacy:voil\xe0";

    LegacyProgram()
    {
        jack_status_t status {};
        client = jack_client_open ("ondrel-legacy", JackNoStartServer, &status);
        if (client != nullptr)
        {
            jack_port_register (client, "voil\xe0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_activate (client);
        }
    }

    ~LegacyProgram()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool isRunning() const { return client != nullptr; }

private:
    jack_client_t* client = nullptr;
};

std::set<JackConnection> asSet (const std::vector<JackConnection>& list) { return { list.begin(), list.end() }; }

std::string describeConnections (const std::set<JackConnection>& connections)
{
    std::string text;
    for (const auto& c : connections)
        text += c.from + " -> " + c.to + "\n";
    return text;
}

const std::string mixerName { ownJackClientName };
const JackConnection toProbe { mixerName + ":out_1", std::string (probeName) + ":in_1" };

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
        keeper = std::make_unique<JackConnectionKeeper>();
        keeper->clientOpened (mixer.name());
        keeper->start();
    }

    /** The user's patch, taken in by the keeper: the mixer's first output into the probe. */
    void patchAndWaitForTheKeeper (const std::set<JackConnection>& expected = { toProbe })
    {
        ASSERT_TRUE (mixer.connect (mixer.port ("out_1"), toProbe.to));
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == expected; }, 3000))
            << describeConnections (asSet (keeper->connections()));
    }

    /** The mixer's client goes (`alsoTheProbe`: and then the probe, as a server that dies
        takes every client at once) and opens again with the framework's defaults. */
    void loseAndReopenTheMixer (bool alsoTheProbe = false, bool defaults = true)
    {
        keeper->hold (mixer.name());
        mixer.close();
        if (alsoTheProbe)
            probe.reset();
        ASSERT_TRUE (mixer.open());
        if (defaults)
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

    // The user takes one off while both its ports stay: it leaves the list for good.
    const JackConnection toPlayback { mixerName + ":out_1", "system:playback_1" };
    ASSERT_TRUE (mixer.disconnect (mixer.port ("out_1"), toPlayback.to));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()).count (toPlayback) == 0; }, 3000))
        << describeConnections (asSet (keeper->connections()));
    test::runMessageLoopFor (1500);
    EXPECT_EQ (mixer.connections().count (toPlayback), 0u) << "a connection the user took off is not made again";
    EXPECT_EQ (asSet (keeper->connections()), mixer.connections()) << describeConnections (asSet (keeper->connections()));
    EXPECT_TRUE (keeper->awaitedPrograms().isEmpty()) << keeper->awaitedPrograms().joinIntoString (", ");
}

/** Another program with one input "in_1" (or the name given), as a streaming program has. */
class Reader
{
public:
    explicit Reader (const char* portName = "in_1")
    {
        jack_status_t status {};
        client = jack_client_open (readerName, (jack_options_t) (JackNoStartServer | JackUseExactName), &status);
        if (client != nullptr)
        {
            port = jack_port_register (client, portName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_activate (client);
        }
    }

    ~Reader() { leave(); }

    bool isRunning() const { return client != nullptr && port != nullptr; }

    /** Renames its port as a program may at any time (libjack tells no client without a
        rename callback). */
    bool rename (const char* shortName) { return jack_port_rename (client, port, shortName) == 0; }

    /** Leaves as a slow program does: it stops (its connections go) and its client and
        ports go `afterMs` later. */
    void leave (int afterMs = 0)
    {
        if (client == nullptr)
            return;

        jack_deactivate (client);
        if (afterMs > 0)
            juce::Thread::sleep (afterMs);
        jack_client_close (client);
        client = nullptr;
        port = nullptr;
    }

    static constexpr const char* readerName = "ondrel-keeper-reader";

private:
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

const JackConnection toReader { mixerName + ":out_2", std::string (Reader::readerName) + ":in_1" };

struct Leaving
{
    const char* name;
    int stopsBeforeItGoesMs;   ///< its connections go this long before its ports
    std::uint32_t awayMs;      ///< then it is away this long (the keeper's clock jumps past most of it)
    bool userRepatches;        ///< meanwhile the user connects the mixer's port to another program
};

class AProgramThatLeavesWhileTheMixerRuns : public KeptJackConnections, public ::testing::WithParamInterface<Leaving>
{
};

TEST_P (AProgramThatLeavesWhileTheMixerRuns, IsWaitedForAndPatchedAgainAsSoonAsItComesBack)
{
    // The keeper of this test times by a clock that can jump.
    keeper.reset();
    static test::JumpingClock clock;   // (it outlives the keeper)
    keeper = std::make_unique<JackConnectionKeeper> (clock);
    keeper->clientOpened (mixer.name());
    keeper->start();

    auto reader = std::make_unique<Reader>();
    ASSERT_TRUE (reader->isRunning());
    ASSERT_TRUE (mixer.connect (mixer.port ("out_2"), toReader.to));
    patchAndWaitForTheKeeper ({ toProbe, toReader });

    reader->leave (GetParam().stopsBeforeItGoesMs);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return keeper->awaitedPrograms() == juce::StringArray { Reader::readerName }; }, 2000))
        << keeper->awaitedPrograms().joinIntoString (", ");
    EXPECT_EQ (asSet (keeper->connections()), (std::set<JackConnection> { toProbe, toReader }))
        << describeConnections (asSet (keeper->connections()));

    const JackConnection toProbesRight { mixerName + ":out_2", std::string (probeName) + ":in_2" };
    if (GetParam().userRepatches)
    {
        ASSERT_TRUE (mixer.connect (mixer.port ("out_2"), toProbesRight.to));
    }

    clock.jump (GetParam().awayMs);
    test::runMessageLoopFor (1200);   // (steps in the time after the jump)
    EXPECT_EQ (keeper->awaitedPrograms(), juce::StringArray { Reader::readerName });

    reader = std::make_unique<Reader>();
    ASSERT_TRUE (reader->isRunning());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().count (toReader) == 1; }, 2000))
        << describeConnections (mixer.connections());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return keeper->awaitedPrograms().isEmpty(); }, 2000))
        << keeper->awaitedPrograms().joinIntoString (", ");

    auto expected = std::set<JackConnection> { toProbe, toReader };
    if (GetParam().userRepatches)
        expected.insert (toProbesRight);
    EXPECT_EQ (mixer.connections(), expected) << describeConnections (mixer.connections());
    EXPECT_EQ (asSet (keeper->connections()), expected) << describeConnections (asSet (keeper->connections()));
}

INSTANTIATE_TEST_SUITE_P (KeptJackConnections, AProgramThatLeavesWhileTheMixerRuns,
                          ::testing::Values (Leaving { "AtOnceForAFifthOfASecond", 0, 200, false },
                                             Leaving { "SlowlyForSeventySeconds", 250, 70000, false },
                                             Leaving { "WhileTheUserPatchesThatPortElsewhere", 0, 1000, true }),
                          [] (const ::testing::TestParamInfo<Leaving>& info) { return info.param.name; });

TEST_F (KeptJackConnections, APortRenamedWithoutANoticeIsKeptUnderItsNewName)
{
    auto reader = std::make_unique<Reader>();
    ASSERT_TRUE (reader->isRunning());
    ASSERT_TRUE (mixer.connect (mixer.port ("out_2"), toReader.to));
    patchAndWaitForTheKeeper ({ toProbe, toReader });

    // No callback of the keeper hears of it (nor of anything else meanwhile, once the
    // patch's own news are in): its look at the whole graph finds it.
    test::runMessageLoopFor (600);
    ASSERT_TRUE (reader->rename ("stream left"));
    const JackConnection toRenamed { toReader.from, std::string (Reader::readerName) + ":stream left" };
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()).count (toRenamed) == 1; }, 2500))
        << describeConnections (asSet (keeper->connections()));
    EXPECT_TRUE (keeper->awaitedPrograms().isEmpty()) << "a program that is there is not waited for: "
                                                      << keeper->awaitedPrograms().joinIntoString (", ");

    // So the program that comes back with that name is patched again.
    reader->leave();
    reader = std::make_unique<Reader> ("stream left");
    ASSERT_TRUE (reader->isRunning());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().count (toRenamed) == 1; }, 2000))
        << describeConnections (mixer.connections());
}

TEST_F (KeptJackConnections, AForgottenListIsNoLongerHeldNorMade)
{
    patchAndWaitForTheKeeper();
    EXPECT_TRUE (keeper->holdsListFor (mixer.name()));

    // The user chose another device: its client goes, and what it had goes with it.
    keeper->hold (mixer.name());
    forgetOwnJackClientConnections (mixer.name());
    EXPECT_FALSE (keeper->holdsListFor (mixer.name()));
    EXPECT_TRUE (keeper->connections().empty());

    mixer.close();
    ASSERT_TRUE (mixer.open());
    keeper->clientOpened (mixer.name());
    test::runMessageLoopFor (600);
    EXPECT_TRUE (mixer.connections().empty()) << describeConnections (mixer.connections());

    // From then on its list follows the server again.
    mixer.connectDefaults();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == mixer.connections() && mixer.connections().size() == 4; },
                                            3000))
        << describeConnections (asSet (keeper->connections()));
}

TEST_F (KeptJackConnections, AClientOpenedAgainGetsExactlyItsConnectionsBackWithoutTheDefaultsAndKeepsTheUsersChangesAfterwards)
{
    patchAndWaitForTheKeeper();
    loseAndReopenTheMixer();

    // Until it is said to have opened, nothing is made and its defaults are not kept.
    juce::Thread::sleep (400);
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe });
    EXPECT_EQ (mixer.connections().count (toProbe), 0u);

    keeper->clientOpened (mixer.name());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 1000))
        << describeConnections (mixer.connections());

    // What the user connects once it came back stays, and the list follows: at once to
    // another program, after a second also to the server's own ports.
    const JackConnection toProbesRight { mixerName + ":out_2", std::string (probeName) + ":in_2" };
    ASSERT_TRUE (mixer.connect (mixer.port ("out_2"), toProbesRight.to));
    test::runMessageLoopFor (1000);
    ASSERT_TRUE (mixer.connect ("system:capture_1", mixer.port ("in_1")));
    const std::set<JackConnection> withTheUsers { toProbe, toProbesRight, { "system:capture_1", mixerName + ":in_1" } };
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == withTheUsers; }, 3000))
        << describeConnections (asSet (keeper->connections()));
    test::runMessageLoopFor (1500);
    EXPECT_EQ (mixer.connections(), withTheUsers) << describeConnections (mixer.connections());
}

TEST_F (KeptJackConnections, DefaultsTheDeviceMakesAMomentAfterItSaidItOpenedGoToo)
{
    patchAndWaitForTheKeeper();
    loseAndReopenTheMixer (false, false);
    keeper->clientOpened (mixer.name());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 1000))
        << describeConnections (mixer.connections());

    // (As a server may show them later than the step after the device opened.)
    test::runMessageLoopFor (300);
    mixer.connectDefaults();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().size() == 5; }, 1000)) << describeConnections (mixer.connections());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 1500))
        << describeConnections (mixer.connections());
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe });
}

TEST_F (KeptJackConnections, ARouterOpenedAgainMakesTheUsersConnectionsAndLosesTheDestinationsItsDeviceMakesEvenLate)
{
    // A router to the probe: its device connects its outputs to the probe's inputs.
    const auto routerName = outputRouterJackClientNameFor (probeName).toStdString();
    MixerStandIn router (routerName);
    ASSERT_TRUE (router.open());
    const JackConnection left { routerName + ":out_1", std::string (probeName) + ":in_1" };
    const JackConnection right { routerName + ":out_2", std::string (probeName) + ":in_2" };
    const JackConnection rightToPlayback { routerName + ":out_2", "system:playback_2" };
    ASSERT_TRUE (router.connect (left.from, left.to));
    ASSERT_TRUE (router.connect (right.from, right.to));
    keeper->clientOpened (router.name());

    // The user moves its right side to the system playback.
    ASSERT_TRUE (router.disconnect (right.from, right.to));
    ASSERT_TRUE (router.connect (rightToPlayback.from, rightToPlayback.to));
    const std::set<JackConnection> users { left, rightToPlayback };
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return asSet (keeper->connections()) == users; }, 3000))
        << describeConnections (asSet (keeper->connections()));

    // A scene makes the router again: its device connects to the destination as it opens,
    // the right side a moment after it said it opened.
    keeper->hold (router.name());
    router.close();
    ASSERT_TRUE (router.open());
    ASSERT_TRUE (router.connect (left.from, left.to));
    keeper->clientOpened (router.name());
    test::runMessageLoopFor (300);
    ASSERT_TRUE (router.connect (right.from, right.to));

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return router.connections() == users; }, 1500)) << describeConnections (router.connections());
    test::runMessageLoopFor (1200);
    EXPECT_EQ (router.connections(), users) << describeConnections (router.connections());
    EXPECT_EQ (asSet (keeper->connections()), users) << describeConnections (asSet (keeper->connections()));
}

TEST_F (KeptJackConnections, AClientOpenedWithoutBeingAwayKeepsWhatItHas)
{
    mixer.connectDefaults();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return keeper->connections().size() == 4; }, 3000));

    keeper->clientOpened (mixer.name());
    juce::Thread::sleep (400);
    EXPECT_EQ (mixer.connections().size(), 4u);
}

TEST_F (KeptJackConnections, AHandedOverListIsMadeWhenTheClientOpensAndOnlyItsOwnConnectionsAreTaken)
{
    // A new process: its list comes from the one before, and its client opens with defaults.
    keeper.reset();
    mixer.close();
    JackConnectionKeeper next;
    next.handOver ({ toProbe, { "system:capture_1", std::string (probeName) + ":in_2" } });
    EXPECT_EQ (asSet (next.connections()), std::set<JackConnection> { toProbe });
    next.start();
    ASSERT_TRUE (mixer.open());
    mixer.connectDefaults();
    next.clientOpened (mixer.name());

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 3000))
        << describeConnections (mixer.connections());
    EXPECT_FALSE (probe->isConnected (1)) << "a connection between two other programs is not made";
}

TEST_F (KeptJackConnections, AnotherCopysClientIsAnotherProgramWhoseConnectionsAreNeitherKeptNorMade)
{
    // A second copy of the program: its client took the lasting name first, this one's
    // is numbered; each copy patched its first output into the probe.
    keeper.reset();
    mixer.close();
    MixerStandIn other;
    ASSERT_TRUE (other.open());
    ASSERT_TRUE (mixer.open());
    ASSERT_NE (mixer.name(), other.name());
    keeper = std::make_unique<JackConnectionKeeper>();
    keeper->clientOpened (mixer.name());
    keeper->start();
    ASSERT_TRUE (other.connect (other.port ("out_1"), std::string (probeName) + ":in_2"));
    patchAndWaitForTheKeeper();
    test::runMessageLoopFor (300);
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe }) << describeConnections (asSet (keeper->connections()));

    // This copy's client goes and comes back: its own connection is made, nothing on the
    // other copy's client changes, and nothing of it lands on this one.
    loseAndReopenTheMixer();
    keeper->clientOpened (mixer.name());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections() == std::set<JackConnection> { toProbe }; }, 3000))
        << describeConnections (mixer.connections());
    EXPECT_EQ (other.connections(), (std::set<JackConnection> { { mixerName + ":out_1", std::string (probeName) + ":in_2" } }))
        << describeConnections (other.connections());
}

TEST_F (KeptJackConnections, APortWhoseNameIsNotUtf8IsKeptAndConnectedAgainByItsOwnBytes)
{
    auto legacy = std::make_unique<LegacyProgram>();
    ASSERT_TRUE (legacy->isRunning());
    const JackConnection toLegacy { mixerName + ":out_2", LegacyProgram::port };
    ASSERT_TRUE (mixer.connect (mixer.port ("out_2"), LegacyProgram::port));
    patchAndWaitForTheKeeper ({ toProbe, toLegacy });

    // It goes with the server and comes back after the mixer did.
    loseAndReopenTheMixer (true);
    legacy.reset();
    keeper->clientOpened (mixer.name());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return keeper->awaitedPrograms().contains ("ondrel-legacy"); }, 2000))
        << keeper->awaitedPrograms().joinIntoString (", ");
    legacy = std::make_unique<LegacyProgram>();
    ASSERT_TRUE (legacy->isRunning());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().count (toLegacy) == 1; }, 3000))
        << describeConnections (mixer.connections());
    EXPECT_EQ (asSet (keeper->connections()).count (toLegacy), 1u);
    EXPECT_EQ (JackConnectionKeeper::fromText (JackConnectionKeeper::toText (keeper->connections())), keeper->connections());
}

struct ComingBack
{
    const char* name;
    int afterMs;          ///< after the mixer's client came back
    bool userRepatches;   ///< meanwhile the user connects that port elsewhere
};

class AProgramThatComesBack : public KeptJackConnections, public ::testing::WithParamInterface<ComingBack>
{
};

TEST_P (AProgramThatComesBack, IsPatchedAgainWheneverItComesAlsoWhenTheUserPatchedThatPortElsewhere)
{
    patchAndWaitForTheKeeper();
    loseAndReopenTheMixer (true, false);
    keeper->clientOpened (mixer.name());

    // Meanwhile no connection comes onto the mixer's client, the connection waits, and the
    // program is named as awaited.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return keeper->awaitedPrograms() == juce::StringArray { probeName }; }, 2000))
        << keeper->awaitedPrograms().joinIntoString (", ");
    EXPECT_EQ (asSet (keeper->connections()), std::set<JackConnection> { toProbe });

    const JackConnection toPlayback { mixerName + ":out_1", "system:playback_1" };
    if (GetParam().userRepatches)
    {
        test::runMessageLoopFor (1200);
        ASSERT_TRUE (mixer.connect (mixer.port ("out_1"), toPlayback.to));
        test::runMessageLoopFor (600);
        EXPECT_EQ (keeper->awaitedPrograms(), juce::StringArray { probeName }) << "the user's other connection forgets none";
    }

    const auto until = juce::Time::getMillisecondCounter() + (std::uint32_t) GetParam().afterMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        EXPECT_TRUE (mixer.connections().size() <= (GetParam().userRepatches ? 1u : 0u)) << describeConnections (mixer.connections());
        test::runMessageLoopFor (250);
    }

    probe = std::make_unique<test::JackProbe> (probeName);
    ASSERT_TRUE (probe->isRunning());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer.connections().count (toProbe) == 1; }, 2000))
        << describeConnections (mixer.connections());
    EXPECT_EQ (asSet (keeper->connections()),
               (GetParam().userRepatches ? std::set<JackConnection> { toProbe, toPlayback } : std::set<JackConnection> { toProbe }));
    EXPECT_TRUE (keeper->awaitedPrograms().isEmpty()) << keeper->awaitedPrograms().joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (KeptJackConnections, AProgramThatComesBack,
                          ::testing::Values (ComingBack { "AfterTwoSeconds", 2000, false }, ComingBack { "AfterSevenSeconds", 7000, false },
                                             ComingBack { "AfterTheUserPatchedThatPortElsewhere", 1000, true }),
                          [] (const ::testing::TestParamInfo<ComingBack>& info) { return info.param.name; });

} // namespace
