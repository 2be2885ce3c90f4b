/*
 * Tests the pan knob's texts, typing, keys, drags, clicks, wheel, menu, accessibility and
 * painting. User actions are reported as nudges, the change from the old value to the new one, so
 * an action that changes nothing must report nothing. The position of the mouse decides what it
 * does: the dial takes drags, the value row below it opens the editor and takes the wheel. In
 * stereo pan mode a drag can also set the width. The wheel direction is a global setting, so the
 * tests set it themselves.
 */
#include "StripTestSupport.h"

#include "ui/MouseWheel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

/** A 52 x 68 pan knob (dial 52 px, value row 16 px) that records what it reports. */
struct PanKnobHost
{
    PanKnobHost()
    {
        // The setting is shared by all tests and would flip the expected signs if another had left
        // it on.
        setReverseWheelEnabled (false);
        parent.setSize (200, 200);
        parent.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 52, 68);
        knob.onPanNudged = [this] (float d) { panNudges.push_back (d); };
        knob.onWidthNudged = [this] (float d) { widthNudges.push_back (d); };
        knob.onWidthChange = [this] (float) { ++widthChanges; };
        knob.onModeChange = [this] (int m) { modes.push_back (m); };
        knob.onCentred = [this] (bool w) { centred.push_back (w); };
    }

    // Plays a whole gesture: press, moves, release. The path needs at least one point, because the
    // release happens at its last one.
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path, juce::ModifierKeys mods = left)
    {
        knob.mouseDown (mouseAt (knob, from, mods));

        // Each move also carries the point of the press, since the distance is measured from
        // there.
        for (auto p : path)
            knob.mouseDrag (dragFrom (knob, from, p, mods));

        knob.mouseUp (mouseAt (knob, *(path.end() - 1), {}));
    }

    // Calls the key handler directly; the result tells whether the knob took the key.
    bool key (int code, int mods = 0) { return knob.keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }

    juce::Component parent;
    PanKnob knob;
    std::vector<float> panNudges, widthNudges;
    std::vector<int> modes;
    std::vector<bool> centred;
    int widthChanges = 0;
};

TEST (PanKnobTest, ValueTexts)
{
    // Values below 0.05 either way read as plain 0. The others get a side letter and up to two
    // decimals.
    const std::pair<float, const char*> rows[] = { { 0.04f, "0" }, { -0.05f, "L0.05" }, { 30.0f, "R30" },
                                                   { -12.5f, "L12.5" }, { 0.25f, "R0.25" }, { -100.0f, "L100" } };

    for (const auto& [v, text] : rows)
        EXPECT_EQ (PanKnob::valueText (v), text) << v;

    // The spoken text uses whole numbers: 0.4 rounds to the centre and -29.6 to 30 on the left.
    EXPECT_EQ (PanKnob::accessibleText (0.4f), "Center");
    EXPECT_EQ (PanKnob::accessibleText (0.6f), "Right 1");
    EXPECT_EQ (PanKnob::accessibleText (-29.6f), "Left 30");
}

TEST (PanKnobTest, StereoEdges)
{
    struct Row
    {
        float pan, width, left, right;
    };

    // A span that would leave the range is pushed back whole: pan 80 with width 40 would be 40 to
    // 120 and becomes 20 to 100. At full width one edge stays at the end and the other comes in by
    // twice the pan, so 50 gives 0 to 100. With no width both edges sit on the pan.
    const Row rows[] = { { 80.0f, 40.0f, 20.0f, 100.0f }, { 0.0f, 100.0f, -100.0f, 100.0f }, { 50.0f, 100.0f, 0.0f, 100.0f },
                         { -30.0f, 100.0f, -100.0f, 40.0f }, { -90.0f, 30.0f, -100.0f, -40.0f }, { 10.0f, 0.0f, 10.0f, 10.0f } };

    for (const auto& r : rows)
    {
        const auto e = PanKnob::stereoEdges (r.pan, r.width);
        EXPECT_FLOAT_EQ (e.left, r.left) << r.pan << " " << r.width;
        EXPECT_FLOAT_EQ (e.right, r.right) << r.pan << " " << r.width;
    }
}

