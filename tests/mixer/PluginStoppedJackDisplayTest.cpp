// A plug-in that crashes in its process call takes the program with it: a child process
// of the test starts the mixer on the private JACK server with a project that holds
// "Test Late Crash" and dies in its first blocks. The next start finds the record the
// crash guard left, asks once, and opens the project as the answer says: "Keep it off"
// shows the slot bypassed with its state kept for the next save (which keeps the bypass
// the user chose) and the plug-in switched off in the manager, "Load" loads it as before.
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "TestBundles.h"

#include "effects/space/SpaceEffects.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace ondrel;

constexpr const char* childVariable = "ONDREL_STOPPED_PLUGIN_CHILD";
constexpr const char* childSuite = "PluginStoppedTheMixerChild";
constexpr const char* childName = "StartsOnJackWithTheRecentProjectAndDiesInThePlugIn";
constexpr int crashBlock = 40;   // about 0.4 s of blocks of 512 at 48 kHz
constexpr int slot = 1;          // after the Test Tone in slot 0, which keeps Audio 1 playing

MainComponent::Options jackMixerOptions()
{
    auto options = test::quietMixerOptions();
    options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    };
    return options;
}

ChannelStrip* firstAudioStrip (MainComponent& mixer)
{
    for (auto* s : mixer.strips)
        if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == 1)
            return s;

    return nullptr;
}

/** Whether the private JACK server answers jack_lsp within `timeoutMs` with no port of
    the program's client: the client of a process that died goes only once the server
    has noticed, and a client opened before then may be refused. */
bool jackServerFreeOfTheProgram (int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    do
    {
        juce::ChildProcess lsp;

        if (lsp.start (juce::StringArray { "jack_lsp" }))
        {
            const auto output = lsp.readAllProcessOutput();

            if (lsp.waitForProcessToFinish (5000) && lsp.getExitCode() == 0 && ! output.contains ("Ondrel Quen:"))
                return true;
        }

        juce::Thread::sleep (200);
    }
    while (juce::Time::getMillisecondCounter() < until);

    return false;
}

//==============================================================================
/** The child's side: the mixer on JACK opens the recent project, whose plug-in ends the
    process. A test of its own only in the process the parent test starts, so no run of
    the program lists or skips it. */
class StartsOnJackAndDiesInThePlugIn : public ::testing::Test
{
public:
    explicit StartsOnJackAndDiesInThePlugIn (juce::String parent) : parentHome (std::move (parent)) {}

    void TestBody() override
    {
        // The parent's home, not the one this test program made for itself (which goes
        // now: a process that dies cleans nothing up).
        if (const auto* own = std::getenv ("HOME"); own != nullptr && juce::String (own) != parentHome)
            juce::File (juce::CharPointer_UTF8 (own)).deleteRecursively();

        const juce::File home { parentHome };
        const auto point = [&home] (const char* variable, const char* below)
        {
            ::setenv (variable, (*below != 0 ? home.getChildFile (below) : home).getFullPathName().toRawUTF8(), 1);
        };
        point ("HOME", "");
        point ("XDG_CONFIG_HOME", ".config");
        point ("XDG_DATA_HOME", ".local/share");
        point ("XDG_CACHE_HOME", ".cache");
        point ("XDG_STATE_HOME", ".local/state");
        point ("XDG_RUNTIME_DIR", "run");

        registerSpaceEffects();
        auto mixer = std::make_unique<MainComponent> (jackMixerOptions());
        mixer->showAlert = [] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
        {
            std::cout << "child: alert " << o.getMessage() << std::endl;
        };
        ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
        ASSERT_NE (mixer->startDocument(), juce::File()) << "no project opened";

        std::cout << "child: opened " << mixer->startDocument().getFullPathName() << std::endl;

        test::runMessageLoopFor (20000);
        ADD_FAILURE() << "the plug-in did not end the process";
    }

private:
    juce::String parentHome;
};

[[maybe_unused]] const bool childRegistered = []
{
    const auto* parentHome = std::getenv (childVariable);

    if (parentHome == nullptr)
        return false;

    const juce::String parent { juce::CharPointer_UTF8 (parentHome) };
    ::testing::RegisterTest (childSuite, childName, nullptr, nullptr, __FILE__, __LINE__,
                             [parent]() -> ::testing::Test* { return new StartsOnJackAndDiesInThePlugIn (parent); });
    return true;
}();

