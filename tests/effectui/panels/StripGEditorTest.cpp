// The Channel Strip editor headless: its layout, the controls of every parameter, the
// knobs' labels and value texts, the pills and lamps writing and speaking, and the sync
// from the effect on the timer's tick.
#include "effectui/panels/StripGEditor.h"

#include "effectui/CreateCustomEditor.h"
#include "effectui/ParamText.h"

#include "MessageLoop.h"
#include "PanelTestSupport.h"
#include "RepaintPictures.h"
#include "StripGTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrel::test
{
namespace
{

using namespace StripGPanel;

// ADD_FAILURE marks the test as failed but lets it run on, and the empty rectangle returned then
// makes the caller's own comparison fail as well. An ASSERT could not be used here, since it needs
// a function returning void.
juce::Rectangle<int> boundsOf (const StripGEditor& editor, const juce::String& title)
{
    for (const auto& s : editor.getSections())
        if (s.title == title)
            return s.bounds;

    ADD_FAILURE() << "no section " << title;
    return {};
}

/** Whether the component or its children take mouse clicks. */
bool interceptsClicks (const juce::Component& c)
{
    // JUCE keeps one flag for the component itself and one for its children. Only with both false
    // do clicks fall through to whatever lies beneath.
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self || children;
}

/** Clicks a button as a mouse click would, and lets the click arrive. */
void click (juce::Button& button)
{
    // triggerClick only posts a message, so nothing has happened when it returns. Without running
    // the message loop afterwards, the checks that follow a click would still see the old
    // parameter value and toggle state.
    button.triggerClick();
    runMessageLoopFor (20);
}

//==============================================================================
TEST (StripGEditor, TheFactoryMakesItForTheChannelStripEffect)
{
    StripG effect;
    auto editor = createCustomEditor (effect);
    auto* strip = dynamic_cast<StripGEditor*> (editor.get());
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getWidth(), 720);
    EXPECT_EQ (strip->getHeight(), 763);
    // The editor starts its own timer when it is made, at 33 ms or about 30 ticks a second. Tests
    // that need full control over the ticks stop it and call timerCallback themselves.
    EXPECT_TRUE (strip->isTimerRunning());
    EXPECT_EQ (strip->getTimerInterval(), 33);
    EXPECT_STREQ (findEditorRow (editorRows(), 42)->editorName, "StripGEditor");
}

TEST (StripGEditor, SectionsMetersCurveAndPositionLabelSitWhereTheDesignPutsThem)
{
    // The effect is declared before the editor so that it is destroyed after it; the editor reads
    // the effect on each tick. The other tests keep the same order.
    FakeStripG effect;
    StripGEditor editor (effect);

    // The count comes first: together with the five lookups by title it shows that there is no
    // further section.
    ASSERT_EQ (editor.getSections().size(), 5u);
    EXPECT_EQ (boundsOf (editor, "INPUT / FILTERS"), juce::Rectangle<int> (4, 32, 704, 113));
    EXPECT_EQ (boundsOf (editor, "EQUALISER"), juce::Rectangle<int> (4, 151, 400, 518));
    EXPECT_EQ (boundsOf (editor, "EXPANDER / GATE"), juce::Rectangle<int> (412, 151, 296, 147));
    EXPECT_EQ (boundsOf (editor, "COMPRESSOR"), juce::Rectangle<int> (412, 304, 296, 147));
    EXPECT_EQ (boundsOf (editor, "LIMITER / OUTPUT"), juce::Rectangle<int> (412, 457, 296, 212));

    EXPECT_EQ (editor.getMeterPanel(), juce::Rectangle<int> (4, 675, 704, 74));
    // The three bars are 17 px high and start 19 px apart (681, 700, 719), which leaves 2 px
    // between them. The last ends at 736, inside the panel's bottom edge at 749.
    EXPECT_EQ (editor.expMeter.getBounds(), juce::Rectangle<int> (12, 681, 688, 17));
    EXPECT_EQ (editor.compMeter.getBounds(), juce::Rectangle<int> (12, 700, 688, 17));
    EXPECT_EQ (editor.outMeter.getBounds(), juce::Rectangle<int> (12, 719, 688, 17));
    // grMode separates the two bars that show a reduction, growing from the right end, from the
    // output bar, which shows a level growing from the left.
    EXPECT_TRUE (editor.expMeter.grMode);
    EXPECT_TRUE (editor.compMeter.grMode);
    EXPECT_FALSE (editor.outMeter.grMode);
    EXPECT_EQ (editor.expMeter.getLabel(), "EXP");
    EXPECT_EQ (editor.outMeter.getTooltip(), "OUT: Output level, the peak holds for two seconds");

    // The curve and the labels are given relative to the section, so its corner (4, 151) is added
    // to get editor coordinates: the curve's (8, 392) becomes (12, 543).
    const auto eq = boundsOf (editor, "EQUALISER").getPosition();
    EXPECT_EQ (editor.curve.getBounds(), juce::Rectangle<int> (8, 392, 384, 84) + eq);
    EXPECT_FALSE (interceptsClicks (editor.curve));

    const juce::Label* position = nullptr;
    juce::StringArray bandLabels;

    // The position label is picked out by its text and the rest keep their order, so the
    // comparison below checks both the band names and their sequence from high to low.
    for (auto* label : editor.getLabels())
    {
        if (label->getText() == "EQ POSITION")
            position = label;
        else
            bandLabels.add (label->getText());
    }

    ASSERT_NE (position, nullptr);
    EXPECT_EQ (position->getBounds(), juce::Rectangle<int> (12, 484, 100, 26) + eq);
    EXPECT_EQ (bandLabels, juce::StringArray ({ "HF", "HMF", "LMF", "LF" }));
    EXPECT_EQ (editor.getLabels()[1]->getBounds(), juce::Rectangle<int> (6, 116, 38, 85) + eq);
    EXPECT_EQ (editor.getLabels()[0]->findColour (juce::Label::textColourId), juce::Colour (0xffe0605a));
}

TEST (StripGEditor, EveryParameterHasOneControlAtItsPlace)
{
    FakeStripG effect;
    StripGEditor editor (effect);

    // The counts add up to the 36 parameters: 23 knobs, 8 lamps and 5 choices. The 11 pills are
    // those five choices, one with three pills and four with two.
    EXPECT_EQ (editor.getKnobs().size(), 23);
    EXPECT_EQ (editor.getPills().size(), 11);
    EXPECT_EQ (editor.getLamps().size(), 8);

    // A multiset keeps duplicates, so a parameter bound to two knobs, or to a knob and a lamp, is
    // counted twice and fails the check for exactly one. A plain set would hide it.
    std::multiset<int> bound;

    for (auto* knob : editor.getKnobs())
        bound.insert (knob->paramIndex);

    for (const int p : { 1, 29, 30, 31, 32, 33, 34, 35 })
    {
        EXPECT_NE (editor.findLamp (p), nullptr) << p;
        bound.insert (p);
    }

    // A choice has one pill for each of its values, so it is entered once for the whole group, not
    // once per pill.
    for (const int p : { 4, 8, 15, 24, 25 })
    {
        EXPECT_FALSE (editor.findPills (p).empty()) << p;
        bound.insert (p);
    }

    for (int p = 0; p < 36; ++p)
        EXPECT_EQ (bound.count (p), 1u) << "parameter " << p;

    // A knob at (x, y) of its section: knob (x + 15, y + 24, 36 x 36), marks (x - 8, y + 14),
    // name (x, y, 66 x 12), value (x, y + 72, 66 x 13).
    struct KnobCase { int param; juce::Point<int> at; };
    // Each point is the section's corner plus the knob's place inside it. For parameter 2 that is
    // (4 + 140, 32 + 18) = (144, 50), which puts the knob at (159, 74) and its marks at (136, 64).
    const KnobCase knobs[] = { { 2, { 4 + 140, 32 + 18 } }, { 11, { 412 + 150, 304 + 54 } }, { 21, { 4 + 301, 151 + 116 } },
                               { 14, { 4 + 185, 151 + 296 } }, { 28, { 412 + 204, 457 + 26 } } };

    for (const auto& c : knobs)
    {
        auto* knob = editor.findKnob (c.param);
        ASSERT_NE (knob, nullptr) << c.param;
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (c.at.x + 15, c.at.y + 24, 36, 36)) << c.param;
        EXPECT_EQ (knob->marks.getBounds(), juce::Rectangle<int> (c.at.x - 8, c.at.y + 14, 82, 56)) << c.param;
        EXPECT_EQ (knob->nameLabel.getBounds(), juce::Rectangle<int> (c.at.x, c.at.y, 66, 12)) << c.param;
        EXPECT_EQ (knob->valueLabel.getBounds(), juce::Rectangle<int> (c.at.x, c.at.y + 72, 66, 13)) << c.param;
        // The mark labels are laid out around the centre of their own component, so they only
        // point at the right knob angles if both centres agree. For parameter 2 both are (177,
        // 92).
        EXPECT_EQ (knob->getBounds().getCentre(), knob->marks.getBounds().getCentre()) << c.param;
        // Both must be direct children of the editor for the order check below to mean anything:
        // getIndexOfChildComponent gives -1 for a component that is not a child, and -1 for the
        // marks would pass as "behind".
        EXPECT_EQ (knob->getParentComponent(), &editor);
        EXPECT_EQ (knob->marks.getParentComponent(), &editor);
        // The marks lie behind the knob.
        EXPECT_LT (editor.getIndexOfChildComponent (&knob->marks), editor.getIndexOfChildComponent (knob));
    }

    // Pills side by side and stacked; lamps at their areas.
    const auto ratio = editor.findPills (8);
    // The size is asserted before indexing. The third pill starts 74 px after the first, which is
    // two steps of a 33 px pill and a 4 px gap.
    ASSERT_EQ (ratio.size(), 3u);
    EXPECT_EQ (ratio[0]->getBounds(), juce::Rectangle<int> (412 + 10, 304 + 26, 33, 24));
    EXPECT_EQ (ratio[2]->getBounds(), juce::Rectangle<int> (412 + 10 + 74, 304 + 26, 33, 24));
    EXPECT_EQ (ratio[1]->getButtonText(), "4:1");
    // The title puts the parameter's name before the choice, because "4:1" alone would not tell a
    // screen reader's user what it sets.
    EXPECT_EQ (ratio[1]->getTitle(), "Comp Ratio 4:1");

    const auto lfShape = editor.findPills (15);
    ASSERT_EQ (lfShape.size(), 2u);
    EXPECT_EQ (lfShape[0]->getBounds(), juce::Rectangle<int> (4 + 304, 151 + 314, 60, 24));
    EXPECT_EQ (lfShape[1]->getBounds(), juce::Rectangle<int> (4 + 304, 151 + 314 + 28, 60, 24));

    const auto position = editor.findPills (25);
    ASSERT_EQ (position.size(), 2u);
    EXPECT_EQ (position[0]->getBounds(), juce::Rectangle<int> (4 + 118, 151 + 484, 133, 26));
    EXPECT_EQ (position[1]->getButtonText(), "Post Comp");

    EXPECT_EQ (editor.findLamp (35)->getBounds(), juce::Rectangle<int> (4 + 380, 32 + 62, 170, 26));
    EXPECT_EQ (editor.findLamp (31)->getBounds(), juce::Rectangle<int> (4 + 334, 151 + 3, 56, 20));
    EXPECT_EQ (editor.findLamp (35)->getButtonText(), "FILTERS TO DYN");
    EXPECT_EQ (editor.findLamp (32)->getDescription(), "On or off. IN on = this part works, off = it is bypassed.");
    EXPECT_EQ (editor.findLamp (1)->getDescription(), "On or off.");
    EXPECT_EQ (editor.findLamp (1)->lampColour, 0xffe8e8e8u);
}