TEST (PanKnobTest, TypedValues)
{
    // The side letter may be in either case and may have a blank after it; a plain number keeps
    // its sign. The parser does not round, so -40.04 comes back as it is.
    const std::pair<const char*, float> rows[] = { { "r25", 25.0f }, { "L10", -10.0f }, { "C", 0.0f }, { "centre", 0.0f },
                                                   { "CENTER", 0.0f }, { "-40.04", -40.04f }, { "R 5", 5.0f } };

    for (const auto& [text, pan] : rows)
    {
        const auto parsed = PanKnob::parseTypedPan (text);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_FLOAT_EQ (*parsed, pan) << text;
    }

    // A side without a number is no value, and words that merely begin with a side letter are
    // refused.
    for (const char* text : { "abc", "L", "left", "x5", "" })
        EXPECT_FALSE (PanKnob::parseTypedPan (text).has_value()) << text;

    PanKnobHost k;
    k.knob.mouseDoubleClick (mouseAt (k.knob, { 26.0f, 60.0f }));   // the value row
    ASSERT_TRUE (k.knob.getValueEditor().isVisible());
    EXPECT_EQ (k.knob.getValueEditor().getText(), "0");

    k.knob.getValueEditor().setText ("  -40.04 ");
    k.knob.finishValueEditor (true);
    // Storing rounds what was typed, so -40.04 ends as -40, and the nudge holds the rounded move.
    EXPECT_FLOAT_EQ (k.knob.getPan(), -40.0f);
    EXPECT_EQ (k.panNudges, (std::vector<float> { -40.0f }));
    EXPECT_FALSE (k.knob.getValueEditor().isVisible());

    k.knob.showValueEditor();
    k.knob.getValueEditor().setText ("r250");
    // False closes the editor without taking the text over, so the pan must not move.
    k.knob.finishValueEditor (false);   // Escape
    EXPECT_FLOAT_EQ (k.knob.getPan(), -40.0f);

    k.knob.showValueEditor();
    k.knob.getValueEditor().setText ("r250");
    // The same text is now accepted, and its 250 is held at the end of the range.
    k.knob.finishValueEditor (true);
    EXPECT_FLOAT_EQ (k.knob.getPan(), 100.0f);
}

TEST (PanKnobTest, KeysStepWithinTheRangeAndReportOnlyRealChanges)
{
    PanKnobHost k;
    struct Row
    {
        int code, mods;
        bool handled;
        float expected;
    };

    // The rows run on one knob, so each expected value builds on the row before: a plain step is
    // 1, Shift makes it 10 and Ctrl 0.1. Ctrl with left or right is not consumed, which leaves
    // these keys to others.
    const Row rows[] = {
        { juce::KeyPress::leftKey, 0, true, -1.0f },
        { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, true, -11.0f },
        { juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, false, -11.0f },
        { juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, false, -11.0f },
        { juce::KeyPress::upKey, 0, true, -10.0f },
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, true, 0.0f },
        { juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, true, 0.1f },
        { juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, true, 0.0f },
        { juce::KeyPress::homeKey, juce::ModifierKeys::shiftModifier, true, 0.0f },
        { 'a', 0, false, 0.0f },
    };

    for (const auto& r : rows)
    {
        EXPECT_EQ (k.key (r.code, r.mods), r.handled) << r.code;
        EXPECT_NEAR (k.knob.getPan(), r.expected, 1e-5) << r.code;
    }

    k.knob.setPan (99.6f);
    // Starts with an empty list, so just the two key presses below are counted.
    k.panNudges.clear();
    k.key (juce::KeyPress::rightKey);
    k.key (juce::KeyPress::rightKey);
    EXPECT_FLOAT_EQ (k.knob.getPan(), 100.0f);
    ASSERT_EQ (k.panNudges.size(), 1u);
    // The first press is cut short at 100 and reports the 0.4 it really moved. The second moves
    // nothing and reports nothing.
    EXPECT_NEAR (k.panNudges[0], 0.4f, 1e-5);
}

TEST (PanKnobTest, BalanceDragsPanOnlyAndStereoPanPicksItsAxisOnce)
{
    PanKnobHost k;
    k.drag ({ 26.0f, 26.0f }, { { 26.0f, 40.0f } });   // vertical in Balance: no change
    EXPECT_FLOAT_EQ (k.knob.getPan(), 0.0f);
    EXPECT_TRUE (k.panNudges.empty());

    k.drag ({ 26.0f, 26.0f }, { { 28.0f, 26.0f }, { 36.0f, 26.0f } });   // 2 px: undecided; then 10 px: +8
    // The distance counts from the press and not from the point where the axis was decided: 10 px
    // at 0.8 each is 8.
    EXPECT_FLOAT_EQ (k.knob.getPan(), 8.0f);

    k.knob.setMode (PanKnob::stereoPan);
    k.knob.setWidth (50.0f);
    k.drag ({ 26.0f, 26.0f }, { { 27.0f, 31.0f }, { 60.0f, 36.0f } });   // 5 down, 1 sideways: the width, to the end
    EXPECT_FLOAT_EQ (k.knob.getPan(), 8.0f);
    // The second point is 34 px sideways and 10 px down, yet the axis chosen first stays: the
    // width grows by 10 x 0.8 and the pan is left alone.
    EXPECT_FLOAT_EQ (k.knob.getStereoWidth(), 58.0f);
    EXPECT_FALSE (k.widthNudges.empty());
}

