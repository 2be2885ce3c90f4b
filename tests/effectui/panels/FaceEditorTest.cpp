/*
 * Builds small face plates over a table of test parameters and checks how the plate joins controls
 * and effect. A turned knob or a clicked button writes its parameter at once, whereas changes made
 * in the effect reach the controls only through syncFromEffect, which each fifteenth timer tick
 * calls. Tests therefore set a parameter, sync or tick by hand, and then read the controls. Learn
 * menus and announcements are caught by scoped hooks, which have to exist before the click that
 * they record. The last tests cover the scale marks and the needle's start.
 */
#include "effectui/panels/FaceEditor.h"

#include "effects/dynamics/BassContour.h"
#include "effects/dynamics/PassiveEq.h"
#include "effectui/panels/BassContourEditor.h"
#include "effectui/panels/PassiveEqEditor.h"

#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Level (dB), Switch, Mode 0..3, and Size, for a plate of a test's own.
std::vector<ParamDef> plateTestTable()
{
    // The specs below refer to these rows by index, so their order matters: 0 is Level, 1 Switch,
    // 2 Mode and 3 Size. The first numbers are minimum, maximum and default, which is why Size
    // opens at 5.0.
    return { { "Level", -24.0f, 24.0f, 0.0f, "dB" },
             { "Switch", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Off|On" },
             { "Mode", 0.0f, 3.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "A|B|C|D" },
             { "Size", 0.0f, 10.0f, 5.0f } };
}

/** A plate whose controls a test declares: two knobs on Level, one on Size, a toggle on
    Switch and radio buttons for Mode 1 and 2 (the second without a name). */
struct ProbePlate : FaceEditor
{
    explicit ProbePlate (InsertEffect& fx, bool withMeter = false) : FaceEditor (fx, 300, juce::Colour (0xff303030),
                                                                                  juce::Colour (0xff101010), juce::Colours::white)
    {
        // The first numbers are the parameter, the centre, the side and the radius of the scale. A
        // side of 78 around (100, 100) puts the knob at 100 - 39 = 61.
        addKnob (knobSpec (0, 100.0f, 100.0f, 78.0f, 54.0f, symmetricMarks (24.0f), "LEVEL", 176.0f, 11.0f));
        // A second knob on the same parameter, there to show which parts of the plate follow a
        // turn at once and which wait for the sync.
        addKnob (knobSpec (0, 300.0f, 100.0f, 60.0f, 0.0f, {}, "LEVEL TOO", 170.0f, 11.0f));
        // The centre has fractions on purpose, so that the layout test can pin how they are cut
        // off.
        addKnob (knobSpec (3, 500.5f, 99.5f, 61.0f, 40.0f, faceStepMarks(), "SIZE", 160.0f, 12.0f));

        ButtonSpec toggle;
        toggle.paramIndex = 1;
        toggle.bounds = { 600, 50, 100, 28 };
        toggle.text = "SWITCH";
        toggle.name = "Switch";
        toggle.helpText = "Press to switch.";
        addButton (toggle);

        // Copies the toggle with its text and help. Setting onValue is what turns the copy into a
        // radio button, which writes that value instead of flipping between 0 and 1.
        ButtonSpec radio = toggle;
        radio.paramIndex = 2;
        radio.onValue = 1;
        radio.bounds = { 600, 100, 100, 28 };
        radio.name = "Mode B";
        addButton (radio);

        // The same record is changed and used again, so addButton has to take its values during
        // the call. Mode B must still answer to 1 after this line.
        radio.onValue = 2;
        radio.bounds = { 600, 150, 100, 28 };
        radio.name = "";
        addButton (radio);

        // Both functions read the members of this plate whenever they are called, so a test drives
        // the meter by setting shownFace and level. The members have their values before the
        // constructor body runs.
        if (withMeter)
            addNeedleMeter ({ 700, 40, 290, 190 }, [this] { return shownFace; }, [this] { return level; });

        // Comes last, when the knobs, the buttons and the meter have been declared.
        start();
    }

    Face::NeedleMeter::Face shownFace = Face::NeedleMeter::gainReduction;
    float level = 0.0f;
};

struct PlateRig
{
    // The plate is built over effect, which is declared first. It therefore exists before the
    // plate and is destroyed after it.
    explicit PlateRig (bool withMeter = false) : plate (effect, withMeter) {}

    TableEffect effect { plateTestTable(), "Plate Test", 901 };
    ProbePlate plate;
};

//==============================================================================
TEST (FaceEditor, IsOneThousandWideWithEveryControlPlacedFromItsRecord)
{
    PlateRig rig;
    auto& plate = rig.plate;
    EXPECT_EQ (plate.getWidth(), 1000);
    EXPECT_EQ (plate.getHeight(), 300);
    EXPECT_TRUE (plate.isTimerRunning());
    // An interval of 16 ms is about 60 ticks a second, so a sync on each fifteenth comes about
    // four times a second.
    EXPECT_EQ (plate.getTimerInterval(), 16);

    ASSERT_EQ (plate.getKnobs().size(), 3);
    EXPECT_EQ (plate.getKnobs()[0]->getBounds(), juce::Rectangle<int> (61, 61, 78, 78));
    // The centre (500.5, 99.5) is cut to (500, 99) and half the side, 61 / 2, to 30, which gives
    // 470 and 69.
    EXPECT_EQ (plate.getKnobs()[2]->getBounds(), juce::Rectangle<int> (470, 69, 61, 61)) << "truncated, then half the side";
    EXPECT_EQ (plate.getKnobs()[0]->style, 2);

    ASSERT_EQ (plate.getValueLabels().size(), 3);
    // The readout is 92 px wide and centred under its knob, 100 - 46 = 54. Its top lies 9 px below
    // the 176 given for the caption.
    EXPECT_EQ (plate.getValueLabels()[0]->getBounds(), juce::Rectangle<int> (54, 185, 92, 14));
    EXPECT_EQ (plate.getValueLabels()[2]->getBounds(), juce::Rectangle<int> (454, 169, 92, 14));

    for (auto* readout : plate.getValueLabels())
    {
        EXPECT_EQ (readout->getJustificationType(), juce::Justification::centred);
        EXPECT_FALSE (readout->isAccessible());
        EXPECT_EQ (readout->findColour (juce::Label::textColourId), juce::Colour (0xffe9e9ec));
        EXPECT_FLOAT_EQ (readout->getFont().getHeight(), 11.0f);
        // Both flags start as true, so the check below passes only if the call really cleared
        // them. A readout must let the mouse through.
        bool self = true, children = true;
        readout->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }

    EXPECT_EQ (plate.getValueLabels()[0]->getText(), "0.0 dB");
    EXPECT_EQ (plate.getValueLabels()[2]->getText(), "5.0");

    ASSERT_EQ (plate.getButtons().size(), 3);
    auto* toggle = plate.getButtons()[0];
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (600, 50, 100, 28));
    EXPECT_EQ (toggle->getName(), "Switch");
    EXPECT_EQ (toggle->getTitle(), "Switch");
    EXPECT_EQ (toggle->getDescription(), "Press to switch.");
    EXPECT_EQ (toggle->getButtonText(), "SWITCH");
    EXPECT_FALSE (toggle->isToggleable());
    EXPECT_TRUE (toggle->getWantsKeyboardFocus());
    EXPECT_FALSE (toggle->getMouseClickGrabsKeyboardFocus()) << "focus never comes from a click";

    // The meter object exists on every plate, but without addNeedleMeter it has no parent and is
    // not shown.
    EXPECT_FALSE (plate.getMeter().isVisible()) << "no meter was added";
    EXPECT_EQ (plate.getMeter().getParentComponent(), nullptr);
}

