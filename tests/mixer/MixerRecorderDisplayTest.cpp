#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "PeerClicks.h"

#include "engine/RoutingIds.h"
#include "hardware/JackDevice.h"
#include "pads/TakeLoader.h"
#include "pads/views/RecorderUi.h"
#include "pads/views/RecordingSetupWindow.h"
#include "platform/ShellOpen.h"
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
class MixerRecorderDisplayTest : public test::MixerTest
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
            manager.addAudioDeviceType (ondrel::makeJackDeviceType());
        };
        mixer = std::make_unique<MainComponent> (options);
        // The recordings go to the temporary home: the machine's free space is not the test's.
        mixer->freeBytesOnDisk = [] (const juce::File&) { return (juce::int64) 100 << 30; };
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    RecorderUi::Window* recorderWindow() const { return dynamic_cast<RecorderUi::Window*> (mixer->recorderWindow.get()); }

    ChannelStrip* padsStrip() const
    {
        for (auto* strip : mixer->strips)
            if (strip->padsChannel)
                return strip;
        return nullptr;
    }

    /** Two seconds of a half-scale 440 Hz tone as a WAV file. */
    juce::File toneFile()
    {
        const auto wav = tempHome.home().getChildFile ("tone.wav");
        juce::AudioBuffer<float> tone (1, 96000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return wav;
    }

    /** The loudest input level of the strip over the next `ms`, in dBFS. */
    static float inputPeakOver (ChannelStrip& strip, int ms)
    {
        float peak = 0.0f;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            peak = std::max ({ peak, strip.engineChannel.inPeakL.exchange (0.0f), strip.engineChannel.inPeakR.exchange (0.0f) });
            test::runMessageLoopFor (2);
        }
        return juce::Decibels::gainToDecibels (peak, -100.0f);
    }

    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerRecorderDisplayTest, APadRecordedThroughThePlayerWindowPlaysIntoAPlayerChannelAndLoops)
{
    auto* device = mixer->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";

    mixer->settings().write ("retroFolder", tempHome.home().getChildFile ("Takes").getFullPathName());
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return recorderWindow() != nullptr; }, 2000));
    auto* window = recorderWindow();
    EXPECT_EQ (window->getName(), "Player");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 820);
    auto& content = window->content();
    EXPECT_TRUE (content.takes().empty());

    mixer->padsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return padsStrip() != nullptr; }, 2000));
    ASSERT_TRUE (mixer->engine.samplePads.loadSample (0, toneFile()));
    test::runMessageLoopFor (600);   // the strips push their routing

    // REC, a pad hit into the Master, STOP.
    content.recButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.isRecordingTake(); }, 1000)) << content.message();
    mixer->engine.samplePads.pads[0].trigger.store (1.0f);
    test::runMessageLoopFor (1200);
    content.stopButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content.isRecordingTake(); }, 1000));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content.isLoadingTake(); }, 5000));

    ASSERT_FALSE (content.takes().empty());
    EXPECT_TRUE (content.takes()[0].file.getFileName().startsWith ("Take "));
    EXPECT_EQ (content.selectedTakeFiles(), juce::Array<juce::File> { content.takes()[0].file });
    ASSERT_NE (content.loadedTake(), nullptr);
    EXPECT_EQ (mixer->engine.retroPlayer.take, content.loadedTake());
    ASSERT_NE (content.waveform(), nullptr);
    EXPECT_TRUE (content.waveform()->isShowing());
    float loudest = 0.0f;
    for (float p : content.waveform()->peaks)
        loudest = std::max (loudest, p);
    EXPECT_GT (loudest, 0.1f) << "the pad is in the take";

    // A channel listening to the Player hears the take.
    auto* listener = mixer->addChannel (ChannelStrip::ChannelType::audio);
    ASSERT_NE (listener, nullptr);
    listener->setInputId (RoutingId::playerSource);
    test::runMessageLoopFor (300);
    mixer->stopTimer();   // from here only this test reads the strip's peaks
    inputPeakOver (*listener, 50);
    EXPECT_LT (inputPeakOver (*listener, 100), -60.0f) << "nothing plays before PLAY";

    content.loopButton.triggerClick();
    content.playButton.triggerClick();
    EXPECT_GT (inputPeakOver (*listener, 900), -20.0f);

    // At its end LOOP starts it again within 100 ms: the moments of the end and of the
    // restart follow from the positions seen just before and just after.
    auto& player = mixer->engine.retroPlayer;
    const auto rate = content.loadedTake()->sampleRate;
    const auto last = content.loadedTake()->buffer.getNumSamples() - 1;
    int seen = player.positionFrames.load();
    double seenAt = juce::Time::getMillisecondCounterHiRes();
    double gapMs = -1.0;
    test::runMessageLoopUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto position = player.positionFrames.load();
        if (position < seen)
        {
            const auto endedAt = seenAt + std::max (0, last - seen) * 1000.0 / rate;
            const auto restartedAt = now - position * 1000.0 / rate;
            gapMs = restartedAt - endedAt;
            return true;
        }
        seen = position;
        seenAt = now;
        return false;
    }, 5000);
    ASSERT_GE (gapMs, -20.0) << "the take did not start again";
    EXPECT_LE (gapMs, 100.0);
    EXPECT_TRUE (player.playing.load());
}