//==============================================================================
struct AnswerRow
{
    const char* what;
    int result;   // 1 "Load", 0 "Keep it off"
};

class PluginStoppedTheMixer : public test::MixerTest, public ::testing::WithParamInterface<AnswerRow>
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerSpaceEffects();
        setInsertAlertSink ([this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); });

        // "Test Late Crash" in ~/.vst3 and in the known list on disk, as a scan leaves it.
        test::installTestBundles (test::userVst3Folder(), { "Test Late Crash" });
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, test::userVst3Folder().getChildFile ("Test Late Crash.vst3").getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
        pluginId = PluginIds::hashIdOf (description.createIdentifierString());
        {
            PluginHost scanned { PluginHost::Options() };
            scanned.ensureLoaded();
            scanned.knownList().addType (description);
            ASSERT_TRUE (test::runMessageLoopUntil ([&] { return scanned.isKnownId (pluginId); }, 3000));
        }

        // A host of this process loaded by an earlier test reads no list again.
        if (auto& host = PluginHost::instance(); host.isLoaded())
        {
            host.knownList().clear();
            host.knownList().addType (description);
            host.rebuildIds();
        }
    }

    void TearDown() override
    {
        mixer.reset();
        setInsertAlertSink (nullptr);
        MixerTest::TearDown();
    }

    /** A project with the plug-in in Audio 1's second slot, set to crash in its 40th block
        after a prepare, saved by a mixer on the fake device, which runs only the blocks
        the test asks for; its state text. */
    juce::String saveProjectWithThePlugIn (const juce::File& file)
    {
        mixer = makeMixer();
        auto* device = dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
        auto* strip = firstAudioStrip (*mixer);

        if (device == nullptr)
            return {};
        if (strip == nullptr)
            return {};

        // A playing strip: the Test Tone, then the plug-in.
        auto tone = captureStripSettings (*strip);
        tone.insertId[0] = test::testToneId;
        tone.insertNp[0] = 6;
        tone.insertParams[0] = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };
        applyStripSettings (*strip, tone);

        strip->addInsertSlotItem (slot, pluginId, {});
        strip->insertBoxes[slot].setSelectedId (pluginId, juce::sendNotificationSync);
        HostedPluginEffect* hosted = nullptr;
        test::runMessageLoopUntil ([&]
        {
            hosted = dynamic_cast<HostedPluginEffect*> (strip->insertEffects[slot].get());
            return hosted != nullptr;
        }, 5000);
        if (hosted == nullptr)
            return {};

        auto* blocks = test::findParameter (hosted->plugin(), "Blocks");
        if (blocks == nullptr)
            return {};

        // The plug-in takes the change with its next blocks, three of the 39 it survives.
        const auto before = hosted->getState();
        blocks->setValueNotifyingHost ((float) crashBlock / 100000.0f);   // "Blocks" goes from 0 to 100000
        device->runBlocks (3);
        const auto state = hosted->getState();

        if (state == before)
            return {};

        if (! mixer->project().buildSessionDocument (file))
            return {};

        mixer.reset();
        return state;
    }

    /** Runs this test program's child test with the same home, once the JACK server holds no
        client of the program, and waits until the dead child's client is gone; its output. */
    juce::String runChild()
    {
        if (! jackServerFreeOfTheProgram (15000))
            return "the JACK server still holds a client of the program";

        ::setenv (childVariable, tempHome.home().getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess child;
        const auto started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                                  .getFullPathName(),
                                                              juce::String ("--gtest_filter=") + childSuite + "." + childName });
        ::unsetenv (childVariable);

        if (! started)
            return {};

        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (30000);

        // The tests after this one find the server as it was.
        EXPECT_TRUE (jackServerFreeOfTheProgram (15000)) << "the dead child's client stays on the JACK server";
        return output;
    }

    PluginCrashGuard& guard() { return PluginHost::instance().crashGuard(); }

    juce::PluginDescription description;
    int pluginId = 0;
    std::unique_ptr<MainComponent> mixer;
    juce::StringArray warnings, deviceNotes;
};

