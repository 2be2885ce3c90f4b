// The pad bank's record (settings, documents, scenes) and the kit files that carry it
// with copies of the samples.

#include "pads/SamplePads.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <map>
#include <set>

namespace ondrel
{
namespace
{
/** The largest kit file read; a kit of sixteen pads is a few kilobytes. */
constexpr std::size_t largestKitBytes = 4 * 1024 * 1024;

/** The samples folder and the copies a kit's save made, for a save that fails to take away. */
struct KitLeftovers
{
    juce::File folder;   // made by the save (none when it was there before)
    juce::Array<juce::File> files;

    void remove() const
    {
        for (const auto& f : files)
            if (entryKindAt (f) == EntryKind::file)
                f.deleteFile();

        // Only while empty: whatever else came into it stays.
        if (folder != juce::File() && entryKindAt (folder) == EntryKind::folder && folderEntries (folder).isEmpty())
            folder.deleteFile();
    }
};

double numberOr (const juce::var& object, const char* key, double fallback)
{
    const auto& value = object[key];
    return value.isDouble() || value.isInt() || value.isInt64() || value.isBool() ? (double) value : fallback;
}

/** A gain in dB held to the views' range in double, before it becomes a float (where
    -1e308 would be -infinity); NaN gives 0 dB. */
float heldGainDb (double gainDb) noexcept
{
    return std::isnan (gainDb) ? 0.0f : (float) juce::jlimit (-60.0, 6.0, gainDb);
}

int integerOr (const juce::var& object, const char* key, int fallback)
{
    return storedInteger (object[key], fallback);
}

/** The last part of a stored path, by either separator (kits may come from Windows). */
juce::String fileNameOfStoredPath (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

/** A by-name candidate in the folder; none for a name that is not a plain file name. */
juce::File namedIn (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return {};
    return childEntry (folder, name);
}

bool isRegularFile (const juce::File& file)
{
    return file != juce::File() && openRegularFileForReading (file) != nullptr;
}

/** A path from the root ("~" and relative paths are not: a record names its files in full). */
bool isFullPath (const juce::String& path)
{
    return path.startsWithChar ('/');
}

juce::File kitSamplesFolder (const juce::File& kitFile)
{
    return kitFile.getParentDirectory().getChildFile (kitFile.getFileNameWithoutExtension() + " Samples");
}
} // namespace

//==============================================================================
juce::var SamplePads::toVar() const
{
    juce::Array<juce::var> padList;
    for (const auto& pad : pads)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", pad.path);
        object->setProperty ("name", pad.name);
        object->setProperty ("gain", (double) pad.gainDb);
        object->setProperty ("start", (double) pad.start.load());
        object->setProperty ("end", (double) pad.end.load());
        object->setProperty ("note", pad.midiNote.load());
        object->setProperty ("choke", pad.choke.load());
        object->setProperty ("cc", pad.cc.load());
        object->setProperty ("key", pad.key);
        object->setProperty ("colour", pad.colour);
        object->setProperty ("keyV2", true);
        padList.add (juce::var (object));
    }

