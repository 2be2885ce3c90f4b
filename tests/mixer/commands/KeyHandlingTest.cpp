/*
 * Checks the order in which the mixer offers a key press to its handlers, without a window or real
 * focus. The fixture replaces two of the mixer's queries, the focused component and the keys held
 * down, so a test sets those values and then passes a press to the key handler. The returned flag
 * says whether the press was used. The strip selection and the learn session outlive a single
 * mixer, so they are cleared around the tests.
 */
#include "MixerTestRig.h"

#include "mixer/commands/CommandCatalogue.h"
#include "mixer/learn/FaderMidi.h"
#include "mixer/learn/LearnedMaps.h"
#include "strip/StripSelection.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A mixer whose keyboard focus and key state the test sets. */
class KeyHandlingTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeMixerWithoutDevice();
        mixer->stopTimer();
        // Both callbacks read the fixture's fields at the time of the call, so a test can change
        // the focus or the held keys between two presses.
        mixer->focusedComponent = [this] { return focused; };
        mixer->isKeyCurrentlyDown = [this] (int code) { return down.contains (code); };
        clearStripSelection();
    }

    void TearDown() override
    {
        // A learn left pending would take the first key of the next test, because a running learn
        // comes before the other handlers.
        FaderMidi::cancelLearn (false);
        clearStripSelection();
        mixer.reset();
        MixerTest::TearDown();
    }

    bool press (int code, int mods = 0) { return mixer->keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0), nullptr); }
    // The index counts from 0, so the command pad.3 is read as trigger (2).
    float trigger (int pad) const { return mixer->engine.samplePads.pads[(size_t) pad].trigger.load(); }
    void clearTrigger (int pad) { mixer->engine.samplePads.pads[(size_t) pad].trigger.store (0.0f); }

    std::unique_ptr<MainComponent> mixer;
    juce::Component* focused = nullptr;
    juce::Array<int> down;
};

TEST_F (KeyHandlingTest, EscapeClosesTheAboutWindowOnly)
{
    mixer->strips[2]->setSelected (true);
    // A plain component is enough here, because closing only means that the pointer becomes null.
    mixer->aboutWindow = std::make_unique<juce::Component>();
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (mixer->aboutWindow, nullptr);
    EXPECT_EQ (selectedStrips().size(), 1);

    // The second Escape finds no window and clears the selection instead. Each press does one
    // thing only, in this order.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (selectedStrips().isEmpty());
    EXPECT_FALSE (press (juce::KeyPress::escapeKey)) << "nothing to deselect: the key falls through";
}

TEST_F (KeyHandlingTest, AHeldPadKeyTriggersOnceUntilReleased)
{
    mixer->setCommandKey ("pad.3", "A");
    down.add ('A');
    EXPECT_TRUE (press ('A'));
    EXPECT_FLOAT_EQ (trigger (2), 1.0f);
    // The trigger is set back to zero by hand so that a second firing would show.
    clearTrigger (2);
    EXPECT_TRUE (press ('A')) << "a repeat is used but does not retrigger";
    EXPECT_FLOAT_EQ (trigger (2), 0.0f);

    // The key is still in the list of keys held down, so this state change must not release it.
    // The call returns false even though it updates the held keys, so the event is not claimed.
    EXPECT_FALSE (mixer->keyStateChanged (true, nullptr));
    EXPECT_TRUE (press ('A'));
    EXPECT_FLOAT_EQ (trigger (2), 0.0f);

    down.clear();
    // The held keys are compared with the real key state here. A is no longer down, so it is
    // dropped and the next press can trigger again.
    EXPECT_FALSE (mixer->keyStateChanged (false, nullptr));
    EXPECT_TRUE (mixer->heldPadKeys.isEmpty());
    EXPECT_TRUE (press ('A'));
    EXPECT_FLOAT_EQ (trigger (2), 1.0f);

    // With a text field focused the key types and plays nothing.
    clearTrigger (2);
    // The last press left A marked as held. Without clearing it, the missing trigger below could
    // be taken for a suppressed repeat and would not prove that the text field blocks the key.
    mixer->heldPadKeys.clear();
    juce::TextEditor editor;
    focused = &editor;
    EXPECT_FALSE (press ('A'));
    EXPECT_FLOAT_EQ (trigger (2), 0.0f);
    EXPECT_TRUE (mixer->heldPadKeys.isEmpty());
}

TEST_F (KeyHandlingTest, ArrowsOnAStripControlMoveTheSelection)
{
    mixer->strips[3]->setSelected (true);
    // The focus is on a fader, yet left and right go to the selection and are not kept for the
    // fader.
    focused = &mixer->strips[3]->fader;
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (selectedStrips().getFirst(), mixer->strips[4]);
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (selectedStrips().getFirst(), mixer->strips[3]);
}

TEST_F (KeyHandlingTest, AltAndAMenuLetterClicksItsMenuButton)
{
    juce::StringArray clicked;
    const std::pair<juce::Button*, const char*> buttons[] = {
        { &mixer->fileButton, "file" }, { &mixer->editButton, "edit" }, { &mixer->viewButton, "view" },
        { &mixer->setupButton, "setup" }, { &mixer->helpButton, "help" } };
    // The name is copied into each callback, because the loop variables are gone by the time a
    // button is clicked.
    for (auto [button, name] : buttons)
        button->onClick = [&clicked, n = juce::String (name)] { clicked.add (n); };

    const auto alt = juce::ModifierKeys::altModifier;
    EXPECT_TRUE (press ('F', alt));
    // The lower case letter works too, so the comparison ignores case.
    EXPECT_TRUE (press ('e', alt));
    EXPECT_TRUE (press ('V', alt));
    EXPECT_TRUE (press ('S', alt));
    EXPECT_TRUE (press ('H', alt));
    // Alt has to be the only modifier. Adding Shift or Ctrl leaves the press unused, as does a
    // letter without a menu.
    EXPECT_FALSE (press ('F', alt | juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press ('F', alt | juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (press ('G', alt));
    // The clicks are collected after the loop has run, and the joined string checks their order
    // and that none of the refused presses added one.
    test::runMessageLoopFor (50);
    EXPECT_EQ (clicked.joinIntoString (","), "file,edit,view,setup,help");
}

TEST_F (KeyHandlingTest, AKeyLearnTakesEveryKey)
{
    FaderMidi::LearnTarget { "0:1/mute" }.startLearn ({});
    // The selected strip is a witness: if Escape went past the learn to the commands, it would be
    // deselected.
    mixer->strips[1]->setSelected (true);
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (FaderMidi::learnSession(), nullptr);
    EXPECT_EQ (selectedStrips().size(), 1) << "the Escape did not reach the commands";

    FaderMidi::LearnTarget { "0:1/mute" }.startLearn ({});
    EXPECT_TRUE (press (juce::KeyPress::F9Key));
    EXPECT_EQ (learnedKeys().count ("0:1/mute"), 1u);

    // Now the learned key fires before the key commands.
    mixer->setCommandKey ("window.keys", "F9");
    EXPECT_TRUE (press (juce::KeyPress::F9Key));
    EXPECT_EQ (mixer->keyCommandsWindow, nullptr);
}

} // namespace
