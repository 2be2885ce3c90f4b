/*
 * Stores each effect preset as a JSON file in a folder per effect below the base folder. Effect
 * and preset names pass through safeElement and childInside on their way to a path, so saving,
 * loading, renaming and deleting agree on the same file. Until presetBaseFolder() is set those
 * paths are empty files, which the functions here treat as failure or as an empty list. A file
 * carries the effect's type and either a state text or a list of values, and loading refuses a
 * file of another type. Listing the FX Chain's presets first copies over those kept in the Channel
 * Strip folder.
 */
#include "effects/framework/EffectPresets.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/SafeUtf8.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/framework/InsertEffect.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "platform/ShellOpen.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace ondrel
{
namespace
{
    const char* const presetsFolderName = "Plug-In Presets";
    const char* const fxChainName = "FX Chain";
    const char* const channelStripName = "Channel Strip";

    /** A name as one path element: trimmed and made a legal file name (trimmed again
        when asked); a result that would not name a child of its folder ("", ".", "..",
        only dots and blanks) becomes "_". */
    juce::String safeElement (const juce::String& name, bool trimAgain)
    {
        auto legal = juce::File::createLegalFileName (name.trim());

        // Dropping illegal characters can leave a blank at the end, as "EQ ?" becomes "EQ ".
        if (trimAgain)
            legal = legal.trim();

        if (legal.isEmpty() || legal.containsOnly (". "))
            return "_";

        return legal;
    }

    /** The child of a folder with this element name, never outside the folder. */
    juce::File childInside (const juce::File& folder, const juce::String& element)
    {
        // getChildFile reads a leading "~" as the home folder; "./" keeps it a plain name.
        auto child = folder.getChildFile (element.startsWithChar ('~') ? "./" + element : element);

        // Whatever the element did to the path, the result must be a direct child of the folder;
        // otherwise the plain name "_" is used.
        if (child.getParentDirectory() != folder)
            child = folder.getChildFile ("_");

        return child;
    }

    int presetType (const juce::var& parsed)
    {
        // A missing type reads as -1.
        return storedInteger (parsed.getProperty ("type", -1), -1);
    }

    /** A preset file from disk as text: only a regular file of at most 16 MiB. */
    bool readPresetText (const juce::File& file, juce::String& text)
    {
        constexpr std::size_t maxPresetBytes = (std::size_t) 16 * 1024 * 1024;
        return loadTextFileSafely (file, maxPresetBytes, text);
    }

    /** A stored preset value, held to float's finite range: beyond it the nearest end,
        NaN 0 (as null). */
    float storedPresetValue (const juce::var& v)
    {
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        const auto d = storedNumber (v);
        // NaN is tested first because it would pass through jlimit unchanged. The limit is applied
        // as a double, before the cast, since a value beyond float's range has no defined
        // conversion.
        return std::isnan (d) ? 0.0f : (float) juce::jlimit (-largest, largest, d);
    }

    /** A stored preset value for a parameter: clamped to its range, its default when the
        stored number is not finite. */
    float storedParamValue (const ParamDef& def, const juce::var& v)
    {
        const auto d = storedNumber (v);
        return std::isfinite (d) ? (float) juce::jlimit ((double) def.minValue, (double) def.maxValue, d) : def.defaultValue;
    }

    // Shared by both loadEffectPreset forms. With an effect, values are held to its parameter
    // ranges; with null, only to float's range.
    bool readPreset (const juce::String& effectName, int typeId, const juce::String& presetName, EffectPreset& preset,
                     const InsertEffect* effect)
    {
        const auto file = effectPresetFile (effectName, presetName);
        juce::var parsed;
        juce::String text;

        if (! file.existsAsFile() || ! readPresetText (file, text) || ! parsePresetJson (text, parsed))
            return false;

        if (! parsed.isObject() || presetType (parsed) != typeId)
            return false;

        // Cleared only once the file has parsed and its type matched, so an earlier failure leaves
        // the caller's preset as it was.
        preset = {};
        preset.state = storedText (parsed.getProperty ("state", {}));

        if (const auto* values = parsed.getProperty ("values", {}).getArray())
        {
            preset.values.reserve ((size_t) values->size());

            for (const auto& v : *values)
            {
                // The size so far is the index of the next value. For an effect with 3 parameters
                // and a file with 5 values, values 0 to 2 are held to their parameters' ranges and
                // 3 and 4 only to float's range.
                const auto* def = effect != nullptr && (int) preset.values.size() < effect->numParams()
                                      ? effect->paramDef ((int) preset.values.size())
                                      : nullptr;
                preset.values.push_back (def != nullptr ? storedParamValue (*def, v) : storedPresetValue (v));
            }
        }

        // A file with neither a state nor values does not count as a preset.
        return preset.state.isNotEmpty() || ! preset.values.empty();
    }

    // The base folder that migrateFxChainPresets last handled, kept for the run of the program.
    juce::String& lastMigratedBase()
    {
        static juce::String path;
        return path;
    }
}

//==============================================================================
bool parsePresetJson (const juce::String& text, juce::var& result)
{
    // The program's front door for outside JSON: nesting deeper than 256 levels and
    // malformed text are refused without recursion.
    juce::var parsed;

    if (! parseJsonSafely (text, parsed))
        return false;

    // Assigned only on success, so a refused text leaves the caller's result alone.
    result = parsed;
    return true;
}

// Returns a reference, so the program sets the base folder by assigning to it.
juce::File& presetBaseFolder()
{
    static juce::File base;
    return base;
}

juce::File effectPresetFolder (const juce::String& effectName)
{
    const auto& base = presetBaseFolder();

    if (base == juce::File())
        return {};

    return childInside (base.getChildFile (presetsFolderName), safeElement (effectName, true));
}

juce::String cleanEffectPresetName (const juce::String& typed)
{
    auto name = juce::File::createLegalFileName (typed.trim()).trim();

    // Here "." and ".." give an empty name, so the caller can turn them down, where safeElement
    // would replace them with "_".
    if (name == "." || name == "..")
        return {};

    return name;
}

juce::File effectPresetFile (const juce::String& effectName, const juce::String& presetName)
{
    const auto folder = effectPresetFolder (effectName);

    if (folder == juce::File())
        return {};

    // listEffectPresets skips names that look like a write's temporary, so the whole name,
    // extension included, goes through nonTemporaryFileName.
    return childInside (folder, nonTemporaryFileName (safeElement (presetName, false) + effectPresetExtension));
}

//==============================================================================
juce::StringArray listEffectPresets (const juce::String& effectName)
{
    // Runs before the folder is checked, because the migration may be what creates it.
    if (effectName == fxChainName)
        migrateFxChainPresets();

    juce::StringArray names;
    const auto folder = effectPresetFolder (effectName);

    if (! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + effectPresetExtension))
        if (! isWriteTemporaryName (file.getFileName()))   // a write's temporary is no preset
            names.add (file.getFileNameWithoutExtension());

    // Natural order puts "Pad 2" before "Pad 10".
    names.sortNatural();
    return names;
}

