#include "hardware/JackConnectionKeeper.h"

#include "core/SafeUtf8.h"
#include "hardware/AudioDeviceScan.h"
#include "hardware/JackLibrary.h"
#include "hardware/JackServerGate.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace ondrel
{
namespace
{
constexpr int wholeReadMs = 1000;    ///< without a change the server tells, the graph is read this often
constexpr int stepGapMs = 15;        ///< the changes the server tells within this make one step
constexpr int reopenMs = 500;        ///< a client that did not open is tried again this often
constexpr int settleMs = 500;        ///< a connection the keeper made shows within this
constexpr int openingCycles = 3;     ///< the server shows what a device made as it opened within these cycles
constexpr int restoreMs = 1000;      ///< a device's own connections that show this late still go
constexpr int retryMs = 100;         ///< a deadline not settled by its step is looked at again after this
constexpr int removalMs = 400;       ///< a connection gone this long while both its ports stay is the user's removal
constexpr int maxConnections = 4096; ///< a handed-over list is read up to this many

std::mutex keepersLock;
std::vector<JackConnectionKeeper*> keepers;
std::map<std::string, juce::String> lastOpened;   ///< lasting name → actual name, under keepersLock

bool later (std::uint32_t time, std::uint32_t now) noexcept
{
    return (std::int32_t) (time - now) > 0;
}

juce::String asText (const std::string& bytes)
{
    return stringFromUtf8Safely (bytes.data(), bytes.size());
}

std::string ownerOf (const std::string& port)
{
    return port.substr (0, port.find (':'));
}

std::string shortNameOf (const std::string& port)
{
    const auto colon = port.find (':');
    return colon == std::string::npos ? std::string() : port.substr (colon + 1);
}

bool isPortName (const std::string& name)
{
    const auto colon = name.find (':');
    return colon != std::string::npos && colon > 0 && colon + 1 < name.size() && name.find ('\0') == std::string::npos;
}

bool isOwnClient (const std::string& lastingName)
{
    return JackConnectionKeeper::keepsClient (asText (lastingName));
}

//==============================================================================
/** The length of the well-formed UTF-8 character at p, 0 when the bytes there are not one. */
std::size_t characterLength (const unsigned char* p, std::size_t available)
{
    const auto lead = p[0];
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    return length != 0 && length <= available && isWellFormedUtf8 (p, length) ? length : 0;
}

/** A name in the list's text: well-formed characters as they are, every other byte (and
    the backslash, tab and line breaks) as \xHH. */
void appendEscaped (std::string& text, const std::string& name)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (name.data());

    for (std::size_t i = 0; i < name.size();)
    {
        const auto length = characterLength (bytes + i, name.size() - i);

        if (length != 0 && bytes[i] != '\\' && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n')
        {
            text.append (name, i, length);
            i += length;
            continue;
        }

        static constexpr char hex[] = "0123456789abcdef";
        text += "\\x";
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 15];
        ++i;
    }
}

int hexValue (char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::string unescaped (const std::string& text)
{
    std::string name;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexValue (text[i + 2]) >= 0 && hexValue (text[i + 3]) >= 0)
        {
            name += (char) (hexValue (text[i + 2]) * 16 + hexValue (text[i + 3]));
            i += 3;
        }
        else
        {
            name += text[i];
        }
    }

    return name;
}
} // namespace

//==============================================================================
JackConnectionKeeper::JackConnectionKeeper (const Clock& timing) : juce::Thread ("Ondrel JACK connections"), clock (timing)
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
    if (isThreadRunning() || jackLibrary() == nullptr)
        return;

    openWanted = true;
    startThread();
}

void JackConnectionKeeper::hold (const juce::String& name)
{
    const auto lasting = lastingClientName (name).toStdString();

    if (! isOwnClient (lasting))
        return;

    const std::lock_guard<std::mutex> guard (lock);
    auto& state = clients[lasting];
    state.away = true;
    state.restoreAsked = false;
    forgetVanishedOf (lasting);
}

