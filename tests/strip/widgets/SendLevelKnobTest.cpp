/*
 * Drives a send level knob directly with made-up mouse, wheel, key and accessibility events and
 * checks the level and the callbacks that follow. The host sets up the shared wheel settings and a
 * manual clock, owns the knob as a child and counts what it reports. User changes arrive as
 * nudges, which carry the difference in dB and not the new level, while setValue changes the level
 * without a nudge. Steps are whole dB by default and tenths with Ctrl, and the result stays within
 * the range given to the constructor.
 */
#include "StripTestSupport.h"

#include "strip/StripServices.h"
#include "ui/MouseWheel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A knob inside a parent that counts the wheel events handed up, recording its reports. */
struct SendKnobHost : juce::Component
{
    // Wheel direction and the strip clock are set outside the knob, so each host resets them
    // before use. The destructor removes the clock again, because it is a member of this host.
    SendKnobHost (float minimum, float maximum, float defaultValue) : knob (minimum, maximum, defaultValue)
    {
        setReverseWheelEnabled (false);
        resetWheelDirectionHint();
        clock.setMillis (1.0e12);
        setStripClock (&clock);
        setSize (100, 100);
        addAndMakeVisible (knob);
        knob.setBounds (0, 0, 40, 40);
        knob.onValueNudged = [this] (float d) { nudges.push_back (d); };
        knob.onResetToDefault = [this] { ++resets; };
        knob.onInteraction = [this] { ++interactions; };
        knob.onRightClick = [this] { ++rights; };
        knob.onCtrlClick = [this] { ++ctrlClicks; };
    }

    ~SendKnobHost() override { setStripClock (nullptr); }

    // Component passes unused wheel events to its parent, so this counts exactly those the knob
    // did not take.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelsUp; }

    void turn (juce::MouseWheelDetails w, juce::ModifierKeys mods = {})
    {
        // Each wheel event comes a full second after the one before, which keeps successive turns
        // apart in time.
        clock.advanceMillis (1000.0);
        knob.mouseWheelMove (mouseAt (knob, { 20.0f, 20.0f }, mods), w);
    }

    bool key (int code, int mods = 0) { return knob.keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }

    ManualClock clock;
    SendLevelKnob knob;
    std::vector<float> nudges;
    int resets = 0, interactions = 0, rights = 0, ctrlClicks = 0, wheelsUp = 0;
};

TEST (SendLevelKnobTest, SpokenValues)
{
    // The sign comes from the level before rounding, so 0.3 is "+0 dB", while 0.03 is close enough
    // to zero to have none. At the low end, -59.5 still reads as off and -59.4 does not.
    const std::pair<float, const char*> rows[] = {
        { -60.0f, "off" }, { -59.5f, "off" }, { -59.4f, "-59 dB" }, { 11.96f, "+12 dB" }, { 11.95f, "+12 dB" },
        { -12.04f, "-12 dB" }, { 0.03f, "0 dB" }, { 0.3f, "+0 dB" }, { -6.6f, "-7 dB" }, { 3.4f, "+3 dB" },
    };

    for (const auto& [db, text] : rows)
        EXPECT_EQ (SendLevelKnob::accessibleValueText (db), text) << db;
}

TEST (SendLevelKnobTest, AltClickReturnsToTheDefaultWithoutANudge)
{
    SendKnobHost k (-24.0f, 6.0f, 0.0f);
    k.knob.setValue (-10.0f);
    k.knob.mouseDown (mouseAt (k.knob, { 20.0f, 20.0f }, altLeft));
    k.knob.mouseDrag (dragFrom (k.knob, { 20.0f, 20.0f }, { 20.0f, 0.0f }, altLeft));   // the press does not drag
    k.knob.mouseUp (mouseAt (k.knob, { 20.0f, 0.0f }, {}));

    EXPECT_FLOAT_EQ (k.knob.getValue(), 0.0f);
    // A reset is reported through its own callback, so the jump from -10 to 0 does not appear as a
    // nudge of 10.
    EXPECT_EQ (k.resets, 1);
    EXPECT_TRUE (k.nudges.empty());
}

