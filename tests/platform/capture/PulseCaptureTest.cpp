/*
 * Runs application capture against a live sound server, with separate player processes making
 * tones of known level. The usual path is to start a player, wait until the server shows it, open
 * a capture on its process ids, wait for the first frames and then measure a fresh stretch of
 * audio. Received collects the audio in the capture's callback while the test thread polls it, so
 * its figures are atomic or under a mutex. A capture writes into its Received until it is closed,
 * so closing comes before the end of the scope. The last tests point PULSE_SERVER at a dead or
 * silent socket instead.
 */
#include "platform/capture/AppCapture.h"

#include "TonePlayer.h"
#include "platform/OutputProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using namespace ondrel;
using namespace ondrel::appcap;

/** What a capture delivered: frame count, peak, and the RMS of what came after `measure`. */
struct Received
{
    std::atomic<std::uint64_t> frames { 0 };
    std::atomic<float> peak { 0.0f };
    std::atomic<int> badChannels { 0 };

    // Starts a new window, so the silence and the start of the tone that came before do not pull
    // the level down.
    void measure()
    {
        const std::lock_guard<std::mutex> l (mutex);
        measuring = true;
        sumSquares = 0.0;
        counted = 0;
    }

    double rms()
    {
        const std::lock_guard<std::mutex> l (mutex);
        // Counts single samples of both channels, so 100 frames add 200. Before anything has been
        // counted the answer is 0, not a division by zero.
        return counted > 0 ? std::sqrt (sumSquares / (double) counted) : 0.0;
    }

    static void deliver (void* user, const float* data, int count, int channels)
    {
        auto& self = *static_cast<Received*> (user);
        if (channels != 2)
            self.badChannels.fetch_add (1);

        // Loading here and storing after the loop is not one atomic step, so this relies on one
        // delivery running at a time.
        float p = self.peak.load();
        for (int i = 0; i < 2 * count; ++i)
            p = std::max (p, std::abs (data[i]));
        self.peak.store (p);

        {
            const std::lock_guard<std::mutex> l (self.mutex);
            if (self.measuring)
            {
                for (int i = 0; i < 2 * count; ++i)
                    self.sumSquares += (double) data[i] * (double) data[i];
                self.counted += 2 * (std::uint64_t) count;
            }
        }

        // Added last, so a test that sees the new count also finds these frames in the peak and
        // the sums.
        self.frames.fetch_add ((std::uint64_t) count);
    }

private:
    std::mutex mutex;
    bool measuring = false;
    double sumSquares = 0.0;
    std::uint64_t counted = 0;
};

/** How long the first captured frames may take: the test server's null sink renders up
    to paplay's 2-second buffer ahead, and what it rendered before the capture joined
    passes first. */
constexpr int firstAudioMs = 3000;

