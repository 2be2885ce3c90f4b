#include "plugins/PluginCallMarks.h"

#include "core/SafeXml.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel
{

namespace
{
constexpr int textCapacity = 1536;

/** One plug-in's place in the table. Everything the signal handler reads is a lock-free
    atomic or the text, which is written before textBytes says it is there. */
struct Slot
{
    std::atomic<int> held { 0 };
    std::atomic<int> active { 0 };               // calls in progress
    std::atomic<int> step { 0 };                 // of the latest call begun
    std::atomic<std::uint32_t> begun { 0 };      // calls begun so far
    std::atomic<int> textBytes { 0 };            // 0: no text, the handler leaves it out
    char text[textCapacity];                     // `  <Plugin id="..." name="..." step="`
};

static_assert (std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free
               && std::atomic<void (*)()>::is_always_lock_free);

Slot slots[PluginCallMarks::capacity];

/** The plug-ins' names for the watchdog, beside the table (the handler never reads them). */
struct Names
{
    std::mutex lock;
    std::array<std::pair<juce::String, juce::String>, PluginCallMarks::capacity> of;
};

Names& slotNames()
{
    static Names table;
    return table;
}

/** The innermost plug-in call of this thread. Static TLS: the handler reads it without
    the dynamic linker. */
thread_local const PluginCallMarks::Call* innermostCall __attribute__ ((tls_model ("initial-exec"))) = nullptr;

/** Whether this is the message thread, and how deep its marked calls go. */
thread_local bool isMessageThread __attribute__ ((tls_model ("initial-exec"))) = false;
thread_local int messageCallDepth __attribute__ ((tls_model ("initial-exec"))) = 0;

/** The message thread's outermost marked call: its slot (-1 none), step and how many
    such calls have begun. */
std::atomic<int> messageSlot { -1 }, messageStep { 0 };
std::atomic<std::uint32_t> messageCallsBegun { 0 };

std::atomic<int> faultFolder { -1 };
std::atomic<bool> faultWritten { false };
std::atomic<int> faultNamesFor { 0 };   // the process id in the names
std::atomic<void (*)()> faultAction { nullptr };
char faultName[64] = {};
char faultTemporary[64] = {};

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
struct sigaction previousActions[std::size (fatalSignals)];

/** The record's names for this process (again in a forked child, which has an id of its own). */
void makeFaultNames()
{
    static std::mutex lock;
    static int namedFor = 0;
    const std::scoped_lock held (lock);
    const int pid = (int) ::getpid();

    if (std::exchange (namedFor, pid) == pid)
        return;

    std::snprintf (faultName, sizeof (faultName), "PluginsInProgress-%d-fault.xml", pid);
    std::snprintf (faultTemporary, sizeof (faultTemporary), "PluginsInProgress-%d-fault.tmp", pid);
    faultNamesFor.store (pid);
}

//==============================================================================
// What the handler writes with: write(2) in a loop, nothing that allocates or locks.
void writeAll (int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        data += written;
        size -= (std::size_t) written;
    }
}

void writeText (int fd, const char* text) noexcept
{
    std::size_t length = 0;

    while (text[length] != 0)
        ++length;

    writeAll (fd, text, length);
}

void writeRecord (int fd, const Slot& slot, int step, const char* thread) noexcept
{
    const auto bytes = slot.textBytes.load (std::memory_order_acquire);

    if (bytes <= 0 || bytes >= textCapacity)
        return;

    writeAll (fd, slot.text, (std::size_t) bytes);
    writeText (fd, PluginCrashGuard::stepText ((PluginCrashGuard::Step) step));
    writeText (fd, "\" thread=\"");
    writeText (fd, thread);
    writeText (fd, "\"/>\n");
}

bool isHeldAndBusy (const Slot& slot) noexcept
{
    return slot.held.load (std::memory_order_acquire) != 0 && slot.active.load (std::memory_order_acquire) > 0;
}
} // namespace

