/*
 * Renames a documents folder without a version marker aside, builds a fresh one in its place and
 * carries the old content back into it. migrateOldData drives the run: rename, marker, the
 * caller's afterCreate, then migrateFolder, which walks the old tree and passes each regular file
 * to migrateFile. That function copies, skips, merges through mergeProjectScenes or keeps an
 * "(old)" copy, depending on what already stands at the destination. One MigrationResult and one
 * list of log lines are handed by reference through the whole walk and end up in ImportLog.txt.
 */
#include "core/Migration.h"

#include "core/MarkerFiles.h"
#include "core/PropertyList.h"
#include "core/SafeNumbers.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

namespace ondrel
{
namespace
{
const char* const englishMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

juce::String pathOf (const juce::File& f)
{
    return f.getFullPathName();
}

/** "<name> (old)<extension>" next to the file; the extension is the text from the last dot. */
juce::File oldCopyPath (const juce::File& file)
{
    return childEntry (file.getParentDirectory(),
                       file.getFileNameWithoutExtension() + " (old)" + file.getFileExtension());
}

bool isProjectFile (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    return extension.equalsIgnoreCase (".ondrel") || extension.equalsIgnoreCase (".ondquen");
}

juce::Array<juce::var> arrayOf (const juce::var& value)
{
    if (const auto* array = value.getArray())
        return *array;

    return {};
}

juce::String jsonTextOf (const juce::var& scene)
{
    // Only "state" goes into the comparison, so two scenes that differ in other properties alone
    // count as equal.
    return juce::JSON::toString (scene.getProperty ("state", juce::var()));
}
} // namespace

// The hour uses the 12-hour clock, in which midnight is 12: nine seconds past 0:05 on 1 January
// 2024 gives "1 Jan 2024 12:05:09am".
juce::String migrationTimeText (juce::Time time)
{
    // The month stays English whatever translation the framework has installed.
    return juce::String (time.getDayOfMonth()) + " " + englishMonths[juce::jlimit (0, 11, time.getMonth())] + " "
         + juce::String (time.getYear()) + " " + juce::String (time.getHoursInAmPmFormat()) + ":"
         + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":"
         + juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
}

juce::String sceneName (const juce::var& scene)
{
    if (! scene.isObject() || scene.getDynamicObject() == nullptr)
        return {};

    return storedText (scene.getProperty ("name", juce::var()));
}

// A scene without a name counts as named "", so an empty name finds the first nameless scene.
int findSceneByName (const juce::Array<juce::var>& scenes, const juce::String& name)
{
    for (int i = 0; i < scenes.size(); ++i)
        if (sceneName (scenes.getReference (i)) == name)
            return i;

    return -1;
}

juce::File uniqueOldName (const juce::File& folder)
{
    const auto parent = folder.getParentDirectory();
    const auto name = folder.getFileName();

    // A dangling link or an empty folder at the name would be replaced by the rename:
    // only a name with nothing at all there is free.
    auto candidate = childEntry (parent, name + " OLD");

    for (int n = 2; entryKindAt (candidate) != EntryKind::missing; ++n)
        candidate = childEntry (parent, name + " OLD " + juce::String (n));

    return candidate;
}

bool hasVisibleEntries (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    for (const auto& entry : folderEntries (folder))
        if (! entry.getFileName().startsWithChar ('.'))
            return true;

    return false;
}

int mergeProjectScenes (const juce::File& newProject, const juce::File& oldProject)
{
    auto project = readPlistFile (newProject);
    const auto old = readPlistFile (oldProject);
    // This points into the object that project holds, so properties set through it are what
    // writePlistFile later writes.
    auto* projectObject = project.getDynamicObject();

    if (projectObject == nullptr || old.getDynamicObject() == nullptr)
        return -1;

    // A copy of the array: scenes added to it reach the project only through the setProperty call
    // after the loop.
    auto merged = arrayOf (project.getProperty ("scenes", juce::var()));
    const auto oldScenes = arrayOf (old.getProperty ("scenes", juce::var()));
    const int oldActive = storedInteger (old.getProperty ("activeScene", 0), 0);
    int added = 0;
    int active = -1;

    // Each old index j is matched to an index m in merged, so that the active scene can be
    // translated. With new scenes A, B and old scenes B, C where old index 1 is active: an equal B
    // gives m = 1, C is appended at 2, added is 1 and activeScene becomes 2. If B differs, "B
    // (old)" lands at 2 and C at 3, so added is 2 and activeScene becomes 3.
    for (int j = 0; j < oldScenes.size(); ++j)
    {
        const auto& scene = oldScenes.getReference (j);
        const auto name = sceneName (scene);
        // The search covers scenes appended in earlier rounds too, so two old scenes of one name
        // are also compared with each other.
        int m = findSceneByName (merged, name);

        if (m < 0)
        {
            merged.add (scene);
            ++added;
            m = merged.size() - 1;
        }
        else if (jsonTextOf (scene) != jsonTextOf (merged.getReference (m)))
        {
            const auto oldName = name + " (old)";
            const int existing = findSceneByName (merged, oldName);

            if (existing < 0)
            {
                // A var that holds an object shares it when copied. Without the clone, the new
                // name would also appear in the scene read from the old project.
                auto copy = scene.clone();

                if (auto* object = copy.getDynamicObject())
                    object->setProperty ("name", oldName);

                merged.add (copy);
                ++added;
                m = merged.size() - 1;
            }
            else
            {
                m = existing;
            }
        }

        if (j == oldActive)
            active = m;
    }

    projectObject->setProperty ("scenes", merged);

    // An old index outside the old list matches no j; active then stays -1 and the new project
    // keeps its own activeScene.
    if (active >= 0)
        projectObject->setProperty ("activeScene", active);

    if (old.getDynamicObject()->hasProperty ("samplePads"))
        projectObject->setProperty ("samplePads", old.getProperty ("samplePads", juce::var()));

    // A failed write also gives -1, which makes migrateFile fall back to an "(old)" copy of the
    // source.
    return writePlistFile (newProject, project) ? added : -1;
}

void migrateFile (const juce::File& source, const juce::File& destination, MigrationResult& result,
                  juce::StringArray& log)
{
    const auto destinationKind = entryKindAt (destination);

    if (destinationKind == EntryKind::missing || destinationKind == EntryKind::folder)
    {
        destination.getParentDirectory().createDirectory();

        if (copyRegularFile (source, destination))
        {
            ++result.copied;
            log.add ("copied    " + pathOf (destination));
        }
        else
        {
            log.add ("FAILED to copy " + pathOf (source));
        }

        return;
    }

    if (destinationKind != EntryKind::file)
    {
        // Never written through: the new folder's link or pipe stays as it is.
        log.add ("FAILED to copy " + pathOf (source));
        return;
    }

    // Equal content is settled before the project check, so an unchanged project file is neither
    // parsed nor rewritten.
    if (source.hasIdenticalContentTo (destination))
    {
        ++result.same;
        return;
    }

    const auto keptApart = oldCopyPath (destination);
    const bool keptApartFree = entryKindAt (keptApart) == EntryKind::missing;

    if (isProjectFile (destination))
    {
        // The order of arguments matters: the destination is the project that gets rewritten,
        // while the source is only read.
        const int added = mergeProjectScenes (destination, source);

        if (added >= 0)
        {
            result.scenesAdded += added;
            log.add ("scenes merged into " + pathOf (destination) + " (" + juce::String (added) + " added)");
            return;
        }

        if (keptApartFree && copyRegularFile (source, keptApart))
            ++result.oldCopies;

        log.add ("scene file kept apart as " + pathOf (keptApart));
        return;
    }

    if (keptApartFree && copyRegularFile (source, keptApart))
    {
        ++result.oldCopies;
        log.add ("kept old as " + pathOf (keptApart));
    }
}

void migrateFolder (const juce::File& source, const juce::File& destination, MigrationResult& result,
                    juce::StringArray& log, bool topLevel)
{
    for (const auto& entry : folderEntries (source))
    {
        const auto name = entry.getFileName();

        // Dot entries stay behind in the old folder at every depth, so they are neither copied nor
        // logged.
        if (name.startsWithChar ('.'))
            continue;

        const auto target = childEntry (destination, name);

        // A continue in this switch goes on to the next entry of the loop; only a real folder
        // breaks out to the code below.
        switch (entryKindAt (entry))
        {
            case EntryKind::link:
                // Not followed: a link to an ancestor would walk for ever, one elsewhere
                // would carry foreign files in.
                log.add ("skipped link " + pathOf (entry));
                continue;

            case EntryKind::other:
                log.add ("skipped " + pathOf (entry) + " (not a file or folder)");
                continue;

            case EntryKind::missing:
                continue;

            case EntryKind::folder:
                break;

            case EntryKind::file:
                migrateFile (entry, target, result, log);
                continue;
        }

        // hasVisibleEntries is also false for a missing target, so that case qualifies for the
        // move as well. Deeper down topLevel is false, and a folder of the same name is carried
        // entry by entry.
        if (topLevel && (name == "Recording" || name == "Sample Pads") && ! hasVisibleEntries (target))
        {
            // Only a folder of nothing but dot entries gives way; a file of that name stays.
            if (entryKindAt (target) == EntryKind::folder)
                target.deleteRecursively (false);

            destination.createDirectory();

            // The target is looked at again because the deletion may have failed, or a file or
            // link may hold the name. In those cases the folder goes through the ordinary walk
            // below.
            if (entryKindAt (target) == EntryKind::missing && renameWithoutFollowingLinks (entry, target))
            {
                ++result.moved;
                log.add ("moved     " + pathOf (target));
                continue;
            }

            log.add ("FAILED to move " + pathOf (entry) + " (copied instead)");
        }

        // Made before the walk into it, so a folder without any entries is carried over too.
        target.createDirectory();
        migrateFolder (entry, target, result, log, false);
    }
}

MigrationResult migrateOldData (const juce::File& documents, const juce::String& versionText,
                                const std::function<void()>& afterCreate)
{
    MigrationResult result;
    const auto marker = childEntry (documents, MarkerNames::versionMarker);

    // Returning here leaves done false and error empty, which tells "nothing to migrate" from a
    // failure. The marker written further down makes the next start end here.
    if (documents == juce::File() || marker.existsAsFile() || ! hasVisibleEntries (documents))
        return result;

    const auto old = uniqueOldName (documents);
    result.oldFolder = old;

    if (! renameWithoutFollowingLinks (documents, old))
    {
        result.error = "Could not rename " + pathOf (documents) + " to " + pathOf (old);
        return result;
    }

    documents.createDirectory();
    writeVersionMarker (documents, versionText);

    // Looking for the marker checks two steps at once, since neither createDirectory's result nor
    // the marker's writing is reported above.
    if (! marker.existsAsFile())
    {
        // The fresh folder has to go first, so that its name is free for the old folder to return
        // to.
        documents.deleteRecursively (false);
        renameWithoutFollowingLinks (old, documents);
        result.error = "Could not write in " + pathOf (documents);
        return result;
    }

    // Runs before the old files are carried in, so they meet whatever it installed and are
    // compared, merged or set beside it instead of being overwritten by it.
    if (afterCreate)
        afterCreate();

    juce::StringArray log;
    log.add ("Ondrel " + versionText + ": the earlier Music folder was taken over "
             + migrationTimeText (juce::Time::getCurrentTime()));
    log.add ("old folder (kept): " + pathOf (old));

    migrateFolder (old, documents, result, log, true);

    log.add ("copied " + juce::String (result.copied) + ", same " + juce::String (result.same) + ", old copies "
             + juce::String (result.oldCopies) + ", moved " + juce::String (result.moved) + ", scenes added "
             + juce::String (result.scenesAdded));

    // Written after the walk, so the log is not itself carried into the new folder.
    writeLogTextFile (childEntry (old, "ImportLog.txt"), log.joinIntoString ("\n") + "\n");
    result.done = true;
    return result;
}

} // namespace ondrel
