// A face plate in a window on the test display: the knob and the button that have the
// keyboard focus show the amber ring, and the focus never comes from a click.
#include "effectui/panels/PassiveEqEditor.h"

#include "effects/dynamics/PassiveEq.h"

#include "EffectUiTestSupport.h"
#include "MessageLoop.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct PlateWindow
{
    PlateWindow()
    {
        const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        editor.setTopLeftPosition (user.getX() + 20, user.getY() + 20);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        runMessageLoopFor (100);
    }

    PassiveEq effect;
    PassiveEqEditor editor { effect };
};

juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false);
}

bool amberAt (const juce::Image& image, juce::Point<int> p)
{
    return near (image.getPixelAt (p.x, p.y), juce::Colour (0xffe8963a), 40);
}

TEST (FacePlateInAWindow, TheFocusedKnobAndButtonShowTheAmberRing)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    PlateWindow rig;
    auto* knob = rig.editor.getKnobs()[0];   // 78 x 78: the ring of radius r + 2 = 38 around (39, 39)
    auto* button = rig.editor.getButtons()[0];

    EXPECT_FALSE (amberAt (snapshotOf (*rig.editor.getKnobs()[1]), { 39, 1 })) << "no ring without the focus";
    knob->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([knob] { return knob->hasKeyboardFocus (false); }, 2000));
    EXPECT_TRUE (amberAt (snapshotOf (*knob), { 39, 1 })) << "the ring above the knob";
    EXPECT_TRUE (amberAt (snapshotOf (*knob), { 1, 39 }));

    EXPECT_FALSE (amberAt (snapshotOf (*button), { 40, 0 }));
    button->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([button] { return button->hasKeyboardFocus (false); }, 2000));
    EXPECT_TRUE (amberAt (snapshotOf (*button), { 40, 0 })) << "the rounded ring along the top";
    EXPECT_FALSE (amberAt (snapshotOf (*knob), { 39, 1 })) << "the knob lost the focus";

    // Return presses the focused switch.
    ASSERT_NE (rig.editor.getPeer(), nullptr);
    EXPECT_TRUE (rig.editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (runMessageLoopUntil ([&rig] { return rig.effect.param (PassiveEq::eqIn) == 0.0f; }, 2000));

    // A click on the knob leaves the focus where it was.
    knob->mouseDown (mouseAt (*knob, { 39.0f, 39.0f }, leftButton));
    knob->mouseUp (mouseAt (*knob, { 39.0f, 39.0f }, leftButton));
    EXPECT_TRUE (button->hasKeyboardFocus (false));
}

} // namespace
} // namespace ondrel::test