TEST (SendLevelKnobTest, KeysStep)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    k.knob.setValue (-10.0f);

    EXPECT_TRUE (k.key (juce::KeyPress::homeKey));
    EXPECT_FLOAT_EQ (k.knob.getValue(), -60.0f);
    // The nudge is the distance travelled: -60 - (-10) = -50.
    EXPECT_EQ (k.nudges, (std::vector<float> { -50.0f }));

    struct Row
    {
        int code, mods;
        bool handled;
        float expected;
    };

    // The rows build on each other, each starting from the level the last one left. Shift steps by
    // 10 dB and Ctrl by 0.1 dB, and Ctrl wins when both are held. The plain down key goes from
    // -48.8 to -49.8 and then rounds to -50.
    const Row rows[] = {
        { juce::KeyPress::upKey, 0, true, -59.0f },
        { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, true, -49.0f },
        { juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, true, -48.9f },
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, true, -48.8f },
        { juce::KeyPress::downKey, 0, true, -50.0f },   // back onto whole dB
        { juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, false, -50.0f },
        { 'x', 0, false, -50.0f },
    };

    for (const auto& r : rows)
    {
        EXPECT_EQ (k.key (r.code, r.mods), r.handled) << r.code;
        EXPECT_NEAR (k.knob.getValue(), r.expected, 1e-4) << r.code;
    }

    SendKnobHost small (-3.0f, 3.0f, 0.0f);   // a range below 10 dB steps by 0.1
    small.key (juce::KeyPress::upKey);
    EXPECT_NEAR (small.knob.getValue(), 0.1f, 1e-5);
}

TEST (SendLevelKnobTest, DragsUpRaiseTheLevelPastATwoPixelThreshold)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    const juce::Point<float> from { 20.0f, 30.0f };

    k.knob.mouseDown (mouseAt (k.knob, from, left));
    // Screen y grows downwards, so going from 30 to 29 is one pixel up, which is still too little
    // to start a drag.
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 29.0f }, left));
    EXPECT_FLOAT_EQ (k.knob.getValue(), -60.0f);
    EXPECT_FALSE (k.knob.isDragging());

    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 20.0f }, left));   // 10 px: +6 dB in whole dB
    EXPECT_FLOAT_EQ (k.knob.getValue(), -54.0f);
    EXPECT_TRUE (k.knob.isDragging());

    // The fine rate is a tenth of the normal one. Without the new anchor it would apply to the
    // whole distance since the press, and the level would jump when Ctrl goes down. From -54, the
    // next 10 px add 0.6 and give -53.4.
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 20.0f }, ctrlLeft));   // Ctrl: anchor again, no jump
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 10.0f }, ctrlLeft));   // 10 px fine: +0.6
    EXPECT_NEAR (k.knob.getValue(), -53.4f, 1e-4);

    k.knob.mouseUp (mouseAt (k.knob, { 20.0f, 10.0f }, {}));
    EXPECT_FALSE (k.knob.isDragging());
    // One nudge comes from the normal drag and one from the fine drag. The move below the
    // threshold and the new anchor report nothing.
    EXPECT_EQ (k.nudges.size(), 2u);
}

TEST (SendLevelKnobTest, RightAndCtrlPressesReportAndDoNotDrag)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    const juce::Point<float> from { 20.0f, 30.0f };

    k.knob.mouseDown (mouseAt (k.knob, from, right));
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 0.0f }, right));
    EXPECT_EQ (k.rights, 1);
    EXPECT_FLOAT_EQ (k.knob.getValue(), -60.0f);

    k.knob.mouseDown (mouseAt (k.knob, from, ctrlLeft));   // not enabled: a fine drag
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 20.0f }, ctrlLeft));
    EXPECT_EQ (k.ctrlClicks, 0);
    EXPECT_NEAR (k.knob.getValue(), -59.4f, 1e-4);

    k.knob.ctrlClickEnabled = true;
    k.knob.mouseDown (mouseAt (k.knob, from, ctrlLeft));
    k.knob.mouseDrag (dragFrom (k.knob, from, { 20.0f, 0.0f }, ctrlLeft));
    EXPECT_EQ (k.ctrlClicks, 1);
    EXPECT_NEAR (k.knob.getValue(), -59.4f, 1e-4);
}

