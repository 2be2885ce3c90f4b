#include "../pads/views/FixedPadDialogs.h"
#include "MenuWalk.h"
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "MixerTestRig.h"

#include "hardware/JackDevice.h"
#include "pads/views/PadDock.h"
#include "pads/views/PadWindow.h"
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
            manager.addAudioDeviceType (ondrel::makeJackDeviceType());
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::focusWindowOf (*mixer)) << "the mixer window is shown with the focus";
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

    /** A tone of `seconds` at half scale as a 24-bit mono WAV in the test's home. */
    juce::File writeTone (const juce::String& name, double seconds)
    {
        const auto wav = tempHome.home().getChildFile (name);
        juce::AudioBuffer<float> tone (1, (int) (48000 * seconds));
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 24, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return wav;
    }

    /** A press and release of the mouse at the centre of the component, through the mixer's window. */
    static void click (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        test::clickCentreThroughPeer (c, button, 20);
    }

    /** A press and release of the mouse at the centre of a component of a desktop window,
        through that window's peer. */
    static void clickIn (juce::Component& window, juce::Component& c)
    {
        ASSERT_EQ (c.getPeer(), window.getPeer());
        test::clickCentreThroughPeer (c, juce::ModifierKeys::leftButtonModifier, 20);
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

TEST_F (MixerPadsDisplayTest, TheDockLoadsPlaysStopsKeepsAKitAndBecomesTheFloatingWindow)
{
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    test::FixedPadDialogs dialogs;
    mixer->grabKeyboardFocus();
    auto& pads = mixer->engine.samplePads;

    // With the pads pinned, the Pads button shows the dock beside the master.
    mixer->padsPinned = true;
    mixer->padsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return padsStrip() != nullptr && mixer->padDock != nullptr && mixer->padDock->isShowing(); }, 2000));
    auto* dock = dynamic_cast<PadDock*> (mixer->padDock.get());
    ASSERT_NE (dock, nullptr);
    EXPECT_EQ (dock->getRight(), mixer->getWidth());
    EXPECT_GE (dock->getX(), mixer->viewport.getRight());
    for (auto* strip : mixer->strips)
    {
        if (strip->getType() == ChannelStrip::ChannelType::master)
        {
            EXPECT_LE (strip->getScreenBounds().getRight(), dock->getScreenX());
        }
    }

    // A WAV dropped on row 1 through the row's drop target loads pad 1.
    const auto wav = writeTone ("tone.wav", 3.0);
    auto& row = *dock->rows[0];
    auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (dock->getComponentAt (dock->getLocalPoint (&row, row.getLocalBounds().getCentre())));
    ASSERT_EQ (target, &row);
    const juce::StringArray dragged { wav.getFullPathName() };
    ASSERT_TRUE (target->isInterestedInFileDrag (dragged));
    target->fileDragEnter (dragged, 10, 10);
    target->filesDropped (dragged, 10, 10);
    ASSERT_TRUE (pads.pads[0].isLoaded());
    EXPECT_EQ (row.getTitle(), "Pad 1, tone");

    // The interface timer builds the routes and the strip pushes its input.
    test::runMessageLoopFor (800);
    auto& strip = *padsStrip();
    mixer->stopTimer();   // from here only this test reads the strip's peaks
    inputPeakOver (strip, 50);

    // Clicking row 1 plays the pad into the Sample Pad strip.
    click (row);
    EXPECT_GT (inputPeakOver (strip, 100), -20.0f);
    EXPECT_TRUE (pads.pads[0].playing.load());
    EXPECT_EQ (dock->getSelectedPad(), 0);

    // The stop icon silences it within a block.
    click (dock->stopButton);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! pads.pads[0].playing.load(); }, 100));
    inputPeakOver (strip, 30);
    EXPECT_LT (inputPeakOver (strip, 100), -60.0f);

    // The More menu's "Save kit..." writes a kit that "Load kit..." reads back into a reset bank.
    const auto kit = tempHome.home().getChildFile ("Set.ondrelkit");
    dialogs.files().push_back (kit);
    dialogs.buttons().push_back (0);   // "Kit and samples"
    click (dock->moreButton);
    ASSERT_TRUE (test::pickFromOpenMenu ("Save kit..."));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return kit.existsAsFile(); }, 2000));
    EXPECT_TRUE (tempHome.home().getChildFile ("Set Samples").getChildFile ("tone.wav").existsAsFile());

    pads.reset();
    EXPECT_FALSE (pads.pads[0].isLoaded());
    dialogs.files().push_back (kit);
    click (dock->moreButton);
    ASSERT_TRUE (test::pickFromOpenMenu ("Load kit..."));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return pads.pads[0].isLoaded(); }, 2000));
    EXPECT_EQ (pads.pads[0].name, "tone");
    EXPECT_EQ (dialogs.asked()[0].file.title, "Save sample pad kit");
    EXPECT_EQ (dialogs.last().file.title, "Load sample pad kit");

    // The pin icon turns the dock into the floating window.
    click (dock->pinButton);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->padWindow != nullptr && mixer->padWindow->isVisible(); }, 2000));
    EXPECT_FALSE (dock->isVisible());
    EXPECT_FALSE (mixer->padsPinned);
}

