#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace ondrel
{

//==============================================================================
/**
    The scanner's side of the link to one scan worker process: it starts the worker,
    sends it requests and hands its replies, which arrive on the connection's own thread,
    to the waiting scanner. No message loop is needed: a worker that ends is noticed by
    its process id as well as by the framework's lost connection.

    The worker's pipes are made without group or other access, its output goes nowhere
    (a pipe that nobody reads would block a talkative plug-in), and the worker is always
    ended and collected: ended by force when it does not go by itself.
*/
class Superprocess final : public juce::ChildProcessCoordinator
{
public:
    enum class Outcome
    {
        nothingYet = 0,
        reply = 1,
        connectionLost = 2
    };

    Superprocess() = default;

    /** Ends the worker by force if it still runs. */
    ~Superprocess() override;

    /** Starts the executable as a worker with the worker id and waits for it to connect.
        False when it could not be started. Scanning thread. */
    bool launch (const juce::File& executable);

    /** Whether launch succeeded. */
    bool isLaunched() const noexcept { return launched; }

    /** Sends one request; false when there is no connection or sending failed. */
    bool sendRequest (const juce::MemoryBlock& request);

    /** Waits at most 50 ms for a reply or the loss of the connection. A reply comes with
        its parsed element (nullptr when it was no valid XML); a lost connection wins over
        a reply that also came. Both flags are cleared when either is reported. */
    std::pair<Outcome, std::unique_ptr<juce::XmlElement>> waitForReply();

    /** True once the worker process has ended (it is then collected). */
    bool hasWorkerEnded();

    /** Tells the worker to quit, gives it up to graceMs to go and then ends it by force;
        it is collected either way. Does nothing the second time. */
    void endWorker (int graceMs);

    /** The worker's process id; 0 when none was started. */
    int workerProcessId() const noexcept { return workerPid; }

    //==============================================================================
    /** Connection thread: a reply, parsed and stored for the waiting scanner. */
    void handleMessageFromWorker (const juce::MemoryBlock& message) override;

    /** Connection thread (or the message thread): the worker has gone. */
    void handleConnectionLost() override;

private:
    std::mutex lock;
    std::condition_variable replyArrived;
    std::unique_ptr<juce::XmlElement> reply;
    bool connectionLost = false;
    bool gotReply = false;

    bool launched = false;
    bool ended = false;
    int workerPid = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Superprocess)
};

} // namespace ondrel