TEST_F (MixerRecorderDisplayTest, ThePlayerWindowAnswersAClickWithinASecondWhileALongTakeLoads)
{
    // A long take and a short one in the recording folder, the long one newest.
    const auto folder = tempHome.home().getChildFile ("Takes");
    folder.createDirectory();
    const auto writeTake = [&folder] (const char* name, int frames, juce::int64 modified)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            buffer.setSample (0, i, 0.25f * (float) std::sin (i * 0.01));
            buffer.setSample (1, i, 0.0f);
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        writer.reset();
        file.setLastModificationTime (juce::Time (modified));
        return file;
    };
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const auto longTake = writeTake ("long.wav", 30 * 48000, now - 1000);
    writeTake ("short.wav", 48000, now - 2000);

    mixer->settings().write ("retroFolder", folder.getFullPathName());
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return recorderWindow() != nullptr; }, 2000));
    auto* window = recorderWindow();
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->isShowing(); }, 2000));
    test::focusWindowOf (*window);
    auto& content = window->content();
    ASSERT_EQ (content.takes().size(), 2u);

    // The disk gives the take slowly: a tenth of a second a piece of 65536 frames, some
    // two seconds for the long one.
    content.replaceTakeReader ([] (const juce::File& file, int memory, const std::function<bool (double)>& keepGoing)
    {
        return TakeLoader::readTake (file, memory, [&keepGoing] (double fraction)
        {
            juce::Thread::sleep (100);
            return keepGoing (fraction);
        });
    });

    // A click on the long take's row starts its load; the row says so.
    const auto clickRow = [&content] (int row)
    {
        test::clickThroughPeer (content.takeList, content.takeList.getRowPosition (row, true).getCentre(), 1,
                                juce::ModifierKeys::leftButtonModifier, 20);
    };
    clickRow (0);
    ASSERT_TRUE (content.isLoadingTake());
    EXPECT_EQ (content.loadingTakeFile(), longTake);
    EXPECT_TRUE (content.takeList.getModel()->getNameForRow (0).contains ("Loading...")) << content.takeList.getModel()->getNameForRow (0);

    // LOOP, clicked while it loads, answers at once.
    test::movePointerTo (content.loopButton.getScreenBounds().getCentre());
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->globalToLocal (content.loopButton.getScreenBounds().getCentre().toFloat());
    const auto wasOn = content.loopButton.getToggleState();
    const auto clickedAt = juce::Time::getMillisecondCounterHiRes();
    test::sendThroughPeer (*peer, at, juce::ModifierKeys::leftButtonModifier, 0);
    test::sendThroughPeer (*peer, at, {}, 0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.loopButton.getToggleState() != wasOn; }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - clickedAt, 1000.0);
    EXPECT_TRUE (content.isLoadingTake()) << "the take loaded before the click was answered";

    // The short take's row stops that load and loads its own.
    const auto* before = mixer->engine.retroPlayer.take.get();
    clickRow (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content.isLoadingTake(); }, 5000));
    ASSERT_NE (content.loadedTake(), nullptr);
    EXPECT_EQ (content.loadedTake()->buffer.getNumSamples(), 48000);
    EXPECT_EQ (mixer->engine.retroPlayer.take, content.loadedTake());
    EXPECT_NE (mixer->engine.retroPlayer.take.get(), before);

    // A second click on a row that loads stops it. The short take was let go when the
    // load began (two takes never share the memory), so the player is left with none.
    clickRow (0);
    ASSERT_TRUE (content.isLoadingTake());
    test::runMessageLoopFor (600);   // past a double click
    clickRow (0);
    EXPECT_FALSE (content.isLoadingTake());
    test::runMessageLoopFor (300);
    EXPECT_EQ (content.loadedTake(), nullptr);
    EXPECT_EQ (mixer->engine.retroPlayer.take, nullptr);
}

TEST_F (MixerRecorderDisplayTest, RecordingSetupFollowsTheMainWindowAndShowsAnOddFolderSafely)
{
    mixer->setRetroRecord (false);
    mixer->runSetupMenuChoice (53);
    auto* window = dynamic_cast<RecordingSetupWindow*> (mixer->recordingSetupWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Recording Setup");
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 640);
    auto& content = window->content();
    EXPECT_EQ (content.retroToggle.getButtonText(), "Off");

    test::runMessageLoopFor (100);
    mixer->setRetroRecord (true);
    const auto switched = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.retroToggle.getButtonText() == "On"; }, 1000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - switched, 550u);

    // A folder whose name a shell would run reaches the launcher as one argument.
    const auto odd = tempHome.home().getChildFile ("$(touch x)");
    mixer->settings().write ("retroFolder", odd.getFullPathName());
    juce::StringArray launched;
    const auto previous = setShellLauncher ([&] (const juce::StringArray& args) { launched = args; return true; });
    content.showFolderButton.triggerClick();
    test::runMessageLoopUntil ([&] { return ! launched.isEmpty(); }, 1000);
    setShellLauncher (previous);
    EXPECT_EQ (launched.joinIntoString ("|"), "xdg-open|" + odd.getFullPathName());
    EXPECT_FALSE (tempHome.home().getChildFile ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());

    // Ctrl+W hides the window; the next opening shows the same one.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (window->isVisible());
    mixer->showRecordingSetup();
    EXPECT_EQ (mixer->recordingSetupWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0)));
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

} // namespace
