#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace ondrel
{

//==============================================================================
/**
    Keeps the program's calls into a JACK server apart from the opening and closing of its
    clients.

    libjack unmaps a dead server's shared memory when one of the process's clients closes
    or another one opens; a call on any other client that is under way then reaches freed
    memory. So every call on an open client (ports, connections, names, rate, activation)
    is made inside a `Call`, many of them at once, and every jack_client_open and
    jack_client_close inside a `ClientChange`, alone. A client's shutdown callback calls
    serverGone(): from then on `Call::serverUp` answers false until a client opens on a
    server again (ClientChange::opened), so no thread makes another call on a client of the
    dead server.

    A thread that must not be held up (the message thread) waits for the gate a bounded
    time (the constructors with a wait) and, when it did not get it, leaves the server
    alone: a client opening on a server that does not answer holds the gate as long as
    libjack waits.

    Any thread. The process callbacks take none of this (libjack stops them before a
    client closes).
*/
class JackServerGate
{
public:
    //==============================================================================
    /** Held around calls on an open client. */
    class Call
    {
    public:
        Call();

        /** Waits at most `wait` for the gate; held() says whether it got it. */
        explicit Call (std::chrono::milliseconds wait);

        bool held() const noexcept;

        /** Whether the gate is held and the server the clients were opened on has not been
            seen dying. */
        bool serverUp() const noexcept;

        /** Whether the gate is held and the server of a client opened when the deaths seen
            were `deathsAtOpening` is still up (JackServerGate::stillUp). */
        bool serverUp (std::uint64_t deathsAtOpening) const noexcept;

    private:
        std::shared_lock<std::shared_timed_mutex> hold;
    };

    //==============================================================================
    /** Held around jack_client_open and jack_client_close. */
    class ClientChange
    {
    public:
        ClientChange();

        /** Waits at most `wait` for the gate; held() says whether it got it. */
        explicit ClientChange (std::chrono::milliseconds wait);

        bool held() const noexcept;

        /** A client opened: the server answers, calls may be made again. */
        void opened() noexcept;

    private:
        std::unique_lock<std::shared_timed_mutex> hold;
    };

    //==============================================================================
    /** A client's server went away. Any thread, without a lock: from a shutdown callback. */
    static void serverGone() noexcept;

    /** Whether the server has not been seen dying since a client last opened. Any thread. */
    static bool serverUp() noexcept;

    /** Counts the deaths seen; a thread that kept a client compares it to know that its
        client belongs to a dead server. Any thread. */
    static std::uint64_t deathsSeen() noexcept;

    /** Whether a client opened when `deathsAtOpening` deaths had been seen (deathsSeen
        just after its opening) is on a server that is still up. Any thread. */
    static bool stillUp (std::uint64_t deathsAtOpening) noexcept;
};

} // namespace ondrel
