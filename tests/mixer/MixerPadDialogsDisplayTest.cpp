#include "MenuWalk.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "PeerClicks.h"

#include "pads/views/PadDock.h"
#include "pads/views/PadListButton.h"
#include "pads/views/PadWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace
{
using namespace ondrel;

/** The pad views' dialogs opened through the mixer in a window on the test display, without
    an audio device: a pad's trigger stays where a key put it, since no block consumes it.
    Pad 1 plays on the Q key. The Pads button, a pad's menu and its item are worked the way a
    screen reader works them: a press sent through a window's peer can be lost to the display's
    own late pointer events, and what is tried here is where the dialogs open and who gets the
    keys. */
class MixerPadDialogsDisplayTest : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "the system's own file chooser is installed: it runs as a program of its own";

        mixer = makeMixerWithoutDevice();
        mixer->setBounds (0, 0, 1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::focusWindowOf (*mixer)) << "the mixer window is shown with the focus";
        mixer->setCommandKey ("pad.1", "Q");
        ASSERT_EQ (mixer->engine.samplePads.pads[0].key, 'Q');
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // A dialog whose opening was still on its way when the test ended opens first.
        test::runMessageLoopFor (30);
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* c = modal->getModalComponent (i))
                c->exitModalState (0);
        test::runMessageLoopFor (30);
        mixer.reset();
        MixerTest::TearDown();
    }

    /** Waits (at most two seconds) until no dialog or menu is open. */
    static bool allClosed()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return test::runMessageLoopUntil ([modal] { return modal->getNumModalComponents() == 0; }, 2000);
    }

    float padOneTrigger() const { return mixer->engine.samplePads.pads[0].trigger.load(); }

    /** The Q key pressed and released through a window's peer, as the display delivers it
        to the window that has the display's focus. */
    static void typeQ (juce::ComponentPeer& peer)
    {
        peer.handleKeyUpOrDown (true);
        peer.handleKeyPress (juce::KeyPress ('Q', juce::ModifierKeys(), 'q'));
        peer.handleKeyUpOrDown (false);
        test::runMessageLoopFor (30);
    }

    /** Runs an action of what a component tells a screen reader; false if it has none. */
    static bool invoke (juce::Component& c, juce::AccessibilityActionType action)
    {
        auto* handler = c.getAccessibilityHandler();
        return handler != nullptr && handler->getActions().invoke (action);
    }

    /** Q typed into each of these windows plays no pad and leaves no key held. */
    void expectQPlaysNothingIn (std::initializer_list<juce::ComponentPeer*> peers)
    {
        for (auto* peer : peers)
        {
            ASSERT_NE (peer, nullptr);
            typeQ (*peer);
            EXPECT_EQ (padOneTrigger(), 0.0f) << "typed into the window of " << peer->getComponent().getName();
        }
        EXPECT_TRUE (mixer->heldPadKeys.isEmpty());
    }

    /** Opens the floating pad window with the Pads button, and gives it the focus as the
        user's first click into it would. */
    PadWindow* openPadWindow()
    {
        mixer->padsPinned = false;
        EXPECT_TRUE (invoke (mixer->padsButton, juce::AccessibilityActionType::press));
        test::runMessageLoopUntil ([this] { return mixer->padWindow != nullptr && mixer->padWindow->isShowing(); },
                                   2000);
        auto* window = dynamic_cast<PadWindow*> (mixer->padWindow.get());
        if (window != nullptr && ! test::focusWindowOf (*window))
            ADD_FAILURE() << "the pad window never had the focus";
        return window;
    }

    /** The modal dialog of this kind that is open, once it is. */
    template <typename Dialog>
    static Dialog* openDialog()
    {
        Dialog* dialog = nullptr;
        test::runMessageLoopUntil ([&dialog]
        {
            dialog = dynamic_cast<Dialog*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            return dialog != nullptr && dialog->isVisible();
        }, 2000);
        return dialog;
    }

    /** The chooser is a desktop window of its own at the framework's normal size (600 x 500),
        titled "Load sample", not a part of the view that asked for it. */
    static void expectAWindowOfItsOwn (juce::FileChooserDialogBox& box, juce::Component& view)
    {
        EXPECT_EQ (box.getName(), "Load sample");
        EXPECT_TRUE (box.isOnDesktop());
        EXPECT_EQ (box.getParentComponent(), nullptr);
        EXPECT_FALSE (view.isParentOf (&box));
        EXPECT_NE (box.getPeer(), view.getPeer());
        EXPECT_GE (box.getWidth(), 600);
        EXPECT_GE (box.getHeight(), 500);

        // The keyboard focus goes into the chooser (its file name field or list).
        EXPECT_TRUE (test::runMessageLoopUntil ([&box] { return box.hasKeyboardFocus (true); }, 2000));
    }

    /** Closes the chooser as its Cancel button does, with nothing chosen. */
    static void cancel (juce::FileChooserDialogBox& box)
    {
        box.exitModalState (0);
        EXPECT_TRUE (allClosed());
    }

    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerPadDialogsDisplayTest, LoadSampleOnAPadWindowCellOpensAWindowOfItsOwnThatKeepsTheKeys)
{
    // The Pads button opens the floating pad window over the mixer.
    auto* window = openPadWindow();
    ASSERT_NE (window, nullptr);
    auto& panel = window->panel();
    auto& cell = *panel.cells[0];
    auto* windowPeer = window->getPeer();
    ASSERT_NE (windowPeer, nullptr);

    // Without a chooser the Q key typed into the panel plays pad 1.
    panel.grabKeyboardFocus();
    ASSERT_TRUE (test::runMessageLoopUntil ([&panel] { return panel.hasKeyboardFocus (false); }, 2000));
    typeQ (*windowPeer);
    ASSERT_EQ (padOneTrigger(), 1.0f) << "the key would play the pad";
    mixer->engine.samplePads.pads[0].trigger.store (0.0f);

    // Pad 1's menu, "Load sample".
    ASSERT_TRUE (invoke (cell, juce::AccessibilityActionType::showMenu));
    ASSERT_TRUE (test::pickFromOpenMenu ("Load sample"));
    auto* box = openDialog<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr) << "no chooser opened";
    expectAWindowOfItsOwn (*box, *window);
    EXPECT_FALSE (cell.isParentOf (box));
    EXPECT_TRUE (box->isAlwaysOnTop()) << "over the pad window, which stays on top";

    // Typed into the chooser, or into the pad window and the mixer behind it, Q plays nothing.
    expectQPlaysNothingIn ({ box->getPeer(), windowPeer, mixer->getPeer() });

    cancel (*box);
    EXPECT_FALSE (mixer->engine.samplePads.pads[0].isLoaded());
}

