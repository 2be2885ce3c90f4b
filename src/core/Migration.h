#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/*  Taking over the documents folder of an earlier version (one without the version
    marker): the old folder is moved aside as "<name> OLD", a fresh folder with the
    marker and the default content takes its place, and every old file is carried back
    without losing anything: missing files are copied, project files that differ are
    merged scene by scene, other differing files are kept next to the new ones as
    "(old)" copies, and the top-level "Recording" and "Sample Pads" folders are moved
    when the new folder has nothing of its own there. The log ImportLog.txt in the old
    folder lists every step. Symbolic links are never followed: a link in the old folder
    is skipped with a log line, and pipes or devices there are skipped the same way.
    Message thread, during start-up.
*/

/** What one migration did. */
struct MigrationResult
{
    bool done = false;        ///< ran to its end and wrote its log
    int copied = 0;           ///< files copied because they were missing in the new folder
    int same = 0;             ///< files whose content equals the new folder's file
    int oldCopies = 0;        ///< old files kept next to a differing new file as "(old)" copies
    int moved = 0;            ///< top-level Recording / Sample Pads folders moved whole
    int scenesAdded = 0;      ///< scenes added to project files by merging
    juce::String error;       ///< empty, "Could not rename ... to ..." or "Could not write in ..."
    juce::File oldFolder;     ///< where the old documents folder was moved to
};

/** Migrates the documents folder when it has visible content and no version marker;
    `afterCreate` runs once the fresh folder with its marker exists (the default
    installation). */
MigrationResult migrateOldData (const juce::File& documents, const juce::String& versionText,
                                const std::function<void()>& afterCreate);

/** Carries every entry of `source` into `destination` (see above); `topLevel` allows the
    whole-folder moves of Recording and Sample Pads. */
void migrateFolder (const juce::File& source, const juce::File& destination, MigrationResult& result,
                    juce::StringArray& log, bool topLevel);

/** Carries one old file to its place in the new folder; the new file is only ever
    changed by a scene merge. */
void migrateFile (const juce::File& source, const juce::File& destination, MigrationResult& result,
                  juce::StringArray& log);

/** Adds the old project's scenes that the new one lacks (a differing scene of the same
    name as "<name> (old)"), keeps the old active scene active and takes the old sample
    pads; writes the new project. The number of scenes added, or -1 when nothing was merged. */
int mergeProjectScenes (const juce::File& newProject, const juce::File& oldProject);

/** The scene's "name" as text; empty when missing or when the scene is not a dictionary. */
juce::String sceneName (const juce::var& scene);

/** The index of the first scene named exactly `name`, or -1. */
int findSceneByName (const juce::Array<juce::var>& scenes, const juce::String& name);

/** A path next to the folder that does not exist: "<name> OLD", else "<name> OLD 2", 3, ... */
juce::File uniqueOldName (const juce::File& folder);

/** True when the folder exists as a folder and directly holds an entry whose name does
    not begin with ".". */
bool hasVisibleEntries (const juce::File& folder);

/** The log's time stamp: "5 Mar 2025 3:07:09pm". */
juce::String migrationTimeText (juce::Time time);

} // namespace ondrel
