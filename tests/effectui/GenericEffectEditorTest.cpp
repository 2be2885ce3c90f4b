/*
 * Checks the editor that builds its controls from an effect's parameter table: which control a
 * parameter gets, how values travel both ways, the layout, the meters, the key-source row and the
 * painting. Most cases hand a small table to a test effect and inspect the controls made from it.
 * Values written into the effect reach the controls through syncFromEffect or timerCallback, which
 * the cases call by hand. triggerClick only posts its click, so those cases run the message loop
 * until the value arrives. The effect is declared before its editor, so the editor is destroyed
 * first.
 */
#include "effectui/GenericEffectEditor.h"

#include "effects/space/Delay.h"
#include "effects/space/NonLinReverb.h"
#include "effectui/PicturePill.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"
#include "MessageLoop.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{
using Editor = GenericEffectEditor;

/** A table effect whose gain-reduction meter count a test sets. */
struct MeteredEffect : TableEffect
{
    // In meters (meters) the outer name is the member and the inner one the parameter. The type id
    // matters to the cases, since it takes part in the choice of controls.
    MeteredEffect (std::vector<ParamDef> table, int meters, juce::String name = "Utility", int id = 3)
        : TableEffect (std::move (table), std::move (name), id), meters (meters)
    {
    }

    // Derived from the count, so the two answers cannot contradict each other: 0 meters means no
    // reduction meter at all.
    bool hasGrMeter() const override { return meters > 0; }
    int numGrMeters() const override { return meters; }
    int meters;
};

// Values run from 0 to maxValue, so a matching table has one more choice than maxValue. The caller
// may break this on purpose to get the fallback control.
ParamDef choice (const char* name, float maxValue, const char* choices, const char* section = "MAIN")
{
    return { name, 0.0f, maxValue, 0.0f, "", 0.0f, 0, section, 1.0f, choices };
}

// A plain percentage from 0 to 100 with 50 as its default and no choices given.
ParamDef knob (const char* name, const char* section = "MAIN")
{
    return { name, 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, section };
}

//==============================================================================
struct KindRow
{
    // Needed beside the definition, because the same parameter can become pills for one effect and
    // a button or knob for another.
    int typeId;
    ParamDef def;
    int kind;
};

class ControlKinds : public ::testing::TestWithParam<KindRow>
{
};

TEST_P (ControlKinds, FollowTheChoicesAndThePillTable)
{
    const auto& row = GetParam();
    EXPECT_EQ (Editor::kindOf (row.typeId, row.def), row.kind) << row.def.name << " " << row.def.choices;
}

// A switch needs Off|On with maximum 1; On|Off is a choice button. For id 6, four choices still
// fit a button and five fall back to a knob. For id 60, five choices of "Mode" are pills, but nine
// are a knob, and so are five names with maximum 2, where count and range disagree. Two choices
// alone do not decide it: "Style" on 60 is a button, "Snap to" on 56 is a pill row.
INSTANTIATE_TEST_SUITE_P (Table, ControlKinds, ::testing::Values (
    KindRow { 6, choice ("Power", 1.0f, "Off|On"), Editor::switchKind },
    KindRow { 6, choice ("Power", 1.0f, "On|Off"), Editor::choiceKind },
    KindRow { 6, choice ("Power", 2.0f, "Off|On"), Editor::knobKind },
    KindRow { 6, choice ("Mode", 3.0f, "A|B|C|D"), Editor::choiceKind },
    KindRow { 6, choice ("Mode", 4.0f, "A|B|C|D|E"), Editor::knobKind },
    KindRow { 60, choice ("Mode", 4.0f, "A|B|C|D|E"), Editor::pillRowKind },
    KindRow { 60, choice ("Mode", 8.0f, "A|B|C|D|E|F|G|H|I"), Editor::knobKind },
    KindRow { 60, choice ("Mode", 2.0f, "A|B|C|D|E"), Editor::knobKind },
    KindRow { 60, choice ("Style", 1.0f, "A|B"), Editor::choiceKind },
    KindRow { 56, choice ("Snap to", 1.0f, "A|B"), Editor::pillRowKind },
    KindRow { 39, choice ("Shape", 2.0f, "Gated|Decaying|Reverse"), Editor::pillRowKind },
    KindRow { 5, choice ("Mode", 2.0f, "Room|Hall|Plate"), Editor::pillRowKind },
    KindRow { 6, choice ("Mode", 2.0f, "Ping-Pong|Stereo|Mono"), Editor::choiceKind },
    KindRow { 38, ParamDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" }, Editor::keyRowKind },
    KindRow { 6, knob ("Mix"), Editor::knobKind }));

TEST (ControlWeights, PillsKeyRowsAndTheRest)
{
    // A pill row counts its pills plus 8: three picture pills at 76 give 236, three text pills at
    // 58 give 182.
    EXPECT_EQ (Editor::controlWeight (39, choice ("Shape", 2.0f, "Gated|Decaying|Reverse")), 76 * 3 + 8);
    EXPECT_EQ (Editor::controlWeight (5, choice ("Mode", 2.0f, "Room|Hall|Plate")), 58 * 3 + 8);
    // A key row counts as much as two ordinary controls, 2 * 62.
    EXPECT_EQ (Editor::controlWeight (38, ParamDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "@key" }), 124);
    EXPECT_EQ (Editor::controlWeight (6, choice ("Power", 1.0f, "Off|On")), 62);
    EXPECT_EQ (Editor::controlWeight (6, knob ("Mix")), 62);
}

