// The Master Bus-y editor headless: its needle's angle, spring and description, the
// knobs' places and value texts, the three buttons' texts, lit states and learn, the
// timer's syncs, the snapped start and painted-pixel probes with a golden face.
#include "effectui/panels/BusCompEditor.h"

#include "effects/dynamics/BusComp.h"
#include "effectui/CreateCustomEditor.h"

#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

/** Master Bus-y's parameters with a reduction and a fade level that the test sets. */
class ScriptedBus final : public BusCompEffect
{
public:
    // The call stands in the constructor body because table is already built there and virtual
    // calls such as paramDef reach this class. From a base constructor neither would hold yet.
    ScriptedBus() { initParamValues(); }

    int typeId() const override { return 44; }
    juce::String name() const override { return "Master Bus-y"; }
    int numParams() const override { return table.numParams(); }
    // Definitions come from a real BusComp, so the parameter indexes, ranges and value texts in
    // these tests are those of the effect itself, while the two meter readings stay under the
    // test's control.
    const ParamDef* paramDef (int i) const override { return table.paramDef (i); }
    void prepare (double rate, int) override { sampleRate = rate; }
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    float grMeterRangeDb() const override { return 20.0f; }

    // Returned exactly as the test set it, with no check or clamp, so a NaN or an infinity reaches
    // the face unchanged.
    float gainReductionDb() const override { return reduction; }
    float fadeLevel() const override { return level; }

    // Reduction is negative in decibels: -20 means 20 dB of reduction and swings the needle to +42
    // degrees.
    float reduction = 0.0f;
    float level = 1.0f;

private:
    // Serves only as the source of the parameter definitions. It processes no audio, and its own
    // parameter values are not the ones that the tests set.
    BusComp table;
};

// Steps the needle by direct calls, so time in these tests is a number of steps of 1/60 s and does
// not depend on a running timer.
void tickFace (GrFace& face, int steps)
{
    for (int i = 0; i < steps; ++i)
        face.tick();
}

