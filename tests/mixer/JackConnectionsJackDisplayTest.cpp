// The mixer's JACK connections come back as the user made them. Two other programs on a
// JACK server of the test's own, as a streamer has them: a game playing into the mixer's
// inputs and a streaming program reading its outputs, the system capture taken off the
// inputs. The server dies and starts again, the two programs start again, and the mixer
// has exactly the connections it had, none more, and the tone reaches the stream. The
// same when a plug-in hangs the window and the program starts itself again: a child
// process of the test runs the program on a project whose plug-in hangs in its prepare.
// And a program of an older kind whose port name is Latin-1 is patched like any other,
// the program running under the C library's heap check.

#include "ChildOnJack.h"
#include "OwnJackServerTest.h"

#include "app/HangRestart.h"
#include "app/OndrelApplication.h"
#include "core/SafeUtf8.h"
#include "hardware/AudioDeviceScan.h"
#include "project/SceneState.h"
#include "strip/StripCapture.h"

#include "JackConnectionListing.h"
#include "JackTestClientPath.h"
#include "JumpingClock.h"
#include "MessageLoop.h"
#include "platform/OutputProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace
{
using namespace ondrel;
using test::describe;
using test::ownPortsAndConnections;

/** One of the test tree's JACK client programs, running while the object lives (or until
    its server goes). */
class OtherProgram
{
public:
    explicit OtherProgram (const juce::StringArray& arguments)
    {
        juce::StringArray command { test::builtPaths::jackTestClient };
        command.addArray (arguments);
        started = process.start (command, 0);
    }

    ~OtherProgram()
    {
        if (process.isRunning())
            process.kill();

        process.waitForProcessToFinish (5000);
    }

    bool isRunning() const { return started && process.isRunning(); }
    bool waitForEnd (int ms) { return process.waitForProcessToFinish (ms); }

private:
    juce::ChildProcess process;
    bool started = false;
};

/** Runs jack_connect or jack_disconnect as a patchbay would; true when it did. */
bool patch (bool connect, const juce::String& from, const juce::String& to)
{
    OutputProcess tool;

    if (! tool.start (juce::StringArray { connect ? "jack_connect" : "jack_disconnect", from, to }))
        return false;

    tool.readAll();
    return tool.waitForExit (5000) && tool.exitCode() == 0;
}

/** The levels the listening program wrote last: left and right peak in dB, -300 when
    there is no file yet. */
std::pair<float, float> heardLevels (const juce::File& file)
{
    const auto words = juce::StringArray::fromTokens (file.loadFileAsString(), " \n", {});

    if (words.size() < 2)
        return { -300.0f, -300.0f };

    return { words[0].getFloatValue(), words[1].getFloatValue() };
}

const juce::String mixerClient { ownJackClientName };

//==============================================================================
class JackConnectionsComeBack : public test::OwnJackServerTest
{
protected:
    void leaveTheServer() override
    {
        game.reset();
        stream.reset();
    }

    juce::File levelsFile() const { return tempHome.home().getChildFile ("stream-levels.txt"); }

    /** The game and the streaming program, started; false when either did not come up. */
    bool startTheOtherPrograms()
    {
        levelsFile().deleteFile();
        game = std::make_unique<OtherProgram> (juce::StringArray { "tone", "ondrel-game" });
        stream = std::make_unique<OtherProgram> (juce::StringArray { "listen", "ondrel-stream", levelsFile().getFullPathName() });
        return test::runMessageLoopUntil ([&]
        {
            const auto listing = server->portsAndConnections();
            return listing.contains ("ondrel-game:out_2") && listing.contains ("ondrel-stream:in_2");
        }, 5000);
    }

    /** Takes the system capture off the program's ports, as the streamer does; false when
        a disconnection failed. */
    bool takeTheSystemCaptureOff()
    {
        for (const auto& [port, connections] : ownPortsAndConnections (server->portsAndConnections()))
            for (const auto& other : connections)
                if (other.startsWith ("system:capture_") && ! patch (false, other, port))
                    return false;

        return true;
    }

    /** The server dies (the mixer notices, the other programs end with it) and starts again. */
    void killTheServerAndStartItAgain()
    {
        server->kill();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->isAudioDeviceLost(); }, 3000)) << "the loss is noticed";
        EXPECT_TRUE (game->waitForEnd (5000));
        EXPECT_TRUE (stream->waitForEnd (5000));
        ASSERT_TRUE (server->start()) << server->serverName();
    }

    bool streamHearsTheTone (int ms)
    {
        return test::runMessageLoopUntil ([&]
        {
            const auto [left, right] = heardLevels (levelsFile());
            return left > -30.0f && right > -30.0f;
        }, ms);
    }

    std::unique_ptr<OtherProgram> game, stream;
};

