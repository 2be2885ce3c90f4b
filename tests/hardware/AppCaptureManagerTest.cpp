/*
 * Checks how AppCaptureManager turns a list of playing applications and a set of wanted hashes
 * into captures, with a fake backend for the sound server and a clock that a test moves by hand. A
 * test sets the backend's list, calls syncFresh, which waits for that list to be published and
 * then runs syncCaptures, and reads the outcome from the backend's recorded starts and closes, the
 * rings, sessions() and reports. The name map is global, so the fixtures empty it around each
 * test.
 */
#include "hardware/AppCaptureManager.h"

#include "FakeCaptureBackend.h"
#include "ManualClock.h"

#include "core/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{
using namespace ondrel;

class AppNames : public ::testing::Test
{
protected:
    void SetUp() override { appNameMap().clear(); }
    void TearDown() override { appNameMap().clear(); }
};

TEST_F (AppNames, HashesAreTwentyEightBitsAndAvoidTheReservedValues)
{
    for (const char* key : { "player.exe", "", "chrome", "a very long application key with spaces" })
    {
        const auto h = appHashOf (key);
        // Zero is what a free ring holds as its appHash, so a key hashing to it could not be told
        // from no application.
        EXPECT_NE (h, 0u);
        EXPECT_LE (h, 0x0FFFFFFFu);
        EXPECT_NE (h, 0x0FFFFFF1u);
        EXPECT_NE (h, 0x0FFFFFF2u);
        EXPECT_EQ (h, appHashOf (key));
    }
}

TEST_F (AppNames, TheStoredMapReadsBackUnderTheHashesOfItsKeys)
{
    EXPECT_EQ (appInputsToVar(), "{}");

    // Four entries go in and two come out: the one without a key and the one that is no object are
    // dropped. The stored member names do not count, so "123" ends up under appHashOf
    // ("player.exe"), and an entry without a name gets an empty one.
    appInputsFromVar ("{\"123\": {\"key\": \"player.exe\", \"name\": \"Player\"}, \"9\": {\"name\": \"no key\"}, "
                      "\"8\": \"not an object\", \"7\": {\"key\": \"obs\"}}");
    ASSERT_EQ (appNameMap().size(), 2u);
    const auto& player = appNameMap().at (appHashOf ("player.exe"));
    EXPECT_EQ (player.name, "Player");
    EXPECT_FALSE (player.present);
    EXPECT_EQ (appNameMap().at (appHashOf ("obs")).name, "");

    const auto text = appInputsToVar();
    EXPECT_FALSE (text.containsChar ('\n'));
    appNameMap().clear();
    appInputsFromVar (text);
    EXPECT_EQ (appNameMap().size(), 2u);
    EXPECT_EQ (appNameMap().at (appHashOf ("player.exe")).key, "player.exe");

    appInputsFromVar ("not json");
    appInputsFromVar ("");
    EXPECT_EQ (appNameMap().size(), 2u);
}

//==============================================================================
appcap::AudioAppInfo app (const std::string& key, const std::string& name, std::vector<std::uint32_t> pids)
{
    return { key, name, std::move (pids) };
}

/** A manager on eight rings, a fake backend and a manual clock. */
class Manager : public AppNames
{
protected:
    void SetUp() override
    {
        AppNames::SetUp();
        manager = std::make_unique<AppCaptureManager> (rings->data(), backend, clock);
        manager->onStartFailed = [this] (const juce::String& text) { reports.add (text); };
    }

    void TearDown() override
    {
        manager.reset();
        AppNames::TearDown();
    }

    /** Waits for a list made after this call, then synchronises. */
    bool syncFresh (const std::set<AppHash>& wanted)
    {
        // Two more lists are needed because one may already be under way with the backend's old
        // applications. With 4 published at the call, list 5 can be that one, and list 6 was begun
        // after it.
        const auto seen = manager->listsPublished();
        for (int i = 0; i < 500 && manager->listsPublished() < seen + 2; ++i)
        {
            manager->relist();
            juce::Thread::sleep (2);
        }
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns bool.
        EXPECT_GE (manager->listsPublished(), seen + 2);
        return manager->syncCaptures (wanted);
    }

