#include "plugins/PluginCrashGuard.h"

#include "core/SafeXml.h"
#include "platform/FileEntries.h"
#include "plugins/PluginCallMarks.h"

#include <csignal>
#include <cerrno>
#include <iostream>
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
constexpr const char* faultSuffix = "-fault";
constexpr const char* unreadablePrefix = "UnreadablePluginsInProgress-";

/** What a guard file's name says: the process id (-1 for a file set aside as left behind,
    0 when the name is not one of ours), whether it is the signal handler's record, and
    the part that names the process (shared by its two files). */
struct FileName
{
    int pid = 0;
    bool fault = false;
    juce::String process;
};

bool isDigits (const juce::String& text, int maxLength)
{
    return text.isNotEmpty() && text.length() <= maxLength && text.containsOnly ("0123456789");
}

FileName nameOfFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();

    if (! name.startsWith (filePrefix) || file.getFileExtension() != ".xml")
        return {};

    auto rest = name.substring ((int) std::strlen (filePrefix));
    const bool fault = rest.endsWith (faultSuffix);

    if (fault)
        rest = rest.dropLastCharacters ((int) std::strlen (faultSuffix));

    if (rest.startsWith (leftPrefix))
    {
        // "left-<id>-<time>", as claimOwnFileLocked names it.
        const auto parts = juce::StringArray::fromTokens (rest.substring ((int) std::strlen (leftPrefix)), "-", {});

        if (parts.size() != 2 || ! isDigits (parts[0], 9) || ! isDigits (parts[1], 20))
            return {};

        return { -1, fault, rest };
    }

    if (! isDigits (rest, 9))
        return {};

    return { rest.getIntValue(), fault, rest };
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
    using Step = PluginCrashGuard::Step;

    for (const auto s : { Step::create, Step::prepare, Step::process, Step::editor, Step::release, Step::state, Step::parameter })
    {
        if (text == PluginCrashGuard::stepName (s))
        {
            step = s;
            return true;
        }
    }

    return false;
}

/** What a record says of its plug-in, from the weakest to the strongest word. */
enum class Seen
{
    otherThread,    // the handler found it inside a call on a thread that was not signalled
    firstSeconds,   // a watch: in its first seconds of processing
    unreturned,     // a step or watched call that never returned
    faulting        // the handler found the signalled thread inside it
};

struct Found
{
    PluginCrashGuard::Record record;
    Seen seen = Seen::unreturned;
};

/** The records of one file: false, with the reason, when it cannot be read as one. The
    guard writes a few short records two levels deep; the limits leave room and no more. */
bool readRecordFile (const juce::File& file, bool fault, std::vector<Found>& out, juce::String& whyNot)
{
    XmlLimits limits;
    limits.maxDepth = 8;
    limits.maxNodes = 200000;
    limits.maxDistinctNames = 64;
    limits.maxFileBytes = (std::size_t) 1024 * 1024;

    const auto xml = parseXmlFileSafely (file, limits, &whyNot);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
    {
        if (whyNot.isEmpty())
            whyNot = xml == nullptr ? "not XML" : "not a record of plug-ins in progress";

        return false;
    }

    int read = 0;

    for (const auto* e : xml->getChildWithTagNameIterator (recordTag))
    {
        // No more than the guard ever writes: a damaged or forged file is not read on.
        if (++read > PluginCrashGuard::maxRecordsPerFile)
            break;

        Found found;
        auto& record = found.record;
        record.identifier = e->getStringAttribute ("id").substring (0, 1024);
        record.name = e->getStringAttribute ("name").substring (0, 256);

        if (record.identifier.isEmpty() || ! stepOfName (e->getStringAttribute ("step"), record.step))
            continue;

        if (record.name.isEmpty())
            record.name = record.identifier;

        if (fault)
            found.seen = e->getStringAttribute ("thread") == "faulting" ? Seen::faulting : Seen::otherThread;
        else if (record.step == PluginCrashGuard::Step::process && ! e->getBoolAttribute ("call"))
            found.seen = Seen::firstSeconds;

        out.push_back (std::move (found));
    }

    return true;
}

/** Moves a file that cannot be read out of the guard's way and says so once. */
void setAside (const juce::File& file, const juce::String& whyNot)
{
    const auto aside = file.getParentDirectory().getNonexistentChildFile (
        unreadablePrefix + file.getFileNameWithoutExtension().substring ((int) std::strlen (filePrefix)), ".xml", false);
    const bool moved = file.moveFileTo (aside);
    std::cerr << "Ondrel Quen: the record of plug-ins in progress \"" << file.getFullPathName() << "\" could not be read ("
              << whyNot << ")"
              << (moved ? juce::String ("; it is kept as \"" + aside.getFileName() + "\".") : juce::String ("."))
              << std::endl;
}