void JackConnectionKeeper::forget (const juce::String& name)
{
    const auto lasting = lastingClientName (name).toStdString();

    if (! isOwnClient (lasting))
        return;

    const std::lock_guard<std::mutex> guard (lock);
    const auto touches = [&] (const JackConnection& c) { return ownerOf (c.from) == lasting || ownerOf (c.to) == lasting; };

    for (auto* connections : { &kept, &waiting })
        for (auto it = connections->begin(); it != connections->end();)
            it = touches (*it) ? connections->erase (it) : std::next (it);

    for (auto* times : { &making, &vanished })
        for (auto it = times->begin(); it != times->end();)
            it = touches (it->first) ? times->erase (it) : std::next (it);

    clients.erase (lasting);
    ++forgets;
}

void JackConnectionKeeper::forgetVanishedOf (const std::string& lasting)
{
    // (Its connections went with it, or go now: none of them is a removal.)
    for (auto it = vanished.begin(); it != vanished.end();)
        it = ownerOf (it->first.from) == lasting || ownerOf (it->first.to) == lasting ? vanished.erase (it) : std::next (it);
}

void JackConnectionKeeper::clientOpened (const juce::String& name)
{
    if (! keepsClient (name))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& state = clients[lastingClientName (name).toStdString()];
        const auto actual = name.toStdString();

        // Another client of this process under the same lasting name is an opening too.
        if (! state.away && (state.actual.empty() || state.actual == actual))
        {
            state.actual = actual;
            return;
        }

        state.actual = actual;
        state.away = true;
        state.seen = false;
        state.restoreAsked = true;
        state.restoreFrom = clock.millisecondCounter();
    }

    // Its server answered: the keeper's own client opens again if it went with the last one.
    openWanted = true;
    changed = true;
    wake.signal();
}