TEST_F (MixerPadsDisplayTest, ThePadWindowPlaysLearnsScalesListsHidesAndPins)
{
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr) << "no JACK device opened";
    auto& pads = mixer->engine.samplePads;

    // Unpinned, the Pads button opens the floating window over the mixer with the panel.
    mixer->padsPinned = false;
    mixer->padsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return padsStrip() != nullptr && mixer->padWindow != nullptr && mixer->padWindow->isShowing(); }, 2000));
    auto* window = dynamic_cast<PadWindow*> (mixer->padWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Sample Pads");
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_FALSE (window->isListMode());
    EXPECT_EQ (window->getScreenBounds().getCentre().x, mixer->getScreenBounds().getCentre().x);
    auto& panel = window->panel();

    // Right of the display's pointer (at the centre of the screen), so that no event of the
    // real pointer comes between the test's own mouse events.
    window->setTopLeftPosition (1000, 40);
    test::runMessageLoopFor (60);

    ASSERT_TRUE (pads.loadSample (0, writeTone ("tone.wav", 3.0)));
    panel.refresh();

    // The interface timer builds the routes (every 15th tick) and the strip pushes its input.
    test::runMessageLoopFor (800);
    auto& strip = *padsStrip();
    mixer->stopTimer();   // from here only this test reads the strip's peaks
    inputPeakOver (strip, 50);

    // Pressing the loaded cell plays it into the Sample Pad strip.
    clickIn (*window, *panel.cells[0]);
    EXPECT_GT (inputPeakOver (strip, 100), -20.0f);
    EXPECT_EQ (panel.getCurrentPad(), 0);

    // Learn, then a note-on 40 through the router: the pad's note is 40 and Learn goes off.
    clickIn (*window, panel.learnButton);
    ASSERT_TRUE (panel.isMidiLearnOn());
    mixer->midiRouter.deliver ("test-input", juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    ASSERT_TRUE (test::runMessageLoopUntil ([&panel] { return ! panel.isMidiLearnOn(); }, 2000));
    EXPECT_EQ (pads.pads[0].midiNote.load(), 40);
    EXPECT_EQ (panel.noteField.getText(), "40");

    // The bottom edge dragged 365 pixels down, as the window system resizes: scale 1.5, stored.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto before = peer->getBounds();
    peer->setBounds (before.withHeight (before.getHeight() + 365), false);
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->getWidth() == 1092; }, 2000));
    EXPECT_FLOAT_EQ (window->currentScale(), 1.5f);
    EXPECT_FLOAT_EQ (mixer->padWindowScale, 1.5f);
    ASSERT_NE (mixer->settingsFile(), nullptr);
    EXPECT_DOUBLE_EQ (mixer->settingsFile()->getDoubleValue ("padWinScale"), 1.5);

    // The listing icon shows the listing; its grid icon brings the grid back.
    clickIn (*window, panel.listButton);
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->isListMode() && window->listing() != nullptr; }, 2000));
    EXPECT_TRUE (window->listing()->isShowing());
    clickIn (*window, window->listing()->editorButton);
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return ! window->isListMode(); }, 2000));
    EXPECT_EQ (window->getWidth(), 1092);

    // Closing hides the window; the Pads button shows it again with the same selection.
    panel.selectPad (2, {});
    panel.selectPad (4, juce::ModifierKeys::shiftModifier);
    window->userTriedToCloseWindow();
    EXPECT_FALSE (window->isVisible());
    mixer->padsButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->isShowing(); }, 2000));
    EXPECT_EQ (mixer->padWindow.get(), window);
    EXPECT_EQ (panel.getSelection().size(), 3u);
    EXPECT_EQ (panel.getCurrentPad(), 4);

    // The pin icon docks the pads beside the master.
    clickIn (*window, panel.pinButton);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->padDock != nullptr && mixer->padDock->isShowing(); }, 2000));
    EXPECT_TRUE (mixer->padsPinned);
    EXPECT_TRUE (mixer->padDockShown);
    EXPECT_FALSE (window->isVisible());
}

} // namespace