TEST_F (JackConnectionsComeBack, AfterTheServerDiedTheMixerHasExactlyTheUsersConnectionsAgainAndTheToneFlows)
{
    openMixerOnJack();
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    // Audio 1 hears the first input and plays into the Master.
    auto& strip = test::audioStripOf (*mixer, 1);
    auto settings = captureStripSettings (strip);
    settings.inputId = 1;
    settings.outputId = 1;
    settings.fader = 0.0;
    applyStripSettings (strip, settings);

    // The streamer's patch: the room microphone (the system capture) off the mixer, the
    // game into it, the stream reading its master; Audio 2's Output Router feeds the
    // stream too, its right side moved to the system playback.
    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();
    const auto router = outputRouterJackClientNameFor ("ondrel-stream");
    test::toneIntoRouter (test::audioStripOf (*mixer, 2), 1500.0, "ondrel-stream", true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server->portsAndConnections().contains (router + ":out_2"); }, 5000))
        << server->portsAndConnections();
    ASSERT_TRUE (patch (true, router + ":out_2", "system:playback_2"));
    ASSERT_TRUE (patch (false, router + ":out_2", "ondrel-stream:in_2"));
    ASSERT_TRUE (takeTheSystemCaptureOff()) << server->portsAndConnections();
    ASSERT_TRUE (patch (true, "ondrel-game:out_1", mixerClient + ":in_1"));
    ASSERT_TRUE (patch (true, "ondrel-game:out_2", mixerClient + ":in_2"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_1", "ondrel-stream:in_1"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_2", "ondrel-stream:in_2"));

    ASSERT_TRUE (streamHearsTheTone (5000)) << heardLevels (levelsFile()).first << "\n" << server->portsAndConnections();
    const auto before = ownPortsAndConnections (server->portsAndConnections());
    ASSERT_EQ (before.at (mixerClient + ":in_1"), juce::StringArray { "ondrel-game:out_1" }) << describe (before);
    ASSERT_EQ (before.at (mixerClient + ":out_1"), juce::StringArray ({ "ondrel-stream:in_1", "system:playback_1" })) << describe (before);
    ASSERT_EQ (before.at (router + ":out_2"), juce::StringArray { "system:playback_2" }) << describe (before);
    test::runMessageLoopFor (500);   // the mixer has seen the patch

    // The server dies, the other programs with it, and it starts again.
    ASSERT_NO_FATAL_FAILURE (killTheServerAndStartItAgain());

    // So do the two programs, with their usual names.
    const auto backAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();

    // Within 15 s the mixer and its router are back with exactly the connections they had,
    // and the stream hears the game's tone again (on the right, from the Master alone).
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return ! mixer->isAudioDeviceLost() && ownPortsAndConnections (server->portsAndConnections()) == before;
    }, 15000)) << describe (ownPortsAndConnections (server->portsAndConnections())) << "before:\n" << describe (before);
    EXPECT_TRUE (streamHearsTheTone (15000 - (int) (juce::Time::getMillisecondCounter() - backAt)))
        << heardLevels (levelsFile()).first;

    // None more come later either (the framework's defaults, the system capture).
    test::runMessageLoopFor (1500);
    const auto after = ownPortsAndConnections (server->portsAndConnections());
    EXPECT_TRUE (after == before) << describe (after) << "before:\n" << describe (before);
}

TEST_F (JackConnectionsComeBack, TheBandNamesAProgramNotBackYetAndItIsPatchedWhenItComesLater)
{
    openMixerOnJack();
    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();
    ASSERT_TRUE (patch (true, "ondrel-game:out_1", mixerClient + ":in_1"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_1", "ondrel-stream:in_1"));
    test::runMessageLoopFor (1500);   // the mixer has seen the patch

    // The server dies and comes back; the game comes back, the streaming program not yet.
    ASSERT_NO_FATAL_FAILURE (killTheServerAndStartItAgain());
    game = std::make_unique<OtherProgram> (juce::StringArray { "tone", "ondrel-game" });

    const auto gameIsPatched = [&]
    {
        const auto ports = ownPortsAndConnections (server->portsAndConnections());
        const auto in = ports.find (mixerClient + ":in_1");
        return in != ports.end() && in->second.contains ("ondrel-game:out_1");
    };
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return ! mixer->isAudioDeviceLost() && gameIsPatched() && mixer->deviceNotice.isShowing()
            && mixer->deviceNotice.text().contains ("Waiting for ondrel-stream to come back");
    }, 15000)) << mixer->deviceNotice.text() << "\n" << server->portsAndConnections();
    EXPECT_FALSE (mixer->deviceNotice.text().contains ("ondrel-game")) << mixer->deviceNotice.text();

    // Later it comes: it is patched again, and the band no longer names it.
    test::runMessageLoopFor (3000);
    stream = std::make_unique<OtherProgram> (juce::StringArray { "listen", "ondrel-stream", levelsFile().getFullPathName() });
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        const auto ports = ownPortsAndConnections (server->portsAndConnections());
        const auto out = ports.find (mixerClient + ":out_1");
        return out != ports.end() && out->second.contains ("ondrel-stream:in_1") && ! mixer->deviceNotice.text().contains ("Waiting for");
    }, 10000)) << mixer->deviceNotice.text() << "\n" << server->portsAndConnections();
}

