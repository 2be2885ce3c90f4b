#include "plugins/PluginCrashGuard.h"

#include "HostedBundles.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace ondrel;
using Step = PluginCrashGuard::Step;

class PluginCrashGuardTest : public test::TempHomeTest
{
protected:
    juce::File folder() const { return tempHome.home().getChildFile ("guard"); }

    std::unique_ptr<PluginCrashGuard> makeGuard() const
    {
        return std::make_unique<PluginCrashGuard> ([place = folder()] { place.createDirectory(); return place; });
    }

    /** A file as a run with this process id would have left it. */
    void leaveFile (const juce::String& pid, const juce::String& text) const
    {
        folder().createDirectory();
        folder().getChildFile ("PluginsInProgress-" + pid + ".xml").replaceWithText (text);
    }
};

/** Beyond any pid_max: no process has this id. */
const juce::String stoppedPid = "999999999";

TEST_F (PluginCrashGuardTest, AStepIsInTheFileWhileItRunsAndTheFileGoesWithTheLastRecord)
{
    auto guard = makeGuard();
    const auto file = guard->ownFile();
    EXPECT_EQ (file.getFileName(), "PluginsInProgress-" + juce::String ((int) ::getpid()) + ".xml");
    EXPECT_FALSE (file.exists());

    const auto create = guard->begin ("VST3-A-1", "Alpha", Step::create);
    EXPECT_NE (create, 0);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("id=\"VST3-A-1\""));
    EXPECT_TRUE (file.loadFileAsString().contains ("step=\"create\""));
    {
        const auto prepare = guard->guard ("VST3-B-2", "Beta", Step::prepare);
        EXPECT_EQ (guard->records(), (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::create },
                                                                               { "VST3-B-2", "Beta", Step::prepare } }));
    }
    EXPECT_EQ (guard->records().size(), 1u);
    guard->end (create);
    guard->end (create);   // once only
    guard->end (0);
    EXPECT_TRUE (guard->records().empty());
    EXPECT_FALSE (file.exists());
}

TEST_F (PluginCrashGuardTest, ProcessingIsRecordedFromTheWatchUntilEnoughIsProcessedAndIdleTimeTakesItAway)
{
    auto guard = makeGuard();
    std::atomic<std::int64_t> processed { 0 };
    const auto watch = guard->watchProcessing ("VST3-A-1", "Alpha", [&] { return processed.load(); }, 1000);
    EXPECT_NE (watch, 0);
    ASSERT_EQ (guard->records().size(), 1u);
    EXPECT_EQ (guard->records()[0].step, Step::process);

    processed = 999;
    guard->pollWatches();
    EXPECT_EQ (guard->records().size(), 1u);
    processed = 1000;
    guard->pollWatches();
    EXPECT_TRUE (guard->records().empty()) << "proven";
    EXPECT_FALSE (guard->ownFile().exists());
    guard->endWatch (watch);   // ended already: nothing

    // A watch without blocks lets its record go after idleMs and takes it again with the next.
    processed = 0;
    const auto idle = guard->watchProcessing ("VST3-B-2", "Beta", [&] { return processed.load(); }, 1000);
    juce::Thread::sleep (PluginCrashGuard::idleMs + 100);
    guard->pollWatches();
    EXPECT_TRUE (guard->records().empty());
    processed = 10;
    guard->pollWatches();
    ASSERT_EQ (guard->records().size(), 1u);
    EXPECT_EQ (guard->records()[0].name, "Beta");
    guard->endWatch (idle);
    EXPECT_TRUE (guard->records().empty());
}

TEST_F (PluginCrashGuardTest, TheTimerPollsTheWatchesOnTheMessageThread)
{
    auto guard = makeGuard();
    std::atomic<std::int64_t> processed { 0 };
    guard->watchProcessing ("VST3-A-1", "Alpha", [&] { return processed.load(); }, 100);
    processed = 100;
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return guard->records().empty(); }, 3000));
}

TEST_F (PluginCrashGuardTest, WhatAStoppedRunLeftIsReadOncePerPlugInUntilItIsForgotten)
{
    leaveFile (stoppedPid, "<PluginsInProgress>"
                           "<Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"process\"/>"
                           "<Plugin id=\"VST3-B-2\" name=\"Beta\" step=\"prepare\"/>"
                           "<Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"editor\"/>"
                           "<Plugin id=\"\" name=\"Nobody\" step=\"create\"/>"
                           "<Plugin id=\"VST3-C-3\" name=\"Gamma\" step=\"dancing\"/>"
                           "<Plugin id=\"VST3-D-4\" step=\"create\"/>"
                           "</PluginsInProgress>");
    leaveFile (juce::String ((int) ::getppid()), "<PluginsInProgress><Plugin id=\"VST3-E-5\" name=\"Running\" step=\"create\"/></PluginsInProgress>");
    leaveFile ("12x", "<PluginsInProgress><Plugin id=\"VST3-F-6\" name=\"Odd\" step=\"create\"/></PluginsInProgress>");
    leaveFile ("999999998", "not xml at all");

    auto guard = makeGuard();
    const auto own = guard->begin ("VST3-G-7", "Own", Step::create);
    const auto left = guard->leftBehind();
    EXPECT_EQ (left, (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::process },
                                                              { "VST3-B-2", "Beta", Step::prepare },
                                                              { "VST3-D-4", "VST3-D-4", Step::create } }));

    // Forgetting takes the stopped runs' files only: a running process's and our own stay.
    guard->forgetLeftBehind();
    EXPECT_TRUE (guard->leftBehind().empty());
    EXPECT_FALSE (folder().getChildFile ("PluginsInProgress-" + stoppedPid + ".xml").exists());
    EXPECT_TRUE (folder().getChildFile ("PluginsInProgress-" + juce::String ((int) ::getppid()) + ".xml").exists());
    EXPECT_TRUE (guard->ownFile().exists());
    guard->end (own);
}

