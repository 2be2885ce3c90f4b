#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include "AssertionHook.h"
#include "TempHome.h"

#include "platform/PluginFolders.h"

// Every test program runs on a JUCE message thread: the main thread, with the
// framework initialised for the whole run, and with HOME and the XDG folders pointed
// at a temporary folder of its own, so a test that makes no home of its own still
// never reads or writes the user's real settings, presets or documents, and with the
// system-wide plug-in folders replaced by an empty one of that home, so no scan finds
// what the machine has installed. A JUCE assertion anywhere in the run fails it
// (AssertionsFailTests).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Alive until the process ends: the leak detector asserts after main.
    static ondrel::test::AssertionsFailTests assertions;
    int result = 0;
    {
        const ondrel::test::ScopedTempHome home;
        ondrel::setSystemVst3Folders (juce::Array<juce::File> { home.home().getChildFile ("system-vst3") });
        juce::ScopedJuceInitialiser_GUI juce;
        assertions.setPhase (ondrel::test::AssertionsFailTests::Phase::runningTests);
        result = RUN_ALL_TESTS();
        assertions.setPhase (ondrel::test::AssertionsFailTests::Phase::shuttingDown);
    }

    if (assertions.assertionsOutsideTests() > 0)
    {
        std::cerr << assertions.assertionsOutsideTests() << " JUCE assertion(s) fired while no test ran: the run fails." << std::endl;
        result = 1;
    }

    assertions.setPhase (ondrel::test::AssertionsFailTests::Phase::afterMain);
    return result;
}
