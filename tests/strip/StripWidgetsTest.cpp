/*
 * Drives the strip's fader, value box, filter knob and insert slot box with hand-made mouse, wheel
 * and key events, and checks values and callback order. Small fixtures set the widgets up and
 * record what they report; a wheel sink as parent counts the events a widget hands up. The last
 * tests use a whole ChannelStrip with its areas set by hand, for wheel routing and help texts. The
 * reverse-wheel setting is process-wide, so tests that switch it on switch it off again.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "core/HelpTexts.h"
#include "strip/state/ValueScales.h"
#include "ui/MouseWheel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** A parent that counts the wheel events its children hand up. */
struct WheelSink : juce::Component
{
    // Does not call the base class, so an event that arrives here is counted and goes no further.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

/** A fader set up as the strip sets it up, `height` pixels tall, inside a wheel sink. */
struct Fader
{
    explicit Fader (int height)
    {
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Steps of 0.1 dB; the lowest value, -60, is the one the value box shows as "-inf".
        fader.setRange (-60.0, 6.0, 0.1);
        fader.setValue (0.0, juce::dontSendNotification);
        sink.setSize (100, height + 20);
        sink.addAndMakeVisible (fader);
        fader.setBounds (0, 0, 40, height);
    }

    // Worked out from the current value, so it has to be read again after the fader moves.
    float thumbY() { return fader.getPositionOfValue (fader.getValue()); }

