// When the user's hand last reached the program, seen in real windows on the test display
// through their peers: a press, the wheel and a key count, a key a focused control takes for
// itself included, in a window the focus entered after the watch began, and keys that a
// text field or a pop-up menu takes whole; a pointer moving over a window does not.
#include "MessageLoop.h"
#include "ManualClock.h"
#include "PeerClicks.h"
#include "ui/UserInputWatch.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A top-level window of its own with a slider that takes the arrow keys. */
struct InputWindow : public juce::Component
{
    explicit InputWindow (int x)
    {
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (0.0, 10.0, 1.0);
        slider.setWantsKeyboardFocus (true);
        addAndMakeVisible (slider);
        setBounds (x, 100, 300, 200);
        slider.setBounds (20, 20, 60, 160);
        addToDesktop (0);
        setVisible (true);
        runMessageLoopFor (100);
    }

    ~InputWindow() override { removeFromDesktop(); }

    juce::ComponentPeer& peer() { return *getPeer(); }
    juce::Point<float> sliderCentre() { return slider.getBounds().getCentre().toFloat(); }

    juce::Slider slider;
};

struct UserInputDisplayTest : public ::testing::Test
{
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
    }

    /** Whether `input` counts: the watch's time is the clock's after it. */
    bool counts (const std::function<void()>& input)
    {
        clock.advanceMillis (1000);
        const auto before = watch.lastInputMillis();
        input();
        runMessageLoopFor (20);
        return watch.lastInputMillis() != before && watch.lastInputMillis() == clock.currentTimeMillis();
    }

    ManualClock clock;
    UserInputWatch watch { clock };
};

TEST_F (UserInputDisplayTest, APressTheWheelAndKeysCountAndAPointerMovingOverAWindowDoesNot)
{
    InputWindow window (100);
    const auto at = window.sliderCentre();
    const auto now = [] { return juce::Time::currentTimeMillis(); };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    EXPECT_FALSE (counts ([&]
    {
        window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now());
    })) << "a move";

    EXPECT_TRUE (counts ([&]
    {
        window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, now());
        window.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now());
    })) << "a press";

    EXPECT_TRUE (counts ([&]
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.25f;
        window.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, now(), wheel);
    })) << "the wheel";

    // The focused slider takes the arrow for itself: only the key's change of state reaches
    // the window.
    window.slider.grabKeyboardFocus();
    runMessageLoopFor (50);
    ASSERT_TRUE (window.slider.hasKeyboardFocus (false));
    const auto value = window.slider.getValue();
    EXPECT_TRUE (counts ([&]
    {
        window.peer().handleKeyUpOrDown (true);
        window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
        window.peer().handleKeyUpOrDown (false);
    })) << "an arrow the slider took";
    EXPECT_NE (window.slider.getValue(), value);

    // A window the focus enters later is watched too.
    InputWindow later (450);
    later.slider.grabKeyboardFocus();
    runMessageLoopFor (50);
    EXPECT_TRUE (counts ([&]
    {
        later.peer().handleKeyUpOrDown (true);
        later.peer().handleKeyPress (juce::KeyPress ('a'));
    })) << "a key in a later window";

    EXPECT_TRUE (counts ([&] { watch.noteUserInput(); })) << "noted by the program";
}

/** A key as the display delivers it: down, pressed, up. */
void typeKey (juce::ComponentPeer& peer, const juce::KeyPress& key)
{
    peer.handleKeyUpOrDown (true);
    peer.handleKeyPress (key);
    peer.handleKeyUpOrDown (false);
}

TEST_F (UserInputDisplayTest, KeysATextFieldOrAPopUpMenuTakesWholeCount)
{
    InputWindow window (100);
    juce::TextEditor field;
    window.addAndMakeVisible (field);
    field.setBounds (100, 20, 180, 24);
    ASSERT_TRUE (focusWindowOf (window));

    // A search field that takes every key, its state changes too.
    field.grabKeyboardFocus();
    runMessageLoopFor (50);
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (counts ([&] { typeKey (window.peer(), juce::KeyPress ('g', {}, 'g')); })) << "a letter the field took";
    EXPECT_EQ (field.getText(), "g");
    EXPECT_TRUE (counts ([&] { typeKey (window.peer(), juce::KeyPress (juce::KeyPress::returnKey)); })) << "Enter in the field";

    // A pop-up menu takes the keys of the window below it without the focus.
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    int chosen = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&field), [&chosen] (int result) { chosen = result; });
    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 2000));
    runMessageLoopFor (200);
    EXPECT_TRUE (counts ([&] { typeKey (window.peer(), juce::KeyPress (juce::KeyPress::downKey)); })) << "an arrow the menu took";
    EXPECT_TRUE (counts ([&] { typeKey (window.peer(), juce::KeyPress (juce::KeyPress::returnKey)); })) << "Enter in the menu";
    EXPECT_TRUE (runMessageLoopUntil ([&chosen] { return chosen >= 0; }, 2000));
    EXPECT_EQ (chosen, 1) << "the menu had the keys";
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (50);
}

} // namespace
} // namespace ondrel::test
