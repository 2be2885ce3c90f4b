/*
 * Saves strip settings as property-list files, lists, matches, renames and deletes them, and trims
 * a settings object to chosen parts. A save runs from the dialog's result through the question
 * about replacing to the file writer; the chosen parts travel in the strip's presetPartsToSave,
 * which returns to all parts whether the save goes ahead or is dropped. Matching compares settings
 * as text, helped by a cache by file path and, between the begin and end calls, by kept folder
 * listings. Answers and write results arrive in callbacks that hold weak references and act only
 * while the strip exists.
 */
#include "strip/state/ChannelPresets.h"

#include "core/PropertyList.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "platform/FileEntries.h"
#include "platform/RecycleBin.h"
#include "strip/ChannelStrip.h"
#include "strip/StripCapture.h"
#include "strip/state/StripPresetParts.h"
#include "strip/StripSelection.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/WindowPlacement.h"

#include <map>
#include <vector>

namespace ondrel
{
namespace
{
constexpr int maxPresetNameLength = 128;

PresetAlertSink& presetAlertSink()
{
    static PresetAlertSink sink;
    return sink;
}

// An installed sink takes the alert whatever overWindow says; the flag only chooses the placement
// when no sink is set.
void showPresetAlert (const juce::MessageBoxOptions& options, std::function<void (int)> onResult, bool overWindow = false)
{
    if (auto& sink = presetAlertSink())
        sink (options, std::move (onResult));
    else if (overWindow)
        showAlertOverWindow (options, std::move (onResult));
    else
        showAlertAtPointer (options, std::move (onResult));
}

juce::MessageBoxOptions warning (ChannelStrip& strip, const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (title)
        .withMessage (message)
        .withAssociatedComponent (&strip);
}

/** "Save Preset" on the mixer window: the preset's file could not be written, and why
    (the system's error number, 0 when not known). */
void showPresetWriteFailure (ChannelStrip& strip, const juce::File& file, int error)
{
    const auto message = withWriteFailureReason (translate ("Could not write \"{1}\".", file.getFileName()), error);
    showPresetAlert (warning (strip, translate ("Save Preset"), message).withButton ("OK"), {}, true);
}

/** What findMatchingPreset knows of one file: its record and the record's text. */
struct CachedPresetText
{
    juce::int64 modified = 0;
    StripSettings settings;
    juce::String text;
};

/** Whether two records can be written as the same text: each field that is not a real
    number is the same and each list of values as long. (Real numbers that differ can still
    be written alike, beyond the digits the text keeps.) */
bool sameApartFromRealNumbers (const StripSettings& a, const StripSettings& b)
{
    if (a.inputId != b.inputId || a.extraAppHashes != b.extraAppHashes || a.extraInputIds != b.extraInputIds
        || a.appMono != b.appMono || a.midiPort != b.midiPort || a.midiChannel != b.midiChannel || a.phase != b.phase
        || a.hpfSc.src != b.hpfSc.src || a.lpfSc.src != b.lpfSc.src || a.outputId != b.outputId
        || a.outputExtra != b.outputExtra || a.panMode != b.panMode || a.meterSrc != b.meterSrc
        || a.insertId != b.insertId || a.insertBypassed != b.insertBypassed || a.insertNp != b.insertNp
        || a.insertPluginState != b.insertPluginState || a.insertPluginName != b.insertPluginName
        || a.insertPresetName != b.insertPresetName || a.sendId != b.sendId || a.sendPre != b.sendPre
        || a.sendMuted != b.sendMuted)
        return false;

    // Only the lengths are compared: the values are real numbers, which may differ and still be
    // written alike, so the text comparison decides about them.
    for (size_t slot = 0; slot < a.insertParams.size(); ++slot)
        if (a.insertParams[slot].size() != b.insertParams[slot].size())
            return false;

    return true;
}

std::map<juce::String, CachedPresetText>& presetTextCache()
{
    static std::map<juce::String, CachedPresetText> cache;
    return cache;
}

/** A preset folder's files with their modification times, as listed. */
struct PresetListing
{
    juce::Array<juce::File> files;
    std::vector<juce::int64> modified;
};

/** The listings kept while a scene is applied, by folder. */
struct KeptListings
{
    // The begin calls not yet matched by an end call; folders is used only while this is above 0.
    int depth = 0;
    std::map<juce::String, PresetListing> folders;
};

KeptListings& keptListings()
{
    static KeptListings kept;
    return kept;
}

PresetListing listPresetsWithTimes (const juce::File& folder)
{
    PresetListing listing;
    listing.files = listPresetFiles (folder);

    // Both lists grow in the same order, so modified[i] belongs to files[i]; findMatchingPreset
    // reads them with one index.
    for (const auto& file : listing.files)
        listing.modified.push_back (file.getLastModificationTime().toMilliseconds());

    return listing;
}

/** The folder's listing: the kept one while a scene is applied, else a fresh one. */
PresetListing presetListing (const juce::File& folder)
{
    auto& kept = keptListings();
    if (kept.depth <= 0)
        return listPresetsWithTimes (folder);

    // The first request for a folder reads the disk and later ones get that same listing. A file
    // added or changed in between is therefore not noticed until the last end call has dropped the
    // listings.
    auto known = kept.folders.find (folder.getFullPathName());
    if (known == kept.folders.end())
        known = kept.folders.emplace (folder.getFullPathName(), listPresetsWithTimes (folder)).first;

    return known->second;
}

juce::String settingsJson (const StripSettings& settings)
{
    // Written on one line with at most 15 decimal places. Both sides of a match must go through
    // this function, because the texts are compared for equality.
    return juce::JSON::toString (stripSettingsToVar (settings), true, 15);
}
} // namespace

//==============================================================================
juce::String presetFileName (const juce::String& name)
{
    juce::String kept;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Drops the control characters, which the framework's rule below does not look for: a tab
        // (0x09), 0x7F and 0x85 go, while a space (0x20) and 0xA0 stay.
        if (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0))
            kept += juce::String::charToString (c);
    }

    // The framework's rule: its reserved characters removed, cut to 128 characters.
    auto legal = juce::File::createLegalFileName (kept);

    if (legal.length() > maxPresetNameLength)
        legal = legal.substring (0, maxPresetNameLength);

    // A name of dots and spaces alone, such as "..", counts as no name. The empty result is the
    // signal for this, and callers must test for it before they build a path.
    if (legal.removeCharacters (". ").isEmpty())
        return {};

    return legal;
}

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    const auto legal = presetFileName (name);
    // An empty File stands for an unusable name; joining an empty name to the folder would give a
    // file called just ".plist".
    return legal.isEmpty() ? juce::File() : folder.getChildFile (nonTemporaryFileName (legal + ".plist"));
}

