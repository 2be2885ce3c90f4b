/*
 * Joins fixed folder names onto two platform bases, the configuration folder and the music folder,
 * each passed through orHome so that no join starts from an empty File. Nothing is cached: the
 * paths are worked out afresh on each call. Only perUserRuntimeOrDataFolder and createMediaFolders
 * make folders.
 */
#include "core/AppFolders.h"

#include "platform/UserFolders.h"

namespace ondrel
{
namespace
{
// A base that cannot be determined falls back to the home folder; a path joined onto
// an empty File would otherwise land relative to the working directory.
juce::File orHome (const juce::File& base)
{
    return base == juce::File() ? userHomeFolder() : base;
}
} // namespace

juce::File appDataFolder()      { return orHome (userConfigFolder()); }
juce::File musicFolder()        { return orHome (userMusicFolder()); }

juce::File programDataFolder()  { return appDataFolder().getChildFile ("OndrelQuen"); }

juce::File perUserRuntimeOrDataFolder()
{
    if (auto runtime = perUserRuntimeFolder(); runtime != juce::File())
        return runtime;

    auto data = programDataFolder();

    // The path is returned even when the folder cannot be made, so a caller learns of that only on
    // using it.
    if (! data.isDirectory())
        data.createDirectory();

    return data;
}
juce::File familyDataFolder()   { return appDataFolder().getChildFile ("Ondrel"); }
juce::File documentsFolder()    { return musicFolder().getChildFile ("Ondrel-Quen"); }
juce::File padsRootFolder()     { return musicFolder().getChildFile ("Ondrel-Varn"); }
juce::File samplePadsFolder()   { return padsRootFolder().getChildFile ("Sample Pads"); }
juce::File recordingFolder()    { return padsRootFolder().getChildFile ("Recording"); }

juce::File presetsFolder (bool instrument)
{
    return documentsFolder().getChildFile (instrument ? "InstrumentPresets" : "Presets");
}

AppFolders dataFolders()
{
    AppFolders folders;
    folders.programDataFolder = programDataFolder();
    // Joined onto the field set just above, so that assignment has to come first.
    folders.settingsFile = folders.programDataFolder.getChildFile ("Ondrel Quen.settings");
    folders.documentsFolder = documentsFolder();
    folders.familyDataFolder = familyDataFolder();
    return folders;
}

bool createMediaFolders()
{
    const juce::File folders[] = { padsRootFolder(), recordingFolder(), samplePadsFolder() };
    bool allThere = true;

    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            folder.createDirectory();

        // Asked again after the attempt, so the disk decides and not the result of
        // createDirectory. One failure keeps allThere false, yet the remaining folders are still
        // tried.
        allThere = folder.isDirectory() && allThere;
    }

    return allThere;
}

juce::File& firstRunDocument()
{
    // Made on the first call and returned by reference, so what one caller assigns is what later
    // callers read.
    static juce::File document;
    return document;
}

} // namespace ondrel
