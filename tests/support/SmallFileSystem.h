#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::test
{

/**
    A small file system of its own (tmpfs) mounted on a new folder, for tests whose writes
    must fail where they run, as on a full disk or a stick that is too small: fill() takes
    every byte it has, so the next write of any file there fails in the writer's own
    write() with "no space left". The tests run as root in a private mount namespace
    (scripts/test); where mounting is refused, mounted() is false and whyNot() says why,
    for the test to skip with. Unmounted (and its folder removed) when it goes.

    Usage:
        test::SmallFileSystem disk (folder.getChildFile ("stick"));
        if (! disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        ASSERT_TRUE (disk.fill());
*/
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::File& mountPoint, int kilobytes = 256);
    ~SmallFileSystem();

    bool mounted() const noexcept { return isMounted; }
    juce::String whyNot() const { return reason; }
    const juce::File& folder() const noexcept { return point; }

    /** Fills what is left with a file of its own; true when no byte more fits. */
    bool fill();

private:
    juce::File point;
    bool isMounted = false;
    juce::String reason;

    JUCE_DECLARE_NON_COPYABLE (SmallFileSystem)
};

} // namespace ondrel::test
