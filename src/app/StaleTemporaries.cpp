#include "app/StaleTemporaries.h"

#include "core/AppFolders.h"
#include "core/SafeJson.h"
#include "core/SafeXml.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "effects/framework/EffectPresets.h"
#include "platform/FileEntries.h"
#include "project/ProjectDocument.h"
#include "project/SceneTemplates.h"

namespace ondrel
{
namespace
{
/** Sweeps the folder; notes it when a file was made again there. */
void sweepFolder (const juce::File& folder, juce::StringArray& restoredIn, const juce::String& targetName = {})
{
    if (sweepStaleTemporaries (folder, holdsWholeDocument, targetName).restored > 0)
        restoredIn.addIfNotAlreadyThere (folder.getFullPathName());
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
    sweepFolder (programDataFolder(), restoredIn);
    sweepFolder (familyDataFolder(), restoredIn);

    if (restoredIn.isEmpty())
        return;

    DurableWriter::shared().run ([restoredIn] { return syncFolders (restoredIn); });
}

void sweepDocumentTemporaries (const juce::StringArray& recentProjects, juce::StringArray& writtenFolders)
{
    const auto documents = documentsFolder();
    for (const auto& folder : { sceneTemplatesFolder(), presetsFolder (false), presetsFolder (true), samplePadsFolder() })
        sweepFolder (folder, writtenFolders);

    for (const auto& effect : folderEntries (documents.getChildFile ("Plug-In Presets")))
        if (entryKindAt (effect) == EntryKind::folder)
            sweepFolder (effect, writtenFolders);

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
            sweepFolder (project.getParentDirectory(), restoredIn, project.getFileName());

        return syncFolders (restoredIn);
    });
}

} // namespace ondrel