TEST_F (MixerPadDialogsDisplayTest, LoadSampleOnADockRowOpensAWindowOfItsOwnThatKeepsTheKeys)
{
    // With the pads pinned, the Pads button shows the dock inside the mixer window.
    mixer->padsPinned = true;
    ASSERT_TRUE (invoke (mixer->padsButton, juce::AccessibilityActionType::press));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->padDock != nullptr && mixer->padDock->isShowing(); },
                                            2000));
    auto* dock = dynamic_cast<PadDock*> (mixer->padDock.get());
    ASSERT_NE (dock, nullptr);
    auto& row = *dock->rows[0];
    auto* mixerPeer = mixer->getPeer();
    ASSERT_NE (mixerPeer, nullptr);

    // Without a chooser the Q key typed into the mixer plays pad 1.
    mixer->grabKeyboardFocus();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->hasKeyboardFocus (false); }, 2000));
    typeQ (*mixerPeer);
    ASSERT_EQ (padOneTrigger(), 1.0f) << "the key would play the pad";
    mixer->engine.samplePads.pads[0].trigger.store (0.0f);
    mixer->heldPadKeys.clear();

    // Row 1's menu, "Load sample".
    ASSERT_TRUE (invoke (row, juce::AccessibilityActionType::showMenu));
    ASSERT_TRUE (test::pickFromOpenMenu ("Load sample"));
    auto* box = openDialog<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr) << "no chooser opened";
    expectAWindowOfItsOwn (*box, *mixer);
    EXPECT_FALSE (row.isParentOf (box));

    expectQPlaysNothingIn ({ box->getPeer(), mixerPeer });

    cancel (*box);
    EXPECT_FALSE (mixer->engine.samplePads.pads[0].isLoaded());
}

TEST_F (MixerPadDialogsDisplayTest, TheRenameDialogOfAPadWindowCellIsAWindowOfItsOwnThatKeepsTheKeys)
{
    const auto wav = tempHome.home().getChildFile ("tone.wav");
    {
        juce::AudioBuffer<float> tone (1, 4800);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    ASSERT_TRUE (mixer->engine.samplePads.loadSample (0, wav));

    auto* window = openPadWindow();
    ASSERT_NE (window, nullptr);
    auto& cell = *window->panel().cells[0];

    // Pad 1's menu, "Rename sample file".
    ASSERT_TRUE (invoke (cell, juce::AccessibilityActionType::showMenu));
    ASSERT_TRUE (test::pickFromOpenMenu ("Rename sample file"));
    auto* alert = openDialog<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr) << "no dialog opened";
    EXPECT_EQ (alert->getName(), "Rename sample");
    EXPECT_TRUE (alert->isOnDesktop());
    EXPECT_FALSE (window->isParentOf (alert));
    EXPECT_TRUE (test::runMessageLoopUntil ([alert] { return alert->hasKeyboardFocus (true); }, 2000));

    // Typed into the dialog, or into the pad window and the mixer behind it, Q plays nothing.
    expectQPlaysNothingIn ({ alert->getPeer(), window->getPeer(), mixer->getPeer() });

    alert->exitModalState (0);
    EXPECT_TRUE (allClosed());
    EXPECT_TRUE (wav.existsAsFile()) << "cancelled: not renamed";
}

} // namespace
