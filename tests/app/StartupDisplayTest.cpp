#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "core/Translation.h"
#include "hardware/AudioDeviceScan.h"
#include "platform/DiskSync.h"
#include "project/ProjectDocument.h"
#include "mixer/MainComponent.h"
#include "strip/ChannelStrip.h"
#include "strip/StripSelection.h"
#include "ui/PopupAnchor.h"

#include "JackClients.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

/** Real windows on the test display; time comes from a manual clock. */
class StartupOnDisplay : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // JUCE takes a process for a standalone application when this pointer is set. A test
        // binary has no START_JUCE_APPLICATION to set it.
        juce::JUCEApplicationBase::createInstance = &createApplication;
        // The factory is one process-wide value, so it is saved before the next line overwrites it
        // and handed back in TearDown().
        savedSoundDevices = OndrelSplash::soundDeviceTypes();
        // An empty list leaves the startup sound no device to open. The JACK test below puts the
        // system's own types in again for itself.
        OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };
        clock.setMillis (10000);
    }

    void TearDown() override
    {
        // Callbacks the test left posted run here, while the clock and the other fixture members
        // still exist and before the globals change back.
        test::runMessageLoopFor (20);
        OndrelSplash::soundDeviceTypes() = savedSoundDevices;
        // The language and the first-run document belong to the process, not to the fixture; left
        // as they are, they would decide how the next test starts.
        uiLanguage = 0;
        firstRunDocument() = juce::File();
    }

    OndrelApplication::Hooks hooks()
    {
        // These hooks hold a plain pointer to the fixture's clock, so an application made with
        // them must not outlive the fixture. As a local of the test body it never does.
        OndrelApplication::Hooks h;
        h.clock = &clock;
        // Quitting only counts here, so a test can ask twice and go on using the application. The
        // lambda owns a share of the counter, which keeps it valid however late the hook is
        // called.
        h.quit = [q = quits] { ++*q; };
        h.watchdogExit = [] {};
        h.watchdogDelayMs = 10;
        // Returning true reports the watchdog as started, so the application carries on as it
        // would with a real one.
        h.startWatchdog = [] (int, std::function<void()>, juce::File) { return true; };   // no thread
        h.openAudioDevice = false;
        return h;
    }

    /** The hooks, with settings problems collected instead of shown. */
    OndrelApplication::Hooks hooksCollecting (juce::StringArray& problems)
    {
        // The hook keeps a reference to the caller's array, so the array must be declared before
        // the application and outlive it.
        auto h = hooks();
        h.showSettingsProblem = [&problems] (const juce::String& message) { problems.add (message); };
        return h;
    }

    static void markDonationShown()
    {
        // The file's presence is the whole message, so it stays empty. Tests that leave it out
        // find the splash holding for the donation question.
        programDataFolder().createDirectory();
        programDataFolder().getChildFile ("donation_shown").create();
    }

    /** Moves the clock by `ms` and lets the splash tick. */
    void advance (OndrelSplash& splash, double ms)
    {
        // The clock moves first, so the tick sees the new time. Calling tick() directly means its
        // effect can be checked on the next line, without running the message loop.
        clock.advanceMillis (ms);
        splash.tick();
    }

    /** Marks the language and donation questions answered, starts `app` and lets its splash
        finish: the main window once it shows, else null (the failure is reported). */
    OndrelApplication::MainWindow* startPastTheSplash (OndrelApplication& app)
    {
        // Both answers must be on disk before initialise(). Otherwise the language question would
        // stop the start, or the splash would hold and the steps below would time out.
        writeLanguageSettings (false);
        markDonationShown();
        app.initialise ({});

        // An ASSERT macro returns without a value, which does not compile in a function that
        // returns a pointer. Failures are therefore reported with EXPECT and passed on as null.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 2000));
        auto* window = app.getMainWindow();
        if (window == nullptr)
            return nullptr;

        // This one step is longer than the splash's run, so a single tick finishes it and the
        // hidden window is shown.
        advance (*app.getSplash(), 3001);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return window->isShowing(); }, 2000));

        // The first project opens in two steps, the second a frame after the mixer is made.
        if (auto* mixer = window->mixer())
        {
            // Until the second step is done, the mixer's current file is not the start document. A
            // test that went on earlier would have the project load on top of its own changes or
            // strip counts.
            EXPECT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->currentFile == mixer->startDocument(); }, 2000));
        }

        // Null covers a window that was made but never shown, so the caller's ASSERT_NE stops the
        // test in that case too.
        return window->isShowing() ? window : nullptr;
    }

    static juce::MouseEvent pressOn (juce::Component& component)
    {
        // One time serves as both the event's and the press's, which makes this a fresh single
        // click without a drag. The result is handed straight to mouseDown(), so no peer, hit test
        // or modal check comes between.
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                 { 10.0f, 10.0f }, now, 1, false };
    }

    /** The window stays up and the mixer's interface timer keeps ticking for a second. */
    static void keepsRunning (OndrelApplication& app)
    {
        // Kept for comparison after the wait: the same pointer shows that the window was not
        // closed and replaced meanwhile.
        auto* window = app.getMainWindow();
        // Closing the splash shows the window without moving the clock. A null splash has already
        // finished and gone.
        auto* splash = app.getSplash();
        if (splash != nullptr)
            splash->close();

        // A failed ASSERT leaves only this helper; the calling test goes on to its own shutdown().
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return window->isVisible(); }, 2000));
        // This is a real second, not the manual clock's, so that timers and posted work get their
        // turn and a late failure has time to show.
        test::runMessageLoopFor (1000);
        EXPECT_EQ (app.getMainWindow(), window);
        EXPECT_TRUE (window->isVisible());
        EXPECT_TRUE (window->mixer()->isTimerRunning());
    }

    static juce::Array<juce::TextButton*> buttonsOf (juce::Component& box)
    {
        // The buttons come in child order, which callers index: in the language question 0 is
        // English and 1 is Bahasa Indonesia. The box keeps ownership, so the pointers are good
        // only while it is open.
        juce::Array<juce::TextButton*> buttons;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);
        return buttons;
    }

    StartupSound::DeviceTypeFactory savedSoundDevices;
    test::ManualClock clock;
    std::shared_ptr<int> quits = std::make_shared<int> (0);
};