//==============================================================================
TEST (GrFace, TheTargetAngleFollowsTheReductionOnItsCurve)
{
    // The figures fit -42 + 84 * (dB / 20)^0.85. For 10 dB that is 84 * 0.5548 - 42 = 4.60, a
    // little right of the middle, and for 24 dB it is 84 * 1.1676 - 42 = 56.08. A negative
    // reduction stays at the rest angle, and 40 dB gets the angle of 24 dB.
    const struct { float db, degrees; } cases[] = {
        { 0.0f, -42.0f }, { -3.0f, -42.0f }, { 10.0f, 4.60f }, { 20.0f, 42.0f }, { 24.0f, 56.08f }, { 40.0f, 56.08f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (GrFace::angleForReduction (c.db), c.degrees, 0.01f) << c.db << " dB";
}

// Pins the spring's motion at steps 1, 10 and 18, so a change of its stiffness, damping or step
// length shows up here even when the needle still ends at the right place.
TEST (GrFace, AStepOf20DbSwingsTheNeedleOnTheSpringWithoutOvershoot)
{
    ScriptedBus bus;
    GrFace face (bus);
    EXPECT_FLOAT_EQ (face.getNeedleAngle(), GrFace::restAngle);

    bus.reduction = -20.0f;
    face.tick();
    // The first step already covers 33.162 of the 84 degrees between -42 and 42.
    EXPECT_NEAR (face.getNeedleAngle(), -8.838f, 0.002f);
    tickFace (face, 9);
    // Ten steps in all: 0.583 degrees are left to go.
    EXPECT_NEAR (face.getNeedleAngle(), 41.417f, 0.002f);
    tickFace (face, 8);
    EXPECT_NEAR (face.getNeedleAngle(), 42.0f, 0.012f) << "after 18 steps";

    // The limit is checked after every single step, because an overshoot that swings back would be
    // missed by a look at the end alone. The extra 0.0001 leaves room for float rounding.
    for (int i = 0; i < 60; ++i)
    {
        face.tick();
        EXPECT_LE (face.getNeedleAngle(), 42.0001f) << "no overshoot at 1/60 s steps";
    }

    EXPECT_NEAR (face.getNeedleAngle(), 42.0f, 1.0e-3f);
}

// The needle's state feeds the next step, so one NaN let into the angle or the velocity would stay
// there for good. The reading therefore has to be replaced before it reaches the spring.
TEST (GrFace, AReadingThatIsNotFiniteCountsAsNoReduction)
{
    ScriptedBus bus;
    GrFace face (bus);
    bus.reduction = -20.0f;
    // Five steps move the needle off its rest first. The return to rest under NaN is then a real
    // movement and not a needle that never left.
    tickFace (face, 5);

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        bus.reduction = bad;
        // The second round starts where the first one ended, so minus infinity has to leave a
        // needle at rest where it is.
        tickFace (face, 200);
        EXPECT_TRUE (std::isfinite (face.getNeedleAngle()));
        // The velocity is checked too, since a bad value there would spoil the angle one step
        // later.
        EXPECT_TRUE (std::isfinite (face.getNeedleVelocity()));
        EXPECT_NEAR (face.getNeedleAngle(), GrFace::restAngle, 1.0e-3f);
    }

    // The 20 dB lasted for 5 steps only. The first description is due at step 30, when the reading
    // is already NaN, and so 0 is announced and 20 never is.
    EXPECT_EQ (face.getLastAnnounced(), 0);
}

TEST (GrFace, TheDescriptionChangesEvery30StepsAtMostAndOnlyOnANewWholeDb)
{
    ScriptedBus bus;
    GrFace face (bus);
    const auto initial = face.getDescription();
    EXPECT_EQ (initial, "Needle of the gain reduction in decibels.");
    EXPECT_EQ (face.getTitle(), "Gain reduction meter");
    // The start value -99 differs from a reading of 0, which is why the first reading counts as
    // new even when there is no reduction.
    EXPECT_EQ (face.getLastAnnounced(), -99);

    // One step short of the 30 that have to pass before the text may change.
    tickFace (face, 29);
    EXPECT_EQ (face.getDescription(), initial);
    face.tick();
    EXPECT_EQ (face.getDescription(), "Gain reduction 0 decibels.") << "the first is always taken";

    // The reading changes right after an announcement, so the new text has to wait the full 30
    // steps. 5.4 is rounded to 5.
    bus.reduction = -5.4f;
    tickFace (face, 29);
    EXPECT_EQ (face.getDescription(), "Gain reduction 0 decibels.");
    face.tick();
    EXPECT_EQ (face.getDescription(), "Gain reduction 5 decibels.");

    // 4.6 also rounds to 5, so this period ends without a new text although the reading moved by
    // 0.8 dB.
    bus.reduction = -4.6f;
    tickFace (face, 30);
    EXPECT_EQ (face.getLastAnnounced(), 5) << "still 5 dB once rounded";

    // A period without a new text does not stop the later ones: after 30 more steps the 12 dB are
    // taken.
    bus.reduction = -12.0f;
    tickFace (face, 30);
    EXPECT_EQ (face.getDescription(), "Gain reduction 12 decibels.");
}

//==============================================================================
TEST (BusCompEditor, TheFactoryMakesItForABusCompressorOnly)
{
    BusComp real;
    auto editor = createCustomEditor (real);
    auto* bus = dynamic_cast<BusCompEditor*> (editor.get());
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->getWidth(), 440);
    EXPECT_EQ (bus->getHeight(), 584);
    EXPECT_TRUE (bus->isTimerRunning());

    // This effect carries the same 44 that ScriptedBus returns as its type id, yet it gets the
    // generic editor. The number alone does not choose the Master Bus-y editor.
    TableEffect other ({ { "Gain" } }, "Effect", 44);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (other).get()), nullptr);
}