//==============================================================================
struct Away
{
    const char* name;
    int realMs;             ///< the program is away this long
    std::uint32_t jumpMs;   ///< and the keeper's clock moves on this much meanwhile
};

class ACallProgramThatGoesWhileTheServerRuns : public JackConnectionsComeBack, public ::testing::WithParamInterface<Away>
{
protected:
    void leaveTheServer() override
    {
        call.reset();
        JackConnectionsComeBack::leaveTheServer();
    }

    std::unique_ptr<OtherProgram> startCall()
    {
        auto program = std::make_unique<OtherProgram> (juce::StringArray { "duplex", "ondrel-call", levelsFile().getFullPathName() });
        test::runMessageLoopUntil ([&] { return server->portsAndConnections().contains ("ondrel-call:in_2"); }, 5000);
        return program;
    }

    test::JumpingClock clock;
    std::unique_ptr<OtherProgram> call;
};

// A call program patched both ways (the mixer's outputs into it, its outputs into the
// mixer) and fed by a router crashes and is started again under the same names while the
// server runs: its connections are all back within 2 s of its return, and meanwhile the
// band says whom the mixer waits for.
TEST_P (ACallProgramThatGoesWhileTheServerRuns, HasEveryConnectionBackWithinTwoSecondsOfItsReturnAndTheBandMeanwhile)
{
    auto options = test::jackOnlyMixerOptions();
    options.jackConnectionsClock = &clock;
    mixer = std::make_unique<MainComponent> (options);
    mixer->showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->setVisible (true);
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";

    call = startCall();
    ASSERT_TRUE (call->isRunning());
    const auto router = outputRouterJackClientNameFor ("ondrel-call");
    test::toneIntoRouter (test::audioStripOf (*mixer, 2), 1500.0, "ondrel-call", true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server->portsAndConnections().contains (router + ":out_2"); }, 5000))
        << server->portsAndConnections();
    ASSERT_TRUE (takeTheSystemCaptureOff()) << server->portsAndConnections();
    ASSERT_TRUE (patch (true, "ondrel-call:out_1", mixerClient + ":in_1"));
    ASSERT_TRUE (patch (true, "ondrel-call:out_2", mixerClient + ":in_2"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_1", "ondrel-call:in_1"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_2", "ondrel-call:in_2"));
    const auto before = ownPortsAndConnections (server->portsAndConnections());
    ASSERT_EQ (before.at (mixerClient + ":in_1"), juce::StringArray { "ondrel-call:out_1" }) << describe (before);
    ASSERT_EQ (before.at (router + ":out_1"), juce::StringArray { "ondrel-call:in_1" }) << describe (before);
    test::runMessageLoopFor (500);   // the mixer has seen the patch

    // It crashes: the band names it.
    call.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return mixer->deviceNotice.isShowing() && mixer->deviceNotice.text().contains ("Waiting for ondrel-call to come back");
    }, 2000)) << mixer->deviceNotice.text().toStdString();

    test::runMessageLoopFor (GetParam().realMs);
    clock.jump (GetParam().jumpMs);
    test::runMessageLoopFor (GetParam().jumpMs > 0 ? 1200 : 0);   // (the keeper looks in the time after the jump)
    EXPECT_TRUE (mixer->deviceNotice.text().contains ("Waiting for ondrel-call to come back")) << mixer->deviceNotice.text();

    // It starts again under the same names: within 2 s all is as it was, and the band goes.
    call = startCall();
    ASSERT_TRUE (call->isRunning());
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return ownPortsAndConnections (server->portsAndConnections()) == before && ! mixer->deviceNotice.text().contains ("Waiting for");
    }, 2000)) << describe (ownPortsAndConnections (server->portsAndConnections())) << "before:\n" << describe (before)
              << mixer->deviceNotice.text();
    EXPECT_TRUE (streamHearsTheTone (3000)) << "the mixer's outputs reach it again: " << heardLevels (levelsFile()).first;
}

INSTANTIATE_TEST_SUITE_P (JackConnectionsComeBack, ACallProgramThatGoesWhileTheServerRuns,
                          ::testing::Values (Away { "AFifthOfASecond", 200, 0 }, Away { "SeventySeconds", 1000, 69000 }),
                          [] (const ::testing::TestParamInfo<Away>& info) { return info.param.name; });

// The round trip the status shows counts the latency the server gives the mixer's ports
// (here the dummy driver's: 512 frames in, 1024 out, at 512 frames a block and 48 kHz).
TEST_F (JackConnectionsComeBack, TheRoundTripShownCountsTheServersPortLatency)
{
    openMixerOnJack();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getText() == "512 smp | RTT 53.3 ms"; }, 3000))
        << mixer->statusLabel.getText() << "\n" << server->portsAndConnections();
    EXPECT_TRUE (mixer->statusLabel.getTooltip().contains ("(1536 samples)")) << mixer->statusLabel.getTooltip();
}