TEST (StripGEditor, NameLabelsKeepWhatFollowsTheFirstBlankInCapitals)
{
    struct Case { const char* name; const char* shown; };
    // "HPF" and "Trim" contain no blank, so the whole name stays and is only put in capitals.
    const Case cases[] = { { "Exp Thresh", "THRESH" }, { "HMF Q", "Q" }, { "Out Trim", "TRIM" }, { "HPF", "HPF" },
                           { "Comp Attack", "ATTACK" }, { "Lim Ceiling", "CEILING" }, { "Trim", "TRIM" } };

    for (const auto& c : cases)
        EXPECT_EQ (StripGEditor::knobNameText (c.name), c.shown) << c.name;

    FakeStripG effect;
    StripGEditor editor (effect);
    EXPECT_EQ (editor.findKnob (28)->nameLabel.getText(), "TRIM");
    EXPECT_EQ (editor.findKnob (21)->nameLabel.getText(), "Q");
    EXPECT_EQ (editor.findKnob (5)->nameLabel.getText(), "THRESH");
    // Only the visible label is shortened. The title keeps the full name, since "THRESH" without
    // its section around it does not say which threshold is meant.
    EXPECT_EQ (editor.findKnob (5)->getTitle(), "Exp Thresh");
}

TEST (StripGEditor, TheFiltersReadOffAtTheirEnds)
{
    struct Case { int param; float value; const char* shown; };
    // Parameter 2 is off at its low end and parameter 3 at its high end, each with a small margin:
    // 20.5 still reads OFF but 20.6 does not, and 19900 does but 19800 does not. A null text means
    // that the ordinary output of formatParamValue is expected.
    const Case cases[] = { { 2, 20.0f, "OFF" }, { 2, 20.5f, "OFF" }, { 2, 21.0f, "21 Hz" }, { 2, 20.6f, nullptr },
                           { 3, 20000.0f, "OFF" }, { 3, 19900.0f, "OFF" }, { 3, 19800.0f, "19800 Hz" } };

    FakeStripG effect;
    StripGEditor editor (effect);

    for (const auto& c : cases)
    {
        effect.setParam (c.param, c.value);
        // Setting the parameter on the effect does not reach the label by itself; the tick reads
        // the value and rewrites the text.
        editor.timerCallback();
        auto* knob = editor.findKnob (c.param);
        const auto expected = c.shown != nullptr ? juce::String (c.shown) : formatParamValue (knob->getParamDef(), c.value);
        EXPECT_EQ (knob->valueLabel.getText(), expected) << c.param << " at " << c.value;
    }
}

