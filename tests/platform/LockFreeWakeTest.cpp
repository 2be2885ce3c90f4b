#include "platform/LockFreeWake.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>

namespace
{
using namespace ondrel;

TEST (LockFreeWake, WakesAreKeptUntilAWaitTakesThemAll)
{
    LockFreeWake wake;
    EXPECT_FALSE (wake.wait (0)) << "woken with nothing given";
    EXPECT_FALSE (wake.wait (30));

    wake.signal();
    wake.signal();
    wake.signal();
    EXPECT_TRUE (wake.wait (0)) << "a wake given before the wait was lost";
    EXPECT_FALSE (wake.wait (0)) << "one wait did not take every wake given before it";

    std::thread giver ([&wake] { std::this_thread::sleep_for (std::chrono::milliseconds (50)); wake.signal(); });
    EXPECT_TRUE (wake.wait (-1));
    giver.join();
}

void* giveForever (void* wake)
{
    ::pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    for (;;)
        static_cast<LockFreeWake*> (wake)->signal();
}

// A giver ended at any instruction (libjack cancels its threads asynchronously) leaves
// the wake working: nothing it took stays taken.
TEST (LockFreeWake, AGiverCancelledAnywhereLeavesItWorking)
{
    LockFreeWake wake;
    std::mt19937 random (7);

    for (int round = 0; round < 200; ++round)
    {
        pthread_t giver {};
        ASSERT_EQ (::pthread_create (&giver, nullptr, &giveForever, &wake), 0);
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
        ::pthread_cancel (giver);
        ::pthread_join (giver, nullptr);
    }

    // Checked on a thread of its own, so that a wake left locked fails the test instead of
    // holding it (a stuck checker never returns to touch what it was given).
    struct Check
    {
        LockFreeWake* wake;
        std::atomic<int> stage { 0 };
    } check { &wake };

    pthread_t checker {};
    ASSERT_EQ (::pthread_create (&checker, nullptr, [] (void* c) -> void*
    {
        auto& state = *static_cast<Check*> (c);
        state.wake->wait (0);
        state.stage = 1;
        state.wake->signal();
        state.stage = state.wake->wait (2000) ? 2 : 3;
        return nullptr;
    }, &check), 0);

    timespec due {};
    ::clock_gettime (CLOCK_REALTIME, &due);
    due.tv_sec += 5;
    const bool done = ::pthread_timedjoin_np (checker, nullptr, &due) == 0;
    if (! done)
        ::pthread_detach (checker);

    ASSERT_TRUE (done) << "the wake was left taken (stage " << check.stage.load() << ")";
    EXPECT_EQ (check.stage.load(), 2);
}
} // namespace
