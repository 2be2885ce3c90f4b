/*
 * Holds four plate editors to their layout and to their links with the effect. A table-driven test
 * builds each through createCustomEditor, compares its controls with a row, then turns every knob
 * and looks for stray writes. Later tests build editors directly and pin down coordinates,
 * captions, needle and speech. Knob specs, knobs and value labels share one list order, which can
 * differ from the parameter order, so the two kinds of index must not be mixed. Effects are
 * declared before their editors, because an editor refers to its effect and has to be destroyed
 * first.
 */
#include "effectui/panels/BassContourEditor.h"
#include "effectui/panels/ConsoleEqEditor.h"
#include "effectui/panels/PassiveEqEditor.h"
#include "effectui/panels/PlateReverbEditor.h"

#include "effects/dynamics/BassContour.h"
#include "effects/dynamics/ConsoleEq.h"
#include "effects/dynamics/PassiveEq.h"
#include "effects/space/PlateReverb.h"
#include "effectui/CreateCustomEditor.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace ondrel::test
{
namespace
{

/** The labels that a knob's scale prints, in order. */
juce::StringArray printedMarks (const FaceEditor::KnobSpec& spec)
{
    juce::StringArray labels;

    // Marks without a label are left out: the PassiveEq boost knob has nine marks and prints
    // three.
    for (const auto& mark : spec.marks)
        if (mark.label.isNotEmpty())
            labels.add (mark.label);

    return labels;
}

const FaceEditor::KnobSpec& specOfParam (const FaceEditor& editor, int paramIndex)
{
    // Searches by parameter index, since a position in the list does not tell the parameter. The
    // result refers to the editor's own list, so it is good only while the editor lives.
    for (const auto& spec : editor.getKnobSpecs())
        if (spec.paramIndex == paramIndex)
            return spec;

    // A failed lookup records a failure without stopping the test. The spec is static, so the
    // caller's reference stays valid.
    static const FaceEditor::KnobSpec none;
    ADD_FAILURE() << "no knob for parameter " << paramIndex;
    return none;
}

//==============================================================================
struct PlateCase
{
    int typeId;
    const char* editorName;
    int height;
    // In the editor's list order, which is not always ascending.
    std::vector<int> knobParams;
    std::vector<int> buttonParams;
    int buttonStyle;
    bool meterShown;
};

std::unique_ptr<InsertEffect> makePlateEffect (int typeId)
{
    switch (typeId)
    {
        case 57: return std::make_unique<PassiveEq>();
        case 72: return std::make_unique<ConsoleEq>();
        case 73: return std::make_unique<PlateReverb>();
        // An id without its own case ends here too. The typeId assertion in the test then catches
        // a table row whose effect is not listed above.
        default: return std::make_unique<BassContour>();
    }
}

class FacePlates : public ::testing::TestWithParam<PlateCase> {};

TEST_P (FacePlates, TheFactoryMakesThePlateWithItsControls)
{
    const auto& expected = GetParam();
    auto effect = makePlateEffect (expected.typeId);
    ASSERT_EQ (effect->typeId(), expected.typeId);

    auto made = createCustomEditor (*effect);
    // The factory returns a more general editor type, so the cast also proves that it chose a face
    // plate.
    auto* editor = dynamic_cast<FaceEditor*> (made.get());
    ASSERT_NE (editor, nullptr) << expected.editorName;
    EXPECT_STREQ (findEditorRow (editorRows(), expected.typeId)->editorName, expected.editorName);
    EXPECT_EQ (&editor->getEffect(), effect.get());
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), expected.height);
    EXPECT_TRUE (editor->isTimerRunning());

    std::vector<int> knobParams, buttonParams;

    for (const auto& spec : editor->getKnobSpecs())
    {
        knobParams.push_back (spec.paramIndex);
        EXPECT_EQ (spec.style, 2);
    }

    for (const auto& spec : editor->getButtonSpecs())
    {
        buttonParams.push_back (spec.paramIndex);
        EXPECT_EQ (spec.style, expected.buttonStyle);
        EXPECT_LT (spec.onValue, 0) << "every plate button toggles";
    }

    EXPECT_EQ (knobParams, expected.knobParams);
    EXPECT_EQ (buttonParams, expected.buttonParams);
    EXPECT_EQ (editor->getMeter().isVisible(), expected.meterShown);
    EXPECT_EQ (editor->hasMeterLevel(), expected.meterShown);

    // Every knob shows its parameter's value and writes only its own parameter.
    for (int i = 0; i < editor->getKnobs().size(); ++i)
    {
        auto* knob = editor->getKnobs()[i];
        // The knob at position i belongs to the spec at position i, and only the spec knows the
        // parameter.
        const auto index = editor->getKnobSpecs()[(size_t) i].paramIndex;
        EXPECT_EQ (knob->getValue(), (double) effect->param (index));

        // Taken anew for each knob, because earlier rounds have left their own parameters at the
        // maximum.
        std::vector<float> before;
        for (int p = 0; p < effect->numParams(); ++p)
            before.push_back (effect->param (p));

        // The synchronous notification does its work before setValue returns, so the parameters
        // can be read straight away.
        knob->setValue (knob->getMaximum(), juce::sendNotificationSync);

        for (int p = 0; p < effect->numParams(); ++p)
            if (p == index)
                EXPECT_FLOAT_EQ (effect->param (p), (float) knob->getMaximum()) << expected.editorName << " knob " << i;
            else
                EXPECT_EQ (effect->param (p), before[(size_t) p]) << expected.editorName << " knob " << i << " wrote " << p;
    }
}

