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

    if (blacklistList == nullptr)
        return false;

    // The framework would blacklist the file here, on the scanning thread: it is kept for
    // the end of the scan instead.
    failedFiles.addIfNotAlreadyThere (fileOrIdentifier);
    result.clear();
    return true;
}

bool OutOfProcessScanner::scanOneFile (juce::AudioPluginFormat& format,
                                       juce::OwnedArray<juce::PluginDescription>& result,
                                       const juce::String& fileOrIdentifier)
{
    // A worker that went away while it waited for this file (a plug-in's own thread may
    // have ended it) is replaced, rather than costing this file.
    if (superprocess != nullptr && superprocess->hasWorkerEnded())
        dropWorker (0);

    if (superprocess == nullptr)
    {
        superprocess = std::make_unique<Superprocess>();
        superprocess->launch (executable);
        currentWorker = superprocess->workerProcessId();
        ++started;
    }

    if (! superprocess->sendRequest (makeScanRequest (format.getName(), fileOrIdentifier)))
    {
        dropWorker (0);
        return false;
    }

    for (int i = 0;; ++i)
    {
        // A cancelled scan: nothing found, nothing failed. The worker still owes the
        // answer for this file, so it goes too, before a later file could be given it.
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

        if (outcome == Superprocess::Outcome::nothingYet)
        {
            // A worker that died is noticed here at once, without waiting for the
            // framework's ping, whose report needs a message loop.
            if (superprocess->hasWorkerEnded())
            {
                dropWorker (0);
                return false;
            }
            continue;
        }

        addDescriptionsFromReply (reply.get(), result);

        if (outcome == Superprocess::Outcome::reply)
            return true;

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
