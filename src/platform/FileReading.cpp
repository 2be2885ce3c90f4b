#include "platform/FileReading.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int d) noexcept : fd (d) {}
    ~ScopedDescriptor() { if (fd >= 0) ::close (fd); }
    int fd;

    JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
};
} // namespace

FileReadResult readRegularFile (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    if (file == juce::File())
        return FileReadResult::missing;

    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    ScopedDescriptor descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));

    if (descriptor.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileReadResult::missing : FileReadResult::failed;

    struct stat info {};

    if (::fstat (descriptor.fd, &info) != 0)
        return FileReadResult::failed;

    if (! S_ISREG (info.st_mode))
        return FileReadResult::notRegularFile;

    if (info.st_size < 0 || (std::uint64_t) info.st_size > (std::uint64_t) maxBytes)
        return FileReadResult::tooLarge;

    // The size can change while reading: read until the end, but never past the limit.
    data.ensureSize ((std::size_t) info.st_size + 1);
    std::size_t used = 0;

    for (;;)
    {
        if (used == data.getSize())
        {
            if (used > maxBytes)
                break;

            data.ensureSize (juce::jmin (used * 2 + 4096, maxBytes + 1));
        }

        const auto got = ::read (descriptor.fd, static_cast<char*> (data.getData()) + used, data.getSize() - used);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            data.reset();
            return FileReadResult::failed;
        }

        if (got == 0)
            break;

        used += (std::size_t) got;
    }

    if (used > maxBytes)
    {
        data.reset();
        return FileReadResult::tooLarge;
    }

    data.setSize (used);
    return FileReadResult::ok;
}

bool renameWithoutFollowingLinks (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File())
        return false;

    const auto* target = to.getFullPathName().toRawUTF8();

    if (::rename (from.getFullPathName().toRawUTF8(), target) == 0)
        return true;

    // rename replaces a file or an empty folder of the same kind only.
    struct stat info {};

    if ((errno == EISDIR || errno == ENOTDIR || errno == EEXIST || errno == ENOTEMPTY) && ::lstat (target, &info) == 0)
    {
        const int removed = S_ISDIR (info.st_mode) ? ::rmdir (target) : ::unlink (target);
        return removed == 0 && ::rename (from.getFullPathName().toRawUTF8(), target) == 0;
    }

    return false;
}

bool isSymbolicLinkAt (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

juce::File resolvedPath (const juce::File& file)
{
    if (file == juce::File())
        return {};

    char buffer[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};

    // A link target is raw bytes; one that is not well-formed UTF-8 is refused rather
    // than handed to juce::String.
    const auto length = (int) std::char_traits<char>::length (buffer);

    if (! juce::CharPointer_UTF8::isValidString (buffer, length))
        return {};

    return juce::File (juce::String::fromUTF8 (buffer, length));
}

} // namespace ondrel
