/*
 * Checks how the mixer keeps its strips' ports right when the audio hardware changes. The first
 * tests call the remap functions alone, on set-ups written out by hand; the others run a whole
 * mixer on made-up devices. There a list of device specs feeds two places: the device type that
 * opens devices, and the device list that the mixer consults. Tests can change the second alone,
 * as if a device had been unplugged. A set-up numbers its channels through its devices in order,
 * so moving a device changes the ids of its ports. Most results are read back from strips, stored
 * settings and recorded alerts.
 */
#include "MixerTestRig.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/HardwareSetup.h"
#include "mixer/HardwareRemap.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

//==============================================================================
/** One device of the rig: its channels, buffer sizes and latency, and whether it opens. */
struct RigDeviceSpec
{
    // Also the key by which the device type finds the spec, so names within one rig should differ.
    juce::String name;
    int ins = 2;
    int outs = 2;
    juce::Array<int> bufferSizes { 256, 512 };
    int defaultBuffer = 256;
    int inputLatency = 0;
    int outputLatency = 0;
    juce::String openError;
    int rejectedBuffer = 0;   ///< a buffer size the device will not open with
};

// Numbers start at 1: "A In" with 2 gives "A In 1" and "A In 2". A count of 0 gives an empty list.
juce::StringArray channelNames (const juce::String& prefix, int n)
{
    juce::StringArray names;
    for (int i = 1; i <= n; ++i)
        names.add (prefix + " " + juce::String (i));
    return names;
}

// A device that opens, starts and stops as its spec says but never calls back with audio, so a
// test sees only the state around the stream.
class RigDevice final : public juce::AudioIODevice
{
public:
    // The base class is built before the member, so the name is read before the spec is moved
    // from.
    explicit RigDevice (RigDeviceSpec specIn) : juce::AudioIODevice (specIn.name, "Rig"), spec (std::move (specIn)) {}

    juce::StringArray getOutputChannelNames() override { return channelNames (spec.name + " Out", spec.outs); }
    juce::StringArray getInputChannelNames() override { return channelNames (spec.name + " In", spec.ins); }
    // The one rate on offer; the round-trip times expected further down are worked out with it.
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.defaultBuffer; }
    // Returns an error text, or an empty string on success. The channel masks and the rate are
    // ignored. A refusal leaves the buffer size and the open flag as they were.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int bufferSize) override
    {
        if (spec.openError.isNotEmpty())
            return spec.openError;
        if (bufferSize == spec.rejectedBuffer)
            return "Unsupported buffer size";
        buffer = bufferSize;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        callback = cb;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    // The callback is cleared before it is told, so isPlaying() already answers false during the
    // call and a second stop() tells nobody.
    void stop() override
    {
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // One bit for each channel from bit 0: 4 outputs give 16 - 1 = 15. The 64-bit shift limits a
    // rig device to fewer than 63 channels; the far larger counts in the remap tests are only
    // numbers in a set-up.
    juce::BigInteger getActiveOutputChannels() const override { return (juce::int64 (1) << spec.outs) - 1; }
    juce::BigInteger getActiveInputChannels() const override { return (juce::int64 (1) << spec.ins) - 1; }
    int getOutputLatencyInSamples() override { return spec.outputLatency; }
    int getInputLatencyInSamples() override { return spec.inputLatency; }

private:
    RigDeviceSpec spec;
    bool opened = false;
    int buffer = 256;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type offering the rig's devices under their names. */
class RigDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit RigDeviceType (std::vector<RigDeviceSpec> specsIn) : juce::AudioIODeviceType ("Rig"), specs (std::move (specsIn)) {}

    void scanForDevices() override {}
    // The same names for inputs and outputs, in the order of the specs.
    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;
        for (const auto& spec : specs)
            names.add (spec.name);
        return names;
    }
    // The first spec is the default for both directions, which is why a new rig mixer starts on
    // it.
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // -1 stands for no device, and indexOf() gives the same for a name that isn't in the rig.
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    // One name covers both directions, so a test that picks a device sets the input and output
    // names alike.
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The output name wins when both are given; the input name counts only when there is no
        // output name.
        const auto& wanted = outputName.isNotEmpty() ? outputName : inputName;
        // Each call makes a new device with its own copy of the spec, owned by the caller. An
        // unknown name falls through to null.
        for (const auto& spec : specs)
            if (spec.name == wanted)
                return new RigDevice (spec);
        return nullptr;
    }

