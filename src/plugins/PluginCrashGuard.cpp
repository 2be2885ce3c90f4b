#include "plugins/PluginCrashGuard.h"

#include <csignal>
#include <cerrno>
#include <set>
#include <unistd.h>

namespace ondrel
{

namespace
{
constexpr const char* filePrefix = "PluginsInProgress-";
constexpr const char* rootTag = "PluginsInProgress";
constexpr const char* recordTag = "Plugin";

constexpr const char* leftPrefix = "left-";

/** The process id of a guard file's name, -1 for a file set aside as left behind, or 0
    when the name is not one. */
int processOfFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();

    if (! name.startsWith (filePrefix) || file.getFileExtension() != ".xml")
        return 0;

    const auto digits = name.substring ((int) std::strlen (filePrefix));

    if (digits.startsWith (leftPrefix))
        return -1;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return 0;

    return digits.getIntValue();
}

/** Whether a process of this id runs: one we may not signal runs too, one that has ended
    and waits to be collected ("Z" in its stat) does not. */
bool processRuns (int pid)
{
    if (pid <= 0 || (::kill ((pid_t) pid, 0) != 0 && errno != EPERM))
        return false;

    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
    return state != "Z" && state != "X";
}

/** The own files the guards of this process hold, so a guard finding its own file can
    tell one of an earlier process with the same id from another guard's. */
std::mutex heldFilesLock;
std::multiset<juce::String> heldFiles;

bool stepOfName (const juce::String& text, PluginCrashGuard::Step& step)
{
    for (const auto s : { PluginCrashGuard::Step::create, PluginCrashGuard::Step::prepare, PluginCrashGuard::Step::process,
                          PluginCrashGuard::Step::editor })
    {
        if (text == PluginCrashGuard::stepName (s))
        {
            step = s;
            return true;
        }
    }

    return false;
}
} // namespace

//==============================================================================
PluginCrashGuard::Scope::Scope (Scope&& other) noexcept
    : owner (std::exchange (other.owner, nullptr)), number (std::exchange (other.number, 0))
{
}

PluginCrashGuard::Scope& PluginCrashGuard::Scope::operator= (Scope&& other) noexcept
{
    if (this != &other)
    {
        release();
        owner = std::exchange (other.owner, nullptr);
        number = std::exchange (other.number, 0);
    }

    return *this;
}

void PluginCrashGuard::Scope::release()
{
    if (auto* guard = std::exchange (owner, nullptr))
        guard->end (std::exchange (number, 0));
}

//==============================================================================
PluginCrashGuard::PluginCrashGuard (std::function<juce::File()> folderIn) : folder (std::move (folderIn)) {}

PluginCrashGuard::~PluginCrashGuard()
{
    stopTimer();
    const std::scoped_lock held (lock);
    watches.clear();

    if (! live.empty())
    {
        live.clear();
        writeLocked();
    }

    if (claimed.isNotEmpty())
    {
        const std::scoped_lock files (heldFilesLock);

        if (const auto found = heldFiles.find (claimed); found != heldFiles.end())
            heldFiles.erase (found);
    }
}

void PluginCrashGuard::claimOwnFileLocked() const
{
    const auto file = ownFile();
    const auto path = file.getFullPathName();

    if (claimed == path)
        return;

    const std::scoped_lock files (heldFilesLock);

    if (claimed.isNotEmpty())
        if (const auto found = heldFiles.find (claimed); found != heldFiles.end())
            heldFiles.erase (found);

    // A file no guard of this process holds was left by an earlier process that had the
    // same id (a sandbox starts the program with the same id every time): set aside.
    if (heldFiles.count (path) == 0 && file.existsAsFile())
        file.moveFileTo (file.getSiblingFile (filePrefix + juce::String (leftPrefix) + juce::String ((int) ::getpid()) + "-"
                                              + juce::String (juce::Time::currentTimeMillis()) + ".xml"));

    heldFiles.insert (path);
    claimed = path;
}

juce::String PluginCrashGuard::stepName (Step step)
{
    switch (step)
    {
        case Step::create:  return "create";
        case Step::prepare: return "prepare";
        case Step::process: return "process";
        case Step::editor:  return "editor";
    }

    return "create";
}

juce::File PluginCrashGuard::ownFile() const
{
    return folder().getChildFile (filePrefix + juce::String ((int) ::getpid()) + ".xml");
}

//==============================================================================
int PluginCrashGuard::begin (const juce::String& identifier, const juce::String& name, Step step)
{
    const std::scoped_lock held (lock);
    const auto number = beginLocked (identifier, name, step);
    writeLocked();
    return number;
}

void PluginCrashGuard::end (int record)
{
    const std::scoped_lock held (lock);

    if (live.count (record) == 0)
        return;

    endLocked (record);
    writeLocked();
}

int PluginCrashGuard::beginLocked (const juce::String& identifier, const juce::String& name, Step step)
{
    const auto number = nextNumber++;
    live[number] = { identifier, name, step };
    return number;
}

void PluginCrashGuard::endLocked (int record)
{
    live.erase (record);
}