// Layout and parameter order part in two rows: PassiveEq lists parameter 1 before 0, and
// PlateReverb lists 5 before 4. PlateReverb expects no buttons, so its button style is not
// compared with anything.
INSTANTIATE_TEST_SUITE_P (Editors, FacePlates, ::testing::Values (
    PlateCase { 57, "PassiveEqEditor", 490, { 1, 0, 2, 3, 4, 5, 6, 7, 8 }, { 9 }, 3, false },
    PlateCase { 72, "ConsoleEqEditor", 440, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0 }, 3, false },
    PlateCase { 73, "PlateReverbEditor", 340, { 0, 1, 2, 3, 5, 4 }, {}, 1, false },
    PlateCase { 74, "BassContourEditor", 330, { 0, 1, 2, 3 }, { 4, 5, 6 }, 1, true }));

//==============================================================================
TEST (FacePlateEditors, PassiveEqKnobsFollowTheirRadiusAndTheSwitchSitsBetweenTheSections)
{
    PassiveEq effect;
    PassiveEqEditor editor (effect);

    const auto& boost = specOfParam (editor, 1);
    EXPECT_FLOAT_EQ (boost.size, 78.0f);
    EXPECT_FLOAT_EQ (boost.markRadius, 54.0f);
    EXPECT_FLOAT_EQ (boost.captionY, 281.0f);
    EXPECT_EQ (boost.caption, "BOOST");
    EXPECT_EQ (printedMarks (boost), juce::StringArray ({ "0", "5", "10" }));
    EXPECT_EQ (boost.marks.size(), 9u);

    const auto& bandwidth = specOfParam (editor, 5);
    EXPECT_FLOAT_EQ (bandwidth.size, 58.0f);
    EXPECT_FLOAT_EQ (bandwidth.markRadius, 44.0f);
    EXPECT_EQ (printedMarks (bandwidth), juce::StringArray ({ "B", "S" }));
    // Only the first two knobs are swapped in the list, so position 5 is also parameter 5. The
    // bounds surround the knob's centre: 901 + 29 = 930 and 176 + 29 = 205.
    EXPECT_EQ (editor.getKnobs()[5]->getBounds(), juce::Rectangle<int> (901, 176, 58, 58));

    EXPECT_EQ (printedMarks (specOfParam (editor, 0)), juce::StringArray ({ "20", "30", "60", "100" }));
    EXPECT_FLOAT_EQ (specOfParam (editor, 0).markFontSize, 13.0f);
    EXPECT_EQ (printedMarks (specOfParam (editor, 8)), juce::StringArray ({ "-12", "-6", "0", "+6", "+12" }));
    EXPECT_FLOAT_EQ (specOfParam (editor, 8).centreX, 500.0f);
    EXPECT_FLOAT_EQ (specOfParam (editor, 8).centreY, 385.0f);
    // The label is 92 wide and centred under the knob: 500 - 46 = 454.
    EXPECT_EQ (editor.getValueLabels()[8]->getBounds(), juce::Rectangle<int> (454, 464, 92, 14));

    const auto& eqIn = editor.getButtonSpecs()[0];
    // The centre is 460 + 40 = 500, in line with the knob of parameter 8, and 170 + 35 = 205,
    // level with the bandwidth knob.
    EXPECT_EQ (eqIn.bounds, juce::Rectangle<int> (460, 170, 80, 70));
    EXPECT_EQ (eqIn.name, "EQ in");
    EXPECT_TRUE (eqIn.text.isEmpty());
    EXPECT_EQ (eqIn.helpText, "Switches the equaliser in or out. Press to switch.");
    EXPECT_TRUE (editor.getButtons()[0]->getToggleState()) << "EQ In defaults to In";

    // The 0 is a position in the button list; the parameter behind it is 9. One click has to reach
    // both the effect and the button's own toggle state.
    editor.clickButton (0);
    EXPECT_FLOAT_EQ (effect.param (PassiveEq::eqIn), 0.0f);
    EXPECT_FALSE (editor.getButtons()[0]->getToggleState());
}

