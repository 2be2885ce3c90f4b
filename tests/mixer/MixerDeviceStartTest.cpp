#include "MixerTestRig.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A mixer started on the fake device type (which lists "Fake Device" unless told
    otherwise) from the settings the test wrote, on a clock it moves. */
class MixerDeviceStartTest : public MixerTest
{
protected:
    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    void startMixer (bool watchDeviceStart = false, test::FakeAudioIODevice::Setup setup = {})
    {
        auto options = testOptions();
        options.clock = &clock;
        options.watchDeviceStart = watchDeviceStart;
        options.addDeviceTypes = [this, setup] (juce::AudioDeviceManager& manager)
        {
            auto type = std::make_unique<test::FakeAudioIODeviceType> (setup);
            fakeType = type.get();
            manager.addAudioDeviceType (std::move (type));
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->stopTimer();
        mixer->setSize (1400, 800);
    }

    static juce::String savedState (const juce::String& type, const juce::String& device)
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", type);
        state.setAttribute ("audioOutputDeviceName", device);
        state.setAttribute ("audioInputDeviceName", device);
        state.setAttribute ("audioDeviceRate", 48000.0);
        state.setAttribute ("audioDeviceBufferSize", 256);
        return state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    juce::AudioIODevice* device() const { return mixer->audioDeviceManager().getCurrentAudioDevice(); }

    /** Interface ticks over `ms` of the clock. */
    void tickFor (double ms)
    {
        for (double t = 0.0; t <= ms; t += 33.0)
        {
            clock.advanceMillis (33.0);
            mixer->timerCallback();
        }
    }

    /** `count` interface ticks, 33 ms of the clock each. */
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.advanceMillis (33.0);
            mixer->timerCallback();
        }
    }

    test::ManualClock clock;
    test::FakeAudioIODeviceType* fakeType = nullptr;
    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerDeviceStartTest, ASavedDeviceThatDoesNotOpenAtTheStartIsShownLostAndTriedUntilItOpens)
{
    writeSettings ({ { "audioDeviceState", savedState ("Fake", "Studio Card") } });
    startMixer();

    // Not the device that happens to be there: the saved one, shown as lost.
    EXPECT_EQ (device(), nullptr) << "opened " << device()->getName();
    ASSERT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (mixer->statusLabel.getText(), "Audio device lost");
    EXPECT_TRUE (mixer->deviceNotice.isVisible());
    EXPECT_EQ (mixer->deviceNotice.text(),
               "Audio device lost: Studio Card (Fake). The mixer tries to open it again every 2 seconds.");

    // Tried every 2 s while it is not there; the saved choice stays as it was.
    tickFor (4200);
    EXPECT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (device(), nullptr);
    const auto stored = storedSettings()->getXmlValue ("audioDeviceState");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Studio Card");

    // Once it is listed, the next try opens it at its saved set-up.
    fakeType->setDeviceNames ({ "Fake Device", "Studio Card" });
    tickFor (2100);
    ASSERT_FALSE (mixer->isAudioDeviceLost());
    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getName(), "Studio Card");
    EXPECT_EQ (device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (mixer->deviceNotice.text(), "The audio device Studio Card (Fake) is back.");
    EXPECT_TRUE (mixer->statusLabel.getText().startsWith ("256 smp")) << mixer->statusLabel.getText();
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].name, "Studio Card");
    auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
    ASSERT_NE (fake, nullptr);
    EXPECT_TRUE (fake->runBlocks (2)) << "the engine is its callback";
}

// A device made without a single channel (a JACK client whose server died while it
// registered its ports) runs with none switched on and calls for no block: that is no
// choice of the user's, and it is lost like any silent device; the first try closes it, and
// a try once the device is whole again brings it back with its channels.
TEST_F (MixerDeviceStartTest, ADeviceWithoutAnyChannelThatCallsForNoBlockIsLostAndTriedAgain)
{
    writeSettings ({ { "audioDeviceState", savedState ("Fake", "Fake Device") } });
    startMixer (true, { 0, 0, 48000.0, 256 });
    ASSERT_NE (device(), nullptr);
    EXPECT_FALSE (mixer->isAudioDeviceLost());

    ticks (62);   // the first tick began the watch: 61 ticks, 2013 ms, without a block
    ASSERT_TRUE (mixer->isAudioDeviceLost());

    fakeType->changeSetup ({ 2, 2, 48000.0, 256 });
    ticks (70);
    ASSERT_FALSE (mixer->isAudioDeviceLost());
    auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
    ASSERT_NE (fake, nullptr);
    EXPECT_EQ (fake->getOutputChannelNames().size(), 2);
    fake->runBlocks (1);
    ticks (30);
    EXPECT_FALSE (mixer->isAudioDeviceLost());
}

// A device that says it runs but calls for no block for 2 s is lost, at any time of its
// run: right after its start (a JACK client whose server died before it was active) as
// well as after it played (a server that stopped answering, a client the server dropped
// without a word). The silence is counted on the clock, whatever the ticks; a device that
// plays a block now and then is not lost. A silent device stays open until the first try:
// one that plays again before is back as it was, else the try opens it anew.
struct SilenceRow
{
    const char* what;
    int blocksFirst;      ///< ticks at the start with a block each
    int tickMs;           ///< how far the clock moves between ticks while it is silent
    bool playsBeforeTry;  ///< it calls for blocks again before the first try
};

