#include "app/OndrelApplication.h"

#include "app/DefaultContent.h"
#include "app/EmbeddedResources.h"
#include "app/ExitWatchdog.h"
#include "app/HangRestart.h"
#include "app/LanguageSettings.h"
#include "app/PluginScanWorker.h"
#include "app/StaleTemporaries.h"
#include "app/UnfinishedSaves.h"
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "core/Migration.h"
#include "core/SettingsFile.h"
#include "core/SettingsNotices.h"
#include "core/SettingsReset.h"
#include "core/Translation.h"
#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/ChannelStripEffect.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/PluginSeam.h"
#include "mixer/MixerHooks.h"
#include "platform/DisplayLoss.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "platform/NoFollowFile.h"
#include "project/RecoveryCopy.h"
#include "strip/InsertPluginHost.h"
#include "ui/Announce.h"
#include "ui/WindowPlacement.h"

#include <iostream>
#include <thread>
#include <utility>

namespace ondrel
{
namespace
{
constexpr int minimumMainWidth = 1370;
const juce::Colour mainWindowBackground (0xff38383c);
} // namespace

int totalStripsWidth (const juce::Array<int>& ownStripWidths, int defaultStripWidth)
{
    int sum = 0;
    for (auto width : ownStripWidths)
        sum += width > 0 ? width : defaultStripWidth;

    return juce::jmax (minimumMainWidth, sum);
}

juce::Rectangle<int> mainWindowBounds (juce::Rectangle<int> area, juce::BorderSize<int> frame, int stripsWidth)
{
    const int w = juce::jmin (juce::jmax (minimumMainWidth, stripsWidth), area.getWidth());
    return { area.getX() + frame.getLeft() + (area.getWidth() - w) / 2,
             area.getY() + frame.getTop(),
             w - frame.getLeftAndRight(),
             area.getHeight() - frame.getTopAndBottom() };
}

//==============================================================================
OndrelApplication::MainWindow::MainWindow (const juce::String& name, bool openAudioDevice)
    : juce::DocumentWindow (name, mainWindowBackground, juce::DocumentWindow::allButtons, false)
{
    // Everything is set up before the window goes on the desktop: on Linux each of these
    // calls on a desktop window re-creates it and brings it to the front, which maps it,
    // and the window must stay hidden until the splash has finished.
    setUsingNativeTitleBar (true);

    // The mixer's About box is the splash in its About form, which lives up here.
    aboutWindowFactory() = [] (std::function<void()> onFinished, juce::Component* centreOn) -> std::unique_ptr<juce::Component>
    {
        return std::make_unique<OndrelSplash> (std::move (onFinished), true, nullptr, centreOn, true, false);
    };
    manualDataProvider() = [] (int language, std::size_t& size) -> const void*
    {
        int bytes = 0;
        const auto* data = findEmbeddedResource (language == 1 ? "OndrelManualid_pdf" : "OndrelManualen_pdf", bytes);
        size = data != nullptr ? (std::size_t) bytes : 0;
        return data;
    };

    MainComponent::Options options;
    options.openAudioDevice = openAudioDevice;
    options.recoveryCopy = true;
    auto* content = new MainComponent (options);
    setContentOwned (content, true);
    addKeyListener (content);

    setResizeLimits (600, 400, 8000, 4000);
    setResizable (true, false);
    addToDesktop();
    placeOnScreen();
}

OndrelApplication::MainWindow::~MainWindow()
{
    if (auto* content = mixer())
        removeKeyListener (content);
    clearContentComponent();
}

MainComponent* OndrelApplication::MainWindow::mixer() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}

void OndrelApplication::MainWindow::placeOnScreen()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;

    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    const auto* content = mixer();
    const int strips = content != nullptr ? totalStripsWidth (content->stripWidths(), content->defaultStripWidth())
                                          : minimumMainWidth;
    setBounds (mainWindowBounds (display->userArea, frame, strips));
}

void OndrelApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
class OndrelApplication::DelayedStart final : public juce::Timer
{
public:
    explicit DelayedStart (std::function<void()> actionIn) : action (std::move (actionIn)) {}

    void timerCallback() override
    {
        stopTimer();
        if (action)
            action();
    }

private:
    std::function<void()> action;
};

//==============================================================================
OndrelApplication::OndrelApplication() : OndrelApplication (Hooks {}) {}

OndrelApplication::OndrelApplication (Hooks h) : hooks (std::move (h))
{
    if (hooks.clock == nullptr)
        hooks.clock = &Clock::system();
    if (! hooks.quit)
        hooks.quit = [] { juce::JUCEApplicationBase::quit(); };
    if (! hooks.watchdogExit)
        hooks.watchdogExit = exitProcessNow;
    if (! hooks.startWatchdog)
        hooks.startWatchdog = [] (int delayMs, std::function<void()> exitAction, juce::File logFile)
        {
            return startExitWatchdog (delayMs, std::move (exitAction), std::move (logFile));
        };
    if (! hooks.showSettingsProblem)
        hooks.showSettingsProblem = [this] (const juce::String& message) { showSettingsProblemAlert (message, mainWindow.get()); };
}

OndrelApplication::~OndrelApplication()
{
    removeDisplayLossHandler();
    endSignals.reset();
    windowTimer.reset();
    contextMenuKey.reset();
    focusForwarder.reset();
    splash.reset();
    mainWindow.reset();
}

void OndrelApplication::initialise (const juce::String& commandLine)
{
    // A scan worker makes nothing of its own: no helpers, folders, settings or windows.
    // It serves the scanner until the connection goes; one that cannot connect (its
    // scanner is gone) ends at once with a failure status, never as a second mixer.
    if (runScanWorkerIfRequested (commandLine))
    {
        scanWorker = true;
        if (! isScanWorkerConnected())
        {
            setApplicationReturnValue (1);
            hooks.quit();
        }
        return;
    }

    // The framework's desktop asks gsettings for the theme as it is made and closes that
    // pipe twice (juce::ChildProcess); made here, before this program starts any thread of
    // its own, the second close can take no descriptor another thread opened meanwhile.
    juce::Desktop::getInstance();

    // A logout or a service manager ends the program through its shut-down, not in the
    // middle of a take; an exit watchdog starts from the signal itself, a second before the
    // shut-down's would end it, so a message thread held inside a plug-in still ends the
    // program within the shut-down's time.
    endSignals = std::make_unique<TerminationSignals> ([this] (int) { endOnSystemRequest(); },
                                                       [this] { beginEnd (juce::jmax (0, hooks.watchdogDelayMs - 1000)); });

    // A plug-in that holds the window for good restarts the program without it, after the
    // last state the recovery copy took is on the disk (its writer needs no message thread).
    unsavedChangesWriter() = [] { RecoveryWriter::writeLastTakenOfRunningProgram(); };
    restartWhenAPlugInHangsTheWindow();

    registerDynamicsEffects();
    registerSpaceEffects();
    registerFxChainEffect();

    // The effect windows reach the plug-in host through the strips' seam onto it: a hosted
    // plug-in's own editor, its state and the recent picks.
    EffectUi::setPluginSeam (&insertPluginHost());

    // Asks the desktop once, in the background, so the answer is ready before the first
    // announcement of the splash or the language question.
    isScreenReaderActive();

    // From here on a settings file that cannot be read or saved is reported, not skipped silently.
    setSettingsProblemHandler (hooks.showSettingsProblem);

    focusForwarder = std::make_unique<A11y::WindowFocusForwarder>();
    contextMenuKey = std::make_unique<A11y::ContextMenuKey> (*hooks.clock);

    // What writes ended by a kill left in the settings folders, before anything reads them.
    sweepSettingsTemporaries();

    // A reset asked for in the last run, before anything reads a setting.
    processResetRequest (dataFolders());

    if (readLanguageSettings())
        startApp();
    else
        LanguageChoice::ask ([this] { startApp(); });
}

