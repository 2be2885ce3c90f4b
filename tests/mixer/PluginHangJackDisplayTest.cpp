// A plug-in that hangs in a call on the message thread costs seconds, not the show: a
// child process of the test runs the program as it starts, on the private JACK server,
// with a recent project that holds "Test Prepare Hang" while the gate file of one of its
// calls is there: its prepare and its state load as the project opens the slot, or its
// editor as a click on the slot opens it. After the call watchdog's limit the program
// writes its unsaved changes (through the seam the recovery fills), starts again with the
// project and the plug-in kept off, and the old process ends; a SIGTERM ends the new one in
// time. A SIGTERM sent while the plug-in hangs ends the program within 6 s, whatever its
// message thread is doing. A change made half a second before the user inserts the plug-in
// and its prepare hangs, and the insert itself, are both in the program started again,
// which says so in one box; so is one inserted through the slot's search with the
// keyboard alone, its slot kept off.
#include "ChildOnJack.h"

#include "app/HangRestart.h"
#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "plugins/HostedPluginEffect.h"

#include "MenuWalk.h"
#include "PeerClicks.h"
#include "core/Translation.h"
#include "plugins/views/SearchPanel.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
using namespace ondrel;

constexpr const char* hangChildVariable = "ONDREL_HANGING_PLUGIN_CHILD";
constexpr const char* editorGateVariable = "ONDREL_TEST_EDITOR_HANG";
constexpr const char* hangChildSuite = "PluginHangChild";
constexpr const char* hangChildName = "StartsTheProgramWithTheRecentProjectWhosePlugInHangs";
constexpr const char* insertChildName = "ChangesAFaderAndInsertsTheHangingPlugInHalfASecondLater";
constexpr const char* searchChildName = "InsertsTheHangingPlugInThroughTheSearchWithTheKeyboard";
constexpr const char* restartedChildName = "TellsWhatTheProgramStartedAgainShows";
constexpr const char* restartScriptName = "start-again.sh";
constexpr int hangSlot = 1;
constexpr int searchSlot = 0;   // the first empty slot is the one shown to click
constexpr int hangMark = 7;

/** A call of the plug-in that hangs: the variable naming its gate, the word the plug-in
    prints as it begins to hang there, and the step of the program's own record of the
    call (none where only the watchdog's record names it). */
struct HangPoint
{
    const char* call;
    const char* gateVariable;
    const char* recordStep;
};

void PrintTo (const HangPoint& point, std::ostream* out) { *out << point.call; }

const HangPoint hangPoints[] = {
    { "prepare", "ONDREL_TEST_PREPARE_HANG", "prepare" },
    { "state", "ONDREL_TEST_STATE_HANG", nullptr },
    { "editor", editorGateVariable, "editor" },
};

/** With the editor's gate set, the slot's editor is opened as a click on the slot's body
    opens it, once the project's plug-in is in its slot. */
void clickTheSlotOnceThePlugInIsIn (OndrelApplication& app)
{
    const auto* gate = std::getenv (editorGateVariable);

    if (gate == nullptr || *gate == 0)
        return;

    ChannelStrip* strip = nullptr;
    const bool loaded = test::runMessageLoopUntil ([&]
    {
        auto* window = app.getMainWindow();
        auto* mixer = window != nullptr ? window->mixer() : nullptr;
        strip = mixer != nullptr ? test::childOnJack::audioStrip1 (*mixer) : nullptr;
        return strip != nullptr && dynamic_cast<HostedPluginEffect*> (strip->insertEffects[(size_t) hangSlot].get()) != nullptr;
    }, 20000);

    if (! loaded)
    {
        ADD_FAILURE() << "the project's plug-in never came into its slot";
        return;
    }

    auto& box = strip->insertBoxes[(size_t) hangSlot];
    const juce::Point<float> at { 8.0f, (float) box.getHeight() * 0.5f };
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, at, now, 1, false);
    std::cout << "child: clicks the slot" << std::endl;
    box.mouseDown (click);
    box.mouseUp (click);
}

