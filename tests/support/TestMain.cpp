#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include "TempHome.h"

// Every test program runs on a JUCE message thread: the main thread, with the
// framework initialised for the whole run, and with HOME and the XDG folders pointed
// at a temporary folder of its own, so a test that makes no home of its own still
// never reads or writes the user's real settings, presets or documents.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const ondrel::test::ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
