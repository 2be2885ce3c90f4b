#include "app/StartupSound.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackPlayback.h"

#include <system_error>
#include <thread>

namespace ondrel
{

//==============================================================================
/*  Everything the opening thread touches. The thread holds its own reference, so when
    stop gives up waiting for a driver that hangs in open, this outlives the StartupSound
    and the thread closes and frees it when the driver finally returns.
*/
struct StartupSound::Playback
{
    Playback (DeviceTypeFactory factory, SharedDeviceRule rule)
        : makeDeviceTypes (std::move (factory)), sharedRule (std::move (rule)) {}

    ~Playback() { close(); }

    /** Runs on the opening thread. */
    void open()
    {
        types = makeDeviceTypes != nullptr ? makeDeviceTypes() : decltype (types) {};
        bool opened = false;

        for (auto& type : types)
        {
            if (cancelled.load())
                break;

            if (type != nullptr && tryType (*type))
            {
                opened = true;
                break;
            }
        }

        state = opened ? State::playing : State::silent;

        // Stopped while the driver was busy: the device is of no use any more.
        if (cancelled.load())
            close();

        openingDone.signal();
    }

    bool tryType (juce::AudioIODeviceType& type)
    {
        type.scanForDevices();
        const auto names = type.getDeviceNames (false);

        if (names.isEmpty())
            return false;

        auto index = type.getDefaultDeviceIndex (false);
        if (! juce::isPositiveAndBelow (index, names.size()))
            index = 0;

        const auto name = names[index];

        if (sharedRule != nullptr && ! sharedRule (type.getTypeName(), name))
            return false;

        std::unique_ptr<juce::AudioIODevice> candidate (type.createDevice (name, {}));

        if (candidate == nullptr || cancelled.load())
            return false;

        juce::BigInteger outputs;
        outputs.setRange (0, 2, true);

        const auto rates = candidate->getAvailableSampleRates();
        const double rate = rates.contains (wavRate) || rates.isEmpty() ? wavRate : rates.getFirst();

        if (candidate->open ({}, outputs, rate, candidate->getDefaultBufferSize()).isNotEmpty()
            || ! candidate->isOpen())
            return false;

        transport.setPosition (0.0);
        transport.start();
        candidate->start (&player);
        device = std::move (candidate);
        return true;
    }

    /** Closes the device and lets go of the source; safe to call more than once. Called
        only when no other thread uses this object. */
    void close()
    {
        if (device != nullptr)
        {
            device->stop();
            device->close();
            device.reset();
        }

        transport.stop();
        player.setSource (nullptr);
        transport.setSource (nullptr);
        readerSource.reset();
        types.clear();
    }

    DeviceTypeFactory makeDeviceTypes;
    SharedDeviceRule sharedRule;
    double wavRate = 0.0;

    std::atomic<State> state { State::idle };
    std::atomic<bool> cancelled { false };
    juce::WaitableEvent openingDone { true };

    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    std::unique_ptr<juce::AudioIODevice> device;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;
    juce::AudioSourcePlayer player;
};

//==============================================================================
StartupSound::StartupSound (const void* data, size_t numBytes, DeviceTypeFactory deviceTypes, SharedDeviceRule isShared)
    : playback (std::make_shared<Playback> (std::move (deviceTypes), std::move (isShared)))
{
    if (data == nullptr || numBytes == 0)
        return;

    juce::WavAudioFormat wav;
    auto* stream = new juce::MemoryInputStream (data, numBytes, false);

    if (auto* reader = wav.createReaderFor (stream, true))
    {
        auto& p = *playback;
        p.wavRate = reader->sampleRate;
        p.readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
        p.readerSource->setLooping (false);
        p.transport.setSource (p.readerSource.get(), 0, nullptr, p.wavRate, 2);
        p.player.setSource (&p.transport);
    }
}

StartupSound::~StartupSound()
{
    stop();
}

StartupSound::State StartupSound::getState() const noexcept
{
    return playback != nullptr ? playback->state.load() : State::stopped;
}

juce::AudioIODevice* StartupSound::currentDevice() const noexcept
{
    return playback != nullptr ? playback->device.get() : nullptr;
}

double StartupSound::sourceSampleRate() const noexcept
{
    return playback != nullptr ? playback->wavRate : 0.0;
}

void StartupSound::start()
{
    if (playback == nullptr || playback->state.load() != State::idle)
        return;

    if (playback->readerSource == nullptr)
    {
        playback->state = State::silent;
        return;
    }

    playback->state = State::opening;

    try
    {
        std::thread ([p = playback] { p->open(); }).detach();
        openerStarted = true;
    }
    catch (const std::system_error&)
    {
        playback->state = State::silent;
    }
}

bool StartupSound::waitUntilOpened (int timeoutMs)
{
    if (playback == nullptr || ! openerStarted)
        return playback == nullptr || playback->state.load() != State::opening;

    return playback->openingDone.wait ((double) timeoutMs);
}

void StartupSound::stop (int waitForOpenMs)
{
    if (playback == nullptr)
        return;

    playback->cancelled = true;

    if (openerStarted && ! playback->openingDone.wait ((double) juce::jmax (0, waitForOpenMs)))
    {
        // A driver that has not returned from open yet: the opening thread keeps its own
        // reference and closes everything when (if ever) it comes back.
        playback.reset();
        return;
    }

    const bool started = playback->state.load() != State::idle;
    playback->close();

    if (started)
        playback->state = State::stopped;
}

StartupSound::DeviceTypeFactory StartupSound::systemDeviceTypes()
{
    return []
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> list;
        // Not JUCE's JACK type: its clients all take the mixer's name, and the mixer,
        // opening while the sound still plays, would get a suffixed one.
        list.push_back (makeJackPlaybackType (startupSoundJackClientName));
        list.emplace_back (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
        return list;
    };
}

bool StartupSound::isSharedDevice (const juce::String& typeName, const juce::String& deviceName)
{
    if (typeName == "ALSA")
        return ! deviceName.containsIgnoreCase ("Direct hardware device")
            && ! deviceName.startsWithIgnoreCase ("hw:");

    return true;
}

} // namespace ondrel
