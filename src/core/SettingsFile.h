#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ondrel
{

/** The options of the application settings file: "Ondrel Quen", ".settings", folder
    "OndrelQuen", not common to all users, case-sensitive keys, 3000 ms save delay, XML. */
juce::PropertiesFile::Options settingsFileOptions();

/** Opens (reading it when present) the application settings file at
    dataFolders().settingsFile with settingsFileOptions(). JUCE's own default place for
    these options is ~/OndrelQuen on Linux, so always open it through here. Message thread. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

} // namespace ondrel