/** Reads the server's listing on a thread of its own every 50 ms while it lives, and counts
    the listings in which `whole` does not hold. */
class ListingWatch
{
public:
    ListingWatch (const test::PrivateJackServer& watched, std::function<bool (const juce::String&)> holds)
        : server (watched), whole (std::move (holds)), thread ([this] { run(); })
    {
    }

    ~ListingWatch()
    {
        running = false;
        thread.join();
    }

    int samples() const { return count.load(); }
    int broken() const { return misses.load(); }

    juce::String firstBroken() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return first;
    }

private:
    void run()
    {
        while (running)
        {
            const auto started = juce::Time::getMillisecondCounter();
            const auto listing = server.portsAndConnections();

            if (listing.isNotEmpty() && ! whole (listing))
            {
                if (misses++ == 0)
                {
                    const std::lock_guard<std::mutex> hold (lock);
                    first = listing;
                }
            }

            ++count;
            juce::Thread::sleep (juce::jmax (0, 50 - (int) (juce::Time::getMillisecondCounter() - started)));
        }
    }

    const test::PrivateJackServer& server;
    const std::function<bool (const juce::String&)> whole;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 }, misses { 0 };
    mutable std::mutex lock;
    juce::String first;
    std::thread thread;
};

class ARouterPatchedToASecondReader : public JackConnectionsComeBack
{
protected:
    void leaveTheServer() override
    {
        record.reset();
        JackConnectionsComeBack::leaveTheServer();
    }

    juce::File recordLevels() const { return tempHome.home().getChildFile ("record-levels.txt"); }

    std::unique_ptr<OtherProgram> record;
};

// A router feeds the streaming program, and by the user's hand a recorder too. The server
// stops for 30 s and goes on, and the recorder starts again; then a scene without the
// router and the scene with it again: the router has its connections back within 2 s of
// the recorder's return, and the router remade by the scene has exactly those it had, none
// taken off again.
TEST_F (ARouterPatchedToASecondReader, KeepsItsConnectionsAcrossAStoppedServerAndAScenesRemake)
{
    openMixerOnJack();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();
    record = std::make_unique<OtherProgram> (juce::StringArray { "listen", "ondrel-record", recordLevels().getFullPathName() });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server->portsAndConnections().contains ("ondrel-record:in_2"); }, 5000));

    const auto router = outputRouterJackClientNameFor ("ondrel-stream");
    test::toneIntoRouter (test::audioStripOf (*mixer, 2), 1500.0, "ondrel-stream", true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server->portsAndConnections().contains (router + ":out_2"); }, 5000))
        << server->portsAndConnections();
    ASSERT_TRUE (patch (true, router + ":out_1", "ondrel-record:in_1"));
    ASSERT_TRUE (patch (true, router + ":out_2", "ondrel-record:in_2"));
    const auto routersOf = [&] (const juce::String& listing)
    {
        auto ports = ownPortsAndConnections (listing);
        for (auto it = ports.begin(); it != ports.end();)
            it = it->first.startsWith (router + ":") ? std::next (it) : ports.erase (it);
        return ports;
    };
    const auto before = routersOf (server->portsAndConnections());
    ASSERT_EQ (before.at (router + ":out_1"), juce::StringArray ({ "ondrel-record:in_1", "ondrel-stream:in_1" })) << describe (before);
    test::runMessageLoopFor (500);   // the mixer has seen the patch

    // The server stops for 30 s and goes on; the recorder, which lost its server meanwhile,
    // starts again once it answers, as such a program does.
    server->pause();
    test::runMessageLoopFor (30000);
    server->resume();
    record.reset();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->isAudioDeviceLost(); }, 15000));
    record = std::make_unique<OtherProgram> (juce::StringArray { "listen", "ondrel-record", recordLevels().getFullPathName() });
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return routersOf (server->portsAndConnections()) == before; }, 2000))
        << describe (routersOf (server->portsAndConnections())) << "before:\n" << describe (before);

    {
        const ListingWatch watch (*server, [&] (const juce::String& listing) { return routersOf (listing) == before; });
        test::runMessageLoopFor (2500);
        EXPECT_EQ (watch.broken(), 0) << "of " << watch.samples() << " listings; the first:\n" << describe (routersOf (watch.firstBroken()));
    }

    // A scene without the router, and back to the one with it.
    const auto withTheRouter = captureMixerState (*mixer, true);
    test::audioStripOf (*mixer, 2).removeInsertSlot (1);
    mixer->scenes = { { "Live", withTheRouter }, { "Talk", captureMixerState (*mixer, true) } };
    mixer->recallScene (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! server->portsAndConnections().contains (router + ":out_1"); }, 5000));
    mixer->recallScene (0);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return routersOf (server->portsAndConnections()) == before; }, 5000))
        << describe (routersOf (server->portsAndConnections())) << "before:\n" << describe (before);

    // And they stay.
    const ListingWatch watch (*server, [&] (const juce::String& listing) { return routersOf (listing) == before; });
    test::runMessageLoopFor (2500);
    EXPECT_EQ (watch.broken(), 0) << "of " << watch.samples() << " listings; the first:\n" << describe (routersOf (watch.firstBroken()));
}

