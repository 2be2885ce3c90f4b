/*
 * Turns the sound server's stream rows and a process table into a sorted list of applications.
 * Streams are first reduced to one entry per process, then processes are grouped by their
 * lower-cased binary, and each adds its root process to its group. Server texts pass through a
 * decode, clean and encode step before they serve as a key or a name. Nothing is kept between
 * calls.
 */
#include "platform/capture/AudioAppGrouping.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <set>

namespace ondrel::appcap
{

namespace
{
/** The code points of a UTF-8 text; invalid, overlong and surrogate sequences are dropped. */
std::u32string decodeUtf8Leniently (const std::string& text)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* end = p + text.size();

    while (p < end)
    {
        const unsigned char lead = *p;
        int extra = 0;
        // `minimum` is the smallest code point that needs a sequence of this length; a smaller
        // result is an overlong form. C0 80 decodes to 0, below 0x80, and is dropped.
        char32_t cp = 0, minimum = 0;

        if (lead < 0x80)              { cp = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
        else                          { ++p; continue; }   // a stray continuation byte or 0xF8..0xFF

        // Only the lead byte is skipped, so the bytes behind it are looked at again: in a text
        // ending E2 41, E2 wants two more bytes and has one, and the 'A' is still kept.
        if (end - p < extra + 1)   // cut off at the end
        {
            ++p;
            continue;
        }

        bool valid = true;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (char32_t) (p[i] & 0x3F);
        }

        if (! valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            // Again one byte only: the byte that broke the sequence may begin a good character,
            // and leftover continuation bytes fall out as stray ones.
            ++p;
            continue;
        }

        out.push_back (cp);
        p += extra + 1;
    }

    return out;
}

bool isControl (char32_t c) noexcept
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isBlank (char32_t c) noexcept
{
    // The no-break and ideographic spaces are named here so that trimming them does not depend on
    // what the framework's test counts as whitespace.
    return juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c) || c == 0x00A0 || c == 0x3000;
}

std::string encodeUtf8 (const std::u32string& text)
{
    std::string out;
    out.reserve (text.size() * 2);

    for (auto c : text)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xC0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xE0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            out += (char) (0xF0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3F));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
    }

    return out;
}

/** A process's root: climbs to parents of the same executable name, at most maxRootClimb times. */
std::uint32_t rootOf (std::uint32_t pid, const ProcessTable& processes)
{
    auto current = pid;

    // The bound also ends the climb when parent ids form a loop, which the comparison with
    // `current` catches only for a process that is its own parent.
    for (int climbs = 0; climbs < maxRootClimb; ++climbs)
    {
        // `at` throws for an unknown id, so the first pid must be in the table; later ones were
        // found there as parents.
        const auto& row = processes.at (current);
        const auto parent = processes.find (row.parentId);

        if (parent == processes.end() || row.parentId == current || parent->second.exe != row.exe)
            break;

        current = row.parentId;
    }

    return current;
}

// One application being gathered. The lowest process sets the binary's spelling and the name;
// every process of the group adds its root.
struct Group
{
    std::string binary;               // as the lowest process names it
    std::set<std::uint32_t> roots;
    std::uint32_t lowestPid = 0;
    std::string lowestPidName;
};
} // namespace

//==============================================================================
std::optional<std::uint32_t> parseProcessId (const std::string& text)
{
    // Ten digits are the length of 2147483647, so the 64-bit sum below cannot overflow. Leading
    // zeros count towards the length.
    if (text.empty() || text.size() > 10)
        return std::nullopt;

    std::uint64_t value = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (std::uint64_t) (c - '0');
    }

    if (value < 1 || value > 0x7FFFFFFFu)
        return std::nullopt;

    return (std::uint32_t) value;
}

std::string cleanAppText (const std::string& text)
{
    auto points = decodeUtf8Leniently (text);
    // Control characters go before the trim, as one at the end would shield the blank in front of
    // it: "Player \n" becomes "Player". They leave no gap, so a tab between two words joins them.
    points.erase (std::remove_if (points.begin(), points.end(), isControl), points.end());

    auto trim = [] (std::u32string& s)
    {
        while (! s.empty() && isBlank (s.back()))
            s.pop_back();
        size_t start = 0;
        while (start < s.size() && isBlank (s[start]))
            ++start;
        s.erase (0, start);
    };

    trim (points);
    if (points.size() > (size_t) maxAppTextLength)
    {
        // The cut counts code points, so it cannot split a UTF-8 sequence; it can leave a blank at
        // the new end, hence the second trim.
        points.resize ((size_t) maxAppTextLength);
        trim (points);
    }

    return encodeUtf8 (points);
}

std::string lowerCaseText (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size()).toLowerCase().toStdString();
}

std::vector<AudioAppInfo> groupAudioApplications (const std::vector<AudioStreamRow>& streams,
                                                  const ProcessTable& processes,
                                                  std::uint32_t ownProcessId)
{
    // The streams that count, by process id: the binary and name of each (first stream wins).
    struct Playing
    {
        std::string binary, name;
    };
    std::map<std::uint32_t, Playing> playing;

    for (const auto& stream : streams)
    {
        if (stream.corked)
            continue;

        const auto pid = parseProcessId (stream.processId);
        if (! pid || *pid == ownProcessId)
            continue;

        auto binary = cleanAppText (stream.binary);
        if (binary.empty())
            continue;

        // A later stream of the same process never changes the binary, but it fills in the name
        // while that is still empty.
        auto [it, inserted] = playing.try_emplace (*pid, Playing { std::move (binary), cleanAppText (stream.appName) });
        if (! inserted && it->second.name.empty())
            it->second.name = cleanAppText (stream.appName);
    }

    // Ascending process ids, so the first of a group is its lowest.
    std::map<std::string, Group> groups;

    for (const auto& [pid, stream] : playing)
    {
        if (processes.find (pid) == processes.end())
            continue;   // ended in between

        // Binaries that differ only in case share a group. The check also keeps `rootOf` from
        // being asked about a process the table lacks.
        auto& group = groups[lowerCaseText (stream.binary)];
        if (group.roots.empty())
        {
            group.binary = stream.binary;
            group.lowestPid = pid;
            group.lowestPidName = stream.name;
        }
        // The set folds processes with a common root: 210 and 220, both children of 200 with the
        // same executable name, add 200 once. Its order gives the ascending ids of the result.
        group.roots.insert (rootOf (pid, processes));
    }

    std::vector<AudioAppInfo> list;
    list.reserve (groups.size());

    for (auto& [key, group] : groups)
    {
        AudioAppInfo info;
        info.key = key;
        info.name = group.lowestPidName.empty() ? group.binary : group.lowestPidName;
        info.processIds.assign (group.roots.begin(), group.roots.end());
        list.push_back (std::move (info));
    }

    std::sort (list.begin(), list.end(), [] (const AudioAppInfo& a, const AudioAppInfo& b)
    {
        // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp).
        if (const int c = a.name.compare (b.name); c != 0)
            return c < 0;
        // Keys are unique, coming from the map, so equal names still get a fixed order from one
        // listing to the next.
        return a.key < b.key;
    });

    return list;
}

} // namespace ondrel::appcap
