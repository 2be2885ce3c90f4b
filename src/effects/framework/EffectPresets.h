#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    Effect presets: the settings of one insert effect (built-in, FX Chain or hosted
    plug-in) kept under a name, one small JSON file per preset:

        <base folder>/Plug-In Presets/<effect name>/<preset name>.ondrelfxpreset
        {"type": 4, "values": [-24.0, 3.0, ...]}      or      {"type": 1073741829, "state": "..."}

    These functions only read and write the files; what the values mean and how a loaded
    preset is applied is the caller's (the values map to parameters by index). Effect
    and preset names become file names through the legal-name rule, and a name that
    would leave its folder (".", "..", only dots and blanks) becomes "_".
    Everything runs on the message thread.
*/
struct EffectPreset
{
    std::vector<float> values;   ///< parameter values in index order
    juce::String state;          ///< when not empty, stored instead of values (plug-in state, Base64)
};

/** The file extension of preset files. */
constexpr const char* effectPresetExtension = ".ondrelfxpreset";

/** The process-wide folder under which "Plug-In Presets" lies; empty at start (then no
    preset can be found or written). Callers point it at the documents folder. */
juce::File& presetBaseFolder();

/** base / "Plug-In Presets" / legal effect name; nothing is created. Empty without a base. */
juce::File effectPresetFolder (const juce::String& effectName);

/** A typed preset name made a file name: trimmed, made a legal file name and trimmed again;
    empty for "." and "..". */
juce::String cleanEffectPresetName (const juce::String& typed);

/** The file of a preset; nothing is created. Empty without a base. */
juce::File effectPresetFile (const juce::String& effectName, const juce::String& presetName);

/** The names of the effect's presets in natural order ("Preset 1, preset 2, Preset 10").
    For "FX Chain" the old presets of the Channel Strip folder are moved in first. */
juce::StringArray listEffectPresets (const juce::String& effectName);

/** Told on the message thread once a preset's file is written: an error text, empty on success. */
using EffectPresetWritten = std::function<void (const juce::String& error)>;

/** Writes a preset (replacing one of that name) through the file writer; returns an
    error text, empty on success. With `written`, the call returns once the file is handed
    over (an error then is one found before: no name, no folder) and `written` tells how
    the write went; without it, the call waits for the disk (tests, other threads). */
juce::String saveEffectPreset (const juce::String& effectName, int typeId,
                               const juce::String& presetName, const EffectPreset& preset,
                               EffectPresetWritten written = {});

/** Reads a preset of this type id. False, leaving `preset` untouched, for a missing or
    malformed file or another type; false (cleared) when it holds neither values nor state.
    Values are read as the dynamic value converts them (null gives 0), held to float's
    finite range, so a preset loaded and saved again stores the same numbers. */
bool loadEffectPreset (const juce::String& effectName, int typeId,
                       const juce::String& presetName, EffectPreset& preset);

/** As above for a preset of this effect (its name and type id), each value read through
    the parameter of its index: clamped to its range, one that is not finite its default.
    Values beyond the parameters are read as above. */
bool loadEffectPreset (const InsertEffect& effect, const juce::String& presetName, EffectPreset& preset);

/** Sets each parameter of `effect` to the loaded value of its index, clamped, and a
    parameter the values do not reach (an older, shorter preset) to its default. */
void applyEffectPresetValues (InsertEffect& effect, const std::vector<float>& values);

/** Renames a preset file; true when done (or old and new are the same file). */
bool renameEffectPreset (const juce::String& effectName, const juce::String& oldName,
                         const juce::String& newName);

/** Deletes a preset file; true when nothing of that name is left. */
bool deleteEffectPreset (const juce::String& effectName, const juce::String& presetName);

/** "Show in Explorer": makes the effect's preset folder when missing and opens it in the
    desktop's file manager. False when it cannot be made or opened. */
bool showEffectPresetFolder (const juce::String& effectName);

/** Copies the FX Chain presets (type 37) of the "Channel Strip" folder into the "FX Chain"
    folder, skipping names that exist there; once per base folder and run. */
void migrateFxChainPresets();

/** Parses preset text: false, leaving result alone, for malformed JSON or nesting
    deeper than 256 levels. */
bool parsePresetJson (const juce::String& text, juce::var& result);

} // namespace ondrel
