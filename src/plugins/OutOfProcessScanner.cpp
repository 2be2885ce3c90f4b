#include "plugins/OutOfProcessScanner.h"

#include "plugins/ScanProtocol.h"

namespace ondrel
{
namespace
{
/** How long an idle worker may take to quit by itself before it is ended by force. */
constexpr int idleWorkerGraceMs = 1000;
} // namespace

OutOfProcessScanner::OutOfProcessScanner (juce::File workerExecutable, int maxWaitsIn)
    : executable (workerExecutable != juce::File() ? workerExecutable
                                                   : juce::File::getSpecialLocation (juce::File::currentExecutableFile)),
      maxWaits (maxWaitsIn)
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
    const std::lock_guard<std::mutex> l (scanLock);
    dropWorker (idleWorkerGraceMs);
}

void OutOfProcessScanner::dropWorker (int graceMs)
{
    if (superprocess != nullptr)
        superprocess->endWorker (graceMs);

    superprocess.reset();
    currentWorker = 0;
}

} // namespace ondrel
