// The mixer as the host of its document: the strips, devices, toolbar values and scene
// widgets that the scene state, the scene box and the undo history work on.

#include "mixer/MainComponent.h"

#include "engine/BeatClock.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/RoutingCandidates.h"
#include "strip/StripCapture.h"
#include "strip/StripSelection.h"
#include "strip/StripSettingsVar.h"

namespace ondrel
{
namespace
{
ChannelStrip* stripOf (HostStrip* strip) noexcept
{
    return reinterpret_cast<ChannelStrip*> (strip);
}

HostStrip* handleOf (ChannelStrip* strip) noexcept
{
    return reinterpret_cast<HostStrip*> (strip);
}

/** The strip's serial number lives with the component, so it dies with it. */
const juce::Identifier serialProperty ("ondrelStripSerial");
std::uint64_t lastStripSerial = 0;
} // namespace

//==============================================================================
// Strips

std::vector<HostStrip*> MainComponent::liveStrips()
{
    std::vector<HostStrip*> list;
    list.reserve ((size_t) strips.size());
    for (auto* strip : strips)
        list.push_back (handleOf (strip));
    return list;
}

bool MainComponent::stripIsLeaving (HostStrip* strip)
{
    return stripOf (strip)->engineChannel.removed.load();
}

int MainComponent::stripType (HostStrip* strip)
{
    return (int) stripOf (strip)->getType();
}

int MainComponent::stripIndex (HostStrip* strip)
{
    return stripOf (strip)->getIndex();
}

std::uint64_t MainComponent::stripSerial (HostStrip* strip)
{
    auto& properties = stripOf (strip)->getProperties();
    if (! properties.contains (serialProperty))
        properties.set (serialProperty, (juce::int64) ++lastStripSerial);

    return (std::uint64_t) (juce::int64) properties[serialProperty];
}

juce::var MainComponent::entryOfStrip (HostStrip* handle)
{
    // Identity, name and settings until the strip's whole document entry is written.
    auto& strip = *stripOf (handle);
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("type", (int) strip.getType());
    entry->setProperty ("index", strip.getIndex());
    entry->setProperty ("name", strip.channelName);
    entry->setProperty ("settings", stripSettingsToVar (captureStripSettings (strip)));
    return juce::var (entry);
}

void MainComponent::loadEntryIntoStrip (HostStrip* handle, const juce::var& entry)
{
    auto& strip = *stripOf (handle);
    if (entry.hasProperty ("name"))
        strip.setChannelName (entry["name"].toString());

    applyStripSettings (strip, stripSettingsFromVar (entry["settings"]));
}

bool MainComponent::entryStripRef (const juce::var& entry, int& type, int& index)
{
    if (! entry.isObject())
        return false;

    type = (int) entry.getProperty ("type", -1);
    index = (int) entry.getProperty ("index", 0);
    return type >= 0 && type <= 4 && index >= 1;
}

juce::var MainComponent::channelGroupsOf (const std::vector<HostStrip*>&)
{
    return juce::Array<juce::var>();
}

void MainComponent::loadChannelGroups (const juce::var&) {}

void MainComponent::deselectAllStrips()
{
    clearStripSelection();
}

void MainComponent::keepStrip (HostStrip* handle)
{
    auto& strip = *stripOf (handle);
    strip.setVisible (true);
    strip.engineChannel.removed.store (false);
    strip.engineChannel.generation.fetch_add (1);
}

HostStrip* MainComponent::makeStrip (int type, int index)
{
    auto& strip = insertStrip (strips.size(), std::make_unique<ChannelStrip> ((ChannelStrip::ChannelType) type, index));
    return handleOf (&strip);
}

void MainComponent::retireStrips (const std::vector<HostStrip*>& list)
{
    juce::Array<ChannelStrip*> leaving;
    for (auto* handle : list)
        leaving.add (stripOf (handle));

    fadeOutThenRemove (leaving, {});
}

void MainComponent::placeStrip (HostStrip* handle, int position)
{
    const int from = strips.indexOf (stripOf (handle));
    if (from >= 0 && from != position)
        strips.move (from, position);
}

void MainComponent::relayoutStrips()
{
    layoutStrips();
}

void MainComponent::refreshRowsAndRouting (HostStrip* handle)
{
    auto& strip = *stripOf (handle);
    strip.suppressAutoScroll = true;
    strip.refreshInsertRowCount();
    strip.refreshSendRowCount();
    strip.suppressAutoScroll = false;
    routingSignature (strip);
}

void MainComponent::deleteAllStripsNow()
{
    draggedStrip = nullptr;
    movingStrips.clear();
    moveStartPositions.clear();
    dropSlot = -1;
    strips.clear (true);
}

void MainComponent::makeDefaultChannels()
{
    buildDefaultChannels();
}

bool MainComponent::pluginStateInline()
{
    return keepPluginStateInline();
}

void MainComponent::setPluginStateInline (bool inlineState)
{
    keepPluginStateInline() = inlineState;
}

void MainComponent::openRoutingBatch()
{
    ++routingBatchDepth();
}

void MainComponent::closeRoutingBatch()
{
    endRoutingBatch();
}

//==============================================================================
// Devices

HardwareSetup MainComponent::runningHardware()
{
    return currentHardwareSetup;
}

HardwareSetup MainComponent::presentHardware (const HardwareSetup& setup, juce::StringArray* missing)
{
    return resolveHardwareSetup (setup, missing);
}

bool MainComponent::openHardware (const HardwareSetup&)
{
    // Opening a set-up of several devices comes with the hardware set-up of the mixer.
    return false;
}

void MainComponent::tellMissingDevices (const juce::StringArray&) {}

void MainComponent::moveStripPorts (const HardwareSetup&, const HardwareSetup&, bool) {}

std::unique_ptr<juce::XmlElement> MainComponent::savedDeviceState()
{
    return deviceManager.createStateXml();
}

double MainComponent::deviceSetupSampleRate()
{
    return deviceManager.getAudioDeviceSetup().sampleRate;
}

int MainComponent::deviceSetupBufferSize()
{
    return deviceManager.getAudioDeviceSetup().bufferSize;
}

void MainComponent::chooseDeviceRateAndBuffer (double sampleRate, int bufferSize)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    if (sampleRate > 0.0)
        setup.sampleRate = sampleRate;
    if (bufferSize > 0)
        setup.bufferSize = bufferSize;