    WheelSink sink;
    StripWidgets::FaderSlider fader;
};

TEST (FaderSliderTest, OnlyAPressWithin23PixelsOfTheThumbGrabsIt)
{
    Fader f (446);
    const auto y = f.thumbY();

    f.fader.mouseDown (mouseAt (f.fader, { 20.0f, y - 24.0f }, left));
    EXPECT_FALSE (f.fader.isGrabbed());
    // A drag that follows a missed press must not move the value, even though the slider receives
    // it.
    f.fader.mouseDrag (dragFrom (f.fader, { 20.0f, y - 24.0f }, { 20.0f, y - 100.0f }, left));
    EXPECT_DOUBLE_EQ (f.fader.getValue(), 0.0);
    f.fader.mouseUp (mouseAt (f.fader, { 20.0f, y - 100.0f }, {}));

    // The limit is inclusive: 23 pixels grab, 24 do not.
    f.fader.mouseDown (mouseAt (f.fader, { 20.0f, y - 23.0f }, left));
    EXPECT_TRUE (f.fader.isGrabbed());
    f.fader.mouseUp (mouseAt (f.fader, { 20.0f, y - 23.0f }, {}));
    EXPECT_FALSE (f.fader.isGrabbed());
}

TEST (FaderSliderTest, CtrlDragsAQuarterOfTheRangePerUsableTrackLength)
{
    struct Row
    {
        int height;
        float pixels;
    };

    // Both rows expect the same change: 100 / 400 and 10 / 40 are each 0.25, times a quarter of
    // the range is 0.0625. With a divisor of 14 the short fader would move by about 0.18.
    for (const auto row : { Row { 446, 100.0f }, Row { 60, 10.0f } })   // divisors 400 and 40 (not 14)
    {
        Fader f (row.height);
        const auto y = f.thumbY();
        f.fader.mouseDown (mouseAt (f.fader, { 20.0f, y }, left));
        ASSERT_TRUE (f.fader.isGrabbed());

        // Switches to the Ctrl drag without moving the pointer. The start is read after it, so the
        // expected difference covers the second drag alone.
        f.fader.mouseDrag (dragFrom (f.fader, { 20.0f, y }, { 20.0f, y }, ctrlLeft));
        const auto start = faderDbToPosition (f.fader.getValue());
        f.fader.mouseDrag (dragFrom (f.fader, { 20.0f, y }, { 20.0f, y + row.pixels }, ctrlLeft));

        // Compared as positions, not dB, because the quarter applies to the position scale.
        // Dragging down lowers it.
        EXPECT_NEAR (faderDbToPosition (f.fader.getValue()), start - 0.0625, 0.002) << row.height;
        f.fader.mouseUp (mouseAt (f.fader, { 20.0f, y + row.pixels }, {}));
    }
}

TEST (FaderSliderTest, TheWheelMovesItOnlyWithShift)
{
    // Fixes the direction first: with reverse off a negative delta raises the value. The steps
    // below run 0 to 1, then 0.9 with Ctrl, then 1.9.
    setReverseWheelEnabled (false);
    Fader f (200);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    f.fader.mouseWheelMove (mouseAt (f.fader, {}, shift), wheel (-1.0f));
    EXPECT_NEAR (f.fader.getValue(), 1.0, 1e-9);
    f.fader.mouseWheelMove (mouseAt (f.fader, {}, shift.withFlags (juce::ModifierKeys::ctrlModifier)), wheel (1.0f));
    EXPECT_NEAR (f.fader.getValue(), 0.9, 1e-9);
    f.fader.mouseWheelMove (mouseAt (f.fader, {}, shift), wheel (0.0f, -1.0f));   // Shift-wheel arrives as horizontal
    EXPECT_NEAR (f.fader.getValue(), 1.9, 1e-9);

    // The same delta now lowers the value, 1.9 to 0.9.
    setReverseWheelEnabled (true);
    f.fader.mouseWheelMove (mouseAt (f.fader, {}, shift), wheel (-1.0f));
    EXPECT_NEAR (f.fader.getValue(), 0.9, 1e-9);
    setReverseWheelEnabled (false);

    // Without Shift the fader keeps its value and passes the event to its parent.
    f.fader.mouseWheelMove (mouseAt (f.fader, {}), wheel (-1.0f));
    EXPECT_NEAR (f.fader.getValue(), 0.9, 1e-9);
    EXPECT_EQ (f.sink.wheels, 1);
}

TEST (FaderSliderTest, ADoubleClickWithoutAHandlerReturnsToZero)
{
    Fader f (200);
    f.fader.setValue (-12.0);
    f.fader.mouseDoubleClick (mouseAt (f.fader, {}));
    EXPECT_DOUBLE_EQ (f.fader.getValue(), 0.0);

    int calls = 0;
    // A handler replaces the return to zero instead of adding to it, so the value stays at -12.
    f.fader.onDoubleClick = [&] { ++calls; };
    f.fader.setValue (-12.0);
    f.fader.mouseDoubleClick (mouseAt (f.fader, {}));
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (f.fader.getValue(), -12.0);

    int rights = 0;
    f.fader.onRightClick = [&] { ++rights; };
    // Pressed right on the thumb, where a left press would grab.
    f.fader.mouseDown (mouseAt (f.fader, { 20.0f, f.thumbY() }, right));
    EXPECT_EQ (rights, 1);
    EXPECT_FALSE (f.fader.isGrabbed());
}

//==============================================================================
TEST (FaderValueBoxTest, ShowsTheLevelWithOneDecimal)
{
    const std::pair<double, const char*> rows[] = { { -60.0, "-inf" }, { -59.9, "-59.9" }, { 0.0, "0.0" },
                                                    { -12.5, "-12.5" }, { 6.0, "6.0" } };

    // Only the bottom of the range reads "-inf"; one step above it is already a number.
    for (const auto& [db, text] : rows)
        EXPECT_EQ (StripWidgets::FaderValueBox::levelText (db), text) << db;

    Fader f (200);
    StripWidgets::FaderValueBox box (f.fader);
    // While learning, the marker takes the place of the level.
    box.setLearning (true);
    EXPECT_EQ (box.shownText(), "CC?");
}

TEST (FaderValueBoxTest, TypedLevelsAreReadOrIgnored)
{
    // Covers spaces, letter case, a "db" suffix and a missing leading zero. Numbers outside the
    // range are clamped, 12 to 6 and -80 to -60, not refused.
    const std::pair<const char*, double> levels[] = { { "-inf", -60.0 }, { " -i ", -60.0 }, { "INF", -60.0 },
                                                      { " inf ", -60.0 }, { "-3.5db", -3.5 }, { "12", 6.0 },
                                                      { ".5", 0.5 }, { "+3", 3.0 }, { "-80", -60.0 } };

    for (const auto& [text, db] : levels)
    {
        const auto parsed = StripWidgets::FaderValueBox::parseTypedLevel (text);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_DOUBLE_EQ (*parsed, db) << text;
    }

    // Text without a number gives no value. Returning 0 instead would make a typing error jump the
    // fader to 0 dB.
    for (const char* text : { "abc", "x5", "", "db", "-" })
        EXPECT_FALSE (StripWidgets::FaderValueBox::parseTypedLevel (text).has_value()) << text;
}

TEST (FaderValueBoxTest, ReturnAppliesEscapeDoesNotAndTheWheelStepsWithoutShift)
{
    Fader f (200);
    StripWidgets::FaderValueBox box (f.fader);
    int changes = 0;
    f.fader.onValueChange = [&] { ++changes; };

    box.mouseDoubleClick (mouseAt (box, {}));
    ASSERT_TRUE (box.getEditor().isVisible());
    EXPECT_EQ (box.getEditor().getText(), "0.0");

    box.getEditor().setText ("-3.5db");
    box.finishEditing (true);
    EXPECT_FALSE (box.getEditor().isVisible());
    EXPECT_DOUBLE_EQ (f.fader.getValue(), -3.5);
    // One accepted edit notifies once, although both the editor and the fader change.
    EXPECT_EQ (changes, 1);

    box.beginEditing();
    box.getEditor().setText ("-20");
    box.finishEditing (false);
    EXPECT_DOUBLE_EQ (f.fader.getValue(), -3.5);

    box.beginEditing();
    box.getEditor().setText ("abc");
    // Accepting unreadable text still closes the editor, but keeps the level from before.
    box.finishEditing (true);
    EXPECT_DOUBLE_EQ (f.fader.getValue(), -3.5);
    EXPECT_FALSE (box.getEditor().isVisible());

    setReverseWheelEnabled (false);
    // Unlike the fader itself, the box needs no Shift: -3.5 goes up by 1 to -2.5, then Ctrl steps
    // down by 0.1 to -2.6.
    box.mouseWheelMove (mouseAt (box, {}), wheel (-1.0f));
    EXPECT_NEAR (f.fader.getValue(), -2.5, 1e-9);
    box.mouseWheelMove (mouseAt (box, {}, ctrlLeft), wheel (1.0f));
    EXPECT_NEAR (f.fader.getValue(), -2.6, 1e-9);
}

//==============================================================================
/** A filter knob set up as the strip's high-pass knob. */
struct Filter
{
    Filter()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalDrag);
        // The skew puts 1000 Hz at the middle of the travel: 1000 lies 980 above the minimum in a
        // span of 19980, and that ratio raised to the skew is 0.5. The interval of 0 means no
        // snapping.
        knob.setNormalisableRange ({ 20.0, 20000.0, 0.0, std::log (0.5) / std::log (980.0 / 19980.0), false });
        knob.setValue (20.0, juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, 20.0);
        knob.setSize (40, 40);
        // Reads the flag during the callback, the only moment when it tells a user's change from
        // the program's.
        knob.onValueChange = [this] { gestures.push_back (knob.userGesture); };
    }

    FilterKnob knob;
    std::vector<bool> gestures;
};

