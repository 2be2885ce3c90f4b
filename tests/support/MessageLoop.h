#pragma once

#include <functional>

namespace ondrel::test
{

/** Runs the JUCE message loop on the calling (message) thread for about `ms` milliseconds. */
void runMessageLoopFor (int ms);

/**
    Runs the message loop until `done` answers true or `timeoutMs` pass; returns
    whether `done` became true. Checks `done` between short slices of the loop.
*/
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);

/**
    Waits until the program's file writer has written everything asked for so far, then
    runs the message loop until the results it posted have been shown; false when that
    takes longer than `timeoutMs`.
*/
bool runMessageLoopUntilWritten (int timeoutMs = 10000);

} // namespace ondrel::test
