/*
 * Paints a face button straight into an image and compares single pixels with expected brightness
 * or colour, and sends mouse events to it by direct calls. The style number selects the drawing, a
 * lever for 3 and a push button for 1, while the toggle state decides what that drawing shows. No
 * window is opened, so hover and press are passed in as flags.
 */
#include "effectui/panels/FaceButton.h"

#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Calls paintButton directly, so the two flags are exactly what the test passes and do not depend
// on where the mouse is.
juce::Image paintFaceButton (Face::Button& button, bool over = false, bool down = false)
{
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    button.paintButton (g, over, down);
    return image;
}

TEST (FaceButton, TheLeverTiltsLeftWhenOffAndRightWhenOn)
{
    Face::Button button ("EQ in");
    button.style = 3;
    button.setSize (80, 70);
    const auto off = paintFaceButton (button);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paintFaceButton (button);

    // The lever's end lies 9 px to one side and 18 px above the centre (40, 35).
    const juce::Point<int> leftEnd (33, 21), rightEnd (47, 21);
    // The probes lie 7 px beside and 14 px above the centre, which is 7/9 of the way to the
    // lever's end and thus on the lever itself.
    EXPECT_GT (off.getPixelAt (leftEnd.x, leftEnd.y).getBrightness(), 0.7f);
    EXPECT_LT (off.getPixelAt (rightEnd.x, rightEnd.y).getBrightness(), 0.35f);
    EXPECT_GT (on.getPixelAt (rightEnd.x, rightEnd.y).getBrightness(), 0.7f);
    EXPECT_LT (on.getPixelAt (leftEnd.x, leftEnd.y).getBrightness(), 0.35f);

    // The state goes back to off before the second paint, because the picture to match was taken
    // with the lever off.
    EXPECT_TRUE (samePixels (off, [&button] { button.setToggleState (false, juce::dontSendNotification);
                                              return paintFaceButton (button, true, true); }()))
        << "hover and press do not change the lever";
}

TEST (FaceButton, ThePushButtonLightsAmberWhenOnAndBrightensUnderTheMouse)
{
    Face::Button button ("Solo");
    button.style = 1;
    button.setSize (100, 28);
    button.setButtonText ("SOLO");

    // A point near the left edge at half height.
    const auto probe = [] (const juce::Image& image) { return image.getPixelAt (6, 14); };
    EXPECT_TRUE (near (probe (paintFaceButton (button)), juce::Colour (0xff34343b), 1));
    EXPECT_TRUE (near (probe (paintFaceButton (button, true, false)), juce::Colour (0xff3e3e46), 1));
    EXPECT_TRUE (near (probe (paintFaceButton (button, false, true)), juce::Colour (0xff3e3e46), 1));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (probe (paintFaceButton (button, true, false)), juce::Colour (0xff5a4326), 1));
}

TEST (FaceButton, ATinyPushButtonDrawsWithoutNegativeSizes)
{
    // A size of 0 still gets an image of 1 by 1 px, so painting has a valid target.
    for (const auto size : { juce::Point<int> (1, 1), juce::Point<int> (2, 2), juce::Point<int> (0, 0) })
    {
        Face::Button button ("x");
        button.setButtonText ("SOLO");
        button.setSize (size.x, size.y);
        const auto image = paintFaceButton (button);
        EXPECT_EQ (image.getWidth(), juce::jmax (1, size.x));
    }
}

TEST (FaceButton, OnlyTheLeftButtonPressesIt)
{
    juce::Component parent;
    parent.setSize (200, 100);
    Face::Button button ("Phase");
    button.setBounds (10, 10, 100, 28);
    parent.addAndMakeVisible (button);

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // Press and release are both sent, because a click counts only on release.
    button.mouseDown (mouseAt (button, { 20.0f, 10.0f }, rightButton));
    button.mouseUp (mouseAt (button, { 20.0f, 10.0f }, rightButton));
    EXPECT_EQ (clicks, 0) << "a right press opens learn and never switches";

    button.mouseDown (mouseAt (button, { 20.0f, 10.0f }, leftButton));
    button.mouseUp (mouseAt (button, { 20.0f, 10.0f }, leftButton));
    EXPECT_EQ (clicks, 1);
}

} // namespace
} // namespace ondrel::test