TEST (StripGEditor, AutoReleaseGreysTheReleaseKnobAndShowsAuto)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    auto* release = editor.findKnob (11);
    ASSERT_NE (release, nullptr);
    EXPECT_TRUE (release->isEnabled());
    // The text is checked before the switch so that its return at the end shows that the stored
    // release time survived while AUTO covered it.
    EXPECT_EQ (release->valueLabel.getText(), "400 ms");

    effect.setParam (33, 1.0f);
    editor.timerCallback();
    // The knob, its two labels and its marks each carry their own alpha, so all four are checked.
    // The marks are a sibling of the knob and would not fade along with it.
    EXPECT_FALSE (release->isEnabled());
    EXPECT_FLOAT_EQ (release->getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (release->valueLabel.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (release->nameLabel.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (release->marks.getAlpha(), 0.4f);
    EXPECT_EQ (release->valueLabel.getText(), "AUTO");
    EXPECT_EQ (release->shownCapColour(), CapKnob::dimmedCap (juce::Colour (0xffcfc9b6)));
    EXPECT_TRUE (editor.findLamp (33)->getToggleState());

    // Switching back has to undo every part of the greying: the enabled state, the alphas, the
    // text and the cap colour.
    effect.setParam (33, 0.0f);
    editor.timerCallback();
    EXPECT_TRUE (release->isEnabled());
    EXPECT_FLOAT_EQ (release->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (release->marks.getAlpha(), 1.0f);
    EXPECT_EQ (release->valueLabel.getText(), "400 ms");
    EXPECT_EQ (release->shownCapColour(), juce::Colour (0xffcfc9b6));

    // Another knob is never greyed.
    EXPECT_TRUE (editor.findKnob (10)->isEnabled());
}

TEST (StripGEditor, APillIsLitWhenTheRoundedValueIsItsChoice)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    const auto ratio = editor.findPills (8);
    ASSERT_EQ (ratio.size(), 3u);

    // 1.6 tells rounding from truncation: it must light pill 2, where truncating would light pill
    // 1. 1.4 checks the other side of the half.
    struct Case { float stored; int lit; };
    for (const auto c : { Case { 1.4f, 1 }, Case { 0.0f, 0 }, Case { 1.6f, 2 }, Case { 2.0f, 2 } })
    {
        effect.setParam (8, c.stored);
        editor.timerCallback();

        // Every pill is compared, not just the expected one, so a pill left lit from the case
        // before fails too.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (ratio[(size_t) i]->getToggleState(), i == c.lit) << c.stored << " pill " << i;
    }

    EXPECT_EQ (ratio[1]->getButtonText(), "4:1");
}

TEST (StripGEditor, APillWritesItsChoiceAndSpeaksOnlyWhileAScreenReaderRuns)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    const auto mode = editor.findPills (4);
    ASSERT_EQ (mode.size(), 2u);

    {
        // The sink is installed even though no reader runs, so an empty list shows that nothing
        // was announced, not merely that nobody listened.
        ScopedScreenReader reader (false);
        click (*mode[1]);
        EXPECT_EQ (effect.param (4), 1.0f);
        // A pill does not toggle itself on a click, so its lit state can only come from the
        // parameter just written.
        EXPECT_TRUE (mode[1]->getToggleState()) << "synced at once";
        EXPECT_FALSE (mode[0]->getToggleState());
        EXPECT_TRUE (reader.spoken.isEmpty());
    }

    {
        // The first reader's scope has ended by now. Its destructor clears the shared sink, so two
        // overlapping readers would leave the outer one deaf.
        ScopedScreenReader reader (true);
        click (*mode[0]);
        EXPECT_EQ (effect.param (4), 0.0f);
        click (*editor.findPills (25)[0]);
        EXPECT_EQ (effect.param (25), 0.0f);
        EXPECT_EQ (reader.spoken, juce::StringArray ({ "Exp Mode Expander", "EQ Position Pre Comp" }));
    }
}

TEST (StripGEditor, ALampSwitchesItsParameterAndSpeaksOnOrOff)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    auto* invert = editor.findLamp (1);
    ASSERT_NE (invert, nullptr);
    EXPECT_FALSE (invert->getToggleState());

    // One reader covers all three clicks, so the final comparison checks the order of the
    // announcements as well as their words.
    ScopedScreenReader reader (true);
    click (*invert);
    EXPECT_EQ (effect.param (1), 1.0f);
    click (*invert);
    EXPECT_EQ (effect.param (1), 0.0f);
    // This parameter is on at the start, so a single click must write 0. That shows that a lamp
    // inverts the present state and does not just write 1 on its first click.
    click (*editor.findLamp (31));
    EXPECT_EQ (effect.param (31), 0.0f) << "EQ In starts on";
    EXPECT_EQ (reader.spoken, juce::StringArray ({ "Invert on", "Invert off", "EQ In off" }));
}