TEST (FilterKnobTest, ItsOwnHandlersMarkTheChangeAsTheUsers)
{
    setReverseWheelEnabled (false);
    Filter f;

    f.knob.mouseWheelMove (mouseAt (f.knob, {}), wheel (-1.0f));   // at 20 Hz one notch is still 1 Hz
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 21.0);

    // Sent synchronously, so its entry is recorded before the next gesture and the order of the
    // list holds.
    f.knob.setValue (1000.0, juce::sendNotificationSync);          // the program
    f.knob.mouseWheelMove (mouseAt (f.knob, {}, ctrlLeft), wheel (-1.0f));
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1010.0);

    // The down key with Shift takes back the 10 Hz that the Ctrl notch added.
    f.knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1000.0);

    f.knob.mouseDown (mouseAt (f.knob, {}, altLeft));               // back to the double-click value
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 20.0);
    f.knob.mouseUp (mouseAt (f.knob, {}, {}));

    // In order: wheel, program, Ctrl wheel, key, Alt press. The release adds no entry.
    EXPECT_EQ (f.gestures, (std::vector<bool> { true, false, true, true, true }));
    // The flag must drop after a gesture, or the next change by the program would count as the
    // user's.
    EXPECT_FALSE (f.knob.userGesture);
}

TEST (FilterKnobTest, SmoothWheelsAddUpToATwelfthBeforeAStep)
{
    Filter f;
    f.knob.setValue (1000.0, juce::dontSendNotification);

    // Two smooth events of 0.05 are collected without moving the knob. The third brings the total
    // to 0.15 and makes one step of 50 Hz.
    for (int i = 0; i < 2; ++i)
        f.knob.mouseWheelMove (mouseAt (f.knob, {}), wheel (-0.05f, 0.0f, true));

    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1000.0);
    f.knob.mouseWheelMove (mouseAt (f.knob, {}), wheel (-0.05f, 0.0f, true));
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1050.0);

    // The fader accepts a horizontal delta in place of a vertical one; this knob does not.
    f.knob.mouseWheelMove (mouseAt (f.knob, {}), wheel (0.0f, -1.0f));   // no vertical delta: nothing
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1050.0);
}