juce::Array<juce::File> listPresetFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.plist");

    // A write's temporary is no preset, whatever it holds.
    files.removeIf ([] (const juce::File& f) { return isWriteTemporaryName (f.getFileName()); });

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Code-point order: "Zed" before "alpha".
        return a.getFileName().compare (b.getFileName()) < 0;
    });

    return files;
}

juce::String presetNameOf (const juce::File& file)
{
    const auto fileName = file.getFileName();
    // The six characters are ".plist". The test is case-sensitive, so "Lead.PLIST" takes the
    // second way; both give "Lead".
    return fileName.endsWith (".plist") ? fileName.dropLastCharacters (6) : file.getFileNameWithoutExtension();
}

//==============================================================================
void removePresetParts (juce::DynamicObject& object, int partsMask)
{
    const auto& parts = stripPresetParts();

    // Bit i keeps part i: with a mask of 5 (bits 0 and 2) the keys of parts 0 and 2 stay and those
    // of the other parts go. A key that belongs to no part stays whatever the mask.
    for (int i = 0; i < numStripPresetParts; ++i)
        if ((partsMask & (1 << i)) == 0)
            for (const auto& key : parts[(size_t) i].keys)
                object.removeProperty (juce::Identifier (key));
}

juce::var stripSettingsToPresetVar (const juce::var& object, int partsMask)
{
    // With all parts chosen, or a value that is no object, the argument itself comes back: not a
    // copy, and without the "partial" mark. The result may therefore share its object with the
    // caller's. Bits above the known parts are ignored.
    if ((partsMask & allStripPresetParts) == allStripPresetParts || ! object.isObject())
        return object;

    static const juce::Identifier partialKey ("partial"), settingsKey ("settings"), presetKey ("preset");

    // The trimming below removes keys in place, so it needs a copy to leave the caller's object
    // whole.
    auto copy = object.clone();
    auto* top = copy.getDynamicObject();

    if (top == nullptr)
        return object;

    removePresetParts (*top, partsMask);
    top->setProperty (partialKey, true);

    // An object can carry settings in a nested object as well. It gets the same trim and mark, or
    // the parts left out would still be found there.
    if (top->hasProperty (settingsKey))
    {
        auto settings = top->getProperty (settingsKey).clone();

        if (auto* inner = settings.getDynamicObject())
        {
            removePresetParts (*inner, partsMask);
            inner->setProperty (partialKey, true);
        }

        top->setProperty (settingsKey, settings);
    }

    top->removeProperty (presetKey);
    return copy;
}