//==============================================================================
/** The child's side: the program as it starts (the language chosen, the donation window
    shown), its restart pointed at the built program; it never comes back from the
    project's plug-in (from the click on its slot where the editor hangs). */
void startTheProgramWhileThePlugInHangs()
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };

    OndrelApplication::Hooks hooks;
    hooks.quit = [] { std::cout << "child: quit asked" << std::endl; };
    OndrelApplication app (hooks);
    std::cout << "child: pid " << ::getpid() << std::endl;
    app.initialise ({});
    restartWhenAPlugInHangsTheWindow (test::builtProgram());
    unsavedChangesWriter() = []
    {
        // The message thread is inside the plug-in: only this thread's own output.
        std::cout << "child: unsaved changes written on " << (juce::MessageManager::existsAndIsCurrentThread() ? "the message thread" : "another thread")
                  << std::endl;
    };

    clickTheSlotOnceThePlugInIsIn (app);
    test::runMessageLoopFor (60000);

    // Where the start got to, for the parent's log.
    auto* window = app.getMainWindow();
    auto* mixer = window != nullptr ? window->mixer() : nullptr;
    juce::StringArray windows;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i))
            windows.add (w->getName() + (w->isShowing() ? " (showing)" : ""));
    ADD_FAILURE() << "the program went on; main window " << (window != nullptr ? "made" : "not made") << ", splash "
                  << (app.getSplash() != nullptr ? "up" : "gone") << ", project "
                  << (mixer != nullptr ? mixer->startDocument().getFullPathName() + " (open: " + mixer->currentFile.getFullPathName() + ")"
                                       : juce::String ("-"))
                  << ", windows: " << windows.joinIntoString (", ");
}

[[maybe_unused]] const bool hangChildRegistered
    = test::childOnJack::registerChildTest (hangChildVariable, hangChildSuite, hangChildName, startTheProgramWhileThePlugInHangs);

//==============================================================================
/** The program as the framework makes it, without the splash's sound. */
std::unique_ptr<OndrelApplication> makeTheProgram (std::function<void()> quit)
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };
    OndrelApplication::Hooks hooks;
    hooks.quit = std::move (quit);
    return std::make_unique<OndrelApplication> (hooks);
}

/** The program as it starts in a child (the language chosen, the donation window shown),
    its window on the screen and its first document taken in; null when it did not get
    that far. */
MainComponent* startTheProgram (OndrelApplication& app)
{
    app.initialise ({});

    MainComponent* mixer = nullptr;
    const bool shown = test::runMessageLoopUntil ([&]
    {
        auto* window = app.getMainWindow();
        if (window == nullptr)
            return false;
        if (auto* splash = app.getSplash())
            splash->close();
        mixer = window->mixer();
        return mixer != nullptr && window->isShowing() && mixer->startDocument() != juce::File()
               && mixer->currentFile == mixer->startDocument();
    }, 20000);

    if (! shown)
    {
        auto* window = app.getMainWindow();
        auto* modal = juce::Component::getCurrentlyModalComponent();
        ADD_FAILURE() << "the start got as far as: main window " << (window != nullptr ? (window->isShowing() ? "showing" : "hidden") : "not made")
                      << ", project " << (mixer != nullptr ? mixer->startDocument().getFullPathName() + " (open: " + mixer->currentFile.getFullPathName() + ")" : juce::String ("-"))
                      << ", modal " << (modal != nullptr ? modal->getDescription() : juce::String ("none"));
    }
    return shown ? mixer : nullptr;
}

/** The program of a child's first run as it starts, its restart after a hang pointed at
    the script in the home, which runs restartedChildName; null when it did not start. */
MainComponent* startTheFirstRun (std::unique_ptr<OndrelApplication>& program)
{
    program = makeTheProgram ([] { std::cout << "child: quit asked" << std::endl; });
    auto* mixer = startTheProgram (*program);
    const juce::File home { juce::CharPointer_UTF8 (std::getenv ("HOME")) };
    restartWhenAPlugInHangsTheWindow (home.getChildFile (restartScriptName));
    return mixer;
}