TEST (StripGEditor, AKnobWritesItsValueClampedAndTheTickBringsOutsideChangesBack)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    auto* threshold = editor.findKnob (9);
    ASSERT_NE (threshold, nullptr);

    // With sendNotificationSync the slider's listeners run before setValue returns, so the effect
    // and the label can be checked without a tick or the message loop.
    threshold->setValue (-30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (effect.param (9), -30.0f);
    EXPECT_EQ (threshold->valueLabel.getText(), "-30.0 dB");

    // A preset or an undo changes the effect: the next tick shows it without writing back.
    effect.setParam (9, -12.5f);
    effect.setParam (5, -60.0f);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (threshold->getValue(), -12.5);
    EXPECT_EQ (threshold->valueLabel.getText(), "-12.5 dB");
    EXPECT_DOUBLE_EQ (editor.findKnob (5)->getValue(), -60.0);
    EXPECT_FLOAT_EQ (effect.param (9), -12.5f);

    // An out-of-range value the effect carries is shown within the knob's range; nothing
    // is written back.
    effect.setParam (12, 40.0f);
    // The knob ends at 24, so 40 is shown as 24 while the effect keeps 40. If the sync notified
    // listeners as a user's drag does, the tick would write 24 over the effect's value.
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (editor.findKnob (12)->getValue(), 24.0);
    EXPECT_FLOAT_EQ (effect.param (12), 40.0f);
}

