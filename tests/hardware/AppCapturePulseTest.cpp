/*
 * Runs the capture manager against a real sound server and in real time, with TonePlayer processes
 * as the applications to capture. Each test makes its manager, then calls syncUntil, which repeats
 * syncCaptures until a condition holds, and judges the result from the rings, sessions(), the name
 * map and reports. Conditions are polled with time limits because lists and audio arrive at the
 * server's own pace.
 */
#include "hardware/AppCaptureManager.h"

#include "TonePlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
using namespace ondrel;

/** The first frames of a capture can take this long: the test server's null sink has
    rendered up to paplay's 2-second buffer ahead when the capture joins. */
constexpr int firstAudioMs = 3000;

/** The capture manager on the sound server of scripts/test, driven like the interface timer. */
class ManagerOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ONDREL_SKIP_WITHOUT_PULSE();
        appNameMap().clear();
    }

    void TearDown() override
    {
        manager.reset();
        appNameMap().clear();
        folder.deleteRecursively();
    }

    // Left to each test instead of SetUp, so that a test can change the environment before the
    // manager exists.
    void makeManager()
    {
        manager = std::make_unique<AppCaptureManager> (rings->data());
        manager->onStartFailed = [this] (const juce::String& text) { reports.add (text); };
    }

    /** Synchronises every 33 ms until `done` answers true or `ms` pass. */
    bool syncUntil (const std::set<AppHash>& wanted, const std::function<bool()>& done, int ms)
    {
        // The condition is tested right after a sync and before the time limit, so at least one
        // sync runs. A condition that is never true makes this a way to keep syncing for a fixed
        // time.
        const auto due = juce::Time::getMillisecondCounterHiRes() + ms;
        for (;;)
        {
            manager->syncCaptures (wanted);
            if (done())
                return true;
            if (juce::Time::getMillisecondCounterHiRes() > due)
                return false;
            juce::Thread::sleep (33);
        }
    }

    // The hash must not be 0, or the first free ring would be returned.
    const TapRing* ringOf (AppHash hash) const
    {
        for (const auto& ring : *rings)
            if (ring.appHash.load() == hash)
                return &ring;
        return nullptr;
    }

    /** RMS of the newest `frames` frames of a ring. */
    static double ringRms (const TapRing& ring, int frames)
    {
        // The write count is a running total of frames, and leftOf takes the same numbering. At
        // least as many frames as asked for must have been written, as the unsigned subtraction
        // would otherwise wrap.
        const auto end = ring.writeCount.load();
        double sum = 0.0;
        for (std::uint64_t k = end - (std::uint64_t) frames; k < end; ++k)
            sum += (double) ring.leftOf (k) * ring.leftOf (k) + (double) ring.rightOf (k) * ring.rightOf (k);
        // Two samples per frame are summed, so two channels of equal RMS r give r and not r * sqrt
        // (2).
        return std::sqrt (sum / (2.0 * frames));
    }

    std::unique_ptr<std::array<TapRing, AppCaptureManager::numRings>> rings = std::make_unique<std::array<TapRing, AppCaptureManager::numRings>>();
    std::unique_ptr<AppCaptureManager> manager;
    juce::StringArray reports;
    juce::File folder = juce::File::createTempFile ("tone");
    const AppHash player = appHashOf ("pacat");
};

TEST_F (ManagerOnServer, APlayingToneIsCapturedIntoARingAtTheServersPace)
{
    makeManager();
    test::TonePlayer tone (folder);

    ASSERT_TRUE (syncUntil ({ player }, [&] { return ringOf (player) != nullptr; }, 3000));
    EXPECT_EQ (appNameMap().at (player).key, "pacat");
    EXPECT_EQ (appNameMap().at (player).name, "Tone Player");
    EXPECT_TRUE (appNameMap().at (player).present);

    const auto& ring = *ringOf (player);
    EXPECT_EQ (ring.writerRate.load(), 48000.0);
    ASSERT_EQ (manager->sessions().size(), 1u);
    EXPECT_EQ (manager->sessions()[0].processIds, std::vector<std::uint32_t> { tone.processId() });

    ASSERT_TRUE (syncUntil ({ player }, [&] { return ring.writeCount.load() > 4800; }, firstAudioMs));
    const auto start = ring.writeCount.load();
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    syncUntil ({ player }, [] { return false; }, 1000);
    // Divides by the time that really passed, since the last sync and sleep can run beyond 1000
    // ms: 49584 frames in 1033 ms are 48000 per second.
    const auto perSecond = (double) (ring.writeCount.load() - start) * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - t0);
    EXPECT_NEAR (perSecond, 48000.0, 4800.0);
    EXPECT_NEAR (ringRms (ring, 9600), test::TonePlayer::rms, 0.05 * test::TonePlayer::rms);
    EXPECT_TRUE (reports.isEmpty());

    // Stopped: gone from the list within a second, its session and ring freed.
    tone.stop();
    EXPECT_TRUE (syncUntil ({ player }, [&] { return ! appNameMap().at (player).present; }, 1000 + AppCaptureManager::listPeriodMs));
    // No sync has run since the one that cleared present, so that same sync must also have closed
    // the session and freed the ring.
    EXPECT_TRUE (manager->sessions().empty());
    EXPECT_EQ (ringOf (player), nullptr);
    for (const auto& r : *rings)
        EXPECT_EQ (r.appHash.load(), 0u);
}

TEST_F (ManagerOnServer, TwoPlayersAreOneApplicationWhoseRingHoldsTheirSum)
{
    makeManager();
    test::TonePlayer first (folder, "Tone Player", 10.0, 1000.0);
    test::TonePlayer second (folder, "Tone Player", 10.0, 250.0);

    ASSERT_TRUE (syncUntil ({ player }, [&]
    {
        const auto s = manager->sessions();
        return s.size() == 1 && s[0].processIds.size() == 2;
    }, 4000));

    auto expected = std::vector<std::uint32_t> { first.processId(), second.processId() };
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (manager->sessions()[0].processIds, expected);
    EXPECT_EQ (std::count_if (appNameMap().begin(), appNameMap().end(), [] (auto& e) { return e.second.present; }), 1);

    const auto& ring = *ringOf (player);
    ASSERT_TRUE (syncUntil ({ player }, [&] { return ring.writeCount.load() > 24000; }, firstAudioMs + 1000));
    // Two different tones add in power: sqrt (r * r + r * r) = sqrt (2) * r, where one player
    // alone would give r.
    EXPECT_NEAR (ringRms (ring, 9600), std::sqrt (2.0) * test::TonePlayer::rms, 0.1 * test::TonePlayer::rms);
}

TEST_F (ManagerOnServer, ADeadServerIsReportedOnce)
{
    const juce::String saved (std::getenv ("PULSE_SERVER"));
    ::setenv ("PULSE_SERVER", ("unix:" + folder.getChildFile ("none").getFullPathName()).toRawUTF8(), 1);
    // Made only after PULSE_SERVER names a socket path where nothing listens, so that this manager
    // finds no server.
    makeManager();

    // The list comes (empty) within a second, and the wanted application is reported once.
    syncUntil ({ player }, [] { return false; }, 1500);
    ::setenv ("PULSE_SERVER", saved.toRawUTF8(), 1);

    // Roughly 45 syncs fit into the 1500 ms and each asks for the player, yet the text must be
    // there just once.
    EXPECT_EQ (reports, juce::StringArray { "Application capture needs a PulseAudio or PipeWire sound server; none answered." });
    EXPECT_TRUE (manager->sessions().empty());
}

} // namespace
