// The connections of the mixer's JACK ports, kept while the device runs and made again as
// the user had them when the same device opens anew: after a lost device, another block
// size, and in the new process after a plug-in hung the window (the list goes to it in a
// private file, byte for byte). A device that opens while the keeper holds its client's
// list makes no connection of its own; a device the user changes to forgets the list.

#include "mixer/MainComponent.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/JackDevice.h"
#include "plugins/PluginHangRestart.h"

namespace ondrel
{

MainComponent::JackConnectionsLink::~JackConnectionsLink()
{
    jackDeviceConnections() = {};
    pluginHangRestart::stopHandingOn (jackConnectionsVariable);
    keeper.reset();
}

void MainComponent::prepareJackConnections()
{
    auto& devices = jackDeviceConnections();
    devices.hasListFor = [this] (const juce::String& client)
    {
        return jackConnections.keeper != nullptr && jackConnections.keeper->holdsListFor (client);
    };
    devices.going = [this] (const juce::String& client)
    {
        if (jackConnections.keeper != nullptr)
            jackConnections.keeper->hold (client);
    };
    devices.changing = [this] (const juce::String& client)
    {
        if (jackConnections.keeper != nullptr)
            jackConnections.keeper->forget (client);
    };

    // What a restart handed on belongs to the first device of this start only; with it the
    // keeper is there before the device opens, so the device's client gets the list alone.
    if (std::exchange (jackConnections.handedOverTaken, true))
        return;

    const auto handed = JackConnectionKeeper::fromText (pluginHangRestart::takeHandedOn (jackConnectionsVariable));
    if (! handed.empty() && jackConnections.keeper == nullptr)
        makeJackConnectionKeeper (handed);
}

void MainComponent::makeJackConnectionKeeper (const std::vector<JackConnection>& handed)
{
    jackConnections.keeper = std::make_unique<JackConnectionKeeper> (options.jackConnectionsClock != nullptr ? *options.jackConnectionsClock
                                                                                                          : Clock::system());
    jackConnections.keeper->handOver (handed);
    pluginHangRestart::handOn (jackConnectionsVariable, [keeper = jackConnections.keeper.get()]
    {
        return JackConnectionKeeper::toText (keeper->connections());
    });
    jackConnections.keeper->start();
}

void MainComponent::followJackConnections()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != "JACK" || ! device->isOpen())
        return;

    if (jackConnections.keeper == nullptr)
        makeJackConnectionKeeper ({});

    // An open device made no connection of its own where the keeper holds its list: the
    // list is made now (nothing changes when the device was not away). Its client is named
    // as the server named it, which the device told the keeper as it opened.
    jackConnections.keeper->clientOpened (lastOpenedOwnJackClient (ownJackClientName));
}

void MainComponent::holdJackConnections()
{
    if (jackConnections.keeper != nullptr)
        jackConnections.keeper->hold (lastOpenedOwnJackClient (ownJackClientName));
}

void MainComponent::showAwaitedJackPrograms()
{
    // (The server gives a JACK device's latency once its ports are connected, after the
    // opening: the round trip shown follows it.)
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->getTypeName() == "JACK")
    {
        const auto latency = device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();
        if (std::exchange (jackConnections.shownLatency, latency) != latency)
            updateDeviceStatus();
    }

    const auto awaited = jackConnections.keeper != nullptr && ! deviceLoss.lost ? jackConnections.keeper->awaitedPrograms()
                                                                                : juce::StringArray();
    if (awaited == deviceNotice.awaited())
        return;

    deviceNotice.showAwaited (awaited);
    placeDeviceNotice();
}

} // namespace ondrel
