#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    Channel presets: "<name>.plist" files in a strip's preset folder ("InstrumentPresets"
    for Instrument strips, "Presets" for the others), each a property list of a strip
    settings object, whole or "partial" (only some parts, with partial = true). The strip's
    own preset row (ChannelStripPresets.cpp) lists, loads, steps and resets; these are the
    files, the trimming to parts, the matching and the dialogs' completions. Message thread.
*/

/** The file name (without ".plist") of a preset name: the characters "#@,;:<>*^|?\/ and
    control characters removed, cut to 128 characters. Empty when nothing usable is left:
    nothing at all, or only dots and blanks (".", "..": they name folders). */
juce::String presetFileName (const juce::String& name);

/** The preset file of `name` in `folder`; an empty File when the name has no file name. */
juce::File presetFileIn (const juce::File& folder, const juce::String& name);

/** The "*.plist" files directly inside `folder`, sorted by file name in code-point order. */
juce::Array<juce::File> listPresetFiles (const juce::File& folder);

/** The preset name of a listed file: its file name without the ".plist" at its end
    (empty for a file named only ".plist"). */
juce::String presetNameOf (const juce::File& file);

/** A stored settings object (or a strip entry carrying one under "settings") trimmed to
    the parts of `partsMask`: mask 63 or a value that is not an object comes back as it
    is; otherwise a deep copy without the keys of the parts whose bit is clear, marked
    partial (its "settings" too), and without "preset". */
juce::var stripSettingsToPresetVar (const juce::var& object, int partsMask);

/** Removes from `object` every key of every part whose bit is clear in `partsMask`. */
void removePresetParts (juce::DynamicObject& object, int partsMask);

/** The comparable text of a stored settings object: read with its defaults and clamps,
    written back whole as one-line JSON. Empty for a value that is not an object. */
juce::String presetSettingsText (const juce::var& stored);

/** The name of the first preset of the strip's folder whose settings equal the strip's
    (plug-in states compared in their stored form), or empty. Files are read again only
    when their modification time changes. */
juce::String findMatchingPreset (ChannelStrip& strip);

/** Forgets what findMatchingPreset has read (tests). */
void clearPresetTextCache();

/** Between these calls (a scene's apply, which looks for the matching preset of every
    strip it changes) findMatchingPreset lists each preset folder once and its files'
    times once. Pairs nest. Message thread. */
void beginKeepingPresetListings();
void endKeepingPresetListings();

/** Every strip beside `strip` (the children of its parent) lists its presets again:
    `strip` selecting `nameToSelect`, the others what their boxes show. */
void refreshAllPresetLists (ChannelStrip& strip, const juce::String& nameToSelect);

/** Captures the strip, trims it to its save mask (which goes back to all parts) and
    writes folder/<name>.plist; on success every list is refreshed with the new preset
    selected on `strip`. False, changing nothing, when the name has no file name or the
    folder or file cannot be written. */
bool writePresetFile (ChannelStrip& strip, const juce::String& name);

//==============================================================================
// The dialogs. Their completions run only while their strip exists.

/** The save dialog's completion: for result 1, a name that is not blank and a mask that
    is not 0, remembers the mask and saves (asking before a replace). */
void onSavePresetDialogResult (juce::Component::SafePointer<ChannelStrip> strip, int result,
                               const juce::String& nameText, int partsMask);

/** The delete confirmation's completion: result 1 moves the preset's file to the trash
    (deletes it when that fails) and refreshes every list. */
void onDeletePresetConfirmed (juce::Component::SafePointer<ChannelStrip> strip, int result, const juce::String& name);

/** The Rename Preset dialog (asynchronous, at the pointer). */
void showRenamePresetDialog (ChannelStrip& strip, const juce::String& name);

/** The rename dialog's completion: result 1 with a new file name moves the preset's file,
    or tells that the new name is taken. */
void onRenamePresetResult (juce::Component::SafePointer<ChannelStrip> strip, int result,
                           const juce::String& oldName, const juce::String& newText);

/** Shows the presets' warnings (replace, delete, rename conflict) and hands the pressed
    button's result on (1 first, 0 second). Tests install a sink that records and answers;
    an empty one restores showAlertAtPointer. */
using PresetAlertSink = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
void setPresetAlertSink (PresetAlertSink sink);

} // namespace ondrel
