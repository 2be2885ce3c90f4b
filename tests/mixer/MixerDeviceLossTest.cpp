#include "MixerTestRig.h"

#include "strip/routing/RoutingCandidates.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A mixer on the fake device whose interface ticks the test runs, on a clock it moves. */
class MixerDeviceLossTest : public MixerTest
{
protected:
    void SetUp() override
    {
        auto options = testOptions();
        options.clock = &clock;
        options.addDeviceTypes = [this] (juce::AudioDeviceManager& manager)
        {
            auto type = std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup {});
            fakeType = type.get();
            manager.addAudioDeviceType (std::move (type));
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->stopTimer();
        mixer->setSize (1400, 800);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    test::FakeAudioIODevice* device() const
    {
        return dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
    }

    /** Interface ticks over `ms` of the clock. */
    void tickFor (double ms)
    {
        for (double t = 0.0; t <= ms; t += 33.0)
        {
            clock.advanceMillis (33.0);
            mixer->timerCallback();
        }
    }

    juce::String status() const { return mixer->statusLabel.getText(); }
    juce::uint32 statusColour() const { return mixer->statusLabel.findColour (juce::Label::textColourId).getARGB(); }

    test::ManualClock clock;
    test::FakeAudioIODeviceType* fakeType = nullptr;
    std::unique_ptr<MainComponent> mixer;
};

constexpr juce::uint32 lostRed = 0xffe04040;

//==============================================================================
TEST_F (MixerDeviceLossTest, ADeviceThatStopsIsLostAtOnceItsMetersFallAndItIsOpenedAgainEveryTwoSeconds)
{
    ASSERT_NE (device(), nullptr);
    tickFor (100);
    const auto running = status();
    ASSERT_TRUE (running.endsWith (" ms")) << running;
    EXPECT_FALSE (mixer->deviceNotice.isVisible());

    // A loud strip, its meter and held peak lit.
    auto& strip = test::firstAudioStrip (*mixer);
    strip.engineChannel.outPeakL.store (0.9f);
    strip.engineChannel.outPeakR.store (0.9f);
    mixer->timerCallback();
    ASSERT_GT (strip.meterLevelL, -10.0f);
    ASSERT_NE (strip.peakLabel.getText(), "-inf");
    strip.engineChannel.outPeakL.store (0.9f);   // the last block before the loss

    // The device stops and no longer runs: the next tick notices.
    device()->stop();
    mixer->timerCallback();
    ASSERT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the dead device is closed";
    EXPECT_EQ (status(), "Audio device lost");
    EXPECT_EQ (statusColour(), lostRed);
    EXPECT_EQ (mixer->sampleRateIndicator.rate, 0.0);
    EXPECT_EQ (strip.meterLevelL, -100.0f);
    EXPECT_EQ (strip.meterLevelR, -100.0f);
    EXPECT_EQ (strip.peakLabel.getText(), "-inf");
    EXPECT_EQ (strip.engineChannel.outPeakL.load(), 0.0f);
    EXPECT_TRUE (mixer->deviceNotice.isVisible());
    EXPECT_EQ (mixer->deviceNotice.state(), DeviceNotice::State::lostRetrying);
    EXPECT_EQ (mixer->deviceNotice.text(),
               "Audio device lost: Fake Device (Fake). The mixer tries to open it again every 2 seconds.");
    EXPECT_EQ (mixer->deviceNotice.getY(), MainComponent::topBarHeight);
    EXPECT_EQ (mixer->deviceNotice.getWidth(), mixer->getWidth());

    // Not before two seconds.
    tickFor (1800);
    EXPECT_TRUE (mixer->isAudioDeviceLost());
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);

    // The try after two seconds opens the same device again.
    tickFor (300);
    ASSERT_FALSE (mixer->isAudioDeviceLost());
    ASSERT_NE (device(), nullptr);
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (status(), running);
    EXPECT_NE (statusColour(), lostRed);
    EXPECT_EQ (mixer->sampleRateIndicator.rate, 48000.0);
    EXPECT_EQ (mixer->deviceNotice.state(), DeviceNotice::State::back);
    EXPECT_EQ (mixer->deviceNotice.text(), "The audio device Fake Device (Fake) is back.");
    EXPECT_TRUE (device()->runBlocks (2)) << "the engine is its callback again";

