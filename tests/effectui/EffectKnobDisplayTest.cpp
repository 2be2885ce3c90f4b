/*
 * Tries a knob's typed value entry with a real window and a running message loop: a double click
 * opens a popup, Return commits the text, and the popup goes away by itself. Popups disappear only
 * while messages are dispatched, so the tests hold them in SafePointers and run the loop, with a
 * time limit, until these turn null. A display and keyboard focus are needed.
 */
#include "effectui/EffectKnob.h"

#include "effectui/ValueEntryBox.h"
#include "ui/GlassPopup.h"

#include "MessageLoop.h"
#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A window on the desktop holding one knob over 0..5 without a step. */
struct KnobWindow
{
    KnobWindow()
    {
        const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        window.setBounds (user.getX() + 60, user.getY() + 60, 200, 160);
        window.addAndMakeVisible (knob);
        knob.setBounds (40, 30, 48, 48);
        // Only a component within a desktop window has a place on the screen and can receive
        // keyboard focus.
        window.addToDesktop (0);
        window.setVisible (true);
        knob.setValue (2.0, juce::dontSendNotification);
    }

    // Closes the popups still open while the knob is alive: dismiss the latest, wait until it is
    // deleted, then look for another. If one does not go within two seconds the loop gives up
    // instead of running for ever.
    ~KnobWindow()
    {
        while (auto* popup = GlassPopup::lastLaunched())
        {
            juce::Component::SafePointer<GlassPopup> safe (popup);
            popup->dismiss();

            if (! runMessageLoopUntil ([&safe] { return safe == nullptr; }, 2000))
                break;
        }
    }

    void doubleClick()
    {
        // Calls the handler directly, at the middle of the 48 by 48 knob.
        knob.mouseDoubleClick (mouseAt (knob, { 24.0f, 24.0f }, leftButton, 2));
    }

    juce::Component window;
    // Declared after the window, so it is destroyed first and leaves its parent while that still
    // exists.
    EffectKnob knob { ParamDef { "Depth", 0.0f, 5.0f, 1.0f, "", 0.0f, 1 } };
};

TEST (EffectKnobInAWindow, DoubleClickTypesAValueInAGlassPopupBesideTheKnob)
{
    KnobWindow rig;
    int changes = 0;
    rig.knob.onValueChange = [&] { ++changes; };

    rig.doubleClick();
    juce::Component::SafePointer<GlassPopup> popup (GlassPopup::lastLaunched());
    ASSERT_NE (popup, nullptr);
    auto* box = dynamic_cast<ValueEntryBox*> (popup->getContent());
    ASSERT_NE (box, nullptr);

    const auto knobOnScreen = rig.knob.getScreenBounds();
    EXPECT_EQ (popup->getScreenPosition(), juce::Point<int> (knobOnScreen.getX(), knobOnScreen.getBottom() + 2))
        << "just below the knob";
    EXPECT_TRUE (popup->isCurrentlyModal());
    EXPECT_EQ (box->getEditor().getText(), "2.0");

    // Focus arrives through the message loop. The popup is tested first, since `box` belongs to it
    // and dangles once it is gone.
    ASSERT_TRUE (runMessageLoopUntil ([&box, &popup] { return popup != nullptr && box->getEditor().hasKeyboardFocus (true); },
                                      3000));
    EXPECT_EQ (box->getEditor().getHighlightedRegion(), juce::Range<int> (0, 3)) << "all of the text selected";

    // A comma serves as the decimal point: "1,5" becomes 1.5.
    box->getEditor().setText ("1,5", juce::dontSendNotification);
    box->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 3000));
    EXPECT_DOUBLE_EQ (rig.knob.getValue(), 1.5);
    // Return and the closing of the popup together report the change once.
    EXPECT_EQ (changes, 1);
}

TEST (EffectKnobInAWindow, LaunchingASecondPopupClosesTheFirst)
{
    KnobWindow rig;
    rig.doubleClick();
    juce::Component::SafePointer<GlassPopup> first (GlassPopup::lastLaunched());
    ASSERT_NE (first, nullptr);

    rig.doubleClick();
    juce::Component::SafePointer<GlassPopup> second (GlassPopup::lastLaunched());
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second.getComponent(), first.getComponent());

    EXPECT_TRUE (runMessageLoopUntil ([&first] { return first == nullptr; }, 2000));
    // Looked at again after the loop has run: the messages that removed the first popup must not
    // take the second with it.
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isCurrentlyModal());
    EXPECT_NE (dynamic_cast<ValueEntryBox*> (second->getContent()), nullptr);
}

} // namespace
} // namespace ondrel::test
