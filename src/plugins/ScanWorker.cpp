/*
 * Runs the worker's end of plug-in scanning: it receives request blocks, scans the named file and
 * sends back a numbered reply. startProcessWorker checks the pipes, connects and stores the single
 * worker of the process. Requests arrive in handleMessageFromCoordinator; those that yield nothing
 * there go through pendingRequests to handleAsyncUpdate on the message thread. One mutex guards
 * the queue and is held during scans, so two scans never overlap.
 */
#include "plugins/ScanWorker.h"

#include "platform/ChildProcesses.h"
#include "platform/PrivateFiles.h"
#include "plugins/ScanProtocol.h"

namespace ondrel
{
namespace
{
std::unique_ptr<ScanWorker>& processWorker()
{
    static std::unique_ptr<ScanWorker> worker;
    return worker;
}

/** The scanner names its pipes "p" and a hexadecimal number; anything that could lead
    elsewhere (a path, a dot) is refused. */
bool isPipeName (const juce::String& name)
{
    // Without slashes or dots the name cannot leave /tmp when pipesArePrivate builds its paths.
    return name.isNotEmpty() && name.length() <= 64
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
}

/** Waits a little for the scanner's two pipes (the scanner makes them just after it
    starts the worker) and checks that they are this user's alone. */
bool pipesArePrivate (const juce::String& pipeName)
{
    const juce::File in ("/tmp/" + pipeName + "_in"), out ("/tmp/" + pipeName + "_out");
    const auto deadline = juce::Time::getMillisecondCounter() + 200;

    while (! (in.exists() && out.exists()))
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (5);
    }

    return isPrivateFifo (in) && isPrivateFifo (out);
}
} // namespace

ScanWorker::ScanWorker()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

ScanWorker::~ScanWorker()
{
    // juce::AsyncUpdater expects no update to be pending when it is destroyed.
    cancelPendingUpdate();
}

void ScanWorker::handleMessageFromCoordinator (const juce::MemoryBlock& request)
{
    if (request.getSize() == 0)
        return;

    const std::lock_guard<std::mutex> l (lock);
    const auto found = doScan (request);

    // An empty result may mean no plug-in, a refused request or the wrong thread. All three are
    // queued and scanned again on the message thread, which sends the reply even when it is empty.
    if (! found.isEmpty())
    {
        sendResults (found, scanRequestNumber (request));
        return;
    }

    pendingRequests.push_back (request);
    triggerAsyncUpdate();
}

void ScanWorker::handleAsyncUpdate()
{
    for (;;)
    {
        // Taken anew for each request, so the connection thread can add to the queue between two
        // scans.
        const std::lock_guard<std::mutex> l (lock);
        if (pendingRequests.empty())
            return;

        // A reference into the queue, so the entry is removed only after its reply is sent.
        const auto& request = pendingRequests.front();
        sendResults (doScan (request), scanRequestNumber (request));
        pendingRequests.pop_front();
    }
}

void ScanWorker::handleConnectionLost()
{
    if (onConnectionLost)
        onConnectionLost();
    else if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->stopDispatchLoop();
}

juce::OwnedArray<juce::PluginDescription> ScanWorker::doScan (const juce::MemoryBlock& request)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const auto parsed = readScanRequest (request);
    if (! parsed.has_value())
        return found;

    juce::AudioPluginFormat* format = nullptr;
    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName() == parsed->formatName)
            format = candidate;

    if (format == nullptr)
        return found;

    // Exists only to ask the format about its threading needs for this file.
    juce::PluginDescription only;
    only.fileOrIdentifier = parsed->fileOrIdentifier;

    if (juce::MessageManager::existsAndIsCurrentThread() || format->requiresUnblockedMessageThreadDuringCreation (only))
        format->findAllTypesForFile (found, parsed->fileOrIdentifier);

    return found;
}

void ScanWorker::sendResults (const juce::OwnedArray<juce::PluginDescription>& found, juce::uint32 number)
{
    sendMessageToCoordinator (makeScanReply (found, number));
}

bool ScanWorker::startProcessWorker (const juce::String& workerArgument)
{
    const auto prefix = "--" + juce::String (pluginScanWorkerId) + ":";
    const auto pipeName = workerArgument.fromFirstOccurrenceOf (prefix, false, false);

    // The old worker goes first, so a false return leaves none behind.
    processWorker().reset();

    // The order matters: the name is checked before it becomes part of a path, and the pipes
    // before anything connects to them.
    if (! workerArgument.startsWith (prefix) || ! isPipeName (pipeName) || ! pipesArePrivate (pipeName))
        return false;

    // A worker that hangs in a plug-in must not outlive the scanner that started it.
    if (! endWithParentThread())
        return false;

    auto worker = std::make_unique<ScanWorker>();
    if (! worker->initialiseFromCommandLine (prefix + pipeName, pluginScanWorkerId))
        return false;

    // Stored only once connected; a worker that fails to connect is deleted on return.
    processWorker() = std::move (worker);
    return true;
}

void ScanWorker::endProcessWorker()
{
    processWorker().reset();
}

} // namespace ondrel
