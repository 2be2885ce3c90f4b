// The hardware set-up of the mixer: applying and opening a set-up, moving the strips'
// ports to its channel numbers, the missing-device warning and the set-up window.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "mixer/HardwareRemap.h"
#include "mixer/MixerWindows.h"
#include "platform/DeviceCombiner.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripCapture.h"

#include <utility>

namespace ondrel
{
namespace
{
juce::MessageBoxOptions hardwareAlert (juce::Component& mixer, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (translate ("Audio hardware"))
        .withMessage (message)
        .withButton ("OK")
        .withAssociatedComponent (&mixer);
}
} // namespace

void MainComponent::applyHardwareSetup (const HardwareSetup& setup, bool remap)
{
    juce::StringArray missing;
    const auto resolved = resolveHardwareSetup (setup, &missing);

    if (resolved.devices.empty() || resolved == currentHardwareSetup)
        return;

    commitIfChanged();

    const auto previous = currentHardwareSetup;
    if (! openHardwareDevices (resolved))
        return;

    if (remap)
        remapStripPorts (previous, resolved, true);

    settings().write ("hardwareSetup", juce::JSON::toString (hardwareSetupToVar (resolved), true, 15));

    documentDirty = true;
    updateWindowTitle();

    if (! missing.isEmpty())
        reportMissingDevices (missing);
}

bool MainComponent::openHardwareDevices (const HardwareSetup& setup)
{
    if (setup.devices.empty())
        return false;

    const auto running = deviceManager.getAudioDeviceSetup();
    const bool wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    auto wanted = running;
    wanted.useDefaultInputChannels = true;
    wanted.useDefaultOutputChannels = true;

    const auto& first = setup.devices.front();
    if (setup.devices.size() > 1 || deviceLabelIsAmbiguous (first.name))
    {
        // Asked before anything is closed: where devices cannot be combined the running
        // device stays open and the set-up stays as it was.
        const auto refusal = audioDeviceCombinerRefusal();
        if (refusal.isNotEmpty())
        {
            showDeviceAlert (hardwareAlert (*this, translate (refusal)));
            return false;
        }

        deviceManager.closeAudioDevice();
        const auto combined = combineAudioDevices (setup.deviceNames(), setup.master);
        if (combined.deviceName.isEmpty())
        {
            showDeviceAlert (hardwareAlert (*this, combined.error.isNotEmpty() ? combined.error
                                                                              : translate ("The devices could not be combined.")));
            return false;
        }

        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            type->scanForDevices();

        wanted.outputDeviceName = combined.deviceName;
        wanted.inputDeviceName = {};
    }
    else
    {
        const auto label = deviceLabel (first.name);
        wanted.outputDeviceName = first.outs > 0 ? label : juce::String();
        wanted.inputDeviceName = first.ins > 0 ? label : juce::String();
    }

    // A device that did not open is told, the device that ran before is opened again,
    // and nothing follows from the set-up.
    const auto error = deviceManager.setAudioDeviceSetup (wanted, true);
    if (error.isNotEmpty())
    {
        if (wasOpen)
            deviceManager.setAudioDeviceSetup (running, true);

        updateDeviceStatus();
        showDeviceAlert (hardwareAlert (*this, error));
        return false;
    }

    currentHardwareSetup = setup;
    refreshHardwarePortNames();
    updateDeviceStatus();

    return true;
}

void MainComponent::remapStripPorts (const HardwareSetup& oldSetup, const HardwareSetup& newSetup, bool renames)
{
    if (oldSetup == newSetup || oldSetup.devices.empty() || newSetup.devices.empty())
        return;

    ++routingBatchDepth();

    for (auto* strip : strips)
    {
        const auto captured = captureStripSettings (*strip);

        std::array<int, 4> sends {};
        for (size_t i = 0; i < sends.size(); ++i)
            sends[i] = remapSendIdAfterDeviceChange (oldSetup, newSetup, captured.sendId[i]);

        for (size_t i = 0; i < strip->outputExtra.size(); ++i)
            strip->outputExtra[i] = remapExtraOutputAfterDeviceChange (oldSetup, newSetup, captured.outputExtra[i]);

        const int output = remapOutputIdAfterDeviceChange (oldSetup, newSetup, strip->outputBox.getSelectedId());
        const int input = remapInputIdAfterDeviceChange (oldSetup, newSetup, strip->inputBox.getSelectedId());

        buildRoutingCandidates (*strip, input, output, true);
        rebuildSendBoxes (*strip, &sends, true);
        queueListRebuild (*strip, true);
        strip->repaint();
    }

    endRoutingBatch();

    if (! strips.isEmpty())
    {
        strips.getFirst()->refreshInsertRowCount();
        strips.getFirst()->refreshSendRowCount();
        routingSignature (*strips.getFirst());
    }

    if (renames)
    {
        // The names move quietly (the pickers are rebuilt above); the moved map is stored
        // so that the names still match their ports after a restart.
        const auto hook = std::exchange (portNamesChangedHook(), nullptr);
        auto moved = remapIoNamesAfterDeviceChange (userPortNames(), oldSetup, newSetup);
        const bool changed = moved != userPortNames();
        userPortNames() = std::move (moved);
        portNamesChangedHook() = hook;

        if (changed)
            savePortNames();
    }
}

void MainComponent::reportMissingDevices (const juce::StringArray& names)
{
    showDeviceAlert (hardwareAlert (*this, translate ("Not connected: ") + names.joinIntoString (", ")
                                               + translate (".\nTheir ports are set to None until the device is back.")));
}

//==============================================================================
void MainComponent::showHardwareSetup()
{
    // The device, its channels, rate and buffer size. The selector follows the device
    // manager by itself, and choosing another device there makes the set-up follow it
    // through the device manager's change notice.
    if (hardwareSetupWindow == nullptr)
    {
        auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 256, 0, 256, false, false, false, false);
        selector->setSize (520, 420);
        auto window = std::make_unique<MixerToolWindow> (translate ("Hardware Setup"), std::move (selector), false, nullptr);
        window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        hardwareSetupWindow = std::move (window);
    }

    hardwareSetupWindow->setVisible (true);
    hardwareSetupWindow->toFront (true);
}

} // namespace ondrel
