#include "hardware/JackDevice.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"
#include "hardware/JackLibrary.h"
#include "hardware/JackServerGate.h"
#include "hardware/JackServerThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ondrel
{
namespace
{
// A try of the lost device (and the start) scans and then opens: together they hold the
// message thread for less than a second. A slow server (the first client of a process,
// another client that keeps the server's cycle waiting) can take a few hundred ms for
// either; an opening that ends after the wait is kept for the next try (parkedOpening).
constexpr int scanWaitMs = 700;    ///< the message thread waits this long for a scan of the server
constexpr int stintMs = 900;       ///< and for a scan and the opening after it together
constexpr int leastOpenWaitMs = 200;
constexpr std::uint32_t parkedMs = 10000;   ///< an opening kept this long unasked is closed
constexpr const char* scanClientName = "Ondrel Quen scan";
constexpr const char* noAnswerText = jackDeviceErrors::noAnswer;
constexpr const char* serverGoneText = jackDeviceErrors::serverGone;

//==============================================================================
/** A port of another client: its full name as libjack gave it and as text. */
struct PortName
{
    std::string bytes;
    juce::String text;

    juce::String shortName() const { return text.fromFirstOccurrenceOf (":", false, false); }
};

/** One other client's audio ports of one direction, in the server's order. */
struct ClientPorts
{
    juce::String name;
    std::vector<PortName> ports;

    juce::StringArray shortNames() const
    {
        juce::StringArray names;
        for (const auto& port : ports)
            names.add (port.shortName());
        return names;
    }
};

/** What a scan found: the server's rate and block, and the other clients as devices. */
struct ServerView
{
    double rate = 0.0;
    int block = 0;
    std::vector<ClientPorts> sources, destinations;   ///< clients with audio outputs, with audio inputs

    static const ClientPorts* find (const std::vector<ClientPorts>& clients, const juce::String& name)
    {
        const auto found = std::find_if (clients.begin(), clients.end(), [&] (const auto& c) { return c.name == name; });
        return found != clients.end() ? &*found : nullptr;
    }

    static juce::StringArray names (const std::vector<ClientPorts>& clients)
    {
        juce::StringArray all;
        for (const auto& c : clients)
            all.add (c.name);
        return all;
    }
};


/** The other clients' audio ports of one direction, by client. */
void collectPorts (const JackLibrary& jack, jack_client_t* client, unsigned long flags, std::vector<ClientPorts>& into)
{
    const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);

    if (ports == nullptr)
        return;

    for (const char** p = ports; *p != nullptr; ++p)
    {
        PortName port { bytesFromJack (*p), textFromJack (*p) };
        const auto owner = port.text.upToFirstOccurrenceOf (":", false, false);

        if (owner.isEmpty() || ! port.text.containsChar (':') || isOwnJackClientName (owner))
            continue;

        auto found = std::find_if (into.begin(), into.end(), [&] (const auto& c) { return c.name == owner; });
        if (found == into.end())
            found = into.insert (into.end(), ClientPorts { owner, {} });

        found->ports.push_back (std::move (port));
    }

    jack.free (ports);
}

/** The server thread: the server as a scan sees it; empty when none answers. */
void readServer (const JackLibrary& jack, ServerView& view)
{
    std::uint64_t deaths = 0;
    auto* probe = openJackClientAlone (jack, scanClientName, deaths);

    if (probe == nullptr)
        return;

    {
        const JackServerGate::Call call;

        if (call.serverUp (deaths))
        {
            view.rate = (double) jack.sampleRate (probe);
            view.block = (int) jack.bufferSize (probe);
            collectPorts (jack, probe, JackPortIsOutput, view.sources);
            collectPorts (jack, probe, JackPortIsInput, view.destinations);
        }
    }

    closeJackClientAlone (jack, probe, deaths);

    if (view.rate <= 0.0 || view.block <= 0)
        view = {};
}

//==============================================================================
/** The connections an opening device makes itself: the chosen ports' counterparts, by the
    names the scan had from libjack. Empty when the mixer keeps the client's list. */
struct DefaultLinks
{
    std::vector<std::pair<int, std::string>> inputs;    ///< own input index, the source port
    std::vector<std::pair<int, std::string>> outputs;   ///< own output index, the destination port
};

struct Session;

/** When the last scan began (the opening after it waits for what is left of the stint).
    Message thread. */
std::uint32_t& lastScanStart()
{
    static std::uint32_t start = 0;
    return start;
}

/** An opening that ended well after the message thread stopped waiting for it: the next
    opening of the same device and channels takes it instead of opening again, so that a
    slow server is joined at the next try. Closed when another opening or a scan finds it
    unasked for parkedMs. */
struct ParkedOpening
{
    std::mutex lock;
    std::shared_ptr<Session> session;
    juce::String key;
    std::uint32_t since = 0;

    /** The server thread: keeps a late opening (closing the one kept before). */
    void keep (const std::shared_ptr<Session>& late, const juce::String& lateKey);

    /** The message thread: the kept opening of this key, if it is still on a live server;
        a kept opening of another key, or one kept too long, is closed. */
    std::shared_ptr<Session> take (const juce::String& wanted);
};

ParkedOpening& parkedOpening()
{
    static ParkedOpening parked;
    return parked;
}

/** One opening of a device's client, shared by the device, the server thread and the
    server's callbacks; it outlives them all (one whose server died is never freed). */
struct Session
{
    explicit Session (const JackLibrary& calls) : jack (calls) {}

    const JackLibrary& jack;

    // Set before the opening; the process callback reads them.
    std::vector<int> chosenIns, chosenOuts;
    std::vector<float*> inBuffers, outBuffers;

    // Written by the opening on the server thread, read on the message thread once it ended.
    jack_client_t* client = nullptr;
    std::uint64_t deaths = 0;
    juce::String error, actualName;
    double rate = 0.0;
    int block = 0;
    std::vector<jack_port_t*> inPorts, outPorts;

    // The callback the device runs, swapped on the message thread.
    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<int> lastFrames { 0 };

    std::atomic<bool> lost { false };

    // The ports' latencies as the server last gave them (the latency callback): the message
    // thread reads them without asking the server.
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };

    // Whether the opening ended, and whether the message thread stopped waiting for it;
    // what it was opened for (device and channels).
    std::mutex endLock;
    bool finished = false, abandoned = false;
    juce::String key;

    bool alive() const noexcept { return ! lost.load() && JackServerGate::stillUp (deaths); }

    /** The server's thread: one block. */
    static int process (jack_nframes_t frames, void* self) noexcept
    {
        auto& s = *static_cast<Session*> (self);
        s.lastFrames.store ((int) frames, std::memory_order_relaxed);

        for (size_t k = 0; k < s.chosenIns.size(); ++k)
            s.inBuffers[k] = static_cast<float*> (s.jack.portBuffer (s.inPorts[(size_t) s.chosenIns[k]], frames));

        for (size_t k = 0; k < s.chosenOuts.size(); ++k)
            s.outBuffers[k] = static_cast<float*> (s.jack.portBuffer (s.outPorts[(size_t) s.chosenOuts[k]], frames));

        const juce::SpinLock::ScopedTryLockType hold (s.callbackLock);

        if (hold.isLocked() && s.callback != nullptr)
        {
            s.callback->audioDeviceIOCallbackWithContext (s.inBuffers.data(), (int) s.inBuffers.size(),
                                                          s.outBuffers.data(), (int) s.outBuffers.size(), (int) frames, {});
        }
        else
        {
            for (auto* out : s.outBuffers)
                juce::FloatVectorOperations::clear (out, (int) frames);
        }

        return 0;
    }

    /** The server's thread, once its server went away: the other clients' calls stop
        first, and the device reads as not open (the mixer's watch sees it). Nothing more:
        libjack ends this thread at any point when the next client that opens frees the
        dead server's clients, and a lock taken here would stay taken. */
    static void serverGone (void* self) noexcept
    {
        JackServerGate::serverGone();
        static_cast<Session*> (self)->lost = true;
    }

    /** The server's notification thread: the latencies changed (a connection, the
        server's settings). They are kept, and passed through as the server does for a
        client without this callback (every input's to every output, the longest). Only
        reads and writes of the client's shared memory: no lock. */
    static void latencyChanged (jack_latency_callback_mode_t mode, void* self) noexcept
    {
        auto& s = *static_cast<Session*> (self);
        const bool capture = mode == JackCaptureLatency;
        const auto& from = capture ? s.inPorts : s.outPorts;
        jack_latency_range_t longest { 0, 0 };

        for (auto* port : from)
        {
            jack_latency_range_t range {};
            s.jack.portLatencyRange (port, mode, &range);
            longest.min = std::max (longest.min, range.min);
            longest.max = std::max (longest.max, range.max);
        }

        for (auto* port : capture ? s.outPorts : s.inPorts)
            s.jack.setPortLatencyRange (port, mode, &longest);

        (capture ? s.inputLatency : s.outputLatency).store ((int) longest.max, std::memory_order_relaxed);
    }

    /** The server thread: the client, its ports, activation and the connections asked for. */
    void open (const DefaultLinks& links, int inCount, int outCount)
    {
        client = openJackClientAlone (jack, ownJackClientName, deaths);

        if (client == nullptr)
        {
            error = jackDeviceErrors::noServer;
            return;
        }

        if (const auto& hook = jackDeviceClientOpenedHook())
            hook();

        // A death another client of the process saw meanwhile ends the opening here.
        const JackServerGate::Call call;

        if (! call.serverUp() || ! alive())
        {
            error = serverGoneText;
            return;
        }

        actualName = textFromJack (jack.clientName (client));
        rate = (double) jack.sampleRate (client);
        block = (int) jack.bufferSize (client);
        jack.setProcessCallback (client, &Session::process, this);
        jack.onShutdown (client, &Session::serverGone, this);

        if (jack.setLatencyCallback != nullptr && jack.portLatencyRange != nullptr && jack.setPortLatencyRange != nullptr)
            jack.setLatencyCallback (client, &Session::latencyChanged, this);

        for (const bool input : { true, false })
        {
            auto& ports = input ? inPorts : outPorts;

            for (int i = 0; i < (input ? inCount : outCount); ++i)
            {
                const auto name = juce::String (input ? "in_" : "out_") + juce::String (i + 1);
                auto* port = jack.portRegister (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                input ? JackPortIsInput : JackPortIsOutput, 0);

                if (port == nullptr)
                {
                    error = jackDeviceErrors::portRefused;
                    return;
                }

                ports.push_back (port);
            }
        }

        if (jack.activate (client) != 0)
        {
            error = jackDeviceErrors::notStarted;
            return;
        }

        for (const auto& [index, source] : links.inputs)
            jack.connect (client, source.c_str(), bytesFromJack (jack.portName (inPorts[(size_t) index])).c_str());

        for (const auto& [index, destination] : links.outputs)
            jack.connect (client, bytesFromJack (jack.portName (outPorts[(size_t) index])).c_str(), destination.c_str());
    }

    /** The server thread: the client goes (its ports with it), unless its server died. */
    static void shut (const std::shared_ptr<Session>& self)
    {
        if (self->client != nullptr && ! (self->alive() && closeJackClientAlone (self->jack, self->client, self->deaths)))
        {
            // Left to libjack: whatever it may still call keeps its memory.
            static std::mutex keptLock;
            static std::vector<std::shared_ptr<Session>> kept;
            const std::lock_guard<std::mutex> hold (keptLock);
            kept.push_back (self);
        }

        self->client = nullptr;
    }

    /** The server thread: an opening ends; a failed one closes its client again, one the
        message thread no longer waits for is kept for the next try. */
    static void ended (const std::shared_ptr<Session>& self);
};

