#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ondrel::test
{

//==============================================================================
/**
    The logger of every test program (the shared test main installs one for the whole
    run): it prints each line as the framework would without a logger, and makes every
    JUCE assertion a failure of the test that is running, on whichever thread it fires.
    One that fires while no test runs fails the run: between tests, through the end of
    the framework, and after main (the leak detector), where it ends the process at once.

    The assertions isFrameworkOnlyAssertion names are printed as notes instead.
*/
class AssertionsFailTests final : public juce::Logger
{
public:
    AssertionsFailTests();
    ~AssertionsFailTests() override;

    /** Where the run stands, for the failures that come outside a test. */
    enum class Phase
    {
        beforeTests,
        runningTests,
        shuttingDown,
        afterMain
    };
    void setPhase (Phase phase) noexcept { current.store (phase); }

    /** Assertions that fired while no test ran. */
    int assertionsOutsideTests() const noexcept { return outside.load(); }

    void logMessage (const juce::String& message) override;

private:
    std::atomic<Phase> current { Phase::beforeTests };
    std::atomic<int> outside { 0 };
    juce::Logger* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AssertionsFailTests)
};

/** While one lives, assertion lines are not printed (they still fail the test): for the
    hook's own tests, whose assertions are meant. */
class ScopedQuietAssertions
{
public:
    ScopedQuietAssertions();
    ~ScopedQuietAssertions();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedQuietAssertions)
};

/** Whether "<file>:<line>" is one of the framework's own assertions about plug-in hosting
    or a JACK server that died, which no host can keep from firing (the .cpp says why for
    each). */
bool isFrameworkOnlyAssertion (const juce::String& fileAndLine);

//==============================================================================
/**
    Collects the lines written to the log for its lifetime, for tests of what the program
    logs, and passes each on to the logger that was installed before, so an assertion
    inside still fails the test. The previous logger is put back at the end.
*/
class ScopedLogCapture final : public juce::Logger
{
public:
    ScopedLogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("JUCE Assertion failure in "))
            lines.add (message);

        // The framework keeps logMessage protected: the line goes on through writeToLog.
        juce::Logger::setCurrentLogger (previous);
        juce::Logger::writeToLog (message);
        juce::Logger::setCurrentLogger (this);
    }

    juce::StringArray lines;

private:
    juce::Logger* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedLogCapture)
};

} // namespace ondrel::test