/** The first run: a fader turned by the wheel (with Shift, which steps it), then half a
    second later a click on an empty slot and the hanging plug-in chosen for it, as its
    menu does. The plug-in's first prepare never returns. */
void changeAndInsertTheHangingPlugIn()
{
    std::unique_ptr<OndrelApplication> program;
    auto* mixer = startTheFirstRun (program);
    ASSERT_NE (mixer, nullptr);

    int pluginId = 0;
    for (const auto& type : PluginHost::instance().knownList().getTypes())
        if (type.name == "Test Prepare Hang")
            pluginId = PluginIds::hashIdOf (type.createIdentifierString());
    ASSERT_NE (pluginId, 0) << "the plug-in is not known";

    test::runMessageLoopFor (1000);
    auto* strip = test::childOnJack::audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    auto& fader = strip->fader;
    const auto before = fader.getValue();
    test::turnWheelThroughPeer (fader, -0.25f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_NE (fader.getValue(), before) << "the wheel did not move the fader";
    std::cout << "child: fader " << juce::String (fader.getValue(), 6) << std::endl;

    test::runMessageLoopFor (500);
    auto& box = strip->insertBoxes[(size_t) hangSlot];
    test::clickThroughPeer (box, { 8, box.getHeight() / 2 });
    juce::PopupMenu::dismissAllActiveMenus();
    strip->addInsertSlotItem (hangSlot, pluginId, {});
    box.setSelectedId (pluginId, juce::sendNotificationSync);
    std::cout << "child: inserted " << pluginId << std::endl;

    test::runMessageLoopFor (60000);
    ADD_FAILURE() << "the program went on";
}

/** The first run of the search's road: the empty slot clicked and its "Search All
    Plug-Ins" chosen; a few seconds later, the undo check having looked meanwhile, the
    plug-in's name typed into the search field and Enter pressed, through the popup's peer
    as the keyboard does. Nothing else of the mixer changed: the insert is all there is to
    keep. The plug-in's first prepare never returns. */
void insertTheHangingPlugInThroughTheSearch()
{
    std::unique_ptr<OndrelApplication> program;
    auto* mixer = startTheFirstRun (program);
    ASSERT_NE (mixer, nullptr);

    test::runMessageLoopFor (1000);
    auto* strip = test::childOnJack::audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    auto& box = strip->insertBoxes[(size_t) searchSlot];
    // A click the display's late focus news took from the window is made again, as a user does.
    auto picked = testing::AssertionFailure();
    for (int attempt = 0; attempt < 3 && ! picked; ++attempt)
    {
        test::focusWindowOf (*mixer);
        test::clickThroughPeer (box, { 8, box.getHeight() / 2 });
        picked = test::pickFromOpenMenu (translate ("Search All Plug-Ins"));
    }
    ASSERT_TRUE (picked);

    GlassPopup* popup = nullptr;
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return (popup = GlassPopup::lastLaunched()) != nullptr; }, 3000));
    auto* panel = dynamic_cast<SearchPanel*> (popup->getContent());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return panel->getSearchField().hasKeyboardFocus (false); }, 3000));
    test::runMessageLoopFor (3500);
    ASSERT_TRUE (panel->getSearchField().hasKeyboardFocus (false));

    auto* peer = popup->getPeer();
    ASSERT_NE (peer, nullptr);
    for (auto c : juce::String ("prepare hang"))
    {
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        peer->handleKeyUpOrDown (false);
        test::runMessageLoopFor (30);
    }
    ASSERT_GE (panel->getShownRows().size(), 1);
    ASSERT_EQ (panel->entryOfRow (0)->name, "Test Prepare Hang");
    std::cout << "child: typed" << std::endl;
    peer->handleKeyUpOrDown (true);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    test::runMessageLoopFor (60000);
    ADD_FAILURE() << "the program went on";
}