    std::vector<AppHash> sessionHashes() const
    {
        std::vector<AppHash> out;
        for (const auto& s : manager->sessions())
            out.push_back (s.hash);
        return out;
    }

    // Declared ahead of the manager, which is given a bare pointer to the array: members are
    // destroyed in reverse order, so the rings outlive it.
    std::unique_ptr<std::array<TapRing, AppCaptureManager::numRings>> rings = std::make_unique<std::array<TapRing, AppCaptureManager::numRings>>();
    std::shared_ptr<test::FakeCaptureBackend> backend = std::make_shared<test::FakeCaptureBackend>();
    test::ManualClock clock;
    std::unique_ptr<AppCaptureManager> manager;
    juce::StringArray reports;

    const AppHash player = appHashOf ("pacat");
    const AppHash browser = appHashOf ("browser");
};

TEST_F (Manager, NothingHappensBeforeTheFirstList)
{
    manager.reset();
    backend->holdListing();
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    manager = std::make_unique<AppCaptureManager> (rings->data(), backend, clock);

    // Called directly, as syncFresh would wait for a list that cannot arrive. Without a list the
    // map stays empty and the wanted player is not started, although the backend has it.
    EXPECT_FALSE (manager->syncCaptures ({ player }));
    EXPECT_TRUE (backend->starts.empty());
    EXPECT_TRUE (appNameMap().empty());
    backend->releaseListing();
}

TEST_F (Manager, TheListKeepsTheNameMapAndSaysWhenItChanged)
{
    EXPECT_TRUE (manager->muteWhileCapturing);
    EXPECT_EQ (manager->captureRings(), rings->data());

    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    // With nothing wanted, the result follows the name map: a new entry, a new name or a switch of
    // present gives true, and the same list again gives false.
    EXPECT_TRUE (syncFresh ({}));
    EXPECT_EQ (appNameMap().at (player).name, "Tone Player");
    EXPECT_EQ (appNameMap().at (player).key, "pacat");
    EXPECT_TRUE (appNameMap().at (player).present);
    EXPECT_FALSE (syncFresh ({}));

    backend->setApps ({ app ("pacat", "Tones", { 10 }) });
    EXPECT_TRUE (syncFresh ({}));

    backend->setApps ({});
    EXPECT_TRUE (syncFresh ({}));
    EXPECT_FALSE (appNameMap().at (player).present);
    EXPECT_FALSE (syncFresh ({}));

    // A remembered application that plays again is a change too.
    backend->setApps ({ app ("pacat", "Tones", { 11 }) });
    EXPECT_TRUE (syncFresh ({}));
    EXPECT_TRUE (backend->starts.empty());
}

TEST_F (Manager, AWantedApplicationTakesTheFirstFreeRingInOrder)
{
    (*rings)[0].appHash = 0x123;   // taken by someone else
    const auto generationBefore = (*rings)[1].generation.load();
    backend->setApps ({ app ("pacat", "Tone Player", { 30, 10 }) });
    syncFresh ({ player });

    ASSERT_EQ (backend->starts.size(), 1u);
    const auto& start = backend->starts[0];
    EXPECT_EQ (start.processIds, (std::vector<std::uint32_t> { 10, 30 }));   // ascending
    EXPECT_EQ (start.user, &(*rings)[1]);
    EXPECT_EQ (start.ringHashAtStart, 0u);   // the hash comes after the start

    auto& ring = (*rings)[1];
    EXPECT_EQ (ring.appHash.load(), player);
    EXPECT_EQ (ring.writerRate.load(), 44100.0);
    EXPECT_EQ (ring.generation.load(), generationBefore + 1);

    const auto sessions = manager->sessions();
    ASSERT_EQ (sessions.size(), 1u);
    EXPECT_EQ (sessions[0].ringIndex, 1);

    // The delivery function writes the ring with the channel count as its stride.
    const float packet[] = { 0.5f, -0.5f, 0.0f, 0.25f, -0.25f, 0.0f };
    // Two frames of three channels: frame 1 begins at sample 1 * 3 = 3, so its left is packet[3] =
    // 0.25 and its right packet[4] = -0.25. A stride of two would read packet[2] = 0 as the left.
    start.deliver (start.user, packet, 2, 3);
    EXPECT_EQ (ring.writeCount.load(), 2u);
    EXPECT_EQ (ring.leftOf (1), 0.25f);
    EXPECT_EQ (ring.rightOf (1), -0.25f);

    // One session however often it is wanted; unwanted: the ring is freed before the close.
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 1u);
    syncFresh ({});
    EXPECT_EQ (ring.appHash.load(), 0u);
    ASSERT_EQ (backend->closes.size(), 1u);
    EXPECT_EQ (backend->closes[0].ringHashAtClose, 0u);
    EXPECT_TRUE (manager->sessions().empty());
}

