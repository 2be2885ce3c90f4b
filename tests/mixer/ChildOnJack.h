#pragma once

// The mixer on the private JACK server in a child process of the test program, for the
// tests of a plug-in that crashes or hangs the program: the child is this program again,
// running one test of its own that only the child registers (so no run of the program
// lists or skips it), in the parent's home.

#include "ChildTests.h"
#include "JackClients.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "TestBundles.h"

#include "app/LanguageSettings.h"
#include "core/AppFolders.h"
#include "effects/space/SpaceEffects.h"
#include "hardware/JackDevice.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginIds.h"
#include "project/ProjectDocument.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

namespace ondrel::test::childOnJack
{

/** Mixer options with JACK as the one device type, so the mixer opens the private server. */
inline MainComponent::Options jackMixerOptions()
{
    auto options = quietMixerOptions();
    options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (ondrel::makeJackDeviceType());
    };
    return options;
}

/** Has the private JACK server change its block size; false when it did not. */
inline bool setJackBlock (int frames)
{
    juce::ChildProcess tool;
    return tool.start (juce::StringArray { "jack_bufsize", juce::String (frames) }) && tool.waitForProcessToFinish (10000)
           && tool.getExitCode() == 0;
}

/** The strip's loudest output over `ms` after `settleMs` of pushes and blocks with what was
    just set, in dBFS, with the mixer's interface timer (which reads and resets the meters)
    stopped meanwhile. */
inline float outputPeakOver (MainComponent& mixer, ChannelStrip& strip, int ms, int settleMs = 300)
{
    runMessageLoopFor (settleMs);
    mixer.stopTimer();
    strip.engineChannel.outPeakL.exchange (0.0f);
    juce::Thread::sleep (60);
    strip.engineChannel.outPeakL.exchange (0.0f);
    float peak = 0.0f;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
    {
        peak = std::max (peak, strip.engineChannel.outPeakL.exchange (0.0f));
        juce::Thread::sleep (2);
    }

    mixer.startTimer (33);
    return juce::Decibels::gainToDecibels (peak, -100.0f);
}

/** Audio 1 of the mixer, null when it has none. */
inline ChannelStrip* audioStrip1 (MainComponent& mixer)
{
    for (auto* s : mixer.strips)
        if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == 1)
            return s;

    return nullptr;
}

/** The test plug-in `name` in ~/.vst3 and in the known list on disk, as a scan leaves it
    (and in the process's host, when an earlier test loaded it, which reads no list
    again); its description, empty (with a test failure) when the bundle holds no single
    plug-in. */
inline juce::PluginDescription knowTestBundleOnDisk (const juce::String& name)
{
    installTestBundles (userVst3Folder(), { name });
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, userVst3Folder().getChildFile (name + ".vst3").getFullPathName());

    if (found.size() != 1)
    {
        ADD_FAILURE() << name << ": " << found.size() << " plug-ins";
        return {};
    }

    const auto description = *found[0];
    const auto id = PluginIds::hashIdOf (description.createIdentifierString());
    {
        PluginHost scanned { PluginHost::Options() };
        scanned.ensureLoaded();
        scanned.knownList().addType (description);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return scanned.isKnownId (id); }, 3000)) << name;
    }

    if (auto& host = PluginHost::instance(); host.isLoaded())
    {
        host.knownList().clear();
        host.knownList().addType (description);
        host.rebuildIds();
    }

    return description;
}

/** A test of the program with a test plug-in `bundle` known on disk (knowTestBundleOnDisk),
    skipped without the private JACK server; the strips' warnings are kept in `warnings`,
    and `mixer` goes first at the end. */
class PlugInOnJackTest : public MixerTest
{
protected:
    explicit PlugInOnJackTest (const char* bundleName) : bundle (bundleName) {}

    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerSpaceEffects();
        setInsertAlertSink ([this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); });
        description = knowTestBundleOnDisk (bundle);
        ASSERT_TRUE (description.name.isNotEmpty());
        pluginId = PluginIds::hashIdOf (description.createIdentifierString());
    }

    void TearDown() override
    {
        mixer.reset();
        setInsertAlertSink (nullptr);
        MixerTest::TearDown();
    }

    /** The mixer on the private server in a window of its own, 1400 x 800. */
    void openMixerWindow()
    {
        mixer = std::make_unique<MainComponent> (jackMixerOptions());
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    /** Puts the server's block size back to 512 when the test changed it (`changedBlock`). */
    void putBackJackBlock()
    {
        if (changedBlock)
        {
            EXPECT_TRUE (setJackBlock (512)) << "the server's block size is put back";
        }
    }

    const char* const bundle;
    juce::PluginDescription description;
    int pluginId = 0;
    std::unique_ptr<MainComponent> mixer;
    juce::StringArray warnings;
    bool changedBlock = false;   ///< the test changed the server's block size
};