/** The program started again: its boxes, Audio 1's fader and the hanging plug-in's slot,
    and the title, once the window has shown them. */
void tellWhatTheRestartedProgramShows()
{
    const auto program = makeTheProgram ([] {});
    auto& app = *program;
    auto* mixer = startTheProgram (app);
    ASSERT_NE (mixer, nullptr);
    test::runMessageLoopFor (1500);

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            std::cout << "restarted: alert " << alert->getDescription().replaceCharacters ("\r\n", "  ") << " | "
                      << (desktop.getDisplays().getTotalBounds (true).contains (alert->getScreenBounds()) ? "inside" : "outside")
                      << std::endl;

    auto* strip = test::childOnJack::audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    const auto s = (size_t) hangSlot;
    std::cout << "restarted: fader " << juce::String (strip->fader.getValue(), 6) << std::endl;
    std::cout << "restarted: slot " << strip->insertBoxes[s].getSelectedId() << (strip->keptOffSlot[s] ? " kept off" : " on")
              << std::endl;
    const auto first = (size_t) searchSlot;
    std::cout << "restarted: first slot " << strip->insertBoxes[first].getSelectedId()
              << (strip->keptOffSlot[first] ? " kept off" : " on") << ", reads " << strip->insertBoxes[first].getText() << std::endl;
    std::cout << "restarted: title " << app.getMainWindow()->getName() << std::endl;

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::runMessageLoopFor (100);
    app.shutdown();
    std::cout << "restarted: ended" << std::endl;
}

[[maybe_unused]] const bool insertChildRegistered
    = test::childOnJack::registerChildTest (hangChildVariable, hangChildSuite, insertChildName, changeAndInsertTheHangingPlugIn);
[[maybe_unused]] const bool searchChildRegistered
    = test::childOnJack::registerChildTest (hangChildVariable, hangChildSuite, searchChildName, insertTheHangingPlugInThroughTheSearch);
[[maybe_unused]] const bool restartedChildRegistered
    = test::childOnJack::registerChildTest (hangChildVariable, hangChildSuite, restartedChildName, tellWhatTheRestartedProgramShows);

//==============================================================================
/** What a run of the child gave; times in ms of the millisecond counter, 0 for never. */
struct HangRun
{
    juce::String output;
    bool started = false, finished = false;
    juce::uint32 exitCode = 0;
    int restartedPid = 0;
    juce::uint32 hangBegan = 0, restarted = 0, signalled = 0, outputEnded = 0;
    bool keptOffOnDisk = false;
    bool recordedTheCall = false;
};

class PluginHangs : public test::childOnJack::PlugInOnJackTest, public ::testing::WithParamInterface<HangPoint>
{
protected:
    PluginHangs() : PlugInOnJackTest ("Test Prepare Hang") {}

    void SetUp() override
    {
        ::setenv (GetParam().gateVariable, gate().getFullPathName().toRawUTF8(), 1);
        PlugInOnJackTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        test::childOnJack::pastTheFirstStartsQuestions();

        const auto project = tempHome.home().getChildFile ("Hang.ondquen");
        state = saveProjectWithThePlugIn (project);
        ASSERT_TRUE (state.isNotEmpty()) << warnings.joinIntoString ("\n");
        writeSettings ({ { "recentFiles", project.getFullPathName() } });
        ASSERT_TRUE (gate().create());
    }

    void TearDown() override
    {
        PlugInOnJackTest::TearDown();
        gate().deleteFile();
        ::unsetenv (GetParam().gateVariable);
    }

    juce::File gate() const { return tempHome.home().getChildFile ("plug-in-hangs"); }

