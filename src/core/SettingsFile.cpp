#include "core/SettingsFile.h"

#include "core/AppFolders.h"
#include "core/SafeUtf8.h"
#include "core/SafeXml.h"
#include "core/SettingsNotices.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "core/XmlParseGuard.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

#include <cerrno>
#include <cstring>

namespace ondrel
{
namespace
{
constexpr std::size_t maxSettingsBytes = (std::size_t) 16 * 1024 * 1024;

// The framework puts each value into a sorted list by comparing it with those before
// it, so reading very many values takes quadratic time.
constexpr int maxSettingsValues = 4096;

// The framework first reads this many bytes and parses them alone to check the root
// element; everything up to the end of the root's start tag must lie well inside.
constexpr std::size_t outerCheckBytes = 8192 - 64;

juce::String quoted (const juce::File& file)
{
    return "\n" + file.getFullPathName();
}

/** Tells once that the file could not be saved, and why (the system's error number, 0
    when not known). */
void reportUnsavedSettingsFile (const juce::File& file, int error)
{
    reportSettingsProblem ("unsaved:" + file.getFullPathName(),
                           withWriteFailureReason (translate ("The settings could not be saved:") + quoted (file), error));
}

//==============================================================================
/** A settings file that saves through the file writer and tells the user once when it
    cannot be saved. */
class GuardedPropertiesFile final : public juce::PropertiesFile
{
public:
    GuardedPropertiesFile (const juce::File& file, const Options& options)
        : juce::PropertiesFile (file, options), savesAtAll (! options.doNotSave)
    {
    }

    ~GuardedPropertiesFile() override
    {
        // Handed over here, so the framework's own save in its destructor finds nothing to do.
        saveInBackground();
    }

    /** The framework's save, but with the text made here and written on the file
        writer's thread; a failure is reported once and leaves the settings unsaved. */
    bool saveInBackground()
    {
        const juce::ScopedLock lock (getLock());
        if (! needsToBeSaved())
            return true;

        // (The framework's timer, private to it, goes on calling this, which finds nothing to do.)
        const auto target = getFile();
        if (! savesAtAll || target == juce::File())
            return false;

        folderError = target.isDirectory() ? EISDIR : makeFolderForWrite (target.getParentDirectory());
        if (folderError != 0)
            return false;

        setNeedsToBeSaved (false);
        writeInBackground (documentText());
        return true;
    }

    /** Hands the text to the file writer as the file's content; a failure is reported once
        and leaves the settings unsaved. */
    void writeInBackground (const juce::String& text)
    {
        const auto target = getFile();
        DurableWriter::shared().replaceTextTellingError (target, text,
                                                         [self = juce::WeakReference<GuardedPropertiesFile> (this), target] (bool written, int error)
                                                         {
                                                             if (written)
                                                                 return;

                                                             if (self != nullptr)
                                                                 self->setNeedsToBeSaved (true);
                                                             reportUnsavedSettingsFile (target, error);
                                                         });
    }

    /** Why the last save could not even be handed over (errno of its folder), 0 else. */
    int folderError = 0;

private:
    // Replaces the framework's timer callback, which saves on the message thread and
    // drops the result.
    void timerCallback() override
    {
        saveInBackground();
    }

    /** The document the framework's XML save writes: a value that reads as XML is kept as
        an element, any other as the attribute "val"; an element the framework's reader
        could not hand back (its single-line writer fails on it) as its text, so that the
        framework can always read what was saved. */
    juce::String documentText()
    {
        juce::XmlElement document ("PROPERTIES");
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = document.createNewChildElement ("VALUE");
            element->setAttribute ("name", values.getAllKeys()[i]);

            if (auto child = juce::parseXML (values.getAllValues()[i]); child != nullptr && frameworkWritesOnOneLine (*child))
                element->addChildElement (child.release());
            else
                element->setAttribute ("val", values.getAllValues()[i]);
        }

        return document.toString();
    }

    const bool savesAtAll;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GuardedPropertiesFile)
};

//==============================================================================
enum class Verdict
{
    missing,     // nothing there: the framework starts empty
    asIs,        // the framework may read the file itself
    rewrite,     // safe, but the framework must read what the door made of it
    unreadable,  // not to be read at all
    notReadNow   // there, but the system would not open or read it (too many open files, an I/O error)
};

struct Inspection
{
    Verdict verdict = Verdict::unreadable;
    std::unique_ptr<juce::XmlElement> document;   // what was read, for asIs and rewrite (none: no values)
    juce::String reason;
};

