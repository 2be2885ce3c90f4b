#include "hardware/JackPlayback.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"
#include "hardware/JackLibrary.h"
#include "hardware/JackServerGate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

namespace ondrel
{
namespace
{
// The message thread waits this long for the server gate (a client of the program that is
// opening on a server that does not answer holds it), and then leaves the server alone.
constexpr std::chrono::milliseconds gateWait { 500 };

/** A client of the running server under `name`, opened alone; null when none answers.
    `deaths` receives the deaths seen at its opening. */
jack_client_t* openClient (const JackLibrary& jack, const juce::String& name, std::uint64_t& deaths)
{
    JackServerGate::ClientChange change (gateWait);

    if (! change.held())
        return nullptr;

    jack_status_t status {};
    auto* client = jack.clientOpen (name.toRawUTF8(), JackNoStartServer, &status);

    if (client != nullptr)
    {
        change.opened();
        deaths = JackServerGate::deathsSeen();
    }

    return client;
}

/** Closes a client alone; one of a dead server is left to libjack, which frees it at the
    next client that opens (a call on it from then on reaches freed memory). */
void closeClient (const JackLibrary& jack, jack_client_t* client, std::uint64_t deaths)
{
    const JackServerGate::ClientChange change;

    if (JackServerGate::stillUp (deaths))
        jack.clientClose (client);
}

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

//==============================================================================
/** One output-only client; its ports exist while the device is open.

    With `onConnectionsChanged` set (a device made and used on the message thread), the
    active outputs are the ports that have a connection, as the server says after each
    change of one, and the function hears of every change on the message thread; without
    it they are the ports opened. */
class JackPlaybackDevice final : public juce::AudioIODevice,
                                 private juce::Timer
{
public:
    JackPlaybackDevice (const JackLibrary& calls, const juce::String& deviceName, const juce::String& clientName,
                        Destination where, std::function<void()> connectionsChanged = {})
        : juce::AudioIODevice (deviceName, "JACK"), jack (calls), destination (std::move (where)),
          onConnectionsChanged (std::move (connectionsChanged))
    {
        client = openClient (jack, clientName, deaths);

        if (client == nullptr)
            return;

        const JackServerGate::Call call (gateWait);

        if (! call.serverUp (deaths))
        {
            lost = true;
            return;
        }

        rate = (double) jack.sampleRate (client);
        block = (int) jack.bufferSize (client);
        jack.setProcessCallback (client, &JackPlaybackDevice::process, this);
        jack.onShutdown (client, &JackPlaybackDevice::serverGone, this);

        if (onConnectionsChanged)
            jack.setPortConnectCallback (client, &JackPlaybackDevice::connectionChanged, this);

        if (destination.clientName.isNotEmpty())
            for (const auto& port : destination.ports (jack, client))
                if (channelNames.size() < (int) ports.size())
                    channelNames.add (port.text.fromFirstOccurrenceOf (":", false, false));
    }

    ~JackPlaybackDevice() override
    {
        close();

        // A client whose server went away is not closed (closeClient leaves it to libjack).
        if (client != nullptr && ! lost.load())
            closeClient (jack, client, deaths);

        stopTimer();
    }

    juce::StringArray getOutputChannelNames() override
    {
        return destination.clientName.isEmpty() ? juce::StringArray { "out_1", "out_2" } : channelNames;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return rate > 0.0 ? juce::Array<double> { rate } : juce::Array<double>(); }
    juce::Array<int> getAvailableBufferSizes() override { return block > 0 ? juce::Array<int> { block } : juce::Array<int>(); }
    int getDefaultBufferSize() override { return block; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        close();

        if (client == nullptr)
            return jackDeviceErrors::noServer;

        if (lost.load())
            return serverGoneText;

        const JackServerGate::Call call (gateWait);

        if (! call.held())
            return jackDeviceErrors::noAnswer;

        if (! call.serverUp (deaths))
            return serverGoneText;

        numPorts = 0;
        for (int i = 0; i < std::min ((int) ports.size(), getOutputChannelNames().size()); ++i)
        {
            if (! outputs[i])
                continue;

            const auto name = "out_" + juce::String (i + 1);
            auto* port = jack.portRegister (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);

            if (port == nullptr)
            {
                unregisterPorts();
                return jackDeviceErrors::portRefused;
            }

            ports[(size_t) numPorts++] = port;
        }

        if (numPorts == 0)
            return "The JACK client has no audio inputs";

        activeOutputs.clear();
        activeOutputs.setRange (0, numPorts, true);

        if (jack.activate (client) != 0)
        {
            unregisterPorts();
            return jackDeviceErrors::notStarted;
        }

        opened = true;
        connectToDestination();
        const auto actualName = textFromJack (jack.clientName (client));
        noteOwnJackClientOpened (actualName);
        startTimer (watchMs);
        return {};
    }

    void close() override
    {
        stop();
        stopTimer();

        if (! opened)
            return;

        // The server is gone, or does not answer: nothing is asked of it (its ports go
        // with it, or with the client).
        const JackServerGate::Call call (gateWait);

        if (lost.load() || ! call.serverUp (deaths))
            forgetPorts();
        else
        {
            jack.deactivate (client);
            unregisterPorts();
        }

        opened = false;
    }

    bool isOpen() override { return opened && ! lost.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr || newCallback == callback.load())
            return;

        stop();
        newCallback->audioDeviceAboutToStart (this);

        const juce::SpinLock::ScopedLockType hold (callbackLock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;

        {
            const juce::SpinLock::ScopedLockType hold (callbackLock);
            old = callback.exchange (nullptr);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    /** The server's thread: the callback fills the ports, or they stay silent while it is
        being swapped. */
    static int process (jack_nframes_t frames, void* self) noexcept
    {
        auto& device = *static_cast<JackPlaybackDevice*> (self);
        std::array<float*, 2> out {};

        for (int i = 0; i < device.numPorts; ++i)
            out[(size_t) i] = static_cast<float*> (device.jack.portBuffer (device.ports[(size_t) i], frames));

        const juce::SpinLock::ScopedTryLockType hold (device.callbackLock);
        auto* cb = hold.isLocked() ? device.callback.load() : nullptr;

        if (cb != nullptr)
        {
            cb->audioDeviceIOCallbackWithContext (nullptr, 0, out.data(), device.numPorts, (int) frames, {});
        }
        else
        {
            for (int i = 0; i < device.numPorts; ++i)
                juce::FloatVectorOperations::clear (out[(size_t) i], (int) frames);
        }

        return 0;
    }

    /** The server's thread, once the server went away: from here on nothing calls it, and
        the watch tells the callback. Nothing more: libjack ends this thread at any point
        once the next client opens, and a lock taken here would stay taken. */
    static void serverGone (void* self) noexcept
    {
        JackServerGate::serverGone();
        static_cast<JackPlaybackDevice*> (self)->lost = true;
    }

    /** The server's notification thread: a connection of some port changed (a flag only,
        for the same reason). */
    static void connectionChanged (jack_port_id_t, jack_port_id_t, int, void* self) noexcept
    {
        static_cast<JackPlaybackDevice*> (self)->connectionsMoved = true;
    }

    /** The message thread while open: a server gone is the callback's device error; a
        change of connections is looked at. */
    void timerCallback() override
    {
        if (lost.load())
        {
            stopTimer();
            const juce::SpinLock::ScopedLockType hold (callbackLock);
            if (auto* cb = callback.load())
                cb->audioDeviceError (serverGoneMessage);
            return;
        }

        if (connectionsMoved.exchange (false) && onConnectionsChanged)
            readConnections();
    }

    /** The outputs that have a connection now. */
    void readConnections()
    {
        if (! opened || lost.load())
            return;

        juce::BigInteger connected;

        {
            const JackServerGate::Call call (gateWait);

            if (! call.serverUp (deaths))
                return;

            for (int i = 0; i < numPorts; ++i)
                if (jack.portConnected (ports[(size_t) i]) != 0)
                    connected.setBit (i);
        }

        if (connected == activeOutputs)
            return;

        activeOutputs = connected;

        if (onConnectionsChanged)
            onConnectionsChanged();
    }

    /** Port i to the destination's i-th port, where there is one. Inside a Call. */
    void connectToDestination()
    {
        const auto targets = destination.ports (jack, client);

        for (int i = 0; i < numPorts && i < (int) targets.size(); ++i)
            jack.connect (client, bytesFromJack (jack.portName (ports[(size_t) i])).c_str(), targets[(size_t) i].bytes.c_str());
    }

    void unregisterPorts()
    {
        for (int i = 0; i < numPorts; ++i)
            jack.portUnregister (client, ports[(size_t) i]);

        forgetPorts();
    }

    void forgetPorts()
    {
        numPorts = 0;
        ports = {};
        activeOutputs.clear();
    }

    const JackLibrary& jack;
    const Destination destination;
    const std::function<void()> onConnectionsChanged;
    juce::StringArray channelNames;   // of a client destination: its first two inputs
    jack_client_t* client = nullptr;
    std::uint64_t deaths = 0;   ///< the deaths seen when the client opened
    std::array<jack_port_t*, 2> ports {};
    int numPorts = 0;
    double rate = 0.0;
    int block = 0;
    bool opened = false;
    std::atomic<bool> lost { false }, connectionsMoved { false };
    juce::BigInteger activeOutputs;
    juce::SpinLock callbackLock;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackPlaybackDevice)
};

//==============================================================================
/** A JACK type of output devices only, over the names its scan found. */
class JackOutputsType : public juce::AudioIODeviceType
{
public:
    JackOutputsType() : juce::AudioIODeviceType ("JACK") {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : names;
    }

    int getDefaultDeviceIndex (bool forInput) const override { return forInput || names.isEmpty() ? -1 : 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : names.indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        const auto* jack = jackLibrary();

        if (jack == nullptr || ! names.contains (outputName))
            return nullptr;

        return makeDevice (*jack, outputName);
    }

protected:
    /** The device of a name the scan found. */
    virtual juce::AudioIODevice* makeDevice (const JackLibrary& jack, const juce::String& outputName) = 0;

    juce::StringArray names;
};

//==============================================================================
class JackPlaybackType final : public JackOutputsType
{
public:
    explicit JackPlaybackType (juce::String name) : clientName (std::move (name)) {}

    void scanForDevices() override
    {
        names.clear();

        if (const auto* jack = jackLibrary())
        {
            std::uint64_t deaths = 0;

            if (auto* probe = openClient (*jack, clientName, deaths))
            {
                names.add (playbackDeviceName);
                closeClient (*jack, probe, deaths);
            }
        }
    }

private:
    juce::AudioIODevice* makeDevice (const JackLibrary& jack, const juce::String&) override
    {
        return new JackPlaybackDevice (jack, playbackDeviceName, clientName, {});
    }

    juce::String clientName;
};

//==============================================================================
class JackClientOutputType final : public JackOutputsType
{
public:
    JackClientOutputType (juce::String scanName, std::function<juce::String (const juce::String&)> namer)
        : scanClientName (std::move (scanName)), clientNameFor (std::move (namer))
    {
    }

    void scanForDevices() override
    {
        names.clear();
        const auto* jack = jackLibrary();

        if (jack == nullptr)
            return;

        std::uint64_t deaths = 0;

        if (auto* probe = openClient (*jack, scanClientName, deaths))
        {
            {
                const JackServerGate::Call call (gateWait);

                if (call.serverUp (deaths))
                    for (const auto& port : audioPorts (*jack, probe, JackPortIsInput))
                        if (! isOwnJackClientName (port.owner()))
                            names.addIfNotAlreadyThere (port.owner());
            }

            closeClient (*jack, probe, deaths);
        }
    }

private:
    juce::AudioIODevice* makeDevice (const JackLibrary& jack, const juce::String& outputName) override
    {
        return new JackPlaybackDevice (jack, outputName, clientNameFor (outputName), { outputName },
                                       [this] { callDeviceChangeListeners(); });
    }

    juce::String scanClientName;
    std::function<juce::String (const juce::String&)> clientNameFor;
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
