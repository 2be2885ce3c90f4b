// A plug-in that hangs while it is prepared never freezes the window: a child process of
// the test starts the mixer on the private JACK server with a project that holds "Test
// Prepare Hang" while the plug-in's gate file is there. The window answers throughout;
// after the limit the slot says "not responding", bypassed with the plug-in's state kept;
// Quit ends the program at once, though a thread is still inside the plug-in; and the
// next start asks about the plug-in.
#include "ChildOnJack.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "PeerClicks.h"
#include "TestBundles.h"

#include "effects/space/SpaceEffects.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginHost.h"
#include "project/DialogPresenter.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

namespace
{
// Its own names: the unity batch may put it beside the crash test, which uses the same ones.
namespace hang
{
using namespace ondrel;
using test::childOnJack::audioStrip1;

constexpr const char* childVariable = "ONDREL_HANGING_PLUGIN_CHILD";
constexpr const char* stateVariable = "ONDREL_HANGING_PLUGIN_STATE";
constexpr const char* gateVariable = "ONDREL_TEST_PREPARE_HANG";
constexpr const char* childSuite = "PluginHangChild";
constexpr const char* childName = "StartsOnJackWithTheRecentProjectWhosePlugInHangsInItsPrepare";
constexpr int slot = 1;
constexpr int mark = 7;

/** Answers "Don't Save" to the question a quit asks about unsaved changes. */
class DontSave final : public DialogPresenter
{
public:
    void showAlert (const Alert& alert, std::function<void (int)> onResult) override
    {
        std::cout << "child: asked " << alert.message << std::endl;

        if (onResult)
            onResult (2);
    }

    void askName (const NameDialog&, std::function<void (int, const juce::String&)>) override {}
    void chooseFile (const FileChoice&, std::function<void (const juce::File&)>) override {}
    void showComponents (const ComponentDialog&, std::function<void (int)>) override {}
};

bool preparing (PluginCrashGuard& guard)
{
    for (const auto& record : guard.records())
        if (record.step == PluginCrashGuard::Step::prepare && record.name == "Test Prepare Hang")
            return true;

    return false;
}

//==============================================================================
/** The child's side: the mixer on JACK, in a window, opens the recent project; while the
    plug-in hangs the window answers, then the slot gives it up, and Quit ends the process. */
void startOnJackWhileThePlugInHangs()
{
    registerSpaceEffects();
    setInsertAlertSink ([] (const juce::String&, const juce::String& message) { std::cout << "child: warning " << message << std::endl; });
    auto mixer = std::make_unique<MainComponent> (test::childOnJack::jackMixerOptions());
    bool quitting = false;
    mixer->quitAction = [&quitting] { quitting = true; };
    mixer->dialogPresenter = std::make_unique<DontSave>();
    mixer->showAlert = [] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
    {
        std::cout << "child: alert " << o.getMessage() << std::endl;
    };
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
    ASSERT_NE (mixer->startDocument(), juce::File()) << "no project opened";

    // The project was saved on the parent's fake device: the box that says so, shown while
    // the mixer was made, is closed (it would hold every click).
    mixer->showDeviceAlert = [] (const juce::MessageBoxOptions& o) { std::cout << "child: device " << o.getMessage() << std::endl; };
    if (auto* modal = juce::ModalComponentManager::getInstance(); modal->getNumModalComponents() > 0)
    {
        std::cout << "child: closing " << modal->getNumModalComponents() << " box(es)" << std::endl;
        modal->cancelAllModalComponents();
        test::runMessageLoopFor (100);
    }

    mixer->setBounds (0, 0, 1400, 1040);
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->setVisible (true);
    auto* strip = audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);

    auto& guard = PluginHost::instance().crashGuard();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return preparing (guard); }, 10000)) << "the plug-in's prepare never began";
    const auto hangBegan = juce::Time::getMillisecondCounter();
    std::cout << "child: the plug-in hangs" << std::endl;

    // Another thread posts a message every 50 ms, as the display does with each event: the
    // longest any waits for the message thread is the window's answer time.
    auto longestWait = std::make_shared<std::atomic<juce::uint32>> (0);
    std::atomic<bool> posting { true };
    std::thread poster ([&posting, longestWait]
    {
        while (posting)
        {
            const auto sent = juce::Time::getMillisecondCounter();
            juce::MessageManager::callAsync ([sent, longestWait]
            {
                const auto waited = juce::Time::getMillisecondCounter() - sent;
                if (waited > longestWait->load())
                    longestWait->store (waited);
            });
            juce::Thread::sleep (50);
        }
    });

    // A click on the strip's mute switch mutes it while the plug-in hangs.
    test::runMessageLoopFor (1500);
    EXPECT_TRUE (strip->muteToggle.isShowing());
    const bool mutedBefore = strip->muteToggle.getToggleState();
    test::pressButtonThroughPeer (strip->muteToggle);
    EXPECT_NE (strip->muteToggle.getToggleState(), mutedBefore) << "the click was not answered";
    EXPECT_TRUE (preparing (guard)) << "the plug-in still hangs";
    std::cout << "child: clicked" << std::endl;

    // After the limit the slot gives the plug-in up.
    const bool givenUp = test::runMessageLoopUntil ([&]
    {
        return strip->insertBoxes[slot].getText().contains ("(not responding)");
    }, 20000);
    posting = false;
    poster.join();
    test::runMessageLoopFor (100);
    EXPECT_TRUE (givenUp) << strip->insertBoxes[slot].getText();
    std::cout << "child: given up after " << (juce::Time::getMillisecondCounter() - hangBegan) << " ms, the longest wait "
              << longestWait->load() << " ms" << std::endl;
    EXPECT_LT (longestWait->load(), 1000u) << "the window did not answer within a second";

    EXPECT_EQ (strip->insertEffects[slot], nullptr);
    EXPECT_TRUE (strip->bypassButtons[slot].getToggleState());
    EXPECT_EQ (strip->insertBoxes[slot].getText(), "Test Prepare Hang (not responding)");
    EXPECT_TRUE (preparing (guard)) << "its record stays for the next start";
    EXPECT_EQ (PluginCallMarks::abandonedCalls(), 1);
    {
        const ScopedPluginStateForm inlineStates (true);
        const auto settings = captureStripSettings (*strip);
        EXPECT_EQ (settings.insertPluginName[slot], "Test Prepare Hang");
        EXPECT_EQ (settings.insertPluginState[slot], juce::String (juce::CharPointer_UTF8 (std::getenv (stateVariable))))
            << "its state is kept";
    }

    // Quit, with a thread still inside the plug-in, ends the process as the program does.
    mixer->requestQuit();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return quitting; }, 5000)) << "Quit did nothing";
    mixer.reset();
    setInsertAlertSink (nullptr);
    std::cout << "child: quitting" << std::endl;
    PluginCallMarks::endProcessIfCallsWereAbandoned (0);
    ADD_FAILURE() << "the process went on";
}

