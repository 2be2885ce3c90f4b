/*
 * Builds mixers that a test can control and puts shared state back after them. The quiet options
 * shut out MIDI inputs and application capture; the factory methods then add a fake device type,
 * leave the device closed, or take the caller's clock and stop the timer. The tone helpers capture
 * a strip's settings, change a few and apply them again, so the rest stays as it was. Much state
 * is process-wide, so a mixer must be destroyed before resetProcessState() runs.
 */
#include "MixerTestRig.h"

#include "core/AppFolders.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/DeviceNameChunks.h"
#include "hardware/JackDevice.h"
#include "mixer/commands/CommandCatalogue.h"
#include "mixer/learn/LearnedMaps.h"
#include "strip/StripCapture.h"
#include "plugins/PluginHost.h"
#include "mixer/commands/StripCommandServices.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/state/ChannelGroups.h"
#include "ui/MouseWheel.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

namespace ondrel::test
{

// Stores the callback, lets it prepare, then runs the first blocks on the calling thread before
// start() returns. A callback that needs setup finished after start() is caught by this. With a
// null callback no block runs.
void EagerAudioDevice::start (juce::AudioIODeviceCallback* cb)
{
    callback = cb;
    if (callback != nullptr)
        callback->audioDeviceAboutToStart (this);
    runBlocks (blocksAtStart);
}

// Clears the pointer before the notification, so isPlaying() is already false inside
// audioDeviceStopped() and a second stop() notifies nobody.
void EagerAudioDevice::stop()
{
    if (auto* cb = std::exchange (callback, nullptr))
        cb->audioDeviceStopped();
}

void EagerAudioDevice::runBlocks (int n)
{
    // Looks at the callback before each block, because a block may itself lead to stop(); the
    // remaining blocks are then dropped.
    for (int i = 0; i < n && callback != nullptr; ++i)
    {
        inputs.clear();
        callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2, outputs.getArrayOfWritePointers(),
                                                    2, 256, {});
        ++blocks;
    }
}

juce::AudioIODevice* EagerAudioDeviceType::createDevice (const juce::String&, const juce::String&)
{
    // The caller owns the device, as JUCE expects of createDevice. The pointer kept for
    // lastCreated() is borrowed and good only while that device lives.
    created = new EagerAudioDevice (blocksAtStart);
    return created;
}

//==============================================================================
void MixerTest::TearDown()
{
    resetProcessState();
}

// A failed ASSERT leaves only this function, so the calling test goes on after a failed save
// unless it checks for the failure.
void MixerTest::writeSettings (const std::map<juce::String, juce::String>& values)
{
    auto file = openSettingsFile();
    for (const auto& [key, value] : values)
        file->setValue (key, value);
    dataFolders().settingsFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (file->save());
}

std::unique_ptr<juce::PropertiesFile> MixerTest::storedSettings()
{
    return openSettingsFile();
}

namespace
{
/** No MIDI inputs at all, so that no test asks the machine's MIDI system. */
class NoMidiInputs final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> availableInputs() override { return {}; }
    std::unique_ptr<OpenMidiInput> open (const juce::String&, juce::MidiInputCallback&) override { return nullptr; }
};

// Options carry its plain address, so it has to outlive the mixers. It holds no state, so tests
// can share it.
NoMidiInputs noMidiInputs;

/** No application plays, so that no test sees what the machine's sound server plays. */
class NoApplications final : public appcap::AppCaptureBackend
{
public:
    appcap::AudioAppList listAudioApplications() override { return {}; }

    std::unique_ptr<Capture> openAppCapture (const std::vector<std::uint32_t>&, appcap::DeliverFunction, void*, double&,
                                             juce::String& error) override
    {
        error = appcap::noProcessText;
        return nullptr;
    }
};
} // namespace

MainComponent::Options MixerTest::testOptions()
{
    return quietMixerOptions();
}

MainComponent::Options quietMixerOptions()
{
    MainComponent::Options options;
    options.midiPorts = &noMidiInputs;
    options.automaticUpdateCheck = false;
    options.appCaptureBackend = std::make_shared<NoApplications>();
    options.watchDeviceStart = false;   // the fake devices run blocks only when a test says
    return options;
}

MainComponent::Options jackOnlyMixerOptions()
{
    auto options = quietMixerOptions();
    options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (ondrel::makeJackDeviceType());
    };
    // On again, because a JACK server drives its clients by itself, unlike the fake devices that
    // wait for a test's call.
    options.watchDeviceStart = true;
    return options;
}

ChannelStrip& audioStripOf (MainComponent& mixer, int index)
{
    for (auto* s : mixer.strips)
        if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == index)
            return *s;

    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // first strip serves as a valid reference. The mixer must hold at least one strip.
    ADD_FAILURE() << "no Audio strip " << index;
    return *mixer.strips.getFirst();
}

