#include "AssertionHook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace ondrel::test
{

namespace
{
const juce::String assertionPrefix ("JUCE Assertion failure in ");
std::atomic<int> quietScopes { 0 };

/** The framework's assertions that no host (of plug-ins, of a JACK device) can keep from firing. */
const char* const frameworkOnlyAssertions[] = {
    // A JUCE 7 VST3 plug-in on Linux whose editor has not been opened runs its own message
    // thread and asks the host from there to restart it (a new latency, say); the host
    // carries the restart out on its message thread and says so with this assertion.
    "juce_VST3PluginFormat.cpp:3635",
    // The host's run loop for plug-in editors calls a descriptor's callback in the same pass
    // in which the closing editor unregistered it, which leaves an empty entry that the last
    // plug-in instance unregisters once more on its way out.
    "juce_linux_Messaging.cpp:165",
    // JUCE's JACK device asserts that the server's shutdown came with no error code; a
    // server that dies (is killed, crashes) always gives one.
    "juce_linux_JackAudio.cpp:549",
    // It asserts that deactivating its client worked when it closes; the client of a server
    // that died before the client was active (which then gets no shutdown call) cannot be,
    // and a host cannot keep a dead device from closing.
    "juce_linux_JackAudio.cpp:350",
};
} // namespace

ScopedQuietAssertions::ScopedQuietAssertions() { quietScopes.fetch_add (1); }
ScopedQuietAssertions::~ScopedQuietAssertions() { quietScopes.fetch_sub (1); }

bool isFrameworkOnlyAssertion (const juce::String& fileAndLine)
{
    for (const auto* known : frameworkOnlyAssertions)
        if (fileAndLine == known)
            return true;

    return false;
}

AssertionsFailTests::AssertionsFailTests() : previous (juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger (this);
}

AssertionsFailTests::~AssertionsFailTests()
{
    juce::Logger::setCurrentLogger (previous);
}

void AssertionsFailTests::logMessage (const juce::String& message)
{
    if (! message.startsWith (assertionPrefix))
    {
        std::cerr << message << std::endl;
        return;
    }

    const auto where = message.substring (assertionPrefix.length()).trim();

    if (isFrameworkOnlyAssertion (where))
    {
        std::cerr << "Framework note (" << where << "): see tests/support/AssertionHook.cpp" << std::endl;
        return;
    }

    if (quietScopes.load() == 0)
        std::cerr << message << std::endl;

    switch (current.load())
    {
        case Phase::runningTests:
            // The running test fails; one that fires between two tests fails the run.
            ADD_FAILURE() << message << " (a JUCE assertion is a fault to fix)";
            if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr)
                outside.fetch_add (1);
            break;

        case Phase::afterMain:
            std::cerr << "A JUCE assertion after the tests ended: the run fails." << std::endl;
            std::_Exit (1);

        case Phase::beforeTests:
        case Phase::shuttingDown:
        default:
            outside.fetch_add (1);
            break;
    }
}

} // namespace ondrel::test