    /** A project with the plug-in (its mark set) in Audio 1's second slot, saved by a mixer
        on the fake device while the plug-in prepares at once; its state text. */
    juce::String saveProjectWithThePlugIn (const juce::File& file)
    {
        ::unsetenv (GetParam().gateVariable);
        mixer = makeMixer();
        auto* device = dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
        auto* strip = test::childOnJack::audioStrip1 (*mixer);
        juce::String saved;

        // "Mark" goes from 0 to 1000.
        if (device != nullptr && strip != nullptr)
            saved = test::childOnJack::saveProjectWithThePlugInSet (*mixer, *device, *strip, hangSlot, pluginId, "Mark",
                                                                   (float) hangMark / 1000.0f, file);

        mixer.reset();
        ::setenv (GetParam().gateVariable, gate().getFullPathName().toRawUTF8(), 1);
        return saved;
    }

    /** Whether the child's own crash guard record says the plug-in is in `step`. */
    bool childRecordSays (int pid, const char* step) const
    {
        const auto record = PluginHost::instance().crashGuard().ownFile().getSiblingFile ("PluginsInProgress-" + juce::String (pid) + ".xml");
        const auto text = record.loadFileAsString();
        return text.contains ("Test Prepare Hang") && text.contains ("step=\"" + juce::String (step) + "\"");
    }

    /** Runs the child; with `terminate`, sends it SIGTERM half a second into the hang,
        otherwise waits for the program that it starts again, checks that this one keeps the
        plug-in off and sends that one SIGTERM. The run ends when every process writing to
        the child's output is gone (the program started again inherits it). */
    HangRun runChild (bool terminate)
    {
        HangRun run;

        if (! test::jackServerFreeOfTheProgram (15000))
        {
            run.output = "the JACK server still holds a client of the program";
            return run;
        }

        std::atomic<int> childPid { 0 }, restartedPid { 0 };
        std::atomic<bool> hanging { false };
        const auto hangLine = juce::String ("Test Prepare Hang: hangs in its ") + GetParam().call;
        std::atomic<bool> reading { true };
        const auto identifier = description.createIdentifierString();
        const auto prefs = PluginHost::instance().prefsFile();

        std::thread watcher ([&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            const auto waitFor = [&] (const std::function<bool()>& done)
            {
                while (reading && ! done() && juce::Time::getMillisecondCounter() < deadline)
                    juce::Thread::sleep (20);
                return done();
            };

            if (! waitFor ([&] { return childPid > 0 && hanging; }))
                return;

            run.hangBegan = juce::Time::getMillisecondCounter();

            // The program's own record of the call is there before the call (the state
            // load's is the watchdog's alone).
            if (const auto* step = GetParam().recordStep)
                run.recordedTheCall = waitFor ([&] { return childRecordSays (childPid, step); });

            if (terminate)
            {
                juce::Thread::sleep (500);
                run.signalled = juce::Time::getMillisecondCounter();
                ::kill (childPid, SIGTERM);
                return;
            }

            if (! waitFor ([&] { return restartedPid > 0; }))
                return;

            run.restarted = juce::Time::getMillisecondCounter();
            run.keptOffOnDisk = waitFor ([&] { return prefs.loadFileAsString().contains (identifier); });
            juce::Thread::sleep (1500);   // its window, its notice and the project
            run.signalled = juce::Time::getMillisecondCounter();
            ::kill (restartedPid, SIGTERM);
        });

        const auto child = test::childOnJack::runChildThatRestarts (hangChildVariable, tempHome.home(), hangChildSuite, hangChildName,
                                                                   restartedPid, [&] (const juce::String& line)
        {
            if (line.startsWith ("child: pid "))
                childPid = line.fromLastOccurrenceOf (" ", false, false).getIntValue();
            else if (line == hangLine)
                hanging = true;
        });

        run.outputEnded = juce::Time::getMillisecondCounter();
        reading = false;
        watcher.join();
        run.output = child.output;
        run.started = child.started;
        run.finished = child.finished;
        run.exitCode = child.exitCode;
        run.restartedPid = restartedPid;

        // The tests after this one find the server as it was.
        EXPECT_TRUE (test::jackServerFreeOfTheProgram (15000)) << "a client of the program stays on the JACK server";
        return run;
    }

