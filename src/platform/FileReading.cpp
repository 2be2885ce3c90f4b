/*
 * Reads regular files whole into memory or as a stream, and renames and resolves paths, through
 * POSIX calls. Both ways of reading open through openForReading and then ask fstat about the open
 * descriptor, not the path, so the file that was checked is the file that is read. errno is shared
 * state here: readRegularFile keeps it intact through its clean-up, and readRegularFilePatiently
 * looks at it straight afterwards to decide on another try. The renames work on paths and use
 * lstat where they look at one, so a link counts as itself.
 */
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
    ~ScopedDescriptor()
    {
        // The caller may still read errno for the failure that closes it.
        const int error = errno;
        if (fd >= 0)
            ::close (fd);
        errno = error;
    }
    int fd;

    JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
};

/** Reads an open descriptor by position (pread), so seeking costs no system call. */
class DescriptorInputStream final : public juce::InputStream
{
public:
    DescriptorInputStream (int d, juce::int64 size) noexcept : fd (d), length (size) {}
    ~DescriptorInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Clamped rather than refused: with a length of 10, 25 becomes 10 and -3 becomes 0, and
        // the call still reports success.
        position = juce::jlimit ((juce::int64) 0, length, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        if (maxBytes <= 0 || position >= length)
            return 0;

        for (;;)
        {
            // The request is not clipped to length, so a file that has grown can carry position
            // past it; the end tests therefore use >= and not ==. An error other than EINTR gives
            // 0 and leaves position where it was.
            const auto got = ::pread (fd, destination, (size_t) maxBytes, (off_t) position);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                return 0;

            position += got;
            return (int) got;
        }
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
};
/** The file opened for reading without blocking; a signal that arrives meanwhile
    (on a network or user-space file system) does not fail the open. */
int openForReading (const juce::File& file)
{
    for (;;)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}
} // namespace

FileReadResult readRegularFile (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    if (file == juce::File())
        return FileReadResult::missing;

    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    ScopedDescriptor descriptor (openForReading (file));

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
    // The one byte more than the reported size lets the read that finds the end run without
    // growing the block: 10 bytes reported give a block of 11, filled to 10.
    std::size_t used = 0;

    for (;;)
    {
        if (used == data.getSize())
        {
            if (used > maxBytes)
                break;

            // Reached when the file turned out longer than reported. With maxBytes 100, a full
            // block of 11 grows to the smaller of 4118 and 101, so to 101. One byte over the limit
            // is enough to prove the file too long.
            data.ensureSize (juce::jmin (used * 2 + 4096, maxBytes + 1));
        }

        const auto got = ::read (descriptor.fd, static_cast<char*> (data.getData()) + used, data.getSize() - used);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            // Freeing the block may change errno, which the caller needs along with the result.
            const int error = errno;
            data.reset();
            errno = error;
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

bool isPassingFileFailure (int error) noexcept
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO || error == EAGAIN;
}

FileReadResult readRegularFilePatiently (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data)
{
    auto result = readRegularFile (file, maxBytes, data);

    // errno only means something after a failure, hence the order of the tests. At most three
    // reads are made, with 40 ms of sleep between them in all.
    for (int retry = 0; retry < 2 && result == FileReadResult::failed && isPassingFileFailure (errno); ++retry)
    {
        juce::Thread::sleep (20);
        result = readRegularFile (file, maxBytes, data);
    }

    return result;
}

std::unique_ptr<juce::InputStream> openRegularFileForReading (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // No ScopedDescriptor here: the descriptor outlives this function, as the stream takes it over
    // and closes it. A refusal before that has to close it by hand.
    const int fd = openForReading (file);

    if (fd < 0)
        return {};

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0)
    {
        ::close (fd);
        return {};
    }

    return std::make_unique<DescriptorInputStream> (fd, (juce::int64) info.st_size);
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File())
        return false;

    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;

    // File systems without the no-replace rename: a last look, then a plain rename.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    struct stat info {};
    // lstat has to fail with ENOENT exactly: a dangling link at the target counts as something
    // there, and a failure such as EACCES proves nothing, so neither leads to a rename.
    return ::lstat (target, &info) != 0 && errno == ENOENT && ::rename (source, target) == 0;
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
        // rmdir takes only an empty folder, so a filled one stays and the call returns false;
        // unlink takes a link itself and leaves what it names.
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

    // realpath needs the whole path to exist, so a dangling link ends here.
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
