// A burst of audio glitches on a disk whose every sync takes 500 ms: a child process of the
// test starts the program on the private JACK server, and a thread of its own holds the
// engine lock again and again, so that the audio thread skips blocks for two seconds. The
// window goes on answering all the while (its longest stretch without a turn of the
// message loop stays within 50 ms), the glitch log is written at most once a second, and
// afterwards it holds every skipped block.
#include "LongestStretch.h"
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "TempHome.h"

#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "platform/DiskSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace
{
using namespace ondrel;

constexpr const char* glitchChildVariable = "ONDREL_GLITCH_BURST_CHILD";
constexpr const char* glitchChildSuite = "GlitchBurstChild";
constexpr const char* glitchChildName = "SkipsBlocksOnASlowDisk";
constexpr const char* burstHolder = "glitch burst";
constexpr int slowSyncMs = 500;

//==============================================================================
/** The child: the program as it starts, on JACK; then, every sync slow, two seconds of
    blocks skipped for a lock the burst holds, and what the window and the log did. */
void skipBlocksOnASlowDisk()
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };

    OndrelApplication::Hooks hooks;
    hooks.quit = [] {};
    OndrelApplication app (hooks);
    app.initialise ({});
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 10000));
    if (auto* splash = app.getSplash())
        splash->close();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow()->isShowing(); }, 5000));
    auto* mixer = app.getMainWindow()->mixer();
    ASSERT_NE (mixer, nullptr);
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->currentFile == mixer->startDocument(); }, 5000));

    // What the start itself writes (the settings save 3 s after a change) is done before.
    test::runMessageLoopFor (3500);
    auto& engine = mixer->engine;
    const int writesBefore = mixer->diagnosticsWriter.writeCount();
    const int recordsBefore = engine.history.count();

    setExtraDiskSyncDelay (slowSyncMs);
    std::atomic<bool> bursting { true };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread burst ([&engine, &bursting]
    {
        for (int i = 0; i < 20; ++i)
        {
            engine.lockEngine (burstHolder);
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
            engine.unlockEngine();
            std::this_thread::sleep_for (std::chrono::milliseconds (85));
        }
        bursting = false;
    });

    double longest = 0.0;
    {
        const test::LongestStretch stretch;
        while (bursting)
            test::runMessageLoopFor (50);
        // The last records reach the log at the next fifteenth tick, paced a second.
        test::runMessageLoopFor (2500);
        longest = stretch.longestMs();
    }
    burst.join();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    setExtraDiskSyncDelay (0);

    ASSERT_TRUE (mixer->diagnosticsWriter.waitUntilIdle (5000));
    int skipped = 0;
    for (const auto& record : engine.blockHistory())
        skipped += record.kind == BlockRecord::skipped && record.lockHolder != nullptr && std::strcmp (record.lockHolder, burstHolder) == 0 ? 1 : 0;

    const auto log = MainComponent::audioDiagnosticsFile().loadFileAsString();
    std::cout << "child: longest " << juce::String (longest, 1) << std::endl;
    std::cout << "child: seconds " << juce::String (seconds, 2) << std::endl;
    std::cout << "child: records " << (engine.history.count() - recordsBefore) << std::endl;
    std::cout << "child: skipped " << skipped << std::endl;
    std::cout << "child: writes " << (mixer->diagnosticsWriter.writeCount() - writesBefore) << std::endl;
    int logged = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        logged += line.endsWith (juce::String ("  SKIPPED  engine lock held by: ") + burstHolder) ? 1 : 0;
    std::cout << "child: logged " << logged << std::endl;
    std::cout << "child: whole " << (log.startsWith ("Ondrel audio diagnostics\r\n") && log.endsWith ("\r\n")
                                     && ! log.replace ("\r\n", "").containsAnyOf ("\r\n") ? 1 : 0) << std::endl;

    app.shutdown();
    std::cout << "child: ended" << std::endl;
}

[[maybe_unused]] const bool glitchChildRegistered =
    test::registerChildTest (glitchChildVariable, glitchChildSuite, glitchChildName, skipBlocksOnASlowDisk);

//==============================================================================
using GlitchBurstOnASlowDisk = test::ProgramChildTest<int>;

TEST_P (GlitchBurstOnASlowDisk, TheWindowGoesOnAnsweringAndTheLogIsWrittenWholeAtMostOnceASecond)
{
    juce::String longest, seconds, skipped, writes, logged, whole;
    const auto child = test::runChildOnJack (glitchChildVariable, tempHome.home(), glitchChildSuite, glitchChildName,
                                             [&] (const juce::String& line)
    {
        for (auto [prefix, value] : { std::pair { "child: longest ", &longest }, { "child: seconds ", &seconds },
                                      { "child: skipped ", &skipped }, { "child: writes ", &writes },
                                      { "child: logged ", &logged }, { "child: whole ", &whole } })
            if (line.startsWith (prefix))
                *value = test::afterPrefix (line, prefix);
    });
    ASSERT_TRUE (child.finished) << child.output;
    ASSERT_TRUE (child.output.contains ("child: ended")) << child.output;
    EXPECT_FALSE (child.output.contains ("FAILED")) << child.output;
    EXPECT_FALSE (child.output.contains ("JUCE Assertion")) << child.output;

    // Each sync would have held the window 500 ms.
    EXPECT_LE (longest.getDoubleValue(), 50.0) << child.output;

    // A burst of two seconds and more, its records in the log once a second at most.
    ASSERT_GT (skipped.getIntValue(), 0) << child.output;
    EXPECT_GE (writes.getIntValue(), 1) << child.output;
    EXPECT_LE (writes.getIntValue(), (int) seconds.getDoubleValue() + 1) << child.output;

    // Written whole afterwards: every skipped block of the burst has its line.
    EXPECT_EQ (logged.getIntValue(), skipped.getIntValue()) << child.output;
    EXPECT_EQ (whole, "1") << child.output;
}

INSTANTIATE_TEST_SUITE_P (OneBurst, GlitchBurstOnASlowDisk, ::testing::Values (0));

} // namespace
