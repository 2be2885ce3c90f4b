// The mixer as the host of its document: the strips, devices, toolbar values and scene
// widgets that the scene state, the scene box and the undo history work on.

#include "mixer/HostStripHandles.h"
#include "mixer/MainComponent.h"

#include "engine/BeatClock.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "project/SceneState.h"
#include "strip/state/ChannelGroups.h"
#include "strip/state/ChannelPresets.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripCapture.h"
#include "strip/StripPicture.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripSettingsVar.h"
#include "strip/StripSelection.h"

namespace ondrel
{
namespace
{
/** The strip's serial number lives with the component, so it dies with it. */
const juce::Identifier serialProperty ("ondrelStripSerial");
std::uint64_t lastStripSerial = 0;

/** So does what the strip's last entry with plug-in states as pool handles (the form
    that undo captures again and again) was written from. */
const juce::Identifier keptEntryProperty ("ondrelKeptEntry");

struct KeptEntry final : juce::ReferenceCountedObject
{
    StripSettings settings;
    juce::var storedSettings, entry;
};

juce::Array<juce::Component*> componentsOf (const juce::OwnedArray<ChannelStrip>& strips)
{
    juce::Array<juce::Component*> list;
    for (auto* strip : strips)
        list.add (strip);
    return list;
}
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
    auto& strip = *stripOf (handle);

    if (keepPluginStateInline())
        return writeStripEntry (strip);

    auto& properties = strip.getProperties();
    auto* kept = dynamic_cast<KeptEntry*> (properties[keptEntryProperty].getObject());
    if (kept == nullptr)
    {
        kept = new KeptEntry();
        properties.set (keptEntryProperty, juce::var (kept));
    }

    // Settings that stay the same bit for bit keep their stored form, and a strip that
    // stays as it is gives the entry of its last capture again, so that states captured
    // meanwhile share it and their comparisons pass over it at once.
    auto settings = captureStripSettings (strip);
    if (kept->storedSettings.isVoid() || ! settings.isIdenticalTo (kept->settings))
    {
        kept->storedSettings = stripSettingsToVar (settings);
        kept->settings = std::move (settings);
    }

    auto entry = writeStripEntry (strip, kept->storedSettings);
    if (! kept->entry.isVoid() && sameSceneStateText (kept->entry, entry))
        return kept->entry;

    kept->entry = entry;
    return entry;
}

void MainComponent::loadEntryIntoStrip (HostStrip* strip, const juce::var& entry)
{
    readStripEntry (*stripOf (strip), entry);
}

bool MainComponent::entryStripRef (const juce::var& entry, int& type, int& index)
{
    return readStripRef (entry, type, index);
}

juce::var MainComponent::channelGroupsOf (const std::vector<HostStrip*>& list)
{
    juce::Array<ChannelStrip*> used;
    for (auto* handle : list)
        used.add (stripOf (handle));
    return writeChannelGroups (used);
}

void MainComponent::loadChannelGroups (const juce::var& groups)
{
    readChannelGroups (groups);
}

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
    // The apply may load plug-in states: the changes before it are kept first.
    if (routingBatchDepth() == 0)
        keepChangesBeforePluginCall();

    ++routingBatchDepth();
    beginKeepingUnchangedLists();
    beginKeepingPresetListings();

    // Every strip may change: the window shows them as they were until the pacer lets
    // them be drawn anew, a few in each frame.
    holdStripPictures (componentsOf (strips));
}

void MainComponent::closeRoutingBatch()
{
    endKeepingPresetListings();
    endRoutingBatch();
    endKeepingUnchangedLists();
    releaseStripPicturesPaced (componentsOf (strips));

    // The apply held the window: the rebuilds and the pictures' releases wait a whole
    // tick, so that the frame after it is drawn before they begin.
    if (auto* queue = ListRebuildQueue::existing())
        queue->waitWholeInterval();
    if (auto* pacer = StripPicturePacer::existing())
        pacer->waitWholeInterval();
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

bool MainComponent::openHardware (const HardwareSetup& setup)
{
    return openHardwareDevices (setup);
}

void MainComponent::tellMissingDevices (const juce::StringArray& names)
{
    reportMissingDevices (names);
}

void MainComponent::moveStripPorts (const HardwareSetup& from, const HardwareSetup& to, bool names)
{
    remapStripPorts (from, to, names);
}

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

std::int64_t MainComponent::lastUserInputMillis()
{
    return std::max<std::int64_t> (juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime().toMilliseconds(),
                     userInputWatch.lastInputMillis());
}

} // namespace ondrel