TEST (FilterKnobTest, APlainPressDragsInSteps)
{
    Filter f;
    int starts = 0, ends = 0;
    f.knob.onDragStart = [&] { ++starts; };
    f.knob.onDragEnd = [&] { ++ends; };
    // Full travel takes 100 pixels, so the 50 pixel drag from 20 Hz ends at the middle, which the
    // skew places at 1000 Hz.
    f.knob.setMouseDragSensitivity (100);

    f.knob.mouseDown (mouseAt (f.knob, { 10.0f, 10.0f }, left));
    f.knob.mouseDrag (dragFrom (f.knob, { 10.0f, 10.0f }, { 60.0f, 10.0f }, left));   // half the travel
    EXPECT_NEAR (f.knob.getValue(), 1000.0, 1.0);
    f.knob.mouseUp (mouseAt (f.knob, { 60.0f, 10.0f }, {}));

    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (f.gestures.back(), true);
}

//==============================================================================
/** An insert slot box with an empty entry and one effect, recording its callbacks. */
struct Slot
{
    // Item id 1 is the empty entry and 5 the effect, so `filled` decides which of the box's two
    // behaviours a test sees.
    explicit Slot (bool filled = true)
    {
        parent.setSize (200, 100);
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 120, 22);
        box.addItem ("- Empty -", 1);
        box.addItem ("Effect", 5);
        box.setSelectedId (filled ? 5 : 1, juce::dontSendNotification);

        box.onShowPopup = [this] { events.add ("list"); return true; };
        box.onBeforePopup = [this] { events.add ("before"); };
        // The answer decides what follows: true ends the click here, false lets it go on to open
        // the list.
        box.onBodyClick = [this] { events.add ("body"); return bodyHandles; };
        box.onClickRelease = [this] { events.add ("release"); };
        box.onShiftClick = [this] { events.add ("shift"); };
        box.onDragStart = [this] (const juce::MouseEvent&) { events.add ("dragStart"); };
        box.onDragMove = [this] (const juce::MouseEvent&) { events.add ("dragMove"); };
        box.onDrop = [this] (const juce::MouseEvent&) { events.add ("drop"); };
        box.onCtrlClick = [this] (const juce::MouseEvent&) { events.add ("ctrlDown"); };
        box.onCtrlDrag = [this] (const juce::MouseEvent&) { events.add ("ctrlDrag"); };
        box.onCtrlUp = [this] (const juce::MouseEvent&) { events.add ("ctrlUp"); };
        box.onRightClick = [this] (const juce::MouseEvent&) { events.add ("right"); return true; };
    }

    /** A press at `down`, optionally a drag to `to`, and the release there; then the posted work. */
    void click (juce::Point<float> down, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        box.mouseDown (mouseAt (box, down, mods));

        if (to != down)
            box.mouseDrag (dragFrom (box, down, to, mods));

        // Keeps Shift or Ctrl but drops the buttons, as in a real release, and carries the press
        // point so the box can tell a click from a drag.
        box.mouseUp (dragFrom (box, down, to, mods.withoutMouseButtons()));

        bool done = false;
        // Queued behind whatever the box posted on release, so once `done` is set that work has
        // run and its events are recorded. The loop must finish before `done` goes out of scope.
        juce::MessageManager::callAsync ([&done] { done = true; });
        runMessageLoopUntil ([&done] { return done; }, 5000);
    }

    void click (juce::Point<float> at, juce::ModifierKeys mods = left) { click (at, at, mods); }

    juce::Component parent;
    StripWidgets::InsertSlotBox box;
    juce::StringArray events;
    bool bodyHandles = true;
};