TEST (PanKnobTest, CtrlMidDragReanchorsWithoutAJump)
{
    PanKnobHost k;
    const juce::Point<float> from { 26.0f, 26.0f };
    k.knob.mouseDown (mouseAt (k.knob, from, left));
    k.knob.mouseDrag (dragFrom (k.knob, from, { 36.0f, 26.0f }, left));     // +8
    // The mouse has not moved, but Ctrl changes the scale. Without a new anchor the 10 px so far
    // would count as 0.8 and the pan would jump back from 8.
    k.knob.mouseDrag (dragFrom (k.knob, from, { 36.0f, 26.0f }, ctrlLeft)); // anchor again
    EXPECT_FLOAT_EQ (k.knob.getPan(), 8.0f);
    // Only the 10 px since the new anchor count, at a tenth of the normal rate.
    k.knob.mouseDrag (dragFrom (k.knob, from, { 46.0f, 26.0f }, ctrlLeft)); // 10 px fine: +0.8
    EXPECT_NEAR (k.knob.getPan(), 8.8f, 1e-5);
    k.knob.mouseUp (mouseAt (k.knob, { 46.0f, 26.0f }, {}));
}

TEST (PanKnobTest, DoubleAndTripleClicksCentre)
{
    PanKnobHost k;
    k.knob.setMode (PanKnob::stereoPan);
    k.knob.setPan (40.0f);
    k.knob.setWidth (20.0f);

    // A double click centres the pan and leaves the width as it is.
    k.knob.mouseDoubleClick (mouseAt (k.knob, { 26.0f, 26.0f }));
    EXPECT_FLOAT_EQ (k.knob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (k.knob.getStereoWidth(), 20.0f);

    k.knob.setPan (40.0f);
    // The third click arrives as a press with a click count of 3. It resets the width too, which
    // the callback reports as true.
    k.knob.mouseDown (mouseAt (k.knob, { 26.0f, 26.0f }, left, 3));
    EXPECT_FLOAT_EQ (k.knob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (k.knob.getStereoWidth(), 100.0f);
    EXPECT_EQ (k.centred, (std::vector<bool> { false, true }));
    k.knob.mouseUp (mouseAt (k.knob, { 26.0f, 26.0f }, {}));
}

TEST (PanKnobTest, TheWheelTurnsItOverTheValueRowAndOverTheDialOnlyWithShift)
{
    // Stands in for the strip around the knob and counts the wheel events that the knob passes up.
    struct Sink : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    Sink sink;
    PanKnob knob;
    sink.setSize (100, 100);
    sink.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 52, 68);
    setReverseWheelEnabled (false);

    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 20.0f }), wheel (-1.0f));   // over the dial: the strip scrolls
    EXPECT_EQ (sink.wheels, 1);
    EXPECT_FLOAT_EQ (knob.getPan(), 0.0f);

    // The value row starts at y = 52. One notch is worth 4, and a negative delta turns the knob to
    // the right.
    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 60.0f }), wheel (-1.0f));
    EXPECT_FLOAT_EQ (knob.getPan(), 4.0f);
    // With Ctrl a notch is worth a tenth, so 4 becomes 3.6.
    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 60.0f }, ctrlLeft), wheel (1.0f));
    EXPECT_NEAR (knob.getPan(), 3.6f, 1e-5);

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Some systems turn the wheel sideways while Shift is held, so the horizontal delta has to
    // count here. 3.6 + 4 = 7.6 is rounded to 8.
    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 20.0f }, shift), wheel (0.0f, -1.0f));   // horizontal under Shift
    EXPECT_FLOAT_EQ (knob.getPan(), 8.0f);   // whole steps land on whole values

    setReverseWheelEnabled (true);
    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 60.0f }), wheel (-1.0f));
    EXPECT_FLOAT_EQ (knob.getPan(), 4.0f);
    // Put back at once, since the setting outlives this test.
    setReverseWheelEnabled (false);

    // Two smooth deltas add up to -0.10, which is not yet enough for a step.
    for (int i = 0; i < 2; ++i)
        knob.mouseWheelMove (mouseAt (knob, { 26.0f, 60.0f }), wheel (-0.05f, 0.0f, true));

    EXPECT_FLOAT_EQ (knob.getPan(), 4.0f);
    knob.mouseWheelMove (mouseAt (knob, { 26.0f, 60.0f }), wheel (0.0f));   // nothing vertical over the row: up
    EXPECT_EQ (sink.wheels, 2);
}

