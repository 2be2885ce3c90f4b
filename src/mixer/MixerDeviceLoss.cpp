// The audio device that goes away and comes back. The interface tick notices a device
// that stopped or failed (a JACK server that died, a USB interface pulled out): the
// meters fall, the toolbar and a notice say so, a take and the Player stop as STOP
// would, and the same device set-up is opened again every 2 s until it runs, another
// device is chosen or the user stops the tries. The Output Routers' extra devices are
// opened again the same way.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "hardware/CableOutSink.h"
#include "hardware/SharedDevice.h"
#include "ui/Announce.h"

namespace ondrel
{
namespace
{
/** How the notice and the take name a device: its name and its type. */
juce::String deviceTitle (juce::AudioIODevice& device)
{
    return device.getName() + " (" + device.getTypeName() + ")";
}

bool deviceRuns (juce::AudioIODevice* device)
{
    return device != nullptr && device->isOpen() && device->isPlaying();
}

/** Whether the device manager's set-up has a channel switched on (the device manager
    opens no device without one). */
bool hasChosenChannels (juce::AudioDeviceManager& manager)
{
    const auto setup = manager.getAudioDeviceSetup();
    return ! (setup.inputChannels.isZero() && setup.outputChannels.isZero());
}

/** Whether the device has no channel at all to switch on (a JACK client whose server died
    while it registered its ports), which no choice of the user's explains. */
bool hasNoChannelAtAll (juce::AudioIODevice& device)
{
    return device.getInputChannelNames().isEmpty() && device.getOutputChannelNames().isEmpty();
}

constexpr std::uint32_t backNoticeMs = 8000;
constexpr int deviceCheckPhase = 11;     ///< of the 15 ticks: a device is asked whether it runs
constexpr int audioDeviceDialogItem = 3;  ///< the Setup menu's audio device dialog
} // namespace

//==============================================================================
void MainComponent::watchAudioDevice()
{
    const auto stops = engine.deviceStops.load();
    const auto errors = engine.deviceErrors.load();
    const bool stopped = stops != deviceLoss.seenStops;
    const bool failed = errors != deviceLoss.seenErrors;
    deviceLoss.seenStops = stops;
    deviceLoss.seenErrors = errors;

    auto* device = deviceManager.getCurrentAudioDevice();
    const auto now = clock.millisecondCounter();

    if (! deviceLoss.lost)
    {
        // A JACK device stops and starts again on every change of its connections: a stop
        // is a loss only when the device no longer runs afterwards. A device left with no
        // channel switched on does not run either, as the user chose.
        if (device != nullptr && (hasChosenChannels (deviceManager) || hasNoChannelAtAll (*device)))
        {
            if (failed || ((stopped || tickCount % 15 == deviceCheckPhase) && ! deviceRuns (device)))
                audioDeviceLost (*device, false);
            else if (deviceCallsForNoBlock (device))
                audioDeviceLost (*device, true);
        }
    }
    else if (deviceLoss.silentDeviceKept ? engine.callbackCount.load() != deviceLoss.blocksAtLoss : deviceRuns (device))
    {
        // (A device kept open while silent is back once it calls for blocks again.)
        deviceLoss.silentDeviceKept = false;
        audioDeviceBack();
    }
    else if (deviceLoss.retrying && now - deviceLoss.lastTry >= (std::uint32_t) deviceRetryMs)
    {
        deviceLoss.lastTry = now;
        if (retryLostDevice())
            audioDeviceBack();
    }

    // (The clock is read again: the device may have come back during this tick.)
    if (deviceNotice.state() == DeviceNotice::State::back && clock.millisecondCounter() - deviceLoss.backSince >= backNoticeMs)
        deviceNotice.show (DeviceNotice::State::hidden, {});

    if (! deviceLoss.lost && clock.millisecondCounter() - deviceLoss.lastRouterTry >= (std::uint32_t) deviceRetryMs)
    {
        deviceLoss.lastRouterTry = clock.millisecondCounter();
        reopenOutputRouterDevices();
    }
}

void MainComponent::audioDeviceLost (juce::AudioIODevice& device, bool silent)
{
    deviceLoss.lost = true;
    deviceLoss.retrying = true;
    deviceLoss.name = deviceTitle (device);
    deviceLoss.typeName = device.getTypeName();
    deviceLoss.setup = deviceManager.getAudioDeviceSetup();
    deviceLoss.lastTry = clock.millisecondCounter();
    silenceWatch.watching = false;

    // The dead device goes; the device manager keeps the set-up it was opened with, and
    // its saved state stays as the user chose it; its JACK connections stay kept. A silent
    // device stays open until the first try: a JACK server that stopped answering holds
    // the closing of its client until it answers again, and one that goes on plays again
    // through the same client.
    deviceLoss.silentDeviceKept = silent;
    deviceLoss.blocksAtLoss = engine.callbackCount.load();

    if (! silent)
        closeLostDevice();

    // Nothing plays: every meter and held peak falls to silence at once.
    for (auto* strip : strips)
    {
        auto& channel = strip->engineChannel;
        for (auto* peak : { &channel.inPeakL, &channel.inPeakR, &channel.postPeakL, &channel.postPeakR,
                            &channel.outPeakL, &channel.outPeakR })
            peak->store (0.0f);

        strip->meterLevelL = strip->meterLevelR = -100.0f;
        strip->resetPeakHold();
    }

    // A take stops as STOP stops it, with what the ring holds up to the loss; the Player
    // stops playing.
    if (auto* window = dynamic_cast<RecorderUi::Window*> (recorderWindow.get()))
        window->content().deviceLost (deviceLoss.name);

    engine.retroPlayer.stop();
    updateTransportButtons();

    updateDeviceStatus();
    showDeviceNotice (DeviceNotice::State::lostRetrying);
}

void MainComponent::closeLostDevice()
{
    deviceLoss.silentDeviceKept = false;
    holdJackConnections();
    deviceManager.closeAudioDevice();
}

bool MainComponent::retryLostDevice()
{
    if (deviceLoss.silentDeviceKept)
        closeLostDevice();

    if (deviceManager.getCurrentAudioDeviceType() != deviceLoss.typeName)
        return false;

    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return false;

    // A scan is quick when the device is still away (a JACK server that does not answer
    // refuses the probe client at once); the device opens only once it is listed.
    type->scanForDevices();
    const auto& setup = deviceLoss.setup;

    if ((setup.outputDeviceName.isNotEmpty() && ! type->getDeviceNames (false).contains (setup.outputDeviceName))
        || (setup.inputDeviceName.isNotEmpty() && ! type->getDeviceNames (true).contains (setup.inputDeviceName)))
        return false;

    const auto error = deviceManager.setAudioDeviceSetup (setup, false);
    if (error.isEmpty() && deviceRuns (deviceManager.getCurrentAudioDevice()))
        return true;

    // A device made but not running (a JACK server that died while it opened leaves one
    // without ports) is not the next try's: that one opens a new device.
    deviceManager.closeAudioDevice();
    return false;
}

void MainComponent::audioDeviceBack()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool same = device != nullptr && deviceTitle (*device) == deviceLoss.name;
    deviceLoss.lost = false;
    deviceLoss.retrying = false;