TEST (FacePlateEditors, ConsoleEqPrintsItsChoicesAndSymmetricScales)
{
    ConsoleEq effect;
    ConsoleEqEditor editor (effect);

    EXPECT_EQ (printedMarks (specOfParam (editor, 2)), juce::StringArray ({ "off", "50", "80", "160", "300" }));
    // Scales that run both ways print a plus sign on the positive end and none on the zero.
    EXPECT_EQ (printedMarks (specOfParam (editor, 3)), juce::StringArray ({ "-16", "0", "+16" }));
    EXPECT_EQ (printedMarks (specOfParam (editor, 5)), juce::StringArray ({ "-18", "0", "+18" }));
    EXPECT_EQ (printedMarks (specOfParam (editor, 6)), juce::StringArray ({ "0.36", "0.7", "1.6", "3.2", "4.8", "7.2" }));
    EXPECT_EQ (specOfParam (editor, 7).caption, "HIGH dB (12 kHz)");

    for (const auto& spec : editor.getKnobSpecs())
    {
        EXPECT_FLOAT_EQ (spec.size, 78.0f);
        EXPECT_FLOAT_EQ (spec.markRadius, 54.0f);
        // The caption stands 22 beyond the radius of the marks: 54 + 22 = 76.
        EXPECT_FLOAT_EQ (spec.captionY, spec.centreY + 76.0f);
        EXPECT_FLOAT_EQ (spec.markFontSize, 11.0f);
    }

    EXPECT_EQ (editor.getButtonSpecs()[0].bounds, juce::Rectangle<int> (830, 280, 60, 70));
    EXPECT_EQ (editor.getButtonSpecs()[0].paramIndex, 0);
}

TEST (FacePlateEditors, PlateReverbStandsWidthLeftOfMix)
{
    PlateReverb effect;
    PlateReverbEditor editor (effect);
    // Parameter 5 stands left of parameter 4, so putting the knobs in index order would swap them
    // on the plate.
    EXPECT_LT (specOfParam (editor, 5).centreX, specOfParam (editor, 4).centreX);
    EXPECT_FLOAT_EQ (specOfParam (editor, 5).centreX, 790.0f);
    EXPECT_FLOAT_EQ (specOfParam (editor, 4).centreX, 925.0f);
    EXPECT_EQ (specOfParam (editor, 5).caption, "WIDTH %");

    for (const auto& spec : editor.getKnobSpecs())
    {
        EXPECT_FLOAT_EQ (spec.centreY, 180.0f);
        EXPECT_FLOAT_EQ (spec.captionY, 256.0f);
    }

    EXPECT_TRUE (editor.getButtons().isEmpty());
    // Position 4 in the list is parameter 5, not 4: 744 + 46 = 790 is the centre of the width
    // knob. The label's top is 9 below the caption's 256.
    EXPECT_EQ (editor.getValueLabels()[4]->getBounds(), juce::Rectangle<int> (744, 265, 92, 14));
}

TEST (FacePlateEditors, BassContourHasThreeLitButtonsAndADarkReductionMeter)
{
    BassContour effect;
    BassContourEditor editor (effect);

    EXPECT_EQ (editor.getMeter().getBounds(), juce::Rectangle<int> (680, 40, 290, 190));
    EXPECT_TRUE (editor.getMeter().dark);
    EXPECT_EQ (editor.getMeter().face, Face::NeedleMeter::gainReduction);

    // A button has three strings that must not be confused: the short text on its face, the fuller
    // name in its spec, and the parameter's name that the clicker holds for it.
    const juce::StringArray texts { "AUTOTRACE", "PHASE", "SOLO" };
    const juce::StringArray names { "AutoTrace", "Phase invert", "Solo the side-chain" };

    for (int i = 0; i < 3; ++i)
    {
        const auto& spec = editor.getButtonSpecs()[(size_t) i];
        // A pitch of 110 with a width of 100 leaves gaps of 10, so x is 40, 150 and 260.
        EXPECT_EQ (spec.bounds, juce::Rectangle<int> (40 + 110 * i, 280, 100, 28));
        EXPECT_EQ (spec.text, texts[i]);
        EXPECT_EQ (spec.name, names[i]);
        EXPECT_EQ (editor.getButtons()[i]->getButtonText(), texts[i]);
        EXPECT_EQ (editor.getClicker().names.at (editor.getButtons()[i]),
                   juce::String (effect.paramDef (spec.paramIndex)->name));
    }

    EXPECT_EQ (printedMarks (specOfParam (editor, 2)), juce::StringArray ({ "40", "120", "400" }));
    EXPECT_FLOAT_EQ (specOfParam (editor, 0).size, 90.0f);
    EXPECT_FLOAT_EQ (specOfParam (editor, 0).markRadius, 62.0f);
    EXPECT_FLOAT_EQ (specOfParam (editor, 0).markFontSize, 12.0f);
}