TEST (InsertSlotBoxTest, TheArrowZoneOpensTheListAndTheBodyAsksFirst)
{
    Slot s;
    // The box is 120 wide and the arrow zone is its right 18 pixels: x = 101 is still the body, x
    // = 102 below is the arrow.
    s.click ({ 120.0f - 19.0f, 10.0f });
    EXPECT_EQ (s.events.joinIntoString (","), "release,body");

    s.events.clear();
    s.click ({ 120.0f - 18.0f, 10.0f });
    EXPECT_EQ (s.events.joinIntoString (","), "release,before,list");

    s.events.clear();
    s.bodyHandles = false;
    s.click ({ 10.0f, 10.0f });
    EXPECT_EQ (s.events.joinIntoString (","), "release,body,before,list");
}

TEST (InsertSlotBoxTest, AnEmptySlotOpensItsListAnywhereAndNeverDrags)
{
    Slot s (false);
    // Moves 20 pixels, well past the drag distance, yet no drag starts and the body handler is not
    // asked.
    s.click ({ 10.0f, 10.0f }, { 30.0f, 10.0f });
    EXPECT_EQ (s.events.joinIntoString (","), "release,before,list");
}

TEST (InsertSlotBoxTest, FivePixelsStartADragAndFourAreStillAClick)
{
    Slot s;
    // The distance is measured diagonally: 3 across and 2 down is the root of 13, about 3.6.
    s.click ({ 10.0f, 10.0f }, { 13.0f, 12.0f });   // 3.6 px
    EXPECT_EQ (s.events.joinIntoString (","), "release,body");

    s.events.clear();
    s.click ({ 10.0f, 10.0f }, { 14.0f, 10.0f });
    EXPECT_EQ (s.events.joinIntoString (","), "release,body");

    s.events.clear();
    // Sent step by step, as click() makes only one drag event. The one that crosses the limit
    // gives dragStart, the next gives dragMove, and the drop replaces the release callback.
    s.box.mouseDown (mouseAt (s.box, { 10.0f, 10.0f }, left));
    s.box.mouseDrag (dragFrom (s.box, { 10.0f, 10.0f }, { 15.0f, 10.0f }, left));
    s.box.mouseDrag (dragFrom (s.box, { 10.0f, 10.0f }, { 40.0f, 10.0f }, left));
    s.box.mouseUp (dragFrom (s.box, { 10.0f, 10.0f }, { 40.0f, 10.0f }, {}));
    EXPECT_EQ (s.events.joinIntoString (","), "dragStart,dragMove,drop");
    EXPECT_FALSE (s.box.isDragging());
}

TEST (InsertSlotBoxTest, ShiftCtrlAndRightPressesLeaveNoClickBehind)
{
    Slot s;
    s.click ({ 10.0f, 10.0f }, shiftLeft);
    EXPECT_EQ (s.events.joinIntoString (","), "shift");

    s.events.clear();
    // Moves 30 pixels, far enough for a normal drag, but a press begun with Ctrl stays in its own
    // set of callbacks until the release.
    s.click ({ 10.0f, 10.0f }, { 10.0f, 40.0f }, ctrlLeft);
    EXPECT_EQ (s.events.joinIntoString (","), "ctrlDown,ctrlDrag,ctrlUp");

    s.events.clear();
    s.click ({ 10.0f, 10.0f }, right);
    EXPECT_EQ (s.events.joinIntoString (","), "right");

    // Shift on an empty slot is a plain click.
    Slot empty (false);
    empty.click ({ 10.0f, 10.0f }, shiftLeft);
    EXPECT_EQ (empty.events.joinIntoString (","), "release,before,list");
}

TEST (InsertSlotBoxTest, AReleaseOutsideTheBoxOrOnADisabledOneOpensNothing)
{
    Slot e (false);
    // The release at y = 60 is below the 22 pixel box. The release callback still runs, so a
    // caller can end what the press began, but no list opens.
    e.click ({ 10.0f, 10.0f }, { 10.0f, 60.0f });
    EXPECT_EQ (e.events.joinIntoString (","), "release");

    e.events.clear();
    // A component counts as disabled when its parent is, so the box itself needs no change.
    e.parent.setEnabled (false);
    e.click ({ 10.0f, 10.0f });
    EXPECT_EQ (e.events.joinIntoString (","), "release");
}