private:
    std::vector<RigDeviceSpec> specs;
};

// The spec as an entry of the mixer's device list. Its channel names are built just as RigDevice
// builds them, so both sources agree; the label is left unset.
OndrelCables::Device listedFrom (const RigDeviceSpec& spec)
{
    OndrelCables::Device d;
    d.name = spec.name;
    d.inputs = spec.ins;
    d.outputs = spec.outs;
    d.inputChannelNames = channelNames (spec.name + " In", spec.ins);
    d.outputChannelNames = channelNames (spec.name + " Out", spec.outs);
    return d;
}

// The first device becomes the master, and an empty list leaves the master's name empty. The order
// given is the order in which channels are numbered.
HardwareSetup setupOf (std::vector<HardwareSetup::Device> devices)
{
    HardwareSetup s;
    s.devices = std::move (devices);
    s.master = s.devices.empty() ? juce::String() : s.devices.front().name;
    return s;
}

//==============================================================================
/** A mixer on the rig's devices (the first one opened), its device list the rig's
    listed devices, and its alerts recorded. */
class MixerHardwareSetupTest : public MixerTest
{
protected:
    void TearDown() override
    {
        // The mixer goes first, while the shared channel counts are still those it worked with.
        // The counts outlive a test, and both stripWith() and updateDeviceStatus() change them, so
        // they are set back to 8.
        mixer.reset();
        hardwareInputChannels() = 8;
        hardwareOutputChannels() = 8;
        MixerTest::TearDown();
    }

    void makeRigMixer (std::vector<RigDeviceSpec> specs)
    {
        rig = specs;
        auto options = testOptions();
        // The specs are captured by value, since the options keep this function beyond the call
        // that made it.
        options.addDeviceTypes = [specs] (juce::AudioDeviceManager& manager)
        { manager.addAudioDeviceType (std::make_unique<RigDeviceType> (specs)); };
        mixer = std::make_unique<MainComponent> (options);
        // With the timer stopped, its periodic work can't step in between a test's own calls.
        mixer->stopTimer();
        // Alerts are kept as title and message instead of being shown, so a test can count them
        // and read their text.
        mixer->showDeviceAlert = [this] (const juce::MessageBoxOptions& o) { alerts.push_back ({ o.getTitle(), o.getMessage() }); };
        listDevices (specs);
    }

    /** The device list the mixer sees from now on. */
    void listDevices (std::vector<RigDeviceSpec> specs)
    {
        // Only the list changes here. The device type keeps the specs it was made with, so a
        // device left out of the list could still be opened by name.
        deviceListSource() = [specs]
        {
            std::vector<OndrelCables::Device> listed;
            for (const auto& spec : specs)
                listed.push_back (listedFrom (spec));
            return listed;
        };
    }

