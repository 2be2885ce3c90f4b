#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The application settings file as the mixer window holds it: opened on first access
    once its storage parameters have been given, at the program's own settings path
    (JUCE's application properties would put it under ~/OndrelQuen on Linux).
    Message thread.
*/
class AppProperties
{
public:
    AppProperties() = default;
    ~AppProperties();

    /** Gives the storage parameters ("Ondrel Quen", ".settings", folder "OndrelQuen", XML,
        saved 3000 ms after a change). Until then the file is not available. */
    void setStorageParameters();

    /** The settings, opened on first access; null while they are not available. */
    juce::PropertiesFile* getUserSettings();

    /** Writes the file now when it has unsaved changes. */
    void saveIfNeeded();

private:
    bool parametersGiven = false;
    std::unique_ptr<juce::PropertiesFile> file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppProperties)
};

} // namespace ondrel
