// The window on a disk that takes its time: a child process of the test starts the
// program for the first time on the private JACK server with every sync of a file or
// folder the process asks for (fsync, fdatasync, syncfs: the program's own and the
// framework's alike) made 500 ms slow; the start's installs reach the disk in one sync,
// off the message thread. It then measures the message thread's longest stretch while Ctrl+S saves a
// change and while a toolbar switch changes a setting. Each is on the disk whole
// afterwards and the title says so; the window never waited. Then a save is killed
// (SIGKILL) while its writer waits on the disk: the project is the old file or the new
// one, whole.
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "TempHome.h"

#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "platform/DurableWriter.h"
#include "project/ProjectDocument.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

//==============================================================================
// The slow disk: this program's own fsync, fdatasync and syncfs, which every caller in
// the process reaches first. Inactive (the system's call at once) until a test sets a delay.
namespace ondrel::test::slowDisk
{
std::atomic<int> delayMs { 0 };
std::atomic<bool> tellPaths { false };
std::atomic<int> onMessageThread { 0 }, fileSyncs { 0 }, fileSystemSyncs { 0 };
std::atomic<pthread_t> messageThread {};

template <typename Call>
int slowly (const char* name, int fd, Call call)
{
    using Real = int (*) (int);
    static const auto real = reinterpret_cast<Real> (::dlsym (RTLD_NEXT, name));

    if (const int ms = delayMs.load(); ms > 0)
    {
        if (::pthread_equal (::pthread_self(), messageThread.load()))
            ++onMessageThread;
        ++(std::string (name) == "syncfs" ? fileSystemSyncs : fileSyncs);

        if (tellPaths.load())
        {
            char path[4096] = {};
            const auto link = "/proc/self/fd/" + std::to_string (fd);
            if (const auto length = ::readlink (link.c_str(), path, sizeof (path) - 1); length > 0)
            {
                const auto line = std::string ("child: syncing ") + path + "\n";
                [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, line.data(), line.size());
            }
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    }

    return real != nullptr ? call (real, fd) : -1;
}
} // namespace ondrel::test::slowDisk

extern "C" int fsync (int fd)
{
    return ondrel::test::slowDisk::slowly ("fsync", fd, [] (auto real, int f) { return real (f); });
}

extern "C" int fdatasync (int fd)
{
    return ondrel::test::slowDisk::slowly ("fdatasync", fd, [] (auto real, int f) { return real (f); });
}

extern "C" int syncfs (int fd)
{
    return ondrel::test::slowDisk::slowly ("syncfs", fd, [] (auto real, int f) { return real (f); });
}

namespace
{
using namespace ondrel;

constexpr const char* slowDiskChildVariable = "ONDREL_SLOW_DISK_CHILD";
constexpr const char* slowDiskChildSuite = "SlowDiskChild";
constexpr const char* slowDiskChildName = "SavesWhileEverySyncTakesHalfASecond";
constexpr int slowDiskSyncMs = 500;

//==============================================================================
/** The longest time a message posted to the message thread waited to run, measured by a
    thread that posts one, waits for it and posts the next, 2 ms apart. */
class StretchProbe
{
public:
    StretchProbe() : thread ([this] { run(); }) {}

    ~StretchProbe()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        ran.notify_all();
        thread.join();
    }

    /** The longest wait since the last reset, in ms; an answer still awaited counts as far as it went. */
    double longestMs()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto waiting = posted ? juce::Time::getMillisecondCounterHiRes() - postedAt : 0.0;
        return std::max (longest, waiting);
    }

    void reset()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        longest = 0.0;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopping)
        {
            postedAt = juce::Time::getMillisecondCounterHiRes();
            posted = true;
            const auto at = postedAt;
            auto alive = token;
            lock.unlock();
            juce::MessageManager::callAsync ([this, alive, at]
            {
                if (! *alive)
                    return;
                const std::lock_guard<std::mutex> l (mutex);
                longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - at);
                posted = false;
                ran.notify_all();
            });
            lock.lock();
            ran.wait (lock, [this] { return stopping || ! posted; });
            lock.unlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            lock.lock();
        }
        *token = false;
    }

    std::mutex mutex;
    std::condition_variable ran;
    double longest = 0.0, postedAt = 0.0;
    bool posted = false, stopping = false;
    std::shared_ptr<bool> token = std::make_shared<bool> (true);
    std::thread thread;
};