TEST (FaceEditor, ATurnedKnobWritesClampedAndRewritesEveryReadoutOfItsParameter)
{
    PlateRig rig;
    auto& plate = rig.plate;
    // The synchronous notification runs the knob's handler inside this call, so the parameter and
    // the readouts can be read right after it.
    plate.getKnobs()[0]->setValue (-12.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (rig.effect.param (0), -12.0f);
    EXPECT_EQ (plate.getValueLabels()[0]->getText(), "-12.0 dB");
    EXPECT_EQ (plate.getValueLabels()[1]->getText(), "-12.0 dB") << "both readouts of one parameter";
    EXPECT_EQ (plate.getKnobs()[1]->getValue(), 0.0) << "the other knob follows on the next sync";
    EXPECT_EQ (plate.getValueLabels()[2]->getText(), "5.0");

    // The sync moves the second knob to the value that the first one wrote.
    plate.syncFromEffect();
    EXPECT_EQ (plate.getKnobs()[1]->getValue(), -12.0);
}

TEST (FaceEditor, ATimerTickStepsTheMeterAndEveryFifteenthSyncs)
{
    PlateRig rig (true);
    auto& plate = rig.plate;
    ASSERT_TRUE (plate.getMeter().isVisible());
    EXPECT_EQ (plate.getMeter().getBounds(), juce::Rectangle<int> (700, 40, 290, 190));

    // The needle starts at 1 and a level of -20 pulls it towards 0, so its position has to fall.
    plate.level = -20.0f;
    rig.effect.setParam (3, 8.0f);

    for (int tick = 1; tick <= 14; ++tick)
    {
        // Taken before each tick: the needle must move on every one of them, not just arrive lower
        // after fourteen.
        const auto before = plate.getMeter().getPosition();
        plate.timerCallback();
        EXPECT_LT (plate.getMeter().getPosition(), before) << "one step a tick, tick " << tick;
    }

    EXPECT_EQ (plate.getKnobs()[2]->getValue(), 5.0) << "not synced before the fifteenth tick";
    EXPECT_EQ (plate.getTickCount(), 14);
    // The fifteenth tick reads Size from the effect and sets the count back to 0.
    plate.timerCallback();
    EXPECT_EQ (plate.getKnobs()[2]->getValue(), 8.0);
    EXPECT_EQ (plate.getValueLabels()[2]->getText(), "8.0");
    EXPECT_EQ (plate.getTickCount(), 0);
}

TEST (FaceEditor, TheMeterFaceFollowsItsChooserOnEverySync)
{
    PlateRig rig (true);
    EXPECT_EQ (rig.plate.getMeter().face, Face::NeedleMeter::gainReduction);
    // A new choice alone changes nothing on the meter. The plate asks its chooser during the sync
    // and sets the face then.
    rig.plate.shownFace = Face::NeedleMeter::vu;
    rig.plate.syncFromEffect();
    EXPECT_EQ (rig.plate.getMeter().face, Face::NeedleMeter::vu);
}

TEST (FaceEditor, WithoutAMeterTheTimerOnlyCountsAndSyncs)
{
    PlateRig rig;
    EXPECT_FALSE (rig.plate.hasMeterLevel());

    // Fifteen ticks include one sync, so both paths of the timer run with no level function to
    // call.
    for (int i = 0; i < 15; ++i)
        rig.plate.timerCallback();

    // The needle still stands where it started, as no tick has stepped it.
    EXPECT_EQ (rig.plate.getMeter().getPosition(), 1.0f);
}

//==============================================================================
struct ToggleCase
{
    // The value put into the parameter, whether the button then looks on, and what one click
    // leaves in the parameter.
    float value;
    bool shownOn;
    float afterClick;
};

class FaceEditorToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P (FaceEditorToggle, ShowsOnAboveAHalfAndAClickWritesTheOtherEnd)
{
    PlateRig rig;
    rig.effect.setParam (1, GetParam().value);
    rig.plate.syncFromEffect();
    EXPECT_EQ (rig.plate.getButtons()[0]->getToggleState(), GetParam().shownOn);

    // triggerClick only posts the click, so the message loop has to run for a moment before its
    // effect can be seen.
    rig.plate.getButtons()[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FLOAT_EQ (rig.effect.param (1), GetParam().afterClick);
    EXPECT_EQ (rig.plate.getButtons()[0]->getToggleState(), GetParam().afterClick > 0.5f) << "synced after the click";
}

// The lamp and the click treat a half differently. At exactly 0.5 the button looks off, as the
// lamp needs more than a half, but the click already takes 0.5 as on and writes 0. From 0.2 a
// click writes 1, and from 0.51 it writes 0.
INSTANTIATE_TEST_SUITE_P (Values, FaceEditorToggle, ::testing::Values (
    ToggleCase { 0.5f, false, 0.0f },
    ToggleCase { 0.2f, false, 1.0f },
    ToggleCase { 0.0f, false, 1.0f },
    ToggleCase { 0.51f, true, 0.0f },
    ToggleCase { 1.0f, true, 0.0f }));

TEST (FaceEditor, ARadioButtonIsOnWhenTheRoundedValueIsItsOwnAndSetsIt)
{
    PlateRig rig;
    auto* modeB = rig.plate.getButtons()[1];
    auto* modeC = rig.plate.getButtons()[2];

    // The value is rounded before it is compared: 1.4 becomes 1 and lights Mode B, while 1.5
    // becomes 2 and lights Mode C. At 0 neither is lit.
    for (const auto& [value, bOn, cOn] : { std::tuple<float, bool, bool> { 0.0f, false, false }, { 1.0f, true, false },
                                          { 1.4f, true, false }, { 1.5f, false, true }, { 2.0f, false, true } })
    {
        rig.effect.setParam (2, value);
        rig.plate.syncFromEffect();
        EXPECT_EQ (modeB->getToggleState(), bOn) << value;
        EXPECT_EQ (modeC->getToggleState(), cOn) << value;
    }

    // The loop left the parameter at 2, so the first click really changes it to 1. The second
    // finds it there and must leave it.
    rig.plate.clickButton (1);
    EXPECT_FLOAT_EQ (rig.effect.param (2), 1.0f);
    EXPECT_TRUE (modeB->getToggleState());
    rig.plate.clickButton (1);
    EXPECT_FLOAT_EQ (rig.effect.param (2), 1.0f) << "a radio button sets, it does not toggle";
}

TEST (FaceEditor, ButtonChangesAreAnnouncedOnlyWhileAScreenReaderRuns)
{
    PlateRig rig;

    {
        // The hook lives only inside this block, so the two halves of the test collect their texts
        // separately.
        ScopedScreenReader reader (true);
        rig.plate.clickButton (0);
        rig.plate.clickButton (0);
        rig.plate.clickButton (1);
        rig.plate.clickButton (2);   // a radio button without a name says nothing
        // A toggle speaks its name and the new state. A radio button speaks its name alone, since
        // pressing it can only switch it on.
        EXPECT_EQ (reader.spoken, juce::StringArray ({ "Switch on", "Switch off", "Mode B" }));
    }

    {
        ScopedScreenReader reader (false);
        // The click still switches the parameter; only the announcement is left out.
        rig.plate.clickButton (0);
        EXPECT_TRUE (reader.spoken.isEmpty());
    }
}

TEST (FaceEditor, ANamelessToggleAnnouncesOnOrOffAlone)
{
    // Leaves out name, text and help to show what a bare record produces.
    struct NamelessPlate : FaceEditor
    {
        explicit NamelessPlate (InsertEffect& fx) : FaceEditor (fx, 200, juce::Colours::grey, juce::Colours::black, juce::Colours::white)
        {
            ButtonSpec toggle;
            toggle.paramIndex = 1;
            toggle.bounds = { 10, 10, 50, 20 };
            addButton (toggle);
            start();
        }
    };

    TableEffect effect (plateTestTable(), "Plate Test", 901);
    NamelessPlate plate (effect);
    ScopedScreenReader reader (true);
    plate.clickButton (0);
    plate.clickButton (0);
    // The texts begin with a space because the state is appended to a name that is empty here.
    EXPECT_EQ (reader.spoken, juce::StringArray ({ " on", " off" }));
}

//==============================================================================
TEST (FaceEditor, RightClickOnAToggleOrAnythingInItOpensLearnForItsParameter)
{
    PassiveEq effect;
    FakeFxOwner window (effect);
    PassiveEqEditor editor (effect);
    window.setSize (1000, 490);
    window.addAndMakeVisible (editor);

    auto* eqIn = editor.getButtons()[0];
    // A child inside the button stands for whatever might lie under the mouse. The clicker has to
    // climb from it to the registered button.
    juce::Component inner;
    eqIn->addAndMakeVisible (inner);
    inner.setBounds (5, 5, 10, 10);

    ScopedLearnHooks hooks;
    auto& clicker = editor.getClicker();
    // The event names inner as its component, and inner itself was never attached to the clicker.
    clicker.mouseDown (mouseAt (inner, { 2.0f, 2.0f }, rightButton));
    EXPECT_EQ (hooks.menus, juce::StringArray ({ "1:0/fx0/EQ In" })) << "the parameter's name, not the button's";
    ASSERT_EQ (hooks.effects.size(), 1u);
    EXPECT_EQ (hooks.effects[0], &effect);

    clicker.mouseDown (mouseAt (inner, { 2.0f, 2.0f }, leftButton));
    EXPECT_EQ (hooks.menus.size(), 1) << "a left press is the button's own";
    EXPECT_FLOAT_EQ (effect.param (PassiveEq::eqIn), 1.0f) << "and the clicker writes nothing";
}

TEST (FaceEditor, NoLearnMenuOutsideASlotOrOutsideAWindowOrForARadioButton)
{
    {
        PassiveEq effect;
        FakeFxOwner window (effect);
        PassiveEqEditor editor (effect);
        window.addAndMakeVisible (editor);
        ScopedLearnHooks outsideASlot ("");
        editor.getClicker().mouseDown (mouseAt (*editor.getButtons()[0], { 4.0f, 4.0f }, rightButton));
        EXPECT_TRUE (outsideASlot.menus.isEmpty());
        // The window was found and asked for the effect's id, so the search got further than in
        // the next block, where the hook is not reached at all.
        EXPECT_EQ (outsideASlot.effects.size(), 1u) << "the hook was asked and gave no id";
    }

    {
        PassiveEq effect;
        PassiveEqEditor editor (effect);
        ScopedLearnHooks hooks;
        editor.getClicker().mouseDown (mouseAt (*editor.getButtons()[0], { 4.0f, 4.0f }, rightButton));
        EXPECT_TRUE (hooks.menus.isEmpty()) << "no effect window around the editor";
        EXPECT_TRUE (hooks.effects.empty());
    }

    PlateRig rig;
    // A radio button stands for one value of its parameter, so the plate attaches only the toggle.
    EXPECT_EQ (rig.plate.getClicker().names.size(), 1u) << "only the toggle learns";
    EXPECT_EQ (rig.plate.getClicker().names.count (rig.plate.getButtons()[0]), 1u);
}

TEST (FaceEditor, TheNearestRegisteredControlWinsAndTheFirstOwnerAnswers)
{
    BassContour effect;
    BassContour other;
    FakeFxOwner outer (other);
    FakeFxOwner window (effect);
    // Two owners are nested, so the search upwards meets window first and must stop there instead
    // of going on to outer.
    outer.addAndMakeVisible (window);

    juce::Component group, control, label;
    window.addAndMakeVisible (group);
    group.addAndMakeVisible (control);
    control.addAndMakeVisible (label);

    FaderMidi::ParamClicker clicker;
    // The outer group is attached first, which shows that nearness to the pressed component
    // decides and not the order of attaching.
    clicker.attach (group, "Drive");
    clicker.attach (control, "Tune");
    ScopedLearnHooks hooks;
    clicker.mouseDown (mouseAt (label, {}, rightButton));
    EXPECT_EQ (hooks.menus, juce::StringArray ({ "1:0/fx0/Tune" }));
    ASSERT_EQ (hooks.effects.size(), 1u);
    EXPECT_EQ (hooks.effects[0], &effect);

    // The clicker is declared after the components and is destroyed before them. A component keeps
    // only a pointer to its mouse listener, so both are detached first.
    control.removeMouseListener (&clicker);
    group.removeMouseListener (&clicker);
}

//==============================================================================
TEST (FaceEditor, ScaleMarksStandAroundTheKnobWhereTheKnobPointsAtTheirValues)
{
    PlateRig rig;
    const auto& plate = rig.plate;

    // Level -24..24 at (100, 100), scale radius 54 (labels at 69), font 11. 12 dB lies three
    // quarters along the travel, at 75 degrees, and a label of two characters moves 9 |sin a|
    // outwards: x = 100 + 69 sin 75 + 9 sin 75 - 23, y = 100 - 69 cos 75 - 8.
    EXPECT_EQ (plate.markLabelBox (0, { 12.0f, "12" }), juce::Rectangle<int> (152, 74, 46, 16));
    // At 0 degrees the sideways shift is 0: x = 100 - 23 = 77 and y = 100 - 69 - 8 = 23.
    EXPECT_EQ (plate.markLabelBox (0, { 0.0f, "0" }), juce::Rectangle<int> (77, 23, 46, 16)) << "straight up";

    // -24 dB at -150 degrees; a label of three characters moves 16 |sin a| outwards (left here).
    const auto low = plate.markLabelBox (0, { -24.0f, "-24" });
    // y = 100 - 69 cos 150 - 8 = 151.76, rounded to 152.
    EXPECT_EQ (low.getY(), 152);
    // The sum is 34.5, right between two pixels. The tolerance of 0.51 accepts both 34 and 35, so
    // the test does not depend on how the tie is rounded.
    EXPECT_NEAR (low.getX(), 100.0f - 34.5f - 8.0f - 23.0f, 0.51f);
    EXPECT_EQ (low.getHeight(), 16);

    // Beyond the range: at the end stop.
    EXPECT_EQ (plate.markLabelBox (0, { 30.0f, "30" }), plate.markLabelBox (0, { 24.0f, "30" }));

    // Font 12 on Size: the boxes are 17 high.
    EXPECT_EQ (plate.markLabelBox (2, { 5.0f, "5" }).getHeight(), 17);
}

TEST (FaceEditor, TheMarkBuildersLabelWhatThePlatesPrint)
{
    const auto steps = FaceEditor::faceStepMarks();
    ASSERT_EQ (steps.size(), 9u);
    juce::StringArray labelled;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Nine marks, 1.25 apart, cover 0 to 10. Only each fourth one has a label, which gives 0,
        // 5 and 10.
        EXPECT_FLOAT_EQ (steps[i].value, 1.25f * (float) i);

        if (steps[i].label.isNotEmpty())
            labelled.add (steps[i].label + "@" + juce::String (steps[i].value));
    }

    EXPECT_EQ (labelled, juce::StringArray ({ "0@0", "5@5", "10@10" }));

    const auto sym = FaceEditor::symmetricMarks (16.0f);
    ASSERT_EQ (sym.size(), 3u);
    // The labels carry a sign on both ends, plus included, and none at 0.
    EXPECT_EQ (sym[0].label, "-16");
    EXPECT_EQ (sym[1].label, "0");
    EXPECT_EQ (sym[2].label, "+16");
    EXPECT_FLOAT_EQ (sym[0].value, -16.0f);
    EXPECT_FLOAT_EQ (sym[2].value, 16.0f);

    const auto choices = FaceEditor::labelMarks ({ "off", "50", "80" });
    ASSERT_EQ (choices.size(), 3u);
    EXPECT_EQ (choices[0].label, "off");
    // The value of such a mark is its place in the list and not the number in its label: "80"
    // stands at 2.
    EXPECT_FLOAT_EQ (choices[2].value, 2.0f);
}

//==============================================================================
TEST (FaceEditor, ONDRELVU_SNAPOpensTheNeedleAtRestAndWithoutItAtTheRightEnd)
{
    const struct
    {
        const char* value;
        bool atRest;
    } cases[] = { { "1", true }, { "yes", true }, { nullptr, false }, { "", false } };

    for (const auto& c : cases)
    {
        // Set before the editor is built, because the needle's start is decided during
        // construction.
        ScopedEnvironment snap ("ONDRELVU_SNAP", c.value);
        BassContour effect;
        // With 20 dB of reduction the needle belongs at position 0. A needle that snaps opens
        // there, and the other opens at 1, since no tick has moved it yet.
        effect.meterValues[0].store (-20.0f);
        BassContourEditor editor (effect);
        // A null value gets a word of its own, so that a failure message has something to print.
        const auto label = c.value == nullptr ? "unset" : c.value;

        if (c.atRest)
            EXPECT_NEAR (editor.getMeter().getPosition(), 0.0f, 0.01f) << label;
        else
            EXPECT_EQ (editor.getMeter().getPosition(), 1.0f) << label;
    }
}

} // namespace
} // namespace ondrel::test