TEST_F (StartupOnDisplay, SplashThenTheHiddenMainWindowWhichShowsWhenTheSplashHasFinished)
{
    writeLanguageSettings (false);
    markDonationShown();

    OndrelApplication app (hooks());
    app.initialise ({});

    auto* splash = app.getSplash();
    ASSERT_NE (splash, nullptr);
    EXPECT_TRUE (splash->isOnDesktop());
    EXPECT_TRUE (splash->isShowing());
    EXPECT_TRUE (splash->isAlwaysOnTop());
    EXPECT_EQ (splash->getScreenBounds().getCentre(),
               juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());
    // initialise() makes only the splash. The main window comes from a later message, so it cannot
    // exist before the loop runs.
    EXPECT_EQ (app.getMainWindow(), nullptr);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 2000));
    auto* window = app.getMainWindow();
    // The window is built behind the splash and stays hidden, since the manual clock has not moved
    // yet.
    EXPECT_FALSE (window->isVisible());
    // Made with the application's name; the mixer then titles it with the open document,
    // which it takes a frame after it is made.
    EXPECT_TRUE (test::runMessageLoopUntil ([window] { return window->getName() == "Ondrel Quen - My Preset"; }, 2000))
        << window->getName();
    EXPECT_EQ (window->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff38383c));
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_NE (window->mixer(), nullptr);

    // The window must be visible straight after this tick, with no message loop in between.
    advance (*splash, 3001);
    EXPECT_TRUE (app.isSplashFinished());
    EXPECT_TRUE (window->isVisible());

    // The splash outlives its own finish for a while. This further step ends it, and the
    // application lets go of it in a later message, hence the wait.
    advance (*splash, 350);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getSplash() == nullptr; }, 2000));

    // Width rule: frame included, at most the user area and at least 1370 when it fits.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The border starts at zero on all sides, so a peer that reports no frame size leaves the sums
    // below working on the bare window.
    juce::BorderSize<int> frame;
    if (auto* peer = window->getPeer())
        if (auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    // With a user area 1920 wide the framed window is 1370; with one 1280 wide it is 1280. Side
    // borders of 4 pixels each would leave a content width of 1362 in the first case.
    EXPECT_EQ (window->getWidth() + frame.getLeftAndRight(), juce::jmin (1370, area.getWidth()));
    // The window's own y lies below the native title bar, so the frame's top is compared: with a
    // 28 pixel title bar and an area starting at 0, y is 28.
    EXPECT_EQ (window->getY() - frame.getTop(), area.getY());

    // Nothing has been edited, so no question about unsaved changes comes between the request and
    // the quit hook.
    app.systemRequestedQuit();
    EXPECT_EQ (*quits, 1);
    window->closeButtonPressed(); // the close button asks the application, which asks the mixer
    EXPECT_EQ (*quits, 2);
    app.shutdown();
    EXPECT_EQ (app.getMainWindow(), nullptr);
}