void OndrelApplication::startApp()
{
    const auto version = parseAppVersion (getApplicationVersion());
    auto appSettings = openSettingsFile();

    {
        // The files a first start installs reach the disk together, once, on the file
        // writer's thread, rather than each on its own while the window waits.
        UnsyncedWrites installs;

        // What killed writes left among the documents, before the installs count the presets.
        juce::RecentlyOpenedFilesList recent;
        if (appSettings != nullptr)
            recent.restoreFromString (appSettings->getValue ("recentFiles"));
        // A save the last session left unfinished beside the project the start opens
        // becomes its unsaved changes, before the sweep takes its temporary.
        if (const auto first = recent.getAllFilenames()[0]; juce::File::isAbsolutePath (first))
            recoverUnfinishedSave (juce::File (first), programDataFolder().getChildFile (recoveryFileName));
        sweepDocumentTemporaries (recent.getAllFilenames(), installs.folders);

        // Nothing of it is shown: the old folder's ImportLog.txt is the record.
        migrateOldData (documentsFolder(), version, [] { installDefaults(); });
        installDefaults();
        writeVersionMarker (documentsFolder(), version);
        createMediaFolders();
        DurableWriter::shared().syncFileSystems (installs.folders);
    }

    // The language picked at first start reaches the mixer, which reads it from the
    // application settings rather than from the family's language file.
    if (appSettings != nullptr)
        seedApplicationLanguage (*appSettings);
    appSettings.reset();

    const bool donationPending = ! isMarkerSet (programDataMarker (MarkerNames::donationShown));

    splash = std::make_unique<OndrelSplash> (
        [this]
        {
            splash.reset();

            // Without a compositor (plain X servers such as Xvfb) the area the splash covered
            // is not always exposed again; a full repaint leaves no trace of it.
            if (mainWindow != nullptr)
                mainWindow->repaint();
        },
        false,
        [this]
        {
            splashFinished = true;
            if (mainWindow != nullptr)
                showMainWindow();
        },
        nullptr, true, donationPending, *hooks.clock, hooks.splashOnDesktop);

    windowTimer = std::make_unique<DelayedStart> ([this] { createMainWindow(); });
    windowTimer->startTimer (mainWindowDelayMs);
}

void OndrelApplication::createMainWindow()
{
    if (shuttingDown)
        return;

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), hooks.openAudioDevice);
    if (auto* mixer = mainWindow->mixer())
    {
        mixer->quitAction = hooks.quit;
        // Every end (Quit, the window's close, a signal) is under the watchdog from its
        // first step: the mixer waits for its writes no longer than it lets it.
        mixer->endBegins = [this] { return beginEnd (hooks.watchdogDelayMs); };
        mixer->reportUnwritten = [this] (const juce::StringArray& lines) { reportUnwritten (lines); };
    }

    // The window opened the display: from now on its loss ends the program as a signal does.
    installDisplayLossHandler ([this] { endOnLostDisplay(); });

    if (splashFinished)
        showMainWindow();
}

void OndrelApplication::showMainWindow()
{
    mainWindow->setVisible (true);
    mainWindow->placeOnScreen();

    if (auto* content = mainWindow->getContentComponent())
        content->grabKeyboardFocus();
}

void OndrelApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* mixer = mainWindow->mixer())
        {
            mixer->requestQuit();
            return;
        }

    hooks.quit();
}

void OndrelApplication::endOnSystemRequest()
{
    if (shuttingDown || std::exchange (endRequested, true))
        return;

    if (mainWindow != nullptr)
        if (auto* mixer = mainWindow->mixer())
        {
            mixer->quitWithoutAsking();
            return;
        }

    hooks.quit();
}

