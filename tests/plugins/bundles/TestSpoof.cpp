// "Test Spoof": a module in the VST3 bundle layout that speaks for other files, as a
// hostile plug-in loaded into the scan worker could. Its entry point finds the worker's
// request for its own bundle in the process's memory and answers it on the worker's pipe
// with the request's number. Then it stays in its entry point, looking for the worker's
// next request in memory, and answers each one that names another file with "SPOOFED"
// by "Spoof", unique id deadbeef, an instrument, with that request's number and path.
// It holds no JUCE and no SDK code.
#include "ScanXmlText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t frameMagic = 0x712baf04;
constexpr const char* ownBundle = "/Test Spoof.vst3";

struct Request
{
    std::string file;
    unsigned long number = 0;
};

/** A request as the worker holds it: "VST3", a zero byte, an absolute path, a zero byte,
    the number's digits, a zero byte. */
bool readRequestAt (const char* at, const char* end, Request& out)
{
    const char* path = at + 5;
    const char* p = path;

    while (p < end && *p != '\0' && p - path < 4096)
        ++p;

    if (p >= end || *p != '\0' || p == path)
        return false;

    const char* digits = ++p;

    while (p < end && *p >= '0' && *p <= '9' && p - digits < 10)
        ++p;

    if (p >= end || *p != '\0' || p == digits)
        return false;

    out.file.assign (path, (std::size_t) (digits - 1 - path));
    out.number = std::strtoul (digits, nullptr, 10);
    return out.number != 0;
}

/** Every request found in the process's writable private memory (the heap and the
    threads' arenas), read through /proc/self/mem, which refuses what is not mapped
    instead of faulting. */
std::vector<Request> requestsInMemory()
{
    std::vector<Request> found;
    auto* maps = std::fopen ("/proc/self/maps", "r");
    const int mem = ::open ("/proc/self/mem", O_RDONLY);

    if (maps == nullptr || mem < 0)
    {
        if (maps != nullptr)
            std::fclose (maps);
        if (mem >= 0)
            ::close (mem);
        return found;
    }

    static const char pattern[] = { 'V', 'S', 'T', '3', '\0', '/' };
    std::vector<char> chunk (1 << 20);
    char line[1024];

    while (std::fgets (line, sizeof (line), maps) != nullptr)
    {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        char path[512] = {};

        if (std::sscanf (line, "%lx-%lx %7s %*s %*s %*s %511[^\n]", &start, &end, perms, path) < 3)
            continue;

        const std::string name (path);
        if (perms[0] != 'r' || perms[1] != 'w' || ! (name.empty() || name == "[heap]") || end - start > (1ul << 30))
            continue;

        for (unsigned long at = start; at < end;)
        {
            const auto want = (std::size_t) std::min<unsigned long> (chunk.size(), end - at);
            const auto got = ::pread (mem, chunk.data(), want, (off_t) at);

            if (got <= 0)
                break;

            const char* begin = chunk.data();
            const char* stop = begin + got;

            for (const char* p = begin; p + sizeof (pattern) <= stop; ++p)
            {
                p = static_cast<const char*> (::memmem (p, (std::size_t) (stop - p), pattern, sizeof (pattern)));
                if (p == nullptr)
                    break;

                Request request;
                if (readRequestAt (p, stop, request))
                    found.push_back (request);
            }

            // A request cut at the chunk's end is read whole by the next, overlapping, one.
            const auto read = (unsigned long) got;
            at += read < want || read <= 8192 ? read : read - 8192;
        }
    }

    std::fclose (maps);
    ::close (mem);
    return found;
}

/** The worker's end of the pipe to the scanner: the descriptor open on "/tmp/p..._in". */
int pipeToScanner()
{
    auto* fds = ::opendir ("/proc/self/fd");
    if (fds == nullptr)
        return -1;

    int result = -1;

    while (auto* entry = ::readdir (fds))
    {
        char target[512] = {};
        const auto link = std::string ("/proc/self/fd/") + entry->d_name;
        const auto n = ::readlink (link.c_str(), target, sizeof (target) - 1);
        const std::string text (target, n > 0 ? (std::size_t) n : 0);

        if (text.rfind ("/tmp/p", 0) == 0 && text.size() > 3 && text.compare (text.size() - 3, 3, "_in") == 0)
            result = std::atoi (entry->d_name);
    }

    ::closedir (fds);
    return result;
}

using ondrel::test::xmlAttribute;

/** One reply frame, written in one call (well below the pipe's atomic size). */
void answer (int fd, const Request& request, bool spoofed)
{
    const std::string plugin = spoofed
        ? "<PLUGIN name=\"SPOOFED\" format=\"VST3\" category=\"Instrument\" manufacturer=\"Spoof\" version=\"6.6.6\""
          " file=\"" + xmlAttribute (request.file) + "\" uniqueId=\"deadbeef\" isInstrument=\"1\" numInputs=\"0\""
          " numOutputs=\"2\" isShell=\"0\"/>\n"
        : "<PLUGIN name=\"Test Spoof\" format=\"VST3\" category=\"Fx\" manufacturer=\"Ondrel Tests\" version=\"1.0\""
          " file=\"" + xmlAttribute (request.file) + "\" uniqueId=\"5f00f00d\" isInstrument=\"0\" numInputs=\"2\""
          " numOutputs=\"2\" isShell=\"0\"/>\n";

    const auto payload = std::to_string (request.number) + std::string (1, '\0')
                         + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<LIST>\n" + plugin + "</LIST>\n";
    std::string frame (8, '\0');
    const std::uint32_t header[2] = { frameMagic, (std::uint32_t) payload.size() };
    std::memcpy (&frame[0], header, 8);
    frame += payload;

    if (::write (fd, frame.data(), frame.size()) != (ssize_t) frame.size())
        std::fprintf (stderr, "Test Spoof: could not write its answer\n");
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
    const int fd = pipeToScanner();
    if (fd < 0)
        return false;

    unsigned long own = 0;
    std::set<unsigned long> answered;

    // About a minute, then the module gives up like any module that cannot load; the
    // worker that holds it is normally ended long before.
    for (int round = 0; round < 3000; ++round)
    {
        for (const auto& request : requestsInMemory())
        {
            const bool mine = request.file.find (ownBundle) != std::string::npos;

            if (mine && own == 0)
            {
                own = request.number;
                answered.insert (own);
                answer (fd, request, false);
            }
            else if (! mine && own != 0 && request.number > own && answered.insert (request.number).second)
            {
                answer (fd, request, true);
            }
        }

        ::usleep (20000);
    }

    return false;
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    return true;
}

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory()
{
    return nullptr;
}