TEST_F (StartupOnDisplay, TheFirstStartWithItsSoundOnOpensTheMixerOnJackUnderTheProgramsOwnName)
{
    if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
        GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

    // No stored device set-up, the sound on, the program's own device types.
    writeLanguageSettings (false);
    // With both first-start questions answered, initialise() goes directly to the splash, which
    // owns the sound under test.
    markDonationShown();
    ASSERT_TRUE (OndrelSplash::isStartupSoundOn());
    // This must come before initialise(), because the splash already has its sound when that
    // returns. It overrides the empty list from SetUp().
    OndrelSplash::soundDeviceTypes() = StartupSound::systemDeviceTypes();
    auto h = hooks();
    h.openAudioDevice = true;

    OndrelApplication app (h);
    app.initialise ({});
    ASSERT_NE (app.getSplash(), nullptr);
    // The sound belongs to the splash. The clock is not moved in this test, so splash time does
    // not run out while the pointer is in use.
    auto* sound = app.getSplash()->startupSound();
    ASSERT_NE (sound, nullptr);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 5000));
    auto* mixer = app.getMainWindow()->mixer();
    ASSERT_NE (mixer, nullptr);
    auto* device = mixer->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");

    // The sound plays on JACK through a client of its own name, beside the mixer's.
    ASSERT_TRUE (sound->waitUntilOpened (5000));
    EXPECT_EQ (sound->getState(), StartupSound::State::playing);
    ASSERT_NE (sound->currentDevice(), nullptr);
    EXPECT_EQ (sound->currentDevice()->getTypeName(), "JACK");

    // The list lives outside the polling lambda so that the last one seen can be checked and
    // printed. The result of the wait is not needed: a timeout shows in the checks below.
    juce::StringArray clients;
    test::runMessageLoopUntil ([&clients]
    {
        clients = test::jackClientsOfPorts();
        return clients.contains (startupSoundJackClientName) && clients.contains (ownJackClientName);
    }, 5000);
    EXPECT_TRUE (clients.contains (ownJackClientName)) << clients.joinIntoString (", ");
    EXPECT_TRUE (clients.contains (startupSoundJackClientName)) << clients.joinIntoString (", ");
    // JACK adds such a suffix when a client asks for a name already in use. Finding it would mean
    // that something else held the mixer's name first.
    EXPECT_FALSE (clients.contains (juce::String (ownJackClientName) + "-01")) << clients.joinIntoString (", ");
    app.shutdown();
}

TEST_F (StartupOnDisplay, OnTheDemoProjectThePadsButtonSelectsItsSamplePadChannelAndAddsNone)
{
    OndrelApplication app (hooks());
    auto* window = startPastTheSplash (app);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Ondrel Quen - My Preset");
    auto* mixer = window->mixer();
    ASSERT_NE (mixer, nullptr);

    // The strips are searched afresh on each call, so the lists from before and after the click
    // can be compared.
    const auto samplePadStrips = [mixer]
    {
        juce::Array<ChannelStrip*> found;
        for (auto* strip : mixer->strips)
            if (strip->channelName == "Sample Pad")
                found.add (strip);
        return found;
    };
    const auto before = samplePadStrips();
    // This has to be an ASSERT, because the next line reads the first element.
    ASSERT_EQ (before.size(), 1);
    EXPECT_TRUE (before[0]->padsChannel);
    const auto stripCount = mixer->strips.size();

    test::clickCentreThroughPeer (mixer->padsButton, juce::ModifierKeys::leftButtonModifier, 20);
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->padWindow != nullptr && mixer->padWindow->isShowing(); }, 2000));

    // The project's own channel, selected; nothing added, so the pads reach the mix once.
    EXPECT_EQ (mixer->strips.size(), stripCount);
    // The arrays hold pointers, so equality means the very same strip object, not a new one with
    // the same name.
    EXPECT_EQ (samplePadStrips(), before);
    EXPECT_EQ (selectedStrips(), before);
    // Counting instead of stopping at the first match reveals a duplicate: a second channel of
    // that name would give 2.
    int listed = 0;
    for (const auto& source : mixer->recordableSources (false))
        listed += source.name == "Sample Pad" ? 1 : 0;
    EXPECT_EQ (listed, 1);
    app.shutdown();
}

