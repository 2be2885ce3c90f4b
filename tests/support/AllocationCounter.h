#pragma once

#include <cstddef>

namespace ondrel::test
{

/**
    Counts heap allocations (operator new and malloc-family calls through new) made on
    threads that armed the counter. Linking a test that uses it replaces the global
    operator new of that test program.

    Usage, on the thread that runs the audio callback:
        AllocationCounter::ScopedArm arm;
        ... run blocks ...
        EXPECT_EQ (arm.allocations(), 0u);
*/
struct AllocationCounter
{
    /** Counting for the calling thread while alive. */
    class ScopedArm
    {
    public:
        ScopedArm() noexcept;
        ~ScopedArm() noexcept;
        std::size_t allocations() const noexcept;

    private:
        std::size_t start;
    };

    /** Arms or disarms counting on the calling thread (for callbacks on other threads). */
    static void setArmedOnThisThread (bool armed) noexcept;

    /** All allocations counted on armed threads since the program started. */
    static std::size_t total() noexcept;
};

} // namespace ondrel::test
