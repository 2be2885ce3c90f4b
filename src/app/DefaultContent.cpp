/*
 * Fills the user's documents folder with the built-in content at start. Effect presets are handled
 * on each run, with the folders already on disk deciding what is new; the rest depends on a marker
 * file and a count of the presets present. The embedded resource table drives the loops, and a
 * resource's file name alone decides what it is and where it goes. Existing plists and projects
 * are left as they are, so a repeated run only fills gaps. The project found or written on the way
 * is handed on through firstRunDocument().
 */
#include "app/DefaultContent.h"

#include "app/EmbeddedResources.h"
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "platform/FileEntries.h"

namespace ondrel
{
namespace
{
const juce::String effectPresetPrefix ("FX_");
const juce::String effectPresetExtension (".ondrelfxpreset");
const juce::String effectSeparator ("__");

bool writeResource (const juce::File& target, const void* data, int size)
{
    return replaceFileContent (target, data, (size_t) size);
}

// Looks at direct children only. A root that does not exist yet gives an empty list, so every
// effect then counts as new.
juce::StringArray subFolderNames (const juce::File& root)
{
    juce::StringArray names;

    if (root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
            names.add (entry.getFile().getFileName());

    return names;
}
} // namespace

void installEffectPresets()
{
    const auto root = documentsFolder().getChildFile ("Plug-In Presets");

    // Taken once, before anything is written, so every preset of an effect that had no
    // folder is installed in the same start, and an existing folder gets none back.
    const auto existingFolders = subFolderNames (root);

    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const auto* id = embeddedResourceIdAt (i);
        const juce::String name (embeddedResourceFileName (id));

        if (! name.startsWith (effectPresetPrefix)
            || ! name.endsWithIgnoreCase (effectPresetExtension)
            || ! name.contains (effectSeparator))
            continue;

        // "FX_Delay__Warm.ondrelfxpreset" has 29 characters; cutting 3 in front and 15 behind
        // leaves "Delay__Warm", so the effect is "Delay" and the preset "Warm". Only the first
        // separator splits: "A__B__C" gives effect "A" and preset "B__C".
        const auto stem = name.substring (effectPresetPrefix.length(), name.length() - effectPresetExtension.length());
        const auto effect = stem.upToFirstOccurrenceOf (effectSeparator, false, false);
        const auto preset = stem.fromFirstOccurrenceOf (effectSeparator, false, false);

        int size = 0;
        const auto* data = findEmbeddedResource (id, size);

        // The name test above can pass on an underscore of the prefix itself:
        // "FX__.ondrelfxpreset" leaves the stem "_", which has no separator and so gives an empty
        // preset name. Such a name is dropped here, before a folder is made for it.
        if (data == nullptr || size <= 0 || effect.isEmpty() || preset.isEmpty() || existingFolders.contains (effect))
            continue;

        const auto folder = root.getChildFile (effect);
        folder.createDirectory();
        writeResource (folder.getChildFile (preset + effectPresetExtension), data, size);
    }
}

void copyMissingPlists (const juce::File& source, const juce::File& destination)
{
    if (! source.isDirectory())
        return;

    destination.createDirectory();

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*.plist", juce::File::findFiles))
    {
        const auto target = destination.getChildFile (entry.getFile().getFileName());

        // A file already at the destination wins, which keeps the user's edits. Names that mark a
        // write in progress are not copied, and countPlistFiles ignores them too.
        if (! target.existsAsFile() && ! isWriteTemporaryName (target.getFileName()))
            entry.getFile().copyFileTo (target);
    }
}

int countPlistFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    // A write's temporary is no preset.
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.plist", juce::File::findFiles))
        if (! isWriteTemporaryName (entry.getFile().getFileName()))
            ++count;
    return count;
}

void installDefaults()
{
    installEffectPresets();

    const auto folders = dataFolders();
    const auto documents = folders.documentsFolder;
    const auto presets = documents.getChildFile ("Presets");
    const auto marker = folders.programDataFolder.getChildFile (MarkerNames::defaultsInstalled);
    const bool markerExists = isMarkerSet (marker);

    // Runs before the early return below, so a project already on disk is found on every start. If
    // several exist, the last in table order wins.
    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const juce::String name (embeddedResourceFileName (embeddedResourceIdAt (i)));
        const auto project = documents.getChildFile (name);

        if (name.endsWithIgnoreCase (".ondquen") && project.existsAsFile())
            firstRunDocument() = project;
    }

    if (markerExists && countPlistFiles (presets) > 0)
        return;

    // The marker without any preset means the user emptied the folder: heal it.
    const bool healing = markerExists;

    // Older preset folders are copied before the embedded presets are written. As neither step
    // replaces a file, an older copy takes precedence over an embedded preset of the same name.
    presets.createDirectory();
    copyMissingPlists (folders.programDataFolder.getChildFile ("ChannelPresets"), presets);
    copyMissingPlists (folders.programDataFolder.getChildFile ("InstrumentPresets"),
                       documents.getChildFile ("InstrumentPresets"));

    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const auto* id = embeddedResourceIdAt (i);
        const juce::String name (embeddedResourceFileName (id));
        int size = 0;
        const auto* data = findEmbeddedResource (id, size);

        if (data == nullptr || size <= 0)
            continue;

        if (name.endsWithIgnoreCase (".plist"))
        {
            const auto target = presets.getChildFile (name);

            if (! target.existsAsFile())
                writeResource (target, data, size);
        }
        else if (name.endsWithIgnoreCase (".ondquen"))
        {
            const auto target = documents.getChildFile (name);
            bool written = false;

            if (! target.existsAsFile())
                written = writeResource (target, data, size);

            // On a healing run a project that was already there has been picked up by the first
            // loop, so only a newly written one matters here.
            if (written || (! markerExists && target.existsAsFile()))
                firstRunDocument() = target;
        }
    }

    folders.programDataFolder.createDirectory();
    const int count = countPlistFiles (presets);

    juce::String log;
    log << "Music folder: " << documents.getFullPathName() << "\n"
        << "Presets folder exists: " << (presets.isDirectory() ? "yes" : "NO") << "\n"
        << "Presets now in the folder: " << count << "\n"
        << "Healing run: " << (healing ? "yes" : "no") << "\n";
    writeLogTextFile (folders.programDataFolder.getChildFile (MarkerNames::defaultsInstallLog), log);

    // Without any preset on disk the marker is not written, so a first run whose preset writes all
    // failed is tried again in full at the next start.
    if (count > 0)
        writeSmallTextFile (marker, "1");
}

} // namespace ondrel