//==============================================================================
TEST (GenericEditorControls, SwitchChoiceButtonAndKnobWithOptionText)
{
    // The first two differ only in the order of the names, the third has a range too large for its
    // two names, and the fourth has too many choices for a button.
    TableEffect fx ({ choice ("Power", 1.0f, "Off|On"), choice ("Order", 1.0f, "On|Off"), choice ("Amount", 2.0f, "Off|On"),
                      choice ("Colour", 4.0f, "Red|Green|Blue|Grey|Black") },
                    "Utility", 3);
    // Set before the editor exists, so the constructor itself has to show the value: index 2 is
    // "Blue".
    fx.setParam (3, 2.0f);
    Editor editor (fx);
    const auto& c = editor.getControls();
    ASSERT_EQ (c.size(), 4);

    EXPECT_EQ (c[0]->kind, Editor::switchKind);
    EXPECT_TRUE (c[0]->toggle.isVisible());
    EXPECT_FALSE (c[0]->nameLabel.isVisible()) << "the switch shows the name itself";
    EXPECT_EQ (c[0]->toggle.getButtonText(), "POWER");
    // The switch flips its own state on a click; the choice button below must not, as its click
    // steps to the next value instead.
    EXPECT_TRUE (c[0]->toggle.getClickingTogglesState());
    // The title, which screen readers use, keeps the spelling of the table while the drawn text is
    // in capitals.
    EXPECT_EQ (c[0]->toggle.getTitle(), "Power");

    EXPECT_EQ (c[1]->kind, Editor::choiceKind);
    EXPECT_EQ (c[1]->toggle.getButtonText(), "ON");
    EXPECT_FALSE (c[1]->toggle.getClickingTogglesState());
    EXPECT_TRUE (c[1]->nameLabel.isVisible());
    // The button's text is already the value, so a separate value label would show it twice.
    EXPECT_FALSE (c[1]->valueLabel.isVisible());

    EXPECT_EQ (c[2]->kind, Editor::knobKind);
    EXPECT_EQ (c[3]->kind, Editor::knobKind);
    EXPECT_TRUE (c[3]->knob.isVisible());
    EXPECT_TRUE (c[3]->valueLabel.isVisible());
    EXPECT_EQ (c[3]->valueLabel.getText(), "Blue");
    EXPECT_EQ (c[3]->nameLabel.getText(), "COLOUR");
}

TEST (GenericEditorControls, ClicksStoreTheSwitchAndStepTheChoice)
{
    // Id 6 gives "Mode" a stepping button; for id 5 or 60 the same name could become pills.
    TableEffect fx ({ choice ("Power", 1.0f, "Off|On"), choice ("Mode", 2.0f, "Ping-Pong|Stereo|Mono") }, "Delay", 6);
    Editor editor (fx);
    auto& power = editor.getControls()[0]->toggle;
    auto& mode = editor.getControls()[1]->toggle;

    power.triggerClick();
    // The click arrives through the message queue, so the value is awaited for up to two seconds
    // rather than read at once.
    ASSERT_TRUE (runMessageLoopUntil ([&fx] { return fx.param (0) == 1.0f; }, 2000));
    EXPECT_TRUE (power.getToggleState());

    // From 0 the clicks give 1 and 2, and the third wraps round to 0.
    for (const auto expected : { 1.0f, 2.0f, 0.0f })
    {
        mode.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&fx, expected] { return fx.param (1) == expected; }, 2000)) << expected;
    }

    EXPECT_EQ (mode.getButtonText(), "PING-PONG");
}

TEST (GenericEditorControls, AFiveChoiceParameterOfAPillEffectIsFiveTextPills)
{
    TableEffect fx ({ knob ("Time"), choice ("Mode", 4.0f, "A|B|C|D|E") }, "Sample Delay", 60);
    // Index 3 is the fourth pill, "D", which must be lit as soon as the editor is built.
    fx.setParam (1, 3.0f);
    Editor editor (fx);
    auto& row = *editor.getControls()[1];

    ASSERT_EQ (row.kind, Editor::pillRowKind);
    ASSERT_EQ (row.pills.size(), 5);
    EXPECT_FALSE (row.picture);

    for (int k = 0; k < 5; ++k)
    {
        auto* pill = row.pills[k];
        EXPECT_NE (dynamic_cast<juce::TextButton*> (pill), nullptr);
        // The group id is 0x4700 plus the parameter's index, so pills of one row switch each other
        // off and leave other rows of the same editor alone.
        EXPECT_EQ (pill->getRadioGroupId(), 0x4700 + 1);
        EXPECT_EQ (pill->getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + k)));
        // A pill's own text is a bare option name, so the title adds the parameter and the
        // description gives the position, such as "4 of 5".
        EXPECT_EQ (pill->getTitle(), "Mode, " + pill->getButtonText());
        EXPECT_EQ (pill->getDescription(), juce::String (k + 1) + " of 5");
        EXPECT_EQ (pill->getToggleState(), k == 3);
        EXPECT_TRUE (pill->getWantsKeyboardFocus());
    }

    // A click on another pill stores its index.
    row.pills[1]->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&fx] { return fx.param (1) == 1.0f; }, 2000));
    // The pill that was lit before goes out, through the shared radio group.
    EXPECT_FALSE (row.pills[3]->getToggleState());
}

