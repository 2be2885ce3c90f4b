#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Installation of the built-in default content into the documents folder: the factory
    effect presets on every start for each effect that has no preset folder yet, and the
    channel presets and the default project once (marker `defaults_installed`), again
    whenever the marker exists but the Presets folder holds no preset (a healing run).
    Everything here runs on the message thread; write failures are silent and show only
    in the install log's count.
*/

/** Writes the factory effect presets of every effect whose folder under
    documents/Plug-In Presets did not exist when the call began. */
void installEffectPresets();

/** The start step's installation: effect presets, first-run document, and (when needed)
    the channel presets, the default project, the old preset folders, the install log
    and the marker. */
void installDefaults();

/** Copies every *.plist file directly inside `source` to `destination` when no file of that
    name exists there; creates `destination` only when `source` is a folder. */
void copyMissingPlists (const juce::File& source, const juce::File& destination);

/** The number of *.plist files directly inside `folder`; 0 when it is not a folder. */
int countPlistFiles (const juce::File& folder);

} // namespace ondrel