//==============================================================================
juce::String presetSettingsText (const juce::var& stored)
{
    if (! stored.isObject())
        return {};

    // Reading into StripSettings and writing it out again gives the same form of text that
    // findMatchingPreset compares, whatever the layout of the stored object.
    return settingsJson (stripSettingsFromVar (stored));
}

// Goes through the folder in file name order and returns the first preset whose text equals the
// strip's, so of two equal presets the earlier name wins. An empty result means no match. The
// tests run from cheap to costly: the file's time, then the fields that are not real numbers, then
// the whole text.
juce::String findMatchingPreset (ChannelStrip& strip)
{
    StripSettings settings;

    {
        // Preset files hold plug-in states inline; so must the strip's side.
        ScopedPluginStateForm form (true);
        settings = captureStripSettings (strip);
    }

    // The strip's text is written only for a preset that can match it.
    juce::String current;
    auto& cache = presetTextCache();
    const auto listing = presetListing (strip.presetFolder());

    for (int i = 0; i < listing.files.size(); ++i)
    {
        const auto& file = listing.files.getReference (i);
        const auto modified = listing.modified[(size_t) i];
        auto known = cache.find (file.getFullPathName());

        // The file is read only when it is new to the cache or its time differs. Any difference
        // counts, not just a later time, so an older file put back under the same name is read
        // again.
        if (known == cache.end() || known->second.modified != modified)
        {
            CachedPresetText read;
            read.modified = modified;

            // A file that yields no object is cached too, with an empty text. It is skipped below
            // and not read again until its time changes.
            if (const auto stored = readPlistFile (file); stored.isObject())
            {
                read.settings = stripSettingsFromVar (stored);
                read.text = settingsJson (read.settings);
            }

            known = cache.insert_or_assign (file.getFullPathName(), std::move (read)).first;
        }

        const auto& preset = known->second;

        if (preset.text.isEmpty() || ! sameApartFromRealNumbers (settings, preset.settings))
            continue;

        // Written at the first candidate and reused for the later ones. The settings were captured
        // once before the loop, so the text cannot go stale within it.
        if (current.isEmpty())
            current = settingsJson (settings);

        if (preset.text == current)
            return presetNameOf (file);
    }

    return {};
}

void clearPresetTextCache()
{
    presetTextCache().clear();
}

void beginKeepingPresetListings()
{
    // Calls may nest: after two begins the listings stay until the second end, so each begin needs
    // its own end.
    ++keptListings().depth;
}

void endKeepingPresetListings()
{
    auto& kept = keptListings();
    // The depth is tested before it is lowered, so an end without a begin changes nothing and
    // cannot make it negative. On reaching 0 the listings are dropped, and the next lookup reads
    // the folder again.
    if (kept.depth > 0 && --kept.depth == 0)
        kept.folders.clear();
}

//==============================================================================
void refreshAllPresetLists (ChannelStrip& strip, const juce::String& nameToSelect)
{
    for (auto* s : siblingStrips (strip))
        s->refreshPresetList (s == &strip ? nameToSelect : s->presetBox.getText());
}

