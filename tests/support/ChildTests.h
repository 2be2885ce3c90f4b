#pragma once

// A child process of a test program: the program again, running one test of its own that
// only the child registers (so no run of the program lists or skips it), in the parent's
// home.

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/resource.h>

namespace ondrel::test
{

/** In the child: the parent's home instead of the one this test program made for itself
    (which goes now: a process that dies cleans nothing up), and no core file, whatever
    the machine's settings. */
inline void useParentHome (const juce::String& parentHome)
{
    if (const auto* own = std::getenv ("HOME"); own != nullptr && juce::String (own) != parentHome)
        juce::File (juce::CharPointer_UTF8 (own)).deleteRecursively();

    const juce::File home { parentHome };
    const auto point = [&home] (const char* variable, const char* below)
    {
        ::setenv (variable, (*below != 0 ? home.getChildFile (below) : home).getFullPathName().toRawUTF8(), 1);
    };
    point ("HOME", "");
    point ("XDG_CONFIG_HOME", ".config");
    point ("XDG_DATA_HOME", ".local/share");
    point ("XDG_CACHE_HOME", ".cache");
    point ("XDG_STATE_HOME", ".local/state");
    point ("XDG_RUNTIME_DIR", "run");

    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
}

/** Registers the child's test `suite.name`, only in a process started with `variable`
    set to the parent's home; `body` runs with that home in place. */
inline bool registerChildTest (const char* variable, const char* suite, const char* name, std::function<void()> body)
{
    const auto* parentHome = std::getenv (variable);

    if (parentHome == nullptr)
        return false;

    struct Child final : ::testing::Test
    {
        Child (juce::String home, std::function<void()> run) : parent (std::move (home)), body (std::move (run)) {}

        void TestBody() override
        {
            useParentHome (parent);
            body();
        }

        juce::String parent;
        std::function<void()> body;
    };

    const juce::String parent { juce::CharPointer_UTF8 (parentHome) };
    ::testing::RegisterTest (suite, name, nullptr, nullptr, __FILE__, __LINE__,
                             [parent, body]() -> ::testing::Test* { return new Child (parent, body); });
    return true;
}

} // namespace ondrel::test