class SilentDevice : public MixerDeviceStartTest, public ::testing::WithParamInterface<SilenceRow> {};

TEST_P (SilentDevice, IsLostAfterTwoSecondsAtAnyTimeAndBackWhenItPlays)
{
    const auto row = GetParam();
    startMixer (true);
    auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
    ASSERT_NE (fake, nullptr);
    ASSERT_TRUE (fake->isPlaying());

    for (int i = 0; i < row.blocksFirst; ++i)
    {
        fake->runBlocks (1);
        ticks (1);
    }

    // Silence from the last block on: lost once 2 s of the clock have gone by.
    const auto tickSilently = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            clock.advanceMillis (row.tickMs);
            mixer->timerCallback();
        }
    };
    // (A device that never played is first seen by the first tick, which begins the watch.)
    const int ticksToLoss = (2000 + row.tickMs - 1) / row.tickMs + (row.blocksFirst == 0 ? 1 : 0);
    tickSilently (ticksToLoss - 1);
    EXPECT_FALSE (mixer->isAudioDeviceLost()) << row.what;
    tickSilently (1);
    ASSERT_TRUE (mixer->isAudioDeviceLost()) << row.what;
    EXPECT_EQ (mixer->deviceNotice.text(),
               "Audio device lost: Fake Device (Fake). The mixer tries to open it again every 2 seconds.");
    EXPECT_EQ (device(), fake) << "kept open until the first try";

    if (row.playsBeforeTry)
    {
        fake->runBlocks (1);
        ticks (1);
        ASSERT_FALSE (mixer->isAudioDeviceLost()) << row.what;
        EXPECT_EQ (device(), fake) << "the same device plays on";
    }
    else
    {
        ticks (62);
        ASSERT_FALSE (mixer->isAudioDeviceLost()) << row.what;
        fake = dynamic_cast<test::FakeAudioIODevice*> (device());
        ASSERT_NE (fake, nullptr);
    }

    EXPECT_EQ (mixer->deviceNotice.text(), "The audio device Fake Device (Fake) is back.");

    // A device that plays a block every 1.9 s is never lost.
    for (int i = 0; i < 4; ++i)
    {
        fake->runBlocks (1);
        ticks (57);
        EXPECT_FALSE (mixer->isAudioDeviceLost()) << row.what << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, SilentDevice,
                          ::testing::Values (SilenceRow { "silent from its start", 0, 33, false },
                                             SilenceRow { "silent after it played", 40, 33, false },
                                             SilenceRow { "silent on a loaded machine", 40, 400, false },
                                             SilenceRow { "going on before the try", 40, 33, true }));

// An audio thread still inside the engine (a plug-in that hangs in its processing) is not
// a silent device: closing it would wait for that block for good.
TEST_F (MixerDeviceStartTest, ABlockTheEngineIsStillWorkingOnIsNoSilence)
{
    startMixer (true);
    auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
    ASSERT_NE (fake, nullptr);
    fake->runBlocks (1);
    ticks (1);

    mixer->engine.inDeviceCallback.store (true);
    ticks (100);
    EXPECT_FALSE (mixer->isAudioDeviceLost());

    mixer->engine.inDeviceCallback.store (false);
    ticks (62);
    EXPECT_TRUE (mixer->isAudioDeviceLost()) << "silent once the block is done and none comes";
}

struct StartRow
{
    const char* saved;       ///< the saved device state's type, or null for nothing saved
    const char* device;      ///< its device
    const char* opened;      ///< the device the start opens, or null for none (lost)
};

class StartChoice : public MixerDeviceStartTest, public ::testing::WithParamInterface<StartRow> {};

// Only a saved device of a type this machine has is kept waiting for: a first start, and a
// state saved on another system's device type, choose the device as before.
TEST_P (StartChoice, TheStartOpensTheSavedDeviceOrChoosesOneAsBefore)
{
    const auto row = GetParam();
    if (row.saved != nullptr)
        writeSettings ({ { "audioDeviceState", savedState (row.saved, row.device) } });

    startMixer();

    if (row.opened == nullptr)
    {
        EXPECT_EQ (device(), nullptr);
        EXPECT_TRUE (mixer->isAudioDeviceLost());
        return;
    }

    ASSERT_NE (device(), nullptr);
    EXPECT_EQ (device()->getName(), row.opened);
    EXPECT_FALSE (mixer->isAudioDeviceLost());
    EXPECT_FALSE (mixer->deviceNotice.isVisible());
}

INSTANTIATE_TEST_SUITE_P (Rows, StartChoice,
                          ::testing::Values (StartRow { nullptr, "", "Fake Device" },
                                             StartRow { "Fake", "Fake Device", "Fake Device" },
                                             StartRow { "Fake", "Studio Card", nullptr },
                                             StartRow { "WASAPI", "Speakers", "Fake Device" }));

} // namespace
