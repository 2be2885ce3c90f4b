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
constexpr int settleMs = 500;        ///< after connections were made, the server shows them within this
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
JackConnectionKeeper::JackConnectionKeeper() : juce::Thread ("Ondrel JACK connections")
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

        state.restoreAsked = true;
    }

    wake.signal();
}

void JackConnectionKeeper::handOver (const std::vector<JackConnection>& connections)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& connection : connections)
    {
        kept.insert (connection);

        for (const auto& port : { connection.from, connection.to })
            if (keepsClient (ownerOf (port)))
                clients[lastingClientName (ownerOf (port))].away = true;
    }
}

std::vector<JackConnection> JackConnectionKeeper::connections() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return { kept.begin(), kept.end() };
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
        state.away = true;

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

        ClientState state;
        std::vector<JackConnection> target;
        std::vector<Pending> waiting;

        {
            const std::lock_guard<std::mutex> guard (lock);
            state = clients[lasting];

            if (state.restoreAsked)
                std::copy_if (kept.begin(), kept.end(), std::back_inserter (target), touches);

            for (const auto& p : pending)
                if (touches (p.connection))
                    waiting.push_back (p);
        }

        if (state.restoreAsked)
        {
            // The client opened again: what its list lacks goes (the defaults), and its
            // list is made, now or once the other port is there.
            for (const auto& c : current)
                if (std::find (target.begin(), target.end(), c) == target.end())
                    jack.disconnect (client, actualPort (c.from).toRawUTF8(), actualPort (c.to).toRawUTF8());

            std::vector<Pending> postponed;

            for (const auto& c : target)
                if (current.count (c) == 0 && ! (exists (c) && connectNow (c)))
                    postponed.push_back ({ c, now + (std::uint32_t) pendingMs });

            const std::lock_guard<std::mutex> guard (lock);
            auto& s = clients[lasting];
            s.away = s.restoreAsked = false;
            s.settleUntil = now + (std::uint32_t) settleMs;
            pending.erase (std::remove_if (pending.begin(), pending.end(), [&] (const Pending& p) { return touches (p.connection); }),
                           pending.end());
            pending.insert (pending.end(), postponed.begin(), postponed.end());
            continue;
        }

        if (state.away || later (state.settleUntil, now))
            continue;

        // The connections still waiting for their other port: made once it is there,
        // dropped after their minute.
        bool madeSome = false;
        std::vector<JackConnection> made, expired;

        for (const auto& p : waiting)
        {
            if (current.count (p.connection) > 0 || (exists (p.connection) && connectNow (p.connection)))
            {
                made.push_back (p.connection);
                madeSome = madeSome || current.count (p.connection) == 0;
            }
            else if (! later (p.until, now))
            {
                expired.push_back (p.connection);
            }
        }

        const std::lock_guard<std::mutex> guard (lock);
        pending.erase (std::remove_if (pending.begin(), pending.end(), [&] (const Pending& p)
                                       {
                                           return std::find (made.begin(), made.end(), p.connection) != made.end()
                                               || std::find (expired.begin(), expired.end(), p.connection) != expired.end();
                                       }),
                       pending.end());

        for (const auto& c : expired)
            kept.erase (c);

        if (madeSome)
        {
            clients[lasting].settleUntil = now + (std::uint32_t) settleMs;
            continue;
        }

        // The list follows the server, but for the connections still waiting.
        for (auto it = kept.begin(); it != kept.end();)
        {
            const bool waits = std::any_of (pending.begin(), pending.end(), [&] (const Pending& p) { return p.connection == *it; });
            it = touches (*it) && ! waits ? kept.erase (it) : std::next (it);
        }

        kept.insert (current.begin(), current.end());
    }

    ++stepCount;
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
