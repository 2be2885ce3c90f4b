/*
 * Moves a file into the home trash by pairing a record in info with a rename into files. The
 * record is created first and exclusively, which reserves the name; only then is the file renamed.
 * When the name is taken in either folder, the next numbered candidate is tried, and a failed
 * rename takes its record back.
 */
#include "platform/RecycleBin.h"

#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
// More candidates than anyone keeps of one name in the trash.
constexpr int maxTrashNames = 10000;

bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.getParentDirectory().createDirectory())
        return false;

    // The second check accepts a folder that someone else created after the first one.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// Creates the info file only when no file of that name exists, so two removals of the
// same name never share one record.
bool writeNewFile (const juce::File& file, const juce::String& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const auto* data = text.toRawUTF8();
    auto remaining = (ssize_t) text.getNumBytesAsUTF8();
    auto ok = true;

    while (remaining > 0)
    {
        const auto written = ::write (fd, data, (size_t) remaining);

        // A signal interrupted the write before any byte went out, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            ok = false;
            break;
        }

        // A write may take only part of the text; the loop goes on from the first unwritten byte.
        data += written;
        remaining -= written;
    }

    // The descriptor is closed even after a failed write, and a failing close also makes the
    // record count as unwritten.
    ok = (::close (fd) == 0) && ok;

    if (! ok)
        file.deleteFile();

    return ok;
}

// For report.pdf, n = 1 gives report.pdf and n = 2 gives report.2.pdf, so the extension stays
// last.
juce::String candidateName (const juce::File& file, int n)
{
    if (n == 1)
        return file.getFileName();

    return file.getFileNameWithoutExtension() + "." + juce::String (n) + file.getFileExtension();
}
} // namespace

juce::File userTrashFolder()
{
    const char* data = std::getenv ("XDG_DATA_HOME");

    // An unset, empty or relative value falls through to the home folder.
    if (data != nullptr && data[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (data)).getChildFile ("Trash");

    const auto home = userHomeFolder();

    if (home == juce::File())
        return {};

    return home.getChildFile (".local/share/Trash");
}

juce::String trashInfoText (const juce::File& path, juce::Time when)
{
    juce::String encoded;
    const auto* p = path.getFullPathName().toRawUTF8();

    for (; *p != 0; ++p)
    {
        // Works on UTF-8 bytes, not characters: a space becomes %20 and é, two bytes, becomes
        // %C3%A9.
        const auto c = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            encoded << (char) c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded << (char) c;
        else
            encoded << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + when.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

bool moveToRecycleBin (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = userTrashFolder();

    if (trash == juce::File())
        return false;

    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    const auto text = trashInfoText (file, juce::Time::getCurrentTime());

    for (int n = 1; n <= maxTrashNames; ++n)
    {
        const auto name = candidateName (file, n);
        const auto record = info.getChildFile (name + ".trashinfo");

        if (! writeNewFile (record, text))
        {
            // The name already has a record, so the next number is tried.
            if (errno == EEXIST)
                continue;

            return false;
        }

        const auto target = files.getChildFile (name);

        // A name taken in files/ without a record: keep that record-less file, try the next name.
        if (target.exists())
        {
            record.deleteFile();
            continue;
        }

        // Only a rename: a trash on this file system is what the home trash is for.
        if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        // The file is still in its old place, so its record must not stay behind.
        record.deleteFile();
        return false;
    }

    return false;
}

} // namespace ondrel