//==============================================================================
/** The child's side: the program on a slow disk, a save, a setting, a save that is killed. */
void saveOnASlowDisk()
{
    // The first start, on the slow disk already: its installs reach the disk together.
    test::slowDisk::messageThread = ::pthread_self();
    test::slowDisk::delayMs = slowDiskSyncMs;
    test::StartedProgram program;
    ASSERT_TRUE (program.start());
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
    std::cout << "child: start syncs on the message thread " << test::slowDisk::onMessageThread.load() << std::endl;
    std::cout << "child: start syncs of files " << test::slowDisk::fileSyncs.load() << std::endl;
    std::cout << "child: start syncs of file systems " << test::slowDisk::fileSystemSyncs.load() << std::endl;
    test::slowDisk::onMessageThread = 0;

    auto* mixer = program.mixer;
    const auto project = mixer->currentFile;
    ASSERT_TRUE (project.existsAsFile());
    std::cout << "child: project " << project.getFullPathName() << std::endl;
    std::cout << "child: pid " << ::getpid() << std::endl;

    // The window has drawn itself.
    test::runMessageLoopFor (500);
    StretchProbe probe;

    // 1. Ctrl+S after a change.
    program.changeFader (-12.5);
    std::cout << "child: title before " << program.title() << std::endl;
    test::runMessageLoopFor (100);
    probe.reset();
    const auto pressedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (program.pressSave());
    std::cout << "child: title at once " << program.title() << std::endl;
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return ! mixer->documentDirty; }, 20000));
    std::cout << "child: saved after " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - pressedAt) << std::endl;
    std::cout << "child: title after " << program.title() << std::endl;
    std::cout << "child: stretch save " << probe.longestMs() << std::endl;

    // 2. A setting, changed on the toolbar.
    test::runMessageLoopFor (100);
    probe.reset();
    const bool balloons = helpBalloonsEnabled();
    mixer->helpTipsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([balloons] { return helpBalloonsEnabled() != balloons; }, 5000));
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return DurableWriter::shared().pending() == 0; }, 20000));
    test::runMessageLoopFor (50);
    std::cout << "child: stretch setting " << probe.longestMs() << std::endl;
    std::cout << "child: setting " << (helpBalloonsEnabled() ? "on" : "off") << std::endl;
    std::cout << "child: syncs on the message thread " << test::slowDisk::onMessageThread.load() << std::endl;

    // 3. Another change, saved, and killed from outside while the writer waits on the disk.
    program.changeFader (-20.25);
    test::slowDisk::tellPaths = true;
    std::cout << "child: killing phase" << std::endl;
    ASSERT_TRUE (program.pressSave());
    test::runMessageLoopFor (20000);
    std::cout << "child: not killed" << std::endl;
}

[[maybe_unused]] const bool slowDiskRegistered =
    test::registerChildTest (slowDiskChildVariable, slowDiskChildSuite, slowDiskChildName, saveOnASlowDisk);

class SlowDisk : public test::ProgramChildTest<int>
{
};