TEST (BusCompEditor, NineKnobsStandInThreeColumnsAndTheButtonsInARow)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);

    // The layout adds up from the top: the face ends at 10 + 210 = 220, the panel starts 8 px
    // lower at 228 and ends at 528, and the buttons start another 8 px lower at 536.
    EXPECT_EQ (editor.getFace().getBounds(), juce::Rectangle<int> (10, 10, 420, 210));
    EXPECT_EQ (editor.getPanelArea(), juce::Rectangle<int> (10, 228, 420, 300));

    // Parameter indexes in the order of the bank's items, which runs down each column before it
    // moves right. The left column holds 0, 2 and 1, so an item's position is not its parameter
    // index, and code that wants a parameter has to use findItem.
    const int params[] = { 0, 2, 1, 5, 6, 7, 4, 3, 8 };
    const auto& items = editor.getBank().getItems();
    ASSERT_EQ (items.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        const auto column = i / 3;
        const auto row = i % 3;
        // Cells are 62 by 71 px, 140 apart across and 85 apart down. Item 4 has column 1 and row
        // 1, so its cell starts at (189, 337) and its knob is centred on x = 189 + 31 = 220.
        const juce::Rectangle<int> cell (49 + 140 * column, 252 + 85 * row, 62, 71);
        const auto& item = *items[i];
        EXPECT_EQ (item.paramIndex, params[i]) << i;
        EXPECT_EQ (item.knob.getBounds().getCentreX(), 80 + 140 * column) << i;
        EXPECT_EQ (item.knob.getY(), cell.getY()) << i;
        EXPECT_EQ (item.valueLabel.getX(), cell.getX()) << i;
        EXPECT_EQ (item.valueLabel.getWidth(), cell.getWidth()) << i;
        EXPECT_LE (item.nameLabel.getBottom(), cell.getBottom()) << i;
    }

    // The buttons are 120 px wide with gaps of 10, which puts them at 30, 160 and 290 and leaves
    // 30 px free on either side of the 440.
    EXPECT_EQ (editor.getInButton().getBounds(), juce::Rectangle<int> (30, 536, 120, 36));
    EXPECT_EQ (editor.getAnalogButton().getBounds(), juce::Rectangle<int> (160, 536, 120, 36));
    EXPECT_EQ (editor.getFadeButton().getBounds(), juce::Rectangle<int> (290, 536, 120, 36));
    EXPECT_EQ (editor.getInButton().getButtonText(), "IN");
    EXPECT_EQ (editor.getAnalogButton().getButtonText(), "ANALOG");
    EXPECT_EQ (editor.getInButton().getTitle(), "In");
    EXPECT_EQ (editor.getFadeButton().getTitle(), "Fade");
    // The first byte is the opacity: 0x99 is 153 of 255, so the amber of a lit button covers its
    // ground by 60 %.
    EXPECT_EQ (editor.getInButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0x99e8963a));
    EXPECT_EQ (editor.getFadeButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0x99e8963a));
}

TEST (BusCompEditor, TheScFilterShowsOffBelow20HzAndWholeHertzAbove)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);
    auto* item = editor.getBank().findItem (5);
    ASSERT_NE (item, nullptr);

    // 19.9 and 20 lie on either side of the limit, which belongs to the shown values. 120.4 shows
    // that the fraction is rounded away.
    const struct { float hz; const char* text; } cases[] = { { 19.9f, "Off" }, { 20.0f, "20 Hz" }, { 120.4f, "120 Hz" } };

    for (const auto& c : cases)
    {
        bus.setParam (5, c.hz);
        editor.syncFromEffect();
        EXPECT_EQ (item->valueLabel.getText(), c.text) << c.hz;
        // The knob's own text function has to agree with the label, otherwise the same value would
        // read differently in the two places.
        EXPECT_EQ (item->knob.getTextFromValue ((double) c.hz), c.text) << c.hz;
    }

    // Every other knob shows the parameter's own text.
    bus.setParam (0, -7.5f);
    editor.syncFromEffect();
    EXPECT_EQ (editor.getBank().findItem (0)->valueLabel.getText(), "-7.5 dB");
}

TEST (BusCompEditor, TheFadeButtonShowsTheFadeAndStaysLitWhileTheBusComesBack)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);

    // Parameter 11 gives the direction and the level tells whether the fade has arrived. With fade
    // on, 0.001 already counts as out. With fade off, 0.999 counts as fully back, while 0.5 is
    // still on its way and keeps the button lit. A NaN level reads as arrived.
    const struct { float fade, level; const char* text; bool lit; } cases[] = {
        { 1.0f, 0.001f, "FADED OUT", true }, { 1.0f, 0.5f, "FADING OUT", true },
        { 0.0f, 0.5f, "FADING IN", true },   { 0.0f, 0.999f, "FADE OFF", false },
        { 0.0f, std::numeric_limits<float>::quiet_NaN(), "FADE OFF", false },
    };

    for (const auto& c : cases)
    {
        bus.setParam (11, c.fade);
        bus.level = c.level;
        editor.syncFromEffect();
        EXPECT_EQ (editor.getFadeButton().getButtonText(), c.text) << c.fade << " / " << c.level;
        EXPECT_EQ (editor.getFadeButton().getToggleState(), c.lit) << c.fade << " / " << c.level;
    }
}