    deviceManager.setAudioDeviceSetup (setup, true);
}

void MainComponent::restoreDeviceState (const juce::XmlElement& state)
{
    // A mixer built without its device does not open one for a scene either.
    if (! options.openAudioDevice)
        return;

    deviceManager.initialise (512, 512, &state, true, {});
    audioDeviceChanged();
}

//==============================================================================
// The mixer's own values

juce::String MainComponent::portNamesText()
{
    return userPortNamesToVar();
}

void MainComponent::loadPortNames (const juce::String& text)
{
    userPortNamesFromVar (text);
    if (auto& hook = portNamesChangedHook())
        hook();
}

double MainComponent::manualTempo()
{
    return mixerTempoBpm;
}

void MainComponent::setManualTempo (double bpm)
{
    setTempo (bpm, false);
}

bool MainComponent::duckingOn()
{
    return beatClock::duckingEnabled().load();
}

void MainComponent::setDuckingOn (bool on)
{
    beatClock::duckingEnabled().store (on);
    updateDuckingButton();
}

int MainComponent::transposeKey()
{
    return currentKey;
}

void MainComponent::setTransposeKey (int key)
{
    currentKey = juce::jlimit (-12, 12, key);
    linkedTransposers.clear();   // the next sync sets every linked transposer to the key
    updateKeyDisplay();
}

juce::var MainComponent::padBankRecord()
{
    return engine.samplePads.toVar();
}

void MainComponent::loadPadBank (const juce::var& record)
{
    engine.samplePads.fromVar (record);
    padBankDirty = true;
}

void MainComponent::resetPadBank()
{
    engine.samplePads.reset();
    padBankDirty = true;
}

//==============================================================================
// Window and toolbar

void MainComponent::repaintMixer()
{
    repaint();
}

void MainComponent::showDocumentTitle()
{
    updateWindowTitle();
}

juce::ComboBox& MainComponent::sceneComboBox()
{
    return sceneBox;
}

juce::Button& MainComponent::previousSceneButton()
{
    return scenePrevButton;
}

juce::Button& MainComponent::nextSceneButton()
{
    return sceneNextButton;
}

juce::Button& MainComponent::undoToolbarButton()
{
    return undoButton;
}

juce::Button& MainComponent::redoToolbarButton()
{
    return redoButton;
}

std::int64_t MainComponent::lastMousePressMillis()
{
    return juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime().toMilliseconds();
}

void MainComponent::documentOpened (const juce::File& file)
{
    currentFile = file;
    recentFiles.addFile (file);
}

} // namespace ondrel
