/*
 * Reads parent ids and executable names from a process folder tree, one "stat" and one "comm" file
 * per process. One user of these rows fills a table with the ancestors that grouping climbs
 * through; the other walks upwards to see whether a process descends from given roots. A process
 * can end between two reads, so a missing or malformed file gives no row rather than an error.
 */
#include "platform/capture/ProcessFiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace ondrel::appcap
{

namespace
{
constexpr size_t maxStatBytes = 4096;
constexpr size_t maxCommBytes = 256;
constexpr int maxTreeDepth = 64;

/** At most `limit` bytes of a file; none when it cannot be opened. */
std::optional<std::string> readBounded (const std::string& path, size_t limit)
{
    // The flags refuse a symbolic link as the last path part, keep the open from waiting on a
    // pipe, and close the descriptor in programs started meanwhile.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;

    std::string text (limit, '\0');
    size_t got = 0;

    // A read may return less than asked, so it repeats until the end, an error or the limit. An
    // error after the open still returns what was read, possibly an empty text.
    while (got < limit)
    {
        const auto n = ::read (fd, text.data() + got, limit - got);
        if (n <= 0)
            break;
        got += (size_t) n;
    }

    ::close (fd);
    text.resize (got);
    return text;
}

/** The parent id of a "stat" line: the field after the state, behind the last ')' of the name. */
std::optional<std::uint32_t> parentOfStat (const std::string& stat)
{
    // The name may itself hold blanks and brackets: in "12 (a) b) S 7 1" only the last bracket
    // leads to the state and the parent, 7.
    const auto close = stat.rfind (')');
    if (close == std::string::npos || close + 4 > stat.size())
        return std::nullopt;

    // ") S 1234 ..."
    size_t i = close + 1;
    if (stat[i] != ' ')
        return std::nullopt;
    i += 2;   // the state letter
    if (i >= stat.size() || stat[i] != ' ')
        return std::nullopt;
    ++i;

    const auto end = stat.find (' ', i);
    // Without a blank behind it the number may have been cut short, so it is not used.
    if (end == std::string::npos)
        return std::nullopt;

    const auto field = stat.substr (i, end - i);
    // Handled here because `parseProcessId` refuses 0.
    if (field == "0")
        return 0u;   // the kernel's own parent of init and kernel threads

    return parseProcessId (field);
}
} // namespace

//==============================================================================
std::optional<ProcessRow> readProcessRow (std::uint32_t pid, const std::string& procRoot)
{
    const auto folder = procRoot + "/" + std::to_string (pid);
    const auto stat = readBounded (folder + "/stat", maxStatBytes);
    if (! stat)
        return std::nullopt;

    const auto parent = parentOfStat (*stat);
    if (! parent)
        return std::nullopt;

    auto comm = readBounded (folder + "/comm", maxCommBytes);
    if (! comm)
        return std::nullopt;

    ProcessRow row;
    row.parentId = *parent;
    // Cleaning drops the newline that ends the file, and lower case makes names comparable between
    // parent and child.
    row.exe = lowerCaseText (cleanAppText (*comm));
    return row;
}

void addProcessChains (const std::vector<std::uint32_t>& pids, ProcessTable& table, const std::string& procRoot)
{
    // Returns the row from the table, reading it first if needed. Map entries stay in place when
    // others are added, so `row` remains valid while its parent is inserted.
    auto ensure = [&] (std::uint32_t pid) -> const ProcessRow*
    {
        if (auto found = table.find (pid); found != table.end())
            return &found->second;

        if (auto row = readProcessRow (pid, procRoot))
            return &table.emplace (pid, std::move (*row)).first->second;

        return nullptr;
    };

    for (const auto pid : pids)
    {
        const auto* row = ensure (pid);
        auto current = pid;

        for (int climbs = 0; row != nullptr && climbs < maxRootClimb; ++climbs)
        {
            const auto parentId = row->parentId;
            if (parentId == 0 || parentId == current)
                break;

            const auto exe = row->exe;
            const auto* parent = ensure (parentId);
            // The parent that ends the climb is already in the table by now. If 300 and its parent
            // 200 share a name and 200's parent 1 does not, all three are stored, and `rootOf`
            // stops at 200.
            if (parent == nullptr || parent->exe != exe)
                break;

            current = parentId;
            row = parent;
        }
    }
}

bool isInProcessTree (std::uint32_t pid, const std::set<std::uint32_t>& roots, const std::string& procRoot)
{
    auto current = pid;

    // Tests the process itself and up to 64 ancestors, so a root belongs to its own tree. Names
    // play no part here, and the bound ends a loop of parent ids.
    for (int depth = 0; depth <= maxTreeDepth && current != 0; ++depth)
    {
        if (roots.count (current) != 0)
            return true;

        const auto row = readProcessRow (current, procRoot);
        if (! row || row->parentId == current)
            return false;

        current = row->parentId;
    }

    return false;
}

} // namespace ondrel::appcap