Inspection unreadable (const juce::String& reason)
{
    Inspection result;
    result.reason = reason;
    return result;
}

bool isBlank (const juce::MemoryBlock& data)
{
    for (size_t i = 0; i < data.getSize(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (static_cast<const char*> (data.getData())[i]))
            return false;

    return true;
}

Inspection inspectContent (const juce::MemoryBlock& data);

Inspection inspect (const juce::File& file)
{
    auto target = file;

    if (isSymbolicLinkAt (file))
    {
        // Nothing follows a link out of the settings folder.
        const auto resolved = resolvedPath (file);
        const auto folder = resolvedPath (file.getParentDirectory());

        if (resolved == juce::File() || folder == juce::File() || resolved.getParentDirectory() != folder)
            return unreadable ("a link that leads out of its folder");

        target = resolved;
    }

    juce::MemoryBlock data;

    // A failure of the system rather than of the file may pass: it is tried again.
    switch (readRegularFilePatiently (target, maxSettingsBytes, data))
    {
        case FileReadResult::ok:              break;
        case FileReadResult::missing:         return { Verdict::missing, {}, {} };
        case FileReadResult::notRegularFile:  return unreadable ("not a regular file");
        case FileReadResult::tooLarge:        return unreadable ("too large");
        case FileReadResult::failed:
        {
            const int error = errno;
            auto result = unreadable ("cannot be opened (" + juce::String (std::strerror (error)) + ")");

            if (isPassingFileFailure (error))
                result.verdict = Verdict::notReadNow;

            return result;
        }
    }

    return inspectContent (data);
}

/** The verdict on a settings file's content, read or still on its way to the disk. */
Inspection inspectContent (const juce::MemoryBlock& data)
{
    // Empty or blank (a write cut short): the framework reads nothing from it either.
    if (isBlank (data))
        return { Verdict::asIs, {}, {} };

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const std::size_t byteOrderMark = data.getSize() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    const bool wellFormed = isWellFormedUtf8 (bytes + byteOrderMark, data.getSize() - byteOrderMark);

    const auto text = stringFromUtf8Safely (data.getData(), data.getSize());
    auto check = checkXmlForParser (text);

    if (! check.safe)
        return unreadable (check.reason);

    auto document = juce::parseXML (check.text);

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return unreadable ("not a settings file");

    if (document->getNumChildElements() > maxSettingsValues)
        return unreadable ("too many values");

    bool asWritten = true;

    for (auto* value : document->getChildIterator())
    {
        // An XML value is handed back by the framework's single-line writer, which fails
        // on some trees: those are given to it as the text that writer would have made.
        if (auto* xml = value->getFirstChildElement(); xml != nullptr && ! frameworkWritesOnOneLine (*xml))
        {
            const auto written = singleLineXmlText (*xml);
            value->deleteAllChildElements();
            value->setAttribute ("val", written);
            asWritten = false;
        }

        if (value->getFirstChildElement() == nullptr && ! isHarmlessToXmlParser (value->getStringAttribute ("val")))
            return unreadable ("a value the framework cannot save");
    }

    if (asWritten && wellFormed && check.text == text && check.rootStartTagEnd + byteOrderMark < outerCheckBytes)
        return { Verdict::asIs, std::move (document), {} };

    return { Verdict::rewrite, std::move (document), {} };
}

juce::File asideFile (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".unreadable");
}

// The newest unreadable file is kept; an older one goes.
bool moveAside (const juce::File& file)
{
    const auto aside = asideFile (file);

    if (aside.isDirectory() && ! isSymbolicLinkAt (aside))
        aside.deleteRecursively();

    return renameWithoutFollowingLinks (file, aside);
}

/** The framework reads the file once more as it opens it, and a read of its own that fails
    in passing would leave it empty, still tied to the file, so that its next save writes
    nothing over the user's values: it runs on what the door read instead. The values are
    taken as the framework takes them (an XML value as its one-line text), without a save. */
std::unique_ptr<juce::PropertiesFile> runningOn (std::unique_ptr<juce::PropertiesFile> settings, const juce::XmlElement* document)
{
    const juce::ScopedLock lock (settings->getLock());
    auto& values = settings->getAllProperties();
    values.clear();

    if (document != nullptr)
    {
        for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");

            if (name.isNotEmpty())
                values.set (name, value->getFirstChildElement() != nullptr ? singleLineXmlText (*value->getFirstChildElement())
                                                                           : value->getStringAttribute ("val"));
        }
    }

    return settings;
}