TEST (StripGEditor, KnobCapsFollowTheirBandsAndPointersTheirCapsBrightness)
{
    struct Case { int param; juce::uint32 cap; };
    // Knobs of one EQ band share a cap colour, while 0, 11 and 27, which lie outside the bands,
    // share the light one.
    const Case cases[] = { { 22, 0xffa8201f }, { 23, 0xffa8201f }, { 19, 0xff17744a }, { 21, 0xff17744a },
                           { 16, 0xff176a9c }, { 18, 0xff176a9c }, { 13, 0xff26272b }, { 14, 0xff26272b },
                           { 0, 0xffcfc9b6 }, { 27, 0xffcfc9b6 }, { 11, 0xffcfc9b6 } };

    FakeStripG effect;
    StripGEditor editor (effect);

    for (const auto& c : cases)
    {
        // The colour table is checked first and then the knob itself, so a knob built without
        // consulting the table is caught.
        EXPECT_EQ (StripGEditor::capColourFor (c.param), c.cap) << c.param;
        EXPECT_EQ (editor.findKnob (c.param)->capColour, c.cap) << c.param;
    }

    // The pointer has to stand out from its cap: dark on the light cap, white on the dark and the
    // red ones.
    EXPECT_EQ (CapKnob::pointerColourFor (juce::Colour (0xffcfc9b6)), juce::Colour (0xff1b1b1d));
    EXPECT_EQ (CapKnob::pointerColourFor (juce::Colour (0xff26272b)), juce::Colour (0xffffffff));
    EXPECT_EQ (CapKnob::pointerColourFor (juce::Colour (0xffa8201f)), juce::Colour (0xffffffff));

    // Dimmed: saturation x 0.3, then each channel x 1 / 1.4.
    const auto grey = CapKnob::dimmedCap (juce::Colour (0xff808080));
    // Grey has no saturation to lose, so only the division shows: 128 / 1.4 is about 91.4, and the
    // tolerance of 1 covers the conversion to a whole channel value.
    EXPECT_NEAR (grey.getRed(), 128 / 1.4, 1.0);
    EXPECT_LT (CapKnob::dimmedCap (juce::Colour (0xffa8201f)).getSaturation(), 0.3f * juce::Colour (0xffa8201f).getSaturation() + 0.01f);
}

