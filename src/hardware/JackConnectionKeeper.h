#pragma once

#include "platform/Clock.h"
#include "platform/LockFreeWake.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace ondrel
{

/** One connection of the program's JACK ports: from an output port to an input port, by
    their full names as the bytes libjack gives (another program's name need not be
    UTF-8), each of the program's own ports under its client's lasting name (the mixer's
    "Ondrel Quen" without the "-NN" the server may add). */
struct JackConnection
{
    std::string from, to;

    bool operator== (const JackConnection& other) const { return from == other.from && to == other.to; }
    bool operator< (const JackConnection& other) const { return from != other.from ? from < other.from : to < other.to; }
};

//==============================================================================
/**
    The connections of this process's own JACK clients (the mixer's device and the Output
    Routers' destinations), kept as JACK reports them, whoever made them, and made again
    when such a client opens after it went away: a server that died and came back, a device
    that was lost, a new process after a restart.

    A client is this process's own by the name the server gave it, as its device says when
    it opens (clientOpened, hold): a second copy of the program keeps its own list, and
    another copy's client is another program.

    While a client runs, its list follows the server, and a connection of it that is no
    longer there stays on the list as long as one of its two ports is missing: a program
    that quit, crashed or restarts (for however long it is away), or a port of the client
    itself. Such a connection waits, and is made again as soon as both its ports are there
    (awaitedPrograms() names the programs it waits for meanwhile). Only a connection gone
    while both its ports stayed (for removalMs: a program that leaves takes its
    connections off a moment before its ports) is the user's removal, and leaves the list;
    and forget() drops a client's list (the user chose another device).

    From the moment a client goes (the server dies, or hold() says the device goes) its
    list stays as it was; when it opens again (clientOpened), the connections its device
    made as it opened that the list lacks go (the framework's defaults: all it has a moment
    after it opened, and for a second those to the server's physical ports or a router's
    destination), and every one on the list is made: at once where the other port is
    there, else whenever a port of that name appears. Nothing the user makes afterwards is
    undone.

    A thread of its own ("Ondrel JACK connections") holds a client without ports of its own
    and does every call to the server, each inside JackServerGate::Call while no client of
    the process has seen its server die; the server's callbacks only set a flag and wake it
    without a lock (libjack may end their thread at any instruction), and the graph is read
    whole once a second besides (a port renamed tells nothing to a client without a rename
    callback). The other calls are for any thread and only take
    a short lock of the keeper's state, never one that a call to the server holds.
*/
class JackConnectionKeeper final : private juce::Thread
{
public:
    static constexpr const char* clientName = "Ondrel Quen connections";

    /** Times its deadlines by `clock` (tests hand in one that can jump). */
    explicit JackConnectionKeeper (const Clock& clock = Clock::system());
    ~JackConnectionKeeper() override;

    /** Starts the thread (once); it opens its client now and whenever one of the
        program's clients opens after its server went away. */
    void start();

    /** The client of this actual name (as the server gave it) is going: its list stays as
        it is until it opens again. */
    void hold (const juce::String& client);

    /** The user changed the device of the client of this (actual or lasting) name: every
        connection kept for it goes with its list (holdsListFor answers false until it runs
        again), and from its next opening on, whose defaults it makes, it is followed as at
        a first start. */
    void forget (const juce::String& client);

    /** The client of this actual name opened (its device's own connections made): it is
        this process's; its list is made again if it was away, otherwise nothing changes. */
    void clientOpened (const juce::String& client);

    /** Takes a list another process kept (a restart): each of the program's clients it
        names is made to have those connections when it opens; connections between other
        clients are left out. */
    void handOver (const std::vector<JackConnection>& connections);

    /** The list now, sorted: the connections there are and those still waiting for their
        other port. */
    std::vector<JackConnection> connections() const;

    /** The programs (client names, as text) a port of which a connection of a running
        client of this process waits for, sorted, as the last look at the server found. */
    juce::StringArray awaitedPrograms() const;

    /** Whether the keeper holds a list for this (actual or lasting) client: it has followed
        its connections, or was handed them; an opening device then makes none of its own. */
    bool holdsListFor (const juce::String& client) const;

    /** A list as text (one connection a line: the output port, a tab, the input port; a
        byte that is not part of well-formed UTF-8, a backslash, a tab or a line break
        written as \xHH) and back, byte for byte; lines that are not two port names are
        left out. */
    static juce::String toText (const std::vector<JackConnection>& connections);
    static std::vector<JackConnection> fromText (const juce::String& text);

    /** The client name under which a client's connections are kept: the mixer's client
        without the server's "-NN"; other names as they are. */
    static juce::String lastingClientName (const juce::String& actualName);

    /** Whether the keeper keeps the connections of a client of this (actual or lasting)
        name when it is this process's: the mixer's own and the Output Routers'
        destinations. */
    static bool keepsClient (const juce::String& name);

private:
    struct ClientState
    {
        std::string actual;                 ///< the name the server gave this process's client
        bool away = false;                  ///< its list stays as it is
        bool restoreAsked = false;          ///< opened again: its list is made from restoreFrom on
        std::uint32_t restoreFrom = 0;
        std::uint32_t restoreUntil = 0;     ///< until then, what its device made as it opened still goes
        bool seen = false;                  ///< `current` holds its connections of the last step
        std::set<JackConnection> current;
    };

    void run() override;
    bool openClient();
    void dropClient();
    bool step();
    void markAllAway();
    void forgetVanishedOf (const std::string& lasting);
    std::uint32_t nextStepIn (std::uint32_t now) const;

    /** The server's callbacks: something changed; the thread looks. */
    static void changeSeen (void* self);
    static void portConnected (std::uint32_t, std::uint32_t, int, void* self);
    static void portRegistered (std::uint32_t, int, void* self);
    static void clientRegistered (const char*, int, void* self);
    static int graphReordered (void* self);
    static void serverGone (void* self);

    const Clock& clock;

    // The keeper's thread only.
    jack_client_t* client = nullptr;
    std::uint64_t deathsAtOpen = 0;
    std::uint32_t lastOpenTry = 0, lastStep = 0, periodMs = 10;

    // The server's threads and the other calls set them; the keeper's thread reads them.
    std::atomic<bool> lost { false }, changed { true }, openWanted { false };
    LockFreeWake wake;

    mutable std::mutex lock;
    std::set<JackConnection> kept;
    std::set<JackConnection> waiting;                   ///< kept ones whose other port is not there (or refused)
    std::map<JackConnection, std::uint32_t> making;     ///< made by the keeper, shown by the server by then
    std::map<JackConnection, std::uint32_t> vanished;   ///< kept ones gone while both ports are there, since then
    std::vector<std::string> awaited;                   ///< the programs the last step found waited for
    std::uint64_t forgets = 0;                          ///< forget() calls so far (a step across one keeps nothing)
    std::map<std::string, ClientState> clients;         ///< by lasting name

    JUCE_DECLARE_NON_COPYABLE (JackConnectionKeeper)
};

/** Tells every running keeper that the program's JACK client of this actual name opened
    (the program's JACK devices call it once their own connections are made). Message
    thread. */
void noteOwnJackClientOpened (const juce::String& clientName);

/** Tells every running keeper to forget the list of the program's JACK client of this
    (actual or lasting) name (JackConnectionKeeper::forget): the user chose another device
    for it. Called before that device opens, its opening makes its own connections. Any
    thread. */
void forgetOwnJackClientConnections (const juce::String& clientName);

/** The actual name the server gave the program's client of this lasting name the last
    time one of the program's devices told of its opening (noteOwnJackClientOpened); the
    lasting name itself when none did. Any thread. */
juce::String lastOpenedOwnJackClient (const juce::String& lastingName);

} // namespace ondrel
