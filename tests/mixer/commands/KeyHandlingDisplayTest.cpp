/*
 * Checks the parts of key handling that need real keyboard focus, with the mixer shown in a window
 * on a display. Keys are passed straight to the mixer's key handler, while focus changes, button
 * clicks and the closing of windows may need the message loop to run before they can be seen.
 * Tests therefore wait for a condition with a time limit, or run the loop briefly, before they
 * check the result. Without a display the tests are skipped.
 */
#include "MixerTestRig.h"

#include "mixer/commands/KeyCommandsWindow.h"
#include "platform/ScreenReaderState.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A mixer in a window on the test display, so that the keyboard focus is real. */
class KeyHandlingDisplayTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        // The skip leaves SetUp before the mixer exists and the test body does not run, but
        // TearDown still does. TearDown must therefore cope with a null mixer.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        mixer = showMixerWithoutDevice ({ 0, 0, 1400, 700 });
        mixer->stopTimer();
        test::runMessageLoopFor (50);
    }

    void TearDown() override
    {
        // The sink is cleared first because a test may have given it a reference to a local list,
        // which is gone by now.
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
        clearStripSelection();
        mixer.reset();
        MixerTest::TearDown();
    }

    // Returns whether the mixer used the key. False means that the press is left for others to
    // handle.
    bool press (int code, int mods = 0) { return mixer->keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0), nullptr); }

    // Focus may arrive only after messages have been handled, so this waits up to a second. The
    // false argument asks for focus on the component itself, not on one of its children.
    bool focusOn (juce::Component& c)
    {
        c.grabKeyboardFocus();
        return test::runMessageLoopUntil ([&] { return c.hasKeyboardFocus (false); }, 1000);
    }

    std::unique_ptr<MainComponent> mixer;
};

TEST_F (KeyHandlingDisplayTest, LeftAndRightTravelAlongTheToolbarRing)
{
    ASSERT_TRUE (focusOn (mixer->fileButton));
    // The ring wraps round: left from the first button lands on the last one, and right comes back
    // to the first.
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_TRUE (mixer->helpTipsButton.hasKeyboardFocus (false));
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_TRUE (mixer->fileButton.hasKeyboardFocus (false));
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_TRUE (mixer->editButton.hasKeyboardFocus (false));

    // A member that cannot take the focus is passed over.
    mixer->viewButton.setEnabled (false);
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_TRUE (mixer->setupButton.hasKeyboardFocus (false));
}

TEST_F (KeyHandlingDisplayTest, F10GoesToTheMenuBarFromAStrip)
{
    ScreenReaderState::shared().setQuery ([] { return true; });
    juce::StringArray spoken;
    setAnnouncementSink ([&] (const juce::String& text, bool) { spoken.add (text); });

    auto& strip = *mixer->strips[1];
    strip.setSelected (true);
    // A strip's toggle is outside the toolbar ring, so the same arrow key that moves the focus
    // there moves the strip selection from 1 to 2 here.
    ASSERT_TRUE (focusOn (strip.muteToggle));
    EXPECT_TRUE (press (juce::KeyPress::rightKey)) << "not a ring member: the arrow runs the commands";
    EXPECT_EQ (selectedStrips().getFirst(), mixer->strips[2]);

    EXPECT_TRUE (press (juce::KeyPress::F10Key));
    EXPECT_TRUE (mixer->fileButton.hasKeyboardFocus (false));
    EXPECT_EQ (spoken.strings.getLast(), "Menu bar, File");
    // Only plain F10 goes to the menu bar. With Shift the press is not used.
    EXPECT_FALSE (press (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier));

    // Space clicks the focused button for a screen reader's user.
    int clicks = 0;
    // Replacing the handler keeps the file menu from opening and lets the click be counted. The
    // loop then runs before the count is read, so a posted click has arrived by then.
    mixer->fileButton.onClick = [&] { ++clicks; };
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    test::runMessageLoopFor (50);
    EXPECT_EQ (clicks, 1);
}

} // namespace

namespace
{
using namespace ondrel;

TEST_F (KeyHandlingDisplayTest, TheKeyCommandsWindowOpensOnceAndClosesLater)
{
    EXPECT_TRUE (mixer->invokeCommand ("window.keys"));
    auto* window = dynamic_cast<KeyCommandsUi::Window*> (mixer->keyCommandsWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 680);

    // The first command row gets the selection and the list the focus.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return window->content().list.getSelectedRow() == 1; }, 1000));

    mixer->showKeyCommands();
    EXPECT_EQ (mixer->keyCommandsWindow.get(), window) << "a second request only raises it";

    // A change is saved at once.
    window->content().clearKey (1);
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{\"file.new\": \"\"}");

    // The mixer owns the window, and the button that closes it is inside it, so the window is
    // destroyed later from the message loop. The window pointer must not be used after this step.
    window->content().closeButton.triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->keyCommandsWindow == nullptr; }, 1000));
}

} // namespace
