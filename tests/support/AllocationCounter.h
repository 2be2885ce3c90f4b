#pragma once

#include <cstddef>

namespace ondrel::test
{

/**
    Counts heap calls made on threads that armed the counter: every operator new and
    delete form and the whole malloc family (malloc, calloc, realloc, reallocarray,
    posix_memalign, aligned_alloc, memalign, valloc, pvalloc, free), whoever calls them.
    Linking a test that uses it replaces the global operator new and delete of that
    test program and its malloc family, forwarded to the C library's allocator. Under a
    sanitizer the sanitizer's allocator stays and its allocation hook counts, which
    sees less (realloc counts a free too, some aligned forms go unseen): seesEveryForm()
    tells which.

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

        /** Allocations counted on armed threads since this arm began. */
        std::size_t allocations() const noexcept;
        /** Frees of a non-null pointer counted on armed threads since this arm began. */
        std::size_t releases() const noexcept;

    private:
        std::size_t start, releaseStart;
    };

    /** Arms or disarms counting on the calling thread (for callbacks on other threads). */
    static void setArmedOnThisThread (bool armed) noexcept;

    /** All allocations counted on armed threads since the program started. */
    static std::size_t total() noexcept;
    /** All frees counted on armed threads since the program started. */
    static std::size_t totalReleases() noexcept;

    /** False in a sanitizer build, where the counts come from the sanitizer's hook. */
    static bool seesEveryForm() noexcept;
};

} // namespace ondrel::test