    auto* bank = new juce::DynamicObject();
    bank->setProperty ("midiPort", midiPort);
    bank->setProperty ("midiChannel", midiChannel);
    bank->setProperty ("velocity", velocity.load());
    bank->setProperty ("normalize", normalize.load());
    bank->setProperty ("masterGain", (double) masterGainDb);
    bank->setProperty ("pads", padList);
    return juce::var (bank);
}

void SamplePads::fromVar (const juce::var& value)
{
    const auto* padList = value.isArray() ? value.getArray() : value["pads"].getArray();
    const bool isBank = value.isObject();

    midiPort = isBank && value.hasProperty ("midiPort") ? value["midiPort"].toString() : juce::String ("*");
    midiChannel = isBank ? integerOr (value, "midiChannel", 0) : 0;
    velocity.store (isBank ? (bool) value.getProperty ("velocity", true) : true);
    normalize.store (isBank ? (bool) value.getProperty ("normalize", true) : true);
    setMasterGain (isBank ? heldGainDb (numberOr (value, "masterGain", 0.0)) : 0.0f);

    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = pads[(size_t) i];
        pad.key = 0;

        const juce::var* pv = padList != nullptr && i < padList->size() ? &padList->getReference (i) : nullptr;
        const auto path = pv != nullptr ? (*pv)["path"].toString() : juce::String();

        // A pad that already plays this very file keeps it without decoding it again.
        const bool keep = path.isNotEmpty() && path == pad.path && pad.isLoaded();
        if (! keep)
        {
            installSample (i, nullptr);
            pad.name = {};
            pad.path = {};
            pad.start.store (0.0f);
            pad.end.store (1.0f);
        }

        pad.midiNote.store (-1);
        pad.choke.store (0);
        pad.cc.store (-1);
        pad.gainDb = 0.0f;
        pad.gain.store (1.0f);

        if (pv == nullptr)
            continue;

        // Held to the views' range like the master gain: a record's 1000 dB played infinite samples.
        pad.gainDb = heldGainDb (numberOr (*pv, "gain", 0.0));
        pad.gain.store (linearGain (pad.gainDb));
        pad.midiNote.store (integerOr (*pv, "note", firstMidiNote + i));
        pad.choke.store (integerOr (*pv, "choke", 0));
        pad.cc.store (integerOr (*pv, "cc", -1));
        pad.colour = integerOr (*pv, "colour", -1);

        const int key = integerOr (*pv, "key", 0);
        const bool oldDefault = ! pv->hasProperty ("keyV2") && key == (int) oldDefaultKeys[i];
        pad.key = oldDefault ? 0 : key;

        const bool loaded = keep || (isFullPath (path) && loadSampleSilently (i, juce::File (path)));
        if (loaded)
        {
            if (pv->hasProperty ("name"))
                pad.name = (*pv)["name"].toString();

            // A record's region is held like any other: no record can send the voice outside its sample.
            const auto region = std::make_pair ((float) numberOr (*pv, "start", 0.0), (float) numberOr (*pv, "end", 1.0));
            const float s = std::isnan (region.first) ? 0.0f : juce::jlimit (0.0f, 0.999f, region.first);
            const float e = std::isnan (region.second) ? 1.0f : std::min (region.second, 1.0f);
            pad.start.store (s);
            pad.end.store (std::max (e, s + 0.001f));
        }
    }
}

//==============================================================================
bool SamplePads::exportKit (const juce::File& chosenFile, bool withSamples, juce::String& error,
                            std::function<void (const juce::String& error)> written)
{
    // A name the user gives that is a write's temporary's gets one the start never sweeps.
    const auto kitFile = chosenFile.getSiblingFile (nonTemporaryFileName (chosenFile.getFileName()));
    error = {};
    auto record = toVar();

    // What this save made beside the kit, which a failed save takes away again: it leaves
    // nothing behind it.
    auto madeHere = std::make_shared<KitLeftovers>();

    if (withSamples)
    {
        const auto folder = kitSamplesFolder (kitFile);
        madeHere->folder = entryKindAt (folder) == EntryKind::missing ? folder : juce::File();
        if (const int folderError = makeFolderForWrite (folder); folderError != 0)
        {
            error = withWriteFailureReason (translate ("Could not create the folder {1}", folder.getFullPathName()), folderError);
            return false;
        }

        std::map<juce::String, juce::String> chosen;   // source path -> copied name
        std::set<juce::String> used;                   // lower-case names taken
        auto* padList = record["pads"].getArray();

        for (auto& pv : *padList)
        {
            const auto path = pv["path"].toString();
            const juce::File source (path);
            if (! isFullPath (path) || ! isRegularFile (source))
                continue;

            juce::String name;
            if (auto found = chosen.find (path); found != chosen.end())
            {
                name = found->second;
            }
            else
            {
                name = source.getFileName();
                for (int n = 2; used.count (name.toLowerCase()) != 0; ++n)
                    name = source.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" + source.getFileExtension();

                used.insert (name.toLowerCase());
                chosen[path] = name;

                const auto dest = childEntry (folder, name);
                // A copy from an earlier export stays; another file of that name (of the
                // same length, as two takes of one length are) is replaced.
                const bool same = dest.getFullPathName() == source.getFullPathName()
                                  || (entryKindAt (dest) == EntryKind::file && dest.hasIdenticalContentTo (source));
                if (! same)
                {
                    const bool isNew = entryKindAt (dest) == EntryKind::missing;
                    if (! copyRegularFile (source, dest))
                    {
                        const int copyError = errno;
                        madeHere->remove();
                        error = withWriteFailureReason (translate ("Could not copy {1} to {2}", source.getFileName(),
                                                                   folder.getFullPathName()),
                                                        copyError);
                        return false;
                    }
                    if (isNew)
                        madeHere->files.add (dest);
                }
            }

            if (auto* object = pv.getDynamicObject())
                object->setProperty ("path", folder.getFileName() + "/" + name);
        }
    }

    const auto text = juce::JSON::toString (record, false, 15).removeCharacters ("\r");
    const auto failure = translate ("Could not write {1}", kitFile.getFullPathName());

    if (written)
    {
        DurableWriter::shared().replaceTextTellingError (kitFile, text, [written, failure, madeHere, kitFile] (bool ok, int writeError)
        {
            // A later save of this kit on its way may hold the same copies as its own.
            if (! ok && ! DurableWriter::shared().isWriting (kitFile))
                madeHere->remove();
            written (ok ? juce::String() : withWriteFailureReason (failure, writeError));
        });
        return true;
    }

    int writeError = 0;
    if (DurableWriter::shared().replaceTextAndWait (kitFile, text, nullptr, 60000, &writeError) != DurableWriter::Outcome::written)
    {
        madeHere->remove();
        error = withWriteFailureReason (failure, writeError);
        return false;
    }
    return true;
}

