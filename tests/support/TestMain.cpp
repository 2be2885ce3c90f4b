#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// Every test program runs on a JUCE message thread: the main thread, with the
// framework initialised for the whole run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