TEST_F (StartupOnDisplay, QuittingWithUnsavedChangesAsksInTheMiddleOfTheMixerWindowWhereverThePointerIs)
{
    OndrelApplication app (hooks());
    auto* window = startPastTheSplash (app);
    ASSERT_NE (window, nullptr);
    auto* mixer = window->mixer();
    ASSERT_NE (mixer, nullptr);
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // Taken once, before the pointer moves: both questions are measured against this same point.
    const auto middle = window->getScreenBounds().getCentre();

    /** The question that is open, its centre, and then Cancel, which keeps the program running. */
    const auto askedAt = [&] (const char* road)
    {
        SCOPED_TRACE (road);
        auto* modal = juce::ModalComponentManager::getInstance();
        // The question is opened from a message, so the loop has to run before there is a modal
        // component to look at.
        EXPECT_TRUE (test::runMessageLoopUntil ([modal] { return modal->getNumModalComponents() > 0; }, 2000));
        auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
        if (alert == nullptr)
        {
            ADD_FAILURE() << "no question";
            return juce::Point<int>();
        }
        EXPECT_EQ (alert->getName(), "Unsaved Changes");
        EXPECT_TRUE (alert->isOnDesktop());
        // Read before the box is dismissed, since the alert may not be used once it has left its
        // modal state.
        const auto centre = alert->getScreenBounds().getCentre();
        alert->exitModalState (0);
        test::runMessageLoopFor (50);
        // Neither a quit nor a new window may follow Cancel. The document also stays marked as
        // changed, so the second road asks again without setting the flag anew.
        EXPECT_EQ (*quits, 0);
        EXPECT_EQ (app.getMainWindow(), window);
        return centre;
    };

    // The window system's close with the pointer in the far corner of the screen, where a
    // task bar's close leaves it.
    mixer->documentDirty = true;
    test::parkPointer();
    // This enters at the point where the window system reports a close, so the whole path from the
    // peer through the window to the question is covered.
    peer->handleUserClosingWindow();
    auto centre = askedAt ("closed by the window system");
    // One pixel of slack allows for halved odd sizes: a box 401 wide has its centre at 200, not
    // 200.5.
    EXPECT_NEAR (centre.x, middle.x, 1);
    EXPECT_NEAR (centre.y, middle.y, 1);

    // Ctrl+Q with the pointer over the File button.
    test::movePointerTo (mixer->fileButton.getScreenBounds().getCentre());
    // A key handed to the peer goes to the component with keyboard focus, so focus must be inside
    // the mixer before the shortcut is sent.
    mixer->grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress ('Q', juce::ModifierKeys::commandModifier, 0));
    centre = askedAt ("Ctrl+Q");
    EXPECT_NEAR (centre.x, middle.x, 1);
    EXPECT_NEAR (centre.y, middle.y, 1);

    app.shutdown();
}

TEST_F (StartupOnDisplay, ASplashThatFinishedBeforeTheWindowExistsShowsItAsSoonAsItIsMade)
{
    writeLanguageSettings (false);
    markDonationShown();
    OndrelApplication app (hooks());
    app.initialise ({});

    // The loop has not run since initialise(), so the splash closes with no window to show. The
    // application has to remember that until the window is made.
    app.getSplash()->close();
    EXPECT_TRUE (app.isSplashFinished());
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 2000));
    EXPECT_TRUE (app.getMainWindow()->isVisible());
    app.shutdown();
}

TEST_F (StartupOnDisplay, FirstStartAsksForTheLanguageBeforeAnythingElse)
{
    // No language file has been written, and that absence is what brings up the question.
    OndrelApplication app (hooks());
    app.initialise ({});

    EXPECT_EQ (app.getSplash(), nullptr);
    // The start project must not be installed before the answer; its folder appears only once a
    // button is pressed.
    EXPECT_FALSE (documentsFolder().exists());

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Language / Bahasa");
    ASSERT_EQ (box->getNumButtons(), 2);
    const auto buttons = buttonsOf (*box);
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_EQ (buttons[0]->getButtonText(), "English");
    EXPECT_EQ (buttons[1]->getButtonText(), "Bahasa Indonesia");

    test::runMessageLoopFor (300);
    EXPECT_EQ (app.getMainWindow(), nullptr); // nothing starts while the question is open

    // triggerClick() posts the press instead of running it, so the answer takes effect only inside
    // the loop on the next line.
    buttons[1]->triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getSplash() != nullptr; }, 2000));
    EXPECT_EQ (uiLanguage.load(), 1);
    EXPECT_TRUE (app.getSplash()->isHolding()); // and then the first-start donation hold
    EXPECT_TRUE (documentsFolder().getChildFile ("My Preset.ondquen").existsAsFile());

    // Settings reach the disk on the writer's thread. Reading the file before that is done could
    // find it missing or old.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // A fresh PropertiesFile reads the disk, so this checks what was stored, not what the
    // application holds in memory.
    juce::PropertiesFile stored (languageSettingsPath(), languageSettingsFile());
    EXPECT_EQ (stored.getValue ("helpLang"), "id");
    app.shutdown();
}

TEST_F (StartupOnDisplay, AFirstStartOnASlowDiskShowsItsSplashAndWindowWithoutWaitingForAnySync)
{
    // Every sync of the program's writes takes 600 ms: the language file, the installs'
    // sync and the settings the start seeds wait on the writer's thread, not in the window.
    setExtraDiskSyncDelay (600);
    // The delay is process-wide, and a failed ASSERT returns early, so a destructor takes it back
    // on each way out. Declared before the application, it is destroyed after it.
    const struct Restore
    {
        ~Restore() { setExtraDiskSyncDelay (0); }
    } restore;

    OndrelApplication app (hooks());
    app.initialise ({});
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);
    const auto buttons = buttonsOf (*box);
    ASSERT_EQ (buttons.size(), 2);

    // Real time is measured here, because the point is whether the message thread gets blocked,
    // which the manual clock cannot show.
    const auto clickedAt = juce::Time::getMillisecondCounterHiRes();
    buttons[0]->triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getSplash() != nullptr; }, 5000));
    // One sync lasts 600 ms, so a single wait on the way to the splash already breaks the 400 ms
    // limit. The window's 1200 ms is the length of two.
    const auto splashAfter = juce::Time::getMillisecondCounterHiRes() - clickedAt;
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 10000));
    const auto windowAfter = juce::Time::getMillisecondCounterHiRes() - clickedAt;

    // The window 150 ms after the splash, and the time it takes to be made.
    EXPECT_LT (splashAfter, 400.0) << "the splash waited for the disk";
    EXPECT_LT (windowAfter, 1200.0) << "the window waited for the disk";
    EXPECT_TRUE (app.getSplash()->isHolding());   // the first start's donation hold, as without a slow disk

    // With the delay lifted, writes still queued finish quickly; the long timeout leaves room for
    // one already under way.
    setExtraDiskSyncDelay (0);
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
    juce::PropertiesFile stored (dataFolders().settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (stored.getValue ("helpLang"), "en");
    app.shutdown();
}