TEST (PanKnobTest, TheModeMenuSwitchesModesAndResets)
{
    PanKnobHost k;
    auto menu = k.knob.buildModeMenu();
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Item 4 resets the width, which has no use in Balance, the mode a new knob starts in.
        if (item.itemID == 4)
        {
            EXPECT_FALSE (item.isEnabled);
        }

        if (item.itemID == 1)
        {
            EXPECT_TRUE (item.isTicked);
        }

        items.add (item.text);
    }

    EXPECT_TRUE (items.contains ("Pan Mode"));
    EXPECT_TRUE (items.contains ("Reset Width (100%)"));

    // Sets a width that the switch must undo, then clears the counter so that just the switch
    // itself is measured.
    k.knob.setWidth (30.0f);
    k.widthChanges = 0;
    k.knob.handleModeMenuResult (2);
    EXPECT_EQ (k.knob.getMode(), PanKnob::stereoPan);
    EXPECT_FLOAT_EQ (k.knob.getStereoWidth(), 100.0f);
    // The new mode starts at full width, but this is no edit by the user and the width callback
    // stays silent.
    EXPECT_EQ (k.widthChanges, 0);
    k.knob.handleModeMenuResult (2);
    // Choosing the mode that is already active reports nothing, so two picks give one entry.
    EXPECT_EQ (k.modes, (std::vector<int> { 1 }));

    k.knob.setPan (20.0f);
    k.knob.setWidth (10.0f);
    // Item 3 centres the pan and item 4 restores the width.
    k.knob.handleModeMenuResult (3);
    k.knob.handleModeMenuResult (4);
    EXPECT_FLOAT_EQ (k.knob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (k.knob.getStereoWidth(), 100.0f);

    k.knob.handleModeMenuResult (1);
    // 0 is what a menu returns when it is closed without a choice, so it must change nothing.
    k.knob.handleModeMenuResult (0);
    EXPECT_EQ (k.modes, (std::vector<int> { 1, 0 }));
    EXPECT_TRUE (k.panNudges.empty());
}

TEST (PanKnobTest, TheScreenReaderReadsAndSetsThePan)
{
    PanKnobHost k;
    // The handler is made directly, so no screen reader has to run.
    auto handler = k.knob.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getCurrentValueAsString(), "Center");

    // A value from outside is held in the range just like a typed one.
    value->setValue (250.0);
    EXPECT_FLOAT_EQ (k.knob.getPan(), 100.0f);
    // The number at the start of the text counts with its own sign, and the word after it does not
    // turn it round.
    value->setValueAsString ("-30 left");
    EXPECT_FLOAT_EQ (k.knob.getPan(), -30.0f);
    EXPECT_EQ (value->getCurrentValueAsString(), "Left 30");
    EXPECT_DOUBLE_EQ (value->getRange().getInterval(), 1.0);
}

TEST (PanKnobTest, PaintsTheTrackTheValueArcAndTheEndDots)
{
    PanKnobHost k;
    k.knob.setPan (50.0f);
    juce::Image image (juce::Image::ARGB, 52, 68, true);

    {
        juce::Graphics g (image);
        k.knob.paint (g);
    }

    // Reads the pixel at an angle measured clockwise from the top, on a circle of 22 px around the
    // dial's centre at (26, 26).
    const auto at = [&] (float degrees) {
        const auto a = degrees * juce::MathConstants<float>::pi / 180.0f;
        return image.getPixelAt (juce::roundToInt (26.0f + 22.0f * std::sin (a)), juce::roundToInt (26.0f - 22.0f * std::cos (a)));
    };

    EXPECT_TRUE (nearColour (at (30.0f), juce::Colour (0xff40c040)));    // on the value arc, 0 to 75 degrees
    EXPECT_TRUE (nearColour (at (-90.0f), juce::Colour (0xff25252a)));   // the track
    // Checks the brightness and not an exact colour, since a small dot is mostly smoothed edge.
    EXPECT_GT (at (150.0f).getBrightness(), 0.8f);        // an end dot
}

} // namespace
} // namespace ondrel::test
