// Look-and-feel drawing that depends on the keyboard focus, in a real window on the test display.
#include "UiTestSupport.h"

#include "MessageLoop.h"
#include "ui/OndrelLookAndFeel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Keyboard focus needs a component that is showing in a native window, so this one goes on the
// desktop. The message loop then runs for 100 ms to let the window system's events arrive before a
// test asks for the focus.
struct FocusWindow : public juce::Component
{
    FocusWindow()
    {
        setBounds (120, 120, 300, 200);
        addToDesktop (0);
        setVisible (true);
        runMessageLoopFor (100);
    }

    ~FocusWindow() override { removeFromDesktop(); }
};

// Paints into an image of the button's size by a direct call, so the window supplies the focus
// state and nothing else.
juce::Image paintBackground (OndrelLookAndFeel& lf, juce::Button& button)
{
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    return image;
}

TEST (ButtonFocusRing, IsDrawnWhenTheButtonOrAChildHasTheFocus)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    OndrelLookAndFeel lf;
    FocusWindow window;
    juce::TextButton button ("Play");
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 80, 41);
    button.setWantsKeyboardFocus (true);

    const auto ring = juce::Colour (0xffa5c3eb);
    EXPECT_FALSE (near (paintBackground (lf, button).getPixelAt (1, 20), ring, 10)) << "no focus, no ring";

    button.grabKeyboardFocus();
    // The focus change may arrive as a window event, so the loop has to run before the state is
    // asserted.
    runMessageLoopFor (50);
    ASSERT_TRUE (button.hasKeyboardFocus (false));

    // The ring: 1.8 px on (1.5, 1.5, w - 2, h - 2), inside the 1 px outline.
    const auto focused = paintBackground (lf, button);
    // A 1.8 px stroke centred on x 1.5 spans 0.6 to 2.4, so pixel 1 is fully covered and shows the
    // pure ring colour; the same holds for row 1 at the top.
    EXPECT_TRUE (near (focused.getPixelAt (1, 20), ring, 10)) << describe (focused.getPixelAt (1, 20));
    EXPECT_TRUE (near (focused.getPixelAt (40, 1), ring, 10)) << describe (focused.getPixelAt (40, 1));
    EXPECT_TRUE (near (focused.getPixelAt (78, 20), ring, 10)) << describe (focused.getPixelAt (78, 20));
    EXPECT_FALSE (near (focused.getPixelAt (40, 20), ring, 10)) << "the face stays the gradient";

    // A focused child inside the button counts as well.
    juce::Component inner;
    inner.setWantsKeyboardFocus (true);
    button.addAndMakeVisible (inner);
    inner.setBounds (30, 10, 10, 10);
    inner.grabKeyboardFocus();
    runMessageLoopFor (50);
    // The focus now belongs to the child and has left the button itself, so the ring below depends
    // on the child being counted.
    ASSERT_TRUE (inner.hasKeyboardFocus (false));
    EXPECT_TRUE (near (paintBackground (lf, button).getPixelAt (1, 20), ring, 10));
}

} // namespace
} // namespace ondrel::test