/** Of one stopped process's records: the plug-ins named as the cause and those that are
    only uncertain, each by its first record. */
void weighProcess (const std::vector<Found>& found, std::vector<PluginCrashGuard::Record>& named,
                   std::vector<PluginCrashGuard::Record>& uncertain)
{
    std::map<juce::String, Seen> strongest;
    auto top = Seen::otherThread;
    bool crashed = false;

    for (const auto& f : found)
    {
        auto& s = strongest.try_emplace (f.record.identifier, f.seen).first->second;
        s = std::max (s, f.seen);
        top = std::max (top, f.seen);
        crashed = crashed || f.seen == Seen::faulting || f.seen == Seen::otherThread;
    }

    // Only a watch's first seconds: named when it is the one plug-in there was.
    const bool single = top == Seen::firstSeconds && strongest.size() == 1;
    std::set<juce::String> given;

    for (const auto& f : found)
    {
        const auto& id = f.record.identifier;

        if (! given.insert (id).second)
            continue;

        if (strongest[id] == top && (top >= Seen::unreturned || single))
        {
            // A step that never returned in a run that did not crash: the plug-in hung.
            named.push_back (f.record);
            named.back().hung = top == Seen::unreturned && ! crashed;
        }
        else if (top < Seen::unreturned && ! single)
            uncertain.push_back (f.record);
    }
}
} // namespace

//==============================================================================
/** Watches the marked calls from a thread of its own: a call that has not returned after
    the limit gets a record of its step, which goes when the call does. */
class PluginCrashGuard::CallWatchdog final : public juce::Thread
{
public:
    CallWatchdog (PluginCrashGuard& owner, int limit) : juce::Thread ("Ondrel plug-in watchdog"), guard (owner), limitMs (limit) {}
    ~CallWatchdog() override { stopThread (5000); }

    void run() override
    {
        struct Watched
        {
            std::uint32_t begun = 0;
            juce::uint32 sinceMs = 0;
            int record = 0;
        };

        std::map<int, Watched> watched;
        Watched message;
        bool stuckHandled = false;

        while (! threadShouldExit())
        {
            const auto now = juce::Time::getMillisecondCounter();
            std::set<int> busyNow;

            // The message thread inside one call for the limit: the window is gone for
            // good; what the program does then is the guard's owner's (once).
            if (const auto call = PluginCallMarks::messageThreadCall(); call.slot < 0 || call.callsBegun != message.begun)
            {
                message.begun = call.callsBegun;
                message.sinceMs = now;
            }
            else if (! stuckHandled && now - message.sinceMs >= (juce::uint32) limitMs)
            {
                stuckHandled = true;
                const PluginCrashGuard::Record record { call.identifier, call.name, call.step };
                guard.begin (record.identifier, record.name, record.step);
                std::function<void (const PluginCrashGuard::Record&)> action;
                {
                    const std::scoped_lock held (guard.lock);
                    action = guard.stuckAction;
                }

                if (action)
                    action (record);
            }

            for (const auto& busy : PluginCallMarks::callsInProgress())
            {
                busyNow.insert (busy.slot);
                const auto [at, isNew] = watched.try_emplace (busy.slot);
                auto& w = at->second;

                if (isNew || w.begun != busy.callsBegun)
                {
                    guard.end (std::exchange (w.record, 0));
                    w.begun = busy.callsBegun;
                    w.sinceMs = now;
                }
                else if (w.record == 0 && now - w.sinceMs >= (juce::uint32) limitMs)
                {
                    w.record = guard.begin (busy.identifier, busy.name, busy.step);
                }
            }

            for (auto at = watched.begin(); at != watched.end();)
            {
                if (busyNow.count (at->first) == 0)
                {
                    guard.end (at->second.record);
                    at = watched.erase (at);
                }
                else
                {
                    ++at;
                }
            }

            wait (pollMs);
        }
    }

    static constexpr int pollMs = 250;

private:
    PluginCrashGuard& guard;
    const int limitMs;
};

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
    callWatchdog.reset();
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
    // same id (a sandbox starts the program with the same id every time): set aside, with
    // the fault record such a process may have left (this process's is written only as it
    // dies).
    const auto aside = filePrefix + juce::String (leftPrefix) + juce::String ((int) ::getpid()) + "-"
                       + juce::String (juce::Time::currentTimeMillis());

    if (heldFiles.count (path) == 0 && file.existsAsFile())
        file.moveFileTo (file.getSiblingFile (aside + ".xml"));

    if (const auto fault = file.getSiblingFile (PluginCallMarks::faultFileName()); fault.existsAsFile())
        fault.moveFileTo (file.getSiblingFile (aside + faultSuffix + ".xml"));

    heldFiles.insert (path);
    claimed = path;

    if (faultsHere.load())
        PluginCallMarks::recordFaultsIn (file.getParentDirectory());
}