/** Waits until `done` answers true or `ms` pass. */
bool waitFor (const std::function<bool()>& done, int ms)
{
    const auto due = juce::Time::getMillisecondCounterHiRes() + ms;
    while (! done())
    {
        // The condition is tried before the clock, so one that already holds succeeds whatever the
        // limit. A slow condition can overrun the limit by its own running time.
        if (juce::Time::getMillisecondCounterHiRes() > due)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

// Asks the server anew on each call, which makes it fit for polling. The entry is returned as a
// copy because the list it came from ends with the call.
std::optional<AudioAppInfo> listed (const std::string& key)
{
    for (const auto& app : listAudioApplications().apps)
        if (app.key == key)
            return app;
    return std::nullopt;
}

/** Points PULSE_SERVER elsewhere for the test's lifetime. */
class ScopedServer
{
public:
    // The old value is copied before the variable is overwritten, as the pointer from getenv may
    // not survive setenv.
    explicit ScopedServer (const juce::String& server) : saved (std::getenv ("PULSE_SERVER"))
    {
        ::setenv ("PULSE_SERVER", server.toRawUTF8(), 1);
    }
    ~ScopedServer() { ::setenv ("PULSE_SERVER", saved.toRawUTF8(), 1); }

private:
    juce::String saved;
};

/** A socket that takes connections and never answers: a server that hangs. */
class SilentSocket
{
public:
    SilentSocket() : path (juce::File::createTempFile ("sock").getFullPathName())
    {
        // The socket listens but nothing ever accepts. The system still completes connections into
        // the backlog, so a client connects and then waits for an answer that does not come.
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so leaving out the last byte keeps the path terminated.
        std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::listen (fd, 4);
    }
    ~SilentSocket()
    {
        ::close (fd);
        // Closing a bound socket leaves its file on disk, so it is deleted separately.
        juce::File (path).deleteFile();
    }

    juce::String server() const { return "unix:" + path; }

private:
    juce::String path;
    int fd = -1;
};

/** What `pactl` prints for these arguments (empty when it could not run). */
juce::String pactl (const juce::StringArray& args)
{
    OutputProcess process;
    juce::StringArray command { "pactl" };
    command.addArray (args);
    return process.start (command) ? process.readAll() : juce::String();
}

/** The server's index of the sink input that the process plays through, or -1. */
int sinkInputOf (std::uint32_t processId)
{
    // The number of the latest "Sink Input #" heading, to which the property lines below it
    // belong. After "Sink Input #42", a line naming the process wanted gives 42. Whole lines are
    // compared, closing quote included, so process 123 does not match 1234.
    int current = -1;
    juce::StringArray lines;
    lines.addLines (pactl ({ "list", "sink-inputs" }));

    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("Sink Input #"))
            current = trimmed.fromFirstOccurrenceOf ("#", false, false).getIntValue();
        else if (trimmed == "application.process.id = \"" + juce::String (processId) + "\"")
            return current;
    }

    return -1;
}

/** A second null sink on the test server for the test's lifetime. */
class ScopedSecondSink
{
public:
    static constexpr const char* name = "ondrel_second";

    // On success pactl prints the new module's index, which is kept to unload the module later.
    ScopedSecondSink() : module (pactl ({ "load-module", "module-null-sink", juce::String ("sink_name=") + name, "rate=48000" }).trim()) {}
    ~ScopedSecondSink()
    {
        if (module.isNotEmpty())
            pactl ({ "unload-module", module });
    }

    // An error text fails the digits test. The second test is needed because an empty string
    // contains only digits too.
    bool isLoaded() const { return module.containsOnly ("0123456789") && module.isNotEmpty(); }

private:
    juce::String module;
};

class PulseCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ONDREL_SKIP_WITHOUT_PULSE();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("tone");
};

TEST_F (PulseCapture, ThePlayerIsListedUnderItsBinaryAndClientName)
{
    test::TonePlayer player (folder);
    ASSERT_NE (player.processId(), 0u);

    std::optional<AudioAppInfo> app;
    // The condition also stores its result, so app holds the very entry that ended the wait.
    ASSERT_TRUE (waitFor ([&] { return (app = listed ("pacat")).has_value(); }, 2000));
    EXPECT_EQ (app->name, "Tone Player");
    EXPECT_EQ (app->processIds, (std::vector<std::uint32_t> { player.processId() }));
    EXPECT_TRUE (listAudioApplications().unavailable.isEmpty());

    // Gone within a second of stopping.
    player.stop();
    EXPECT_TRUE (waitFor ([&] { return ! listed ("pacat").has_value(); }, 1000));
}

TEST_F (PulseCapture, ACaptureDeliversTheToneInRealTime)
{
    test::TonePlayer player (folder);
    ASSERT_TRUE (waitFor ([&] { return listed ("pacat").has_value(); }, 2000));

    Received received;
    double rate = 0.0;
    juce::String error;
    auto* capture = openAppCapture (listed ("pacat")->processIds, &Received::deliver, &received, &rate, &error);
    ASSERT_NE (capture, nullptr) << error;
    EXPECT_EQ (rate, 48000.0);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (recordingStreams (*capture), 1);

    // 4800 frames are a tenth of a second at 48000 Hz, enough to know that audio is flowing before
    // the rate is timed.
    ASSERT_TRUE (waitFor ([&] { return received.frames.load() > 4800; }, firstAudioMs));
    const auto start = received.frames.load();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (1000);
    // Divides by the time that really passed, as a sleep may run long: 48480 frames in 1010 ms
    // still give 48000 a second.
    const auto perSecond = (double) (received.frames.load() - start) * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - t0);

    EXPECT_NEAR (perSecond, 48000.0, 4800.0);
    EXPECT_NEAR (received.peak.load(), test::TonePlayer::peak, test::TonePlayer::peak * 0.12f);
    received.measure();
    juce::Thread::sleep (300);
    EXPECT_NEAR (received.rms(), test::TonePlayer::rms, 0.05 * test::TonePlayer::rms);
    EXPECT_EQ (received.badChannels.load(), 0);

    const auto t1 = juce::Time::getMillisecondCounterHiRes();
    closeAppCapture (capture);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t1, 200.0);
}