    juce::String openDeviceName() const
    {
        auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    /** An Audio strip with these ports (outputs on the hardware lists of 16 channels). */
    ChannelStrip& stripWith (int input, int output, std::array<int, 4> sends, std::array<int, 7> extras = {})
    {
        // Set before the candidates are built, so that ports up to channel 16 are there to be
        // selected, whatever the open device has.
        hardwareInputChannels() = 16;
        hardwareOutputChannels() = 16;
        auto* strip = mixer->addChannel (ChannelStrip::ChannelType::audio);
        buildRoutingCandidates (*strip, input, output, false);
        rebuildSendBoxes (*strip, &sends, false);
        // Written straight into the strip after its boxes are built. Entries that the caller
        // leaves out are 0, which means empty.
        std::copy (extras.begin(), extras.end(), strip->outputExtra.begin());
        return *strip;
    }

    std::vector<RigDeviceSpec> rig;
    std::unique_ptr<MainComponent> mixer;
    // In the order they were raised.
    std::vector<std::pair<juce::String, juce::String>> alerts;
};

RigDeviceSpec device (const char* name, int ins, int outs)
{
    RigDeviceSpec spec;
    spec.name = name;
    spec.ins = ins;
    spec.outs = outs;
    return spec;
}

//==============================================================================
TEST (HardwareRemap, PortIdsMoveWithTheirChannels)
{
    // A with 2 outputs and B with 4, then B first; a device C in front shifts A by one.
    const auto oldSetup = setupOf ({ { "A", 2, 2 }, { "B", 4, 4 } });
    const auto swapped = setupOf ({ { "B", 4, 4 }, { "A", 2, 2 } });
    const auto shifted = setupOf ({ { "C", 1, 1 }, { "A", 2, 2 } });

    // The four remap functions share one signature, so a table can name the function to call, the
    // new set-up, the old id and the id expected.
    struct Case
    {
        const char* what;
        int (*remap) (const HardwareSetup&, const HardwareSetup&, int);
        const HardwareSetup& to;
        int id, expected;
    };

    // Under the old set-up A has outputs 1-2 and B 3-6. With B first, output 3 becomes output 1
    // (id 6), and A's pair 1 lands on channels 5-6, pair 3 (id 12). With C in front, A's pair
    // lands on 2-3. A pair must start on an odd channel, so an output falls back to mono 2 (id 7),
    // while a send, which has no mono form, becomes none. None is 26 for outputs, 17 for inputs, 1
    // for sends and 0 for extra outputs.
    const Case cases[] = {
        { "output 3 -> output 1", remapOutputIdAfterDeviceChange, swapped, destinationIdForOutputChannel (3), 6 },
        { "pair 1 -> pair 3", remapOutputIdAfterDeviceChange, swapped, destinationIdForOutputPair (1), 12 },
        { "pair 2 -> pair 1", remapOutputIdAfterDeviceChange, swapped, destinationIdForOutputPair (2), 10 },
        { "pair on 2-3 -> mono 2", remapOutputIdAfterDeviceChange, shifted, destinationIdForOutputPair (1), 7 },
        { "lost output -> None", remapOutputIdAfterDeviceChange, shifted, destinationIdForOutputChannel (3), 26 },
        { "Master stays", remapOutputIdAfterDeviceChange, shifted, 1, 1 },
        { "bus stays", remapOutputIdAfterDeviceChange, shifted, destinationIdForBus (3), destinationIdForBus (3) },
        { "output 1 -> output 5 (3005)", remapOutputIdAfterDeviceChange, swapped, destinationIdForOutputChannel (1), 3005 },
        { "send to pair 2 -> pair 1", remapSendIdAfterDeviceChange, swapped, 11, 10 },
        { "send to pair 1 -> pair 3 (8003)", remapSendIdAfterDeviceChange, swapped, 10, 8003 },
        { "send to a shifted pair -> none", remapSendIdAfterDeviceChange, shifted, 10, 1 },
        { "send 0 -> none", remapSendIdAfterDeviceChange, shifted, 0, 1 },
        { "send to a bus stays", remapSendIdAfterDeviceChange, shifted, sendIdForBus (2), sendIdForBus (2) },
        { "extra None -> empty", remapExtraOutputAfterDeviceChange, shifted, 26, 0 },
        { "extra lost -> empty", remapExtraOutputAfterDeviceChange, shifted, destinationIdForOutputPair (2), 0 },
        { "extra pair -> pair", remapExtraOutputAfterDeviceChange, swapped, destinationIdForOutputPair (2), 10 },
        { "extra empty stays", remapExtraOutputAfterDeviceChange, swapped, 0, 0 },
        { "input 3 -> input 1", remapInputIdAfterDeviceChange, swapped, 3, 1 },
        { "input pair 2 -> pair 1", remapInputIdAfterDeviceChange, swapped, sourceIdForInputPair (2), sourceIdForInputPair (1) },
        { "input pair on 2-3 -> mono 2", remapInputIdAfterDeviceChange, shifted, sourceIdForInputPair (1), 2 },
        { "lost input -> None", remapInputIdAfterDeviceChange, shifted, 4, 17 },
        { "bus input stays", remapInputIdAfterDeviceChange, shifted, sourceIdForBus (1), sourceIdForBus (1) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.remap (oldSetup, c.to, c.id), c.expected) << c.what;
}

TEST (HardwareRemap, TwoDevicesSwappedMoveEveryKindOfPort)
{
    // A (2 in, 2 out) then B (4 in, 4 out), after the change B then A.
    const auto oldSetup = setupOf ({ { "A", 2, 2 }, { "B", 4, 4 } });
    const auto newSetup = setupOf ({ { "B", 4, 4 }, { "A", 2, 2 } });

    // A's first input now follows B's four, so 1 becomes 5, while B's first goes from 3 to 1.
    // Pairs move alike: pair 1 lands on channels 5-6, pair 3 (id 11), and pair 2 on 1-2, pair 1
    // (id 9).
    EXPECT_EQ (remapInputIdAfterDeviceChange (oldSetup, newSetup, 1), 5);
    EXPECT_EQ (remapInputIdAfterDeviceChange (oldSetup, newSetup, 3), 1);
    EXPECT_EQ (remapInputIdAfterDeviceChange (oldSetup, newSetup, sourceIdForInputPair (1)), 11);
    EXPECT_EQ (remapInputIdAfterDeviceChange (oldSetup, newSetup, sourceIdForInputPair (2)), 9);
    // Id 6 is output 1, so 8 is output 3, B's first, which becomes output 1. Output 1 moves to 5,
    // which lies in another id range: 3005.
    EXPECT_EQ (remapOutputIdAfterDeviceChange (oldSetup, newSetup, 8), 6);
    EXPECT_EQ (remapOutputIdAfterDeviceChange (oldSetup, newSetup, 6), 3005);

    // The number in a key moves as the port does: pair 1 to pair 3, mono 3 to mono 1. A bus has no
    // hardware channel, so its key stays.
    const auto names = remapIoNamesAfterDeviceChange ({ { "ip:1", "Mic pair" }, { "im:3", "Guitar" }, { "b:2", "Music" } },
                                                      oldSetup, newSetup);
    EXPECT_EQ (names, (std::map<juce::String, juce::String> { { "ip:3", "Mic pair" }, { "im:1", "Guitar" }, { "b:2", "Music" } }));
}

TEST (HardwareRemap, APortLandingBeyond999BecomesNone)
{
    // A device of 1000 channels put in front of B moves B's first channel to 1001 and
    // its first pair to channels 1001 and 1002 (pair 501); B behind 1998 channels puts
    // its first pair at 1000.
    const auto oldSetup = setupOf ({ { "B", 4, 4 } });
    // B's first channel follows 999 others and lands on 1000, one past the last number that has an
    // id.
    const auto toChannel1000 = setupOf ({ { "A", 999, 999 }, { "B", 4, 4 } });
    const auto toPair1000 = setupOf ({ { "A", 1998, 1998 }, { "B", 4, 4 } });

    struct Case
    {
        const char* what;
        int (*remap) (const HardwareSetup&, const HardwareSetup&, int);
        // Some cases bind this to a set-up made in place. Brace-initialising the aggregate keeps
        // such a temporary alive as long as the array.
        const HardwareSetup& to;
        int id, expected;
    };

    // The last numbers that fit are tested beside the first that don't. Behind 998 inputs B starts
    // on channel 999, id 1999; behind 1996 outputs its first pair is channels 1997-1998, pair 999,
    // id 4999. The input pair on 1000-1001 starts on an even channel, so it would fall back to
    // mono 1000, which has no id either.
    const Case cases[] = {
        { "input on channel 1000", remapInputIdAfterDeviceChange, toChannel1000, 1, 17 },
        { "input channel 999 still named", remapInputIdAfterDeviceChange, setupOf ({ { "A", 998, 0 }, { "B", 4, 4 } }), 1, 1999 },
        { "input pair on 1000-1001 -> mono 1000", remapInputIdAfterDeviceChange, toChannel1000, sourceIdForInputPair (1), 17 },
        { "input pair 1000", remapInputIdAfterDeviceChange, toPair1000, sourceIdForInputPair (1), 17 },
        { "output on channel 1000", remapOutputIdAfterDeviceChange, toChannel1000, destinationIdForOutputChannel (1), 26 },
        { "output pair 1000", remapOutputIdAfterDeviceChange, toPair1000, destinationIdForOutputPair (1), 26 },
        { "output pair 999 still named", remapOutputIdAfterDeviceChange, setupOf ({ { "A", 0, 1996 }, { "B", 4, 4 } }),
          destinationIdForOutputPair (1), 4999 },
        { "extra output pair 1000", remapExtraOutputAfterDeviceChange, toPair1000, destinationIdForOutputPair (1), 0 },
        { "send to pair 1000", remapSendIdAfterDeviceChange, toPair1000, sendIdForOutputPair (1), 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.remap (oldSetup, c.to, c.id), c.expected) << c.what;
}

TEST_F (MixerHardwareSetupTest, TheSetUpFollowsTheOpenDevice)
{
    makeRigMixer ({ device ("A", 2, 4), device ("B", 6, 8) });
    ASSERT_EQ (openDeviceName(), "A");

    // Emptied so that the set-up compared next can only have come from this call.
    mixer->currentHardwareSetup = {};
    mixer->audioDeviceChanged();
    EXPECT_EQ (mixer->currentHardwareSetup, setupOf ({ { "A", 2, 4 } }));
    EXPECT_EQ (deviceOutputChannelNames(), (juce::StringArray { "A Out 1", "A Out 2", "A Out 3", "A Out 4" }));

    // The same device keeps its place and takes the counts it reports now.
    mixer->currentHardwareSetup.devices[0].outs = 1;
    mixer->audioDeviceChanged();
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].outs, 4);

    // Another device chosen in the device manager becomes the whole set-up.
    auto setup = mixer->audioDeviceManager().getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "B";
    // An empty text means that the device was opened.
    ASSERT_EQ (mixer->audioDeviceManager().setAudioDeviceSetup (setup, true), "");
    // The device manager sends its change message asynchronously and no message loop runs here, so
    // the handler is called directly.
    mixer->audioDeviceChanged();
    EXPECT_EQ (mixer->currentHardwareSetup, setupOf ({ { "B", 6, 8 } }));
    EXPECT_EQ (deviceInputChannelNames().size(), 6);
}

TEST_F (MixerHardwareSetupTest, ChannelNamesComeFromTheListedDevicesAndTellOnlyChanges)
{
    makeRigMixer ({ device ("A", 2, 2) });
    int told = 0;
    // The hook is shared by the program and refers to a local variable, so it has to be cleared
    // before the test returns.
    portNamesChangedHook() = [&told] { ++told; };

    // Two devices in the set-up: the names follow the set-up's counts, an unlisted
    // device and missing names give empty texts.
    listDevices ({ device ("A", 2, 1) });
    // The set-up counts 1 input and 2 outputs for A where the list has 2 and 1: the second input
    // name is dropped and the second output name is empty. The last empty text on each side is the
    // channel of the unlisted device.
    mixer->currentHardwareSetup = setupOf ({ { "A", 1, 2 }, { "Gone", 1, 1 } });
    mixer->refreshHardwarePortNames();
    EXPECT_EQ (deviceInputChannelNames(), (juce::StringArray { "A In 1", "" }));
    EXPECT_EQ (deviceOutputChannelNames(), (juce::StringArray { "A Out 1", "", "" }));
    EXPECT_EQ (told, 1);

    // The names come out the same this time, so the hook stays silent.
    mixer->refreshHardwarePortNames();
    EXPECT_EQ (told, 1);
    portNamesChangedHook() = nullptr;
}

TEST_F (MixerHardwareSetupTest, StripPortsMoveToTheNewLayout)
{
    makeRigMixer ({ device ("A", 2, 2), device ("B", 4, 4) });
    const auto oldSetup = setupOf ({ { "A", 2, 2 }, { "B", 4, 4 } });
    const auto newSetup = setupOf ({ { "B", 4, 4 }, { "A", 2, 2 } });

    // Both main ports lie on B's first channel, the first send and first extra on B's first pair.
    // The None among the extras and the two bus ids are there to show what happens to ids without
    // a hardware channel.
    auto& first = stripWith (3, destinationIdForOutputChannel (3), { 11, 1, sendIdForBus (2), 1 },
                             { destinationIdForOutputPair (2), 26, destinationIdForBus (4) });
    auto& second = stripWith (sourceIdForInputPair (2), destinationIdForOutputPair (1), { 1, 1, 1, 1 });
    auto& third = stripWith (1, destinationIdForOutputPair (2), { 1, 1, 1, 1 });
    auto& toMaster = stripWith (1, 1, { 1, 1, 1, 1 });
    // The Master strip gets a name of its own, so the picker text checked later can't be a
    // default.
    for (auto* strip : mixer->strips)
        if (strip->getType() == ChannelStrip::ChannelType::master)
            strip->setChannelName ("Main Out");

    userPortNames() = { { "op:1", "Phones" }, { "b:2", "Music" } };
    int told = 0;
    portNamesChangedHook() = [&told] { ++told; };

    mixer->remapStripPorts (oldSetup, newSetup, true);
    // Back at 0, so every routing batch begun during the remap was also ended.
    EXPECT_EQ (routingBatchDepth(), 0);

    EXPECT_EQ (first.inputBox.getSelectedId(), 1);
    EXPECT_EQ (first.outputBox.getSelectedId(), 6);
    const auto captured = captureStripSettings (first);
    // Pair 2 was B's first pair and is now pair 1: id 11 becomes 10.
    EXPECT_EQ (captured.sendId[0], 10);
    EXPECT_EQ (captured.sendId[2], sendIdForBus (2));
    // The emptied None entry is compacted away by the routing lists.
    EXPECT_EQ (first.outputExtra[0], 10);
    EXPECT_EQ (first.outputExtra[1], destinationIdForBus (4));
    EXPECT_EQ (first.outputExtra[2], 0);

    EXPECT_EQ (second.inputBox.getSelectedId(), sourceIdForInputPair (1));
    EXPECT_EQ (second.outputBox.getSelectedId(), 12);
    EXPECT_EQ (third.outputBox.getSelectedId(), 10);
    EXPECT_EQ (third.inputBox.getSelectedId(), 5);

    // The user's Master and bus names are still what the pickers show.
    EXPECT_EQ (toMaster.outputBox.getText(), "Main Out");

    // The names moved quietly, and were stored for the next start.
    const PortNameMap expectedNames { { "op:3", "Phones" }, { "b:2", "Music" } };
    EXPECT_EQ (userPortNames(), expectedNames);
    EXPECT_EQ (told, 0);
    // The hook is still in place after the remap, so staying quiet did not cost later changes
    // their notice.
    ASSERT_TRUE (portNamesChangedHook());
    EXPECT_EQ (storedSettings()->getValue ("ioNames"), userPortNamesToVar());
    portNamesChangedHook() = nullptr;

    // The same layout, or an empty one, moves nothing.
    mixer->remapStripPorts (newSetup, newSetup, true);
    // Taken literally, an empty layout would turn every hardware port into None; the strip must
    // keep its output instead.
    mixer->remapStripPorts (newSetup, {}, true);
    EXPECT_EQ (first.outputBox.getSelectedId(), 6);
}

TEST_F (MixerHardwareSetupTest, ASetUpWithAGoneDeviceOpensTheRestAndNamesTheMissingOne)
{
    makeRigMixer ({ device ("A", 2, 2), device ("B", 2, 4) });
    // Set by hand, as though both devices were in use; only A is really open. The strips' port
    // numbers below are counted in this layout.
    mixer->currentHardwareSetup = setupOf ({ { "A", 2, 2 }, { "B", 2, 4 } });

    auto& onA = stripWith (sourceIdForInputPair (1), destinationIdForOutputPair (1), { 1, 1, 1, 1 });
    // All of these are B's ports, which follow A's two channels each way: input 3, output pair 2
    // (channels 3-4), a send to that pair and an extra on output 5.
    auto& onB = stripWith (3, destinationIdForOutputPair (2), { 11, 1, 1, 1 }, { destinationIdForOutputChannel (5) });
    // Building the strips may have set it; cleared here, it can only be set again by applying the
    // set-up.
    mixer->documentDirty = false;

    // B disappears from the list although the device type could still open it, so the list alone
    // decides what counts as connected.
    listDevices ({ device ("A", 2, 2) });
    mixer->applyHardwareSetup (setupOf ({ { "A", 2, 2 }, { "B", 2, 4 } }), true);

    EXPECT_EQ (mixer->currentHardwareSetup, setupOf ({ { "A", 2, 2 } }));
    EXPECT_EQ (openDeviceName(), "A");
    EXPECT_EQ (onA.inputBox.getSelectedId(), sourceIdForInputPair (1));
    EXPECT_EQ (onA.outputBox.getSelectedId(), destinationIdForOutputPair (1));
    EXPECT_EQ (onB.inputBox.getSelectedId(), 17);
    EXPECT_EQ (onB.outputBox.getSelectedId(), 26);
    EXPECT_EQ (captureStripSettings (onB).sendId[0], 1);
    EXPECT_EQ (onB.outputExtra[0], 0);

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Audio hardware");
    EXPECT_EQ (alerts[0].second, "Not connected: B.\nTheir ports are set to None until the device is back.");
    // What is stored is the set-up that was reached, with A alone, not the one asked for.
    EXPECT_EQ (hardwareSetupFromVar (juce::JSON::parse (storedSettings()->getValue ("hardwareSetup"))),
               setupOf ({ { "A", 2, 2 } }));
    EXPECT_TRUE (mixer->documentDirty);
}

TEST_F (MixerHardwareSetupTest, ReApplyingTheCurrentSetUpChangesNothing)
{
    makeRigMixer ({ device ("A", 2, 2) });
    mixer->audioDeviceChanged();
    const auto snapshots = mixer->undoHistory.size();
    // The device object itself is remembered: opening again would make a new one, so an equal
    // pointer later stands for a stream that was left alone.
    auto* deviceBefore = mixer->audioDeviceManager().getCurrentAudioDevice();

    mixer->applyHardwareSetup (mixer->currentHardwareSetup, true);
    mixer->applyHardwareSetup (setupOf ({ { "Nowhere", 2, 2 } }), true);   // resolves to nothing

    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice(), deviceBefore);
    EXPECT_EQ (mixer->undoHistory.size(), snapshots);
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_TRUE (alerts.empty());
    EXPECT_FALSE (storedSettings()->containsKey ("hardwareSetup"));
}