TEST (GenericEditorControls, NonLinShapeIsThreePicturePills)
{
    // A real effect is used here, whose first parameter is the shape.
    NonLinReverb fx;
    Editor editor (fx);
    auto& row = *editor.getControls()[0];

    ASSERT_EQ (row.kind, Editor::pillRowKind);
    ASSERT_EQ (row.pills.size(), 3);
    EXPECT_TRUE (row.picture);

    for (int k = 0; k < 3; ++k)
    {
        // The cast gives access to the picture member, which the button base class does not have.
        auto* pill = dynamic_cast<EffectUi::PicturePill*> (row.pills[k]);
        ASSERT_NE (pill, nullptr);
        EXPECT_EQ (pill->getRadioGroupId(), 0x4700 + 0);
        EXPECT_FALSE (pill->picture.isEmpty());
        EXPECT_EQ (pill->picture.getBounds(), pillPicture (k).getBounds());
    }

    // A picture pill still carries the option's name as its button text.
    EXPECT_EQ (row.pills[0]->getButtonText(), "Gated");
    EXPECT_TRUE (row.pills[0]->getToggleState());
}

//==============================================================================
TEST (GenericEditorEnablement, TheControllingValueRoundsToTheEnablingOne)
{
    struct Row { float controller; bool enabled; };

    // The controlling value is rounded before it is compared with 1: 0.6 and 1.4 become 1 and
    // enable the control, 0.4 becomes 0 and 1.5 becomes 2, which do not.
    for (const auto row : { Row { 0.6f, true }, Row { 1.0f, true }, Row { 1.4f, true }, Row { 0.4f, false },
                            Row { 1.5f, false }, Row { 0.0f, false } })
    {
        // The last two numbers of "Depth" are its rule: parameter 0 controls it, and the value 1
        // enables it. "Source" has no such rule.
        TableEffect fx ({ { "Source", 0.0f, 2.0f, 0.0f }, { "Depth", 0.0f, 10.0f, 5.0f, "", 0.0f, 1, "", 0.0f, nullptr, 0, 1 } },
                        "Utility", 3);
        Editor editor (fx);
        // Changed after the editor was built, so the sync has to apply the rule.
        fx.setParam (0, row.controller);
        editor.syncFromEffect();

        const auto& depth = *editor.getControls()[1];
        EXPECT_EQ (depth.knob.isEnabled(), row.enabled) << row.controller;
        // Alpha is held in steps of 1/255, so 0.35 comes back as about 0.349 and an exact
        // comparison would fail.
        EXPECT_NEAR (depth.knob.getAlpha(), row.enabled ? 1.0f : 0.35f, 0.005f) << row.controller;
        EXPECT_NEAR (depth.valueLabel.getAlpha(), row.enabled ? 1.0f : 0.35f, 0.005f);
        EXPECT_NEAR (depth.nameLabel.getAlpha(), row.enabled ? 1.0f : 0.35f, 0.005f);
        EXPECT_FLOAT_EQ (editor.getControls()[0]->knob.getAlpha(), 1.0f) << "a parameter without a rule is left alone";
    }
}

TEST (GenericEditorEnablement, TheDelayTimeGreysWhileTheBaseIsTempo)
{
    Delay fx;
    Editor editor (fx);
    // Controls are indexed like the effect's parameters, so the effect's own enum finds them.
    const auto& time = *editor.getControls()[Delay::time];
    EXPECT_TRUE (time.knob.isEnabled());

    fx.setParamClamped (Delay::base, 1.0f);
    editor.syncFromEffect();
    EXPECT_FALSE (time.knob.isEnabled());
    EXPECT_NEAR (time.knob.getAlpha(), 0.35f, 0.005f) << "the alpha is kept in 8 bits";
    EXPECT_EQ (editor.getControls()[Delay::base]->toggle.getButtonText(), "TEMPO");

    // A click on the base button brings the time back at once.
    editor.getControls()[Delay::base]->toggle.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&fx] { return fx.param (Delay::base) == 0.0f; }, 2000));
    // The case makes no sync by hand here; the time control is enabled again once the click has
    // been handled.
    EXPECT_FLOAT_EQ (time.knob.getAlpha(), 1.0f);
}