bool writePresetFile (ChannelStrip& strip, const juce::String& name)
{
    // The mask is taken and reset before anything can fail. It holds for this one write, and none
    // of the early returns below can leave a partial choice behind for the next save.
    const auto mask = strip.presetPartsToSave;
    strip.presetPartsToSave = allStripPresetParts;

    const auto folder = strip.presetFolder();
    const auto legal = presetFileName (name);

    if (legal.isEmpty())
        return false;

    // The folder is made before the settings are captured; a result other than 0 is the error
    // number that the message explains.
    if (const int error = makeFolderForWrite (folder); error != 0)
    {
        showPresetWriteFailure (strip, presetFileIn (folder, name), error);
        return false;
    }

    StripSettings settings;

    {
        // A file outlives the plug-in state pool: states go in whole.
        ScopedPluginStateForm form (true);
        settings = captureStripSettings (strip);
    }

    // The lists read the folder: they are refreshed once the file is there, and a write
    // that fails on the disk says so then.
    const auto file = presetFileIn (folder, name);
    int notHanded = 0;
    // A result of true means that the writer took the file, not that it is on the disk: that
    // outcome comes through the callback. When the writer does not take it, notHanded carries the
    // error and the message is shown right here.
    const bool handed = handPlistFileToWriter (file, stripSettingsToPresetVar (stripSettingsToVar (settings), mask),
                                               [safe = juce::Component::SafePointer<ChannelStrip> (&strip), legal, file] (bool written, int error)
                                               {
                                                   // The strip may be gone by the time the write ends.
                                                   // Then neither the lists nor a message are shown,
                                                   // and the file stays as the writer left it.
                                                   auto* s = safe.getComponent();
                                                   if (s == nullptr)
                                                       return;
                                                   // The cleaned name is selected, not the typed one,
                                                   // because the lists show file names: "A/B" is saved
                                                   // and selected as "AB".
                                                   if (written)
                                                       refreshAllPresetLists (*s, legal);
                                                   else
                                                       showPresetWriteFailure (*s, file, error);
                                               },
                                               &notHanded);
    if (! handed)
        showPresetWriteFailure (strip, file, notHanded);
    return handed;
}

//==============================================================================
void onSavePresetDialogResult (juce::Component::SafePointer<ChannelStrip> strip, int result,
                               const juce::String& nameText, int partsMask)
{
    auto* s = strip.getComponent();
    const auto name = nameText.trim();

    // A mask of 0 would save no part, so it ends here like a cancel, before the remembered mask or
    // the strip's is touched.
    if (result != 1 || s == nullptr || name.isEmpty() || partsMask == 0)
        return;

    rememberedPartsMask() = partsMask;
    // Must be set before the call below, which may write at once: writePresetFile takes the mask
    // from the strip. The remembered mask stays even if the user then declines to replace a file.
    s->presetPartsToSave = partsMask;
    s->confirmAndSavePreset (name);
}

void ChannelStrip::confirmAndSavePreset (const juce::String& name)
{
    const auto file = presetFileIn (presetFolder(), name);

    if (file == juce::File())
    {
        // No write follows on this path, so the reset that writePresetFile would do is done here.
        presetPartsToSave = allStripPresetParts;
        return;
    }

    if (! file.existsAsFile())
    {
        writePresetFile (*this, name);
        return;
    }

    const auto message = translate ("A preset named \"{1}\" already exists.\nDo you want to replace it?", name);
    auto options = warning (*this, translate ("Replace Preset"), message)
                       .withButton (translate ("Replace"))
                       .withButton (translate ("Cancel"));

    // The chosen parts wait on the strip while the question is open. Result 1, the first button,
    // leads to the write, which uses and resets them; any other answer resets them here.
    showPresetAlert (options, [safe = juce::Component::SafePointer<ChannelStrip> (this), name] (int result)
    {
        if (auto* s = safe.getComponent())
        {
            if (result == 1)
                writePresetFile (*s, name);
            else
                s->presetPartsToSave = allStripPresetParts;
        }
    });
}