bool SamplePads::importKit (const juce::File& kitFile, juce::String& error)
{
    error = {};
    kitSamplesNotLoaded.clear();
    kitSamplesTruncated.clear();

    juce::MemoryBlock data;
    juce::var record;
    const bool read = readRegularFile (kitFile, largestKitBytes, data) == FileReadResult::ok
                      && parseJsonSafely (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()), record);

    // A write's temporary is no kit, whatever it holds.
    if (isWriteTemporaryName (kitFile.getFileName()) || ! read || ! record.isObject() || ! record["pads"].isArray())
    {
        error = translate ("{1} is not a sample pad kit.", kitFile.getFileName());
        return false;
    }

    const auto kitFolder = kitFile.getParentDirectory();
    const auto samplesFolder = kitSamplesFolder (kitFile);
    juce::StringArray wanted;

    for (auto& pv : *record["pads"].getArray())
    {
        auto* object = pv.getDynamicObject();
        const auto path = object != nullptr ? pv["path"].toString() : juce::String();
        wanted.add (path);
        if (path.isEmpty())
            continue;

        // A relative path is followed only while it stays inside the kit's folder.
        juce::File resolved;
        if (isFullPath (path))
            resolved = juce::File (path);
        else if (! path.startsWithChar ('~'))
            if (const auto inside = kitFolder.getChildFile (path.replaceCharacter ('\\', '/')); inside.isAChildOf (kitFolder))
                resolved = inside;

        if (! isRegularFile (resolved))
        {
            const auto name = fileNameOfStoredPath (path);
            resolved = juce::File();
            for (const auto& candidate : { namedIn (samplesFolder, name), namedIn (kitFolder, name) })
                if (isRegularFile (candidate))
                {
                    resolved = candidate;
                    break;
                }
        }

        if (resolved != juce::File())
            object->setProperty ("path", resolved.getFullPathName());
    }

    // The kit's own notice names what it could not load or found cut short; what waited
    // to be named before stays.
    auto waiting = takeFileNotices();
    fromVar (record);
    fileNotices = std::move (waiting);

    for (int i = 0; i < juce::jmin (numPads, wanted.size()); ++i)
    {
        const auto& pad = pads[(size_t) i];
        if (wanted[i].isNotEmpty() && ! pad.isLoaded())
            kitSamplesNotLoaded.add (fileNameOfStoredPath (wanted[i]));
        else if (wanted[i].isNotEmpty() && pad.sampleHolder->truncated)
            kitSamplesTruncated.addIfNotAlreadyThere (juce::File (pad.path).getFileName());
    }

    changed();
    return true;
}

juce::String SamplePads::kitImportNotice() const
{
    juce::StringArray parts;

    if (! kitSamplesNotLoaded.isEmpty())
        parts.add (translate ("These samples of the kit could not be found or read:") + "\n" + kitSamplesNotLoaded.joinIntoString ("\n"));

    if (! kitSamplesTruncated.isEmpty())
        parts.add (translate ("These samples of the kit hold less than their headers say; only that part is used:") + "\n"
                   + kitSamplesTruncated.joinIntoString ("\n"));

    return parts.joinIntoString ("\n\n");
}

} // namespace ondrel
