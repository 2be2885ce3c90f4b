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
// choice of the user's, and it is lost like any device silent after its start; a try once
// the device is whole again brings it back with its channels.
TEST_F (MixerDeviceStartTest, ADeviceWithoutAnyChannelThatCallsForNoBlockIsLostAndTriedAgain)
{
    writeSettings ({ { "audioDeviceState", savedState ("Fake", "Fake Device") } });
    startMixer (true, { 0, 0, 48000.0, 256 });
    ASSERT_NE (device(), nullptr);
    EXPECT_FALSE (mixer->isAudioDeviceLost());

    ticks (61);
    ASSERT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (device(), nullptr);

    fakeType->changeSetup ({ 2, 2, 48000.0, 256 });
    ticks (70);
    ASSERT_FALSE (mixer->isAudioDeviceLost());
    auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
    ASSERT_NE (fake, nullptr);
    EXPECT_EQ (fake->getOutputChannelNames().size(), 2);
    fake->runBlocks (1);
    ticks (90);
    EXPECT_FALSE (mixer->isAudioDeviceLost());
}

// A device that says it runs but calls for no block after its start (a JACK client whose
// server died before it was active) is lost after 2 s; one that plays, even a single
// block, and then pauses is not.
TEST_F (MixerDeviceStartTest, ADeviceThatCallsForNoBlockAfterItsStartIsLostAfterTwoSeconds)
{
    for (const bool plays : { false, true })
    {
        startMixer (true);
        auto* fake = dynamic_cast<test::FakeAudioIODevice*> (device());
        ASSERT_NE (fake, nullptr);
        ASSERT_TRUE (fake->isPlaying());
        ticks (30);

        if (plays)
            fake->runBlocks (1);

        ticks (30);   // the first tick began the watch: 59 ticks without a block
        EXPECT_FALSE (mixer->isAudioDeviceLost()) << plays;
        ticks (1);
        EXPECT_EQ (mixer->isAudioDeviceLost(), ! plays) << plays;
        ticks (60);
        EXPECT_EQ (mixer->isAudioDeviceLost(), ! plays) << plays;

        if (! plays)
        {
            EXPECT_EQ (mixer->deviceNotice.text(),
                       "Audio device lost: Fake Device (Fake). The mixer tries to open it again every 2 seconds.");

            // The try opens it again: a new start, watched anew.
            ticks (10);
            ASSERT_FALSE (mixer->isAudioDeviceLost());
            auto* again = dynamic_cast<test::FakeAudioIODevice*> (device());
            ASSERT_NE (again, nullptr);
            again->runBlocks (1);
            ticks (90);
            EXPECT_FALSE (mixer->isAudioDeviceLost());
        }

        mixer.reset();
    }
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