void JackConnectionKeeper::handOver (const std::vector<JackConnection>& connections)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Only connections of the program's own clients are taken.
    for (const auto& connection : connections)
    {
        bool own = false;

        for (const auto* port : { &connection.from, &connection.to })
        {
            const auto owner = ownerOf (*port);

            if (isOwnClient (owner))
            {
                clients[owner].away = true;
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

juce::StringArray JackConnectionKeeper::awaitedPrograms() const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::StringArray names;

    for (const auto& program : awaited)
        names.add (asText (program));

    return names;
}

bool JackConnectionKeeper::holdsListFor (const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return clients.count (lastingClientName (name).toStdString()) > 0;
}

//==============================================================================
juce::String JackConnectionKeeper::toText (const std::vector<JackConnection>& connections)
{
    std::string text;

    for (const auto& connection : connections)
    {
        if (! isPortName (connection.from) || ! isPortName (connection.to))
            continue;

        appendEscaped (text, connection.from);
        text += '\t';
        appendEscaped (text, connection.to);
        text += '\n';
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::vector<JackConnection> JackConnectionKeeper::fromText (const juce::String& text)
{
    std::vector<JackConnection> connections;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if ((int) connections.size() == maxConnections)
            break;

        // (A name's own tab is written as \x09: a second one makes the line another's.)
        const auto tab = line.indexOfChar ('\t');
        if (tab < 0 || line.indexOfChar (tab + 1, '\t') >= 0)
            continue;

        const JackConnection connection { unescaped (line.substring (0, tab).toStdString()),
                                          unescaped (line.substring (tab + 1).toStdString()) };

        if (isPortName (connection.from) && isPortName (connection.to))
            connections.push_back (connection);
    }

    return connections;
}

juce::String JackConnectionKeeper::lastingClientName (const juce::String& actualName)
{
    const auto prefix = juce::String (ownJackClientName) + "-";
    const auto suffix = actualName.fromFirstOccurrenceOf (prefix, false, false);

    if (actualName.startsWith (prefix) && suffix.length() == 2 && suffix.containsOnly ("0123456789"))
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
    const auto& jack = *jackLibrary();

    while (! threadShouldExit())
    {
        // A death any client of the process saw stops the keeper's calls before its own
        // callback may have come.
        if (client != nullptr && (lost.load() || JackServerGate::deathsSeen() != deathsAtOpen))
            dropClient();

        auto now = clock.millisecondCounter();

        if (client == nullptr && openWanted.load() && now - lastOpenTry >= (std::uint32_t) reopenMs)
        {
            lastOpenTry = now;
            if (openClient())
                changed = true;
        }

        if (client == nullptr)
        {
            wake.wait (openWanted.load() ? reopenMs : -1);
            continue;
        }

        now = clock.millisecondCounter();
        auto in = nextStepIn (now);

        if (changed.load())
            in = std::min (in, now - lastStep >= (std::uint32_t) stepGapMs ? 0u : (std::uint32_t) stepGapMs - (now - lastStep));

        if (in > 0)
        {
            wake.wait ((int) in);
            continue;
        }

        changed = false;
        lastStep = now;

        if (! step())
            dropClient();
    }

    if (client != nullptr && ! lost.load() && JackServerGate::deathsSeen() == deathsAtOpen)
    {
        {
            const JackServerGate::Call call;
            if (call.serverUp())
                jack.deactivate (client);
        }

        const JackServerGate::ClientChange change;
        if (JackServerGate::deathsSeen() == deathsAtOpen)
            jack.clientClose (client);
    }

    client = nullptr;
}

std::uint32_t JackConnectionKeeper::nextStepIn (std::uint32_t now) const
{
    auto due = lastStep + (std::uint32_t) wholeReadMs;
    const auto earlier = [&] (std::uint32_t time)
    {
        // (A deadline a step already passed without settling it, such as a client said to
        // have opened whose ports do not show yet, is looked at again a little later.)
        if (! later (time, lastStep))
            time = lastStep + (std::uint32_t) retryMs;
        if (later (due, time))
            due = time;
    };

    {
        const std::lock_guard<std::mutex> guard (lock);

        for (const auto& [name, state] : clients)
            if (state.restoreAsked)
                earlier (state.restoreFrom + (std::uint32_t) (openingCycles * periodMs));

        for (const auto& [connection, until] : making)
            earlier (until);

        for (const auto& [connection, since] : vanished)
            earlier (since + (std::uint32_t) removalMs);
    }

    return later (due, now) ? due - now : 0;
}

bool JackConnectionKeeper::openClient()
{
    const auto& jack = *jackLibrary();
    jack_client_t* opened = nullptr;

    {
        JackServerGate::ClientChange change;
        jack_status_t status {};
        opened = jack.clientOpen (clientName, JackNoStartServer, &status);

        if (opened == nullptr)
            return false;

        change.opened();
        deathsAtOpen = JackServerGate::deathsSeen();
    }

    lost = false;
    bool running = false;

    {
        const JackServerGate::Call call;

        if (call.serverUp (deathsAtOpen))
        {
            jack.onShutdown (opened, &JackConnectionKeeper::serverGone, this);
            jack.setPortConnectCallback (opened, &JackConnectionKeeper::portConnected, this);
            jack.setPortRegistrationCallback (opened, &JackConnectionKeeper::portRegistered, this);

            if (jack.setClientRegistrationCallback != nullptr)
                jack.setClientRegistrationCallback (opened, &JackConnectionKeeper::clientRegistered, this);
            if (jack.setGraphOrderCallback != nullptr)
                jack.setGraphOrderCallback (opened, &JackConnectionKeeper::graphReordered, this);

            const auto rate = jack.sampleRate (opened);
            periodMs = rate > 0 ? (std::uint32_t) std::clamp<std::uint64_t> ((std::uint64_t) jack.bufferSize (opened) * 1000 / rate + 1, 1, 1000) : 10;
            running = jack.activate (opened) == 0;
        }
    }

    if (! running)
    {
        const JackServerGate::ClientChange change;
        if (! lost.load() && JackServerGate::deathsSeen() == deathsAtOpen)
            jack.clientClose (opened);
        return false;
    }

    client = opened;
    openWanted = false;
    return true;
}

void JackConnectionKeeper::dropClient()
{
    // A client whose server went away is not closed: libjack frees it at the next client
    // that opens, and a call on it from then on reaches freed memory.
    client = nullptr;
    markAllAway();
}

void JackConnectionKeeper::markAllAway()
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& [name, state] : clients)
    {
        state.away = true;
        state.restoreAsked = state.seen = false;
    }

    // What was being made when the server went is kept as it was.
    making.clear();
    vanished.clear();
    awaited.clear();

    for (const auto& connection : kept)
        for (const auto* port : { &connection.from, &connection.to })
            if (isOwnClient (ownerOf (*port)))
                clients[ownerOf (*port)].away = true;
}

//==============================================================================
bool JackConnectionKeeper::step()
{
    const auto& jack = *jackLibrary();
    const auto deaths = deathsAtOpen;

    // Every call on the client: inside the gate, none once a client of the process saw its
    // server die (the step stops there).
    const auto call = [&] (auto&& work)
    {
        const JackServerGate::Call gate;

        if (! gate.serverUp (deaths) || lost.load())
            return false;

        work();
        return true;
    };

    // This process's clients: actual name → lasting name.
    std::map<std::string, std::string> own;
    std::uint64_t forgetsAtStart = 0;
    {
        const std::lock_guard<std::mutex> guard (lock);
        forgetsAtStart = forgets;
        for (const auto& [lasting, state] : clients)
            if (! state.actual.empty())
                own[state.actual] = lasting;
    }

    // Every port there is now, and this process's own ones by lasting client name.
    std::unordered_set<std::string> allPorts;
    std::map<std::string, std::vector<std::string>> ownPorts;

    if (! call ([&]
        {
            if (const char** ports = jack.getPorts (client, nullptr, nullptr, 0))
            {
                for (const char** p = ports; *p != nullptr; ++p)
                    allPorts.insert (bytesFromJack (*p));

                jack.free (ports);
            }
        }))
        return false;

    for (const auto& port : allPorts)
        if (const auto found = own.find (ownerOf (port)); found != own.end())
            ownPorts[found->second].push_back (port);

    const auto listForm = [&] (const std::string& port)
    {
        const auto found = own.find (ownerOf (port));
        return found != own.end() ? found->second + ":" + shortNameOf (port) : port;
    };
    std::map<std::string, std::string> actualOf;   // lasting → actual
    for (const auto& [actual, lasting] : own)
        actualOf[lasting] = actual;
    const auto serverForm = [&] (const std::string& port)
    {
        const auto found = actualOf.find (ownerOf (port));
        return found != actualOf.end() ? found->second + ":" + shortNameOf (port) : port;
    };
    const auto exists = [&] (const JackConnection& c)
    {
        return allPorts.count (serverForm (c.from)) > 0 && allPorts.count (serverForm (c.to)) > 0;
    };

    const auto now = clock.millisecondCounter();
    std::map<std::string, ClientState> states;
    {
        const std::lock_guard<std::mutex> guard (lock);
        states = clients;
    }

    for (auto& [lasting, state] : states)
    {
        const auto ports = ownPorts.find (lasting);

        if (ports == ownPorts.end())
        {
            // A client seen running that has gone (its device closed) keeps its list
            // until it opens again.
            if (state.seen)
            {
                const std::lock_guard<std::mutex> guard (lock);

                if (const auto found = clients.find (lasting); found != clients.end() && forgets == forgetsAtStart)
                {
                    found->second.away = true;
                    found->second.seen = false;
                    forgetVanishedOf (lasting);
                }
            }

            continue;
        }

        if (state.away && ! state.restoreAsked)
            continue;

        if (state.restoreAsked && later (state.restoreFrom + (std::uint32_t) (openingCycles * periodMs), now))
            continue;

        // Its connections now, in the list's form.
        std::set<JackConnection> current;

        for (const auto& name : ports->second)
        {
            if (! call ([&]
                {
                    auto* port = jack.portByName (client, name.c_str());

                    if (port == nullptr)
                        return;

                    const bool output = (jack.portFlags (port) & JackPortIsOutput) != 0;

                    if (const char** others = jack.portAllConnections (client, port))
                    {
                        for (const char** o = others; *o != nullptr; ++o)
                        {
                            const auto other = listForm (bytesFromJack (*o));
                            current.insert (output ? JackConnection { listForm (name), other } : JackConnection { other, listForm (name) });
                        }

                        jack.free (others);
                    }
                }))
                return false;
        }

        const auto touches = [&lasting = lasting] (const JackConnection& c) { return ownerOf (c.from) == lasting || ownerOf (c.to) == lasting; };

        if (state.restoreAsked)
        {
            // The client opened again: what its device made as it opened that the list
            // lacks goes (the framework's defaults); the list is made, now where both
            // ports are there, else whenever the other one comes.
            std::vector<JackConnection> target;
            {
                const std::lock_guard<std::mutex> guard (lock);
                std::copy_if (kept.begin(), kept.end(), std::back_inserter (target), touches);
            }

            std::set<JackConnection> stays;
            for (const auto& c : current)
            {
                if (std::find (target.begin(), target.end(), c) != target.end())
                    stays.insert (c);
                else if (! call ([&] { jack.disconnect (client, serverForm (c.from).c_str(), serverForm (c.to).c_str()); }))
                    return false;
            }

            std::vector<JackConnection> made, absent;
            for (const auto& c : target)
            {
                if (current.count (c) > 0)
                    continue;

                int result = -1;
                if (exists (c) && ! call ([&] { result = jack.connect (client, serverForm (c.from).c_str(), serverForm (c.to).c_str()); }))
                    return false;

                (result == 0 || result == EEXIST ? made : absent).push_back (c);
            }

            const std::lock_guard<std::mutex> guard (lock);
            const auto found = clients.find (lasting);

            if (found == clients.end() || forgets != forgetsAtStart || ! found->second.restoreAsked)   // (held or forgotten meanwhile)
                continue;

            auto& s = found->second;
            s.restoreAsked = s.away = false;
            s.seen = true;
            s.current = stays;
            s.restoreUntil = now + (std::uint32_t) restoreMs;

            for (const auto& c : made)
            {
                making[c] = now + (std::uint32_t) settleMs;
                waiting.erase (c);
            }
            for (const auto& c : absent)
                waiting.insert (c);
            forgetVanishedOf (lasting);
            continue;
        }

        // Running: the list follows the server, keeping what waits for a port that is not
        // there; what went while both its ports stayed is the user's removal.
        std::set<JackConnection> previous, ownWaiting, ownMaking;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (const auto found = clients.find (lasting); found != clients.end())
                previous = found->second.current;
            for (const auto& c : waiting)
                if (touches (c))
                    ownWaiting.insert (c);
            for (const auto& [c, until] : making)
                if (touches (c))
                    ownMaking.insert (c);
        }

        // The server may show what the device made as it opened later than the step of its
        // return: for a moment the connections of the kind a device makes by itself (to
        // the server's physical ports, a router's to its destination) still go.
        if (later (state.restoreUntil, now))
        {
            std::set<JackConnection> keptNow;
            {
                const std::lock_guard<std::mutex> guard (lock);
                keptNow = kept;
            }

            for (auto it = current.begin(); it != current.end();)
            {
                const auto& c = *it;
                bool byTheDevice = false;

                if (previous.count (c) == 0 && keptNow.count (c) == 0 && ownMaking.count (c) == 0)
                {
                    const auto& other = ownerOf (c.from) == lasting ? c.to : c.from;
                    byTheDevice = outputRouterJackClientNameFor (asText (ownerOf (other))).toStdString() == lasting;

                    if (! byTheDevice
                        && ! call ([&]
                           {
                               auto* port = jack.portByName (client, serverForm (other).c_str());
                               byTheDevice = port != nullptr && (jack.portFlags (port) & JackPortIsPhysical) != 0;
                           }))
                        return false;

                    if (byTheDevice && ! call ([&] { jack.disconnect (client, serverForm (c.from).c_str(), serverForm (c.to).c_str()); }))
                        return false;
                }

                it = byTheDevice ? current.erase (it) : std::next (it);
            }
        }

        std::vector<JackConnection> made;

        for (const auto& c : ownWaiting)
        {
            if (! exists (c))
                continue;

            int result = current.count (c) > 0 ? 0 : -1;
            if (result != 0 && ! call ([&] { result = jack.connect (client, serverForm (c.from).c_str(), serverForm (c.to).c_str()); }))
                return false;

            if (result == 0 || result == EEXIST)
                made.push_back (c);
        }

        const std::lock_guard<std::mutex> guard (lock);
        const auto found = clients.find (lasting);

        if (found == clients.end() || forgets != forgetsAtStart || found->second.away || found->second.restoreAsked)   // (held, opened again or forgotten meanwhile)
            continue;

        auto& s = found->second;

        for (const auto& c : ownMaking)
        {
            // Made but not shown by its time: looked at below as any kept one that is not there.
            if (const auto until = making.find (c); until != making.end() && (current.count (c) > 0 || ! later (until->second, now)))
                making.erase (until);
        }

        for (const auto& c : made)
        {
            waiting.erase (c);
            making[c] = now + (std::uint32_t) settleMs;
        }

        for (auto it = kept.begin(); it != kept.end();)
        {
            const auto& c = *it;

            if (! touches (c) || current.count (c) > 0 || making.count (c) > 0)
            {
                if (current.count (c) > 0)
                {
                    waiting.erase (c);
                    vanished.erase (c);
                }

                ++it;
                continue;
            }

            if (! exists (c))
            {
                // A port of it went (a program that left): it waits for its return.
                waiting.insert (c);
                vanished.erase (c);
                ++it;
                continue;
            }

            if (waiting.count (c) > 0)   // (both ports there, the server refused it: tried again)
            {
                ++it;
                continue;
            }

            // Both ports there without it: the user's removal, once it stays so a moment.
            const auto since = vanished.find (c);

            if (since == vanished.end())
            {
                vanished[c] = now;
                ++it;
            }
            else if (! later (since->second + (std::uint32_t) removalMs, now))
            {
                vanished.erase (since);
                it = kept.erase (it);
            }
            else
            {
                ++it;
            }
        }

        kept.insert (current.begin(), current.end());
        s.current = current;
        s.seen = true;
    }

    // The programs waited for: those with no port at all that connections of running
    // clients of this process wait for.
    std::unordered_set<std::string> present;
    for (const auto& port : allPorts)
        present.insert (ownerOf (port));

    const std::lock_guard<std::mutex> guard (lock);
    std::set<std::string> programs;

    for (const auto& c : waiting)
    {
        bool ownAway = false;
        for (const auto* port : { &c.from, &c.to })
            if (const auto found = clients.find (ownerOf (*port)); found != clients.end())
                ownAway = ownAway || found->second.away || found->second.restoreAsked;

        if (ownAway)
            continue;

        for (const auto* port : { &c.from, &c.to })
            if (clients.count (ownerOf (*port)) == 0 && present.count (ownerOf (*port)) == 0)
                programs.insert (ownerOf (*port));
    }

    awaited.assign (programs.begin(), programs.end());
    return true;
}