//==============================================================================
constexpr const char* latin1ChildVariable = "ONDREL_JACK_CONNECTIONS_LATIN1_CHILD";
constexpr const char* latin1ChildSuite = "JackConnectionsLatin1Child";
constexpr const char* latin1ChildName = "RunsTheMixerOnJackUntilTold";

juce::File stopFile (const juce::File& home) { return home.getChildFile ("stop-the-mixer"); }

/** The child's side: the mixer on the JACK server in a window, until the parent says stop. */
void runTheMixerOnJackUntilTold()
{
    test::childOnJack::pastTheFirstStartsQuestions();
    auto mixer = std::make_unique<MainComponent> (test::jackOnlyMixerOptions());
    mixer->showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->setVisible (true);
    std::cout << "child: the mixer runs" << std::endl;
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return stopFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory)).exists(); },
                                            80000));
    mixer.reset();
    std::cout << "child: the mixer ended" << std::endl;
}

[[maybe_unused]] const bool latin1ChildRegistered
    = test::registerChildTest (latin1ChildVariable, latin1ChildSuite, latin1ChildName, runTheMixerOnJackUntilTold);

/** The server's ports and connections as `jack_lsp -c` lists them, its bytes read as
    they are and made text safely (another program's names need not be UTF-8). */
juce::String listingOf (const juce::String& serverName)
{
    OutputProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp", "-s", serverName, "-c" }))
        return {};

    std::string bytes;
    char buffer[4096];
    for (int got = 0; (got = lsp.read (buffer, (int) sizeof (buffer), 5000)) > 0;)
        bytes.append (buffer, (size_t) got);

    lsp.waitForExit (5000);
    return stringFromUtf8Safely (bytes.data(), bytes.size());
}

class JackConnectionsOfALatin1Port : public test::OwnJackServerTest
{
protected:
    void leaveTheServer() override { legacy.reset(); }

    std::unique_ptr<OtherProgram> legacy;
};