    juce::String state;
};

TEST_P (PluginHangs, TheProgramStartsAgainWithTheProjectAndThePlugInKeptOff)
{
    const auto run = runChild (false);
    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    ASSERT_NE (run.hangBegan, 0u) << run.output;
    EXPECT_TRUE (GetParam().recordStep == nullptr || run.recordedTheCall) << run.output;

    // The limit is 10 s: the program was started again within 20 s of the hang.
    ASSERT_GT (run.restartedPid, 0) << run.output;
    EXPECT_LT (run.restarted - run.hangBegan, 20000u) << run.output;
    EXPECT_TRUE (run.output.contains ("child: unsaved changes written on another thread")) << run.output;
    EXPECT_FALSE (run.output.contains ("child: quit asked")) << run.output;
    EXPECT_FALSE (run.output.contains ("Failure")) << run.output;

    // The new run kept the plug-in off on its own, and SIGTERM ended it in time.
    EXPECT_TRUE (run.keptOffOnDisk) << run.output;
    ASSERT_NE (run.signalled, 0u) << run.output;
    EXPECT_LT (run.outputEnded - run.signalled, 6000u) << run.output;
    EXPECT_TRUE (PluginHost::instance().crashGuard().leftBehind().empty()) << "the new run forgot the hang's records";

    // A start after it (its host reading the files again, the plug-in's gate gone) opens
    // the project with the slot kept off and its state kept.
    gate().deleteFile();
    PluginHost::instance().unload();
    juce::StringArray questions;
    mixer = makeMixerWithoutDevice();
    ASSERT_TRUE (test::childOnJack::answerTheStartWith (*mixer, 1, questions));
    EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");
    auto* strip = test::childOnJack::audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    test::childOnJack::expectKeptOff (*strip, hangSlot, description, state);
}

TEST_P (PluginHangs, ASigtermDuringTheHangEndsTheProgramWithinSixSeconds)
{
    const auto run = runChild (true);
    ASSERT_TRUE (run.started);
    ASSERT_NE (run.signalled, 0u) << run.output;
    EXPECT_TRUE (run.finished) << run.output;
    EXPECT_LT (run.outputEnded - run.signalled, 6000u) << run.output;
    EXPECT_EQ (run.restartedPid, 0) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
}

INSTANTIATE_TEST_SUITE_P (InTheirCalls, PluginHangs, ::testing::ValuesIn (hangPoints),
                          [] (const ::testing::TestParamInfo<HangPoint>& info) { return std::string ("In") + (char) std::toupper (info.param.call[0]) + (info.param.call + 1); });

//==============================================================================
/** A project without the hanging plug-in; the user inserts it after a change. */
class PluginHangAfterChanges : public test::childOnJack::PlugInOnJackTest
{
protected:
    PluginHangAfterChanges() : PlugInOnJackTest ("Test Prepare Hang") {}

    void SetUp() override
    {
        PlugInOnJackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;

        test::childOnJack::pastTheFirstStartsQuestions();

        const auto project = tempHome.home().getChildFile ("Show.ondquen");
        // Saved without a device: the project asks for no hardware the child lacks.
        mixer = makeMixerWithoutDevice();
        ASSERT_TRUE (mixer->project().buildSessionDocument (project));
        mixer.reset();
        writeSettings ({ { "recentFiles", project.getFullPathName() } });

        // The program started again is this test program, telling what it shows.
        const auto script = tempHome.home().getChildFile (restartScriptName);
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nexec \""
                                             + juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName()
                                             + "\" --gtest_filter=" + hangChildSuite + "." + restartedChildName + "\n",
                                             false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));

        ::setenv ("ONDREL_TEST_PREPARE_HANG", gate().getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE (gate().create());
    }

    void TearDown() override
    {
        PlugInOnJackTest::TearDown();
        gate().deleteFile();
        ::unsetenv ("ONDREL_TEST_PREPARE_HANG");
    }

    juce::File gate() const { return tempHome.home().getChildFile ("plug-in-hangs"); }
};

