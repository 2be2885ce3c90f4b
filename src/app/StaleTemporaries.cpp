#include "app/StaleTemporaries.h"

#include "app/ExitWatchdog.h"
#include "app/LanguageSettings.h"
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "core/SafeJson.h"
#include "core/SafeXml.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "effects/framework/EffectPresets.h"
#include "platform/FileEntries.h"
#include "plugins/PluginCrashGuard.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"
#include "project/SceneTemplates.h"

namespace ondrel
{
namespace
{
using OwnFiles = std::function<bool (const juce::String& name)>;

/** Sweeps the folder of the temporaries of the files `own` names; notes it when a file was
    made again there. */
TemporarySweep sweepFolder (const juce::File& folder, juce::StringArray& restoredIn, const OwnFiles& own)
{
    const auto sweep = sweepStaleTemporaries (folder, holdsWholeDocument, own);
    if (sweep.restored > 0)
        restoredIn.addIfNotAlreadyThere (folder.getFullPathName());
    return sweep;
}

/** The files of one kind: those whose name ends in the extension (any case). */
OwnFiles filesEndingIn (const juce::String& extension)
{
    return [extension] (const juce::String& name)
    {
        return name.length() > extension.length() && name.endsWithIgnoreCase (extension);
    };
}

/** The files the program writes in its settings folder, by name: a user's note or copy
    kept there, whatever its name, is never one of them. */
bool isProgramDataFile (const juce::String& name)
{
    static const juce::StringArray names {
        dataFolders().settingsFile.getFileName(), MarkerNames::defaultsInstalled, MarkerNames::donationShown,
        MarkerNames::startupSoundOff, MarkerNames::resetRequest, MarkerNames::defaultsInstallLog, recoveryFileName,
        diagnosticLogFile().getFileName(),
        "AudioDiagnostics.txt",   // the CPU panel's "Save diagnostics"
    };
    return names.contains (name);
}

/** The files the program and the scanner write in the family's folder, by name. */
bool isFamilyDataFile (const juce::String& name)
{
    static const juce::StringArray names { languageSettingsPath().getFileName(), "KnownPlugins.xml", "PluginPrefs.xml" };
    return names.contains (name) || PluginCrashGuard::isOwnFileName (name);
}

/** Hands the folders a file was made again in to the disk (a writer's job). */
bool syncFolders (const juce::StringArray& folders)
{
    bool synced = true;
    for (const auto& folder : folders)
        synced = syncFolderToDisk (juce::File (folder)) && synced;
    return synced;
}
} // namespace

bool holdsWholeDocument (const juce::File& file)
{
    auto name = temporaryTargetName (file.getFileName());
    if (name.isEmpty())
        name = file.getFileName();
    const auto extension = name.contains (".") ? name.fromLastOccurrenceOf (".", true, false).toLowerCase() : juce::String();

    if (extension == ".plist" || extension == ProjectDocument::fileExtension || extension == sceneTemplateExtension)
    {
        const auto document = parseXmlFileSafely (file);
        return document != nullptr && document->hasTagName ("plist");
    }

    if (extension == ".settings" || extension == ".xml")
        return parseXmlFileSafely (file) != nullptr;

    if (extension == effectPresetExtension || extension == ".ondrelkit")
        return ! parseJsonFileSafely (file).isVoid();

    return false;
}

void sweepSettingsTemporaries()
{
    juce::StringArray restoredIn;
    sweepFolder (programDataFolder(), restoredIn, isProgramDataFile);
    sweepFolder (familyDataFolder(), restoredIn, isFamilyDataFile);

    if (restoredIn.isEmpty())
        return;

    DurableWriter::shared().run ([restoredIn] { return syncFolders (restoredIn); });
}

void sweepDocumentTemporaries (const juce::StringArray& recentProjects, juce::StringArray& writtenFolders)
{
    // Each folder of documents holds the user's files of any kind too: only its own kind's
    // temporaries go.
    const auto documents = documentsFolder();
    sweepFolder (sceneTemplatesFolder(), writtenFolders, filesEndingIn (sceneTemplateExtension));
    sweepFolder (presetsFolder (false), writtenFolders, filesEndingIn (".plist"));
    sweepFolder (presetsFolder (true), writtenFolders, filesEndingIn (".plist"));
    sweepFolder (samplePadsFolder(), writtenFolders, filesEndingIn (".ondrelkit"));
    sweepFolder (documents, writtenFolders, [] (const juce::String& name) { return name == MarkerNames::versionMarker; });

    for (const auto& effect : folderEntries (documents.getChildFile ("Plug-In Presets")))
        if (entryKindAt (effect) == EntryKind::folder)
            sweepFolder (effect, writtenFolders, filesEndingIn (effectPresetExtension));

    // Only each project's own temporaries: its folder is the user's, holding anything.
    juce::Array<juce::File> projects;
    for (const auto& path : recentProjects)
        if (juce::File::isAbsolutePath (path))
            projects.add (juce::File (path));

    if (projects.isEmpty())
        return;

    DurableWriter::shared().run ([projects]
    {
        juce::StringArray restoredIn;
        for (const auto& project : projects)
            sweepFolder (project.getParentDirectory(), restoredIn,
                         [name = project.getFileName()] (const juce::String& target) { return target == name; });

        return syncFolders (restoredIn);
    });
}

} // namespace ondrel