TEST_F (SlowDisk, TheWindowNeverWaitsForTheDiskAndAKilledSaveLeavesTheOldFileOrTheNewWhole)
{
    juce::String project, titleBefore, titleAtOnce, titleAfter, setting;
    double stretchSave = -1.0, stretchSetting = -1.0;
    int syncsOnMessageThread = -1, savedAfter = -1, pid = 0, startOnMessageThread = -1, startFileSystemSyncs = -1, startFileSyncs = -1;
    bool killing = false, killed = false;

    // The save's temporary, as the system names its descriptor: by its name, or, made unnamed
    // and linked later, as "#<inode> (deleted)" in the project's folder.
    const auto isProjectTemporary = [&project] (const juce::String& path)
    {
        const juce::File file (project);
        const auto folder = file.getParentDirectory().getFullPathName() + "/";
        return path.startsWith (folder + "." + file.getFileNameWithoutExtension() + "_temp")
               || (path.startsWith (folder + "#") && path.endsWith (" (deleted)"));
    };

    const auto run = test::runChildOnJack (slowDiskChildVariable, tempHome.home(), slowDiskChildSuite, slowDiskChildName,
                                           [&] (const juce::String& line)
    {
        const auto after = [&line] (const char* prefix) { return test::afterPrefix (line, prefix); };
        if (line.startsWith ("child: project "))              project = after ("child: project ");
        else if (line.startsWith ("child: pid "))             pid = after ("child: pid ").getIntValue();
        else if (line.startsWith ("child: title before "))    titleBefore = after ("child: title before ");
        else if (line.startsWith ("child: title at once "))   titleAtOnce = after ("child: title at once ");
        else if (line.startsWith ("child: title after "))     titleAfter = after ("child: title after ");
        else if (line.startsWith ("child: saved after "))     savedAfter = after ("child: saved after ").getIntValue();
        else if (line.startsWith ("child: stretch save "))    stretchSave = after ("child: stretch save ").getDoubleValue();
        else if (line.startsWith ("child: stretch setting ")) stretchSetting = after ("child: stretch setting ").getDoubleValue();
        else if (line.startsWith ("child: setting "))         setting = after ("child: setting ");
        else if (line.startsWith ("child: syncs on the message thread "))
            syncsOnMessageThread = after ("child: syncs on the message thread ").getIntValue();
        else if (line.startsWith ("child: start syncs on the message thread "))
            startOnMessageThread = after ("child: start syncs on the message thread ").getIntValue();
        else if (line.startsWith ("child: start syncs of files "))
            startFileSyncs = after ("child: start syncs of files ").getIntValue();
        else if (line.startsWith ("child: start syncs of file systems "))
            startFileSystemSyncs = after ("child: start syncs of file systems ").getIntValue();
        else if (line == "child: killing phase")
            killing = true;
        else if (killing && ! killed && pid > 0 && line.startsWith ("child: syncing ") && isProjectTemporary (after ("child: syncing ")))
        {
            // The new content is in the temporary, which waits on the disk.
            ::kill (pid, SIGKILL);
            killed = true;
        }
    });

    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_TRUE (project.isNotEmpty()) << run.output;

    // The first start installed its presets, project and markers and handed them to the
    // disk once, on the writer's thread; what else it synced is the settings' own saves
    // (a file and its folder each).
    EXPECT_EQ (startOnMessageThread, 0) << run.output;
    EXPECT_EQ (startFileSystemSyncs, 1) << run.output;
    EXPECT_GE (startFileSyncs, 0) << run.output;
    EXPECT_LE (startFileSyncs, 8) << "a sync a file: " << run.output;

    // The save: the title kept its star until the file was written (two syncs, a second),
    // lost it then, and the window never stopped.
    EXPECT_TRUE (titleBefore.endsWith (" *")) << run.output;
    EXPECT_TRUE (titleAtOnce.endsWith (" *")) << "the title said saved before the file was: " << run.output;
    EXPECT_FALSE (titleAfter.endsWith (" *")) << run.output;
    EXPECT_GE (savedAfter, 2 * slowDiskSyncMs - 50) << "saved without its syncs: " << run.output;
    EXPECT_GE (stretchSave, 0.0) << run.output;
    EXPECT_LE (stretchSave, 50.0) << run.output;

    // The setting: saved without a stretch either.
    EXPECT_GE (stretchSetting, 0.0) << run.output;
    EXPECT_LE (stretchSetting, 50.0) << run.output;
    EXPECT_EQ (syncsOnMessageThread, 0) << run.output;

    // Killed while the writer waited on the disk: the file is one of the two saves, whole.
    ASSERT_TRUE (killed) << run.output;
    const auto fader = test::firstAudioFaderIn (readProjectFile (juce::File (project)));
    EXPECT_TRUE (fader == -12.5 || fader == -20.25) << fader << "\n" << juce::File (project).loadFileAsString();

    // The setting on the disk, as the child left it.
    juce::PropertiesFile settings (dataFolders().settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (settings.getBoolValue ("helpBalloons", true), setting == "on") << run.output;
}

} // namespace