//==============================================================================
TEST (GenericEditorSync, ControlsFollowTheEffectsValues)
{
    // One parameter for each way of showing a value: knob, switch, stepping button and pill row.
    // Id 5 is what turns "Mode" into pills.
    TableEffect fx ({ knob ("Mix"), choice ("Power", 1.0f, "Off|On"), choice ("Order", 2.0f, "Up|Down|Both"),
                      choice ("Mode", 2.0f, "Room|Hall|Plate") },
                    "Reverb", 5);
    Editor editor (fx);
    const auto& c = editor.getControls();

    // These writes go to the effect only; the controls keep showing the defaults until the sync
    // below.
    fx.setParam (0, 75.0f);
    fx.setParam (1, 1.0f);
    fx.setParam (2, 2.0f);
    fx.setParam (3, 1.0f);
    editor.syncFromEffect();

    EXPECT_DOUBLE_EQ (c[0]->knob.getValue(), 75.0);
    EXPECT_EQ (c[0]->valueLabel.getText(), "75 %");
    EXPECT_TRUE (c[1]->toggle.getToggleState());
    EXPECT_EQ (c[2]->toggle.getButtonText(), "BOTH");
    // Both pills are checked, since the sync must put out the old one as well as light the new
    // one.
    EXPECT_FALSE (c[3]->pills[0]->getToggleState());
    EXPECT_TRUE (c[3]->pills[1]->getToggleState());

    // A tiny difference below the knob's tolerance is left alone.
    fx.setParam (0, 75.005f);
    // The effect now differs by 0.005, which the sync treats as equal, so the knob stays at
    // exactly 75.
    editor.syncFromEffect();
    EXPECT_DOUBLE_EQ (c[0]->knob.getValue(), 75.0);

    // Turning the knob stores its value, clamped.
    c[0]->knob.setValue (20.0, juce::sendNotificationSync);
    // The synchronous notification runs the knob's callback inside setValue, so no message loop is
    // needed before this check.
    EXPECT_FLOAT_EQ (fx.param (0), 20.0f);
    EXPECT_EQ (c[0]->valueLabel.getText(), "20 %");
}

//==============================================================================
TEST (GenericEditorLayout, TheVisualGoesOnTopBelow880AndAtTheLeftFrom880)
{
    Delay fx;
    Editor editor (fx);
    ASSERT_NE (editor.getVisual(), nullptr);
    EXPECT_EQ (editor.getVisual()->getCaption(), "Taps");

    // 879 and 880 lie on either side of the limit, so an error of one pixel in the comparison
    // would show.
    const auto narrow = editor.planRows (879);
    EXPECT_TRUE (narrow.visualOnTop);
    // A visual on top takes no column away from the sections, so its width in the plan is 0.
    EXPECT_EQ (narrow.visualWidth, 0);

    const auto wide = editor.planRows (880);
    EXPECT_FALSE (wide.visualOnTop);
    EXPECT_EQ (wide.visualWidth, 230);
    // The visual takes its 230 px and 3 more, and the 75 px come off in plans without a visual
    // too, which leaves 572 px for the sections.
    EXPECT_EQ (wide.usable, 880 - 233 - 75);

    // The visual widens with the editor, from 230 px at 880 to 520 px at 2500.
    EXPECT_EQ (editor.planRows (2500).visualWidth, 520);

    TableEffect plain ({ knob ("Mix") }, "EQ", 3);
    Editor noVisual (plain);
    EXPECT_EQ (noVisual.getVisual(), nullptr);
    EXPECT_FALSE (noVisual.planRows (600).visualOnTop) << "only a visual goes on top";
}

TEST (GenericEditorLayout, HeightForWidthAndRowsThatNeverShrinkBelow97)
{
    Delay fx;
    Editor editor (fx);

    EXPECT_EQ (editor.heightForWidth (1200), 198) << "a single row beside the visual is 190 + 8";
    EXPECT_GE (editor.heightForWidth (2500), 198);

    const auto onTop = editor.planRows (700);
    // Each row of sections adds 100 px to the 198 of the visual, so two rows would need 398. The
    // 100 match the 97 px of a row and the 3 px gap checked below.
    EXPECT_EQ (editor.heightForWidth (700), 100 * onTop.rows + 198);

    // 60 px is less than one row needs; the sections keep their 97 px and run past the bottom edge
    // instead of being squeezed.
    editor.setSize (1200, 60);
    for (const auto& section : editor.getSections())
        EXPECT_EQ (section.bounds.getHeight(), 97) << section.caption;

    // Uses the height the editor asks for, so the visual can have its full 190 px above the rows.
    editor.setSize (700, editor.heightForWidth (700));
    const auto visualBounds = editor.getVisual()->getBounds();
    EXPECT_EQ (visualBounds.getX(), 4);
    // 700 less a margin of 4 px on each side.
    EXPECT_EQ (visualBounds.getWidth(), 692);
    EXPECT_GE (visualBounds.getHeight(), 190);
    EXPECT_EQ (editor.getSections().front().bounds.getY(), visualBounds.getBottom() + 3);
}