TEST (StripGEditor, ScaleMarksSitAroundTheKnobAtTheirValuesAngles)
{
    EXPECT_EQ (stripGScaleMarks (2).size(), 5u);
    // The word stands at the end where the filter reads OFF: the first mark for parameter 2, the
    // last of five for parameter 3.
    EXPECT_STREQ (stripGScaleMarks (2)[0].label, "OFF");
    EXPECT_STREQ (stripGScaleMarks (3)[4].label, "OFF");
    EXPECT_STREQ (stripGScaleMarks (17)[3].label, "1.5k");
    // Parameters 1 and 35 are switched by lamps, so they have no scale and get an empty list, not
    // an error.
    EXPECT_TRUE (stripGScaleMarks (1).empty());
    EXPECT_TRUE (stripGScaleMarks (35).empty());

    FakeStripG effect;
    StripGEditor editor (effect);
    auto* trim = editor.findKnob (0);
    // The label boxes 0, 2 and 4 are read below, so a shorter list has to stop the test here.
    ASSERT_EQ (trim->marks.getMarks().size(), 5u);

    // -24 at -150 degrees, 0 straight up, +24 at +150 degrees, on an 82 x 56 component.
    const auto low = trim->marks.labelBox (0), mid = trim->marks.labelBox (2), high = trim->marks.labelBox (4);
    // The box centres lie on an ellipse around (41, 28) with radii 29 and 25, and 14 and 5 are
    // half a box's width and height. The middle box starts at (27, -2). At -150 degrees the
    // sideways part is 29 x 0.5 = 14.5, so the low box starts at x = 12.5.
    EXPECT_NEAR (mid.getX(), 41.0f - 14.0f, 1e-4f);
    EXPECT_NEAR (mid.getY(), 28.0f - 25.0f - 5.0f, 1e-4f);
    EXPECT_NEAR (low.getX(), 41.0f - 14.5f - 14.0f, 1e-3f);
    EXPECT_NEAR (low.getY(), 28.0f + 25.0f * std::sqrt (3.0f) / 2.0f - 5.0f, 1e-3f);
    EXPECT_NEAR (high.getX(), 41.0f + 14.5f - 14.0f, 1e-3f);
    // The marks overlap the knob and the space around it, so they must let clicks through.
    EXPECT_FALSE (interceptsClicks (trim->marks));
}