//==============================================================================
/** The signal handler's side: reads the table and the thread's innermost call. */
struct PluginCallMarks::Handler
{
    /** Whether a thread of this process (not a forked child that has not set up its own
        names) is inside a plug-in. */
    static bool insideAPlugIn() noexcept
    {
        if (faultNamesFor.load() != (int) ::getpid())
            return false;

        bool any = innermostCall != nullptr && innermostCall->index >= 0;

        for (const auto& slot : slots)
            any = any || isHeldAndBusy (slot);

        return any;
    }

    static void writeFaultRecord() noexcept
    {
        const int folder = faultFolder.load();

        // A forked child that has not set up its own names would write the parent's record.
        if (folder < 0 || ! insideAPlugIn() || faultWritten.exchange (true))
            return;

        const auto* own = innermostCall;
        const int ownSlot = own != nullptr ? own->index : -1;

        const int fd = ::openat (folder, faultTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd < 0)
            return;

        writeText (fd, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginsInProgress>\n");

        if (ownSlot >= 0)
            writeRecord (fd, slots[ownSlot], own->step, "faulting");

        for (int i = 0; i < capacity; ++i)
            if (i != ownSlot && isHeldAndBusy (slots[i]))
                writeRecord (fd, slots[i], slots[i].step.load (std::memory_order_relaxed), "other");

        writeText (fd, "</PluginsInProgress>\n");
        ::close (fd);
        ::renameat (folder, faultTemporary, folder, faultName);
    }

    static void onFatalSignal (int signal, siginfo_t* info, void*)
    {
        const int savedErrno = errno;
        writeFaultRecord();

        if (auto* action = faultAction.load(); action != nullptr && insideAPlugIn())
            action();

        // The action the signal had before takes it from here: the default one ends the
        // process as it would have without this handler.
        for (std::size_t i = 0; i < std::size (fatalSignals); ++i)
            if (fatalSignals[i] == signal)
                ::sigaction (signal, &previousActions[i], nullptr);

        errno = savedErrno;

        // A fault comes back when the instruction runs again; a sent signal is sent again.
        if (info == nullptr || info->si_code <= 0)
            ::raise (signal);
    }
};

//==============================================================================
PluginCallMarks::Mark& PluginCallMarks::Mark::operator= (Mark&& other) noexcept
{
    if (this != &other)
    {
        release();
        index = std::exchange (other.index, -1);
    }

    return *this;
}

void PluginCallMarks::Mark::release()
{
    const auto slot = std::exchange (index, -1);

    if (slot < 0)
        return;

    auto& table = slotNames();
    const std::scoped_lock held (table.lock);
    slots[slot].textBytes.store (0, std::memory_order_release);
    slots[slot].held.store (0, std::memory_order_release);
    table.of[(std::size_t) slot] = {};
}

PluginCallMarks::Mark PluginCallMarks::take (const juce::String& identifier, const juce::String& name)
{
    // The record as the crash guard writes one, cut where the guard's reader cuts, up to
    // the step, which each call adds.
    juce::XmlElement record ("Plugin");
    record.setAttribute ("id", identifier.substring (0, 1024));
    record.setAttribute ("name", name.substring (0, 256));
    auto text = "  " + singleLineXmlText (record);
    text = text.dropLastCharacters (2) + " step=\"";
    const auto* utf8 = text.toRawUTF8();
    const auto bytes = (int) text.getNumBytesAsUTF8();

    auto& table = slotNames();
    const std::scoped_lock held (table.lock);

    for (int i = 0; i < capacity; ++i)
    {
        auto& slot = slots[i];

        if (slot.held.load() != 0 || slot.active.load() != 0)
            continue;

        const bool fits = bytes < textCapacity;

        if (fits)
            std::memcpy (slot.text, utf8, (std::size_t) bytes);

        slot.textBytes.store (fits ? bytes : 0, std::memory_order_release);
        slot.held.store (1, std::memory_order_release);
        table.of[(std::size_t) i] = { identifier, name };
        return Mark (i);
    }

    return {};
}

//==============================================================================
PluginCallMarks::Call::Call (const Mark& mark, Step s) noexcept
    : index (mark.index), step ((int) s), outer (innermostCall)
{
    if (index < 0)
        return;

    auto& slot = slots[index];
    slot.step.store (step, std::memory_order_relaxed);
    slot.begun.fetch_add (1, std::memory_order_relaxed);
    slot.active.fetch_add (1, std::memory_order_release);
    std::atomic_signal_fence (std::memory_order_seq_cst);
    innermostCall = this;
    std::atomic_signal_fence (std::memory_order_seq_cst);

    if (isMessageThread)
    {
        countsForMessageThread = true;

        if (messageCallDepth++ == 0)
        {
            messageStep.store (step, std::memory_order_relaxed);
            messageCallsBegun.fetch_add (1, std::memory_order_relaxed);
            messageSlot.store (index, std::memory_order_release);
        }
    }
}

PluginCallMarks::Call::~Call()
{
    if (index < 0)
        return;

    std::atomic_signal_fence (std::memory_order_seq_cst);
    innermostCall = outer;
    std::atomic_signal_fence (std::memory_order_seq_cst);
    slots[index].active.fetch_sub (1, std::memory_order_release);

    if (countsForMessageThread && --messageCallDepth == 0)
        messageSlot.store (-1, std::memory_order_release);
}

//==============================================================================
std::vector<PluginCallMarks::Busy> PluginCallMarks::callsInProgress()
{
    std::vector<Busy> busy;
    auto& table = slotNames();
    const std::scoped_lock held (table.lock);

    for (int i = 0; i < capacity; ++i)
    {
        const auto& slot = slots[i];

        if (! isHeldAndBusy (slot))
            continue;

        const auto& [identifier, name] = table.of[(std::size_t) i];
        busy.push_back ({ i, identifier, name, (Step) slot.step.load(), slot.begun.load() });
    }

    return busy;
}

void PluginCallMarks::markMessageThread()
{
    isMessageThread = true;
}

PluginCallMarks::Busy PluginCallMarks::messageThreadCall()
{
    Busy call;
    const auto begun = messageCallsBegun.load (std::memory_order_acquire);
    const int slot = messageSlot.load (std::memory_order_acquire);

    if (slot < 0 || slot >= capacity)
        return call;

    auto& table = slotNames();
    const std::scoped_lock held (table.lock);
    const auto& [identifier, name] = table.of[(std::size_t) slot];
    call = { slot, identifier, name, (Step) messageStep.load(), begun };
    return call;
}

//==============================================================================
void PluginCallMarks::installFatalSignalHandler()
{
    static bool installed = false;

    if (std::exchange (installed, true))
        return;

    makeFaultNames();

    // A stack of its own, so an overflowing stack of this thread still reaches the handler.
    stack_t current {};

    if (::sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
    {
        static std::vector<char> alternateStack ((std::size_t) juce::jmax (65536L, (long) SIGSTKSZ));
        stack_t alternate {};
        alternate.ss_sp = alternateStack.data();
        alternate.ss_size = alternateStack.size();
        ::sigaltstack (&alternate, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = &Handler::onFatalSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;

    for (std::size_t i = 0; i < std::size (fatalSignals); ++i)
        ::sigaction (fatalSignals[i], &action, &previousActions[i]);
}

void PluginCallMarks::recordFaultsIn (const juce::File& folder)
{
    makeFaultNames();
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    if (const int old = faultFolder.exchange (fd); old >= 0)
        ::close (old);
}

void PluginCallMarks::runOnFault (void (*action)()) noexcept
{
    faultAction.store (action);
}

juce::String PluginCallMarks::faultFileName()
{
    makeFaultNames();
    return faultName;
}

} // namespace ondrel
