/*
 * Sends mouse presses to a ParamClicker and checks which learn menus they ask for. The fixture
 * nests a label in a button in an editor in a frame that owns an effect, and replaces two global
 * hooks: one turns an effect and a parameter name into a path, the other records the path of a
 * requested menu. The recorded list is what the test compares.
 */
#include "ui/LearnClickers.h"

#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A frame around an editor, standing for one effect. */
struct Frame : juce::Component, FaderMidi::FxOwner
{
    InsertEffect* ownedEffect() const override { return effect; }
    InsertEffect* effect = nullptr;
};

class LearnClickersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.effect = reinterpret_cast<InsertEffect*> (&frame);   // only compared, never used
        frame.addAndMakeVisible (editor);
        editor.addAndMakeVisible (button);
        button.addAndMakeVisible (label);
        editor.addAndMakeVisible (other);

        paramLearnHook() = [this] (const void* effect, const juce::String& name)
        {
            // An empty path means there is nothing to learn: "Drive" in this frame gives
            // "0:3/fx1/Drive", "Hidden" gives an empty string.
            return effect == frame.effect && name != "Hidden" ? "0:3/fx1/" + name : juce::String();
        };
        FaderMidi::menuAtMouseHook() = [this] (const juce::String& path) { opened.add (path); };
    }

    void TearDown() override
    {
        // Both hooks are global and their lambdas capture this fixture, so they must be cleared
        // before it is destroyed.
        paramLearnHook() = nullptr;
        FaderMidi::menuAtMouseHook() = nullptr;
    }

    static juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    }

    Frame frame;
    juce::Component editor, button, label, other;
    juce::StringArray opened;
};

TEST_F (LearnClickersTest, ARightPressOnAMappedControlOrItsChildOpensTheLearnMenuOfItsParameter)
{
    FaderMidi::ParamClicker clicker;
    clicker.attach (button, "Drive");
    clicker.attach (other, "Hidden");
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // The label was never attached itself; its press has to find "Drive" through its parent, the
    // button.
    clicker.mouseDown (pressOn (label, right));
    clicker.mouseDown (pressOn (button, right));
    clicker.mouseDown (pressOn (button, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    clicker.mouseDown (pressOn (editor, right));   // not mapped
    clicker.mouseDown (pressOn (other, right));    // the hook gives no path
    EXPECT_EQ (opened, juce::StringArray ({ "0:3/fx1/Drive", "0:3/fx1/Drive" }));
    EXPECT_EQ (FaderMidi::findFxOwner (&label), &frame);

    // Outside any effect frame nothing opens.
    editor.removeFromDesktop();
    // This cuts the parent chain from the label to the frame, while the button stays attached to
    // the clicker.
    frame.removeChildComponent (&editor);
    clicker.mouseDown (pressOn (label, right));
    EXPECT_EQ (opened.size(), 2);

    FaderMidi::menuAtMouseHook() = nullptr;
    FaderMidi::showMenuAtMouse ("0:1/fader");   // no learn menu installed: nothing happens
}

} // namespace
