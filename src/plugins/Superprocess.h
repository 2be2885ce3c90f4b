#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace ondrel
{

//==============================================================================
/**
    The scanner's side of the link to one scan worker process: it starts the worker,
    sends it requests and hands its replies, which arrive on the link's own thread, to the
    waiting scanner. No message loop is needed: a worker that ends is noticed by its
    process id.

    The worker is this program speaking the framework's coordinator-and-worker protocol
    (juce::ChildProcessWorker) over a named pipe: frames of a magic number, a length and
    the bytes, start, ping and quit messages. The link reads that protocol itself rather
    than through juce::ChildProcessCoordinator, because what arrives is outside input: a
    plug-in loaded into the worker can write to the pipe. A frame's length is checked
    against the reply limit before anything is allocated, a frame that breaks the framing
    ends the link, and a reply counts only when it repeats the number of the request that
    awaits it: one that comes unasked, or with another number, makes the link untrusted,
    so the next file goes to a new worker.

    The worker's pipes are made without group or other access, its output goes nowhere
    (a pipe that nobody reads would block a talkative plug-in), and the worker is always
    ended and collected: ended by force when it does not go by itself.
*/
class Superprocess final
{
public:
    enum class Outcome
    {
        nothingYet = 0,
        reply = 1,            ///< the awaited reply came
        connectionLost = 2,   ///< the worker went, or the link broke (framing, size)
        wrongReply = 3,       ///< a reply with a number that no request of this link had
        staleReply = 4        ///< a reply repeating the number of an earlier request of this link
    };

    Superprocess();

    /** Ends the worker by force if it still runs. */
    ~Superprocess();

    /** Starts the executable as a worker with the worker id and waits for it to connect.
        False when it could not be started. Scanning thread. */
    bool launch (const juce::File& executable);

    /** Whether launch succeeded. */
    bool isLaunched() const noexcept { return launched; }

    /** Sends one request and awaits the reply that repeats `number` (from 1); with 0 no
        reply is awaited. False when there is no connection or sending failed. */
    bool sendRequest (const juce::MemoryBlock& request, juce::uint32 number);

    /** Waits at most 50 ms for the awaited reply, the loss of the link or a reply that
        does not fit. A reply comes with its parsed element (nullptr when it was no valid
        XML). A lost link wins over a wrong reply, that over a stale one, and that over the
        awaited reply; each is reported once. */
    std::pair<Outcome, std::unique_ptr<juce::XmlElement>> waitForReply();

    /** True once the link cannot be trusted with another file: a reply came unasked or
        with another number, the framing broke, or the connection went. */
    bool isOutOfStep();

    /** True once the worker process has ended (it is then collected). */
    bool hasWorkerEnded();

    /** Tells the worker to quit, gives it up to graceMs to go and then ends it by force;
        it is collected either way. Does nothing the second time. */
    void endWorker (int graceMs);

    /** The worker's process id; 0 when none was started. */
    int workerProcessId() const noexcept { return workerPid; }

    /** The pipe's name (the worker's command line carries it); empty before launch. */
    juce::String pipeName() const { return name; }

private:
    bool writeMessage (const void* data, std::size_t size, int timeoutMs);
    void readFrames();
    void sendPings();
    void deliver (const juce::MemoryBlock& message);
    void breakLink();
    void stopThreads();

    juce::NamedPipe pipe;
    juce::ChildProcess child;
    juce::String name;
    std::mutex writeLock;

    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<juce::XmlElement> reply;
    juce::uint32 awaited = 0, firstNumber = 0;
    bool gotReply = false, connectionLost = false, wrongReply = false, staleReply = false;
    bool outOfStep = false, stopping = false;

    std::thread reader, pinger;
    bool launched = false;
    bool ended = false;
    int workerPid = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Superprocess)
};

} // namespace ondrel