TEST_F (PluginCrashGuardTest, AFileWithTheOwnIdLeftByAnEarlierProcessIsSetAsideAsLeftBehind)
{
    // A sandbox starts the program with the same process id each time.
    leaveFile (juce::String ((int) ::getpid()),
               "<PluginsInProgress><Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"process\"/></PluginsInProgress>");

    auto guard = makeGuard();
    EXPECT_EQ (guard->leftBehind(), (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::process } }));
    EXPECT_FALSE (guard->ownFile().exists()) << "set aside";

    // Its own records do not mix with it; a second guard of this process does not set them aside.
    const auto own = guard->begin ("VST3-B-2", "Beta", Step::create);
    auto second = makeGuard();
    EXPECT_EQ (second->leftBehind().size(), 1u);
    EXPECT_TRUE (guard->ownFile().existsAsFile());

    guard->forgetLeftBehind();
    EXPECT_TRUE (guard->leftBehind().empty());
    EXPECT_EQ (guard->records().size(), 1u);
    guard->end (own);
}

//==============================================================================
class GuardedBundlesTest : public test::HostedBundlesTest
{
protected:
    std::vector<PluginCrashGuard::Record> records() { return host->crashGuard().records(); }
};

TEST_F (GuardedBundlesTest, AHostedPlugInIsRecordedFromItsPrepareUntilItHasProcessedTenSeconds)
{
    auto gain = make ("Test Gain", 0.0);
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (records().empty()) << "made: the creation's record is gone";

    gain->prepare (48000.0, 512);
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Gain"), d));
    ASSERT_EQ (records().size(), 1u);
    EXPECT_EQ (records()[0], (PluginCrashGuard::Record { d.createIdentifierString(), "Test Gain", Step::process }));

    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    for (int block = 0; block < 10 * 48000 / 512 - 1; ++block)
        gain->process (l.data(), r.data(), 512);

    host->crashGuard().pollWatches();
    EXPECT_EQ (records().size(), 1u) << "not quite ten seconds";
    gain->process (l.data(), r.data(), 512);
    gain->process (l.data(), r.data(), 512);
    host->crashGuard().pollWatches();
    EXPECT_TRUE (records().empty());

    // Prepared again (another rate), it is watched again; deleted, its watch ends.
    gain->prepare (44100.0, 512);
    EXPECT_EQ (records().size(), 1u);
    gain.reset();
    EXPECT_TRUE (records().empty());
    EXPECT_FALSE (host->crashGuard().ownFile().exists());
}

TEST_F (GuardedBundlesTest, AnAsynchronousCreationIsOneStepOfItsOwn)
{
    std::unique_ptr<InsertEffect> made;
    std::vector<PluginCrashGuard::Record> seenWhenPosted;
    host->createEffectAsync (idOf ("Test Key"), [&] (std::unique_ptr<InsertEffect> effect, juce::String) { made = std::move (effect); });
    seenWhenPosted = records();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return made != nullptr; }, 5000));
    EXPECT_TRUE (seenWhenPosted.empty()) << "nothing is recorded while the creation waits its turn";
    EXPECT_TRUE (records().empty());
}

TEST_F (GuardedBundlesTest, KeptOffIsSwitchedOffUntilSwitchedOnAgain)
{
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Gain"), d));
    host->keepOff (d.createIdentifierString());
    EXPECT_TRUE (host->isKeptOff (d));
    EXPECT_TRUE (host->isKeptOffId (idOf ("Test Gain")));
    EXPECT_FALSE (host->isEnabled (d));
    EXPECT_FALSE (host->isVisibleId (idOf ("Test Gain")));
    EXPECT_TRUE (host->prefsFile().loadFileAsString().contains ("KeptOff"));

    host->setEnabled (d, false);
    EXPECT_TRUE (host->isKeptOff (d)) << "switching off again keeps it kept off";
    host->setEnabled (d, true);
    EXPECT_FALSE (host->isKeptOff (d));
    EXPECT_TRUE (host->isEnabled (d));
    EXPECT_FALSE (host->isKeptOffId (idOf ("Test Key")));
    EXPECT_FALSE (host->isKeptOffId (12345));
}

} // namespace