//==============================================================================
void JackConnectionKeeper::changeSeen (void* self)
{
    auto& keeper = *static_cast<JackConnectionKeeper*> (self);
    keeper.changed = true;
    keeper.wake.signal();
}

void JackConnectionKeeper::portConnected (std::uint32_t, std::uint32_t, int, void* self) { changeSeen (self); }
void JackConnectionKeeper::portRegistered (std::uint32_t, int, void* self) { changeSeen (self); }
void JackConnectionKeeper::clientRegistered (const char*, int, void* self) { changeSeen (self); }

int JackConnectionKeeper::graphReordered (void* self)
{
    // (A client that activates reorders the graph: its ports take connections from then on.)
    changeSeen (self);
    return 0;
}

void JackConnectionKeeper::serverGone (void* self)
{
    auto& keeper = *static_cast<JackConnectionKeeper*> (self);
    keeper.lost = true;
    JackServerGate::serverGone();
    keeper.wake.signal();
}

//==============================================================================
void noteOwnJackClientOpened (const juce::String& clientName)
{
    const std::lock_guard<std::mutex> hold (keepersLock);
    lastOpened[JackConnectionKeeper::lastingClientName (clientName).toStdString()] = clientName;

    for (auto* keeper : keepers)
        keeper->clientOpened (clientName);
}

void forgetOwnJackClientConnections (const juce::String& clientName)
{
    const std::lock_guard<std::mutex> hold (keepersLock);

    for (auto* keeper : keepers)
        keeper->forget (clientName);
}

juce::String lastOpenedOwnJackClient (const juce::String& lastingName)
{
    const std::lock_guard<std::mutex> hold (keepersLock);
    const auto found = lastOpened.find (lastingName.toStdString());
    return found != lastOpened.end() ? found->second : lastingName;
}

} // namespace ondrel
