#pragma once

#include "platform/capture/AudioAppGrouping.h"

#include <set>

namespace ondrel::appcap
{

//==============================================================================
/**
    What the process files of procfs tell about processes: each one's parent (from its
    "stat" file) and executable name (its "comm" file). The files are read with bounded
    reads and parsed as outside input. Tests point `procRoot` at a folder of their own.
    Any thread.
*/

/** The process's parent and lower-cased executable name, or none when its files cannot be read. */
std::optional<ProcessRow> readProcessRow (std::uint32_t pid, const std::string& procRoot = "/proc");

/** Adds each process, and the parents it could climb to (same executable name, at most
    16), to the table. */
void addProcessChains (const std::vector<std::uint32_t>& pids, ProcessTable& table,
                       const std::string& procRoot = "/proc");

/** Whether the process is one of the roots or descends from one (at most 64 parents up). */
bool isInProcessTree (std::uint32_t pid, const std::set<std::uint32_t>& roots,
                      const std::string& procRoot = "/proc");

} // namespace ondrel::appcap