TEST_F (JackConnectionsOfALatin1Port, TheProgramUnderTheHeapCheckKeepsItAndPatchesItAgainAfterTheServerCameBack)
{
    // The Latin-1 port, as jack_lsp shows it once made text (each of its Latin-1 bytes
    // replaced). The framework's unsized reader counts such a name up to its "à" and
    // copies it whole, past its allocation.
    const auto mixerOut = mixerClient + ":out_1";
    const auto patched = [&] (const juce::String& listing)
    {
        const auto ports = ownPortsAndConnections (listing);
        const auto found = ports.find (mixerOut);
        if (found == ports.end())
            return false;

        for (const auto& other : found->second)
            if (other.startsWith ("ondrel-legacy:voil") && other.contains ("gauche"))
                return true;

        return false;
    };

    bool wasPatched = false, cameBack = false;
    juce::String lastListing;
    std::atomic<bool> reading { true };

    std::thread user ([&]
    {
        const auto waitFor = [&] (const std::function<bool()>& done, int ms)
        {
            const auto until = juce::Time::getMillisecondCounter() + (std::uint32_t) ms;
            while (reading && ! done() && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (50);
            return done();
        };

        // The mixer runs; the older program comes and patches the mixer's first output
        // into its port.
        if (waitFor ([&] { return listingOf (server->serverName()).contains (mixerClient + ":in_2"); }, 30000))
        {
            legacy = std::make_unique<OtherProgram> (juce::StringArray { "legacy", "ondrel-legacy", mixerOut });
            wasPatched = waitFor ([&] { return patched (listingOf (server->serverName())); }, 5000);
        }

        if (wasPatched)
        {
            // The mixer has seen it; the server dies and comes back, the older program a
            // few seconds after the mixer, with nothing connected of its own.
            juce::Thread::sleep (1500);
            server->kill();
            legacy.reset();
            juce::Thread::sleep (1000);

            if (server->start())
            {
                waitFor ([&] { return listingOf (server->serverName()).contains (mixerClient + ":in_2"); }, 15000);
                juce::Thread::sleep (3000);
                legacy = std::make_unique<OtherProgram> (juce::StringArray { "legacy", "ondrel-legacy" });
                cameBack = waitFor ([&] { return patched (listingOf (server->serverName())); }, 15000);
            }
        }

        lastListing = listingOf (server->serverName());
        stopFile (tempHome.home()).create();
    });

    // The child runs with the C library's heap check, which ends it at the first write
    // past an allocation.
    ::setenv ("GLIBC_TUNABLES", "glibc.malloc.check=3", 1);
    ::setenv ("LD_PRELOAD", "libc_malloc_debug.so.0", 1);
    const auto child = test::runChildTest (latin1ChildVariable, tempHome.home(), latin1ChildSuite, latin1ChildName, {},
                                           juce::String(), 90000);
    ::unsetenv ("LD_PRELOAD");
    ::unsetenv ("GLIBC_TUNABLES");
    reading = false;
    stopFile (tempHome.home()).create();
    user.join();

    ASSERT_TRUE (child.started);
    EXPECT_TRUE (child.finished && child.exitCode == 0 && child.output.contains ("child: the mixer ended"))
        << "the program ended on its own, exit code " << child.exitCode << "\n" << child.output;
    EXPECT_TRUE (wasPatched) << lastListing;
    EXPECT_TRUE (cameBack) << "the connection is made again:\n" << lastListing;
}

/** Reads the server's listing on a thread of its own every 50 ms while it lives, and
    keeps every connection of the mixer's inputs to the system capture it saw. */
class CaptureWatch
{
public:
    explicit CaptureWatch (const test::PrivateJackServer& watched)
        : server (watched), thread ([this] { run(); })
    {
    }

    ~CaptureWatch()
    {
        running = false;
        thread.join();
    }

    /** The connections seen, one a line; empty when none was. */
    juce::String seen() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return found.joinIntoString ("\n");
    }

    int samples() const { return count.load(); }
    juce::uint32 longestGapMs() const { return longestGap.load(); }

private:
    void run()
    {
        auto last = juce::Time::getMillisecondCounter();

        while (running)
        {
            for (const auto& [port, others] : ownPortsAndConnections (server.portsAndConnections()))
            {
                if (! port.startsWith (mixerClient + ":in_"))
                    continue;

                for (const auto& other : others)
                {
                    if (other.startsWith ("system:capture"))
                    {
                        const std::lock_guard<std::mutex> hold (lock);
                        found.addIfNotAlreadyThere (other + " -> " + port);
                    }
                }
            }

            const auto now = juce::Time::getMillisecondCounter();
            longestGap = std::max (longestGap.load(), now - last);
            last = now;
            ++count;

            // The next sample 50 ms after this one began.
            juce::Thread::sleep (juce::jmax (0, 50 - (int) (juce::Time::getMillisecondCounter() - now)));
        }
    }

    const test::PrivateJackServer& server;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::atomic<juce::uint32> longestGap { 0 };
    mutable std::mutex lock;
    juce::StringArray found;
    std::thread thread;
};

// The streamer's patch across a killed server, watched every 50 ms from the server's
// return: the room microphone is never on the mixer's inputs (the device makes no
// connection of its own while the keeper holds its list), and within 15 s the patch is
// whole again.
TEST_F (JackConnectionsComeBack, FromTheServersReturnTheSystemCaptureIsNeverOnTheMixersInputsAndThePatchIsWholeWithinFifteenSeconds)
{
    openMixerOnJack();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";

    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();
    ASSERT_TRUE (takeTheSystemCaptureOff()) << server->portsAndConnections();
    ASSERT_TRUE (patch (true, "ondrel-game:out_1", mixerClient + ":in_1"));
    ASSERT_TRUE (patch (true, "ondrel-game:out_2", mixerClient + ":in_2"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_1", "ondrel-stream:in_1"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_2", "ondrel-stream:in_2"));

    const auto before = ownPortsAndConnections (server->portsAndConnections());
    ASSERT_EQ (before.at (mixerClient + ":in_1"), juce::StringArray { "ondrel-game:out_1" }) << describe (before);
    ASSERT_EQ (before.at (mixerClient + ":in_2"), juce::StringArray { "ondrel-game:out_2" }) << describe (before);
    test::runMessageLoopFor (500);   // the mixer has seen the patch

    ASSERT_NO_FATAL_FAILURE (killTheServerAndStartItAgain());
    bool whole = false;
    juce::String seen;
    int samples = 0;
    juce::uint32 longestGap = 0;

    {
        const CaptureWatch watch (*server);
        ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();

        whole = test::runMessageLoopUntil ([&]
        {
            return ! mixer->isAudioDeviceLost() && ownPortsAndConnections (server->portsAndConnections()) == before;
        }, 15000);

        // Nor later.
        test::runMessageLoopFor (1500);
        seen = watch.seen();
        samples = watch.samples();
        longestGap = watch.longestGapMs();
    }

    EXPECT_TRUE (whole) << describe (ownPortsAndConnections (server->portsAndConnections())) << "before:\n" << describe (before);
    EXPECT_EQ (seen, juce::String()) << "seen in " << samples << " samples";
    EXPECT_GT (samples, 20);
    EXPECT_LT (longestGap, 250u) << "the listing was read too seldom to see a short connection";
}