void ChannelStrip::confirmAndDeletePreset (const juce::String& name)
{
    auto options = warning (*this, translate ("Delete Preset"), translate ("Delete preset \"{1}\"?", name))
                       .withButton (translate ("Delete"))
                       .withButton (translate ("Cancel"));

    showPresetAlert (options, [safe = juce::Component::SafePointer<ChannelStrip> (this), name] (int result)
    {
        onDeletePresetConfirmed (safe, result, name);
    });
}

void onDeletePresetConfirmed (juce::Component::SafePointer<ChannelStrip> strip, int result, const juce::String& name)
{
    auto* s = strip.getComponent();

    // Only a name that is its own file name: another would reach another preset's file.
    if (result != 1 || s == nullptr || presetFileName (name) != name)
        return;

    const auto file = presetFileIn (s->presetFolder(), name);

    // Deleting for good is only the fallback for when the recycle bin does not take the file. A
    // file that is already gone is no error: the lists are still refreshed below, so its name can
    // leave them.
    if (file.existsAsFile() && ! moveToRecycleBin (file))
        file.deleteFile();

    refreshAllPresetLists (*s, s->presetBox.getText());
}

//==============================================================================
void showRenamePresetDialog (ChannelStrip& strip, const juce::String& name)
{
    auto* window = new juce::AlertWindow (translate ("Rename Preset"), translate ("Preset name:"),
                                          juce::MessageBoxIconType::NoIcon, &strip);
    window->addTextEditor ("name", name, "Name:");
    window->addButton (translate ("Rename"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openAtPointer (*window, &strip);
    // The last argument makes the window delete itself once dismissed, so nothing else may delete
    // it. The text must be read inside the callback, while the window is there; if it is not, the
    // text is empty and onRenamePresetResult does nothing.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ChannelStrip> (&strip),
                                                                   window = juce::Component::SafePointer<juce::AlertWindow> (window),
                                                                   name] (int result)
                                                                  {
                                                                      const auto text = window != nullptr ? window->getTextEditorContents ("name") : juce::String();
                                                                      onRenamePresetResult (safe, result, name, text);
                                                                  }),
                             true);
}

void onRenamePresetResult (juce::Component::SafePointer<ChannelStrip> strip, int result,
                           const juce::String& oldName, const juce::String& newText)
{
    auto* s = strip.getComponent();

    if (result != 1 || s == nullptr)
        return;

    const auto newName = presetFileName (newText.trim());

    // The old name must be its own file name, because it is joined to the folder as it stands
    // below. An empty or unchanged new name leaves nothing to do.
    if (newName.isEmpty() || newName == oldName || presetFileName (oldName) != oldName)
        return;

    const auto folder = s->presetFolder();
    const auto oldFile = folder.getChildFile (oldName + ".plist");
    const auto newFile = folder.getChildFile (newName + ".plist");

    if (! oldFile.existsAsFile())
        return;

    // This test has to come before the move, since moveFileTo replaces a file that is already
    // there. It asks exists() and not existsAsFile(), so a folder with that name stops the rename
    // too.
    if (newFile.exists())
    {
        auto options = warning (*s, translate ("Rename Preset"), translate ("A preset named \"{1}\" already exists.",
                                                                            newName))
                           .withButton ("OK");
        showPresetAlert (options, {});
        return;
    }

    if (! oldFile.moveFileTo (newFile))
        return;

    // A strip without a parent is refreshed alone and takes the new name, whatever its box showed.
    if (s->getParentComponent() == nullptr)
    {
        s->refreshPresetList (newName);
        return;
    }

    for (auto* other : siblingStrips (*s))
    {
        const auto shown = other->presetBox.getText();
        // Boxes that showed the old name follow the rename and the others keep theirs: when "Lead"
        // becomes "Solo", a box on "Lead" goes to "Solo" and one on "Bass" stays.
        other->refreshPresetList (shown == oldName ? newName : shown);
    }
}

void setPresetAlertSink (PresetAlertSink sink)
{
    // Setting an empty sink brings the real alert windows back, because showPresetAlert tests it
    // on each call.
    presetAlertSink() = std::move (sink);
}

} // namespace ondrel
