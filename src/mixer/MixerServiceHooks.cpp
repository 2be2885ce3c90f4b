// The process-wide hooks the mixer window installs, and its answers to them.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "hardware/AudioDeviceScan.h"
#include "hardware/SharedDevice.h"
#include "mixer/commands/CommandCatalogue.h"
#include "mixer/learn/FaderMidi.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/MixerHooks.h"
#include "plugins/BeforeWatchedCall.h"
#include "strip/StripServices.h"
#include "ui/ContextMenuKey.h"
#include "ui/ServiceHooks.h"
#include "ui/WindowPlacement.h"

#include <utility>

namespace ondrel
{
namespace
{
// Folds a to z onto A to Z, so 'q' (113) becomes 'Q' (81), and leaves other codes alone.
// assignPadKey stores codes in this form and keyUseName folds the pressed key the same way, so the
// two can be compared with ==.
int padKeyCodeOf (int keyCode)
{
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

// Has to be tested before a pad number is cast to size_t: -1 would become a huge index into the
// pad array.
bool isPadIndex (int pad)
{
    return pad >= 0 && pad < SamplePads::numPads;
}

/** A key command proper: the catalogue's pad rows are the pads' own keys. */
bool isKeyCommandId (const juce::String& id)
{
    return id.isNotEmpty() && ! id.startsWith ("pad.");
}
} // namespace

//==============================================================================
void MainComponent::installLearnAndPadKeyHooks()
{
    // These lambdas hold a bare this, so emptyHooks has to run before the component goes away.
    learnedKeysProvider() = [this] { return learnedKeyRows(); };
    learnKeyHook() = [this] (const juce::String& learnId, const juce::String& keyText) { storeLearnedKey (learnId, keyText); };
    padKeyTextHook() = [this] (int pad) { return padKeyText (pad); };
    padKeyHook() = [this] (int pad, const juce::String& keyText) { assignPadKey (pad, keyText); };
}

void MainComponent::installNameHooks()
{
    midiPortsChangedHook() = [this] { saveDisabledMidiPorts(); };
    auxNameProvider() = [this] (int n) { return auxDefaultName (n); };
    masterNameProvider() = [this] (int n) { return stripNameOf (4, n); };
    // loadPortNames calls this hook after it has read new names, so a load also writes them to the
    // settings and queues the list rebuild.
    portNamesChangedHook() = [this] { savePortNames(); };
}

void MainComponent::installKeyAndLearnHooks()
{
    sumBusNamesProvider() = [this] { return summingBusNames(); };
    keyCommandNameHook() = [this] (const juce::KeyPress& key) { return keyUseName (key); };
    keyCommandTakenHook() = [this] (const juce::KeyPress& key) { return takeKeyFromCommand (key); };
    commandForKeyHook() = [this] (const juce::KeyPress& key) { return commandIdForKey (key); };
    commandNameHook() = [] (const juce::String& id)
    {
        const auto* row = KeyCommands::findCommandRow (id);
        return row != nullptr ? translate (row->nameText()) : juce::String();
    };
    shortcutConflictHook() = [this] (const juce::String& keyText, const juce::String& usedBy, std::function<void()> onConfirm)
    {
        showShortcutConflict (keyText, usedBy, std::move (onConfirm));
    };
    contextMenuKeyHook() = [this] (const juce::KeyPress& key) { return keyBelongsElsewhere (key); };
    learnPathNameHook() = [this] (const juce::String& learnId) { return learnPathDisplayName (learnId); };
    paramLearnHook() = [this] (const void* effect, const juce::String& paramKey)
    {
        return insertParamLearnIdOf (effect, paramKey);
    };
    FaderMidi::menuAtMouseHook() = [this] (const juce::String& path) { FaderMidi::openLearnMenuAt (path, mouseScreenPosition()); };

    auto& strip = stripLearnHooks();
    strip.buildLearnMenu = [] (juce::PopupMenu& menu, const juce::String& path, int baseId) { FaderMidi::buildLearnMenu (menu, path, baseId); };
    strip.handleMenuResult = [] (const juce::String& path, int chosen, int baseId, std::function<void (bool)> onLearnState)
    {
        return FaderMidi::LearnTarget { path }.handleMenuResult (chosen, baseId, std::move (onLearnState));
    };
    strip.pendingLearnTarget = [] { return FaderMidi::pendingLearnPath(); };
    strip.cancelLearn = [] (bool announce) { FaderMidi::cancelLearn (announce); };
}

void MainComponent::installWindowHooks()
{
    // A change that the pads report marks both the whole document and the pad bank as dirty; the
    // title is refreshed once both flags are set.
    engine.samplePads.onChange = [this]
    {
        documentDirty = true;
        padBankDirty = true;
        updateWindowTitle();
    };

    undoRedoHook() = [this] (bool forward)
    {
        if (forward)
            redo();
        else
            undo();
    };

    selectionChangedHook() = [this]
    {
        // The pending flag folds a burst of selection changes into one zoom: five changes in a row
        // queue one call, which runs once the message loop gets to it.
        if (! focusZoomOn || focusZoomPending)
            return;

        focusZoomPending = true;
        // The call runs later, when the mixer may already be deleted; the SafePointer is then null
        // and nothing is touched.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
        {
            if (safe == nullptr)
                return;

            // Cleared before the zoom is applied, so a selection change that happens during it can
            // queue another pass.
            safe->focusZoomPending = false;
            safe->applyFocusZoom (true);
        });
    };