// The device opened again by the mixer itself (as the device dialog, "Choose Device..."
// and a scene's device part do) makes no connection of its own: the room microphone stays
// off, and the user's patch is back at once.
TEST_F (JackConnectionsComeBack, ADeviceOpenedAgainMakesNoConnectionOfItsOwnAndHasTheUsersPatchBack)
{
    openMixerOnJack();
    auto& manager = mixer->audioDeviceManager();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";

    ASSERT_TRUE (startTheOtherPrograms()) << server->portsAndConnections();
    ASSERT_TRUE (takeTheSystemCaptureOff()) << server->portsAndConnections();
    ASSERT_TRUE (patch (true, "ondrel-game:out_1", mixerClient + ":in_2"));
    ASSERT_TRUE (patch (true, mixerClient + ":out_2", "ondrel-stream:in_1"));
    const auto before = ownPortsAndConnections (server->portsAndConnections());
    test::runMessageLoopFor (500);   // the mixer has seen the patch

    const CaptureWatch watch (*server);
    manager.closeAudioDevice();
    test::runMessageLoopFor (200);
    manager.restartLastAudioDevice();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ownPortsAndConnections (server->portsAndConnections()) == before; }, 5000))
        << describe (ownPortsAndConnections (server->portsAndConnections())) << "before:\n" << describe (before);
    test::runMessageLoopFor (1000);
    EXPECT_EQ (watch.seen(), juce::String()) << "seen in " << watch.samples() << " samples";
    EXPECT_TRUE (manager.getCurrentAudioDevice() != nullptr && manager.getCurrentAudioDevice()->isPlaying());
}

//==============================================================================
constexpr const char* hangChildVariable = "ONDREL_JACK_CONNECTIONS_HANG_CHILD";
constexpr const char* hangChildSuite = "JackConnectionsHangChild";
constexpr const char* hangChildName = "StartsTheProgramWhoseProjectsPlugInHangs";
constexpr const char* prepareGateVariable = "ONDREL_TEST_PREPARE_HANG";

/** The child's side: the program as it starts, on its recent project, its restart pointed
    at the built program; it never comes back from the project's plug-in. */
void startTheProgramWhoseProjectsPlugInHangs()
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };

    OndrelApplication::Hooks hooks;
    OndrelApplication app (hooks);
    std::cout << "child: pid " << ::getpid() << std::endl;
    app.initialise ({});
    restartWhenAPlugInHangsTheWindow (test::builtProgram());
    unsavedChangesWriter() = [] {};
    test::runMessageLoopFor (60000);
    ADD_FAILURE() << "the program went on";
}

[[maybe_unused]] const bool hangChildRegistered
    = test::registerChildTest (hangChildVariable, hangChildSuite, hangChildName, startTheProgramWhoseProjectsPlugInHangs);

/** The default server's ports and connections, as `jack_lsp -c` lists them. */
juce::String serverListing()
{
    return test::jackLspOutput ({ "-c" });
}

/** The uuid the server gave the port of that name, empty when there is none: a new
    process's port of the same name has another. */
juce::String portUuid (const juce::String& port)
{
    for (const auto& line : juce::StringArray::fromLines (test::jackLspOutput ({ "-U", port })))
        if (line.trim().startsWith ("uuid:"))
            return line.fromFirstOccurrenceOf ("uuid:", false, false).trim();

    return {};
}

/** The program's own ports and their connections, its client under "Ondrel Quen" also when
    the server numbered it ("Ondrel Quen-01": a new process can come up while the old one's
    client has not gone yet). */
std::map<juce::String, juce::StringArray> ownConnectionsByLastingName (const juce::String& listing)
{
    const auto lasting = [] (const juce::String& port)
    {
        return JackConnectionKeeper::lastingClientName (port.upToFirstOccurrenceOf (":", false, false)) + ":"
             + port.fromFirstOccurrenceOf (":", false, false);
    };
    std::map<juce::String, juce::StringArray> result;

    for (const auto& [port, connections] : ownPortsAndConnections (listing))
    {
        auto& others = result[lasting (port)];
        for (const auto& other : connections)
            others.add (lasting (other));
        others.sort (false);
    }

    return result;
}

class JackConnectionsAfterAHang : public test::childOnJack::PlugInOnJackTest
{
protected:
    JackConnectionsAfterAHang() : PlugInOnJackTest ("Test Prepare Hang") {}

