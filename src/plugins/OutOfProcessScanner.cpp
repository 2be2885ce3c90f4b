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

    if (scanOneFile (format, result, fileOrIdentifier))
        return true;

    result.clear();

    if (blacklistList == nullptr)
        return false;

    // The framework would blacklist the file here, on the scanning thread: it is kept for
    // the end of the scan instead.
    failedFiles.addIfNotAlreadyThere (fileOrIdentifier);
    return true;
}

bool OutOfProcessScanner::scanOneFile (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                       const juce::String& fileOrIdentifier)
{
    // A worker that has loaded a module is never given another file: the module can stay
    // in the process after its own answer, read the next request and answer it as if it
    // were that file. The worker of the previous file is ended before the new one starts,
    // so it cannot reach the new link either.
    dropWorker (0);

    superprocess = std::make_unique<Superprocess>();
    superprocess->launch (executable);
    currentWorker = superprocess->workerProcessId();
    ++started;

    if (++lastRequestNumber == 0)
        lastRequestNumber = 1;

    const auto number = lastRequestNumber;

    if (! superprocess->sendRequest (makeScanRequest (format.getName(), fileOrIdentifier, number), number))
    {
        dropWorker (0);
        return false;
    }

    for (int i = 0;; ++i)
    {
        // A cancelled scan: nothing found, nothing failed. The worker still owes the
        // answer for this file, so it goes too.
        if (shouldExit())
        {
            dropWorker (0);
            return true;
        }

        if (i >= maxWaits)
        {
            dropWorker (0);
            return false;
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
                    return false;
                }
                continue;

            case Superprocess::Outcome::reply:
                // The worker stays until the next file or the end of the scan, which
                // end it; nothing it says after this answer is read.
                addDescriptionsFromReply (reply.get(), fileOrIdentifier, result);
                return true;

            case Superprocess::Outcome::connectionLost:
            case Superprocess::Outcome::wrongReply:
            case Superprocess::Outcome::staleReply:
                break;
        }

        dropWorker (0);
        return false;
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
