// Opening the audio device at start, following the open device, its status text and
// buffer menu, and the saved device state.

#include "mixer/MainComponent.h"
#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/PortNames.h"
#include "hardware/SharedDevice.h"
#include "platform/DeviceCombiner.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>
#include <utility>

namespace ondrel
{

HardwareSetup resolveHardwareSetup (const HardwareSetup& setup, juce::StringArray* missing)
{
    const auto listed = listAudioDevices();
    HardwareSetup resolved;

    for (const auto& wanted : setup.devices)
    {
        const auto byName = std::find_if (listed.begin(), listed.end(), [&] (const auto& d) { return d.name == wanted.name; });
        const auto found = byName != listed.end()
                               ? byName
                               : std::find_if (listed.begin(), listed.end(), [&] (const auto& d) { return d.label == wanted.name; });

        if (found == listed.end())
        {
            if (missing != nullptr)
                missing->add (wanted.name);
            continue;
        }

        resolved.devices.push_back ({ found->name, found->inputs, found->outputs });
    }

    if (resolved.deviceNames().contains (setup.master))
        resolved.master = setup.master;
    else if (! resolved.devices.empty())
        resolved.master = resolved.devices.front().name;

    return resolved;
}

namespace
{
/** The set-up a saved device state asks for, read as the device manager reads it. */
juce::AudioDeviceManager::AudioDeviceSetup setupFromSavedState (const juce::XmlElement& state)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;

    if (const auto both = state.getStringAttribute ("audioDeviceName"); both.isNotEmpty())
    {
        setup.inputDeviceName = setup.outputDeviceName = both;
    }
    else
    {
        setup.inputDeviceName = state.getStringAttribute ("audioInputDeviceName");
        setup.outputDeviceName = state.getStringAttribute ("audioOutputDeviceName");
    }

    setup.bufferSize = state.getIntAttribute ("audioDeviceBufferSize", setup.bufferSize);
    setup.sampleRate = state.getDoubleAttribute ("audioDeviceRate", setup.sampleRate);
    setup.inputChannels.parseString (state.getStringAttribute ("audioDeviceInChans", "11"), 2);
    setup.outputChannels.parseString (state.getStringAttribute ("audioDeviceOutChans", "11"), 2);
    setup.useDefaultInputChannels = ! state.hasAttribute ("audioDeviceInChans");
    setup.useDefaultOutputChannels = ! state.hasAttribute ("audioDeviceOutChans");
    return setup;
}

/** Whether the saved state names a device of a type this machine has (a state from
    another system's device type chooses as a first start does). */
bool namesDeviceOfType (const juce::XmlElement& state, juce::AudioDeviceManager& manager)
{
    const auto setup = setupFromSavedState (state);
    if (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty())
        return false;

    const auto typeName = state.getStringAttribute ("deviceType");
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            return true;

    return false;
}
} // namespace

void MainComponent::openAudioDevice()
{
    // The port names were read from the settings just now: the device's channel names
    // arriving here are no change to store.
    const auto namesHook = std::exchange (portNamesChangedHook(), nullptr);
    const juce::ScopeGuard restoreNamesHook { [&namesHook] { portNamesChangedHook() = namesHook; } };

    const auto s = settings();
    auto state = s.isAvailable() ? s.readXml ("audioDeviceState") : nullptr;
    const bool stateWasSaved = state != nullptr;

    HardwareSetup resolved;
    if (s.isAvailable() && s.readText ("hardwareSetup").isNotEmpty())
    {
        askedHardwareSetup = hardwareSetupFromVar (s.readJson ("hardwareSetup"));
        resolved = resolveHardwareSetup (askedHardwareSetup);
    }

    if (state != nullptr && ! resolved.devices.empty())
    {
        const auto& first = resolved.devices.front();
        const auto label = deviceLabel (first.name);

        if (resolved.devices.size() > 1 || deviceLabelIsAmbiguous (first.name))
        {
            // These would have to be combined into one device, which this platform cannot
            // do: the saved device state is used as it is.
            resolved = resolveHardwareSetup ({});
        }
        else
        {
            state->setAttribute ("audioOutputDeviceName", first.outs > 0 ? label : juce::String());
            state->setAttribute ("audioInputDeviceName", first.ins > 0 ? label : juce::String());
        }
    }

    // The program's JACK type stands in for the framework's (JackDevice.h says why).
    if (options.addDeviceTypes)
        options.addDeviceTypes (deviceManager);
    else if (options.openAudioDevice)
        for (const auto* typeName : { "ALSA", "JACK" })
            if (auto type = CableOut::makeAudioDeviceType (typeName))
                deviceManager.addAudioDeviceType (std::move (type));

    prepareJackConnections();

    // A stored set-up always wins; the first start prefers a JACK server that answers.
    if (options.openAudioDevice && state == nullptr && ! (s.isAvailable() && s.readText ("hardwareSetup").isNotEmpty()))
        state = firstStartDeviceState();

    // A device that cannot be opened falls back to the default one; its error is not shown.
    // A saved device of a type this machine has is not swapped for another one that plays
    // on unnoticed: it is shown as lost and tried again every 2 s (a JACK server not up
    // yet, gone during the start or busy), until it runs or the user chooses another.
    if (options.openAudioDevice)
    {
        const bool keepSaved = stateWasSaved && namesDeviceOfType (*state, deviceManager);
        deviceManager.initialise (512, 512, state.get(), ! keepSaved, {});

        // (A device the manager made but did not open counts as not opened, unless the
        // saved choice was no channels at all.)
        auto* opened = deviceManager.getCurrentAudioDevice();
        if (keepSaved && (opened == nullptr || ! opened->isOpen()))
            savedDeviceNotOpened (*state);
    }

    // The strips' routing lists offer the device's channels (8 and 8 without a device).
    hardwareInputChannels() = hardwareInputCount();
    hardwareOutputChannels() = hardwareOutputCount();

    if (! resolved.devices.empty() && deviceManager.getCurrentAudioDevice() != nullptr)
    {
        currentHardwareSetup = resolved;
        refreshHardwarePortNames();
    }
    else
    {
        audioDeviceChanged();
    }
}

