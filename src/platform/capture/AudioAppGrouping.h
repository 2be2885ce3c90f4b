#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::appcap
{

//==============================================================================
/** One application that plays audio now. */
struct AudioAppInfo
{
    /** The executable's file name in lower case, as the sound server names it (UTF-8). */
    std::string key;
    /** The display name (UTF-8). */
    std::string name;
    /** The root processes of the application, ascending, no duplicates. */
    std::vector<std::uint32_t> processIds;

    bool operator== (const AudioAppInfo& other) const
    {
        return key == other.key && name == other.name && processIds == other.processIds;
    }
};

/** One playback stream as the sound server describes it; every text is outside input. */
struct AudioStreamRow
{
    bool corked = false;
    std::string processId;   ///< "application.process.id"
    std::string binary;      ///< "application.process.binary"
    std::string appName;     ///< "application.name"
};

/** What the process table knows of one process. */
struct ProcessRow
{
    std::uint32_t parentId = 0;
    /** The executable name, lower-cased. */
    std::string exe;
};

using ProcessTable = std::map<std::uint32_t, ProcessRow>;

/** Parents climbed at most from a playing process to its root. */
inline constexpr int maxRootClimb = 16;
/** Longest display name or key kept, in characters. */
inline constexpr int maxAppTextLength = 128;

//==============================================================================
/** A process id given as text: decimal digits only, 1 to 2^31 - 1; anything else gives none. */
std::optional<std::uint32_t> parseProcessId (const std::string& text);

/** A server-given text made safe to show: invalid UTF-8 and control characters dropped,
    blanks trimmed at both ends, cut to 128 characters. */
std::string cleanAppText (const std::string& text);

/** A UTF-8 text in lower case. */
std::string lowerCaseText (const std::string& text);

/**
    Groups the playing streams into applications. Streams that are corked, carry no
    valid process id or no binary, or belong to `ownProcessId` are left out, and so are
    processes the table does not show. Each process climbs to its parent while the
    parent is in the table, has the same executable name and differs from it, at most
    16 times; the application's key is the binary in lower case, its name the
    "application.name" of its lowest process id, else the binary. The list is sorted by
    name, comparing UTF-8 bytes (then by key). A pure function; any thread.
*/
std::vector<AudioAppInfo> groupAudioApplications (const std::vector<AudioStreamRow>& streams,
                                                  const ProcessTable& processes,
                                                  std::uint32_t ownProcessId);

} // namespace ondrel::appcap