TEST_F (PluginHangAfterChanges, AChangeHalfASecondBeforeTheInsertThatHungAndTheInsertAreInTheProgramStartedAgainWithOneBox)
{
    ASSERT_TRUE (test::jackServerFreeOfTheProgram (15000));
    juce::String fader, restartedFader, slot, title;
    juce::StringArray alerts;
    bool ended = false;
    const auto child = test::runChildTest (hangChildVariable, tempHome.home(), hangChildSuite, insertChildName, [&] (const juce::String& line)
    {
        if (line.startsWith ("child: fader "))
            fader = line.fromFirstOccurrenceOf ("child: fader ", false, false);
        else if (line.startsWith ("restarted: fader "))
            restartedFader = line.fromFirstOccurrenceOf ("restarted: fader ", false, false);
        else if (line.startsWith ("restarted: slot "))
            slot = line.fromFirstOccurrenceOf ("restarted: slot ", false, false);
        else if (line.startsWith ("restarted: title "))
            title = line.fromFirstOccurrenceOf ("restarted: title ", false, false);
        else if (line.startsWith ("restarted: alert "))
            alerts.add (line.fromFirstOccurrenceOf ("restarted: alert ", false, false));
        else if (line == "restarted: ended")
            ended = true;
    });
    ASSERT_TRUE (child.started);
    EXPECT_TRUE (child.finished) << child.output;
    ASSERT_TRUE (ended) << child.output;

    EXPECT_TRUE (fader.isNotEmpty()) << child.output;
    EXPECT_EQ (restartedFader, fader) << child.output;
    EXPECT_EQ (slot, juce::String (pluginId) + " kept off") << child.output;
    EXPECT_TRUE (title.endsWith (" *")) << child.output;
    ASSERT_EQ (alerts.size(), 1) << child.output;
    EXPECT_TRUE (alerts[0].contains ("stopped answering, so Ondrel Quen started again with the unsaved changes kept")) << alerts[0];
    EXPECT_TRUE (alerts[0].endsWith ("| inside")) << alerts[0];
    EXPECT_FALSE (child.output.contains ("Failure")) << child.output;
    EXPECT_TRUE (test::jackServerFreeOfTheProgram (15000)) << "a client of the program stays on the JACK server";
}

TEST_F (PluginHangAfterChanges, APlugInInsertedThroughTheSearchWithTheKeyboardIsInTheProgramStartedAgainKeptOff)
{
    ASSERT_TRUE (test::jackServerFreeOfTheProgram (15000));
    juce::String slot;
    juce::StringArray alerts;
    bool typed = false, ended = false;
    const auto child = test::runChildTest (hangChildVariable, tempHome.home(), hangChildSuite, searchChildName, [&] (const juce::String& line)
    {
        if (line == "child: typed")
            typed = true;
        else if (line.startsWith ("restarted: first slot "))
            slot = line.fromFirstOccurrenceOf ("restarted: first slot ", false, false);
        else if (line.startsWith ("restarted: alert "))
            alerts.add (line.fromFirstOccurrenceOf ("restarted: alert ", false, false));
        else if (line == "restarted: ended")
            ended = true;
    });
    ASSERT_TRUE (child.started);
    ASSERT_TRUE (typed) << child.output;
    EXPECT_TRUE (child.finished) << child.output;
    ASSERT_TRUE (ended) << child.output;

    EXPECT_EQ (slot, juce::String (pluginId) + " kept off, reads Test Prepare Hang (off)") << child.output;
    ASSERT_EQ (alerts.size(), 1) << child.output;
    EXPECT_TRUE (alerts[0].contains ("stopped answering, so Ondrel Quen started again with the unsaved changes kept")) << alerts[0];
    EXPECT_FALSE (child.output.contains ("Failure")) << child.output;
    EXPECT_TRUE (test::jackServerFreeOfTheProgram (15000)) << "a client of the program stays on the JACK server";
}

} // namespace
