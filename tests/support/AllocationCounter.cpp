/*
 * Counts allocations and releases made by threads that have armed themselves, so a test can
 * measure a stretch of code. Two program-wide totals only ever grow, and a ScopedArm remembers
 * where they stood and reports the difference. A thread-local flag decides whether a call is
 * counted. Both builds replace operator new and delete and send them through allocate and release,
 * while only the normal build also defines the malloc family. The note and raw helpers differ
 * between the builds so that one new expression counts once in either.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

// Every test program that links the test support counts the heap calls of its armed
// threads. Normally the program defines the whole malloc family itself and forwards to
// glibc's own entry points, so a call from anywhere (JUCE, the C++ library, libc's own
// strdup and friends) is seen. A sanitizer build keeps the sanitizer's allocator and
// counts through its allocation hook instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ONDREL_COUNT_THROUGH_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define ONDREL_COUNT_THROUGH_SANITIZER 1
 #endif
#endif

#ifndef ONDREL_COUNT_THROUGH_SANITIZER
 #define ONDREL_COUNT_THROUGH_SANITIZER 0
#endif

#if ONDREL_COUNT_THROUGH_SANITIZER
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
#else
extern "C"
{
// These are declared by hand because the public headers do not offer them. Forwarding to them
// keeps the replacements below from calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
void __libc_free (void*);
}
#endif

namespace ondrel::test
{
namespace
{
// Both totals are constant-initialised, so a malloc call that runs before this file's dynamic
// initialisation already finds them usable.
std::atomic<std::size_t> allocationsCounted { 0 };
std::atomic<std::size_t> releasesCounted { 0 };

// Initial-exec: reading the flag inside malloc must never itself allocate.
thread_local bool armed __attribute__ ((tls_model ("initial-exec"))) = false;

inline void noteAllocation() noexcept
{
    // Relaxed order is enough, because the totals are plain counts and no other data is published
    // through them.
    if (armed)
        allocationsCounted.fetch_add (1, std::memory_order_relaxed);
}

inline void noteRelease (const volatile void* p) noexcept
{
    // Freeing null releases nothing, so it is not counted.
    if (p != nullptr && armed)
        releasesCounted.fetch_add (1, std::memory_order_relaxed);
}

// Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 = 0, but 24 & 23 = 16.
// Zero is excluded separately because it would pass that test.
[[maybe_unused]] bool isPowerOfTwo (std::size_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }

#if ONDREL_COUNT_THROUGH_SANITIZER
void sanitizerMallocHook (const volatile void*, std::size_t) { noteAllocation(); }
void sanitizerFreeHook (const volatile void* p) { noteRelease (p); }

// The constant exists for its initialiser, which installs the hooks during start-up. Heap calls
// made before that are not counted.
[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (sanitizerMallocHook, sanitizerFreeHook) != 0;

// The hook already counts what operator new takes from malloc.
inline void noteNew() noexcept {}
inline void noteDelete (void*) noexcept {}
inline void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
inline void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
}
inline void rawFree (void* p) noexcept { std::free (p); }
#else
// The raw functions below go past the counted malloc and free, so new and delete have to note
// themselves. If they called malloc instead, each new would count twice.
inline void noteNew() noexcept { noteAllocation(); }
inline void noteDelete (void* p) noexcept { noteRelease (p); }
inline void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
inline void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept { return __libc_memalign (alignment, size); }
inline void rawFree (void* p) noexcept { __libc_free (p); }
#endif

void* allocate (std::size_t size)
{
    // Noted once before the loop, so retries after a new-handler call still count as one
    // allocation.
    noteNew();

    for (;;)
    {
        // malloc may answer a zero size with null, which would look like exhausted memory here.
        // Asking for one byte avoids that.
        if (auto* p = rawAllocate (size == 0 ? 1 : size))
            return p;

        // The handler may free some memory, throw, or remove itself, so the request is tried again
        // after it returns. With no handler left, the loop ends in bad_alloc.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t a)
{
    noteNew();
    auto alignment = (std::size_t) a;

    // posix_memalign refuses an alignment smaller than a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8.
    if (alignment < sizeof (void*))
        alignment = sizeof (void*);

    for (;;)
    {
        if (auto* p = rawAllocateAligned (size == 0 ? 1 : size, alignment))
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateNoThrow (std::size_t size) noexcept
{
    // The catch also takes whatever a new-handler throws, since an exception leaving this noexcept
    // function would end the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t a) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

// Plain and aligned blocks can both be given back through free, so one function serves every form
// of delete.
void release (void* p) noexcept
{
    noteDelete (p);
    rawFree (p);
}
} // namespace

// The totals are read before the flag is set, so the differences start at zero for this thread.
// The flag belongs to the thread, so the object has to be destroyed on the thread that created it.
AllocationCounter::ScopedArm::ScopedArm() noexcept
    : start (allocationsCounted.load()), releaseStart (releasesCounted.load())
{
    armed = true;
}

AllocationCounter::ScopedArm::~ScopedArm() noexcept
{
    armed = false;
}

std::size_t AllocationCounter::ScopedArm::allocations() const noexcept
{
    // With a start of 120 and a total of 123 the result is 3. The totals are shared, so calls from
    // other armed threads in that time are included.
    return allocationsCounted.load() - start;
}

std::size_t AllocationCounter::ScopedArm::releases() const noexcept
{
    return releasesCounted.load() - releaseStart;
}

// Changes the flag of the calling thread only, so a worker thread has to call this itself to be
// counted.
void AllocationCounter::setArmedOnThisThread (bool a) noexcept { armed = a; }
std::size_t AllocationCounter::total() noexcept { return allocationsCounted.load(); }
std::size_t AllocationCounter::totalReleases() noexcept { return releasesCounted.load(); }
bool AllocationCounter::seesEveryForm() noexcept { return ! ONDREL_COUNT_THROUGH_SANITIZER; }

} // namespace ondrel::test

//==============================================================================
#if ! ONDREL_COUNT_THROUGH_SANITIZER
extern "C"
{
void* malloc (std::size_t size)
{
    ondrel::test::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ondrel::test::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // glibc frees the block when a non-null pointer is resized to 0, so that case counts as a
    // release. Every other call counts as one allocation, whether or not the block moves, and
    // realloc (nullptr, 0) acts as malloc (0).
    if (size != 0 || p == nullptr)
        ondrel::test::noteAllocation();
    else
        ondrel::test::noteRelease (p);

    return __libc_realloc (p, size);
}

void* reallocarray (void* p, std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;

    // A wrapped product could come out as 0, and realloc would then free the block. On overflow
    // the caller's block stays as it was.
    if (__builtin_mul_overflow (count, size, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }

    // This goes to the realloc above, which does the counting, so nothing is noted here.
    return realloc (p, bytes);
}

void free (void* p)
{
    ondrel::test::noteRelease (p);
    __libc_free (p);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    // Errors are returned and errno is not set. With 8-byte pointers, 4 fails as no multiple of 8
    // and 24 fails as no power of two. A refused request is not counted, and *out is written only
    // on success.
    if (! ondrel::test::isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
        return EINVAL;

    ondrel::test::noteAllocation();
    void* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *out = p;
    return 0;
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    // Unlike posix_memalign, this accepts powers of two below the pointer size and reports errors
    // through errno.
    if (! ondrel::test::isPowerOfTwo (alignment))
    {
        errno = EINVAL;
        return nullptr;
    }

    ondrel::test::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    ondrel::test::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size)
{
    ondrel::test::noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size)
{
    // pvalloc also rounds the size up to whole pages, but it still counts as one call.
    ondrel::test::noteAllocation();
    return __libc_pvalloc (size);
}
}
#endif

//==============================================================================
using ondrel::test::allocate;
using ondrel::test::allocateAligned;
using ondrel::test::allocateAlignedNoThrow;
using ondrel::test::allocateNoThrow;
using ondrel::test::release;

// The forms are replaced as a set, so that a block from any new here meets a delete that returns
// it to the same allocator.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// The size and alignment passed to these forms are ignored, because free needs only the pointer.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
