#pragma once

#include "plugins/Superprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace ondrel
{

//==============================================================================
/**
    The known-plug-in list's scanner: every file is scanned by a worker process (this
    program started with the worker id), so a plug-in that crashes or hangs while it is
    loaded costs only that file, which the list then records as failed.

    Each file gets a worker of its own, which has loaded no other module: a module can
    stay in the worker after its own answer and answer a later request as if it were that
    file. The worker of a file is ended when the next file starts or the scan ends. Each
    request carries a number that its reply must repeat; what a reply describes is kept
    only as far as it can be true of the requested file (addDescriptionsFromReply). Calls
    from several threads take turns. Each file waits for its reply in steps of 50 ms, 601
    of them by default (about 30 s). Runs on the thread of the framework's scan (a pool
    thread in the program); needs no message loop.

    The framework records a failed file in the list's blacklist on the scanning thread,
    without the list's lock, while the message thread may be reading the blacklist (the
    list component paints it, the host writes the list's file). A scanner made with a
    list to blacklist in therefore reports a failed file as scanned with nothing found,
    keeps it, and adds the failed files to that list's blacklist when the scan ends, on
    the message thread (the framework ends its scans there; from another thread the
    blacklisting is posted to it).
*/
class OutOfProcessScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    /** The default number of 50 ms waits for one file's reply. */
    static constexpr int defaultWaits = 601;

    /** The worker is `workerExecutable` (default: this program's own file); a file waits
        at most `maxWaits` steps of 50 ms. With `blacklistAtEnd` (the list this scanner
        serves, which owns it) failed files are blacklisted there when the scan ends. */
    explicit OutOfProcessScanner (juce::File workerExecutable = {}, int maxWaits = defaultWaits,
                                  juce::KnownPluginList* blacklistAtEnd = nullptr);

    ~OutOfProcessScanner() override;

    /** Scans one file in a worker of its own. False (the file failed) when the worker cannot be
        started or reached, crashes, does not answer in time, answers with another
        request's number or breaks the link's framing (true with nothing found,
        the file kept for the blacklist, when there is a list to blacklist in at the end);
        true with no description when the scan's pool job is asked to stop. */
    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

    /** Ends the worker at the end of a scan and blacklists the files that failed. */
    void scanFinished() override;

    /** The failed files kept for the blacklist at the end of the scan. Any thread. */
    juce::StringArray pendingFailedFiles();

    //==============================================================================
    /** The process id of the running worker, 0 when there is none. Any thread. */
    int workerProcessId() const noexcept { return currentWorker.load(); }

    /** How many workers this scanner has started. Any thread. */
    int workersStarted() const noexcept { return started.load(); }

private:
    /** Ends the worker (giving one that is idle graceMs to quit by itself) and drops the link. */
    void dropWorker (int graceMs);

    /** Scans one file in a new worker: true when it answered (or the scan was cancelled),
        false when no usable answer came. */
    bool scanOneFile (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                      const juce::String& fileOrIdentifier);

    const juce::File executable;
    const int maxWaits;
    juce::KnownPluginList* const blacklistList;
    juce::StringArray failedFiles;           // under scanLock
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::mutex scanLock;   // a scan with several pool threads must not share the worker at once
    std::unique_ptr<Superprocess> superprocess;
    juce::uint32 lastRequestNumber = 0;   // under scanLock
    std::atomic<int> currentWorker { 0 };
    std::atomic<int> started { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutOfProcessScanner)
};

} // namespace ondrel
