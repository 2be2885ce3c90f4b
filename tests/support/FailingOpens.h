#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::test
{

/**
    While it lives, opens of one path fail as a system short of descriptors or with a
    disk that did not answer makes them fail: the first `opensFirst` opens of the path go
    through, the next `failures` fail with `error`, and the rest go through again. Every
    open() of the test program is seen, the framework's file streams and the program's
    own doors alike: linking a test that uses it gives the program an open() of its own,
    forwarded to the system call. One at a time; any thread.

    Usage:
        const test::FailingOpens once (file, EIO, 1, 1);   // the second open fails
        ... open the file ...
        EXPECT_EQ (once.failed(), 1);
*/
class FailingOpens
{
public:
    FailingOpens (const juce::File& file, int error, int opensFirst, int failures);
    ~FailingOpens();

    /** Opens of the path seen so far, failed ones included. */
    int opens() const noexcept;
    /** Opens of the path made to fail so far. */
    int failed() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (FailingOpens)
};

} // namespace ondrel::test