void OndrelApplication::endOnLostDisplay()
{
    std::cerr << "Ondrel Quen: the display went away; the program ends, its unsaved changes kept." << std::endl;
    if (! shuttingDown)
        beginEnd (hooks.watchdogDelayMs);

    if (mainWindow != nullptr)
        if (auto* mixer = mainWindow->mixer())
            mixer->endWithoutDisplay();

    // The process ends on return: the files asked for so far reach the disk first.
    waitForFileWrites();
}

int OndrelApplication::beginEnd (int delayMs)
{
    const auto now = juce::Time::getMillisecondCounter();
    if (! watchdogRunning.exchange (true))
    {
        const auto endsAt = now + (std::uint32_t) juce::jmax (0, delayMs);
        watchdogEndsAt.store (endsAt != 0 ? endsAt : 1);
        hooks.startWatchdog (delayMs, hooks.watchdogExit, diagnosticLogFile());
    }

    // Started by the signal's thread a moment ago: its time is set in a moment too.
    while (watchdogEndsAt.load() == 0)
        std::this_thread::yield();

    const auto left = (std::int32_t) (watchdogEndsAt.load() - now);
    return juce::jmax (0, (int) left);
}

void OndrelApplication::reportUnwritten (const juce::StringArray& lines)
{
    for (const auto& text : lines)
    {
        if (reported.contains (text))
            continue;

        reported.add (text);
        const auto line = juce::Time::getCurrentTime().toISO8601 (true) + " Ondrel Quen: " + text;
        std::cerr << line << std::endl;
        const auto bytes = (line + "\r\n").toStdString();
        appendToFileWithoutFollowingLinks (diagnosticLogFile(), bytes.data(), bytes.size());
    }
}

void OndrelApplication::waitForFileWrites()
{
    // The watchdog, started before, ends a wait for a disk that never answers; the wait
    // ends a little before it, to say which files it leaves unwritten.
    auto& writer = DurableWriter::shared();
    const int leftMs = beginEnd (hooks.watchdogDelayMs);
    const int leadMs = juce::jmin (500, hooks.watchdogDelayMs / 4);
    if (writer.waitUntilDone (juce::jmax (0, leftMs - leadMs)))
        return;

    std::cerr << "Ondrel Quen: files still being written when the program ended." << std::endl;
    juce::StringArray lines;
    for (const auto& path : writer.pendingFiles())
        lines.add ("the save of \"" + path + "\" did not finish before the program ended; the file is as it was before it.");
    reportUnwritten (lines);
}

void OndrelApplication::shutdown()
{
    if (scanWorker)
    {
        endScanWorker();
        return;
    }

    splash.reset();
    shuttingDown = true;
    setSettingsProblemHandler (nullptr);
    windowTimer.reset();
    beginEnd (hooks.watchdogDelayMs);

    // Off the screen first: whatever of the teardown waits (a writer's thread in a sync
    // that a stuck disk holds), no frozen window is left on the screen meanwhile.
    if (mainWindow != nullptr && mainWindow->isShowing()
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        mainWindow->setVisible (false);
    mainWindow.reset();
    waitForFileWrites();
    removeDisplayLossHandler();
    contextMenuKey.reset();
    focusForwarder.reset();

    // Nothing is left to finish: a signal from here on ends the process at once.
    endSignals.reset();
}

void showSettingsProblemAlert (const juce::String& message, juce::Component* window)
{
    // Without a display (a headless start) the report stays in the log.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Settings"))
                             .withMessage (message)
                             .withButton (translate ("OK"));

    // Before the window shows (a start's report), on the screen.
    if (window != nullptr && window->isOnDesktop() && window->isVisible())
        showAlertOverWindow (options.withAssociatedComponent (window), nullptr);
    else
        juce::AlertWindow::showAsync (options, nullptr);
}

juce::JUCEApplicationBase* createApplication()
{
    return new OndrelApplication();
}

} // namespace ondrel