TEST_F (PulseCapture, TwoPlayersAreOneApplicationAndTheirStreamsAreSummed)
{
    // Two tones apart in pitch: their sum has the RMS of both together, whatever their phases.
    test::TonePlayer first (folder, "Tone Player", 10.0, 1000.0);
    test::TonePlayer second (folder, "Tone Player", 10.0, 250.0);

    std::optional<AudioAppInfo> app;
    // Waits for both process ids, since a listing taken between the two starts would hold only
    // one.
    ASSERT_TRUE (waitFor ([&] { return (app = listed ("pacat")).has_value() && app->processIds.size() == 2; }, 2000));
    auto expected = std::vector<std::uint32_t> { first.processId(), second.processId() };
    // The listing is expected in ascending order, which need not be the order in which the players
    // were started.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (app->processIds, expected);

    Received received;
    double rate = 0.0;
    juce::String error;
    auto* capture = openAppCapture (app->processIds, &Received::deliver, &received, &rate, &error);
    ASSERT_NE (capture, nullptr) << error;
    EXPECT_EQ (recordingStreams (*capture), 2);

    ASSERT_TRUE (waitFor ([&] { return received.frames.load() > 4800; }, firstAudioMs));
    received.measure();
    juce::Thread::sleep (500);
    // Two unrelated tones of equal level add in power, giving about 1.41 times the level of one.
    // The margin of 0.1 is narrow enough that one tone alone fails.
    EXPECT_NEAR (received.rms(), std::sqrt (2.0) * test::TonePlayer::rms, 0.1 * test::TonePlayer::rms);
    closeAppCapture (capture);
}

TEST_F (PulseCapture, CapturingOneOfTwoPlayingApplicationsRecordsOnlyItsTone)
{
    test::TonePlayer wanted (folder, "Tone Player", 10.0, 1000.0);
    test::TonePlayer other (folder, "Other Player", 10.0, 250.0);
    // Both players must be playing before the capture opens, or the test could pass simply because
    // the other tone was not there yet.
    ASSERT_TRUE (waitFor ([&] { return sinkInputOf (wanted.processId()) >= 0 && sinkInputOf (other.processId()) >= 0; }, 2000));

    Received received;
    double rate = 0.0;
    juce::String error;
    auto* capture = openAppCapture ({ wanted.processId() }, &Received::deliver, &received, &rate, &error);
    ASSERT_NE (capture, nullptr) << error;
    EXPECT_EQ (recordingStreams (*capture), 1);

    ASSERT_TRUE (waitFor ([&] { return received.frames.load() > 4800; }, firstAudioMs));
    received.measure();
    juce::Thread::sleep (500);
    // One tone's level, not the two tones' sum (which is 3 dB above it).
    EXPECT_NEAR (received.rms(), test::TonePlayer::rms, 0.05 * test::TonePlayer::rms);
    // Checked again after the measurement, to show that the other player's stream was not picked
    // up later.
    EXPECT_EQ (recordingStreams (*capture), 1);
    closeAppCapture (capture);
}