    focusZoomWidth = settings().readInt ("focusZoomWidth", 0);
    fxWindowsOnTop() = settings().readBool ("fxWindowsOnTop", true);
    fxChainHorizontal() = settings().readBool ("fxChainHorizontal", true);

    fxWindowsOnTopChangedHook() = [this] (bool onTop) { settings().write ("fxWindowsOnTop", onTop); };
    fxChainHorizontalChangedHook() = [this] (bool horizontal) { settings().write ("fxChainHorizontal", horizontal); };
    windowKeyHook() = [this] (const juce::KeyPress& key) { return keyPressed (key, nullptr); };
    beforeWatchedPluginCall() = [this] { keepChangesBeforePluginCall(); };
    deviceListSource() = [this] { return listTypeDevices(); };
    // Only marks the list as stale; the scan itself waits until deviceListSource is next called.
    deviceListRefresher() = [this] { deviceListStale = true; };

    // The Output Routers' devices open on the type the mixer runs on.
    CableOut::deviceTypeMaker() = [this] { return CableOut::makeSharedOutputDeviceType (deviceManager.getCurrentAudioDeviceType()); };
    CableOut::deviceAttacher() = CableOut::sharedDeviceAttacher();
    channelNameProvider() = [this] (bool isInput, int channel) { return hardwareChannelName (isInput, channel); };
}

// Undoes the install methods. The hooks are process-wide and many hold this component, so one left
// set would call into a deleted mixer. A hook added to an install method needs its line here too.
void MainComponent::emptyHooks()
{
    learnedKeysProvider() = nullptr;
    learnKeyHook() = nullptr;
    padKeyTextHook() = nullptr;
    padKeyHook() = nullptr;
    midiPortsChangedHook() = nullptr;
    auxNameProvider() = nullptr;
    masterNameProvider() = nullptr;
    portNamesChangedHook() = nullptr;
    sumBusNamesProvider() = nullptr;
    keyCommandNameHook() = nullptr;
    keyCommandTakenHook() = nullptr;
    commandForKeyHook() = nullptr;
    commandNameHook() = nullptr;
    shortcutConflictHook() = nullptr;
    contextMenuKeyHook() = nullptr;
    learnPathNameHook() = nullptr;
    paramLearnHook() = nullptr;
    FaderMidi::menuAtMouseHook() = nullptr;
    stripLearnHooks() = {};
    engine.samplePads.onChange = nullptr;
    undoRedoHook() = nullptr;
    selectionChangedHook() = nullptr;
    fxWindowsOnTopChangedHook() = nullptr;
    fxChainHorizontalChangedHook() = nullptr;
    windowKeyHook() = nullptr;
    beforeWatchedPluginCall() = nullptr;
    deviceListSource() = nullptr;
    deviceListRefresher() = nullptr;
    CableOut::deviceAttacher() = nullptr;
    CableOut::deviceTypeMaker() = nullptr;
    channelNameProvider() = nullptr;

    if (appCapture != nullptr)
        appCapture->onStartFailed = nullptr;
}

//==============================================================================
juce::String MainComponent::padKeyText (int pad) const
{
    if (! isPadIndex (pad))
        return {};

    const int key = engine.samplePads.pads[(size_t) pad].key;
    // A key of 0 means that the pad has none, and gives empty text, as a pad number out of range
    // does.
    return key != 0 ? juce::KeyPress (key).getTextDescription() : juce::String();
}

void MainComponent::assignPadKey (int pad, const juce::String& keyText)
{
    if (! isPadIndex (pad))
        return;

    // Empty text stores 0, which takes the key away. Only the key code is kept: a description with
    // modifiers, such as "ctrl + Q", stores the same code as "Q".
    const int code = keyText.isEmpty() ? 0 : padKeyCodeOf (juce::KeyPress::createFromDescription (keyText).getKeyCode());
    engine.samplePads.setPadKey (pad, code);
}

juce::String MainComponent::auxDefaultName (int n) const
{
    const auto name = stripNameOf (2, n);
    return name.isNotEmpty() ? name : translate ("Aux {1}", juce::String (n));
}

// Channels are numbered from 1 across the devices in setup order. With devices of 2 and 4 inputs,
// input 4 is past the first range (1 to 2) and falls in the second (3 to 6), so the second
// device's name is looked at. A name that isNumberedOwnDeviceName turns down gives empty text, as
// does a channel outside all ranges.
juce::String MainComponent::hardwareChannelName (bool isInput, int channel) const
{
    int first = 1;
    for (const auto& device : currentHardwareSetup.devices)
    {
        const int count = isInput ? device.ins : device.outs;
        if (channel >= first && channel < first + count)
            return isNumberedOwnDeviceName (device.name) ? device.name : juce::String();

        // A negative count moves nothing, so it cannot pull the ranges of later devices back.
        first += juce::jmax (0, count);
    }

    return {};
}

std::vector<OndrelCables::Device> MainComponent::listTypeDevices()
{
    // Reads and clears the flag in one step, so a stale mark costs one scan and later calls get
    // the stored list. Without a current device type the list becomes empty and stays so until it
    // is marked stale again.
    if (std::exchange (deviceListStale, false))
    {
        auto* type = deviceManager.getCurrentDeviceTypeObject();
        listedDevices = type != nullptr ? scanAudioDevices (*type, deviceManager.getCurrentAudioDevice())
                                        : std::vector<OndrelCables::Device>();
    }

    return listedDevices;
}

void MainComponent::saveDisabledMidiPorts()
{
    settings().write ("midiDisabledPorts", disabledMidiPortsText());
}

void MainComponent::savePortNames()
{
    if (auto* file = settingsFile())
    {
        file->setValue ("ioNames", userPortNamesToVar());
        file->setValue ("namesFollowHardware", namesFollowHardware());
        file->saveIfNeeded();
    }

    // Runs even without a settings file: the strips' lists still have to take up the new names.
    queueFullListRebuildOfStrips();
}

juce::String MainComponent::keyUseName (const juce::KeyPress& key)
{
    // A pad's key is named as the pad's below, and is never taken from it.
    const auto command = commandIdForKey (key);
    if (isKeyCommandId (command))
        return translate ("Key Command: {1}", command);

    // Pads are matched only for a key without shift, ctrl or alt. The test for 0 keeps a key
    // without a code from matching pads that have no key, which also hold 0.
    const auto mods = key.getModifiers();
    const int code = padKeyCodeOf (key.getKeyCode());
    if (code != 0 && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        for (const auto& pad : engine.samplePads.pads)
            if (pad.key == code)
                return translate ("Sample Pad key");

    return {};
}

// Gives true only when a command was found and its key cleared. A pad's key gives false and stays,
// because isKeyCommandId turns down ids that start with "pad.".
bool MainComponent::takeKeyFromCommand (const juce::KeyPress& key)
{
    const auto command = commandIdForKey (key);
    if (! isKeyCommandId (command))
        return false;

    setCommandKey (command, {});
    saveKeyCommands();
    return true;
}

// While a learn session is active every key counts as taken; otherwise a learned path or a key
// command has to use it, and a "pad." id does not count as a command.
bool MainComponent::keyBelongsElsewhere (const juce::KeyPress& key)
{
    return learnSessionActive() || ! pathsUsingKey (key).isEmpty() || isKeyCommandId (commandIdForKey (key));
}

//==============================================================================
CpuMeter::Snapshot MainComponent::buildCpuSnapshot()
{
    CpuMeter::Snapshot s;
    s.audioLoad = (float) juce::jlimit (0.0, 1.0, deviceManager.getCpuUsage());
    s.worstBlock = engine.peakLoad.load();
    s.xrCount = engine.overrunCount.load() + engine.lockMissCount.load();
    s.helperCount = juce::jlimit (0, 255, (int) engine.helperCount);
    s.time = juce::Time::getHighResolutionTicks();
    // The worker pool publishes no busy times yet: every helper entry stays 0.
    s.statusText = cpuMeter.statusText;
    if (s.helperCount > 0)
        s.serialText = engine.serialChannelsReport();
    s.blockMs = engine.smoothedBlockUs.load() * 0.001f;
    s.parallelMs = engine.smoothedPoolUs.load() * 0.001f;

    // The period is the time one buffer lasts: 512 samples at 48000 Hz give about 10.7 ms. Without
    // a device, or with a rate of 0, periodMs keeps its initial value and no division by zero
    // takes place.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (device->getCurrentSampleRate() > 0.0)
            s.periodMs = (float) (device->getCurrentBufferSizeSamples() * 1000.0 / device->getCurrentSampleRate());

    return s;
}

void MainComponent::resetCpuCounters()
{
    engine.resetXrFigures();
}

void MainComponent::showAppCaptureMessage (const juce::String& text)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (translate ("Application audio"))
                       .withMessage (text)
                       .withButton ("OK")
                       .withAssociatedComponent (this);
    if (showAlert)
        showAlert (options, nullptr, true);
    else
        showAlertAtPointer (options, nullptr);
}

} // namespace ondrel
