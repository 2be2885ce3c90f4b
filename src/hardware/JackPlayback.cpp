#include "hardware/JackPlayback.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"
#include "hardware/JackLibrary.h"
#include "hardware/JackServerGate.h"
#include "hardware/JackServerThread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace ondrel
{
namespace
{
// The message thread waits at most this long for the server: a scan, then the scan and the
// opening after it together (a slow server is met at the next try), and a closing, whose
// rest the server thread does alone.
constexpr int scanWaitMs = 600;
constexpr int stintMs = 900;
constexpr int leastOpenWaitMs = 200;
constexpr int closeWaitMs = 200;


constexpr const char* playbackDeviceName = "system";
constexpr int watchMs = 50;   ///< how often an open device looks at what the server's callbacks saw
constexpr const char* serverGoneText = jackDeviceErrors::serverGone;

const juce::String serverGoneMessage { serverGoneText };

/** A port's full name as libjack gave it (handed back as it is) and as text. */
struct PortName
{
    std::string bytes;
    juce::String text;

    juce::String owner() const { return text.upToFirstOccurrenceOf (":", false, false); }
};

/** The server's audio ports of these flags, in the server's order. Inside a Call. */
std::vector<PortName> audioPorts (const JackLibrary& jack, jack_client_t* client, unsigned long flags)
{
    std::vector<PortName> names;

    if (const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (const char** p = ports; *p != nullptr; ++p)
            names.push_back ({ bytesFromJack (*p), textFromJack (*p) });

        jack.free (ports);
    }

    return names;
}

/** Where a device's outputs go: the server's physical playback ports, or the audio inputs
    of one client, by its name. */
struct Destination
{
    juce::String clientName;   // empty: the physical playback ports

    std::vector<PortName> ports (const JackLibrary& jack, jack_client_t* client) const
    {
        if (clientName.isEmpty())
            return audioPorts (jack, client, JackPortIsPhysical | JackPortIsInput);

        std::vector<PortName> own;
        for (auto& port : audioPorts (jack, client, JackPortIsInput))
            if (port.owner() == clientName)
                own.push_back (std::move (port));

        return own;
    }
};

/** What a scan found: the server's rate and block, and the destinations by name with the
    short names of their first two inputs. */
struct ServerView
{
    double rate = 0.0;
    int block = 0;
    std::vector<std::pair<juce::String, juce::StringArray>> destinations;

    const juce::StringArray* channelsOf (const juce::String& name) const
    {
        for (const auto& [destination, channels] : destinations)
            if (destination == name)
                return &channels;

        return nullptr;
    }
};

//==============================================================================
/** One output-only client: what the server thread's jobs and the server's callbacks
    touch. It outlives its device for as long as a job or libjack may reach it (one whose
    server died is never freed). */
struct PlaybackClient
{
    explicit PlaybackClient (const JackLibrary& calls) : jack (calls) {}

    const JackLibrary& jack;

    // The server thread's jobs write them; the message thread reads them once a job ended.
    jack_client_t* client = nullptr;
    std::uint64_t deaths = 0;   ///< the deaths seen when the client opened
    std::array<jack_port_t*, 2> ports {};
    int numPorts = 0;           ///< set before activation, cleared after deactivation
    juce::String actualName;

    // The callback the device runs, swapped on the message thread.
    juce::SpinLock callbackLock;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<int> lastFrames { 0 };
    std::atomic<bool> lost { false }, connectionsMoved { false };

    bool alive() const noexcept { return client != nullptr && ! lost.load() && JackServerGate::stillUp (deaths); }

    /** The server's thread: the callback fills the ports, or they stay silent while it is
        being swapped. */
    static int process (jack_nframes_t frames, void* self) noexcept
    {
        auto& c = *static_cast<PlaybackClient*> (self);
        c.lastFrames.store ((int) frames, std::memory_order_relaxed);
        std::array<float*, 2> out {};

        for (int i = 0; i < c.numPorts; ++i)
            out[(size_t) i] = static_cast<float*> (c.jack.portBuffer (c.ports[(size_t) i], frames));

        const juce::SpinLock::ScopedTryLockType hold (c.callbackLock);
        auto* cb = hold.isLocked() ? c.callback.load() : nullptr;

        if (cb != nullptr)
        {
            cb->audioDeviceIOCallbackWithContext (nullptr, 0, out.data(), c.numPorts, (int) frames, {});
        }
        else
        {
            for (int i = 0; i < c.numPorts; ++i)
                juce::FloatVectorOperations::clear (out[(size_t) i], (int) frames);
        }

        return 0;
    }

    /** The server's thread, once the server went away: from here on nothing calls it, and
        the device's watch tells the callback. Nothing more: libjack ends this thread at any
        point once the next client opens, and a lock taken here would stay taken. */
    static void serverGone (void* self) noexcept
    {
        JackServerGate::serverGone();
        static_cast<PlaybackClient*> (self)->lost = true;
    }

    /** The server's notification thread: a connection of some port changed (a flag only,
        for the same reason). */
    static void connectionChanged (jack_port_id_t, jack_port_id_t, int, void* self) noexcept
    {
        static_cast<PlaybackClient*> (self)->connectionsMoved = true;
    }

    /** The server thread: the client opens (once), registers the chosen outputs (at most
        `channels`), starts and connects them to the destination; an error text when it
        could not. */
    juce::String openPorts (const juce::String& clientName, const Destination& destination, const juce::BigInteger& outputs,
                            int channels, bool watchConnections)
    {
        if (client == nullptr)
        {
            client = openJackClientAlone (jack, clientName.toRawUTF8(), deaths);

            if (client == nullptr)
                return jackDeviceErrors::noServer;

            const JackServerGate::Call call;

            if (! call.serverUp (deaths))
            {
                lost = true;
                return serverGoneText;
            }

            jack.setProcessCallback (client, &PlaybackClient::process, this);
            jack.onShutdown (client, &PlaybackClient::serverGone, this);

            if (watchConnections)
                jack.setPortConnectCallback (client, &PlaybackClient::connectionChanged, this);
        }

        const JackServerGate::Call call;

        if (lost.load() || ! call.serverUp (deaths))
            return serverGoneText;

        actualName = textFromJack (jack.clientName (client));
        int made = 0;

        for (int i = 0; i < std::min ((int) ports.size(), channels); ++i)
        {
            if (! outputs[i])
                continue;

            const auto name = "out_" + juce::String (i + 1);
            auto* port = jack.portRegister (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

            if (port == nullptr)
            {
                unregister (made);
                return jackDeviceErrors::portRefused;
            }

            ports[(size_t) made++] = port;
        }

        if (made == 0)
            return "The JACK client has no audio inputs";

        numPorts = made;

        if (jack.activate (client) != 0)
        {
            numPorts = 0;
            unregister (made);
            return jackDeviceErrors::notStarted;
        }

        // Port i to the destination's i-th port, where there is one.
        const auto targets = destination.ports (jack, client);

        for (int i = 0; i < numPorts && i < (int) targets.size(); ++i)
            jack.connect (client, bytesFromJack (jack.portName (ports[(size_t) i])).c_str(), targets[(size_t) i].bytes.c_str());

        return {};
    }

    /** The server thread: the client stops and its ports go (it stays for the next
        opening), unless its server is gone (they go with it). */
    void closePorts()
    {
        const JackServerGate::Call call;

        if (client != nullptr && ! lost.load() && call.serverUp (deaths) && numPorts > 0)
        {
            jack.deactivate (client);
            const auto count = std::exchange (numPorts, 0);
            unregister (count);
        }

        numPorts = 0;
        ports = {};
    }

    /** The server thread: the client goes, unless its server died; what libjack may still
        call then keeps its memory. */
    static void shut (const std::shared_ptr<PlaybackClient>& self)
    {
        if (self->client != nullptr && ! (! self->lost.load() && closeJackClientAlone (self->jack, self->client, self->deaths)))
        {
            static std::mutex keptLock;
            static std::vector<std::shared_ptr<PlaybackClient>> kept;
            const std::lock_guard<std::mutex> hold (keptLock);
            kept.push_back (self);
        }

        self->client = nullptr;
    }

private:
    void unregister (int count)
    {
        for (int i = 0; i < count; ++i)
            jack.portUnregister (client, ports[(size_t) i]);

        ports = {};
    }
};

/** The server thread: what the server offers, through a client opened for a moment;
    empty when none answers. */
void readServer (const JackLibrary& jack, const juce::String& scanName, bool clientDestinations, ServerView& view)
{
    std::uint64_t deaths = 0;
    auto* probe = openJackClientAlone (jack, scanName.toRawUTF8(), deaths);

    if (probe == nullptr)
        return;

    {
        const JackServerGate::Call call;

        if (call.serverUp (deaths))
        {
            view.rate = (double) jack.sampleRate (probe);
            view.block = (int) jack.bufferSize (probe);

            if (! clientDestinations)
                view.destinations.push_back ({ playbackDeviceName, { "out_1", "out_2" } });
            else
            {
                for (const auto& port : audioPorts (jack, probe, JackPortIsInput))
                {
                    const auto owner = port.owner();

                    if (isOwnJackClientName (owner))
                        continue;

                    auto found = std::find_if (view.destinations.begin(), view.destinations.end(),
                                               [&] (const auto& d) { return d.first == owner; });
                    if (found == view.destinations.end())
                        found = view.destinations.insert (view.destinations.end(), { owner, {} });

                    if (found->second.size() < 2)
                        found->second.add (port.text.fromFirstOccurrenceOf (":", false, false));
                }
            }
        }
    }

    closeJackClientAlone (jack, probe, deaths);

    if (view.rate <= 0.0 || view.block <= 0)
        view = {};
}

//==============================================================================
/** One output-only client; its ports exist while the device is open. Every call that
    waits for the server runs on the server thread (JackServerThread), which the device
    waits for a bounded time: a server that does not answer makes an opening fail with
    noAnswer and a closing end at once, the rest done there.

    With `onConnectionsChanged` set (a device made and used on the message thread), the
    active outputs are the ports that have a connection, as the server says after each
    change of one, and the function hears of every change on the message thread; without
    it they are the ports opened. */
class JackPlaybackDevice final : public juce::AudioIODevice,
                                 private juce::Timer
{
public:
    JackPlaybackDevice (const JackLibrary& calls, const juce::String& deviceName, const juce::String& name, Destination where,
                        juce::StringArray channels, double serverRate, int serverBlock, std::uint32_t scanStart,
                        std::function<void()> connectionsChanged = {})
        : juce::AudioIODevice (deviceName, "JACK"), clientName (name), destination (std::move (where)),
          channelNames (std::move (channels)), rate (serverRate), block (serverBlock), stintStart (scanStart),
          onConnectionsChanged (std::move (connectionsChanged)), shared (std::make_shared<PlaybackClient> (calls))
    {
    }

    ~JackPlaybackDevice() override
    {
        close();
        stopTimer();
        auto done = JackServerThread::post ([c = shared] { PlaybackClient::shut (c); });
        JackServerThread::endsWithin (done, closeWaitMs);
    }

    juce::StringArray getOutputChannelNames() override { return channelNames; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return rate > 0.0 ? juce::Array<double> { rate } : juce::Array<double>(); }
    juce::Array<int> getAvailableBufferSizes() override
    {
        const auto b = getCurrentBufferSizeSamples();
        return b > 0 ? juce::Array<int> { b } : juce::Array<int>();
    }
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        close();

        if (shared->lost.load())
            return serverGoneText;

        if (! JackServerThread::answering())
            return jackDeviceErrors::noAnswer;

        struct Result
        {
            juce::String error;
        };

        auto result = std::make_shared<Result>();
        portsAsked = true;
        auto done = JackServerThread::post ([c = shared, result, name = clientName, where = destination, outputs,
                                             channels = channelNames.size(), watch = (bool) onConnectionsChanged]
        {
            result->error = c->openPorts (name, where, outputs, channels, watch);
        });

        // What is left of the stint the scan began (an opening without a scan just before
        // waits a whole stint).
        const auto scanStart = std::exchange (stintStart, 0u);
        const auto sinceScan = scanStart != 0 ? (int) (juce::Time::getMillisecondCounter() - scanStart) : stintMs;

        if (! JackServerThread::endsWithin (done, juce::jmax (leastOpenWaitMs, sinceScan < stintMs ? stintMs - sinceScan : stintMs)))
            return jackDeviceErrors::noAnswer;

        if (result->error.isNotEmpty())
            return result->error;

        activeOutputs.clear();
        activeOutputs.setRange (0, shared->numPorts, true);
        opened = true;
        noteOwnJackClientOpened (shared->actualName);
        startTimer (watchMs);
        return {};
    }

    void close() override
    {
        stop();
        stopTimer();
        opened = false;
        activeOutputs.clear();

        if (! std::exchange (portsAsked, false))
            return;

        // The ports go on the server thread; a server that does not answer leaves it there.
        auto done = JackServerThread::post ([c = shared] { c->closePorts(); });
        JackServerThread::endsWithin (done, closeWaitMs);
    }

    bool isOpen() override { return opened && ! shared->lost.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr || newCallback == shared->callback.load())
            return;

        stop();
        newCallback->audioDeviceAboutToStart (this);

        const juce::SpinLock::ScopedLockType hold (shared->callbackLock);
        shared->callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;

        {
            const juce::SpinLock::ScopedLockType hold (shared->callbackLock);
            old = shared->callback.exchange (nullptr);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return shared->callback.load() != nullptr; }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override
    {
        const auto frames = shared->lastFrames.load (std::memory_order_relaxed);
        return frames > 0 ? frames : block;
    }

    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    /** The message thread while open: a server gone is the callback's device error; a
        change of connections is looked at. */
    void timerCallback() override
    {
        if (shared->lost.load())
        {
            stopTimer();
            const juce::SpinLock::ScopedLockType hold (shared->callbackLock);
            if (auto* cb = shared->callback.load())
                cb->audioDeviceError (serverGoneMessage);
            return;
        }

        if (shared->connectionsMoved.exchange (false) && onConnectionsChanged)
            readConnections();
    }

    /** The outputs that have a connection now (what libjack knows without asking the
        server). A gate another thread holds (a client opening on a server that does not
        answer) leaves it to a later tick. */
    void readConnections()
    {
        if (! opened || shared->lost.load())
            return;

        juce::BigInteger connected;

        {
            const JackServerGate::Call call (std::chrono::milliseconds (0));

            if (! call.held())
            {
                shared->connectionsMoved = true;
                return;
            }

            if (! call.serverUp (shared->deaths))
                return;

            for (int i = 0; i < shared->numPorts; ++i)
                if (shared->jack.portConnected (shared->ports[(size_t) i]) != 0)
                    connected.setBit (i);
        }

        if (connected == activeOutputs)
            return;

        activeOutputs = connected;

        if (onConnectionsChanged)
            onConnectionsChanged();
    }

    const juce::String clientName;
    const Destination destination;
    const juce::StringArray channelNames;
    const double rate;
    const int block;
    std::uint32_t stintStart;
    const std::function<void()> onConnectionsChanged;
    const std::shared_ptr<PlaybackClient> shared;
    bool opened = false, portsAsked = false;
    juce::BigInteger activeOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackPlaybackDevice)
};

//==============================================================================
/** A JACK type of output devices only, over what its scan found. */
class JackOutputsType : public juce::AudioIODeviceType
{
public:
    JackOutputsType (juce::String scanName, bool destinationsAreClients)
        : juce::AudioIODeviceType ("JACK"), scanClientName (std::move (scanName)), clientDestinations (destinationsAreClients)
    {
    }

    /** A scan waits at most scanWaitMs for the server; one that keeps an earlier scan or
        opening waiting is not asked again. */
    void scanForDevices() override
    {
        view = {};
        scanStart = juce::Time::getMillisecondCounter() | 1u;
        const auto* jack = jackLibrary();

        if (jack == nullptr || ! JackServerThread::answering())
            return;

        auto found = std::make_shared<ServerView>();
        auto done = JackServerThread::post ([jack, found, name = scanClientName, clients = clientDestinations]
        {
            readServer (*jack, name, clients, *found);
        });

        if (JackServerThread::endsWithin (done, scanWaitMs))
            view = *found;
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;

        if (! wantInputNames)
            for (const auto& destination : view.destinations)
                names.add (destination.first);

        return names;
    }

    int getDefaultDeviceIndex (bool forInput) const override { return forInput || view.destinations.empty() ? -1 : 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        const auto* jack = jackLibrary();
        const auto* channels = view.channelsOf (outputName);

        if (jack == nullptr || channels == nullptr)
            return nullptr;

        return new JackPlaybackDevice (*jack, outputName, clientNameFor (outputName),
                                       { clientDestinations ? outputName : juce::String() }, *channels, view.rate, view.block,
                                       std::exchange (scanStart, 0u), connectionWatch());
    }

protected:
    /** The client name of the device of this name. */
    virtual juce::String clientNameFor (const juce::String& outputName) const = 0;

    /** What the device calls when its connections change (nothing: they are not watched). */
    virtual std::function<void()> connectionWatch() { return {}; }

private:
    const juce::String scanClientName;
    const bool clientDestinations;
    ServerView view;
    std::uint32_t scanStart = 0;
};

//==============================================================================
class JackPlaybackType final : public JackOutputsType
{
public:
    explicit JackPlaybackType (const juce::String& name) : JackOutputsType (name, false), clientName (name) {}

private:
    juce::String clientNameFor (const juce::String&) const override { return clientName; }

    const juce::String clientName;
};

//==============================================================================
class JackClientOutputType final : public JackOutputsType
{
public:
    JackClientOutputType (const juce::String& scanName, std::function<juce::String (const juce::String&)> namer)
        : JackOutputsType (scanName, true), namerOf (std::move (namer))
    {
    }

private:
    juce::String clientNameFor (const juce::String& outputName) const override { return namerOf (outputName); }
    std::function<void()> connectionWatch() override { return [this] { callDeviceChangeListeners(); }; }

    const std::function<juce::String (const juce::String&)> namerOf;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> makeJackPlaybackType (const juce::String& clientName)
{
    return std::make_unique<JackPlaybackType> (clientName);
}

std::unique_ptr<juce::AudioIODeviceType> makeJackClientOutputType (const juce::String& scanClientName,
                                                                   std::function<juce::String (const juce::String&)> clientNameFor)
{
    return std::make_unique<JackClientOutputType> (scanClientName, std::move (clientNameFor));
}

} // namespace ondrel