TEST_F (Manager, ANewProcessListMustHoldForOneAndAHalfSeconds)
{
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    syncFresh ({ player });
    ASSERT_EQ (backend->starts.size(), 1u);

    backend->setApps ({ app ("pacat", "Tone Player", { 10, 20 }) });
    syncFresh ({ player });   // t = 0: seen
    clock.advanceMillis (1000);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 1u);

    // Changing again restarts the wait.
    backend->setApps ({ app ("pacat", "Tone Player", { 10, 21 }) });
    syncFresh ({ player });   // t = 1000
    // The ids 10 and 21 were first seen at 1000, so at 2499 they have held for 1499 ms and nothing
    // happens; the next millisecond makes 1500 and the capture is restarted.
    clock.advanceMillis (1499);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 1u);
    clock.advanceMillis (1);
    syncFresh ({ player });
    ASSERT_EQ (backend->starts.size(), 2u);
    EXPECT_EQ (backend->starts[1].processIds, (std::vector<std::uint32_t> { 10, 21 }));
    EXPECT_EQ (backend->closes.size(), 1u);

    // A list that returns to the running ids drops the pending change.
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    // The single id 10 is seen as a change at 2500, and the running ids 10 and 21 come back before
    // its wait ends. Another 5000 ms then bring no third start.
    syncFresh ({ player });
    backend->setApps ({ app ("pacat", "Tone Player", { 10, 21 }) });
    syncFresh ({ player });
    clock.advanceMillis (5000);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 2u);
}

TEST_F (Manager, AFailedStartIsReportedOnceAndRetriedAfterFifteenSeconds)
{
    backend->failWith = "Application capture could not start (record: Access denied).";
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    syncFresh ({ player });
    ASSERT_EQ (backend->starts.size(), 1u);
    EXPECT_EQ (reports, juce::StringArray { backend->failWith });
    EXPECT_EQ ((*rings)[0].appHash.load(), 0u);

    // The retry is measured from the failed start: 14999 ms is too early, 15000 is enough. The
    // second failure has the same text and adds no report.
    clock.advanceMillis (14999);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 1u);
    clock.advanceMillis (1);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 2u);
    EXPECT_EQ (reports.size(), 1);

    backend->failWith = {};
    // The failure at 15000 began a new wait, so the next attempt is made at 30000, and this time
    // the backend lets it succeed.
    clock.advanceMillis (15000);
    syncFresh ({ player });
    EXPECT_EQ (backend->starts.size(), 3u);
    EXPECT_EQ (sessionHashes(), std::vector<AppHash> { player });
}

TEST_F (Manager, FailuresAreReportedInTheUsersLanguage)
{
    uiLanguage = 1;
    backend->failWith = "Application capture could not start (record: Access denied).";
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }), app ("browser", "Browser", { 20 }) });
    syncFresh ({ player });
    backend->failWith = appcap::timedOutText;
    // The clock has not moved, so player is still in its retry wait and only browser is started.
    // That gives one report for each of the two failure texts.
    syncFresh ({ player, browser });
    // Reset ahead of the assertions: a failing ASSERT leaves the test at once, and the language
    // would stay changed for later tests.
    uiLanguage = 0;

    ASSERT_EQ (reports.size(), 2);
    EXPECT_EQ (reports[0], "Perekaman aplikasi tidak dapat dimulai (record: Access denied).");
    EXPECT_EQ (reports[1], "Perekaman aplikasi melewati batas waktu.");
}