TEST (StripGEditor, ATickWithoutChangeRepaintsNothingAndAMeterOnlyItsMovedPart)
{
    FakeStripG effect;
    StripGEditor editor (effect);
    // With the timer stopped, each recorded repaint belongs to a tick made by the test.
    editor.stopTimer();

    // These ticks let the first sync and any settling of the meters finish before the recorder is
    // attached; otherwise their repaints would be logged as if they came from an unchanged effect.
    for (int t = 0; t < 8; ++t)
        editor.timerCallback();

    auto& log = RepaintRecorder::attachTo (editor);
    editor.timerCallback();
    EXPECT_TRUE (log.isEmpty()) << "the curve and the meters stay as they are: " << log.areas.getBounds().toString() << " " << log.whole;

    // A level: the OUT bar's new span, not its caption nor the other meters or the curve.
    effect.outputDb = -12.0f;
    editor.timerCallback();
    const auto out = editor.outMeter.getBounds();
    ASSERT_FALSE (log.isEmpty());
    EXPECT_TRUE (out.contains (log.areas.getBounds())) << log.areas.getBounds().toString();
    // The caption lies to the left of barX. One pixel of slack allows for the repaint area being
    // widened to whole pixels.
    EXPECT_GE (log.areas.getBounds().getX(), out.getX() + StripGPanel::HMeter::barX - 1) << "the caption is left alone";

    // An EQ value: the curve.
    log.clear();
    // The log was cleared just before, so the area found belongs to this change. It is tested for
    // containing the curve, not for equality, because the band's knobs may ask for repaints too.
    effect.setBand (1, 1000.0f, 6.0f, 1.0f);
    editor.timerCallback();
    EXPECT_TRUE (log.areas.containsRectangle (editor.curve.getBounds()));
}

