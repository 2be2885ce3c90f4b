/*
 * Runs a table of heap calls against the allocation counter, first with the thread armed and then
 * disarmed, and checks that the counts move only in the first case. The running totals carry over
 * from test to test, so each check compares a difference and not an absolute value. Separate tests
 * cover the null and zero cases of realloc and free, and arming on a second thread. That last test
 * picks entries of the table by index, so reordering the table changes what it runs.
 */
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace ondrel::test
{
namespace
{

// Keeps the compiler from pairing up and removing an allocation and its free.
void* volatile sink = nullptr;

void keep (void* p) { sink = p; }

struct Form
{
    const char* name;
    void (*run)();   // allocates once and frees once
};

// Each entry must reach the heap exactly once. The string holds 100 characters because a short one
// would stay inside the object, and make_shared puts the empty vector and its control block into
// one allocation. The alignas types exceed the default alignment of new, which selects the aligned
// operators.
const Form forms[] = {
    { "malloc", [] { void* p = std::malloc (24); keep (p); std::free (p); } },
    { "calloc", [] { void* p = std::calloc (3, 8); keep (p); std::free (p); } },
    { "realloc of null", [] { void* p = std::realloc (nullptr, 40); keep (p); std::free (p); } },
    { "reallocarray", [] { void* p = reallocarray (nullptr, 5, 8); keep (p); std::free (p); } },
    { "posix_memalign", [] { void* p = nullptr; EXPECT_EQ (posix_memalign (&p, 64, 100), 0); keep (p); std::free (p); } },
    { "aligned_alloc", [] { void* p = aligned_alloc (64, 128); keep (p); std::free (p); } },
    { "memalign", [] { void* p = memalign (32, 100); keep (p); std::free (p); } },
    { "valloc", [] { void* p = valloc (100); keep (p); std::free (p); } },
    { "strdup", [] { char* p = strdup ("a line of text"); keep (p); std::free (p); } },
    { "new", [] { auto* p = new int (3); keep (p); delete p; } },
    { "new[]", [] { auto* p = new int[7]; keep (p); delete[] p; } },
    { "new nothrow", [] { auto* p = new (std::nothrow) int (3); keep (p); delete p; } },
    { "new[] nothrow", [] { auto* p = new (std::nothrow) int[7]; keep (p); delete[] p; } },
    { "aligned new", [] { struct alignas (64) Wide { float v[16]; }; auto* p = new Wide(); keep (p); delete p; } },
    { "aligned new[]", [] { struct alignas (64) Wide { float v[16]; }; auto* p = new Wide[3]; keep (p); delete[] p; } },
    { "aligned new nothrow", [] { struct alignas (128) Wide { float v[32]; }; auto* p = new (std::nothrow) Wide(); keep (p); delete p; } },
    { "std::string", [] { std::string s (100, 'x'); keep (s.data()); } },
    { "std::vector", [] { std::vector<double> v (50); keep (v.data()); } },
    { "make_shared", [] { auto p = std::make_shared<std::vector<int>> (); keep (p.get()); } },
};

TEST (AllocationCounter, EveryAllocatorFormIsCountedOnAnArmedThreadOnly)
{
    if (! AllocationCounter::seesEveryForm())
        GTEST_SKIP() << "a sanitizer's allocation hook counts in this build";

    for (const auto& form : forms)
    {
        {
            // The inner block ends the arm before the totals below are read. A failed expectation
            // builds its message while still armed, so the counts read after it can be off too.
            AllocationCounter::ScopedArm arm;
            form.run();
            EXPECT_EQ (arm.allocations(), 1u) << form.name;
            EXPECT_EQ (arm.releases(), 1u) << form.name;
        }

        const auto before = AllocationCounter::total();
        const auto releasesBefore = AllocationCounter::totalReleases();
        form.run();
        EXPECT_EQ (AllocationCounter::total(), before) << form.name << " counted while disarmed";
        EXPECT_EQ (AllocationCounter::totalReleases(), releasesBefore) << form.name << " counted while disarmed";
    }
}

TEST (AllocationCounter, ReallocThatGrowsCountsAndFreeOfNullDoesNot)
{
    // A sanitizer's hook counts a free for realloc as well, which would break the release count of
    // 0 below.
    if (! AllocationCounter::seesEveryForm())
        GTEST_SKIP() << "a sanitizer's allocation hook counts in this build";

    // Allocated before arming, so the growing realloc is the only allocation counted.
    void* p = std::malloc (8);
    keep (p);

    AllocationCounter::ScopedArm arm;
    p = std::realloc (p, 100000);
    keep (p);
    EXPECT_EQ (arm.allocations(), 1u);
    std::free (nullptr);
    EXPECT_EQ (arm.releases(), 0u);
    // Allocations stay at 1 and releases go from 0 to 1. The C library returns null here, so the
    // last free has nothing to release.
    p = std::realloc (p, 0);   // frees
    keep (p);
    EXPECT_EQ (arm.allocations(), 1u);
    EXPECT_EQ (arm.releases(), 1u);
    std::free (p);
}

TEST (AllocationCounter, ArmingBelongsToTheThreadThatArms)
{
    std::size_t unarmed = 0, armedOnThread = 0, afterDisarm = 0;

    std::thread other ([&]
    {
        // The total spans all armed threads, so these differences hold only while no other thread
        // is armed.
        auto start = AllocationCounter::total();
        forms[0].run();
        unarmed = AllocationCounter::total() - start;

        AllocationCounter::setArmedOnThisThread (true);
        start = AllocationCounter::total();
        forms[1].run();
        // Entry 9 is plain new; with calloc from entry 1 that makes the expected 2.
        forms[9].run();
        armedOnThread = AllocationCounter::total() - start;
        AllocationCounter::setArmedOnThisThread (false);

        start = AllocationCounter::total();
        forms[2].run();
        afterDisarm = AllocationCounter::total() - start;
    });
    // The join orders the thread's writes to the three results before the reads below.
    other.join();

    EXPECT_EQ (unarmed, 0u);
    EXPECT_EQ (armedOnThread, 2u);
    EXPECT_EQ (afterDisarm, 0u);
}

} // namespace
} // namespace ondrel::test
