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
// The message must arrive already translated, as only the title is translated here. Associating
// the box with the mixer ties it to the mixer's window.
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

// Opens the devices first and lets everything else follow from that: when openHardwareDevices
// returns false, the asked set-up, the strips' ports, the stored setting and the dirty mark stay
// as they were. With `remap` false the strips keep their present port ids.
void MainComponent::applyHardwareSetup (const HardwareSetup& setup, bool remap)
{
    juce::StringArray missing;
    // From here on only the resolved set-up is used; `missing` serves the warning at the end.
    const auto resolved = resolveHardwareSetup (setup, &missing);

    // Applying what already runs reopens nothing. This return also skips the missing-device
    // warning and leaves askedHardwareSetup alone, so the dialog can still list a device that is
    // away.
    if (resolved.devices.empty() || resolved == currentHardwareSetup)
        return;

    // Runs while the strips still hold their old port numbers, before the device change and the
    // remapping touch them.
    commitIfChanged();

    // A copy, because openHardwareDevices overwrites currentHardwareSetup on success and the
    // remapping needs both the old and the new set-up.
    const auto previous = currentHardwareSetup;
    if (! openHardwareDevices (resolved))
        return;

    askedHardwareSetup = resolved;

    if (remap)
        remapStripPorts (previous, resolved, true);

    // The resolved set-up is stored, not the one passed in, and only after it has opened. The text
    // is written on one line with up to 15 decimal places.
    settings().write ("hardwareSetup", juce::JSON::toString (hardwareSetupToVar (resolved), true, 15));

    documentDirty = true;
    updateWindowTitle();

    if (! missing.isEmpty())
        reportMissingDevices (missing);
}

// Opens one device by its label, or several through a combined device. Returns true only when JUCE
// reports no error, and currentHardwareSetup is written only in that case, so callers can rely on
// it naming a set-up that did open.
bool MainComponent::openHardwareDevices (const HardwareSetup& setup)
{
    if (setup.devices.empty())
        return false;

    // Both values are taken before anything is closed, since the way back after a failed opening
    // needs them. `wanted` starts as a copy, so the sample rate and buffer size carry over to the
    // new device.
    const auto running = deviceManager.getAudioDeviceSetup();
    const bool wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    auto wanted = running;
    // The channel masks in the copy belong to the device that was running; with these flags JUCE
    // picks the default channels of the new one instead.
    wanted.useDefaultInputChannels = true;
    wanted.useDefaultOutputChannels = true;

    const auto& first = setup.devices.front();
    // A single device also goes through the combiner when its label is ambiguous, because the
    // label alone could not tell JUCE which device is meant.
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

        // JUCE looks a device name up in the list of its last scan, so a combined device made just
        // now has to be scanned for before it can be opened by name.
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            type->scanForDevices();

        wanted.outputDeviceName = combined.deviceName;
        wanted.inputDeviceName = {};
    }
    else
    {
        const auto label = deviceLabel (first.name);
        // An empty name means no device on that side: with 2 inputs and 0 outputs only the input
        // name is set.
        wanted.outputDeviceName = first.outs > 0 ? label : juce::String();
        wanted.inputDeviceName = first.ins > 0 ? label : juce::String();
    }

    // A device that did not open is told, the device that ran before is opened again,
    // and nothing follows from the set-up.
    const auto error = deviceManager.setAudioDeviceSetup (wanted, true);
    // setAudioDeviceSetup returns an empty text on success.
    if (error.isNotEmpty())
    {
        // Without a device open before, there is nothing to go back to.
        if (wasOpen)
            deviceManager.setAudioDeviceSetup (running, true);

        updateDeviceStatus();
        showDeviceAlert (hardwareAlert (*this, error));
        return false;
    }

    currentHardwareSetup = setup;
    refreshHardwarePortNames();
    updateDeviceStatus();
    rebuildVisibleHardwareSetupLater();

    return true;
}