TEST (StripGEditor, WhatTheTicksRepaintMatchesAWholePaintAsTheMetersMove)
{
    // Bursts of pink noise through the real effect, its expander and compressor working:
    // the three meters rise, fall and hold their peaks.
    for (const auto scale : { 1.28f, 1.0f })
    {
        // A scale of 1.28 puts component edges between physical pixels, where a repaint area that
        // is slightly too small leaves traces that a scale of 1 would not show. The trace names
        // the scale in a failure.
        SCOPED_TRACE (scale);
        StripG strip;
        // The defaults are written first, since doing it later would overwrite the switches and
        // thresholds set below, which make the expander and the compressor work.
        strip.initParamValues();
        strip.prepare (48000.0, 512);
        strip.setParamClamped (StripG::expanderIn, 1.0f);
        strip.setParamClamped (StripG::compressorIn, 1.0f);
        strip.setParamClamped (StripG::expThresh, -40.0f);
        strip.setParamClamped (StripG::compThresh, -30.0f);
        StripGEditor editor (strip);
        editor.stopTimer();
        // The picture must exist before the first tick, because it is kept up to date only from
        // the areas that the ticks ask to repaint.
        RepaintedPicture picture (editor, scale);
        PinkNoise noise;

        for (int t = 0; t < 300; ++t)
        {
            // 1600 samples at 48 kHz last 33.3 ms, about one timer interval, so 300 ticks cover
            // ten seconds. That is long enough for the output peak's two-second hold to run out.
            playPinkNoise (strip, noise, 1600, burstGain (t));
            editor.timerCallback();
            picture.paintAsked();

            // The comparison runs after ticks 9, 19 and so on up to 299. A region that was missed
            // stays wrong until something paints over it, so a lasting error is still found
            // between checks.
            if (t % 10 == 9)
            {
                const auto d = picture.wholeDifference();
                ASSERT_LE (d.largest, 2) << "after tick " << t << ": " << d.describe();
            }
        }
    }
}

TEST (StripGEditor, PillsAndLampsPaintOnOffAndHover)
{
    // The first argument is the on state, the second whether the mouse is over the pill.
    EXPECT_EQ (PanelPill::bodyColour (true, false), juce::Colour (0xff30323a));
    EXPECT_EQ (PanelPill::bodyColour (false, false), juce::Colour (0xff101114));
    // 255 - (255 - c) / 1.08, truncated: 0x10 -> 0x21, 0x11 -> 0x22, 0x14 -> 0x25.
    EXPECT_EQ (PanelPill::bodyColour (false, true), juce::Colour (0xff212225));

    LampButton lamp ("IN");
    // The button stands alone without an editor to lay it out, and paintTextFree makes its image
    // the size of the component, so the size has to be set first.
    lamp.setSize (56, 20);
    EXPECT_TRUE (lamp.getClickingTogglesState());
    // The lamp's place depends only on the button's height, so one probe point serves both the off
    // and the on picture.
    const auto lampAt = LampButton::lampArea (20).getCentre().roundToInt();

    auto off = paintTextFree (lamp);
    EXPECT_TRUE (near (off.getPixelAt (lampAt.x, lampAt.y), juce::Colour (0xff3a3b40), 4)) << describe (off.getPixelAt (lampAt.x, lampAt.y));
    lamp.setToggleState (true, juce::dontSendNotification);
    lamp.lampColour = 0xffe8e8e8;
    auto on = paintTextFree (lamp);
    EXPECT_TRUE (near (on.getPixelAt (lampAt.x, lampAt.y), juce::Colour (0xffe8e8e8), 4)) << describe (on.getPixelAt (lampAt.x, lampAt.y));
    // The point (40, 3) is on the button's body, away from the lamp, and shows that the body
    // lights up along with it.
    EXPECT_TRUE (near (on.getPixelAt (40, 3), juce::Colour (0xff30323a), 2)) << describe (on.getPixelAt (40, 3));

    PanelPill pill ("Gate");
    // A lamp flips itself, but a pill must not: a second click on the lit pill would otherwise
    // turn it off and leave its choice with no pill lit.
    EXPECT_FALSE (pill.getClickingTogglesState());
}

} // namespace
} // namespace ondrel::test