TEST (BusCompEditor, AClickWritesTheParameterAndTheSyncLightsTheButton)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);
    // Set up before the first click so that each announcement below is collected.
    ScopedScreenReader reader (true);
    auto& in = editor.getInButton();
    // The button must not flip its own state on a click. The handler writes the parameter and the
    // sync then lights the button, so there is one source for the lit state.
    EXPECT_FALSE (in.getClickingTogglesState());
    EXPECT_TRUE (in.getToggleState()) << "In starts on";

    bus.setParam (9, 0.7f);
    // The handler is called directly and has written, synced and announced by the time it returns,
    // so no message loop is needed.
    in.onClick();
    EXPECT_FLOAT_EQ (bus.param (9), 0.0f) << "0.7 counts as on";
    EXPECT_FALSE (in.getToggleState());
    in.onClick();
    EXPECT_FLOAT_EQ (bus.param (9), 1.0f);
    EXPECT_TRUE (in.getToggleState());

    auto& analog = editor.getAnalogButton();
    analog.onClick();
    EXPECT_FLOAT_EQ (bus.param (10), 1.0f);
    EXPECT_TRUE (analog.getToggleState());

    // The lit state comes from the parameter, whatever set it.
    bus.setParam (10, 0.0f);
    editor.syncFromEffect();
    EXPECT_FALSE (analog.getToggleState());

    auto& fade = editor.getFadeButton();
    bus.level = 1.0f;
    // The level is still 1 when the fade begins, so the text is FADING OUT and not FADED OUT.
    fade.onClick();
    EXPECT_FLOAT_EQ (bus.param (11), 1.0f);
    EXPECT_EQ (fade.getButtonText(), "FADING OUT");
    bus.level = 0.3f;
    fade.onClick();
    EXPECT_FLOAT_EQ (bus.param (11), 0.0f);
    EXPECT_EQ (fade.getButtonText(), "FADING IN");
    EXPECT_TRUE (fade.getToggleState());

    // Only clicks are spoken. Analog was also switched off through setParam and a sync, and that
    // leaves no entry here.
    EXPECT_EQ (reader.spoken, juce::StringArray ({ "In off", "In on", "Analog on", "Fade out", "Fade in" }));
}

TEST (BusCompEditor, ARightClickOnAButtonOpensLearnForItsParameter)
{
    ScriptedBus bus;
    FakeFxOwner window (bus);
    BusCompEditor editor (bus);
    window.setSize (440, 584);
    window.addAndMakeVisible (editor);
    ScopedLearnHooks hooks;

    // The listener gets the events directly, each with a button as its component, and finds the
    // parameter's name from that.
    for (auto* button : { &editor.getInButton(), &editor.getAnalogButton(), &editor.getFadeButton() })
        editor.getClicker().mouseDown (mouseAt (*button, { 5.0f, 5.0f }, rightButton));

    EXPECT_EQ (hooks.menus, juce::StringArray ({ "1:0/fx0/In", "1:0/fx0/Analog", "1:0/fx0/Fade" }));
    EXPECT_FLOAT_EQ (bus.param (9), 1.0f) << "learn writes nothing";
    EXPECT_FLOAT_EQ (bus.param (11), 0.0f);
}

TEST (BusCompEditor, TheTimerStepsTheNeedleEveryTickAndSyncsEvery15th)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);
    // The running timer is stopped so that no tick of its own can slip in between the counted
    // calls.
    editor.stopTimer();
    bus.reduction = -10.0f;
    // Written straight to the effect, so the knob keeps its old 100 until a sync reads the
    // parameter.
    bus.setParam (6, 40.0f);
    auto* mix = editor.getBank().findItem (6);

    for (int i = 0; i < 14; ++i)
        editor.timerCallback();

    EXPECT_GT (editor.getFace().getNeedleAngle(), GrFace::restAngle + 20.0f) << "the needle moved with every tick";
    EXPECT_DOUBLE_EQ (mix->knob.getValue(), 100.0) << "no sync before the 15th tick";
    EXPECT_EQ (editor.getTickCount(), 14);

    editor.timerCallback();
    EXPECT_DOUBLE_EQ (mix->knob.getValue(), 40.0);
    EXPECT_EQ (mix->valueLabel.getText(), "40 %");
    // The count goes back to 0 at the sync, and the next one is again 15 ticks away.
    EXPECT_EQ (editor.getTickCount(), 0);
    EXPECT_FLOAT_EQ (bus.param (6), 40.0f) << "the sync writes nothing back";
}