TEST_F (Manager, EightRingsServeEightApplicationsAndTheNinthWaitsForOne)
{
    std::vector<appcap::AudioAppInfo> apps;
    std::set<AppHash> wanted;
    for (int i = 0; i < 9; ++i)
    {
        const auto key = "app" + std::to_string (i);
        apps.push_back (app (key, "App " + std::to_string (i), { (std::uint32_t) (100 + i) }));
        wanted.insert (appHashOf (key));
    }
    backend->setApps (apps);
    syncFresh (wanted);

    EXPECT_EQ (manager->sessions().size(), 8u);
    std::set<int> ringsUsed;
    for (const auto& s : manager->sessions())
        ringsUsed.insert (s.ringIndex);
    EXPECT_EQ (ringsUsed.size(), 8u);
    EXPECT_TRUE (reports.isEmpty());

    // Looked up, not assumed: the set is ordered by hash, so the ninth key made need not be the
    // one without a ring.
    const auto ninth = *std::find_if (wanted.begin(), wanted.end(), [&] (AppHash h)
    {
        const auto s = sessionHashes();
        return std::find (s.begin(), s.end(), h) == s.end();
    });
    const auto released = sessionHashes().front();
    wanted.erase (released);
    // A single sync has to free the released ring and give it to the ninth application, so the
    // close must come before the start within it.
    syncFresh (wanted);

    const auto now = sessionHashes();
    EXPECT_EQ (now.size(), 8u);
    EXPECT_NE (std::find (now.begin(), now.end(), ninth), now.end());
}

TEST_F (Manager, ChangingTheMuteSwitchRestartsEveryCapture)
{
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }), app ("browser", "Browser", { 20 }) });
    syncFresh ({ player, browser });
    ASSERT_EQ (backend->starts.size(), 2u);

    manager->muteWhileCapturing = false;
    // The clock stands still, so this restart does not go through the 1500 ms wait for changed
    // process ids. Two closes and two more starts make four starts in all.
    syncFresh ({ player, browser });
    EXPECT_EQ (backend->closes.size(), 2u);
    EXPECT_EQ (backend->starts.size(), 4u);
    EXPECT_EQ (manager->sessions().size(), 2u);
}

TEST_F (Manager, AnApplicationThatStopsPlayingLosesItsCapture)
{
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    syncFresh ({ player });
    backend->setApps ({});
    // Still wanted, but no longer in the list: that alone ends the session and frees the ring,
    // with no waiting time.
    syncFresh ({ player });
    EXPECT_TRUE (manager->sessions().empty());
    EXPECT_EQ ((*rings)[0].appHash.load(), 0u);

    backend->setApps ({ app ("pacat", "Tone Player", { 12 }) });
    syncFresh ({ player });
    EXPECT_EQ (sessionHashes(), std::vector<AppHash> { player });
}

TEST_F (Manager, NoServerIsSaidOnceWhileAStripWantsAnApplication)
{
    backend->setApps ({}, appcap::noServerText);
    syncFresh ({});
    EXPECT_TRUE (reports.isEmpty());

    syncFresh ({ player });
    syncFresh ({ player });
    EXPECT_EQ (reports, juce::StringArray { appcap::noServerText });
    EXPECT_TRUE (backend->starts.empty());

    // A server that appears later is used at once.
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    // Starts without the clock moving, so a missing server does not set off the fifteen-second
    // retry wait.
    syncFresh ({ player });
    EXPECT_EQ (sessionHashes(), std::vector<AppHash> { player });
    EXPECT_EQ (reports.size(), 1);
}

TEST_F (Manager, AnEmptySlotNeverStartsACapture)
{
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }) });
    // Hash 0 stands for no application and matches nothing in the list, although an application is
    // playing.
    syncFresh ({ 0u });
    EXPECT_TRUE (backend->starts.empty());
}

TEST_F (Manager, DestructionClosesEveryCaptureFirstAndStopsTheLister)
{
    backend->setApps ({ app ("pacat", "Tone Player", { 10 }), app ("browser", "Browser", { 20 }) });
    syncFresh ({ player, browser });
    ASSERT_EQ (manager->sessions().size(), 2u);

    // Measured in real time, not on the manual clock, because destruction has to stop the lister
    // without a long wait.
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    manager.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 1000.0);
    ASSERT_EQ (backend->closes.size(), 2u);
    for (const auto& close : backend->closes)
        EXPECT_EQ (close.ringHashAtClose, 0u);
    for (const auto& ring : *rings)
        EXPECT_EQ (ring.appHash.load(), 0u);
}

} // namespace