TEST (GenericEditorLayout, ASectionWiderThanTheRowGetsARowOfItsOwn)
{
    // One knob in A, ten in B and one in C, so a section that is too wide sits between two narrow
    // ones.
    std::vector<ParamDef> table { knob ("A1", "A") };

    for (int i = 0; i < 10; ++i)
        table.push_back (knob ("B", "B"));

    table.push_back (knob ("C1", "C"));
    MeteredEffect fx (table, 0);
    Editor editor (fx);
    ASSERT_EQ (editor.getSections().size(), 3u);
    // Ten knobs of 62 and 8 for the section make 628, more than the 485 px that a row offers
    // below.
    EXPECT_EQ (editor.getSections()[1].total, 10 * 62 + 8);

    const auto plan = editor.planRows (560);
    EXPECT_EQ (plan.usable, 485);
    // B does not fit behind A and starts row 1, where it leaves no room for C.
    EXPECT_EQ (plan.rowOf, (std::vector<int> { 0, 1, 2 }));
    // Each section starts its own row, so all offsets are 0.
    EXPECT_EQ (plan.offsetOf, (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ (plan.rows, 3);

    // The wide section first: it stays in the first row, which is not left empty.
    std::vector<ParamDef> wideFirst (table.begin() + 1, table.end());
    // Without A1 the 628 px of B come first. A break before every section that does not fit would
    // leave row 0 empty and count three rows.
    MeteredEffect second (wideFirst, 0);
    Editor other (second);
    const auto plan2 = other.planRows (560);
    EXPECT_EQ (plan2.rowOf, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (plan2.rows, 2);
}

TEST (GenericEditorLayout, SectionsStartAtEveryChangeOfCaption)
{
    TableEffect fx ({ knob ("A", "ONE"), knob ("B", "ONE"), knob ("C", "TWO"), knob ("D", "ONE") }, "Utility", 3);
    Editor editor (fx);
    const auto& s = editor.getSections();
    // Sections are runs of neighbouring parameters, so "ONE" appears twice: A and B in the first
    // section and D alone in the third.
    ASSERT_EQ (s.size(), 3u) << "a caption that returns after another starts a new section";
    EXPECT_EQ (s[0].caption, "ONE");
    EXPECT_EQ (s[0].first, 0);
    EXPECT_EQ (s[0].count, 2);
    EXPECT_EQ (s[0].total, 2 * 62 + 8);
    EXPECT_EQ (s[2].first, 3);
}

struct WidthRow
{
    // The number of reduction meters the effect reports.
    int meters;
    // The width these meters add to the editor: one takes 59 px and a second 20 more.
    int extra;
};

class InitialWidth : public ::testing::TestWithParam<WidthRow>
{
};

TEST_P (InitialWidth, FitsTheLargestSectionAndTheMeterColumn)
{
    const auto row = GetParam();
    std::vector<ParamDef> table;

    for (int i = 0; i < 10; ++i)
        table.push_back (knob ("B"));

    MeteredEffect wide (table, row.meters);
    Editor editor (wide);
    EXPECT_EQ (editor.meterColumnWidth(), row.extra);
    // The section's 628, the meter column and the fixed 75 px: 703 without meters, 762 with one
    // and 782 with two. The editor opens at its minimum width here, as that is above 560.
    EXPECT_EQ (editor.getWidth(), 628 + row.extra + 75);
    EXPECT_EQ (editor.minimumWidth(), 628 + 75 + row.extra);
    EXPECT_EQ (editor.getHeight(), editor.heightForWidth (editor.getWidth()));

    // One knob needs 70 px, which even with two meters stays far below 560, so the editor opens at
    // 560.
    MeteredEffect small ({ knob ("A") }, row.meters);
    Editor narrow (small);
    EXPECT_EQ (narrow.getWidth(), 560);
}

INSTANTIATE_TEST_SUITE_P (Meters, InitialWidth, ::testing::Values (WidthRow { 0, 0 }, WidthRow { 1, 59 }, WidthRow { 2, 79 }));

TEST (GenericEditorLayout, ControlsSitInsideTheirSection)
{
    // A knob, a switch and a key row in the same section, so the three kinds are laid out side by
    // side.
    MeteredEffect fx ({ knob ("Mix"), choice ("Power", 1.0f, "Off|On"),
                        ParamDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "MAIN", 1.0f, "@key" } },
                      1);
    Editor editor (fx);
    editor.setSize (600, 120);
    const auto section = editor.getSections().front().bounds;
    // 600 less the 59 px meter column and the fixed 75 leaves 466: the section is stretched to the
    // free width, beyond the 256 its controls need. The height is 120 less 4 px above and below.
    EXPECT_EQ (section, juce::Rectangle<int> (4, 4, 466, 112));

    const auto& c = editor.getControls();
    EXPECT_EQ (c[0]->knob.getWidth(), 44);
    EXPECT_EQ (c[0]->knob.getHeight(), 44);
    EXPECT_TRUE (section.contains (c[0]->knob.getBounds()));
    EXPECT_TRUE (section.contains (c[1]->toggle.getBounds()));
    // The button is 8 px narrower than the 62 px its control is given.
    EXPECT_EQ (c[1]->toggle.getBounds().getWidth(), 54);
    EXPECT_TRUE (section.contains (c[2]->combo.getBounds()));
    EXPECT_TRUE (section.contains (c[2]->extraButton.getBounds()));
    EXPECT_EQ (c[2]->combo.getHeight(), 22);
    EXPECT_LT (c[2]->combo.getRight(), c[2]->extraButton.getX());

    // The output meter ends 4 px from the right edge, at 596. The reduction meter ends at 529, 3
    // px before it, and starts 3 px after the section.
    EXPECT_EQ (editor.getMeterArea(), juce::Rectangle<int> (600 - 68, 4, 64, 112));
    EXPECT_EQ (editor.getGrArea(), juce::Rectangle<int> (600 - 56 - 71, 4, 56, 112));
}

//==============================================================================
TEST (GenericEditorMeters, ReductionShowsAtOnceAndFallsBack1Point5DbATick)
{
    MeteredEffect fx ({ knob ("Mix") }, 2);
    Editor editor (fx);
    // Reductions are negative, so a lower reading means a longer bar.
    fx.meterValues[0] = -10.0f;
    fx.meterValues[1] = -3.0f;
    // The tick is called directly, so the case does not depend on a running timer.
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.grShownLevel (0), -10.0f);
    EXPECT_FLOAT_EQ (editor.grShownLevel (1), -3.0f);

    fx.meterValues[0] = 0.0f;
    editor.timerCallback();
    // The reading jumped to 0, but the bar gives back only 1.5 dB a tick: -10 becomes -8.5.
    EXPECT_FLOAT_EQ (editor.grShownLevel (0), -8.5f);
    EXPECT_FLOAT_EQ (editor.grShownLevel (1), -3.0f) << "a steady reading stays shown";

    fx.meterValues[0] = -8.0f;
    editor.timerCallback();
    // A full step would give -7, which is less reduction than the reading of -8, so the bar stops
    // at the reading.
    EXPECT_FLOAT_EQ (editor.grShownLevel (0), -8.0f) << "the bar falls back no further than the reading";

    for (int i = 0; i < 10; ++i)
        editor.timerCallback();

    EXPECT_FLOAT_EQ (editor.grShownLevel (0), -8.0f);
}

TEST (GenericEditorMeters, OutputPeaksAndThePeakResetRow)
{
    MeteredEffect fx ({ knob ("Mix") }, 1);
    Editor editor (fx);
    editor.setSize (600, 200);
    // Only the left channel gets a peak; half of full scale is about -6.02 dB. The right one stays
    // at -100.
    fx.outPeakHoldL = 0.5f;
    editor.timerCallback();
    EXPECT_NEAR (editor.outShownLevel (0), -6.02f, 0.01f);
    EXPECT_FLOAT_EQ (editor.outShownLevel (1), -100.0f);
    EXPECT_EQ (editor.getPeakText(), "-6.0");
    // The tick takes the peak and leaves 0 behind, so each tick sees just the peaks that came
    // after the one before.
    EXPECT_FLOAT_EQ (fx.outPeakHoldL.load(), 0.0f) << "taken by an exchange";

    editor.timerCallback();
    // With no new peak the level falls by 1.5 dB, from -6.02 to -7.52. The peak text is held and
    // does not fall with it.
    EXPECT_NEAR (editor.outShownLevel (0), -7.52f, 0.01f);

    const auto m = editor.getMeterArea();
    // 40 px below the top of the meter area is outside the reset row, 30 px is inside.
    editor.mouseDown (mouseAt (editor, m.getTopLeft().toFloat() + juce::Point<float> (10.0f, 40.0f), leftButton));
    EXPECT_EQ (editor.getPeakText(), "-6.0") << "a press below the top 36 px";

    editor.mouseDown (mouseAt (editor, m.getTopLeft().toFloat() + juce::Point<float> (10.0f, 30.0f), leftButton));
    EXPECT_EQ (editor.getPeakText(), "-inf");
    // The reset puts the hold back to -100, which is shown as "-inf".
    EXPECT_FLOAT_EQ (editor.peakHoldLevel(), -100.0f);
}

TEST (GenericEditorMeters, AnEffectWithoutReductionMetersShowsNone)
{
    Delay fx;
    Editor editor (fx);
    EXPECT_EQ (editor.getNumGrMeters(), 0);
    // Without meters neither an area nor a column is set aside, so the sections get the whole
    // width.
    EXPECT_TRUE (editor.getGrArea().isEmpty());
    EXPECT_EQ (editor.meterColumnWidth(), 0);
}

TEST (GenericEditorTick, AllocatesNothingWhileValuesStayUnchanged)
{
    // The table has a knob, a switch, a stepping button, pills (through id 60) and a key row, so
    // the ticks below pass through each kind of control.
    MeteredEffect fx ({ knob ("Mix"), choice ("Power", 1.0f, "Off|On"), choice ("Order", 2.0f, "Up|Down|Both"),
                        choice ("Mode", 4.0f, "A|B|C|D|E"),
                        ParamDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" } },
                      1, "Sample Delay", 60);
    // A steady reading: once shown, the bar has nowhere to move during the counted ticks.
    fx.meterValues[0] = -4.0f;
    Editor editor (fx);
    editor.setSize (700, 200);
    editor.timerCallback();   // the meters settle; the key-row count is now 1

    {
        // Allocations are counted while this object lives, so building the editor and the first
        // tick stay out of the count.
        AllocationCounter::ScopedArm arm;

        for (int i = 0; i < 13; ++i)
            editor.timerCallback();

        // Read inside the scope, while the counter is still armed.
        EXPECT_EQ (arm.allocations(), 0u);
    }

    // A changed value is followed on the next tick.
    fx.setParam (2, 1.0f);
    // This tick may allocate, since the button's text changes.
    editor.timerCallback();
    EXPECT_EQ (editor.getControls()[2]->toggle.getButtonText(), "DOWN");
}

//==============================================================================
/** An effect with a key-source parameter and the strip's key-source functions. */
struct KeyedEffect : TableEffect
{
    // Id 29 is passed on to the base as the effect's type. The keyed parameter is the second one,
    // index 1, which the cases pass to the editor's key-row functions.
    KeyedEffect()
        : TableEffect ({ knob ("Mix"), ParamDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" } },
                       "Ducking", 29)
    {
        // The function reads options at each call, so a case can change the list before it builds
        // the editor. It holds this pointer, so the effect must stay where it was made.
        keyOptions = [this] { return options; };
        // Only source 5 has a name; any other id gets an empty one.
        keySourceName = [] (int id) { return id == 5 ? juce::String ("Mic") : juce::String(); };
    }

    // Two extra sources may be added to the main one, three in all.
    int extraKeySourceCount() const override { return 2; }

    // The ids have gaps, so a mix-up of list position and source id would show. "Game" is
    // disabled.
    std::vector<KeyOption> options { { 0, "Internal", true }, { 5, "Mic", true }, { 7, "Music", true }, { 9, "Game", false } };
};

/** The items of a popup menu in order, separators and headers included. */
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    // The iterator stays on the top level by default and does not enter submenus. The items are
    // copied, so the list outlives the menu, which is a temporary in most of the calls below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    return items;
}

TEST (GenericEditorKeyRow, AClosedComboShowsInternalAndTheCurrentSource)
{
    KeyedEffect fx;
    fx.setParam (1, 5.0f);
    Editor editor (fx);
    auto& row = *editor.getControls()[1];
    ASSERT_EQ (row.kind, Editor::keyRowKind);
    EXPECT_TRUE (row.combo.isVisible());
    EXPECT_FALSE (row.valueLabel.isVisible());
    EXPECT_EQ (row.nameLabel.getText(), "KEY SOURCE");

    EXPECT_EQ (row.combo.getNumItems(), 2);
    EXPECT_EQ (row.combo.getItemText (1), "Mic");
    // The item id is the source plus one: 5 becomes 6.
    EXPECT_EQ (row.combo.getSelectedId(), 6);

    // Opening it lists every source; picking one stores its id.
    editor.fillKeyCombo (row, 1, true);
    // The last argument asks for the full list; false gives the short one of a closed combo.
    EXPECT_EQ (row.combo.getNumItems(), 4);
    // Item 10 is source 9, "Game"; item 8 is source 7, "Music".
    EXPECT_FALSE (row.combo.isItemEnabled (10)) << "a disabled source";
    EXPECT_TRUE (row.combo.isItemEnabled (8));
    row.combo.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (fx.param (1), 7.0f);

    // An unchanged content is not rebuilt: the list keeps the item a test adds to it.
    editor.fillKeyCombo (row, 1, true);
    // The id belongs to no source, so a rebuild of the list would drop this item. It stays at
    // index 4, behind the four sources.
    row.combo.addItem ("Marker", 999);
    editor.fillKeyCombo (row, 1, true);
    EXPECT_EQ (row.combo.indexOfItemId (999), 4);
    editor.fillKeyCombo (row, 1, false);
    EXPECT_EQ (row.combo.indexOfItemId (999), -1) << "another content is";
}

TEST (GenericEditorKeyRow, ASourceNotInTheListReadsNotAvailableAfterASeparator)
{
    KeyedEffect fx;
    // No option has the id 42, as after a source has gone away while the effect still points to
    // it.
    fx.setParam (1, 42.0f);
    Editor editor (fx);
    auto& row = *editor.getControls()[1];
    editor.fillKeyCombo (row, 1, true);

    // The missing source still gets an item, 42 + 1, so the stored choice stays visible.
    EXPECT_EQ (row.combo.getSelectedId(), 43);
    EXPECT_EQ (row.combo.getText(), "(not available)");

    const auto items = itemsOf (*row.combo.getRootMenu());
    ASSERT_GE (items.size(), 2u);
    EXPECT_TRUE (items[items.size() - 2].isSeparator);
    EXPECT_EQ (items.back().text, "(not available)");
    EXPECT_EQ (items.back().itemID, 43);
}

TEST (GenericEditorKeyRow, AnEmptySourceListStillOffersInternal)
{
    KeyedEffect fx;
    fx.options.clear();
    Editor editor (fx);
    auto& row = *editor.getControls()[1];
    editor.fillKeyCombo (row, 1, true);
    EXPECT_EQ (row.combo.getNumItems(), 1);
    // Item 1 is source 0, the internal one, which is offered even when the effect lists nothing.
    EXPECT_EQ (row.combo.getSelectedId(), 1);

    const auto menu = itemsOf (editor.buildExtraKeysMenu (1));
    ASSERT_GE (menu.size(), 2u);
    // Behind the header comes the internal source: menu ids are the source plus 10.
    EXPECT_EQ (menu[1].itemID, 10);
}

TEST (GenericEditorKeyRow, AFullExtraListGreysTheUntickedSources)
{
    KeyedEffect fx;
    // "Game" is enabled here, so that its grey item below can only come from the full list and not
    // from its own flag.
    fx.options[3].enabled = true;
    // Both extra slots are taken, by "Mic" and "Music"; -1 marks a free slot.
    fx.extraKeySources[0] = 5;
    fx.extraKeySources[1] = 7;
    Editor editor (fx);
    auto& row = *editor.getControls()[1];
    EXPECT_EQ (row.extraButton.getButtonText(), "+2");

    const auto items = itemsOf (editor.buildExtraKeysMenu (1));
    // A header, the four sources, a separator and the item that clears the extras.
    ASSERT_EQ (items.size(), 7u);
    EXPECT_TRUE (items[0].isSectionHeader);
    // The main source counts too, so two extras make three of three.
    EXPECT_EQ (items[0].text, "Extra key sources (3 / 3)");

    EXPECT_EQ (items[1].text, "Internal  (main)");
    EXPECT_FALSE (items[1].isEnabled) << "the main source cannot be ticked";
    EXPECT_EQ (items[1].itemID, 10);

    EXPECT_TRUE (items[2].isTicked);
    // A ticked source stays enabled in a full list, or it could never be taken out.
    EXPECT_TRUE (items[2].isEnabled);
    EXPECT_EQ (items[2].itemID, 15);
    EXPECT_TRUE (items[3].isTicked);

    EXPECT_FALSE (items[4].isTicked);
    EXPECT_FALSE (items[4].isEnabled) << "no slot is free";

    EXPECT_TRUE (items[5].isSeparator);
    // Id 1 clears the extras. It cannot clash with a source, because those start at 10, and 0 is
    // what a dismissed menu returns.
    EXPECT_EQ (items[6].itemID, 1);
    EXPECT_TRUE (items[6].isEnabled);

    // Unticking one frees a slot for the others.
    editor.applyExtraKeyChoice (1, 15);
    // The slot is freed in place: "Music" stays in slot 1 and does not move up.
    EXPECT_EQ (fx.extraKeySources[0], -1);
    EXPECT_EQ (row.extraButton.getButtonText(), "+1");
    EXPECT_TRUE (itemsOf (editor.buildExtraKeysMenu (1))[4].isEnabled);

    // 19 is source 9, which goes into the first free slot, 0.
    editor.applyExtraKeyChoice (1, 19);
    EXPECT_EQ (fx.extraKeySources[0], 9);
    // Source 5 is no longer ticked, so this choice tries to add it while 9 and 7 hold both slots.
    // The array's third place stays -1, as only two extras are allowed.
    editor.applyExtraKeyChoice (1, 10 + 5);
    EXPECT_EQ ((std::vector<int> (fx.extraKeySources, fx.extraKeySources + 3)), (std::vector<int> { 9, 7, -1 }))
        << "nothing goes in when both slots are taken";

    editor.applyExtraKeyChoice (1, 0);
    EXPECT_EQ (fx.extraKeySources[0], 9) << "a dismissed menu changes nothing";

    editor.applyExtraKeyChoice (1, 1);
    EXPECT_EQ (fx.extraKeySources[0], -1);
    EXPECT_EQ (fx.extraKeySources[1], -1);
    EXPECT_EQ (row.extraButton.getButtonText(), "+");
    // The last item is the one that clears; it is greyed once both slots are free.
    EXPECT_FALSE (itemsOf (editor.buildExtraKeysMenu (1)).back().isEnabled) << "nothing to clear";
}

TEST (GenericEditorKeyRow, TheExtraButtonDescribesItself)
{
    KeyedEffect fx;
    Editor editor (fx);
    const auto& button = editor.getControls()[1]->extraButton;
    // The button's text is only "+" or a count, so the title has to say what it does.
    EXPECT_EQ (button.getTitle(), "Add more key sources");
    EXPECT_TRUE ((bool) button.getProperties()["menuFont"]);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4a4a50));
    EXPECT_EQ (editor.getControls()[1]->combo.getTitle(), "Key source");
}