void ParkedOpening::keep (const std::shared_ptr<Session>& late, const juce::String& lateKey)
{
    std::shared_ptr<Session> before;

    {
        const std::lock_guard<std::mutex> hold (lock);
        before = std::exchange (session, late);
        key = lateKey;
        since = juce::Time::getMillisecondCounter();
    }

    if (before != nullptr)
        Session::shut (before);
}

std::shared_ptr<Session> ParkedOpening::take (const juce::String& wanted)
{
    std::shared_ptr<Session> stale;

    {
        const std::lock_guard<std::mutex> hold (lock);

        if (session == nullptr)
            return nullptr;

        const bool fresh = session->alive() && juce::Time::getMillisecondCounter() - since < parkedMs;

        if (fresh && key == wanted)
            return std::exchange (session, nullptr);

        // Another device's, or kept too long: closed (a scan, wanting none, leaves a fresh one).
        if (! fresh || wanted.isNotEmpty())
            stale = std::exchange (session, nullptr);
    }

    if (stale != nullptr)
        JackServerThread::post ([stale] { Session::shut (stale); });

    return nullptr;
}

void Session::ended (const std::shared_ptr<Session>& self)
{
    bool late = false;

    {
        const std::lock_guard<std::mutex> hold (self->endLock);
        self->finished = true;

        if (self->error.isNotEmpty())
        {
            shut (self);
            return;
        }

        late = self->abandoned;
    }

    if (late)
        parkedOpening().keep (self, self->key);
}