//==============================================================================
TEST (StripWheelTest, TheRowsScrollAndEverythingElseGoesUp)
{
    // Used here only for its clock. The strip under test sits in the sink instead, which is
    // declared first and so outlives it.
    StripArea area;
    WheelSink sink;
    sink.setSize (400, 900);
    ChannelStrip strip (Type::audio, 1);
    sink.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 100, 880);

    strip.areas.insert = { 0, 200, 100, 60 };
    strip.insertViewport.setBounds (0, 210, 100, 40);
    // Content of 200 in a view of 40 leaves 160 pixels to scroll, so the first event is used up by
    // the rows.
    strip.insertContent.setSize (100, 200);

    area.newGesture();
    strip.mouseWheelMove (mouseAt (strip, { 50.0f, 220.0f }), wheel (-1.0f));
    EXPECT_EQ (sink.wheels, 0);
    EXPECT_GT (strip.insertViewport.getTargetPosition().y, 0.0);

    // Moves the clock on, so that this event is judged by its own pointer position and not as part
    // of the previous scroll.
    area.newGesture();
    strip.mouseWheelMove (mouseAt (strip, { 50.0f, 600.0f }), wheel (-1.0f));
    EXPECT_EQ (sink.wheels, 1);

    // The send rows cannot scroll: the viewport hands the event back and it goes up once.
    strip.areas.sends = { 0, 300, 100, 60 };
    strip.sendViewport.setBounds (0, 310, 100, 40);
    // The content is exactly as tall as the view, which leaves nothing to scroll.
    strip.sendContent.setSize (100, 40);
    area.newGesture();
    strip.mouseWheelMove (mouseAt (strip, { 50.0f, 320.0f }), wheel (-1.0f));
    EXPECT_EQ (sink.wheels, 2);

    // A horizontal gesture over the rows goes up as well.
    area.newGesture();
    // Over the insert rows, which can still scroll; only the missing vertical delta sends the
    // event up.
    strip.mouseWheelMove (mouseAt (strip, { 50.0f, 220.0f }), wheel (0.0f, -1.0f));
    EXPECT_EQ (sink.wheels, 3);
}

TEST (StripTooltipTest, PaintedAreasHaveTheirHelpTexts)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // The rectangles do not overlap, so a point inside one can match only that area's text. The
    // point (10, 10) lies in none of them and gives an empty tip.
    s.areas.badge = { 70, 80, 20, 20 };
    s.areas.icon = { 4, 530, 92, 36 };
    s.areas.name = { 4, 848, 92, 28 };
    s.meterArea = { 60, 600, 10, 150 };

    EXPECT_EQ (s.tooltipAt ({ 75, 85 }), helpText ("h.s.mono"));
    EXPECT_EQ (s.tooltipAt ({ 10, 540 }), helpText ("h.s.icon"));
    EXPECT_EQ (s.tooltipAt ({ 10, 850 }), helpText ("h.s.name"));
    EXPECT_EQ (s.tooltipAt ({ 65, 700 }), helpText ("h.s.meter"));
    EXPECT_EQ (s.tooltipAt ({ 10, 10 }), "");
    // The comparisons above would also pass if both sides were the same wrong text, so this one
    // checks real wording.
    EXPECT_TRUE (helpText ("h.s.meter").startsWith ("Level meter."));

    s.midiPortName = "Keys";
    // The tip is built from the current port name, which goes on a line of its own above the help
    // text.
    s.refreshMidiPortTip();
    EXPECT_EQ (s.midiPortBox.getTooltip(), "Keys\n" + helpText ("h.s.midiPort"));
}

TEST (InsertMenuChoiceTest, SearchEntriesMapToScopes)
{
    // The index is not a plain offset from the first id: the ids ending in 04 to 06 give 1 to 3.
    // The one ending in 01 gives -1, just like an ordinary item id such as 5.
    EXPECT_EQ (insertMenuChoiceIndex (0x3fffff00), 0);
    EXPECT_EQ (insertMenuChoiceIndex (0x3fffff04), 1);
    EXPECT_EQ (insertMenuChoiceIndex (0x3fffff05), 2);
    EXPECT_EQ (insertMenuChoiceIndex (0x3fffff06), 3);
    EXPECT_EQ (insertMenuChoiceIndex (0x3fffff01), -1);
    EXPECT_EQ (insertMenuChoiceIndex (5), -1);
}

} // namespace
} // namespace ondrel::test
