// The connections of the mixer's JACK ports, kept while the device runs and made again as
// the user had them when it opens anew: after a lost device, and in the new process after
// a plug-in hung the window (the list goes to it in a private file, byte for byte).

#include "mixer/MainComponent.h"

#include "hardware/AudioDeviceScan.h"
#include "plugins/PluginHangRestart.h"

namespace ondrel
{

MainComponent::JackConnectionsLink::~JackConnectionsLink()
{
    pluginHangRestart::stopHandingOn (jackConnectionsVariable);
    keeper.reset();
}

void MainComponent::followJackConnections()
{
    // What a restart handed on belongs to the first device of this start only.
    std::vector<JackConnection> handed;
    if (! std::exchange (jackConnections.handedOverTaken, true))
        handed = JackConnectionKeeper::fromText (pluginHangRestart::takeHandedOn (jackConnectionsVariable));

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != "JACK" || ! device->isOpen())
        return;

    if (jackConnections.keeper == nullptr)
    {
        jackConnections.keeper = std::make_unique<JackConnectionKeeper>();
        jackConnections.keeper->handOver (handed);
        pluginHangRestart::handOn (jackConnectionsVariable, [keeper = jackConnections.keeper.get()]
        {
            return JackConnectionKeeper::toText (keeper->connections());
        });
        jackConnections.keeper->start();
    }

    // An open device has made its own connections: where its connections were kept while
    // it was away, they are made again now (nothing changes otherwise). Its client is
    // named as the server named it when the device said so; the framework's device does
    // not, and has the lasting name while one copy of the program runs.
    jackConnections.keeper->clientOpened (lastOpenedOwnJackClient (ownJackClientName));
}

void MainComponent::holdJackConnections()
{
    if (jackConnections.keeper != nullptr)
        jackConnections.keeper->hold (lastOpenedOwnJackClient (ownJackClientName));
}

void MainComponent::showAwaitedJackPrograms()
{
    const auto awaited = jackConnections.keeper != nullptr && ! deviceLoss.lost ? jackConnections.keeper->awaitedPrograms()
                                                                                : juce::StringArray();
    if (awaited == deviceNotice.awaited())
        return;

    deviceNotice.showAwaited (awaited);
    placeDeviceNotice();
}

} // namespace ondrel
