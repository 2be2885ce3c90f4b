#include "app/OndrelApplication.h"

// The framework's entry point: it creates the application object through
// createApplication, runs the message loop and deletes the object at the end.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return ondrel::createApplication(); }

JUCE_MAIN_FUNCTION_DEFINITION