    // The notice goes by itself.
    tickFor (8100);
    EXPECT_FALSE (mixer->deviceNotice.isVisible());
}

TEST_F (MixerDeviceLossTest, TheNoticeStopsAndResumesTheTriesAndChoosesAnotherDevice)
{
    ASSERT_NE (device(), nullptr);
    device()->currentCallback()->audioDeviceError ("gone");   // an error is a loss even while it still runs
    mixer->timerCallback();
    ASSERT_TRUE (mixer->isAudioDeviceLost());

    mixer->deviceNotice.retryButton.triggerClick();   // "Stop Retrying"
    test::runMessageLoopFor (20);
    EXPECT_EQ (mixer->deviceNotice.state(), DeviceNotice::State::lostStopped);
    EXPECT_EQ (mixer->deviceNotice.retryButton.getButtonText(), "Try Again");
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: Fake Device (Fake). The mixer no longer tries to open it.");
    tickFor (5000);
    EXPECT_TRUE (mixer->isAudioDeviceLost()) << "no tries any more";
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);

    mixer->deviceNotice.retryButton.triggerClick();   // "Try Again": the next tick tries
    test::runMessageLoopFor (20);
    EXPECT_EQ (mixer->deviceNotice.state(), DeviceNotice::State::lostRetrying);
    tickFor (40);
    EXPECT_FALSE (mixer->isAudioDeviceLost());

    // Lost again; the user opens a device of their own choosing (here the same one,
    // through the device manager as the audio device dialog does): that ends the loss,
    // and no notice says it is back as if the mixer had found it.
    device()->stop();
    mixer->timerCallback();
    ASSERT_TRUE (mixer->isAudioDeviceLost());
    mixer->stopDeviceRetries();
    auto setup = mixer->audioDeviceManager().getAudioDeviceSetup();
    setup.bufferSize = 256;
    ASSERT_EQ (mixer->audioDeviceManager().setAudioDeviceSetup (setup, true), "");
    test::runMessageLoopFor (20);
    mixer->timerCallback();
    EXPECT_FALSE (mixer->isAudioDeviceLost());
    EXPECT_TRUE (status().startsWith ("256 smp")) << status();
}

TEST_F (MixerDeviceLossTest, AStopAfterWhichTheDeviceRunsAgainOrOneWithoutChannelsIsNoLoss)
{
    ASSERT_NE (device(), nullptr);
    auto* callback = device()->currentCallback();
    device()->stop();
    device()->start (callback);   // what a JACK device does when its connections change
    mixer->timerCallback();
    tickFor (1000);
    EXPECT_FALSE (mixer->isAudioDeviceLost());
    EXPECT_FALSE (mixer->deviceNotice.isVisible());

    // Every channel switched off in the audio device dialog: the device stops and stays.
    auto setup = mixer->audioDeviceManager().getAudioDeviceSetup();
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.outputChannels.clear();
    ASSERT_EQ (mixer->audioDeviceManager().setAudioDeviceSetup (setup, true), "");
    test::runMessageLoopFor (20);
    tickFor (1000);
    EXPECT_FALSE (mixer->isAudioDeviceLost());
    EXPECT_FALSE (mixer->deviceNotice.isVisible());
}

TEST_F (MixerDeviceLossTest, ADeviceThatComesBackWithOtherChannelsChangesTheSetUpAsAnyDeviceChangeDoes)
{
    ASSERT_NE (device(), nullptr);
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices.front().outs, 2);

    device()->stop();
    mixer->timerCallback();
    ASSERT_TRUE (mixer->isAudioDeviceLost());

    fakeType->changeSetup ({ 2, 4, 48000.0, 512 });
    tickFor (2100);
    ASSERT_FALSE (mixer->isAudioDeviceLost());
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices.front().name, "Fake Device");
    EXPECT_EQ (mixer->currentHardwareSetup.devices.front().outs, 4);
    EXPECT_EQ (hardwareOutputChannels(), 4) << "the strips' pickers offer the new outputs";
}

} // namespace