TEST_F (MixerHardwareSetupTest, ASetUpThatNeedsCombiningIsRefusedBeforeTheDeviceCloses)
{
    makeRigMixer ({ device ("A", 2, 2), device ("B", 2, 2) });
    mixer->audioDeviceChanged();
    auto& strip = stripWith (1, destinationIdForOutputPair (1), { 1, 1, 1, 1 });
    auto* deviceBefore = mixer->audioDeviceManager().getCurrentAudioDevice();
    const auto setupBefore = mixer->currentHardwareSetup;
    mixer->commitIfChanged();   // the strip's routing is an undo step of its own
    const auto modifiedBefore = mixer->documentDirty;

    // Two devices; then one whose label another listed device with outputs shares.
    mixer->applyHardwareSetup (setupOf ({ { "B", 2, 2 }, { "A", 2, 2 } }), true);

    auto twin = listedFrom (device ("B", 0, 2));
    // Two listed devices now answer to "B", one by its name and one by its label, so a set-up with
    // that single device is ambiguous and refused like the one with two devices.
    deviceListSource() = [twin]
    {
        auto other = twin;
        other.name = "hw:9";
        other.label = "B";
        return std::vector<OndrelCables::Device> { twin, other };
    };
    EXPECT_FALSE (mixer->openHardwareDevices (setupOf ({ { "B", 0, 2 } })));

    ASSERT_EQ (alerts.size(), 2u);
    for (const auto& alert : alerts)
    {
        EXPECT_EQ (alert.first, "Audio hardware");
        EXPECT_EQ (alert.second, "Not available on this platform.");
    }

    // The same object as before: the refusal came before the running device was closed.
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice(), deviceBefore);
    EXPECT_EQ (openDeviceName(), "A");
    EXPECT_EQ (mixer->currentHardwareSetup, setupBefore);
    EXPECT_EQ (strip.outputBox.getSelectedId(), destinationIdForOutputPair (1));
    EXPECT_FALSE (storedSettings()->containsKey ("hardwareSetup"));
    // Compared with the earlier value and not with false, as adding the strip may already have
    // marked the document.
    EXPECT_EQ (mixer->documentDirty, modifiedBefore);
}