/** The name the server last gave the mixer's client in this process. Message thread. */
juce::String& lastOwnClientName()
{
    static juce::String name { ownJackClientName };
    return name;
}

//==============================================================================
class JackDevice final : public juce::AudioIODevice
{
public:
    JackDevice (const JackLibrary& calls, const juce::String& inName, const juce::String& outName, ClientPorts sourcePorts,
                ClientPorts destinationPorts, double serverRate, int serverBlock)
        : juce::AudioIODevice (outName.isEmpty() ? inName : outName, "JACK"), inputName (inName), outputName (outName),
          jack (calls), source (std::move (sourcePorts)), destination (std::move (destinationPorts)), rate (serverRate),
          block (serverBlock)
    {
    }

    ~JackDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return destination.shortNames(); }
    juce::StringArray getInputChannelNames() override { return source.shortNames(); }

    juce::Array<double> getAvailableSampleRates() override
    {
        const auto r = getCurrentSampleRate();
        return r > 0.0 ? juce::Array<double> { r } : juce::Array<double>();
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        const auto b = getCurrentBufferSizeSamples();
        return b > 0 ? juce::Array<int> { b } : juce::Array<int>();
    }

    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    int getCurrentBufferSizeSamples() override
    {
        if (session == nullptr)
            return block;

        const auto frames = session->lastFrames.load (std::memory_order_relaxed);
        return frames > 0 ? frames : session->block;
    }

    double getCurrentSampleRate() override { return session != nullptr ? session->rate : rate; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        close();
        lastError.clear();

        auto s = std::make_shared<Session> (jack);
        const int inCount = (int) source.ports.size(), outCount = (int) destination.ports.size();

        for (int i = 0; i < inCount; ++i)
            if (inputs[i])
                s->chosenIns.push_back (i);

        for (int i = 0; i < outCount; ++i)
            if (outputs[i])
                s->chosenOuts.push_back (i);

        s->inBuffers.assign (s->chosenIns.size(), nullptr);
        s->outBuffers.assign (s->chosenOuts.size(), nullptr);
        s->key = inputName + "\n" + outputName + "\n" + channelsOf (s->chosenIns).toString (2) + "\n"
                 + channelsOf (s->chosenOuts).toString (2);

        // An opening of the same that ended after the last try stopped waiting for it.
        if (auto late = parkedOpening().take (s->key))
            return takeOpened (late);

        if (! JackServerThread::answering())
            return lastError = noAnswerText;

        // Other clients than those of the last opening: the user changed the device, and
        // the list kept for the mixer's client goes with the old one. The same device
        // opened again (a return, a restart, another block size) keeps it.
        auto& hooks = jackDeviceConnections();
        const auto clients = inputName + "\n" + outputName;

        const auto before = std::exchange (hooks.lastDevice, clients);
        const bool changed = before.isNotEmpty() && before != clients;

        if (changed && hooks.changing)
            hooks.changing (lastOwnClientName());

        // Where the mixer keeps the client's connections it makes them itself: the device
        // makes none that the user did not make.
        DefaultLinks links;

        if (changed || ! (hooks.hasListFor && hooks.hasListFor (lastOwnClientName())))
        {
            for (const auto i : s->chosenIns)
                links.inputs.emplace_back (i, source.ports[(size_t) i].bytes);

            for (const auto i : s->chosenOuts)
                links.outputs.emplace_back (i, destination.ports[(size_t) i].bytes);
        }

        auto done = JackServerThread::post ([s, links, inCount, outCount]
        {
            s->open (links, inCount, outCount);
            Session::ended (s);
        });
        const auto sinceScan = (int) (juce::Time::getMillisecondCounter() - lastScanStart());
        JackServerThread::endsWithin (done, juce::jmax (leastOpenWaitMs, sinceScan < stintMs ? stintMs - sinceScan : stintMs));

        {
            const std::lock_guard<std::mutex> hold (s->endLock);

            if (! s->finished)
            {
                s->abandoned = true;
                return lastError = noAnswerText;
            }
        }

        if (s->error.isNotEmpty())
            return lastError = s->error;

        return takeOpened (s);
    }

    void close() override
    {
        stop();

        if (session == nullptr)
            return;

        auto s = std::exchange (session, nullptr);

        if (s->alive())
            if (const auto& going = jackDeviceConnections().going)
                going (s->actualName);

        JackServerThread::post ([s] { Session::shut (s); });
    }

    bool isOpen() override { return session != nullptr && ! session->lost.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (session == nullptr || newCallback == nullptr || newCallback == session->callback)
            return;

        stop();
        newCallback->audioDeviceAboutToStart (this);

        const juce::SpinLock::ScopedLockType hold (session->callbackLock);
        session->callback = newCallback;
    }

    void stop() override
    {
        if (session == nullptr)
            return;

        juce::AudioIODeviceCallback* old = nullptr;

        {
            const juce::SpinLock::ScopedLockType hold (session->callbackLock);
            old = std::exchange (session->callback, nullptr);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return session != nullptr && session->callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBitDepth() override { return 32; }

    juce::BigInteger getActiveOutputChannels() const override { return channelsOf (session != nullptr ? session->chosenOuts : std::vector<int>()); }
    juce::BigInteger getActiveInputChannels() const override { return channelsOf (session != nullptr ? session->chosenIns : std::vector<int>()); }
    int getOutputLatencyInSamples() override { return session != nullptr ? session->outputLatency.load (std::memory_order_relaxed) : 0; }
    int getInputLatencyInSamples() override { return session != nullptr ? session->inputLatency.load (std::memory_order_relaxed) : 0; }

    const juce::String inputName, outputName;

private:
    /** An opening that ended well becomes the device's. */
    juce::String takeOpened (const std::shared_ptr<Session>& s)
    {
        session = s;
        lastOwnClientName() = s->actualName;
        noteOwnJackClientOpened (s->actualName);
        return {};
    }

    static juce::BigInteger channelsOf (const std::vector<int>& chosen)
    {
        juce::BigInteger bits;
        for (const auto i : chosen)
            bits.setBit (i);
        return bits;
    }

    const JackLibrary& jack;
    const ClientPorts source, destination;
    const double rate;
    const int block;
    std::shared_ptr<Session> session;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};

//==============================================================================
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    JackDeviceType() : juce::AudioIODeviceType ("JACK") {}

    void scanForDevices() override
    {
        const bool foundNoneBefore = std::exchange (foundNone, false);
        scan();
        foundNone = view.rate <= 0.0;

        // A server that answers again after a scan that found none: the lists shown (the
        // device dialog's) are read again.
        if (foundNoneBefore && ! foundNone)
            callDeviceChangeListeners();
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return ServerView::names (wantInputNames ? view.sources : view.destinations);
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* d = dynamic_cast<JackDevice*> (device))
            return getDeviceNames (asInput).indexOf (asInput ? d->inputName : d->outputName);

        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto* jack = jackLibrary();
        const auto* sourcePorts = ServerView::find (view.sources, inputName);
        const auto* destinationPorts = ServerView::find (view.destinations, outputName);

        if (jack == nullptr || (sourcePorts == nullptr && destinationPorts == nullptr))
            return nullptr;

        return new JackDevice (*jack, inputName, outputName, sourcePorts != nullptr ? *sourcePorts : ClientPorts {},
                               destinationPorts != nullptr ? *destinationPorts : ClientPorts {}, view.rate, view.block);
    }

private:
    void scan()
    {
        view = {};
        lastScanStart() = juce::Time::getMillisecondCounter();
        parkedOpening().take ({});   // (one kept too long is closed)
        const auto* jack = jackLibrary();

        // A server that keeps the last scan or opening waiting is not asked again.
        if (jack == nullptr || ! JackServerThread::answering())
            return;

        auto found = std::make_shared<ServerView>();
        auto done = JackServerThread::post ([jack, found] { readServer (*jack, *found); });

        if (JackServerThread::endsWithin (done, scanWaitMs))
            view = *found;
    }

    ServerView view;
    bool foundNone = false;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> makeJackDeviceType()
{
    return std::make_unique<JackDeviceType>();
}

std::function<void()>& jackDeviceClientOpenedHook()
{
    static std::function<void()> hook;
    return hook;
}

JackDeviceConnections& jackDeviceConnections()
{
    static JackDeviceConnections connections;
    return connections;
}

} // namespace ondrel
