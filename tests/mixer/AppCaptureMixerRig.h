#pragma once

#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "TonePlayer.h"

#include "hardware/AppCaptureManager.h"
#include "strip/StripReadouts.h"

#include <cmath>

namespace ondrel::test
{

//==============================================================================
/**
    A mixer whose applications come from the sound server of scripts/test, on the fake
    device, whose blocks the test runs in step with real time (the captures write at the
    server's pace) while the message loop and the interface timer run.
*/
class AppCaptureMixerTest : public MixerTest
{
protected:
    /** The first frames of a capture can take this long: the test server's null sink has
        rendered up to paplay's 2-second buffer ahead when the capture joins. */
    static constexpr int firstAudioMs = 3000;

    void SetUp() override
    {
        MixerTest::SetUp();
        ONDREL_SKIP_WITHOUT_PULSE();
    }

    void TearDown() override
    {
        tones.deleteRecursively();
        MixerTest::TearDown();
    }

    static MainComponent::Options capturingOptions()
    {
        auto options = testOptions();
        options.appCaptureBackend = appcap::AppCaptureBackend::system();
        options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
        {
            manager.addAudioDeviceType (std::make_unique<FakeAudioIODeviceType> (FakeAudioIODevice::Setup {}));
        };
        return options;
    }

    static FakeAudioIODevice* fakeDeviceOf (MainComponent& mixer)
    {
        return dynamic_cast<FakeAudioIODevice*> (mixer.audioDeviceManager().getCurrentAudioDevice());
    }

    /** Runs the device's blocks as real time passes, with the message loop between them,
        until `done` answers true or `ms` pass. */
    static bool runInRealTimeUntil (FakeAudioIODevice& device, const std::function<bool()>& done, int ms)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto startFrames = device.framesRun();

        for (;;)
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            while ((double) (device.framesRun() - startFrames) < elapsed * 48.0)
                device.runBlocks (1);

            if (done && done())
                return true;
            if (elapsed > ms)
                return false;

            runMessageLoopFor (4);
        }
    }

    static const TapRing* ringOf (MainComponent& mixer, AppHash hash)
    {
        for (const auto& ring : mixer.engine.captureRings)
            if (ring.appHash.load() == hash)
                return &ring;
        return nullptr;
    }

    static bool isListed (AppHash hash)
    {
        const auto found = appNameMap().find (hash);
        return found != appNameMap().end() && found->second.present;
    }

    /** The left and right post-fader levels of the tone on this strip, from what its
        controls gave the engine: trim, fader and pan of a stereo source whose sides are equal. */
    static std::array<float, 2> expectedToneDb (ChannelStrip& strip)
    {
        const auto& record = strip.engineChannel;
        const auto gain = TonePlayer::peak * record.inputGain.load() * record.fader.load();
        return { meterLevelDb (gain * (record.panDry[0].load() + record.panDry[1].load())),
                 meterLevelDb (gain * (record.panDry[2].load() + record.panDry[3].load())) };
    }

    static bool metersShowTheTone (ChannelStrip& strip)
    {
        const auto expected = expectedToneDb (strip);
        return std::abs (strip.meterLevelL - expected[0]) <= 1.0f && std::abs (strip.meterLevelR - expected[1]) <= 1.0f;
    }

    const AppHash player = appHashOf ("pacat");
    juce::File tones = juce::File::createTempFile ("tones");
};

} // namespace ondrel::test