TEST_F (MixerHardwareSetupTest, ADeviceThatFailsToOpenIsToldAndNothingIsStored)
{
    auto broken = device ("Broken", 2, 2);
    broken.openError = "Device busy";
    makeRigMixer ({ device ("A", 2, 2), broken });
    mixer->audioDeviceChanged();
    const auto setupBefore = mixer->currentHardwareSetup;

    // Opened directly first, then through applyHardwareSetup(). Each attempt raises an alert,
    // hence the two counted below.
    EXPECT_FALSE (mixer->openHardwareDevices (setupOf ({ { "Broken", 2, 2 } })));
    mixer->applyHardwareSetup (setupOf ({ { "Broken", 2, 2 } }), true);

    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[1].first, "Audio hardware");
    EXPECT_EQ (alerts[1].second, "Device busy");
    EXPECT_EQ (mixer->currentHardwareSetup, setupBefore);
    EXPECT_EQ (openDeviceName(), "A");   // the device that ran before runs again
    EXPECT_FALSE (storedSettings()->containsKey ("hardwareSetup"));
    EXPECT_FALSE (mixer->documentDirty);
    // An empty set-up has nothing to open and also answers false.
    EXPECT_FALSE (mixer->openHardwareDevices ({}));
}

TEST_F (MixerHardwareSetupTest, StatusTextShowsBufferAndRoundTrip)
{
    auto spec = device ("A", 3, 5);
    // The two latencies add up to the 78 samples shown in the tooltip; the buffer is the spec's
    // default of 256.
    spec.inputLatency = 30;
    spec.outputLatency = 48;
    makeRigMixer ({ spec });
    mixer->updateDeviceStatus();

    // (78 + 2 x 256) x 1000 / 48000 = 12.29 ms.
    EXPECT_EQ (mixer->statusLabel.getText(), "256 smp | RTT 12.3 ms");
    EXPECT_TRUE (mixer->statusLabel.getTooltip().endsWith ("\nRound trip = 2 x buffer + device latency (78 samples)."));
    // updateDeviceStatus() also takes over the open device's channel counts. Closing the device,
    // further down, leaves the last counts in place.
    EXPECT_EQ (hardwareInputChannels(), 3);
    EXPECT_EQ (hardwareOutputChannels(), 5);

    mixer->audioDeviceManager().closeAudioDevice();
    mixer->updateDeviceStatus();
    EXPECT_EQ (mixer->statusLabel.getText(), "No Device | --- samples | --- ms");
    EXPECT_EQ (hardwareOutputChannels(), 5);
    EXPECT_EQ (mixer->buildBufferMenu().getNumItems(), 0);
}