//==============================================================================
int PluginCrashGuard::watchProcessing (const juce::String& identifier, const juce::String& name,
                                       std::function<std::int64_t()> processed, std::int64_t samplesNeeded)
{
    int number = 0;
    {
        const std::scoped_lock held (lock);
        Watch watch;
        watch.identifier = identifier;
        watch.name = name;
        watch.processed = std::move (processed);
        watch.needed = std::max<std::int64_t> (1, samplesNeeded);
        watch.lastChangeMs = juce::Time::getMillisecondCounter();
        watch.record = beginLocked (identifier, name, Step::process);
        number = nextNumber++;
        watches[number] = std::move (watch);
        writeLocked();
    }

    startTimer (pollMs);
    return number;
}

void PluginCrashGuard::endWatch (int watch)
{
    bool none = false;
    {
        const std::scoped_lock held (lock);
        const auto found = watches.find (watch);

        if (found == watches.end())
            return;

        const auto record = found->second.record;
        watches.erase (found);

        if (record != 0)
        {
            endLocked (record);
            writeLocked();
        }

        none = watches.empty();
    }

    if (none)
        stopTimer();
}

void PluginCrashGuard::pollWatches()
{
    bool none = false;
    {
        const std::scoped_lock held (lock);
        const auto now = juce::Time::getMillisecondCounter();
        bool changed = false;

        for (auto it = watches.begin(); it != watches.end();)
        {
            auto& watch = it->second;
            const auto processed = watch.processed != nullptr ? watch.processed() : watch.needed;

            if (processed >= watch.needed)
            {
                // Proven: the watch ends here.
                if (watch.record != 0)
                {
                    endLocked (watch.record);
                    changed = true;
                }

                it = watches.erase (it);
                continue;
            }

            if (processed != watch.lastSeen)
            {
                watch.lastSeen = processed;
                watch.lastChangeMs = now;

                if (watch.record == 0)
                {
                    watch.record = beginLocked (watch.identifier, watch.name, Step::process);
                    changed = true;
                }
            }
            else if (watch.record != 0 && now - watch.lastChangeMs >= (juce::uint32) idleMs)
            {
                // Nothing is processed: no step is in progress until blocks come again.
                endLocked (std::exchange (watch.record, 0));
                changed = true;
            }

            ++it;
        }

        if (changed)
            writeLocked();

        none = watches.empty();
    }

    if (none)
        stopTimer();
}

//==============================================================================
void PluginCrashGuard::writeLocked() const
{
    claimOwnFileLocked();
    const auto file = ownFile();

    if (live.empty())
    {
        file.deleteFile();
        return;
    }

    juce::XmlElement root (rootTag);

    for (const auto& [number, record] : live)
    {
        auto* e = root.createNewChildElement (recordTag);
        e->setAttribute ("id", record.identifier);
        e->setAttribute ("name", record.name);
        e->setAttribute ("step", stepName (record.step));
    }

    // replaceWithText writes a temporary file beside the target and renames it over.
    if (! file.getParentDirectory().createDirectory())
        return;

    file.replaceWithText (root.toString());
}

std::vector<PluginCrashGuard::Record> PluginCrashGuard::records() const
{
    const std::scoped_lock held (lock);
    std::vector<Record> out;

    for (const auto& [number, record] : live)
        out.push_back (record);

    return out;
}

juce::Array<juce::File> PluginCrashGuard::filesOfStoppedProcesses() const
{
    {
        const std::scoped_lock held (lock);
        claimOwnFileLocked();
    }

    juce::Array<juce::File> files;
    const auto own = (int) ::getpid();

    for (const auto& file : folder().findChildFiles (juce::File::findFiles, false, juce::String (filePrefix) + "*.xml"))
        if (const auto pid = processOfFile (file); pid < 0 || (pid > 0 && pid != own && ! processRuns (pid)))
            files.add (file);

    files.sort();
    return files;
}

std::vector<PluginCrashGuard::Record> PluginCrashGuard::leftBehind() const
{
    std::vector<Record> out;
    std::set<juce::String> seen;

    for (const auto& file : filesOfStoppedProcesses())
    {
        // A small file of our own making: anything larger or of another shape is skipped.
        if (file.getSize() > 1024 * 1024)
            continue;

        const auto xml = juce::parseXML (file);

        if (xml == nullptr || ! xml->hasTagName (rootTag))
            continue;

        for (const auto* e : xml->getChildWithTagNameIterator (recordTag))
        {
            Record record;
            record.identifier = e->getStringAttribute ("id").substring (0, 1024);
            record.name = e->getStringAttribute ("name").substring (0, 256);

            if (record.identifier.isEmpty() || ! stepOfName (e->getStringAttribute ("step"), record.step))
                continue;

            if (record.name.isEmpty())
                record.name = record.identifier;

            if (seen.insert (record.identifier).second)
                out.push_back (std::move (record));
        }
    }

    return out;
}

void PluginCrashGuard::forgetLeftBehind()
{
    for (const auto& file : filesOfStoppedProcesses())
        file.deleteFile();
}

} // namespace ondrel
