/*
 * Opens the settings file on demand and writes unsaved changes at the latest on destruction.
 */
#include "mixer/AppProperties.h"

#include "core/SettingsFile.h"

namespace ondrel
{

AppProperties::~AppProperties()
{
    saveIfNeeded();
}

void AppProperties::setStorageParameters()
{
    parametersGiven = true;
}

juce::PropertiesFile* AppProperties::getUserSettings()
{
    // While `file` is null, each call tries to open it again.
    if (file == nullptr && parametersGiven)
        file = openSettingsFile();

    return file.get();
}

void AppProperties::saveIfNeeded()
{
    if (file != nullptr)
        saveSettingsIfNeeded (*file);
}

} // namespace ondrel
