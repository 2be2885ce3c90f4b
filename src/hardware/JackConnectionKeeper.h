#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace ondrel
{

/** One connection of the program's JACK ports: from an output port to an input port, by
    their full names, each of the program's own ports under its client's lasting name (the
    mixer's "Ondrel Quen" without the "-NN" the server may add). */
struct JackConnection
{
    juce::String from, to;

    bool operator== (const JackConnection& other) const { return from == other.from && to == other.to; }
    bool operator< (const JackConnection& other) const { return from != other.from ? from < other.from : to < other.to; }
};

//==============================================================================
/**
    The connections of the program's own JACK clients (the mixer's device and the Output
    Routers' destinations), kept as JACK reports them, whoever made them, and made again
    when such a client opens after it went away: a server that died and came back, a device
    that was lost, a new process after a restart.

    While a client runs, its list follows the server. From the moment it goes (the server
    dies, or hold() says the device goes) its list stays as it was; when it opens again
    (clientOpened), the keeper lets the server show it as it opened (300 ms) and then, for a
    second, removes every connection its ports have that the list lacks (the framework's
    default connections) and makes every one on the list: at once where the other port is
    there, else as soon as a port of that name appears, for up to a minute (pendingMs). From
    then on the list follows the server again.

    A thread of its own ("Ondrel JACK connections") holds a client without ports of its own
    and does every call to the server; the server's callbacks only wake it. The other
    calls are for any thread and only take a short lock of the keeper's state, never one
    that a call to the server holds.
*/
class JackConnectionKeeper final : private juce::Thread
{
public:
    static constexpr int pendingMs = 60000;
    static constexpr const char* clientName = "Ondrel Quen connections";

    /** `waitMs`: how long a connection waits for its other port after its client opened
        again (pendingMs; tests shorten it). */
    explicit JackConnectionKeeper (int waitMs = pendingMs);
    ~JackConnectionKeeper() override;

    /** Starts the thread (once); a server that is not up is tried again every reopenMs. */
    void start();

    /** The client (the mixer's, by ownJackClientName) is going: its list stays as it is
        until it opens again. */
    void hold (const juce::String& client);

    /** The client opened (its default connections made): its list is made again if it was
        away; otherwise nothing changes. */
    void clientOpened (const juce::String& client);

    /** Takes a list another process kept (a restart): each of the program's clients it
        names is made to have those connections when it opens; connections between other
        clients are left out. */
    void handOver (const std::vector<JackConnection>& connections);

    /** The list now, sorted: the connections there are and those still waiting for their
        other port. */
    std::vector<JackConnection> connections() const;

    /** Whether the keeper holds a list for this (actual or lasting) client: it has followed
        its connections, or was handed them; an opening device then makes none of its own. */
    bool holdsListFor (const juce::String& client) const;

    /** A list as text (one connection a line: the output port, a tab, the input port) and
        back; lines that are not two port names are left out. */
    static juce::String toText (const std::vector<JackConnection>& connections);
    static std::vector<JackConnection> fromText (const juce::String& text);

    /** The client name under which a client's connections are kept: the mixer's client
        without the server's "-NN"; other names as they are. */
    static juce::String lastingClientName (const juce::String& actualName);

    /** Whether the keeper keeps the connections of this (actual or lasting) client: the
        mixer's own and the Output Routers' destinations. */
    static bool keepsClient (const juce::String& name);

private:
    struct ClientState
    {
        bool away = false;              ///< its list stays as it is
        bool restoreAsked = false;      ///< opened again: its list is made from restoreFrom on
        bool restoring = false;         ///< its list is made at every step until restoreUntil
        std::uint32_t restoreFrom = 0, restoreUntil = 0;
        std::uint32_t settleUntil = 0;  ///< what was just made shows from then on
    };

    void run() override;
    bool openClient();
    void step();
    void markAllAway();

    static void portConnected (std::uint32_t, std::uint32_t, int, void* self);
    static void portRegistered (std::uint32_t, int, void* self);
    static void serverGone (void* self);

    const int waitMs;

    // The keeper's thread only.
    jack_client_t* client = nullptr;
    std::uint32_t lastOpenTry = 0;
    std::map<juce::String, juce::String> actualNames;   ///< lasting → actual, of the clients present

    // The server's threads set it; the keeper's thread reads it.
    std::atomic<bool> lost { false };
    juce::WaitableEvent wake;

    mutable std::mutex lock;
    std::set<JackConnection> kept;
    std::map<JackConnection, std::uint32_t> pending;   ///< connections waiting for a port, until when
    std::map<juce::String, ClientState> clients;

    JUCE_DECLARE_NON_COPYABLE (JackConnectionKeeper)
};

/** Tells every running keeper that the program's JACK client of this actual name opened
    (the Output Routers' destinations call it once their default connections are made).
    Message thread. */
void noteOwnJackClientOpened (const juce::String& clientName);

} // namespace ondrel