std::unique_ptr<juce::PropertiesFile> detached (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return std::make_unique<GuardedPropertiesFile> (juce::File(), options);
}

} // namespace

//==============================================================================
juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ondrel Quen";
    options.filenameSuffix = ".settings";
    options.folderName = "OndrelQuen";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    return openSettingsFileSafely (dataFolders().settingsFile, settingsFileOptions());
}

std::unique_ptr<juce::PropertiesFile> openSettingsFileSafely (const juce::File& file,
                                                              const juce::PropertiesFile::Options& options,
                                                              SettingsFileKind kind)
{
    if (file == juce::File())
        return detached (options);

    // A save of it still on its way to the disk is what it holds: read from the writer,
    // without waiting for the disk.
    juce::MemoryBlock pending;
    auto inspection = inspect (file);
    if (DurableWriter::shared().pendingContent (file, pending))
    {
        // The framework reads the file on the disk as it opens it: one it cannot read
        // safely (another program's, written meanwhile) waits for the save after all.
        if (inspection.verdict == Verdict::asIs || inspection.verdict == Verdict::missing)
            inspection = inspectContent (pending);
        else if (DurableWriter::shared().waitUntilWritten (file, 10000))
            inspection = inspect (file);
    }
    const auto path = file.getFullPathName();

    // A failure of the system rather than of the file that lasts beyond its tries: the file
    // stays as it is for the next run, which reads it again, while this one keeps its
    // settings apart and saves none over it.
    if (inspection.verdict == Verdict::notReadNow && kind == SettingsFileKind::machineWide)
        inspection.verdict = Verdict::unreadable;   // ignored, as a file of others always is

    if (inspection.verdict == Verdict::notReadNow)
    {
        juce::Logger::writeToLog ("Settings file " + path + ": " + inspection.reason);
        reportSettingsProblem ("unreadable:" + path,
                               translate ("The settings file could not be read just now; default settings are used and the file is left as it was:")
                                   + quoted (file));
        return detached (options);
    }

    if (inspection.verdict == Verdict::rewrite)
    {
        // What the door made of it replaces the file at once, unsynced (the framework reads
        // the file as it opens it, and must not read what the door refused), and reaches
        // the disk on the file writer's thread; a failure there is told as a failed save.
        const auto text = xmlDocumentText (*inspection.document, {});
        if (kind == SettingsFileKind::own && replaceFileTextWithoutSync (file, text))
        {
            auto settings = std::make_unique<GuardedPropertiesFile> (file, options);
            settings->writeInBackground (text);
            return runningOn (std::move (settings), inspection.document.get());
        }

        inspection.verdict = Verdict::unreadable;
        inspection.reason = "cannot be rewritten";
    }

    if (inspection.verdict != Verdict::unreadable)
        return runningOn (std::make_unique<GuardedPropertiesFile> (file, options), inspection.document.get());

    juce::Logger::writeToLog ("Settings file " + path + ": " + inspection.reason);

    if (kind == SettingsFileKind::machineWide)
    {
        reportSettingsProblem ("ignored:" + path,
                               translate ("A machine-wide settings file could not be read and is ignored:") + quoted (file));
        return detached (options);
    }

    if (moveAside (file))
    {
        reportSettingsProblem ("unreadable:" + path,
                               translate ("The settings file could not be read; default settings are used. The file was kept as:")
                                   + quoted (asideFile (file)));
        return runningOn (std::make_unique<GuardedPropertiesFile> (file, options), nullptr);
    }

    reportSettingsProblem ("unreadable:" + path,
                           translate ("The settings file could not be read and could not be moved aside; default settings are used and will not be saved:")
                               + quoted (file));
    return detached (options);
}

void reportUnsavedSettings (const juce::PropertiesFile& settings)
{
    // A save the framework made itself (saveIfNeeded) did not say why: its folder may.
    const auto* guarded = dynamic_cast<const GuardedPropertiesFile*> (&settings);
    int error = guarded != nullptr ? guarded->folderError : 0;
    if (error == 0 && settings.getFile() != juce::File())
        error = makeFolderForWrite (settings.getFile().getParentDirectory());
    reportUnsavedSettingsFile (settings.getFile(), error);
}

bool saveSettingsIfNeeded (juce::PropertiesFile& settings)
{
    if (auto* guarded = dynamic_cast<GuardedPropertiesFile*> (&settings))
        return guarded->saveInBackground();

    return settings.saveIfNeeded();
}

} // namespace ondrel