// Translates the ids each strip holds from the old set-up's channel numbers to the new one's, then
// rebuilds its pickers around the results. With an empty set-up on either side there is nothing to
// translate between, so the strips stay untouched. `renames` also moves the user's port names.
void MainComponent::remapStripPorts (const HardwareSetup& oldSetup, const HardwareSetup& newSetup, bool renames)
{
    if (oldSetup == newSetup || oldSetup.devices.empty() || newSetup.devices.empty())
        return;

    // Paired with endRoutingBatch after the loop, so nothing in between may return early.
    ++routingBatchDepth();

    for (auto* strip : strips)
    {
        // Captured before any box is rebuilt, so the sends and extra outputs below are worked out
        // from the old ids.
        const auto captured = captureStripSettings (*strip);

        std::array<int, 4> sends {};
        for (size_t i = 0; i < sends.size(); ++i)
            sends[i] = remapSendIdAfterDeviceChange (oldSetup, newSetup, captured.sendId[i]);

        for (size_t i = 0; i < strip->outputExtra.size(); ++i)
            strip->outputExtra[i] = remapExtraOutputAfterDeviceChange (oldSetup, newSetup, captured.outputExtra[i]);

        // Both ids are read from the boxes before buildRoutingCandidates gets the new ones.
        const int output = remapOutputIdAfterDeviceChange (oldSetup, newSetup, strip->outputBox.getSelectedId());
        const int input = remapInputIdAfterDeviceChange (oldSetup, newSetup, strip->inputBox.getSelectedId());

        buildRoutingCandidates (*strip, input, output, true);
        rebuildSendBoxes (*strip, &sends, true);
        queueListRebuild (*strip, true);
        strip->repaint();
    }

    endRoutingBatch();

    // getFirst gives null on an empty list.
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
        // Compared before the move below, after which `moved` no longer holds a dependable value.
        const bool changed = moved != userPortNames();
        userPortNames() = std::move (moved);
        portNamesChangedHook() = hook;

        if (changed)
            savePortNames();
    }
}

void MainComponent::reportMissingDevices (const juce::StringArray& names)
{
    showDeviceAlert (hardwareAlert (*this, translate ("Not connected: {1}.\nTheir ports are set to None until the device is back.",
                                                      names.joinIntoString (", "))));
}

//==============================================================================
HardwareDialogInfo MainComponent::hardwareDialogInfo()
{
    HardwareDialogInfo info;

    for (const auto& device : listAudioDevices())
        info.devices.push_back ({ device.name, device.inputs, device.outputs, device.isVirtualCable });

    // Devices of the asked set-up that are gone are listed, not connected, while the others
    // make the set-up the mixer runs on; "Apply" leaves them out.
    const bool askedIsHere = ! askedHardwareSetup.devices.empty() && askedHardwareSetup != currentHardwareSetup
                             && resolveHardwareSetup (askedHardwareSetup) == currentHardwareSetup;
    // For example, A and B were asked for and B is unplugged: if that resolves to A alone and A is
    // running, the dialog gets A and B. If it resolves to anything else, the dialog gets the
    // running set-up.
    info.current = askedIsHere ? askedHardwareSetup : currentHardwareSetup;
    return info;
}

// The window is made on the first call and kept; later calls rebuild its contents and bring it to
// the front again on its first tab.
void MainComponent::showHardwareSetup()
{
    if (hardwareSetupWindow != nullptr)
    {
        hardwareSetupWindow->impl().build();
    }
    else
    {
        // The window may outlive a call into the mixer: its hooks hold a weak reference.
        const juce::Component::SafePointer<MainComponent> safe (this);

        HardwareSetupWindow::Hooks hooks;
        hooks.deviceManager = &deviceManager;
        hooks.getDialogInfo = [safe]
        {
            if (safe == nullptr)
                return HardwareDialogInfo();

            // A window asks for a fresh list each time it builds.
            refreshAudioDeviceList();
            return safe->hardwareDialogInfo();
        };
        hooks.getSetup = [safe] { return safe != nullptr ? safe->currentHardwareSetup : HardwareSetup(); };
        hooks.storeDefaultMasterOut = [safe]
        {
            if (safe != nullptr)
                safe->settings().write ("defaultMasterOut", defaultMasterOutput());
        };
        // Remapping is on here, so the strips' ports and the port names follow a set-up applied
        // from the window.
        hooks.applySetup = [safe] (const HardwareSetup& setup)
        {
            if (safe != nullptr)
                safe->applyHardwareSetup (setup, true);
        };

        auto window = std::make_unique<HardwareSetupWindow> (std::move (hooks));
        window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        hardwareSetupWindow = std::move (window);
    }

    hardwareSetupWindow->tabs().setCurrentTabIndex (0, true);
    hardwareSetupWindow->setVisible (true);
    hardwareSetupWindow->toFront (true);
}

// Deferred because this can be reached from the window's own applySetup hook, and a rebuild at
// once would replace its controls while their callback is still running. By the time the message
// arrives the mixer or the window may be gone or hidden, so all are tested again.
void MainComponent::rebuildVisibleHardwareSetupLater()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe != nullptr && safe->hardwareSetupWindow != nullptr && safe->hardwareSetupWindow->isVisible())
            safe->hardwareSetupWindow->impl().build();
    });
}

} // namespace ondrel
