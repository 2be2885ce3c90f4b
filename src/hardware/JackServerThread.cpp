/*
 * Runs posted jobs in order on one detached thread, created on first use. post() wraps a job and
 * queues it under the mutex, run() takes jobs from the front and marks when each began, and
 * answering() judges from that mark whether the current one has taken too long.
 */
#include "hardware/JackServerThread.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ondrel
{
namespace
{
class ServerThread
{
public:
    static ServerThread& get()
    {
        // The object is never deleted: the detached thread uses its mutex and queue as long as the
        // process lives, even during static destruction.
        static auto* const thread = new ServerThread();
        return *thread;
    }

    std::future<void> post (std::function<void()> job)
    {
        // An exception thrown by the job is kept in the future, so it does not end the thread.
        std::packaged_task<void()> task (std::move (job));
        auto done = task.get_future();

        {
            const std::lock_guard<std::mutex> hold (lock);
            jobs.push_back (std::move (task));
        }

        wake.notify_one();
        return done;
    }

    bool answering() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        // An idle thread counts as answering; a job begun 100 ms ago still does, one begun 300 ms
        // ago does not.
        return ! running
               || std::chrono::steady_clock::now() - since < std::chrono::milliseconds (JackServerThread::stuckMs);
    }

private:
    ServerThread()
    {
        std::thread ([this] { run(); }).detach();
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("Ondrel JACK server");

        for (;;)
        {
            std::packaged_task<void()> task;

            {
                std::unique_lock<std::mutex> hold (lock);
                wake.wait (hold, [this] { return ! jobs.empty(); });
                task = std::move (jobs.front());
                jobs.pop_front();
                running = true;
                since = std::chrono::steady_clock::now();
            }

            // Run without the mutex, so that post() and answering() need not wait for the job.
            task();

            const std::lock_guard<std::mutex> hold (lock);
            running = false;
        }
    }

    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> jobs;
    bool running = false;
    std::chrono::steady_clock::time_point since;
};
} // namespace

std::future<void> JackServerThread::post (std::function<void()> job)
{
    return ServerThread::get().post (std::move (job));
}

bool JackServerThread::answering()
{
    return ServerThread::get().answering();
}

bool JackServerThread::endsWithin (std::future<void>& done, int ms)
{
    return done.wait_for (std::chrono::milliseconds (ms)) == std::future_status::ready;
}

} // namespace ondrel