//==============================================================================
TEST (GenericEditorPaint, PanelsMetersAndBackground)
{
    // Two captions make two panels, and one meter gives a reduction bar to look at.
    MeteredEffect fx ({ knob ("Mix"), knob ("Gain", "TONE") }, 1);
    fx.meterValues[0] = -12.0f;
    Editor editor (fx);
    editor.setSize (600, 120);
    // The bar shows what the last tick read, so without this call the reduction would not be
    // painted.
    editor.timerCallback();

    auto image = blankImage (600, 120);
    {
        // The graphics object ends with this block, so the drawing is finished before pixels are
        // read. paint draws the editor itself and not its child controls.
        juce::Graphics g (image);
        editor.paint (g);
    }

    // The pixel at 1, 1 lies in the 4 px margin, where only the background is painted.
    EXPECT_TRUE (near (image.getPixelAt (1, 1), juce::Colour (0xff3f3f44))) << describe (image.getPixelAt (1, 1));
    const auto section = editor.getSections().front().bounds;
    EXPECT_FALSE (near (image.getPixelAt (section.getX() + 20, section.getY() + 50), juce::Colour (0xff3f3f44)));

    // Half of a 24 dB range: the reduction fills the top half of the bar's well.
    const auto gr = editor.getGrArea();
    // A column inside the reduction bar, right of its scale.
    const auto barX = gr.getX() + 22 + 4 + 2 + 5;
    // At this size the well starts at y = 40 and is 68 px high, so 12 dB reach down to y = 74. The
    // two samples at 57 and 91 lie well inside the filled and the empty half.
    const auto wellTop = gr.getY() + 12 + 20 + 4;
    const auto wellHeight = (gr.getHeight() - 24 - 12) - 8;
    const auto filled = image.getPixelAt (barX, wellTop + wellHeight / 4);
    const auto empty = image.getPixelAt (barX, wellTop + wellHeight * 3 / 4);
    EXPECT_GT (filled.getRed(), 0xc0) << describe (filled);
    EXPECT_TRUE (near (empty, juce::Colour (0xff101014))) << describe (empty);
}

} // namespace
} // namespace ondrel::test
