#include "plugins/Superprocess.h"

#include "platform/ChildProcesses.h"
#include "platform/PrivateFiles.h"
#include "plugins/ScanProtocol.h"

#include <chrono>

namespace ondrel
{

Superprocess::~Superprocess()
{
    endWorker (0);
}

bool Superprocess::launch (const juce::File& executable)
{
    const auto before = childProcessesOfThisThread();

    {
        // The framework makes the pipes under /tmp with the process's file mode mask.
        const ScopedPrivateFileCreation privateFiles;
        launched = launchWorkerProcess (executable, pluginScanWorkerId, 0, 0);
    }

    // The framework starts the worker on this thread; the new child is the worker.
    for (auto pid : childProcessesOfThisThread())
        if (! before.contains (pid))
            workerPid = pid;

    return launched;
}

bool Superprocess::sendRequest (const juce::MemoryBlock& request)
{
    return launched && ! ended && sendMessageToWorker (request);
}

std::pair<Superprocess::Outcome, std::unique_ptr<juce::XmlElement>> Superprocess::waitForReply()
{
    std::unique_lock<std::mutex> l (lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (50);

    if (! replyArrived.wait_until (l, deadline, [this] { return gotReply || connectionLost; }))
        return { Outcome::nothingYet, nullptr };

    const auto outcome = connectionLost ? Outcome::connectionLost : Outcome::reply;
    gotReply = connectionLost = false;
    return { outcome, std::move (reply) };
}

bool Superprocess::hasWorkerEnded()
{
    return workerPid != 0 && collectChildIfEnded (workerPid);
}

void Superprocess::endWorker (int graceMs)
{
    if (ended)
        return;
    ended = true;

    // Sends the quit message and closes the pipes; the connection's thread has stopped
    // when this returns.
    killWorkerProcess();

    if (workerPid == 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, graceMs);
    while (! collectChildIfEnded (workerPid))
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            killAndCollectChild (workerPid);
            break;
        }
        juce::Thread::sleep (5);
    }
}

void Superprocess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    auto parsed = readScanReply (message);

    const std::lock_guard<std::mutex> l (lock);
    reply = std::move (parsed);
    gotReply = true;
    replyArrived.notify_all();
}

void Superprocess::handleConnectionLost()
{
    const std::lock_guard<std::mutex> l (lock);
    connectionLost = true;
    replyArrived.notify_all();
}

} // namespace ondrel