TEST_F (StartupOnDisplay, HostileSettingsAndLanguageFilesStillOpenTheWindow)
{
    // Each of these once hung the program before any window opened, overflowed its
    // stack, read out of bounds or took seconds, as the settings file, the language file
    // or the machine-wide language file.
    juce::MemoryOutputStream manyValues;
    manyValues << "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        manyValues << "<VALUE name=\"k" << i << "\" val=\"v\"/>";
    manyValues << "</PROPERTIES>";

    struct Row
    {
        const char* name;
        // The same text goes into all three files, so each reader meets each row.
        juce::String text;   // empty: a folder where the file should be
    };

    // Small files can ask for a lot: the entity row has 50,000 characters used 20,000 times, which
    // is 1,000,000,000 if expanded, from roughly 110,000 bytes. The row of references has two
    // quotes in each of its 50,000 pieces, giving its 100,000. In the cut row, 0xC3 opens a
    // two-byte UTF-8 character whose second byte never comes.
    const Row rows[] = {
        { "processing instruction then text", "<PROPERTIES><?x?>a</PROPERTIES>" },
        { "nested 100,000 deep",
          "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>" },
        { "cut inside a character", juce::String (juce::CharPointer_UTF8 ("<PROPERTIES><VALUE name=\"helpLang\" val=\"\xC3")) },
        { "entity used 20,000 times",
          "<!DOCTYPE PROPERTIES [<!ENTITY e \"" + juce::String::repeatedString ("x", 50000) + "\">]><PROPERTIES><VALUE name=\"a\" val=\""
              + juce::String::repeatedString ("&e;", 20000) + "\"/></PROPERTIES>" },
        { "100,000 values", manyValues.toString() },
        { "a value of 100,000 references",
          "<PROPERTIES><VALUE name=\"ioNames\" val=\"" + juce::String::repeatedString ("{&quot;a&quot;:", 50000) + "\"/></PROPERTIES>" },
        { "a folder", {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each row gets its own home, so files moved aside or rewritten in one row cannot satisfy
        // the checks of the next.
        test::ScopedTempHome home;
        // The machine-wide file is looked up through this variable, so it is pointed into the
        // temporary home before the paths are asked for below.
        const auto configDirs = home.home().getChildFile ("etc-xdg");
        const auto savedConfigDirs = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_DIRS", {});
        ::setenv ("XDG_CONFIG_DIRS", configDirs.getFullPathName().toRawUTF8(), 1);

        for (const auto& file : { dataFolders().settingsFile, languageSettingsPath(), machineLanguageSettingsPath() })
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            // Creating a file inside makes the path itself a folder, and one that is not empty.
            if (row.text.isEmpty())
                ASSERT_TRUE (file.getChildFile ("inside").create());
            else
                ASSERT_TRUE (file.replaceWithData (row.text.toRawUTF8(), row.text.getNumBytesAsUTF8()));
        }

        markDonationShown();
        // Declared outside the inner block, because the hook writes into it by reference for as
        // long as the application lives.
        juce::StringArray problems;

        {
            // The block destroys the application before the files are checked, so nothing of it is
            // left to write them again.
            OndrelApplication app (hooksCollecting (problems));
            app.initialise ({});

            // The language file could not be read, so the first-start question comes.
            auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            ASSERT_NE (box, nullptr);
            // The first button is English, which is why both rewritten files are expected to hold
            // "en" below.
            buttonsOf (*box)[0]->triggerClick();

            ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 5000));
            ASSERT_NE (app.getMainWindow()->mixer(), nullptr);
            EXPECT_NE (app.getMainWindow()->mixer()->settingsFile(), nullptr);
            keepsRunning (app);
            app.shutdown();
        }

        // Both own files were moved aside and written again; the machine-wide one is left alone.
        EXPECT_TRUE (dataFolders().settingsFile.getSiblingFile ("Ondrel Quen.settings.unreadable").exists());
        EXPECT_TRUE (languageSettingsPath().getSiblingFile ("Ondrel.settings.unreadable").exists());
        EXPECT_EQ (juce::PropertiesFile (languageSettingsPath(), languageSettingsFile()).getValue ("helpLang"), "en");
        EXPECT_EQ (juce::PropertiesFile (dataFolders().settingsFile, juce::PropertiesFile::Options()).getValue ("helpLang"), "en");
        if (row.text.isEmpty())
            EXPECT_TRUE (machineLanguageSettingsPath().isDirectory());
        else
            EXPECT_EQ (machineLanguageSettingsPath().getSize(), (juce::int64) row.text.getNumBytesAsUTF8());
        // The count matches the three files prepared above, the machine-wide one included,
        // although that one is not rewritten.
        EXPECT_EQ (problems.size(), 3) << problems.joinIntoString ("\n");

        ::setenv ("XDG_CONFIG_DIRS", savedConfigDirs.toRawUTF8(), 1);
        // An unset variable was read as an empty string, so it is removed again instead of being
        // left behind empty.
        if (savedConfigDirs.isEmpty())
            ::unsetenv ("XDG_CONFIG_DIRS");
    }
}