// Returns an empty string on success, else a message for the user. With a callback, an empty
// result only means that the write was handed over; the callback then gets the outcome in the same
// form.
juce::String saveEffectPreset (const juce::String& effectName, int typeId,
                               const juce::String& presetName, const EffectPreset& preset,
                               EffectPresetWritten written)
{
    // Checked here because effectPresetFile would turn such a name, for example "?", into "_" and
    // save under a name nobody typed.
    if (juce::File::createLegalFileName (presetName.trim()).isEmpty())
        return translate ("The preset needs a name.");

    auto* object = new juce::DynamicObject();
    // The var shares ownership of the reference-counted object and frees it, so it must not be
    // deleted by hand.
    const juce::var root (object);
    object->setProperty ("type", typeId);

    // The state takes precedence: when there is one, the values are not written.
    if (preset.state.isNotEmpty())
    {
        object->setProperty ("state", preset.state);
    }
    else
    {
        juce::Array<juce::var> values;
        values.ensureStorageAllocated ((int) preset.values.size());

        for (const float v : preset.values)
            values.add ((double) v);

        object->setProperty ("values", values);
    }

    const auto file = effectPresetFile (effectName, presetName);

    // A folder that cannot be made shows as the write failure below, with its reason.
    const auto failure = translate ("Cannot write \"{1}\".", file.getFullPathName());
    // No base folder is reported as ENOENT, and a folder that already has the preset's file name
    // as EISDIR.
    const int folderError = file == juce::File() ? ENOENT : makeFolderForWrite (file.getParentDirectory());
    if (folderError != 0 || file.isDirectory())
        return withWriteFailureReason (failure, folderError != 0 ? folderError : EISDIR);

    auto& writer = DurableWriter::shared();
    const auto text = juce::JSON::toString (root, true, 15);
    if (! written)
    {
        int error = 0;
        if (writer.replaceTextAndWait (file, text, "\r\n", 60000, &error) == DurableWriter::Outcome::written)
            return {};
        return withWriteFailureReason (failure, error);
    }

    // The lambda holds copies of the callback and the message, as it may run after this function
    // has returned.
    writer.replaceTextTellingError (file, text, [written, failure] (bool ok, int error)
    {
        written (ok ? juce::String() : withWriteFailureReason (failure, error));
    }, "\r\n");
    return {};
}

