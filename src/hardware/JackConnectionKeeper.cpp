#include "hardware/JackConnectionKeeper.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackLibrary.h"

#include <algorithm>
#include <cerrno>

namespace ondrel
{
namespace
{
constexpr int pollMs = 100;          ///< the list is read this often (and at every change the server tells)
constexpr int reopenMs = 500;        ///< a server that is not up is tried this often
constexpr int settleMs = 300;        ///< after connections were made, the server shows them within this
constexpr int restoreMs = 1000;      ///< a client's list is made again at every step for this long
constexpr int maxConnections = 4096; ///< a handed-over list is read up to this many

std::mutex keepersLock;
std::vector<JackConnectionKeeper*> keepers;

bool later (std::uint32_t time, std::uint32_t now) noexcept
{
    return (std::int32_t) (time - now) > 0;
}

juce::String ownerOf (const juce::String& port)
{
    return port.upToFirstOccurrenceOf (":", false, false);
}

bool isPortName (const juce::String& text)
{
    return text.containsChar (':') && ownerOf (text).isNotEmpty() && text.fromFirstOccurrenceOf (":", false, false).isNotEmpty()
        && ! text.containsAnyOf ("\t\r\n");
}
} // namespace

//==============================================================================
JackConnectionKeeper::JackConnectionKeeper (int waitForPortsMs) : juce::Thread ("Ondrel JACK connections"), waitMs (waitForPortsMs)
{
    const std::lock_guard<std::mutex> hold (keepersLock);
    keepers.push_back (this);
}

JackConnectionKeeper::~JackConnectionKeeper()
{
    {
        const std::lock_guard<std::mutex> hold (keepersLock);
        keepers.erase (std::remove (keepers.begin(), keepers.end(), this), keepers.end());
    }

    signalThreadShouldExit();
    wake.signal();
    stopThread (5000);
}

void JackConnectionKeeper::start()
{
    if (! isThreadRunning() && jackLibrary() != nullptr)
        startThread();
}

void JackConnectionKeeper::hold (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);
    clients[lastingClientName (name)].away = true;
}

void JackConnectionKeeper::clientOpened (const juce::String& name)
{
    if (! keepsClient (name))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& state = clients[lastingClientName (name)];

        if (! state.away)
            return;

        // The server shows the client as it opened from its next cycles on.
        state.restoreAsked = true;
        state.restoreFrom = juce::Time::getMillisecondCounter() + (std::uint32_t) settleMs;
    }

    wake.signal();
}

void JackConnectionKeeper::handOver (const std::vector<JackConnection>& connections)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Only connections of the program's own clients are taken.
    for (const auto& connection : connections)
    {
        bool own = false;

        for (const auto& port : { connection.from, connection.to })
        {
            if (keepsClient (ownerOf (port)))
            {
                clients[lastingClientName (ownerOf (port))].away = true;
                own = true;
            }
        }

        if (own)
            kept.insert (connection);
    }
}

std::vector<JackConnection> JackConnectionKeeper::connections() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return { kept.begin(), kept.end() };
}

bool JackConnectionKeeper::holdsListFor (const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return clients.count (lastingClientName (name)) > 0;
}

//==============================================================================
juce::String JackConnectionKeeper::toText (const std::vector<JackConnection>& connections)
{
    juce::String text;

    for (const auto& connection : connections)
        if (isPortName (connection.from) && isPortName (connection.to))
            text << connection.from << "\t" << connection.to << "\n";

    return text;
}

std::vector<JackConnection> JackConnectionKeeper::fromText (const juce::String& text)
{
    std::vector<JackConnection> connections;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if ((int) connections.size() == maxConnections)
            break;

        const JackConnection connection { line.upToFirstOccurrenceOf ("\t", false, false),
                                          line.fromFirstOccurrenceOf ("\t", false, false) };

        if (isPortName (connection.from) && isPortName (connection.to))
            connections.push_back (connection);
    }

    return connections;
}

juce::String JackConnectionKeeper::lastingClientName (const juce::String& actualName)
{
    const auto suffix = actualName.fromFirstOccurrenceOf (juce::String (ownJackClientName) + "-", false, false);

    if (actualName.startsWith (juce::String (ownJackClientName) + "-") && suffix.length() == 2 && suffix.containsOnly ("0123456789"))
        return ownJackClientName;

    return actualName;
}