void toneIntoItsOutput (ChannelStrip& strip)
{
    auto settings = captureStripSettings (strip);
    settings.insertId[0] = testToneId;
    settings.insertNp[0] = 6;
    settings.insertParams[0] = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };
    settings.fader = 0.0;
    applyStripSettings (strip, settings);
}

// Leaves the fader as the strip has it, unlike toneIntoItsOutput.
void toneIntoRouter (ChannelStrip& strip, double hz, const juce::String& device, bool sendOnly)
{
    auto settings = captureStripSettings (strip);
    settings.insertId[0] = testToneId;
    settings.insertNp[0] = 6;
    settings.insertParams[0] = { 0.0, hz, -12.0, 0.0, 0.0, 10.0 };
    settings.insertId[1] = outputRouterId;
    settings.insertNp[1] = 3;
    settings.insertParams[1] = { 0.0, sendOnly ? 1.0 : 0.0, 0.0 };
    // Appends 32 values after the three parameters: places 3 to 18 carry the device name in 16
    // chunks, 19 to 34 are 0. The list ends with 35 entries while insertNp stays 3.
    for (int k = 0; k < 32; ++k)
        settings.insertParams[1].push_back (k < 16 ? nameChunkValue (device, k) : 0.0);
    applyStripSettings (strip, settings);
}

std::unique_ptr<MainComponent> MixerTest::makeMixer (FakeAudioIODevice::Setup setup)
{
    auto options = testOptions();
    // Captures setup by copy, since the lambda travels with the options into the mixer and the
    // parameter ends with this call.
    options.addDeviceTypes = [setup] (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (std::make_unique<FakeAudioIODeviceType> (setup));
    };
    return std::make_unique<MainComponent> (options);
}

std::unique_ptr<MainComponent> MixerTest::makeMixerWithoutDevice()
{
    auto options = testOptions();
    options.openAudioDevice = false;
    return std::make_unique<MainComponent> (options);
}

std::unique_ptr<MainComponent> MixerTest::showMixerWithoutDevice (juce::Rectangle<int> bounds)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->setBounds (bounds);
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->setVisible (true);
    return mixer;
}

std::unique_ptr<MainComponent> MixerTest::makeStoppedMixer (Clock& clock)
{
    auto options = testOptions();
    options.openAudioDevice = false;
    // Only the address is passed on, so the caller's clock must outlive the mixer.
    options.clock = &clock;
    auto mixer = std::make_unique<MainComponent> (options);
    mixer->stopTimer();
    return mixer;
}

void MixerWindowTest::SetUp()
{
    MixerTest::SetUp();
    mixer = makeMixerWithoutDevice();
    mixer->stopTimer();
    mixer->setSize (1400, 800);
}

void MixerWindowTest::TearDown()
{
    // The mixer goes first: its destructor saves learned maps that still wait, and the reset in
    // the base class would clear them.
    mixer.reset();
    MixerTest::TearDown();
}

ChannelStrip& MixerWindowTest::stripOf (ChannelStrip::ChannelType type, int index)
{
    for (auto* s : mixer->strips)
        if (s->getType() == type && s->getIndex() == index)
            return *s;

    ADD_FAILURE() << "no strip " << (int) type << ":" << index;
    return *mixer->strips.getFirst();
}

// A process-wide value that a test can change has to be put back here, or it carries over into the
// next test of the run. Accessors such as peakHoldSeconds() return references, so assigning to the
// call sets the shared value.
void MixerTest::resetProcessState()
{
    beatClock::resetToDefaults();
    setDefaultStripWidth (100);
    defaultMasterOutput() = 10;
    userPortNames().clear();
    deviceInputChannelNames().clear();
    deviceOutputChannelNames().clear();
    namesFollowHardware() = true;
    learnedKeys().clear();
    learnedMidiSlots().clear();
    learnMapsDirty() = false;
    disabledMidiPorts().clear();
    appNameMap().clear();
    uiLanguage = 0;
    helpBalloonsEnabled() = true;
    peakHoldSeconds() = 0;
    fxWindowsOnTop() = true;
    fxChainHorizontal() = true;
    firstRunDocument() = juce::File();
    deviceListSource() = nullptr;
    setReverseWheelEnabled (false);
    resetWheelDirectionHint();
    applyMenuStyle (2);
    KeyCommands::keyOverrides().clear();
    stripCommandServices() = {};
    channelClipboard() = {};
    channelGroups().clear();

    // The process-wide plug-in host read its files from this test's home.
    PluginHost::instance().unload();
}

} // namespace ondrel::test