    void SetUp() override
    {
        ::setenv (prepareGateVariable, gate().getFullPathName().toRawUTF8(), 1);
        PlugInOnJackTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        // Past the first start's questions; the recent project holds the plug-in, and its
        // Audio 1 plays the first input into the Master.
        test::childOnJack::pastTheFirstStartsQuestions();
        const auto project = tempHome.home().getChildFile ("Hang.ondquen");
        ::unsetenv (prepareGateVariable);
        {
            mixer = makeMixer();
            auto* device = dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
            auto* strip = test::childOnJack::audioStrip1 (*mixer);
            ASSERT_TRUE (device != nullptr && strip != nullptr);
            auto settings = captureStripSettings (*strip);
            settings.inputId = 1;
            settings.outputId = 1;
            settings.fader = 0.0;
            applyStripSettings (*strip, settings);
            ASSERT_TRUE (test::childOnJack::saveProjectWithThePlugInSet (*mixer, *device, *strip, 1, pluginId, "Mark", 0.007f, project)
                             .isNotEmpty())
                << warnings.joinIntoString ("\n");
            mixer.reset();
        }
        ::setenv (prepareGateVariable, gate().getFullPathName().toRawUTF8(), 1);
        writeSettings ({ { "recentFiles", project.getFullPathName() } });
        ASSERT_TRUE (gate().create());
    }

    void TearDown() override
    {
        game.reset();
        stream.reset();
        PlugInOnJackTest::TearDown();
        gate().deleteFile();
        ::unsetenv (prepareGateVariable);
    }

    juce::File gate() const { return tempHome.home().getChildFile ("plug-in-hangs"); }
    juce::File levelsFile() const { return tempHome.home().getChildFile ("stream-levels.txt"); }

    std::unique_ptr<OtherProgram> game, stream;
};

TEST_F (JackConnectionsAfterAHang, TheProgramStartedAgainMakesTheConnectionsTheOldOneHad)
{
    ASSERT_TRUE (test::jackServerFreeOfTheProgram (15000));
    game = std::make_unique<OtherProgram> (juce::StringArray { "tone", "ondrel-game" });
    stream = std::make_unique<OtherProgram> (juce::StringArray { "listen", "ondrel-stream", levelsFile().getFullPathName() });

    std::atomic<int> restartedPid { 0 };
    std::atomic<bool> reading { true };
    std::map<juce::String, juce::StringArray> before, after;
    bool patched = false, cameBack = false, toneFlows = false;
    std::uint32_t restartedAt = 0, backAfter = 0;

    std::thread user ([&]
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        const auto waitFor = [&] (const std::function<bool()>& done, std::uint32_t until)
        {
            while (reading && ! done() && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (50);
            return done();
        };

        // The old program's ports are there: the streamer patches them as above.
        if (! waitFor ([] { return serverListing().contains (mixerClient + ":in_2"); }, deadline))
            return;

        for (const auto& [port, connections] : ownPortsAndConnections (serverListing()))
            for (const auto& other : connections)
                if (other.startsWith ("system:capture_"))
                    patch (false, other, port);

        patched = patch (true, "ondrel-game:out_1", mixerClient + ":in_1") && patch (true, "ondrel-game:out_2", mixerClient + ":in_2")
               && patch (true, mixerClient + ":out_1", "ondrel-stream:in_1") && patch (true, mixerClient + ":out_2", "ondrel-stream:in_2");
        juce::Thread::sleep (1000);
        before = ownConnectionsByLastingName (serverListing());
        const auto oldPort = portUuid (mixerClient + ":in_1");

        if (! waitFor ([&] { return restartedPid > 0; }, deadline))
            return;

        // Within 15 s of the restart the new program (once the old one's client has gone)
        // has exactly those, and the stream hears the tone through it.
        restartedAt = juce::Time::getMillisecondCounter();
        waitFor ([&] { return portUuid (mixerClient + ":in_1") != oldPort; }, restartedAt + 15000);
        cameBack = waitFor ([&] { return ownConnectionsByLastingName (serverListing()) == before; }, restartedAt + 15000);
        backAfter = juce::Time::getMillisecondCounter() - restartedAt;
        toneFlows = waitFor ([&]
        {
            const auto [left, right] = heardLevels (levelsFile());
            return left > -30.0f && right > -30.0f;
        }, restartedAt + 15000);
        juce::Thread::sleep (1500);
        after = ownConnectionsByLastingName (serverListing());
        ::kill (restartedPid, SIGTERM);
    });

    const auto child = test::childOnJack::runChildThatRestarts (hangChildVariable, tempHome.home(), hangChildSuite, hangChildName,
                                                               restartedPid);

    reading = false;
    user.join();
    EXPECT_TRUE (test::jackServerFreeOfTheProgram (15000)) << "a client of the program stays on the JACK server";

    ASSERT_TRUE (patched) << child.output;
    ASSERT_EQ (before[mixerClient + ":in_1"], juce::StringArray { "ondrel-game:out_1" }) << describe (before);
    ASSERT_GT (restartedPid.load(), 0) << child.output;
    EXPECT_TRUE (cameBack) << "after " << backAfter << " ms:\n" << describe (ownConnectionsByLastingName (serverListing())) << "before:\n"
                           << describe (before) << child.output;
    EXPECT_TRUE (toneFlows) << heardLevels (levelsFile()).first;
    EXPECT_TRUE (after == before) << describe (after) << "before:\n" << describe (before);
}

} // namespace
