#include "plugins/PluginHangRestart.h"

#include "core/AppFolders.h"
#include "core/SafeUtf8.h"
#include "platform/FileEntries.h"
#include "platform/NoFollowFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace ondrel
{

namespace pluginHangRestart
{
namespace
{
std::mutex handedOnLock;

std::map<std::string, std::function<juce::String()>>& handedOnSources()
{
    static std::map<std::string, std::function<juce::String()>> sources;
    return sources;
}

/** A hand-on file is "<prefix><token>" in the hand-on folder; the variable holds the token. */
constexpr const char* handOnFilePrefix = "ondrel-quen-handed-";
constexpr std::size_t tokenLength = 24;
/** Far more than any list the program hands on (a connection is about 100 bytes). */
constexpr std::size_t maxHandedBytes = 64 * 1024 * 1024;
/** A new process reads its files within seconds of the restart that wrote them; one this
    old is left by a process that ended first (or never started), and no one reads it. */
constexpr long leftOverSeconds = 10 * 60;

bool isToken (const std::string& text)
{
    if (text.size() != tokenLength)
        return false;

    for (const char c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;

    return true;
}

std::string newToken()
{
    unsigned char bytes[tokenLength / 2] {};
    std::size_t got = 0;

    while (got < sizeof (bytes))
    {
        const auto n = ::getrandom (bytes + got, sizeof (bytes) - got, 0);
        if (n < 0 && errno != EINTR)
            return {};
        if (n > 0)
            got += (std::size_t) n;
    }

    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (const auto b : bytes)
    {
        token += digits[b >> 4];
        token += digits[b & 15];
    }

    return token;
}

bool isHandOnFileName (const char* name)
{
    const auto prefixLength = std::strlen (handOnFilePrefix);
    return std::strncmp (name, handOnFilePrefix, prefixLength) == 0 && isToken (name + prefixLength);
}

/** Deletes the hand-on files left in the folder: regular files of this user's by the names
    the program gives them, older than any start takes to read one. Nothing else in the
    folder is touched, and no link is followed. */
void removeLeftHandOnFiles (int folder)
{
    std::vector<std::string> names;
    for (const auto& entry : folderEntries (handOnFolder()))
        if (const auto name = entry.getFileName().toStdString(); isHandOnFileName (name.c_str()))
            names.push_back (name);

    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    for (const auto& name : names)
    {
        struct stat info {};

        if (::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
            && info.st_uid == ::geteuid() && now.tv_sec - info.st_mtim.tv_sec >= leftOverSeconds)
            ::unlinkat (folder, name.c_str(), 0);
    }
}

/** The hand-on folder, opened as a folder (never through a link); -1 when it cannot be. */
int openHandOnFolder()
{
    const auto path = handOnFolder().getFullPathName().toStdString();
    return path.empty() ? -1 : ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/** The text of a hand-on file's bytes, every one of them kept: a text of one start for
    the next has no byte-order mark, and a leading U+FEFF is the text's own (a port's
    name may begin with it). Ill-formed parts become U+FFFD. */
juce::String exactText (const std::vector<char>& bytes)
{
    if (isWellFormedUtf8 (bytes.data(), bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    // (The safe reader drops a leading mark: those are put back first.)
    static constexpr char mark[] = "\xef\xbb\xbf";
    std::size_t marks = 0;
    while (bytes.size() - marks * 3 >= 3 && std::memcmp (bytes.data() + marks * 3, mark, 3) == 0)
        ++marks;

    juce::String text;
    for (std::size_t i = 0; i < marks; ++i)
        text << juce::String::charToString ((juce::juce_wchar) 0xFEFF);

    return text + stringFromUtf8Safely (bytes.data() + marks * 3, bytes.size() - marks * 3);
}

/** The text of the hand-on file of the token, read once and deleted (see takeHandedOn). */
juce::String takeHandOnFile (int folder, const std::string& token)
{
    const auto name = handOnFilePrefix + token;
    const int fd = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    juce::String text;

    if (fd >= 0)
    {
        struct stat info {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & 077) == 0 && (std::size_t) info.st_size <= maxHandedBytes)
        {
            std::vector<char> bytes ((std::size_t) info.st_size);
            std::size_t got = 0;

            while (got < bytes.size())
            {
                const auto n = ::read (fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += (std::size_t) n;
            }

            if (got == bytes.size())
                text = exactText (bytes);
        }

        ::close (fd);
    }

    // Read once: whatever it held, it goes.
    ::unlinkat (folder, name.c_str(), 0);
    return text;
}

/** Writes the text into a new private file of the hand-on folder; its token, or empty
    (with the reason in `whyNot`) when it could not be written. */
std::string writeHandOnFile (int folder, const juce::String& text, std::string& whyNot)
{
    if (folder < 0)
    {
        whyNot = "no folder for it";
        return {};
    }

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto token = newToken();
        if (token.empty())
        {
            whyNot = std::strerror (errno);
            return {};
        }

        const auto name = handOnFilePrefix + token;
        const int fd = ::openat (folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0 && errno == EEXIST)
            continue;

        if (fd < 0)
        {
            whyNot = std::strerror (errno);
            return {};
        }

        const bool written = ::fchmod (fd, 0600) == 0 && writeAllBytes (fd, text.toRawUTF8(), text.getNumBytesAsUTF8());
        const int writeError = errno;

        if (::close (fd) != 0 || ! written)
        {
            whyNot = std::strerror (written ? errno : writeError);
            ::unlinkat (folder, name.c_str(), 0);
            return {};
        }

        return token;
    }

    whyNot = "no free name";
    return {};
}

/** The variable's entry is left out of the copy of the environment. */
bool namesVariable (const char* entry, const std::string& variableName)
{
    return std::strncmp (entry, variableName.c_str(), variableName.size()) == 0 && entry[variableName.size()] == '=';
}

void sayOnStderrAndInLog (const juce::String& text, const juce::File& diagnosticLog)
{
    std::fprintf (stderr, "%s\n", text.toRawUTF8());
    std::fflush (stderr);

    if (diagnosticLog != juce::File())
    {
        const auto line = (juce::Time::getCurrentTime().toISO8601 (true) + " " + text + "\r\n").toStdString();
        appendToFileWithoutFollowingLinks (diagnosticLog, line.data(), line.size());
    }
}
} // namespace

juce::File handOnFolder()
{
    return perUserRuntimeOrDataFolder();
}

void handOn (const char* variableName, std::function<juce::String()> source)
{
    const std::lock_guard<std::mutex> hold (handedOnLock);
    handedOnSources()[variableName] = std::move (source);
}

void stopHandingOn (const char* variableName)
{
    const std::lock_guard<std::mutex> hold (handedOnLock);
    handedOnSources().erase (variableName);
}

juce::String takeHandedOn (const char* variableName)
{
    const auto* value = std::getenv (variableName);
    const std::string token = value != nullptr ? std::string (value, std::strlen (value)) : std::string();

    if (value != nullptr)
        ::unsetenv (variableName);

    const int folder = openHandOnFolder();
    if (folder < 0)
        return {};

    // Only a token names a file, and only one of the hand-on folder's: whatever else the
    // variable says, no other file is read or deleted.
    const auto text = isToken (token) ? takeHandOnFile (folder, token) : juce::String();

    // This start's own file is read by now; what restarts before it left behind goes.
    removeLeftHandOnFiles (folder);
    ::close (folder);
    return text;
}

void restartAfterHang (const PluginCrashGuard::Record& hung, const std::function<void()>& beforeRestart,
                       const juce::File& program, const juce::File& diagnosticLog)
{
    // Whatever the writer does, the program starts again.
    try
    {
        if (beforeRestart)
            beforeRestart();
    }
    catch (const std::exception&)
    {
    }

    // What the program hands to the new process besides the plug-in: each text in a file,
    // its token in the variable.
    std::vector<std::string> handedEntries, handedNames, handedFiles;
    const int folder = openHandOnFolder();
    {
        const std::lock_guard<std::mutex> hold (handedOnLock);

        for (const auto& [name, source] : handedOnSources())
        {
            handedNames.push_back (name);

            try
            {
                if (! source)
                    continue;

                const auto text = source();
                std::string whyNot;
                const auto token = writeHandOnFile (folder, text, whyNot);

                if (token.empty())
                {
                    sayOnStderrAndInLog ("Ondrel Quen: " + juce::String (name) + " could not be handed to the new process ("
                                             + juce::String (whyNot) + ").",
                                         diagnosticLog);
                    continue;
                }

                handedEntries.push_back (name + "=" + token);
                handedFiles.push_back (handOnFilePrefix + token);
            }
            catch (const std::exception&)
            {
            }
        }
    }

    const auto executable = program != juce::File() ? program
                                                    : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto path = executable.getFullPathName().toStdString();
    handedNames.push_back (variable);
    handedEntries.push_back (std::string (variable) + "=" + (hung.identifier + "\n" + hung.name).toStdString());

    // The new process's environment: this one's, with the handed variables as this restart
    // sets them (none set in this process, where other threads may be reading it).
    std::vector<char*> environment;
    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        bool replaced = false;
        for (const auto& name : handedNames)
            replaced = replaced || namesVariable (*entry, name);

        if (! replaced)
            environment.push_back (*entry);
    }
    for (auto& entry : handedEntries)
        environment.push_back (entry.data());
    environment.push_back (nullptr);

    // The child keeps none of this process's descriptors but the standard streams (not the
    // sound server's or the display's connections) and starts with no signal blocked (the
    // watchdog's thread may block some). posix_spawn says when the program did not start.
    std::fflush (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);
    ::posix_spawnattr_init (&attributes);
    sigset_t none;
    ::sigemptyset (&none);
    ::posix_spawnattr_setsigmask (&attributes, &none);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
    const int failure = ::posix_spawn (&child, path.c_str(), &actions, &attributes, arguments, environment.data());
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);

    if (failure != 0)
    {
        // Nothing reads the files now.
        for (const auto& file : handedFiles)
            ::unlinkat (folder, file.c_str(), 0);

        sayOnStderrAndInLog ("Ondrel Quen: the plug-in " + hung.name + " stopped answering, and the program could not start again ("
                                 + juce::String (executable.getFullPathName()) + ": " + juce::String (std::strerror (failure))
                                 + ").",
                             diagnosticLog);
        std::_Exit (1);
    }

    std::fprintf (stderr, "Ondrel Quen: the plug-in %s stopped answering; started again without it (process %d).\n",
                  hung.name.toRawUTF8(), (int) child);
    std::fflush (nullptr);
    std::_Exit (0);
}

PluginCrashGuard::Record takeHungPlugin()
{
    PluginCrashGuard::Record hung;
    const auto* value = std::getenv (variable);

    if (value == nullptr || *value == 0)
        return hung;

    const auto text = stringFromUtf8Safely (value, std::strlen (value));
    ::unsetenv (variable);
    hung.identifier = text.upToFirstOccurrenceOf ("\n", false, false);
    hung.name = text.fromFirstOccurrenceOf ("\n", false, false);
    hung.step = PluginCrashGuard::Step::prepare;

    if (hung.name.isEmpty())
        hung.name = hung.identifier;

    return hung;
}
} // namespace pluginHangRestart

} // namespace ondrel
