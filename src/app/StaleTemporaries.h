#pragma once

#include <juce_core/juce_core.h>


namespace ondrel
{

//==============================================================================
/*  At every start, the temporaries that writes ended by a kill or a power cut left in the
    program's folders go: those of the settings folders (settings, language, markers, logs,
    the recovery copy, the plug-in lists and records), of the templates, channel and effect
    presets and kits, and of the projects in the recent list. Only temporaries of the files
    the program writes in that folder count (by name in the settings folders, by kind in
    the document folders, the project's own name beside a project): a user's file that
    only looks like one stays, byte for byte. A temporary that holds a whole document
    whose own file is missing is made that file again instead. A temporary that a running
    copy of the program still writes is left to it. Message thread unless said.
*/

/** Whether the file holds a whole document of the kind its extension names: a property
    list (projects, templates, channel presets), an XML file (settings, plug-in lists) or
    a JSON file (effect presets, kits). Any other kind never counts as whole. Any thread. */
bool holdsWholeDocument (const juce::File& file);

/** Sweeps the settings folder and the family's folder, before anything reads them; a
    file made again reaches the disk on the file writer's thread. */
void sweepSettingsTemporaries();

/** Sweeps the program's document folders (templates, presets, effect presets, kits) now,
    and hands the sweep of the recent projects' temporaries to the file writer's thread
    (their folders may be anywhere, on any disk). The folders of files made again are
    added to `writtenFolders` for the caller to hand to the disk. */
void sweepDocumentTemporaries (const juce::StringArray& recentProjects, juce::StringArray& writtenFolders);

} // namespace ondrel
