#include "plugins/OutOfProcessScanner.h"

#include "plugins/ScanProtocol.h"

namespace ondrel
{
namespace
{
/** How long an idle worker may take to quit by itself before it is ended by force. */
constexpr int idleWorkerGraceMs = 1000;
} // namespace

OutOfProcessScanner::OutOfProcessScanner (juce::File workerExecutable, int maxWaitsIn, juce::KnownPluginList* blacklistAtEnd)
    : executable (workerExecutable != juce::File() ? workerExecutable
                                                   : juce::File::getSpecialLocation (juce::File::currentExecutableFile)),
      maxWaits (maxWaitsIn),
      blacklistList (blacklistAtEnd)
{
}

OutOfProcessScanner::~OutOfProcessScanner()
{
    const std::lock_guard<std::mutex> l (scanLock);
    dropWorker (idleWorkerGraceMs);
}

bool OutOfProcessScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                              juce::OwnedArray<juce::PluginDescription>& result,
                                              const juce::String& fileOrIdentifier)
{
    const std::lock_guard<std::mutex> l (scanLock);

    // A reply that a plug-in wrote for an earlier file can reach the worker's link after
    // that file's own reply and before this file's: it costs this file nothing but a new
    // worker. Only once, so a worker that keeps doing it fails the file.
    auto outcome = scanOneFile (format, result, fileOrIdentifier);

    if (outcome == FileOutcome::again)
    {
        result.clear();
        outcome = scanOneFile (format, result, fileOrIdentifier);
    }

    if (outcome == FileOutcome::scanned)
        return true;

    result.clear();

    if (blacklistList == nullptr)
        return false;

    // The framework would blacklist the file here, on the scanning thread: it is kept for
    // the end of the scan instead.
    failedFiles.addIfNotAlreadyThere (fileOrIdentifier);
    return true;
}

OutOfProcessScanner::FileOutcome OutOfProcessScanner::scanOneFile (juce::AudioPluginFormat& format,
                                                                   juce::OwnedArray<juce::PluginDescription>& result,
                                                                   const juce::String& fileOrIdentifier)
{
    // A worker that went away while it waited for this file (a plug-in's own thread may
    // have ended it), or that said something nobody asked for, is replaced, rather than
    // costing this file.
    if (superprocess != nullptr && (superprocess->hasWorkerEnded() || superprocess->isOutOfStep()))
        dropWorker (0);

    if (superprocess == nullptr)
    {
        superprocess = std::make_unique<Superprocess>();
        superprocess->launch (executable);
        currentWorker = superprocess->workerProcessId();
        ++started;
    }

    if (++lastRequestNumber == 0)
        lastRequestNumber = 1;

    const auto number = lastRequestNumber;

    if (! superprocess->sendRequest (makeScanRequest (format.getName(), fileOrIdentifier, number), number))
    {
        dropWorker (0);
        return FileOutcome::failed;
    }

    for (int i = 0;; ++i)
    {
        // A cancelled scan: nothing found, nothing failed. The worker still owes the
        // answer for this file, so it goes too, before a later file could be given it.
        if (shouldExit())
        {
            dropWorker (0);
            return FileOutcome::scanned;
        }

        if (i >= maxWaits)
        {
            dropWorker (0);
            return FileOutcome::failed;
        }

        auto [outcome, reply] = superprocess->waitForReply();

        switch (outcome)
        {
            case Superprocess::Outcome::nothingYet:
                // A worker that died is noticed here at once, without waiting for the
                // framework's ping, whose report needs a message loop.
                if (superprocess->hasWorkerEnded())
                {
                    dropWorker (0);
                    return FileOutcome::failed;
                }
                continue;

            case Superprocess::Outcome::reply:
                addDescriptionsFromReply (reply.get(), fileOrIdentifier, result);
                return FileOutcome::scanned;

            case Superprocess::Outcome::staleReply:
                dropWorker (0);
                return FileOutcome::again;

            case Superprocess::Outcome::connectionLost:
            case Superprocess::Outcome::wrongReply:
                break;
        }

        dropWorker (0);
        return FileOutcome::failed;
    }
}

void OutOfProcessScanner::scanFinished()
{
    juce::StringArray failed;
    {
        const std::lock_guard<std::mutex> l (scanLock);
        dropWorker (idleWorkerGraceMs);
        failed.swapWith (failedFiles);
    }

    if (blacklistList == nullptr || failed.isEmpty())
        return;

    auto* list = blacklistList;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        for (const auto& file : failed)
            list->addToBlacklist (file);

        return;
    }

    // The list owns this scanner: the posted blacklisting does nothing once both are gone.
    juce::MessageManager::callAsync ([list, failed, weakAlive = std::weak_ptr<bool> (alive)]
    {
        if (weakAlive.lock() == nullptr)
            return;

        for (const auto& file : failed)
            list->addToBlacklist (file);
    });
}

juce::StringArray OutOfProcessScanner::pendingFailedFiles()
{
    const std::lock_guard<std::mutex> l (scanLock);
    return failedFiles;
}

void OutOfProcessScanner::dropWorker (int graceMs)
{
    if (superprocess != nullptr)
        superprocess->endWorker (graceMs);

    superprocess.reset();
    currentWorker = 0;
}

} // namespace ondrel
