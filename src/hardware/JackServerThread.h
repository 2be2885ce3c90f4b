#pragma once

#include <functional>
#include <future>

namespace ondrel
{

//==============================================================================
/**
    The one thread on which the program's JACK devices talk to the server ("Ondrel JACK
    server"): opening, closing and every call that waits for the server's answer. libjack
    may wait there as long as a server keeps it waiting (a stopped server, one that is
    starting), so a thread that must not be held up (the message thread) posts the job and
    waits for it a bounded time (endsWithin), and a job it no longer waits for goes on there
    alone: whatever such a job and the server's callbacks touch must outlive the object
    that posted it.

    Jobs run one at a time, in the order posted. The thread is made once and never ended,
    so that a call libjack holds up never holds up the program's exit. Any thread.
*/
class JackServerThread
{
public:
    /** Runs the job there, after those before it; the future is ready once it ended. */
    static std::future<void> post (std::function<void()> job);

    /** False while a job has been under way for a while (a server that does not answer):
        a new one would only wait behind it. */
    static bool answering();

    /** Waits at most ms for a job's end; true when it ended. */
    static bool endsWithin (std::future<void>& done, int ms);

    /** How long a job may run before the thread counts as not answering. */
    static constexpr int stuckMs = 250;
};

} // namespace ondrel