/** Chooses the plug-in `pluginId` in `slot` of the strip, sets its parameter `parameter`
    to `normalised` (the plug-in takes it with the next blocks, three of which `device`
    runs) and saves the mixer's project as `file`. The plug-in's state text then; empty
    when a step failed or the state did not change. */
inline juce::String saveProjectWithThePlugInSet (MainComponent& mixer, FakeAudioIODevice& device, ChannelStrip& strip, int slot,
                                                int pluginId, const juce::String& parameter, float normalised,
                                                const juce::File& file)
{
    strip.addInsertSlotItem (slot, pluginId, {});
    strip.insertBoxes[(size_t) slot].setSelectedId (pluginId, juce::sendNotificationSync);
    HostedPluginEffect* hosted = nullptr;
    runMessageLoopUntil ([&]
    {
        hosted = dynamic_cast<HostedPluginEffect*> (strip.insertEffects[(size_t) slot].get());
        return hosted != nullptr;
    }, 5000);

    auto* value = hosted != nullptr ? findParameter (hosted->plugin(), parameter) : nullptr;

    if (value == nullptr)
        return {};

    const auto before = hosted->getState();
    value->setValueNotifyingHost (normalised);
    device.runBlocks (3);
    const auto state = hosted->getState();

    if (state == before || ! mixer.project().buildSessionDocument (file))
        return {};

    return state;
}

/** The program's next start goes past the first start's questions: the language chosen,
    the donation window shown. */
inline void pastTheFirstStartsQuestions()
{
    writeLanguageSettings (false);
    programDataFolder().createDirectory();
    programDataFolder().getChildFile ("donation_shown").create();
}

/** Has the next start's mixer answer each box it shows with `answer` (1 "Load", 0 "Keep it
    off"), its question kept in `questions`, and its device notes go unshown; true once
    the start's document has been taken in (within 5 s): a project opens in steps after
    the question, the mixer's state applied only in the last. */
inline bool answerTheStartWith (MainComponent& mixer, int answer, juce::StringArray& questions)
{
    mixer.showAlert = [&questions, answer] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        questions.add (o.getMessage());
        if (done)
            done (answer);
    };
    mixer.showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
    return runMessageLoopUntil ([&mixer] { return mixer.startDocument() != juce::File() && mixer.currentFile == mixer.startDocument(); },
                                5000);
}

/** The slot of a plug-in kept off: not made, bypassed, the plug-in kept off in the host and
    its state kept for the next save. */
inline void expectKeptOff (ChannelStrip& strip, int slot, const juce::PluginDescription& description, const juce::String& state)
{
    const auto s = (size_t) slot;
    runMessageLoopFor (500);
    EXPECT_EQ (strip.insertEffects[s], nullptr) << "the plug-in is not made";
    EXPECT_TRUE (strip.bypassButtons[s].getToggleState());
    EXPECT_EQ (strip.insertBoxes[s].getSelectedId(), PluginIds::hashIdOf (description.createIdentifierString()));
    EXPECT_TRUE (PluginHost::instance().isKeptOff (description));

    const ScopedPluginStateForm inlineStates (true);
    EXPECT_EQ (captureStripSettings (strip).insertPluginState[s], state) << "its state is kept";
}

/** runChildTest for a child whose program starts itself again after a hang: the new
    process's id comes into `restartedPid` from the child's line saying so (`onLine` sees
    every line too), and that process is killed when the run has not ended within a minute
    and a half (the child by the runner). The run ends when every process writing to the
    child's output is gone (the program started again inherits it). */
inline ChildOutput runChildThatRestarts (const char* variable, const juce::File& home, const char* suite, const char* name,
                                        std::atomic<int>& restartedPid, const std::function<void (const juce::String&)>& onLine = {})
{
    juce::WaitableEvent ended;
    std::thread killer ([&]
    {
        if (! ended.wait (90000) && restartedPid > 0)
            ::kill (restartedPid, SIGKILL);
    });

    auto child = runChildTest (variable, home, suite, name, [&] (const juce::String& line)
    {
        if (line.contains ("started again without it (process "))
            restartedPid = line.fromLastOccurrenceOf ("(process ", false, false).getIntValue();
        else if (onLine)
            onLine (line);
    });

    ended.signal();
    killer.join();
    return child;
}

using test::registerChildTest;
using test::useParentHome;

} // namespace ondrel::test::childOnJack