TEST_F (StartupOnDisplay, HostileValuesInAReadableSettingsFileStartTheMixerWithTheirDefaults)
{
    // A well-formed settings file whose values are what once crashed the framework's
    // settings reader, overflowed the stack of its JSON parser or one of its integers, or
    // hold bytes that are not UTF-8.
    // (Objects nested deeper than the JSON door takes: 100,000 levels of them would be
    // 100,000 references in one value, which the settings reader refuses.)
    const auto deepArray = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // At 300 levels the value has 600 quotes, each written to the file as a reference, and stays
    // small enough for the settings reader to pass it on to the JSON parser.
    const auto deepObject = juce::String::repeatedString ("{\"a\":", 300) + "1" + juce::String::repeatedString ("}", 300);
    // The words between @ signs are markers, swapped for raw bytes once the document is plain
    // text. The tempo is a 1 with 400 zeros, beyond the largest double of about 1.8e308.
    const std::pair<const char*, juce::String> values[] = {
        { "ioNames", deepObject },
        { "hardwareSetup", deepArray },
        { "samplePads", deepObject },
        { "appInputs", deepArray },
        { "faderCcMap", deepObject },
        { "faderKeyMap", "{\"1:0/fader\": " + juce::String::repeatedString ("9", 400) + "}" },
        { "tempoBpm", "1" + juce::String::repeatedString ("0", 400) },
        { "recentFiles", "@CUT@" },
        { "playerOutIds", "1,@CUT@" },
        { "midiDisabledPorts", "@CONTINUATION@" },
    };

    // Building the file through XmlElement escapes the quotes and brackets in the values, so the
    // file as a whole stays well formed and only the values are odd.
    juce::XmlElement document ("PROPERTIES");
    for (const auto& [key, text] : values)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", text);
    }

    // An XML value that the framework's single-line writer once printed a null pointer for.
    auto* device = document.createNewChildElement ("VALUE");
    device->setAttribute ("name", "audioDeviceState");
    // release() hands the parsed element to the parent, which deletes it with the document.
    device->addChildElement (juce::parseXML ("<x>t<y><z/></y></x>").release());

    // Bytes no juce::String may hold: a character cut short, a lone continuation byte.
    auto text = document.toString().toStdString();
    // Each marker is replaced until none is found, as @CUT@ occurs twice: "1,@CUT@" becomes
    // "1,caf" followed by the byte 0xC3. The search ends because no replacement contains a marker.
    for (const auto& [mark, bytes] : { std::pair<std::string, std::string> ("@CUT@", "caf\xC3"), { "@CONTINUATION@", "\x80" } })
        for (auto at = text.find (mark); at != std::string::npos; at = text.find (mark))
            text.replace (at, mark.size(), bytes);

    ASSERT_TRUE (dataFolders().settingsFile.getParentDirectory().createDirectory());
    // Written as bytes with an explicit size, since going back through a juce::String would not
    // keep these bytes as they are.
    ASSERT_TRUE (dataFolders().settingsFile.replaceWithData (text.data(), text.size()));
    writeLanguageSettings (false);
    markDonationShown();

    juce::StringArray problems;

    {
        OndrelApplication app (hooksCollecting (problems));
        app.initialise ({});
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 5000));
        auto* mixer = app.getMainWindow()->mixer();
        ASSERT_NE (mixer, nullptr);
        ASSERT_NE (mixer->settingsFile(), nullptr);
        EXPECT_TRUE (mixer->settingsFile()->containsKey ("ioNames"));   // read, not thrown away
        keepsRunning (app);
        app.shutdown();
    }

    // In contrast to the test before, the file itself can be read, so it must stay in place and no
    // problem may be reported, even though single values are refused.
    EXPECT_FALSE (dataFolders().settingsFile.getSiblingFile ("Ondrel Quen.settings.unreadable").exists());
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
}

