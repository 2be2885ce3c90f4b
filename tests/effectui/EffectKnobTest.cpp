/*
 * Drives the effect knob by calling its mouse, wheel and key handlers with made-up events, so no
 * window on the desktop is required. The tests go from the setup out of a ParamDef through keys,
 * drags and the wheel to value texts, the learn menu, painting and the typed entry. The learn
 * hooks and the reversed wheel are global; fixtures set them and reset them afterwards, so that
 * one test does not colour the next. The typed entry closes through the message loop, which those
 * tests have to run.
 */
#include "effectui/EffectKnob.h"

#include "effectui/AccentSource.h"
#include "effectui/ShiftWheel.h"
#include "effectui/ValueEntryBox.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "ui/GlassPopup.h"
#include "ui/LearnClickers.h"
#include "ui/MouseWheel.h"
#include "ui/ServiceHooks.h"

#include "EffectUiTestSupport.h"
#include "MessageLoop.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ondrel::test
{
namespace
{

// One decimal and no unit. The step is the last field set here, so the ones before it have to be
// spelled out.
ParamDef rangeDef (float minimum, float maximum, float step = 0.0f, float defaultValue = 0.0f)
{
    return { "Amount", minimum, maximum, defaultValue, "", 0.0f, 1, "", step };
}

const juce::ModifierKeys noMods;
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

//==============================================================================
TEST (EffectKnob, TakesItsRangeStepAndSweepFromTheParamDef)
{
    EffectKnob stepped (rangeDef (0.0f, 20.0f, 2.0f));
    EXPECT_EQ (stepped.getMinimum(), 0.0);
    EXPECT_EQ (stepped.getMaximum(), 20.0);
    EXPECT_EQ (stepped.getInterval(), 2.0);
    EXPECT_EQ (stepped.stepInterval, 2.0);
    EXPECT_EQ (stepped.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
    EXPECT_EQ (stepped.getTextBoxPosition(), juce::Slider::NoTextBox);

    const auto rotary = stepped.getRotaryParameters();
    // JUCE measures these angles clockwise from the top. The sweep starts at 210 degrees, at the
    // lower left, and ends at 510, which is 150 after a full turn, at the lower right: 300 degrees
    // of travel.
    EXPECT_NEAR (rotary.startAngleRadians, 7.0 * juce::MathConstants<double>::pi / 6.0, 1e-5);
    EXPECT_NEAR (rotary.endAngleRadians, 17.0 * juce::MathConstants<double>::pi / 6.0, 1e-5);
    EXPECT_TRUE (rotary.stopAtEnd);

    EffectKnob half (rangeDef (0.0f, 100.0f, 0.5f));
    EXPECT_EQ (half.stepInterval, 0.0) << "a step below 1 counts as none";
    EXPECT_EQ (half.getInterval(), 0.0);

    // The keyboard can reach the knob, but a click on it does not take the focus away from where
    // it is.
    EXPECT_TRUE (stepped.getWantsKeyboardFocus());
    EXPECT_FALSE (stepped.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (stepped.getTitle(), "Amount");
    EXPECT_EQ (stepped.getDescription(),
               translate ("Arrow keys: one step, Shift: ten steps, Control with Up or Down: 0.1. Home and End: the ends. "
                          "Double-click types a value."));
}

TEST (EffectKnob, SkewCentreSitsAtMidTravel)
{
    const ParamDef time { "Time", 1.0f, 2000.0f, 375.0f, "ms", 300.0f, 1, "DELAY", 0.1f };
    EffectKnob knob (time);
    // 300 sits at half of the travel, where a linear 1..2000 range would have about 1000. The next
    // line checks the way back.
    EXPECT_NEAR (knob.valueToProportionOfLength (300.0), 0.5, 1e-9);
    EXPECT_NEAR (knob.proportionOfLengthToValue (0.5), 300.0, 1e-6);

    const ParamDef outside { "Mix", 0.0f, 100.0f, 50.0f, "%", 100.0f };   // not strictly inside: linear
    EffectKnob linear (outside);
    // A quarter of the range at a quarter of the travel: no skew is applied.
    EXPECT_NEAR (linear.valueToProportionOfLength (25.0), 0.25, 1e-12);
}

TEST (EffectKnob, AnEmptyRangeNeverStartsADragAndPaintsSafely)
{
    // From 5 to 5 there is no travel that a mouse movement or an angle could be mapped to, so a
    // press must not announce a drag.
    EffectKnob knob (rangeDef (5.0f, 5.0f));
    knob.setSize (40, 40);
    bool started = false;
    knob.onDragStart = [&] { started = true; };
    knob.mouseDown (mouseAt (knob, { 20, 20 }, leftButton));
    EXPECT_FALSE (started);

    auto image = blankImage (40, 40);
    juce::Graphics g (image);
    // Nothing is compared; the test passes if painting an empty range comes to an end.
    knob.paint (g);
}

//==============================================================================
struct KeyRow
{
    const char* what;
    float minimum, maximum, step;
    double start;
    int key;
    juce::ModifierKeys mods;
    // What keyPressed() has to return. False leaves the key to the components around the knob.
    bool used;
    double expected;
};

class EffectKnobKeys : public ::testing::TestWithParam<KeyRow>
{
};

TEST_P (EffectKnobKeys, Step)
{
    const auto& row = GetParam();
    EffectKnob knob (rangeDef (row.minimum, row.maximum, row.step));
    knob.setValue (row.start, juce::dontSendNotification);
    int changes = 0;
    knob.onValueChange = [&] { ++changes; };

    EXPECT_EQ (knob.keyPressed (juce::KeyPress (row.key, row.mods, 0)), row.used) << row.what;
    EXPECT_NEAR (knob.getValue(), row.expected, 1e-9) << row.what;

    // No message loop runs here, so a count of one means the listener was called within
    // keyPressed(). Rows that leave the value alone check only the value and the return.
    if (! juce::approximatelyEqual (row.start, row.expected))
    {
        EXPECT_EQ (changes, 1) << row.what << ": the change is notified at once";
    }
}

const int up = juce::KeyPress::upKey, down = juce::KeyPress::downKey;
const int left = juce::KeyPress::leftKey, right = juce::KeyPress::rightKey;

// A step of 2 moves the value by 2, and Shift makes it ten steps, 0 to 20. Without a step an arrow
// moves 1 on 0..100 but 0.1 on 0..5. Ctrl with Up gives 0.1 only where there is no step: 50
// becomes 50.1, while 10 with step 2 becomes 12. At the upper end the key still counts as used, so
// it does not travel on.
INSTANTIATE_TEST_SUITE_P (Table, EffectKnobKeys, ::testing::Values (
    KeyRow { "step 2: arrow", 0, 20, 2, 10, up, noMods, true, 12 },
    KeyRow { "step 2: right arrow", 0, 20, 2, 10, right, noMods, true, 12 },
    KeyRow { "step 2: Shift", 0, 20, 2, 0, up, shift, true, 20 },
    KeyRow { "step 2: Ctrl+Up still a step", 0, 20, 2, 10, up, ctrl, true, 12 },
    KeyRow { "no step on 0..100: 1", 0, 100, 0, 50, down, noMods, true, 49 },
    KeyRow { "no step on 0..100: Shift 10", 0, 100, 0, 50, left, shift, true, 40 },
    KeyRow { "no step on 0..100: Ctrl+Up 0.1", 0, 100, 0, 50, up, ctrl, true, 50.1 },
    KeyRow { "0..5 without a step: 0.1", 0, 5, 0, 2, up, noMods, true, 2.1 },
    KeyRow { "step 0.5 counts as none", 0, 100, 0.5f, 50, up, noMods, true, 51 },
    KeyRow { "Home: the minimum", -24, 24, 0, 3, juce::KeyPress::homeKey, noMods, true, -24 },
    KeyRow { "End: the maximum", -24, 24, 0, 3, juce::KeyPress::endKey, noMods, true, 24 },
    KeyRow { "Home with Shift travels on", -24, 24, 0, 3, juce::KeyPress::homeKey, shift, false, 3 },
    KeyRow { "Ctrl+Left travels on", 0, 100, 0, 50, left, ctrl, false, 50 },
    KeyRow { "Alt+Up travels on", 0, 100, 0, 50, up, alt, false, 50 },
    KeyRow { "another key travels on", 0, 100, 0, 50, 'a', noMods, false, 50 },
    KeyRow { "at the top: stays", 0, 20, 2, 20, up, noMods, true, 20 }));

//==============================================================================
struct DragFixture : ::testing::Test
{
    // The default of 30 differs from the starting value of 50, so a reset can be told from a press
    // that did nothing.
    EffectKnob knob { rangeDef (0.0f, 100.0f, 0.0f, 30.0f) };
    int starts = 0, ends = 0;

    void SetUp() override
    {
        knob.setSize (40, 40);
        knob.setValue (50.0, juce::dontSendNotification);
        knob.onDragStart = [this] { ++starts; };
        knob.onDragEnd = [this] { ++ends; };
    }

    // The height stays at 20 throughout, so only sideways movement can change the value.
    void press (float x, juce::ModifierKeys mods) { knob.mouseDown (mouseAt (knob, { x, 20 }, mods)); }
    void drag (float x, juce::ModifierKeys mods) { knob.mouseDrag (mouseAt (knob, { x, 20 }, mods)); }
    void release (float x) { knob.mouseUp (mouseAt (knob, { x, 20 }, noMods)); }
};

TEST_F (DragFixture, ARightwardDragRaisesAndCtrlMidDragDoesNotJump)
{
    press (0, leftButton);
    EXPECT_EQ (starts, 1);

    drag (25, leftButton);   // a tenth of the 250 px sweep
    EXPECT_NEAR (knob.getValue(), 60.0, 1e-9);

    // The mouse has not moved, only Ctrl is new. Were the finer rate applied to the whole way from
    // the press, the value would fall back to 51.
    drag (25, leftButton.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (knob.getValue(), 60.0, 1e-9) << "pressing Ctrl re-anchors";

    // 25 px from the new anchor would be 10 at the normal rate, so it is 1 here: 60 becomes 61.
    drag (50, leftButton.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (knob.getValue(), 61.0, 1e-9) << "ten times finer";

    drag (50, leftButton);
    EXPECT_NEAR (knob.getValue(), 61.0, 1e-9) << "releasing Ctrl re-anchors too";

    // Counted from the anchor at 50: 50 px to the left are a fifth of the sweep, so 61 drops by
    // 20.
    drag (0, leftButton);
    EXPECT_NEAR (knob.getValue(), 41.0, 1e-9);

    release (0);
    EXPECT_EQ (ends, 1);
}

TEST_F (DragFixture, AltClickSetsTheDefaultAndItsDragDoesNothing)
{
    press (0, leftButton.withFlags (juce::ModifierKeys::altModifier));
    EXPECT_EQ (knob.getValue(), 30.0);

    // Alt is no longer held, so the knob has to remember how the press began; an ordinary drag
    // over 100 px would add 40.
    drag (100, leftButton);
    EXPECT_EQ (knob.getValue(), 30.0);
    release (100);
    // An Alt click is not a drag, so neither callback may run, not even on release.
    EXPECT_EQ (starts, 0);
    EXPECT_EQ (ends, 0);

    // The next plain press drags again.
    press (0, leftButton);
    // Starts from the default: 30 plus a tenth of the range.
    drag (25, leftButton);
    EXPECT_NEAR (knob.getValue(), 40.0, 1e-9);
}

TEST_F (DragFixture, AltDoubleClickOpensNothing)
{
    // The last popup need not be null at this point, so the test checks that it stays the same
    // rather than that there is none.
    const auto* before = GlassPopup::lastLaunched();
    knob.mouseDoubleClick (mouseAt (knob, { 20, 20 }, leftButton.withFlags (juce::ModifierKeys::altModifier), 2));
    EXPECT_EQ (GlassPopup::lastLaunched(), before);
}

TEST_F (DragFixture, ADisabledKnobIgnoresDragsAltClicksAndTheWheel)
{
    knob.setEnabled (false);
    press (0, leftButton);
    drag (100, leftButton);
    press (0, leftButton.withFlags (juce::ModifierKeys::altModifier));
    knob.mouseWheelMove (mouseAt (knob, { 20, 20 }, noMods), wheelOf (0.5f));
    // Still 50: neither the 40 of the drag nor the default of 30 from the Alt press got through.
    EXPECT_EQ (knob.getValue(), 50.0);
    EXPECT_EQ (starts, 0);
}

//==============================================================================
struct WheelParent : juce::Component
{
    // Counts the wheel moves the knob does not keep. It does not call the base class, so they end
    // here.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

// Reverses the wheel for a scope and turns that off at its end, even if the test returns early.
struct ReverseWheel
{
    explicit ReverseWheel (bool on) { setReverseWheelEnabled (on); }
    ~ReverseWheel() { setReverseWheelEnabled (false); }
};

TEST (EffectKnobWheel, APositiveDeltaLowersUnlessReversed)
{
    EffectKnob knob (rangeDef (0.0f, 100.0f));
    knob.setValue (50.0, juce::dontSendNotification);

    knob.mouseWheelMove (mouseAt (knob, {}, noMods), wheelOf (0.1f));
    // A delta of 0.1 is worth 2 on a 0..100 range, and a positive one lowers the value.
    EXPECT_NEAR (knob.getValue(), 48.0, 1e-9);

    knob.mouseWheelMove (mouseAt (knob, {}, noMods), wheelOf (0.0f, -0.1f));
    EXPECT_NEAR (knob.getValue(), 50.0, 1e-9) << "a sideways wheel counts when there is no vertical delta";

    // In force from here to the end of the test, so the two moves above ran with the normal
    // direction.
    ReverseWheel reversed (true);
    knob.mouseWheelMove (mouseAt (knob, {}, noMods), wheelOf (0.1f));
    EXPECT_NEAR (knob.getValue(), 52.0, 1e-9);
}

TEST (EffectKnobWheel, InsideAShiftWheelViewThePlainWheelPassesOn)
{
    WheelParent view;
    juce::Component row;
    EffectKnob knob (rangeDef (0.0f, 100.0f));
    view.addAndMakeVisible (row);
    row.addAndMakeVisible (knob);
    // The mark is on the view, with a plain row in between, so the knob has to look further than
    // its direct parent.
    view.getProperties().set (fxChainShiftWheelProperty, true);
    knob.setValue (50.0, juce::dontSendNotification);

    knob.mouseWheelMove (mouseAt (knob, {}, noMods), wheelOf (0.1f));
    EXPECT_EQ (knob.getValue(), 50.0);
    EXPECT_EQ (view.wheels, 1) << "the view scrolls";

    knob.mouseWheelMove (mouseAt (knob, {}, shift), wheelOf (0.1f));
    EXPECT_NEAR (knob.getValue(), 48.0, 1e-9) << "Shift turns the knob";
    // The count has not moved: a wheel the knob uses is not passed on as well.
    EXPECT_EQ (view.wheels, 1);
}

//==============================================================================
TEST (EffectKnobText, FormatterParamTextAndOff)
{
    const ParamDef gain { "Gain", -80.0f, 12.0f, 0.0f, "dB", 0.0f, 1 };
    EffectKnob knob (gain);
    EXPECT_EQ (knob.getTextFromValue (-12.5), "-12.5 dB");
    // "Off" stands for the minimum, whatever the case and the spaces around it.
    EXPECT_EQ (knob.getValueFromText (" OFF "), -80.0);
    EXPECT_NEAR (knob.getValueFromText ("-6 dB"), -6.0, 1e-9);

    // A formatter replaces the whole text, unit included.
    knob.valueFormatter = [] (double v) { return "x" + juce::String (v, 1); };
    EXPECT_EQ (knob.getTextFromValue (2.0), "x2.0");
}

TEST (EffectKnobText, TooltipGivesTheRangeOfANumberAndTheNameOfAChoice)
{
    const ParamDef time { "Time", 1.0f, 2000.0f, 375.0f, "ms", 300.0f, 1, "DELAY", 0.1f };
    // Both ends of the range are written with the definition's single decimal and share one unit
    // at the end.
    EXPECT_EQ (EffectKnob (time).getTooltip(), "Time  (1.0 .. 2000.0 ms)\n" + helpText ("h.fx.knob"));

    const ParamDef count { "Voices", 1.0f, 8.0f, 2.0f, "", 0.0f, 0, "", 1.0f };
    EXPECT_EQ (EffectKnob (count).getTooltip(), "Voices  (1 .. 8)\n" + helpText ("h.fx.knob"));

    // With named choices the numbers 0 to 2 would tell the user nothing, so the range is left out.
    const ParamDef mode { "Mode", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Room|Hall|Plate" };
    EXPECT_EQ (EffectKnob (mode).getTooltip(), "Mode\n" + helpText ("h.fx.knob"));
    // Backs up the comparisons above: if the lookup merely gave the key back, both sides would
    // still agree.
    EXPECT_NE (helpText ("h.fx.knob"), "h.fx.knob");
}

//==============================================================================
struct Owner : juce::Component, FaderMidi::FxOwner
{
    explicit Owner (InsertEffect& e) : effect (e) {}
    InsertEffect* ownedEffect() const override { return &effect; }
    InsertEffect& effect;
};

// Nests the knob in an inner owner and that one in an outer owner. The learn hook records which
// effect it is asked about and has a path for the outer one only, so a knob that searched on after
// an empty answer would give itself away.
struct LearnFixture : ::testing::Test
{
    // The effects come before the owners, which keep references to them, and so are destroyed
    // after them.
    TableEffect outerEffect { { rangeDef (0, 1) }, "Outer" };
    TableEffect innerEffect { { rangeDef (0, 1) }, "Inner" };
    Owner outer { outerEffect }, inner { innerEffect };
    EffectKnob knob { ParamDef { "Drive", 0.0f, 10.0f } };
    std::vector<const void*> asked;
    juce::StringArray opened;

    void SetUp() override
    {
        outer.addAndMakeVisible (inner);
        inner.addAndMakeVisible (knob);
        // Both hooks capture this fixture, so TearDown() has to clear them before it is destroyed.
        paramLearnHook() = [this] (const void* effect, const juce::String& name)
        {
            asked.push_back (effect);
            return effect == &outerEffect ? "0:1/fx0/" + name : juce::String();
        };
        FaderMidi::menuAtMouseHook() = [this] (const juce::String& path) { opened.add (path); };
    }

    void TearDown() override
    {
        paramLearnHook() = nullptr;
        FaderMidi::menuAtMouseHook() = nullptr;
    }
};

TEST_F (LearnFixture, ARightPressAsksTheNearestOwnerOnly)
{
    knob.setValue (5.0, juce::dontSendNotification);
    knob.mouseDown (mouseAt (knob, {}, rightButton));
    ASSERT_EQ (asked.size(), (size_t) 1);
    EXPECT_EQ (asked[0], &innerEffect);
    EXPECT_TRUE (opened.isEmpty()) << "the inner effect gives no path and the outer one is not asked";

    // After a left press, 100 px would move this 0..10 range by 4.
    knob.mouseDrag (mouseAt (knob, { 100, 0 }, rightButton));
    knob.mouseUp (mouseAt (knob, { 100, 0 }, noMods));
    EXPECT_EQ (knob.getValue(), 5.0) << "the drag of a right press does nothing";

    // With the inner owner out of the way the outer one is nearest, and its path opens the menu.
    inner.removeChildComponent (&knob);
    outer.addAndMakeVisible (knob);
    knob.mouseDown (mouseAt (knob, {}, rightButton));
    EXPECT_EQ (opened, juce::StringArray ({ "0:1/fx0/Drive" }));

    paramLearnHook() = nullptr;
    knob.mouseDown (mouseAt (knob, {}, rightButton));
    EXPECT_EQ (opened.size(), 1) << "no hook: nothing";
}

//==============================================================================
struct AccentFrame : juce::Component, EffectUi::AccentSource
{
    juce::Colour accentColour() const override { return juce::Colour (0xffd98aa6); }
};

TEST (EffectKnobPaint, DrawsItsValueInTheEnclosingAccent)
{
    AccentFrame frame;
    // A plain component between the frame and the knob: the colour has to be found beyond the
    // direct parent.
    juce::Component editor;
    EffectKnob knob (rangeDef (0.0f, 100.0f));
    frame.addAndMakeVisible (editor);
    editor.addAndMakeVisible (knob);
    knob.setSize (60, 60);
    knob.setValue (100.0, juce::dontSendNotification);

    EXPECT_EQ (EffectUi::accentColourFor (knob), juce::Colour (0xffd98aa6));
    // The search begins above the component asked about, so a frame does not find its own colour.
    EXPECT_EQ (EffectUi::accentColourFor (frame), juce::Colour (EffectUi::defaultAccent)) << "its own kind does not count";

    // Paints the knob into a fresh image and counts the pixels within a tolerance of 10 of the
    // given colour, which allows for blended edges.
    auto countAccent = [&knob] (juce::Colour accent)
    {
        auto image = blankImage (60, 60);
        {
            // The inner scope ends the drawing before the pixels are read.
            juce::Graphics g (image);
            knob.paint (g);
        }
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (near (image.getPixelAt (x, y), accent, 10))
                    ++n;
        return n;
    };

    // The knob is at its maximum, so its value is drawn at full length; the limit of 20 asks only
    // for a clearly visible amount.
    EXPECT_GT (countAccent (juce::Colour (0xffd98aa6)), 20);

    // Without a parent there is no source left to find, so the same knob falls back to the default
    // colour.
    editor.removeChildComponent (&knob);
    EXPECT_GT (countAccent (juce::Colour (EffectUi::defaultAccent)), 20) << "green outside an accent source";
}

TEST (EffectKnobPaint, ZeroPointOfABipolarRange)
{
    EffectKnob bipolar (rangeDef (-24.0f, 24.0f));
    EXPECT_NEAR (bipolar.zeroProportion(), 0.5, 1e-12);
    EffectKnob unipolar (rangeDef (0.0f, 24.0f));
    // A range that starts at zero has no zero point inside its travel, and -1, which no proportion
    // can be, says so.
    EXPECT_EQ (unipolar.zeroProportion(), -1.0);
}

TEST (EffectKnobHover, EnterAndExitSetTheHoverFlag)
{
    EffectKnob knob (rangeDef (0.0f, 1.0f));
    knob.mouseEnter (mouseAt (knob, {}, noMods));
    EXPECT_TRUE (knob.isHovered());
    knob.mouseExit (mouseAt (knob, {}, noMods));
    EXPECT_FALSE (knob.isHovered());
}

//==============================================================================
/** The knob's value box in a modal glass popup that is not on the desktop. */
struct EntryFixture
{
    explicit EntryFixture (EffectKnob& knob)
    {
        auto owned = knob.makeValueEntry();
        // Taken before the box moves into the popup, which owns it from then on.
        box = owned.get();
        popup = new GlassPopup (std::move (owned));
        // No keyboard focus and no callback; the last argument has the popup deleted when its
        // modal state ends, and closed() waits for that.
        popup->enterModalState (false, nullptr, true);
    }

    ~EntryFixture()
    {
        if (popup != nullptr)
            delete popup.getComponent();
    }

    void typeAndReturn (const juce::String& text)
    {
        box->getEditor().setText (text, juce::dontSendNotification);
        box->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    // Deletion happens while messages are dispatched, so checking right after Return would be too
    // early.
    bool closed() { return runMessageLoopUntil ([this] { return popup == nullptr; }, 2000); }

    juce::Component::SafePointer<ValueEntryBox> box;
    juce::Component::SafePointer<GlassPopup> popup;
};

struct TypedRow
{
    const char* typed;
    float step;
    double start, expected;
};

class EffectKnobTyped : public ::testing::TestWithParam<TypedRow>
{
};

TEST_P (EffectKnobTyped, CommitsSnappedWithinTheRangeAndCloses)
{
    const auto& row = GetParam();
    // The range reaches from -20 to 100, so typed values can fall outside it at either end.
    EffectKnob knob (rangeDef (-20.0f, 100.0f, row.step));
    knob.setValue (row.start, juce::dontSendNotification);
    int changes = 0;
    knob.onValueChange = [&] { ++changes; };

    EntryFixture entry (knob);
    entry.typeAndReturn (row.typed);

    EXPECT_TRUE (entry.closed()) << row.typed;
    EXPECT_NEAR (knob.getValue(), row.expected, 1e-9) << row.typed;
}

// Without a step "1.234" lands on 1.2. With a step of 2 the allowed values count up from -20, and
// 8 is the one nearest to 7.4. Reading stops after the number, so "4:1" gives 4 and "-12dB" gives
// -12. Values outside the range end at its limits, and text without a number keeps the 3 the knob
// had.
INSTANTIATE_TEST_SUITE_P (Table, EffectKnobTyped, ::testing::Values (
    TypedRow { "1,5", 0, 0, 1.5 },
    TypedRow { "1.234", 0, 0, 1.2 },
    TypedRow { "7.4", 2, 0, 8.0 },
    TypedRow { "4:1", 0, 0, 4.0 },
    TypedRow { "-12dB", 0, 0, -12.0 },
    TypedRow { "500", 0, 0, 100.0 },
    TypedRow { "-99", 0, 0, -20.0 },
    TypedRow { "abc", 0, 3, 3.0 },
    TypedRow { "", 0, 3, 3.0 },
    TypedRow { "-", 0, 3, 3.0 }));

TEST (EffectKnobTyped, StartsFromTheKnobValueText)
{
    const ParamDef time { "Time", 1.0f, 2000.0f, 375.0f, "ms", 300.0f, 1 };
    EffectKnob knob (time);
    knob.setValue (375.0, juce::dontSendNotification);
    // The text is the bare number, without the unit, ready to be typed over.
    EXPECT_EQ (knob.makeValueEntry()->getEditor().getText(), "375.0");

    knob.setValue (0.25 + 1.0, juce::dontSendNotification);
    // The entry shows both decimals although the definition asks for one: it starts from the value
    // the knob really has.
    EXPECT_EQ (knob.makeValueEntry()->getEditor().getText(), "1.25");
}

TEST (EffectKnobTyped, ACommitAfterTheKnobWasDeletedDoesNothing)
{
    auto knob = std::make_unique<EffectKnob> (rangeDef (0.0f, 10.0f));
    EntryFixture entry (*knob);
    // The box outlives its knob here. Return must notice that, leave the value alone and still
    // close the popup.
    knob.reset();

    entry.typeAndReturn ("5");
    EXPECT_TRUE (entry.closed());
}

} // namespace
} // namespace ondrel::test