void PluginCrashGuard::recordFatalSignals()
{
    PluginCallMarks::installFatalSignalHandler();
    faultsHere.store (true);

    const std::scoped_lock held (lock);
    claimOwnFileLocked();
    PluginCallMarks::recordFaultsIn (ownFile().getParentDirectory());
}

void PluginCrashGuard::onStuckMessageThread (std::function<void (const Record&)> action)
{
    const std::scoped_lock held (lock);
    stuckAction = std::move (action);
}

void PluginCrashGuard::watchCalls (int limitMs)
{
    if (callWatchdog != nullptr)
        return;

    PluginCallMarks::markMessageThread();
    callWatchdog = std::make_unique<CallWatchdog> (*this, limitMs);
    callWatchdog->startThread();
}

const char* PluginCrashGuard::stepText (Step step) noexcept
{
    switch (step)
    {
        case Step::create:    return "create";
        case Step::prepare:   return "prepare";
        case Step::process:   return "process";
        case Step::editor:    return "editor";
        case Step::release:   return "release";
        case Step::state:     return "state";
        case Step::parameter: return "parameter";
    }

    return "create";
}

juce::String PluginCrashGuard::stepName (Step step)
{
    return stepText (step);
}

bool PluginCrashGuard::isOwnFileName (const juce::String& fileName)
{
    const auto name = nameOfFile (juce::File ("/" + fileName));
    return name.pid > 0 && ! name.fault;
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

int PluginCrashGuard::beginLocked (const juce::String& identifier, const juce::String& name, Step step, bool watch)
{
    const auto number = nextNumber++;
    live[number] = { { identifier, name, step }, watch };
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
        watch.record = beginLocked (identifier, name, Step::process, true);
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
                    watch.record = beginLocked (watch.identifier, watch.name, Step::process, true);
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
    int written = 0;

    // The oldest steps, as many as a reader reads.
    for (const auto& [number, entry] : live)
    {
        if (++written > maxRecordsPerFile)
            break;

        auto* e = root.createNewChildElement (recordTag);
        e->setAttribute ("id", entry.record.identifier);
        e->setAttribute ("name", entry.record.name);
        e->setAttribute ("step", stepName (entry.record.step));

        // A process call that has not returned, not a watch of the first seconds.
        if (entry.record.step == Step::process && ! entry.watch)
            e->setAttribute ("call", 1);
    }

    // Through a locked temporary renamed over it, which no copy's start sweeps while it is
    // written; unsynced: it stands for a crash of this process, not a power cut.
    if (! file.getParentDirectory().createDirectory())
        return;

    replaceFileTextWithoutSync (file, root.toString());
}

std::vector<PluginCrashGuard::Record> PluginCrashGuard::records() const
{
    const std::scoped_lock held (lock);
    std::vector<Record> out;

    for (const auto& [number, entry] : live)
        out.push_back (entry.record);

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
        if (const auto pid = nameOfFile (file).pid; pid < 0 || (pid > 0 && pid != own && ! processRuns (pid)))
            files.add (file);

    files.sort();
    return files;
}

std::vector<PluginCrashGuard::Record> PluginCrashGuard::leftBehind() const
{
    // Each stopped process's records: its own file's, then the signal handler's.
    std::vector<std::pair<juce::String, std::vector<Found>>> processes;
    std::map<juce::String, std::vector<Found>> faults;

    for (const auto& file : filesOfStoppedProcesses())
    {
        const auto name = nameOfFile (file);
        std::vector<Found> found;
        juce::String whyNot;

        if (! readRecordFile (file, name.fault, found, whyNot))
        {
            setAside (file, whyNot);
            continue;
        }

        if (name.fault)
        {
            auto& f = faults[name.process];
            f.insert (f.end(), found.begin(), found.end());
        }
        else
        {
            processes.emplace_back (name.process, std::move (found));
        }
    }

    for (auto& [process, found] : faults)
    {
        const auto own = std::find_if (processes.begin(), processes.end(), [&p = process] (const auto& q) { return q.first == p; });

        if (own != processes.end())
            own->second.insert (own->second.end(), found.begin(), found.end());
        else
            processes.emplace_back (process, std::move (found));
    }

    std::vector<Record> named, uncertain;

    for (const auto& [process, found] : processes)
        weighProcess (found, named, uncertain);

    // One record per plug-in: named wherever a process names it.
    std::vector<Record> out;
    std::set<juce::String> given;

    for (const auto& record : named)
        if (given.insert (record.identifier).second)
            out.push_back (record);

    for (auto record : uncertain)
    {
        if (given.insert (record.identifier).second)
        {
            record.uncertain = true;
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