TEST (FacePlateEditors, BassContourNeedleRestsWithoutReductionAndPinsAtTwentyDecibels)
{
    // Declared first, so that it is in force before the first editor is built and until the last
    // one is gone.
    ScopedEnvironment noSnap ("ONDRELVU_SNAP", nullptr);

    // The sign of a published reading does not matter: -20 and 20 both rest at 0, although the
    // meter itself takes a level above 0 as no reduction. -5 gives 1 - 5 / 20 = 0.75, and -35 is
    // held at the stop.
    struct LevelCase
    {
        float published;
        float restsAt;
    } cases[] = { { 0.0f, 1.0f }, { -20.0f, 0.0f }, { -35.0f, 0.0f }, { 20.0f, 0.0f }, { -5.0f, 0.75f } };

    for (const auto& c : cases)
    {
        BassContour effect;
        effect.meterValues[0].store (c.published);
        BassContourEditor editor (effect);

        // The callback is run by hand, so the test needs no message loop and no waiting. 200 ticks
        // give the needle time to settle.
        for (int tick = 0; tick < 200; ++tick)
            editor.timerCallback();

        EXPECT_NEAR (editor.getMeter().getPosition(), c.restsAt, 0.01f) << c.published;
    }

    BassContour effect;
    BassContourEditor editor (effect);
    // The needle starts at 1, which is also the target without reduction, so the bad reading must
    // leave it exactly there. Had the NaN entered the spring, the -20 published later could not
    // bring the needle to 0.
    effect.meterValues[0].store (std::numeric_limits<float>::quiet_NaN());

    for (int tick = 0; tick < 30; ++tick)
        editor.timerCallback();

    EXPECT_EQ (editor.getMeter().getPosition(), 1.0f) << "a reading gone bad counts as no reduction";
    effect.meterValues[0].store (-20.0f);

    for (int tick = 0; tick < 200; ++tick)
        editor.timerCallback();

    EXPECT_NEAR (editor.getMeter().getPosition(), 0.0f, 0.01f);
}

TEST (FacePlateEditors, BassContourPhaseIsAnnouncedByItsSpokenName)
{
    BassContour effect;
    BassContourEditor editor (effect);
    ScopedScreenReader reader (true);
    // Button 1 is parameter 5. Two clicks switch it on and off again, so it ends at 0, and the
    // speech uses the full name rather than the PHASE printed on the button.
    editor.clickButton (1);
    editor.clickButton (1);
    EXPECT_EQ (reader.spoken, juce::StringArray ({ "Phase invert on", "Phase invert off" }));
    EXPECT_FLOAT_EQ (effect.param (5), 0.0f);
}

TEST (FacePlateEditors, TheFactoryStillServesARowsTypeWithAForeignTable)
{
    // A row serves its type id: an effect of that id with fewer parameters still opens,
    // and nothing reads a descriptor it does not have.
    struct Foreign : InsertEffect
    {
        // initParamValues runs in the constructor body, when gain is already built and virtual
        // calls reach the overrides below. From a base constructor they would not.
        explicit Foreign (int id) : id (id) { initParamValues(); }
        int typeId() const override { return id; }
        juce::String name() const override { return "Foreign"; }
        int numParams() const override { return 1; }
        // Any index but 0 gives null, so an editor that used the descriptor of parameter 5, say,
        // without a check would read through a null pointer.
        const ParamDef* paramDef (int i) const override { return i == 0 ? &gain : nullptr; }
        void prepare (double, int) override {}
        void reset() noexcept override {}
        void process (float*, float*, int) noexcept override {}
        ParamDef gain { "Gain" };
        int id;
    };

    // These are the four ids of the plate table, and 1000 is the width that its test expects of
    // them. The effect must outlive the editor here as well, hence the order of the two
    // declarations.
    for (const auto id : { 57, 72, 73, 74 })
    {
        Foreign fx (id);
        auto editor = createCustomEditor (fx);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1000);
    }
}

} // namespace
} // namespace ondrel::test