TEST_P (PluginStoppedTheMixer, TheNextStartAsksOnceAndOpensTheProjectAsTheAnswerSays)
{
    const auto project = tempHome.home().getChildFile ("Late.ondquen");
    const auto state = saveProjectWithThePlugIn (project);
    ASSERT_TRUE (state.isNotEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (guard().records().empty()) << "the mixer that saved it left nothing in progress";
    writeSettings ({ { "recentFiles", project.getFullPathName() } });

    // The child starts with the project and dies in the plug-in's 40th block.
    const auto output = runChild();
    ASSERT_TRUE (output.contains ("child: opened")) << output;
    EXPECT_FALSE (output.contains ("[  PASSED  ]") || output.contains ("[  FAILED  ]")) << "the child ended on its own:\n" << output;
    const auto left = guard().leftBehind();
    ASSERT_EQ (left.size(), 1u) << output;
    EXPECT_EQ (left[0].identifier, description.createIdentifierString());
    EXPECT_EQ (left[0].name, "Test Late Crash");
    EXPECT_EQ (left[0].step, PluginCrashGuard::Step::process);

    // The next start asks once, before it opens the project.
    juce::StringArray questions, buttons;
    mixer = makeMixerWithoutDevice();
    mixer->showAlert = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        questions.add (o.getMessage());
        for (int i = 0; i < o.getNumButtons(); ++i)
            buttons.add (o.getButtonText (i));
        if (done)
            done (GetParam().result);
    };
    // The project was saved on the fake device, which this start does not have.
    mixer->showDeviceAlert = [&] (const juce::MessageBoxOptions& o) { deviceNotes.add (o.getMessage()); };
    EXPECT_EQ (mixer->startDocument(), juce::File()) << "the project waits for the answer";
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->startDocument() != juce::File(); }, 5000));
    ASSERT_EQ (questions.size(), 1) << questions.joinIntoString ("\n");
    EXPECT_EQ (questions[0], "The plug-in Test Late Crash stopped Ondrel Quen the last time it was used. Load it again?");
    EXPECT_EQ (buttons, (juce::StringArray { "Load", "Keep it off" }));
    EXPECT_TRUE (guard().leftBehind().empty()) << "answered: the record is gone";

    auto* strip = firstAudioStrip (*mixer);
    ASSERT_NE (strip, nullptr);
    auto& host = PluginHost::instance();
    const bool keptOff = GetParam().result == 0;

    if (keptOff)
    {
        test::runMessageLoopFor (500);
        EXPECT_EQ (strip->insertEffects[slot], nullptr) << "the plug-in is not made";
        EXPECT_TRUE (strip->bypassButtons[slot].getToggleState());
        EXPECT_EQ (strip->insertBoxes[slot].getSelectedId(), pluginId);
        EXPECT_FALSE (host.isEnabled (description)) << "switched off in the manager";
        EXPECT_TRUE (host.isKeptOff (description));
    }
    else
    {
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip->insertEffects[slot] != nullptr; }, 5000));
        EXPECT_FALSE (strip->bypassButtons[slot].getToggleState());
        EXPECT_TRUE (host.isEnabled (description));
        EXPECT_FALSE (host.isKeptOff (description));
    }

    // The next save holds the plug-in with its state as it was.
    {
        const ScopedPluginStateForm inlineStates (true);
        const auto settings = captureStripSettings (*strip);
        EXPECT_EQ (settings.insertId[slot], pluginId);
        EXPECT_FALSE (settings.insertBypassed[slot]) << "the bypass the user chose, not the one forced";
        EXPECT_EQ (settings.insertPluginName[slot], "Test Late Crash");
        EXPECT_EQ (settings.insertPluginState[slot], state);
    }
    const auto again = tempHome.home().getChildFile ("Again.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (again));
    EXPECT_TRUE (again.loadFileAsString().contains (state));

    if (keptOff)
    {
        // Switched on in the manager, the slot loads it with the state it kept.
        host.setEnabled (description, true);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip->insertEffects[slot] != nullptr; }, 5000));
        auto* hosted = dynamic_cast<HostedPluginEffect*> (strip->insertEffects[slot].get());
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getState(), state);
        EXPECT_FALSE (strip->bypassButtons[slot].getToggleState()) << "as the user left it";
        EXPECT_FALSE (host.isKeptOff (description));
    }

    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Answers, PluginStoppedTheMixer,
                          ::testing::Values (AnswerRow { "Keep it off", 0 }, AnswerRow { "Load", 1 }),
                          [] (const auto& info) { return info.param.result == 0 ? std::string ("KeepItOff") : std::string ("Load"); });

} // namespace
