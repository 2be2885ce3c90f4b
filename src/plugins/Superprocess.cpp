#include "plugins/Superprocess.h"

#include "platform/ChildProcesses.h"
#include "platform/PrivateFiles.h"
#include "plugins/ScanProtocol.h"

#include <chrono>
#include <cstring>

namespace ondrel
{
namespace
{
// The framework's coordinator-and-worker protocol, as juce::ChildProcessWorker speaks it:
// each frame is this magic number and the payload's length (32-bit, little-endian), then
// the payload; three 8-byte payloads are the protocol's own messages.
constexpr juce::uint32 frameMagic = 0x712baf04;
constexpr const char* startMessage = "__ipc_st";
constexpr const char* quitMessage = "__ipc_k_";
constexpr const char* pingMessage = "__ipc_p_";
constexpr std::size_t protocolMessageSize = 8;

/** The worker must hear from the link at least every few seconds, or it quits. */
constexpr auto pingInterval = std::chrono::milliseconds (1000);

/** How long the worker may take to start and open its end of the pipe. */
constexpr int connectTimeoutMs = 10000;
constexpr int sendTimeoutMs = 5000;

juce::String newPipeName()
{
    juce::Random random;
    random.setSeedRandomly();
    return "p" + juce::String::toHexString (random.nextInt64());
}
} // namespace

Superprocess::Superprocess() = default;

Superprocess::~Superprocess()
{
    endWorker (0);
}

bool Superprocess::launch (const juce::File& executable)
{
    const auto before = childProcessesOfThisThread();
    bool started = false;

    {
        // The pipes are made under /tmp with the process's file mode mask.
        const ScopedPrivateFileCreation privateFiles;
        bool created = false;

        for (int attempt = 0; attempt < 8 && ! created; ++attempt)
        {
            name = newPipeName();
            created = pipe.createNewPipe (name, true);
        }

        if (! created)
            return false;

        started = child.start (juce::StringArray { executable.getFullPathName(),
                                                   "--" + juce::String (pluginScanWorkerId) + ":" + name },
                               0);
    }

    // The child was started on this thread; the new one is the worker.
    for (auto pid : childProcessesOfThisThread())
        if (! before.contains (pid))
            workerPid = pid;

    if (! started)
        return false;

    // The first write waits for the worker to open its end; a worker that ends first
    // is not waited for.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;

    while (! writeMessage (startMessage, protocolMessageSize, 100))
        if (hasWorkerEnded() || juce::Time::getMillisecondCounter() >= deadline)
            return false;

    launched = true;
    reader = std::thread ([this] { readFrames(); });
    pinger = std::thread ([this] { sendPings(); });
    return true;
}

bool Superprocess::sendRequest (const juce::MemoryBlock& request, juce::uint32 number)
{
    if (! launched || ended)
        return false;

    {
        const std::lock_guard<std::mutex> l (lock);
        awaited = number;

        if (firstNumber == 0)
            firstNumber = number;

        gotReply = wrongReply = staleReply = false;
        reply.reset();
    }

    return writeMessage (request.getData(), request.getSize(), sendTimeoutMs);
}

std::pair<Superprocess::Outcome, std::unique_ptr<juce::XmlElement>> Superprocess::waitForReply()
{
    std::unique_lock<std::mutex> l (lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (50);

    if (! changed.wait_until (l, deadline, [this] { return gotReply || connectionLost || wrongReply || staleReply; }))
        return { Outcome::nothingYet, nullptr };

    const auto outcome = connectionLost ? Outcome::connectionLost
                         : wrongReply   ? Outcome::wrongReply
                         : staleReply   ? Outcome::staleReply
                                        : Outcome::reply;
    gotReply = connectionLost = wrongReply = staleReply = false;
    auto element = std::move (reply);
    return { outcome, outcome == Outcome::reply ? std::move (element) : nullptr };
}

bool Superprocess::isOutOfStep()
{
    const std::lock_guard<std::mutex> l (lock);
    return outOfStep;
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

    if (launched)
        writeMessage (quitMessage, protocolMessageSize, 200);

    stopThreads();
    pipe.close();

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

//==============================================================================
bool Superprocess::writeMessage (const void* data, std::size_t size, int timeoutMs)
{
    juce::MemoryBlock frame (8 + size);
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (frameMagic),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) size) };
    frame.copyFrom (header, 0, sizeof (header));

    if (size > 0)
        frame.copyFrom (data, sizeof (header), size);

    const std::lock_guard<std::mutex> l (writeLock);
    const auto written = pipe.write (frame.getData(), (int) frame.getSize(), timeoutMs);

    // A frame written in part leaves the worker's reader out of step.
    if (written > 0 && written != (int) frame.getSize())
        breakLink();

    return written == (int) frame.getSize();
}

void Superprocess::readFrames()
{
    for (;;)
    {
        juce::uint32 header[2] = {};

        // Blocks until bytes come or the pipe is closed.
        if (pipe.read (header, (int) sizeof (header), -1) != (int) sizeof (header)
            || juce::ByteOrder::swapIfBigEndian (header[0]) != frameMagic)
            break;

        const auto size = (std::size_t) juce::ByteOrder::swapIfBigEndian (header[1]);

        // Checked before anything is allocated: the worker may announce any length.
        if (size > maxScanReplyBytes)
            break;

        juce::MemoryBlock message (size);

        if (size > 0 && pipe.read (message.getData(), (int) size, -1) != (int) size)
            break;

        deliver (message);
    }

    breakLink();
}

void Superprocess::sendPings()
{
    std::unique_lock<std::mutex> l (lock);

    while (! stopping)
    {
        if (changed.wait_for (l, pingInterval, [this] { return stopping; }))
            break;

        l.unlock();
        const bool sent = writeMessage (pingMessage, protocolMessageSize, 1000);
        l.lock();

        // A worker that is gone no longer takes pings: its end of the pipe is closed.
        if (! sent && ! stopping)
        {
            connectionLost = outOfStep = true;
            changed.notify_all();
        }
    }
}

void Superprocess::deliver (const juce::MemoryBlock& message)
{
    if (message.getSize() == protocolMessageSize && message.matches (pingMessage, protocolMessageSize))
        return;

    const auto number = scanReplyNumber (message);

    {
        const std::lock_guard<std::mutex> l (lock);

        if (awaited == 0)
        {
            // Nobody asked: whatever this worker says from now on cannot be matched to a file.
            outOfStep = true;
            return;
        }

        if (number != awaited)
        {
            if (number != 0 && firstNumber != 0 && number >= firstNumber && number < awaited)
                staleReply = true;
            else
                wrongReply = true;

            outOfStep = true;
            awaited = 0;
            changed.notify_all();
            return;
        }

        awaited = 0;
    }

    auto parsed = readScanReply (message);

    const std::lock_guard<std::mutex> l (lock);
    reply = std::move (parsed);
    gotReply = true;
    changed.notify_all();
}

void Superprocess::breakLink()
{
    const std::lock_guard<std::mutex> l (lock);

    if (stopping)
        return;

    connectionLost = outOfStep = true;
    changed.notify_all();
}

void Superprocess::stopThreads()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
        changed.notify_all();
    }

    if (pinger.joinable())
        pinger.join();

    // Closing the pipe ends the reader's wait for bytes.
    pipe.close();

    if (reader.joinable())
        reader.join();
}

} // namespace ondrel