void MainComponent::savedDeviceNotOpened (const juce::XmlElement& state)
{
    // The same state as a device lost while it ran: the saved set-up is what the tries
    // open, and the notice names it as the device would name itself.
    const auto setup = setupFromSavedState (state);

    // A saved choice of no channels at all opens nothing, as chosen.
    if (setup.inputChannels.isZero() && setup.outputChannels.isZero())
        return;

    deviceManager.closeAudioDevice();
    deviceLoss.lost = true;
    deviceLoss.retrying = true;
    deviceLoss.typeName = state.getStringAttribute ("deviceType");
    deviceLoss.name = (setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName)
                      + " (" + deviceLoss.typeName + ")";
    deviceLoss.setup = setup;
    deviceLoss.lastTry = clock.millisecondCounter();
}

bool MainComponent::deviceCallsForNoBlock (juce::AudioIODevice* device)
{
    if (! options.watchDeviceStart || device == nullptr || ! device->isOpen() || ! device->isPlaying())
    {
        silenceWatch.watching = false;
        return false;
    }

    const auto generation = engine.startGeneration.load();
    const auto blocks = engine.callbackCount.load();
    const auto now = clock.millisecondCounter();

    // The watch counts the clock, not ticks: a message thread that falls behind (a loaded
    // machine, a long operation) delays the ticks, not the silence.
    if (! silenceWatch.watching || generation != silenceWatch.generation || blocks != silenceWatch.blocks
        || engine.inDeviceCallback.load (std::memory_order_acquire))
    {
        silenceWatch = { true, generation, blocks, now };
        return false;
    }

    return now - silenceWatch.since >= silentDeviceMs;
}

std::unique_ptr<juce::XmlElement> MainComponent::firstStartDeviceState()
{
    // The framework's first type with devices is ALSA, which reaches a running JACK server
    // only through its bridge device (large buffers, gaps in the output): JACK itself is
    // taken when its server answers. The types scan as they are made.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != "JACK")
            continue;

        const auto outputs = type->getDeviceNames (false);
        const auto inputs = type->getDeviceNames (true);
        if (outputs.isEmpty() && inputs.isEmpty())
            return nullptr;

        auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        state->setAttribute ("deviceType", "JACK");
        state->setAttribute ("audioOutputDeviceName", outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))]);
        state->setAttribute ("audioInputDeviceName", inputs[juce::jmax (0, type->getDefaultDeviceIndex (true))]);
        return state;
    }

    return nullptr;
}

//==============================================================================
namespace
{
/** Input plus output latency of the device, in samples. */
int deviceLatency (juce::AudioIODevice& device)
{
    return device.getInputLatencyInSamples() + device.getOutputLatencyInSamples();
}

/** The round trip of `bufferSize` in ms: two buffers and the device latency (0 without a rate). */
double roundTripMs (int latency, int bufferSize, double rate)
{
    return rate > 0.0 ? (latency + 2.0 * bufferSize) * 1000.0 / rate : 0.0;
}

bool isPowerOfTwo (int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

/** The name texts of the set-up's channels in one direction, from the listed devices. */
juce::StringArray channelNamesOf (const HardwareSetup& setup, const std::vector<OndrelCables::Device>& listed, bool inputs)
{
    juce::StringArray names;
    for (const auto& device : setup.devices)
    {
        const auto found = std::find_if (listed.begin(), listed.end(), [&] (const auto& d) { return d.name == device.name; });
        const auto count = inputs ? device.ins : device.outs;

        for (int k = 0; k < count; ++k)
        {
            const auto* list = found == listed.end() ? nullptr
                                                     : (inputs ? &found->inputChannelNames : &found->outputChannelNames);
            names.add (list != nullptr && k < list->size() ? (*list)[k] : juce::String());
        }
    }

    return names;
}
} // namespace

void MainComponent::audioDeviceChanged()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // A combined device stands for the whole set-up it was opened from.
    const auto name = device->getName();
    if (name != combinedAudioDeviceName)
    {
        const int ins = device->getInputChannelNames().size();
        const int outs = device->getOutputChannelNames().size();

        if (currentHardwareSetup.devices.size() == 1 && currentHardwareSetup.devices.front().name == name)
        {
            currentHardwareSetup.devices.front().ins = ins;
            currentHardwareSetup.devices.front().outs = outs;
        }
        else
        {
            currentHardwareSetup.devices = { { name, ins, outs } };
            currentHardwareSetup.master = name;
        }
    }