TEST (BusCompEditor, WithTheSnapVariableTheNeedleStartsSettled)
{
    ScriptedBus bus;
    bus.reduction = -20.0f;

    {
        // Declared before the editor, so the variable is set while the editor is built and
        // outlives it.
        ScopedEnvironment snap ("ONDRELVU_SNAP", "1");
        BusCompEditor editor (bus);
        // No tick has run here, so the editor itself has to bring the needle to the 42 degrees of
        // a 20 dB reduction.
        EXPECT_NEAR (editor.getFace().getNeedleAngle(), 42.0f, 1.0e-3f);
    }

    for (const char* value : { (const char*) nullptr, "" })
    {
        ScopedEnvironment snap ("ONDRELVU_SNAP", value);
        BusCompEditor editor (bus);
        // Neither of the two values settles the needle. It stands at rest although the reduction
        // is 20 dB already, because no tick has moved it.
        EXPECT_FLOAT_EQ (editor.getFace().getNeedleAngle(), GrFace::restAngle);
    }
}

//==============================================================================
TEST (BusCompEditorPaint, TheBackgroundRimPlateAndNeedleStandWhereTheyShould)
{
    ScriptedBus bus;
    BusCompEditor editor (bus);
    const auto image = paintTextFree (editor);

    EXPECT_TRUE (near (image.getPixelAt (4, 580), juce::Colour (0xff3f3f44))) << describe (image.getPixelAt (4, 580));
    EXPECT_TRUE (near (image.getPixelAt (11, 110), juce::Colour (0xff0a0a0b))) << describe (image.getPixelAt (11, 110));
    EXPECT_TRUE (near (image.getPixelAt (17, 115), juce::Colour (0xff2c2c30))) << describe (image.getPixelAt (17, 115));
    EXPECT_TRUE (near (image.getPixelAt (422, 115), juce::Colour (0xff2c2c30))) << describe (image.getPixelAt (422, 115));

    // The needle at rest (-42 degrees) from the pivot 84 px below the face's centre.
    const auto at = [] (float degrees, float radius)
    {
        // Zero degrees points straight up and positive angles lean right, hence sine for x and
        // minus cosine for y. The added 10 is the face's place in the editor. At -42 degrees and
        // radius 180 this gives (100, 170), and at +42 degrees (340, 170).
        const auto a = juce::degreesToRadians (degrees);
        return juce::Point<int> (10 + juce::roundToInt (210.0f + std::sin (a) * radius),
                                 10 + juce::roundToInt (294.0f - std::cos (a) * radius));
    };

    const auto onNeedle = at (-42.0f, 180.0f);
    const auto mirror = at (42.0f, 180.0f);
    const auto needle = image.getPixelAt (onNeedle.x, onNeedle.y);
    const auto across = image.getPixelAt (mirror.x, mirror.y);
    EXPECT_GT (needle.getBrightness(), 0.6f) << describe (needle);
    EXPECT_LT (across.getBrightness(), 0.2f) << describe (across);
    // The mirrored point has the same height and radius, so the difference between the two can be
    // put down to the needle.
    EXPECT_FALSE (near (needle, across, 40));
}

TEST (BusCompEditorPaint, TheFaceWithoutTextMatchesItsGoldenImage)
{
    ScriptedBus bus;
    GrFace face (bus);
    face.setSize (420, 210);
    int glyphs = 0;
    const auto image = paintTextFree (face, &glyphs);
    // Text is left out of the image, so the golden file does not depend on the fonts of a machine.
    // The count proves that there was text to leave out.
    EXPECT_GT (glyphs, 0) << "the scale's numbers and the lettering are text";
    expectMatchesGolden (image, "BusCompFace");
}

} // namespace
} // namespace ondrel::test