bool JackConnectionKeeper::keepsClient (const juce::String& name)
{
    return lastingClientName (name) == ownJackClientName || name.startsWith (juce::String (outputRouterJackClientName) + " to ");
}

//==============================================================================
void JackConnectionKeeper::run()
{
    const auto* jack = jackLibrary();

    while (! threadShouldExit())
    {
        // A client whose server went away is not closed: libjack frees it at the next
        // client that opens, and a call on it from then on reaches freed memory.
        if (client != nullptr && lost.load())
        {
            client = nullptr;
            actualNames.clear();
            markAllAway();
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (client == nullptr && now - lastOpenTry >= (std::uint32_t) reopenMs)
        {
            lastOpenTry = now;
            openClient();
        }

        if (client != nullptr)
            step();

        wake.wait (client != nullptr ? pollMs : reopenMs / 5);
    }

    if (client != nullptr && ! lost.load())
    {
        jack->deactivate (client);
        jack->clientClose (client);
    }

    client = nullptr;
}

bool JackConnectionKeeper::openClient()
{
    const auto& jack = *jackLibrary();
    jack_status_t status {};
    auto* opened = jack.clientOpen (clientName, JackNoStartServer, &status);

    if (opened == nullptr)
        return false;

    lost = false;
    jack.onShutdown (opened, &JackConnectionKeeper::serverGone, this);
    jack.setPortConnectCallback (opened, &JackConnectionKeeper::portConnected, this);
    jack.setPortRegistrationCallback (opened, &JackConnectionKeeper::portRegistered, this);

    if (jack.activate (opened) != 0)
    {
        jack.clientClose (opened);
        return false;
    }

    client = opened;
    return true;
}

void JackConnectionKeeper::markAllAway()
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& [name, state] : clients)
    {
        state.away = true;
        state.restoreAsked = state.restoring = false;
    }

    for (const auto& connection : kept)
        for (const auto& port : { connection.from, connection.to })
            if (keepsClient (ownerOf (port)))
                clients[lastingClientName (ownerOf (port))].away = true;
}

