#include "core/SettingsFile.h"

#include "core/AppFolders.h"

namespace ondrel
{

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ondrel Quen";
    options.filenameSuffix = ".settings";
    options.folderName = "OndrelQuen";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    return std::make_unique<juce::PropertiesFile> (dataFolders().settingsFile, settingsFileOptions());
}

} // namespace ondrel