[[maybe_unused]] const bool childRegistered
    = test::childOnJack::registerChildTest (childVariable, childSuite, childName, startOnJackWhileThePlugInHangs);

//==============================================================================
class PluginHangsInItsPrepare : public test::childOnJack::PlugInOnJackTest
{
protected:
    PluginHangsInItsPrepare() : PlugInOnJackTest ("Test Prepare Hang") {}

    void SetUp() override
    {
        ::setenv (gateVariable, gate().getFullPathName().toRawUTF8(), 1);
        PlugInOnJackTest::SetUp();
    }

    void TearDown() override
    {
        PlugInOnJackTest::TearDown();
        gate().deleteFile();
        ::unsetenv (gateVariable);
    }

    juce::File gate() const { return tempHome.home().getChildFile ("prepare-hangs"); }

    /** A project with the plug-in (its mark set) in Audio 1's second slot, saved by a mixer
        on the fake device while the plug-in prepares at once; its state text. */
    juce::String saveProjectWithThePlugIn (const juce::File& file)
    {
        mixer = makeMixer();
        auto* device = dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
        auto* strip = audioStrip1 (*mixer);

        if (device == nullptr || strip == nullptr)
            return {};

        // "Mark" goes from 0 to 1000.
        const auto state = test::childOnJack::saveProjectWithThePlugInSet (*mixer, *device, *strip, slot, pluginId, "Mark",
                                                                           (float) mark / 1000.0f, file);
        mixer.reset();
        return state;
    }

};

TEST_F (PluginHangsInItsPrepare, TheWindowAnswersTheSlotGivesItUpQuitEndsTheProgramAndTheNextStartAsks)
{
    const auto project = tempHome.home().getChildFile ("Hang.ondquen");
    const auto state = saveProjectWithThePlugIn (project);
    ASSERT_TRUE (state.isNotEmpty()) << warnings.joinIntoString ("\n");
    writeSettings ({ { "recentFiles", project.getFullPathName() } });

    ASSERT_TRUE (gate().create());
    ::setenv (stateVariable, state.toRawUTF8(), 1);
    const auto run = test::childOnJack::runChildTest (childVariable, childSuite, childName, tempHome.home());
    ::unsetenv (stateVariable);
    ASSERT_TRUE (gate().deleteFile());

    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.finished) << run.output;
    EXPECT_TRUE (run.output.contains ("child: clicked")) << run.output;
    EXPECT_TRUE (run.output.contains ("child: warning The plug-in Test Prepare Hang is not responding.")) << run.output;
    EXPECT_TRUE (run.output.contains ("child: quitting")) << run.output;
    EXPECT_FALSE (run.output.contains ("Failure")) << run.output;
    EXPECT_FALSE (run.output.contains ("[  PASSED  ]") || run.output.contains ("[  FAILED  ]")) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;

    // The record of its prepare stayed.
    auto& guard = PluginHost::instance().crashGuard();
    const auto left = guard.leftBehind();
    ASSERT_EQ (left.size(), 1u) << run.output;
    EXPECT_EQ (left[0], (PluginCrashGuard::Record { description.createIdentifierString(), "Test Prepare Hang",
                                                    PluginCrashGuard::Step::prepare, false, true }));

    // The next start asks once; "Keep it off" opens the project with the slot bypassed.
    juce::StringArray questions;
    mixer = makeMixerWithoutDevice();
    ASSERT_TRUE (test::childOnJack::answerTheStartWith (*mixer, 0, questions));
    EXPECT_EQ (questions, juce::StringArray ("The plug-in Test Prepare Hang stopped answering the last time it was used. Load it again?"));
    auto* strip = audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    test::childOnJack::expectKeptOff (*strip, slot, description, state);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

} // namespace hang
} // namespace