TEST_F (StartupOnDisplay, EscapeOnTheLanguageQuestionMeansEnglish)
{
    // Starting from Indonesian makes the check meaningful: the 0 expected below can only come from
    // the Escape key.
    uiLanguage = 1;
    int calls = 0;
    LanguageChoice::ask ([&] { ++calls; });
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);

    // AlertWindow does not offer keyPressed() publicly, but Component does. The virtual call
    // through the base still reaches the alert's own handler.
    static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1; }, 2000));
    EXPECT_EQ (uiLanguage.load(), 0);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    juce::PropertiesFile stored (languageSettingsPath(), languageSettingsFile());
    EXPECT_EQ (stored.getValue ("helpLang"), "en");
}

TEST_F (StartupOnDisplay, HoldingSplashWaitsForTheDonationDialogWhichIgnoresCloseRequests)
{
    int closes = 0, finishes = 0;
    // The splash stands alone here, without an application. Its two callbacks count separately, as
    // finishing and closing are different events.
    OndrelSplash splash ([&] { ++closes; }, false, [&] { ++finishes; }, nullptr, false, true, clock);

    splash.mouseDown (pressOn (splash));
    // Over three times the step that ends an ordinary splash, and preceded by a click: neither may
    // close it while it holds.
    advance (splash, 10000);
    EXPECT_FALSE (splash.isClosed());

    splash.donateButton().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return splash.donationWindow() != nullptr; }, 2000));
    auto* window = splash.donationWindow();
    EXPECT_TRUE (window->isShowing());
    EXPECT_TRUE (window->isAlwaysOnTop());
    // The splash gives up its place on top while the dialog is open, as it could otherwise cover
    // the dialog; it takes it back afterwards.
    EXPECT_FALSE (splash.isAlwaysOnTop());
    EXPECT_EQ (window->getName(), "Donate");
    EXPECT_EQ (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->dialog().getBounds().getWidth(), 1000);
    EXPECT_EQ (window->dialog().getHeight(), 320);
    EXPECT_EQ (window->getScreenBounds().getCentre().x, splash.getScreenBounds().getCentre().x);

    splash.donateButton().triggerClick(); // a second Donate press opens no second window
    test::runMessageLoopFor (50);
    EXPECT_EQ (splash.donationWindow(), window);

    window->closeButtonPressed();
    test::runMessageLoopFor (50);
    EXPECT_EQ (splash.donationWindow(), window);
    splash.mouseDown (pressOn (splash)); // no closing by click while the dialog is open
    EXPECT_FALSE (splash.isClosed());

    // Both presses are posted before either runs, like an impatient double click. The second must
    // do no harm to a dialog that is already closing.
    window->dialog().doneButton().triggerClick();
    window->dialog().doneButton().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return splash.donationWindow() == nullptr; }, 2000));
    EXPECT_FALSE (splash.isHolding());
    EXPECT_TRUE (splash.isAlwaysOnTop());
    EXPECT_TRUE (OndrelSplash::donationShownFile().existsAsFile());

    // The splash's run starts when the hold ends: the 10,000 ms spent holding do not count, and a
    // full run is needed from here.
    advance (splash, 3001);
    EXPECT_EQ (finishes, 1);

    // After the hold a click closes the splash at once.
    splash.mouseDown (pressOn (splash));
    EXPECT_TRUE (splash.isClosed());
    // isClosed() changes within the click, but the owner's callback is posted, so a callback that
    // deletes the splash does not do so from inside its own mouse handler.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return closes == 1; }, 2000));
    EXPECT_EQ (finishes, 1);
}

TEST_F (StartupOnDisplay, AboutCreditsPauseWhileTheDonationDialogIsOpen)
{
    int closes = 0;
    juce::Component owner;
    owner.setBounds (100, 100, 1400, 900);
    owner.addToDesktop (0);
    owner.setVisible (true);

    OndrelSplash about ([&] { ++closes; }, true, nullptr, &owner, true, false, clock);
    // With an owner given, the box is centred on it and not on the display.
    EXPECT_EQ (about.getScreenBounds().getCentre(), owner.getScreenBounds().getCentre());

    advance (about, 5000);
    ASSERT_TRUE (about.isShowingCredits());
    advance (about, 4000);
    // Credits time counts from the tick that brought the credits up, so the 5000 ms before it are
    // not part of the 4000.
    EXPECT_EQ (about.creditsElapsedMs(), 4000u);

    about.openDonation();
    ASSERT_NE (about.donationWindow(), nullptr);
    for (int i = 0; i < 100; ++i)
        advance (about, 200); // 20 s with the dialog open
    EXPECT_EQ (about.creditsElapsedMs(), 4000u);
    EXPECT_FALSE (about.isClosed());

    about.donationClosed();
    // The credits last 15,538 ms of their own time: 4000 before the pause and 11,537 now make
    // 15,537, one short, and the last millisecond closes the box. The 20 s pause adds nothing.
    advance (about, 11537);
    EXPECT_FALSE (about.isClosed());
    advance (about, 1);
    EXPECT_TRUE (about.isClosed());
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return closes == 1; }, 2000));
}

