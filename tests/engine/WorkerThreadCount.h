#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ondrel::test
{

/** The number of worker-pool helper threads in this process (-1 where it cannot be told). */
inline int countWorkerThreads()
{
   #if defined(__linux__)
    // Linux shows a short name for each helper.
    int count = 0;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (entry.path() / "comm");
        std::string name;

        if (std::getline (comm, name) && name.rfind ("OndrelWorker", 0) == 0)
            ++count;
    }

    return count;
   #else
    return -1;
   #endif
}

/** The same once it has settled at the expected number (for a second at most): names
    appear, and finished threads vanish, a moment after the calls return. */
inline int countWorkerThreadsSettled (int expected)
{
    int count = -1;

    for (int tries = 0; tries < 200; ++tries)
    {
        if ((count = countWorkerThreads()) == expected)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return count;
}

} // namespace ondrel::test
