#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace ondrel::test
{
namespace
{
std::atomic<std::size_t> counted { 0 };
thread_local bool armed = false;

void* allocate (std::size_t size)
{
    if (armed)
        counted.fetch_add (1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    if (auto* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::size_t alignment)
{
    if (armed)
        counted.fetch_add (1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign (&p, alignment < sizeof (void*) ? sizeof (void*) : alignment, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

AllocationCounter::ScopedArm::ScopedArm() noexcept : start (counted.load())
{
    armed = true;
}

AllocationCounter::ScopedArm::~ScopedArm() noexcept
{
    armed = false;
}

std::size_t AllocationCounter::ScopedArm::allocations() const noexcept
{
    return counted.load() - start;
}

void AllocationCounter::setArmedOnThisThread (bool a) noexcept { armed = a; }
std::size_t AllocationCounter::total() noexcept { return counted.load(); }

} // namespace ondrel::test

void* operator new (std::size_t size) { return ondrel::test::allocate (size); }
void* operator new[] (std::size_t size) { return ondrel::test::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return ondrel::test::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return ondrel::test::allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return ondrel::test::allocateAligned (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return ondrel::test::allocateAligned (size, (std::size_t) a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