TEST (SendLevelKnobTest, TheWheelStepsAndHandsOnWhatItDoesNotUse)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    k.knob.setValue (0.0f);

    // With the normal direction a negative delta raises the level by 1 dB. Reversed, the same
    // delta lowers it.
    k.turn (wheel (-1.0f));
    EXPECT_FLOAT_EQ (k.knob.getValue(), 1.0f);
    k.turn (wheel (1.0f), juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (k.knob.getValue(), 0.9f, 1e-5);

    setReverseWheelEnabled (true);
    k.turn (wheel (-1.0f));
    // 0.9 - 1 = -0.1, which rounds to the whole dB 0.
    EXPECT_NEAR (k.knob.getValue(), 0.0f, 1e-5);
    setReverseWheelEnabled (false);

    k.turn (wheel (0.0f, -1.0f));   // a horizontal swipe scrolls the strip area
    // A small vertical part does not make the event a vertical turn: the larger horizontal part
    // decides, and the event goes to the parent.
    k.turn (wheel (-0.2f, -1.0f));
    EXPECT_EQ (k.wheelsUp, 2);

    k.knob.wheelNeedsAlt = true;
    k.turn (wheel (-1.0f));
    EXPECT_EQ (k.wheelsUp, 3);
    k.turn (wheel (-1.0f), juce::ModifierKeys::altModifier);
    // One step up from 0 gives 1, which also shows that the two swipes and the turn without Alt
    // left the level alone.
    EXPECT_NEAR (k.knob.getValue(), 1.0f, 1e-5);
}

TEST (SendLevelKnobTest, SetValueClampsAndReportsNoNudge)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    std::vector<float> changes;
    k.knob.onValueChange = [&] (float v) { changes.push_back (v); };

    k.knob.setValue (40.0f);
    k.knob.setValue (12.0f);
    k.knob.setValueByUser (12.0f);
    // 40 is clamped to 12 and reported once. The two later calls ask for the level already set, so
    // neither reports a change, and the user path sends no nudge either.
    EXPECT_EQ (changes, (std::vector<float> { 12.0f }));
    EXPECT_TRUE (k.nudges.empty());
}

TEST (SendLevelKnobTest, TypedLevelsAreSnappedToATenthWithinTheRange)
{
    SendKnobHost k (-24.0f, 6.0f, 0.0f);
    // Rounding to a tenth gives -3.3. The 9.0 below is limited to the top of the range, 6.
    commitSendLevelEntry (&k.knob, -3.27);
    EXPECT_NEAR (k.knob.getValue(), -3.3f, 1e-5);
    commitSendLevelEntry (&k.knob, 9.0);
    EXPECT_FLOAT_EQ (k.knob.getValue(), 6.0f);
    EXPECT_EQ (k.nudges.size(), 2u);
    EXPECT_GE (k.interactions, 2);

    juce::Component::SafePointer<SendLevelKnob> gone;
    {
        SendLevelKnob temporary (-60.0f, 12.0f, -60.0f);
        // The knob is destroyed at the end of this block, which turns the SafePointer null before
        // the next commit.
        gone = &temporary;
    }
    commitSendLevelEntry (gone, 3.0);   // a knob that no longer exists is ignored

    SendKnobHost send (-60.0f, 12.0f, -60.0f);
    EXPECT_FLOAT_EQ (send.knob.entryStartValue(), -60.0f);
    // A level a hair above the minimum is offered for editing as the minimum itself.
    send.knob.setValue (-59.995f);
    EXPECT_FLOAT_EQ (send.knob.entryStartValue(), -60.0f);
    EXPECT_FLOAT_EQ (k.knob.entryStartValue(), 6.0f);
}

TEST (SendLevelKnobTest, TheScreenReaderSetsValuesThroughTheUserPath)
{
    SendKnobHost k (-60.0f, 12.0f, -60.0f);
    auto handler = k.knob.createAccessibilityHandler();
    // The value interface belongs to the handler, so the handler has to stay alive while it is
    // used.
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (value->getCurrentValueAsString(), "off");
    EXPECT_DOUBLE_EQ (value->getRange().getInterval(), 0.5);

    value->setValue (100.0);
    EXPECT_FLOAT_EQ (k.knob.getValue(), 12.0f);
    value->setValueAsString ("-6");
    EXPECT_FLOAT_EQ (k.knob.getValue(), -6.0f);
    // Nudges are taken after clamping: 100 becomes 12, so the first is 12 - (-60) = 72, and the
    // second is -6 - 12 = -18.
    EXPECT_EQ (k.nudges, (std::vector<float> { 72.0f, -18.0f }));
}

} // namespace
} // namespace ondrel::test