    // The same road as any change of the device: the set-up follows it (another channel
    // count moves through it), the status and the saved state.
    changeListenerCallback (&deviceManager);

    deviceLoss.lastRouterTry = clock.millisecondCounter();
    reopenOutputRouterDevices();

    if (same)
    {
        deviceLoss.backSince = clock.millisecondCounter();
        showDeviceNotice (DeviceNotice::State::back);
    }
    else
    {
        deviceNotice.show (DeviceNotice::State::hidden, {});
    }
}

void MainComponent::stopDeviceRetries()
{
    if (! deviceLoss.lost)
        return;

    deviceLoss.retrying = false;
    showDeviceNotice (DeviceNotice::State::lostStopped);
}

void MainComponent::resumeDeviceRetries()
{
    if (! deviceLoss.lost)
        return;

    deviceLoss.retrying = true;
    deviceLoss.lastTry = clock.millisecondCounter() - (std::uint32_t) deviceRetryMs;
    showDeviceNotice (DeviceNotice::State::lostRetrying);
}

void MainComponent::showDeviceNotice (DeviceNotice::State state)
{
    deviceNotice.show (state, deviceLoss.name);
    placeDeviceNotice();
    announce (deviceNotice.text(), state != DeviceNotice::State::back);
}

void MainComponent::placeDeviceNotice()
{
    if (! deviceNotice.isVisible())
        return;

    deviceNotice.setBounds (0, juce::jmin (topBarHeight, getHeight()), getWidth(), DeviceNotice::height);
    deviceNotice.toFront (false);
}

void MainComponent::connectDeviceNotice()
{
    addChildComponent (deviceNotice);
    deviceNotice.onStopRetrying = [this] { stopDeviceRetries(); };
    deviceNotice.onRetry = [this] { resumeDeviceRetries(); };
    // The tries go on while the dialog is open: the device comes back by itself if the
    // user picks nothing, and a device the user picks that runs ends the loss.
    deviceNotice.onChooseDevice = [this] { runSetupMenuChoice (audioDeviceDialogItem); };
    deviceNotice.onClose = [this] { deviceNotice.show (DeviceNotice::State::hidden, {}); };
}

//==============================================================================
void MainComponent::reopenOutputRouterDevices()
{
    std::vector<std::pair<CableOut::Sink*, int>> missing;

    for (auto* strip : strips)
        for (auto& effect : strip->insertEffects)
            if (auto* sink = dynamic_cast<CableOut::Sink*> (effect.get()))
                for (int d = 0; d < 2; ++d)
                    if (sink->destinationName (d).isNotEmpty() && ! sink->isDestinationOpen (d))
                        missing.emplace_back (sink, d);

    if (missing.empty())
        return;

    // One scan for all of them; a destination opens again once its device is listed.
    auto& maker = CableOut::deviceTypeMaker();
    auto type = maker ? maker() : nullptr;
    if (type == nullptr)
        return;

    type->scanForDevices();
    const auto listed = type->getDeviceNames (false);

    for (const auto& [sink, d] : missing)
        if (const auto name = sink->destinationName (d); listed.contains (name))
            sink->setDestination (d, name);
}

} // namespace ondrel