TEST_F (MixerHardwareSetupTest, TheBufferMenuListsPowersOfTwoAndTheCurrentSizeUpTo1024)
{
    auto spec = device ("A", 2, 2);
    // Each size tests one rule: 96 is no power of two and is left out, 480 is none either but
    // stays as the current size, and 2048 is above the limit.
    spec.bufferSizes = { 64, 96, 128, 256, 480, 512, 1024, 2048 };
    spec.defaultBuffer = 480;
    makeRigMixer ({ spec });
    ASSERT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 480);

    juce::Array<int> ids;
    juce::StringArray ticked;
    juce::String header;
    const auto menu = mixer->buildBufferMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // An item's id is the buffer size itself. Section headers are told apart first, and other
        // entries with id 0 can't be chosen, so they don't count as sizes.
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            header = item.text;
        else if (item.itemID != 0)
            ids.add (item.itemID);
        if (item.isTicked)
            ticked.add (item.text);
    }

    EXPECT_EQ (header, "Buffer size");
    EXPECT_EQ (ids, (juce::Array<int> { 64, 128, 256, 480, 512, 1024 }));
    // 2 x 480 samples at 48000 Hz are 20.0 ms, as this device reports no latency.
    EXPECT_EQ (ticked, (juce::StringArray { "480 samples  (RTT 20.0 ms)" }));

    mixer->setBufferSize (256);
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE (alerts.empty());
}

TEST_F (MixerHardwareSetupTest, ARejectedBufferSizeIsToldAndTheDeviceRunsOnAsBefore)
{
    auto spec = device ("A", 2, 2);
    // 512 is still among the sizes the device lists, so the refusal comes only when it is opened.
    spec.rejectedBuffer = 512;
    makeRigMixer ({ spec });
    ASSERT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);

    mixer->setBufferSize (512);

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Buffer size");
    EXPECT_EQ (alerts[0].second, "Could not change the buffer size: Unsupported buffer size");
    // Checked before the pointer is used: had the old size not been opened again, there would be
    // no device here.
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
}

} // namespace
