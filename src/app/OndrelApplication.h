#pragma once

#include "app/OndrelSplash.h"
#include "mixer/MainComponent.h"
#include "ui/ContextMenuKey.h"
#include "ui/WindowFocusForwarder.h"
#include "platform/Clock.h"
#include "platform/TerminationSignals.h"

#include <atomic>
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/** The sum of the strips' own widths, a width of 0 or less counting `defaultStripWidth`;
    at least 1370, and 1370 when there are no strips. */
int totalStripsWidth (const juce::Array<int>& ownStripWidths, int defaultStripWidth);

/** The main window's bounds inside `userArea`: the outer width w = min(max(1370, stripsWidth),
    area width), centred across the area at its top and as tall as it; `frame` is the
    native frame, which the returned (content) bounds leave out. Pure. */
juce::Rectangle<int> mainWindowBounds (juce::Rectangle<int> userArea, juce::BorderSize<int> frame, int stripsWidth);

//==============================================================================
/**
    The application object: decides whether this process is the plug-in scan worker,
    installs the focus helpers, asks for the language on the very first start, runs the
    start step (default content, version marker, media folders, splash, and 150 ms later
    the hidden main window with the mixer), shows the main window when the splash has
    finished, routes quit requests through the mixer, ends without asking when the system
    sends SIGTERM or SIGHUP or the display goes away (the unsaved changes kept in the
    recovery copy), and ends with a 6-second watchdog.
    Message thread.
*/
class OndrelApplication final : public juce::JUCEApplication
{
public:
    /** What tests replace; the defaults are the real program's. */
    struct Hooks
    {
        const Clock* clock = &Clock::system();
        std::function<void()> quit;           ///< default: the framework's quit
        std::function<void()> watchdogExit;   ///< default: exitProcessNow
        int watchdogDelayMs = 6000;
        /** Starts the shut-down watchdog with the delay, exit action and log file;
            default: startExitWatchdog. */
        std::function<bool (int, std::function<void()>, juce::File)> startWatchdog;
        bool openAudioDevice = true;
        bool splashOnDesktop = true;
        std::function<void (const juce::String&)> showSettingsProblem;   ///< default: showSettingsProblemAlert
    };

    OndrelApplication();
    explicit OndrelApplication (Hooks hooks);
    ~OndrelApplication() override;

    //==============================================================================
    /** The main window: a document window whose owned content is the mixer. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name, bool openAudioDevice = true);
        ~MainWindow() override;

        /** Asks the application for systemRequestedQuit. */
        void closeButtonPressed() override;

        /** Sets the bounds by the width rule on the primary display's user area. */
        void placeOnScreen();

        MainComponent* mixer() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    //==============================================================================
    const juce::String getApplicationName() override { return "Ondrel Quen"; }
    const juce::String getApplicationVersion() override { return "1.1.3.f2"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The system ends the program (SIGTERM, SIGHUP): it quits as Quit does, without
        asking and without saving the project, whose unsaved changes go to the recovery
        copy at once; settings are saved and takes and open files finished while the main
        window goes, and every file asked for is written, under the exit watchdog. */
    void endOnSystemRequest();
    /** The display went away (called from inside Xlib, which then ends the process with
        exit code 0): under the exit watchdog, the mixer keeps its unsaved changes in the
        recovery copy, saves its settings, stops the audio, finishes its takes and waits for
        the files asked for, touching no window. */
    void endOnLostDisplay();
    bool isListeningForEndSignals() const noexcept { return endSignals != nullptr && endSignals->isListening(); }

    /** The start step: default content, version marker, media folders, splash, window timer. */
    void startApp();

    //==============================================================================
    bool isScanWorker() const noexcept { return scanWorker; }
    bool isSplashFinished() const noexcept { return splashFinished; }
    bool isShuttingDown() const noexcept { return shuttingDown; }
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    OndrelSplash* getSplash() const noexcept { return splash.get(); }
    bool hasFocusHelpers() const noexcept { return focusForwarder != nullptr && contextMenuKey != nullptr; }

    /** How long after the start step the main window is created, in ms. */
    static constexpr int mainWindowDelayMs = 150;

private:
    class DelayedStart;

    void createMainWindow();
    void showMainWindow();
    /** Waits for the file writer to finish what it was asked, at most until a little
        before the watchdog ends the process. */
    void waitForFileWrites();
    /** The end begins: starts the exit watchdog unless one runs; the ms before it ends
        the process. Any thread. */
    int beginEnd (int delayMs);
    /** Names what the end leaves unwritten, each line once, on the standard error and
        in the diagnostic log. */
    void reportUnwritten (const juce::StringArray& lines);

    Hooks hooks;
    bool scanWorker = false;

    bool splashFinished = false;
    bool shuttingDown = false;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<OndrelSplash> splash;
    std::unique_ptr<A11y::WindowFocusForwarder> focusForwarder;
    std::unique_ptr<A11y::ContextMenuKey> contextMenuKey;
    std::unique_ptr<DelayedStart> windowTimer;
    std::unique_ptr<TerminationSignals> endSignals;
    bool endRequested = false;
    /** Whether an exit watchdog runs, and the millisecond counter at which it ends the process. */
    std::atomic<bool> watchdogRunning { false };
    std::atomic<std::uint32_t> watchdogEndsAt { 0 };
    /** The lines reportUnwritten gave. */
    juce::StringArray reported;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelApplication)
};

/** Tells the user about a settings file that could not be read or saved: a warning box,
    shown asynchronously so that start-up goes on, centred on `window` (the mixer's) while
    it is shown, else on the screen. Message thread. */
void showSettingsProblemAlert (const juce::String& message, juce::Component* window = nullptr);

/** Creates the one application object (the framework's entry point calls it). */
juce::JUCEApplicationBase* createApplication();

} // namespace ondrel