bool loadEffectPreset (const juce::String& effectName, int typeId,
                       const juce::String& presetName, EffectPreset& preset)
{
    return readPreset (effectName, typeId, presetName, preset, nullptr);
}

bool loadEffectPreset (const InsertEffect& effect, const juce::String& presetName, EffectPreset& preset)
{
    return readPreset (effect.name(), effect.typeId(), presetName, preset, &effect);
}

// Sets every defined parameter, so nothing of the previous sound remains. With 10 parameters and 8
// values, parameters 8 and 9 go to their defaults; surplus values are ignored.
void applyEffectPresetValues (InsertEffect& effect, const std::vector<float>& values)
{
    for (int i = 0; i < effect.numParams(); ++i)
        if (const auto* def = effect.paramDef (i))
            effect.setParamClamped (i, i < (int) values.size() ? values[(size_t) i] : def->defaultValue);
}

bool renameEffectPreset (const juce::String& effectName, const juce::String& oldName,
                         const juce::String& newName)
{
    if (juce::File::createLegalFileName (newName.trim()).isEmpty())
        return false;

    const auto from = effectPresetFile (effectName, oldName);
    const auto to = effectPresetFile (effectName, newName);

    if (from == juce::File() || to == juce::File())
        return false;

    // Different spellings can clean to one path, as "Pad" and " Pad " do; there is then nothing to
    // move.
    if (from.getFullPathName() == to.getFullPathName())
        return true;

    // Checked before the target is deleted, so a missing source cannot cost the user the preset
    // that already has the new name.
    if (! from.exists())
        return false;

    // A name that differs only in letter case may be the same file elsewhere: never
    // delete it first.
    if (! from.getFullPathName().equalsIgnoreCase (to.getFullPathName()) && to.exists() && ! to.deleteFile())
        return false;

    return from.moveFileTo (to);
}

bool deleteEffectPreset (const juce::String& effectName, const juce::String& presetName)
{
    const auto file = effectPresetFile (effectName, presetName);
    // JUCE's deleteFile also reports success for a file that does not exist, so the empty path
    // must be ruled out first. True means that the preset is gone, not that it was there.
    return file != juce::File() && file.deleteFile();
}

bool showEffectPresetFolder (const juce::String& effectName)
{
    const auto folder = effectPresetFolder (effectName);

    // Creates the folder if needed, so it can be opened before any preset has been saved.
    if (folder == juce::File() || ! folder.createDirectory())
        return false;

    return openInFileManager (folder);
}

void migrateFxChainPresets()
{
    const auto base = presetBaseFolder().getFullPathName();

    if (base == lastMigratedBase())
        return;

    // Noted before the work starts, so an early return or a failed copy is not tried again on
    // every listing, only after the base folder has changed.
    lastMigratedBase() = base;

    const auto source = effectPresetFolder (channelStripName);
    const auto target = effectPresetFolder (fxChainName);

    if (! source.isDirectory() || target == juce::File())
        return;

    for (const auto& file : source.findChildFiles (juce::File::findFiles, false, juce::String ("*") + effectPresetExtension))
    {
        if (isWriteTemporaryName (file.getFileName()))
            continue;

        juce::var parsed;
        juce::String text;

        // Only files whose stored type is the FX Chain's are copied; other presets in the source
        // folder are passed over.
        if (! readPresetText (file, text) || ! parsePresetJson (text, parsed) || ! parsed.isObject()
            || presetType (parsed) != EffectTypeId::fxChain)
            continue;

        const auto copy = target.getChildFile (file.getFileName());

        // A preset already in the target folder wins, so a repeated run never overwrites the
        // user's later changes.
        if (copy.existsAsFile())
            continue;

        // Made only when there is a file to copy, so a run that finds none leaves no empty folder
        // behind.
        target.createDirectory();
        file.copyFileTo (copy);   // a failed copy is ignored; the source stays
    }
}

} // namespace ondrel