TEST_F (StartupOnDisplay, ASplashDeletedRightAfterIAlreadyDonateIsNotTouchedByTheLateCallback)
{
    auto splash = std::make_unique<OndrelSplash> ([] {}, false, [] {}, nullptr, false, true, clock);
    splash->donateButton().triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return splash->donationWindow() != nullptr; }, 2000));

    // The press posts the close callback; the splash goes (a quit) before it runs.
    splash->donationWindow()->dialog().doneButton().onClick();
    // The handler was called directly because triggerClick() only posts the press, which would be
    // lost along with the button. This way the close callback is surely queued when the splash is
    // deleted.
    splash.reset();
    test::runMessageLoopFor (50);

    // The marker is written when the donation dialog closes, so its absence shows that the late
    // callback did nothing.
    EXPECT_FALSE (OndrelSplash::donationShownFile().exists()); // nothing ran on the deleted splash
}

TEST_F (StartupOnDisplay, AboutBoxOnASmallDisplayIsKeptInsideTheUserArea)
{
    juce::Component owner;
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The owner's centre lies 30 pixels from the right and bottom edges, so a box simply centred
    // on it would reach past both.
    owner.setBounds (area.getRight() - 50, area.getBottom() - 50, 40, 40);
    owner.addToDesktop (0);

    OndrelSplash about ([] {}, true, nullptr, &owner, false, false, clock);
    EXPECT_TRUE (area.contains (about.getScreenBounds()));
}
TEST_F (StartupOnDisplay, ASettingsSaveOntoAFullDiskSaysWhyOnTheMixerWindow)
{
    OndrelApplication app (hooks());   // the program's own box
    auto* window = startPastTheSplash (app);
    ASSERT_NE (window, nullptr);
    if (auto* splash = app.getSplash())
        splash->close();
    // The project lies in the home folder, outside the settings folder that is about to fill up,
    // so opening it can succeed while saving the settings fails.
    const auto project = tempHome.home().getChildFile ("Show.ondquen");
    ASSERT_TRUE (window->mixer()->project().buildSessionDocument (project));

    // The window off the screen's middle, the settings folder on a full disk, the pointer
    // near the window's corner.
    window->setBounds (40, 40, 900, 600);
    // The window manager applies the move in its own time, and the box position is compared with
    // the window's, so the new place has to be in effect first.
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->getScreenBounds().getX() < 200; }, 2000));
    // The small file system takes the settings folder's place only now, so that the start itself
    // ran with normal storage.
    test::SmallFileSystem disk (programDataFolder(), 256);
    if (! disk.mounted())
    {
        app.shutdown();
        GTEST_SKIP() << disk.whyNot();
    }
    ASSERT_TRUE (disk.fill());
    const auto corner = window->getScreenBounds().getTopLeft().toFloat() + juce::Point<float> (30.0f, 30.0f);
    // The pointer source is process-wide and holds its own copy of the point. It places the
    // pointer away from the window's middle, so a box that followed it would fail the centring
    // check.
    setMousePositionSource ([corner] { return corner; });

    // Opening a project saves the recent files at once.
    ASSERT_TRUE (window->mixer()->project().openSession (project));
    const auto boxUp = [] { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };
    // An EXPECT, not an ASSERT, so that the pointer source is handed back on the next line even if
    // no box came.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return boxUp() != nullptr; }, 10000));
    setMousePositionSource (nullptr);

    if (auto* box = boxUp())
    {
        EXPECT_EQ (box->getName(), "Settings");
        EXPECT_TRUE (box->getDescription().endsWith ("\nThere is no space left on the disk.")) << box->getDescription();
        const auto centre = box->getScreenBounds().getCentre(), middle = window->getScreenBounds().getCentre();
        EXPECT_LE (std::abs (centre.x - middle.x), 1) << box->getScreenBounds().toString() << " on " << window->getScreenBounds().toString();
        EXPECT_LE (std::abs (centre.y - middle.y), 1) << box->getScreenBounds().toString() << " on " << window->getScreenBounds().toString();
        // The SafePointer turns null when the box is deleted, which happens in a later message.
        // Waiting for that keeps the box from outliving the shutdown below.
        juce::Component::SafePointer<juce::Component> safe (box);
        box->exitModalState (0);
        test::runMessageLoopUntil ([&safe] { return safe == nullptr; }, 2000);
    }

    // This frees space again before shutdown(), so that settings saved on the way out do not meet
    // a full disk and bring up another box.
    ASSERT_TRUE (disk.folder().getChildFile ("filler").deleteFile());
    app.shutdown();
}

} // namespace
