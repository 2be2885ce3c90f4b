#include "MessageLoop.h"
#include "MixerTestRig.h"

#include "strip/ChannelStrip.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using namespace ondrel;

/** The mixer on the test display with its engine on the private JACK dummy server. */
class MixerPadsDisplayTest : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        auto options = testOptions();
        options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
        {
            manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    ChannelStrip* padsStrip() const
    {
        for (auto* strip : mixer->strips)
            if (strip->padsChannel)
                return strip;
        return nullptr;
    }

    /** The loudest input level of the strip over the next `ms`, in dBFS. */
    float inputPeakOver (ChannelStrip& strip, int ms)
    {
        float peak = 0.0f;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            peak = std::max ({ peak, strip.engineChannel.inPeakL.exchange (0.0f), strip.engineChannel.inPeakR.exchange (0.0f) });
            juce::Thread::sleep (2);
        }
        return juce::Decibels::gainToDecibels (peak, -100.0f);
    }

    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerPadsDisplayTest, ANoteOnThroughTheMixersRoutesPlaysPadOneIntoTheSamplePadChannel)
{
    auto* device = mixer->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";
    EXPECT_EQ (device->getTypeName(), "JACK");

    mixer->padsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return padsStrip() != nullptr; }, 2000));
    auto& strip = *padsStrip();
    EXPECT_EQ (strip.channelName, "Sample Pad");

    // A second of a half-scale tone in pad 1.
    const auto wav = tempHome.home().getChildFile ("tone.wav");
    {
        juce::AudioBuffer<float> tone (1, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    ASSERT_TRUE (mixer->engine.samplePads.loadSample (0, wav));

    // The interface timer builds the routes (every 15th tick) and the strip pushes its input.
    test::runMessageLoopFor (800);
    mixer->stopTimer();   // from here only this test reads the strip's peaks
    inputPeakOver (strip, 50);

    mixer->midiRouter.deliver ("test-input", juce::MidiMessage::noteOff (1, 36));
    EXPECT_LT (inputPeakOver (strip, 100), -60.0f) << "a note-off plays nothing";

    mixer->midiRouter.deliver ("test-input", juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
    EXPECT_GT (inputPeakOver (strip, 100), -20.0f);
    EXPECT_TRUE (mixer->engine.samplePads.pads[0].playing.load());
}

} // namespace