TEST_F (PulseCapture, AStreamMovedToAnotherSinkIsStillRecorded)
{
    // Declared before the player, so the player is gone before this sink is unloaded.
    ScopedSecondSink second;
    ASSERT_TRUE (second.isLoaded()) << "pactl could not load a second null sink";

    test::TonePlayer player (folder);
    int input = -1;
    ASSERT_TRUE (waitFor ([&] { return (input = sinkInputOf (player.processId())) >= 0; }, 2000));

    Received received;
    double rate = 0.0;
    juce::String error;
    auto* capture = openAppCapture ({ player.processId() }, &Received::deliver, &received, &rate, &error);
    ASSERT_NE (capture, nullptr) << error;
    ASSERT_TRUE (waitFor ([&] { return received.frames.load() > 4800; }, firstAudioMs));

    pactl ({ "move-sink-input", juce::String (input), ScopedSecondSink::name });
    ASSERT_TRUE (pactl ({ "list", "short", "sink-inputs" }).contains (juce::String (input) + "\t"));

    // The tone goes on, through the monitor of the sink it plays on now.
    juce::Thread::sleep (300);
    // The count is taken after a pause, so frames still on their way from before the move are not
    // mistaken for new ones. Another 9600 frames are a fifth of a second.
    const auto afterMove = received.frames.load();
    ASSERT_TRUE (waitFor ([&] { return received.frames.load() > afterMove + 9600; }, firstAudioMs))
        << "nothing was recorded after the move";
    received.measure();
    juce::Thread::sleep (500);
    EXPECT_NEAR (received.rms(), test::TonePlayer::rms, 0.05 * test::TonePlayer::rms);
    EXPECT_EQ (recordingStreams (*capture), 1);
    closeAppCapture (capture);
}

TEST_F (PulseCapture, StreamsThatEndLeaveTheCaptureRunning)
{
    test::TonePlayer player (folder);
    ASSERT_TRUE (waitFor ([&] { return listed ("pacat").has_value(); }, 2000));

    Received received;
    double rate = 0.0;
    juce::String error;
    auto* capture = openAppCapture (listed ("pacat")->processIds, &Received::deliver, &received, &rate, &error);
    ASSERT_NE (capture, nullptr) << error;
    // The stream must be seen recording first. Otherwise the later wait for zero could succeed
    // before anything had joined.
    ASSERT_TRUE (waitFor ([&] { return recordingStreams (*capture) == 1; }, 1000));

    player.stop();
    // The capture stays open with no streams left, so it can still be asked for its count and must
    // still be closed.
    EXPECT_TRUE (waitFor ([&] { return recordingStreams (*capture) == 0; }, 1000));
    closeAppCapture (capture);
}

TEST_F (PulseCapture, AnEmptyProcessListStartsNothing)
{
    Received received;
    juce::String error;
    EXPECT_EQ (openAppCapture ({}, &Received::deliver, &received, nullptr, &error), nullptr);
    EXPECT_EQ (error, noProcessText);
}

TEST_F (PulseCapture, ADeadServerIsNamedAtOnce)
{
    // Nothing exists at this path, so connecting fails straight away instead of running into a
    // timeout.
    ScopedServer dead ("unix:" + folder.getChildFile ("no-such-socket").getFullPathName());

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    const auto list = listAudioApplications();
    EXPECT_TRUE (list.apps.empty());
    EXPECT_EQ (list.unavailable, noServerText);

    Received received;
    juce::String error;
    // Its own process id only makes the list non-empty, so that the attempt gets past that check
    // and reaches the server.
    EXPECT_EQ (openAppCapture ({ (std::uint32_t) ::getpid() }, &Received::deliver, &received, nullptr, &error), nullptr);
    EXPECT_EQ (error, noServerText);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 1000.0);
}

TEST_F (PulseCapture, AServerThatNeverAnswersTimesOutAndLetsGoQuickly)
{
    // Declared before the changed variable, so the old server is restored before the socket goes
    // away.
    SilentSocket silent;
    ScopedServer hanging (silent.server());

    auto t0 = juce::Time::getMillisecondCounterHiRes();
    const auto list = listAudioApplications();
    EXPECT_EQ (list.unavailable, noServerText);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 1000.0);

    CaptureTimeouts quick;
    // Shortens the wait for the server to 300 ms, which the time limit at the end builds on.
    quick.readyMs = 300;
    Received received;
    juce::String error;
    // Restarted so that the time the listing took does not count against the capture.
    t0 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (openAppCapture ({ (std::uint32_t) ::getpid() }, &Received::deliver, &received, nullptr, &error, quick), nullptr);
    // Opening a capture tells a silent server from an absent one, whereas the listing above gives
    // the same text for both.
    EXPECT_EQ (error, timedOutText);
    // The wait, then the loop thread joined within 200 ms.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 300.0 + 200.0);
}

} // namespace
