#include "hardware/JackLibrary.h"

#include "LoaderHoldPath.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace
{
using namespace ondrel;

void* endAtOnce (void*)
{
    ::pthread_exit (nullptr);
}

/** In a process of its own (the death test's): one thread holds the dynamic loader's lock
    (it opens a library whose constructor waits) while another thread ends by pthread_exit,
    as libjack's threads end. Exits 0 when the ending thread was gone within 2 s, 3 when it
    was still waiting for the loader. */
[[noreturn]] void endAThreadWhileTheLoaderIsBusy (bool loadJackFirst)
{
    if (loadJackFirst && jackLibrary() == nullptr)
        std::_Exit (4);

    int begun[2] {}, hold[2] {};
    if (::pipe (begun) != 0 || ::pipe (hold) != 0)
        std::_Exit (5);

    ::setenv ("ONDREL_TEST_LOADER_BEGUN_FD", std::to_string (begun[1]).c_str(), 1);
    ::setenv ("ONDREL_TEST_LOADER_HOLD_FD", std::to_string (hold[0]).c_str(), 1);
    std::thread loader ([] { ::dlopen (test::builtPaths::loaderHold, RTLD_NOW | RTLD_LOCAL); });

    char byte = 0;
    if (::read (begun[0], &byte, 1) != 1)
        std::_Exit (6);

    pthread_t ending {};
    if (::pthread_create (&ending, nullptr, &endAtOnce, nullptr) != 0)
        std::_Exit (7);

    timespec due {};
    ::clock_gettime (CLOCK_REALTIME, &due);
    due.tv_sec += 2;
    const bool ended = ::pthread_timedjoin_np (ending, nullptr, &due) == 0;

    (void) ::write (hold[1], &byte, 1);
    loader.join();
    if (! ended)
        ::pthread_join (ending, nullptr);

    std::_Exit (ended ? 0 : 3);
}

// glibc loads its unwinder under the dynamic loader's lock the first time a thread of the
// process ends or is cancelled; a libjack thread cancelled in that moment would leave the
// lock taken for good. Once libjack is loaded, no thread's end waits for that lock.
TEST (JackLibrary, OnceLoadedNoThreadsEndWaitsForTheDynamicLoader)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    int withoutJack = -1;
    EXPECT_EXIT (endAThreadWhileTheLoaderIsBusy (false), [&withoutJack] (int status) { withoutJack = status; return true; }, "");
    // (The second's own process runs the test again up to the second, without the first.)
    if (withoutJack != -1)
    {
        if (WIFEXITED (withoutJack) && WEXITSTATUS (withoutJack) == 0)
            GTEST_SKIP() << "a thread of this test program ended before the test did: the unwinder was loaded already";
        ASSERT_TRUE (WIFEXITED (withoutJack) && WEXITSTATUS (withoutJack) == 3) << "status " << withoutJack;
    }

    EXPECT_EXIT (endAThreadWhileTheLoaderIsBusy (true), ::testing::ExitedWithCode (0), "");
}
} // namespace