    refreshHardwarePortNames();
}

void MainComponent::refreshHardwarePortNames()
{
    for (auto* strip : strips)
        queueListRebuild (*strip, true);

    const auto listed = listAudioDevices();
    auto inputNames = channelNamesOf (currentHardwareSetup, listed, true);
    auto outputNames = channelNamesOf (currentHardwareSetup, listed, false);

    if (inputNames == deviceInputChannelNames() && outputNames == deviceOutputChannelNames())
        return;

    deviceInputChannelNames() = std::move (inputNames);
    deviceOutputChannelNames() = std::move (outputNames);

    if (auto& hook = portNamesChangedHook())
        hook();
}

void MainComponent::updateDeviceStatus()
{
    if (deviceLoss.lost)
    {
        statusLabel.setText (translate ("Audio device lost"), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe04040));
        statusLabel.setTooltip (DeviceNotice::textFor (DeviceNotice::State::lostRetrying, deviceLoss.name));
        sampleRateIndicator.setRate (0.0);
        return;
    }

    statusLabel.removeColour (juce::Label::textColourId);

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
    {
        statusLabel.setText (translate ("No Device | --- samples | --- ms"), juce::dontSendNotification);
        sampleRateIndicator.setRate (0.0);
        return;
    }

    const double rate = device->getCurrentSampleRate();
    sampleRateIndicator.setRate (rate);

    const int ins = device->getInputChannelNames().size();
    const int outs = device->getOutputChannelNames().size();
    if (ins != hardwareInputChannels() || outs != hardwareOutputChannels())
    {
        hardwareInputChannels() = ins;
        hardwareOutputChannels() = outs;

        for (auto* strip : strips)
            queueListRebuild (*strip, true);
    }

    const int buffer = device->getCurrentBufferSizeSamples();
    const int latency = deviceLatency (*device);

    statusLabel.setText (translate ("{1} smp | RTT {2} ms",
                                    juce::String (buffer), juce::String (roundTripMs (latency, buffer, rate), 1)),
                         juce::dontSendNotification);
    statusLabel.setTooltip (translate ("{1}\nRound trip = 2 x buffer + device latency ({2} samples).",
                                       helpText ("h.st.device"), juce::String (latency)));
}

juce::PopupMenu MainComponent::buildBufferMenu()
{
    juce::PopupMenu menu;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return menu;

    const int current = device->getCurrentBufferSizeSamples();
    const double rate = device->getCurrentSampleRate();
    const int latency = deviceLatency (*device);

    menu.addSectionHeader (translate ("Buffer size"));

    for (const int size : device->getAvailableBufferSizes())
    {
        if (size > 1024)
            break;

        if (isPowerOfTwo (size) || size == current)
            menu.addItem (size,
                          translate ("{1} samples  (RTT {2} ms)",
                                     juce::String (size), juce::String (roundTripMs (latency, size, rate), 1)),
                          true, size == current);
    }

    return menu;
}

void MainComponent::showBufferMenu()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    const int current = device->getCurrentBufferSizeSamples();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&statusLabel)
                             .withTargetScreenArea (statusLabel.getScreenBounds())
                             .withStandardItemHeight (beginBigMenu());

    buildBufferMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this), current] (int result)
                                     {
                                         if (safe != nullptr && result != 0 && result != current)
                                             safe->setBufferSize (result);
                                     });
}

void MainComponent::setBufferSize (int samples)
{
    const auto running = deviceManager.getAudioDeviceSetup();
    const bool wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    auto setup = running;
    setup.bufferSize = samples;

    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return;

    // The device closes when it refuses the size: it is opened again as it ran.
    if (wasOpen)
        deviceManager.setAudioDeviceSetup (running, true);

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Buffer size"))
                             .withMessage (translate ("Could not change the buffer size: {1}", error))
                             .withButton ("OK")
                             .withAssociatedComponent (this);
    showDeviceAlert (options);
}

void MainComponent::saveAudioDeviceState()
{
    auto* file = settingsFile();
    if (file == nullptr)
        return;

    // Storing an unchanged value leaves the file unchanged, so this saves only when the
    // settings changed (the new device state, or changes still waiting for their save).
    if (const auto state = deviceManager.createStateXml())
    {
        file->setValue ("audioDeviceState", state.get());
        saveSettingsIfNeeded (*file);
    }
}

} // namespace ondrel
