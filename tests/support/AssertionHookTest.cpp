/*
 * Fires JUCE assertions on purpose and catches the resulting failures with the gtest-spi macros,
 * so a test passes only if the installed logger turned its assertion into a failure. This needs
 * AssertionsFailTests as the current logger, in its runningTests phase: in the earlier phase it
 * would merely count the assertion.
 */
#include "AssertionHook.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace ondrel::test;

TEST (AssertionHook, AJuceAssertionFailsTheTestThatHitsIt)
{
    const ScopedQuietAssertions quiet;
    EXPECT_NONFATAL_FAILURE (jassertfalse, "JUCE Assertion failure in AssertionHookTest.cpp");
    EXPECT_NONFATAL_FAILURE (jassert (1 + 1 == 3), "a JUCE assertion is a fault to fix");
}

TEST (AssertionHook, AnAssertionOnAnotherThreadFailsTheTestToo)
{
    const ScopedQuietAssertions quiet;
    // The plain macro intercepts failures of the calling thread only. Joining inside the statement
    // makes the failure arrive while interception is still on.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (std::thread ([] { jassertfalse; }).join(), "JUCE Assertion failure in");
}

TEST (AssertionHook, ALogCaptureCollectsTheLinesAndStillFailsOnAnAssertion)
{
    const ScopedQuietAssertions quiet;
    ScopedLogCapture capture;
    juce::Logger::writeToLog ("one line");
    EXPECT_NONFATAL_FAILURE (jassertfalse, "JUCE Assertion failure in");
    // The assertion line was passed on to the previous logger but not collected.
    EXPECT_EQ (capture.lines, juce::StringArray ("one line"));
}

TEST (AssertionHook, AnAssertInTheProjectsOwnCodeIsCompiledIn)
{
    // JUCE's CMake support defines NDEBUG for its modules; the project's code compiles
    // without it (cmake/OndrelJuce.cmake), so that an assert() there fires.
   #ifdef NDEBUG
    ADD_FAILURE() << "NDEBUG is defined: an assert() in the project's code would never fire";
   #endif
}

TEST (AssertionHook, OnlyTheNamedFrameworkAssertionsAreNotes)
{
    EXPECT_TRUE (isFrameworkOnlyAssertion ("juce_VST3PluginFormat.cpp:3635"));
    EXPECT_TRUE (isFrameworkOnlyAssertion ("juce_linux_Messaging.cpp:165"));
    EXPECT_TRUE (isFrameworkOnlyAssertion ("juce_linux_JackAudio.cpp:549"));
    // The whole string is compared, so a listed file with another line number does not match.
    EXPECT_FALSE (isFrameworkOnlyAssertion ("juce_VST3PluginFormat.cpp:3636"));
    EXPECT_FALSE (isFrameworkOnlyAssertion ("juce_Component.cpp:1327"));
    EXPECT_FALSE (isFrameworkOnlyAssertion (""));
}

} // namespace