void JackConnectionKeeper::step()
{
    const auto& jack = *jackLibrary();
    const auto now = juce::Time::getMillisecondCounter();

    // Every port there is now, and the program's own ones by client.
    std::set<juce::String> allPorts;
    std::map<juce::String, juce::StringArray> ownPorts;   // actual client → its ports

    if (const char** ports = jack.getPorts (client, nullptr, nullptr, 0))
    {
        for (const char** p = ports; *p != nullptr; ++p)
        {
            const auto name = juce::String::fromUTF8 (*p);
            allPorts.insert (name);

            if (keepsClient (ownerOf (name)))
                ownPorts[ownerOf (name)].add (name);
        }

        jack.free (ports);
    }

    // One actual client for each lasting name: the one seen before, else the newest
    // (the server numbers a second client of one name upwards).
    std::map<juce::String, juce::String> present;

    for (const auto& [actual, ports] : ownPorts)
    {
        const auto lasting = lastingClientName (actual);
        auto& chosen = present[lasting];
        const auto before = actualNames.find (lasting);

        if (chosen.isEmpty() || (before != actualNames.end() && before->second == actual)
            || ((before == actualNames.end() || before->second != chosen) && actual > chosen))
            chosen = actual;
    }

    actualNames = present;

    const auto lastingPort = [&] (const juce::String& port)
    {
        const auto owner = ownerOf (port);
        return keepsClient (owner) ? lastingClientName (owner) + ":" + port.fromFirstOccurrenceOf (":", false, false) : port;
    };
    const auto actualPort = [&] (const juce::String& port)
    {
        const auto found = present.find (ownerOf (port));
        return found != present.end() ? found->second + ":" + port.fromFirstOccurrenceOf (":", false, false) : port;
    };
    const auto exists = [&] (const JackConnection& c) { return allPorts.count (actualPort (c.from)) > 0 && allPorts.count (actualPort (c.to)) > 0; };
    const auto connectNow = [&] (const JackConnection& c)
    {
        const auto result = jack.connect (client, actualPort (c.from).toRawUTF8(), actualPort (c.to).toRawUTF8());
        return result == 0 || result == EEXIST;
    };

    for (const auto& [lasting, actual] : present)
    {
        const auto touches = [lasting = lasting] (const JackConnection& c)
        {
            return lastingClientName (ownerOf (c.from)) == lasting || lastingClientName (ownerOf (c.to)) == lasting;
        };

        std::set<JackConnection> current;

        for (const auto& name : ownPorts[actual])
        {
            auto* port = jack.portByName (client, name.toRawUTF8());

            if (port == nullptr)
                continue;

            const bool output = (jack.portFlags (port) & JackPortIsOutput) != 0;

            if (const char** others = jack.portAllConnections (client, port))
            {
                for (const char** o = others; *o != nullptr; ++o)
                {
                    const auto other = juce::String::fromUTF8 (*o);
                    current.insert (output ? JackConnection { lastingPort (name), lastingPort (other) }
                                           : JackConnection { lastingPort (other), lastingPort (name) });
                }

                jack.free (others);
            }
        }

        // What the keeper does with the client in this step, decided under the lock.
        std::vector<JackConnection> target, waiting;
        bool restoring = false, following = false;

        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& state = clients[lasting];

            if (state.restoreAsked && ! later (state.restoreFrom, now))
            {
                state.restoreAsked = false;
                state.restoring = true;
                state.restoreUntil = now + (std::uint32_t) restoreMs;

                // Its connections wait for their ports anew from now.
                for (auto it = pending.begin(); it != pending.end();)
                    it = touches (it->first) ? pending.erase (it) : std::next (it);
            }

            if (state.restoring && ! later (state.restoreUntil, now))
            {
                state.restoring = state.away = false;
                state.settleUntil = now + (std::uint32_t) settleMs;
            }

            restoring = state.restoring;
            following = ! state.away && ! state.restoring && ! state.restoreAsked && ! later (state.settleUntil, now);

            if (restoring)
                std::copy_if (kept.begin(), kept.end(), std::back_inserter (target), touches);

            for (const auto& [connection, until] : pending)
                if (touches (connection))
                    waiting.push_back (connection);
        }

        if (restoring)
        {
            // The client opened again: what its list lacks goes (the framework's defaults),
            // and its list is made, now or once the other port is there. This is done at
            // every step of the restore window, so that a view of the server from before a
            // change had shown is put right.
            for (const auto& c : current)
                if (std::find (target.begin(), target.end(), c) == target.end())
                    jack.disconnect (client, actualPort (c.from).toRawUTF8(), actualPort (c.to).toRawUTF8());

            std::vector<JackConnection> made, postponed;

            for (const auto& c : target)
                (exists (c) && connectNow (c) ? made : postponed).push_back (c);

            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& c : made)
                pending.erase (c);
            for (const auto& c : postponed)
                pending.emplace (c, now + (std::uint32_t) waitMs);   // (a later step keeps the first deadline)
            continue;
        }

        if (! following)
            continue;

        // The connections still waiting for their other port: made once it is there (the
        // server's answer says so), dropped after their wait.
        std::vector<JackConnection> made;

        for (const auto& c : waiting)
        {
            if (exists (c) && connectNow (c))
                made.push_back (c);
        }

        const std::lock_guard<std::mutex> guard (lock);

        for (const auto& c : made)
            pending.erase (c);

        for (auto it = pending.begin(); it != pending.end();)
        {
            if (touches (it->first) && ! later (it->second, now))
            {
                kept.erase (it->first);
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }

        if (! made.empty())
        {
            clients[lasting].settleUntil = now + (std::uint32_t) settleMs;
            continue;
        }

        // The list follows the server, but for the connections still waiting.
        for (auto it = kept.begin(); it != kept.end();)
            it = touches (*it) && pending.count (*it) == 0 ? kept.erase (it) : std::next (it);

        kept.insert (current.begin(), current.end());
    }
}

//==============================================================================
void JackConnectionKeeper::portConnected (std::uint32_t, std::uint32_t, int, void* self)
{
    static_cast<JackConnectionKeeper*> (self)->wake.signal();
}

void JackConnectionKeeper::portRegistered (std::uint32_t, int, void* self)
{
    static_cast<JackConnectionKeeper*> (self)->wake.signal();
}

void JackConnectionKeeper::serverGone (void* self)
{
    auto& keeper = *static_cast<JackConnectionKeeper*> (self);
    keeper.lost = true;
    keeper.wake.signal();
}

//==============================================================================
void noteOwnJackClientOpened (const juce::String& clientName)
{
    const std::lock_guard<std::mutex> hold (keepersLock);

    for (auto* keeper : keepers)
        keeper->clientOpened (clientName);
}

} // namespace ondrel
