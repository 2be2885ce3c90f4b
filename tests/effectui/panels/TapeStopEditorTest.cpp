// The Tape Stop's editor headless: the STOP button in Hold and Toggle mode, the pills, the
// knobs' greying, the state names and pitch text, the graph's nodes, the live values that
// are not finite, and painted-pixel probes and a golden image of the text-free graph.
#include "effectui/panels/TapeStopEditor.h"

#include "effects/space/TapeStop.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

// Drives the Tape Stop's editor without a window or audio, with a real TapeStop whose published
// live values are written by hand. Input reaches the editor as made-up mouse events, direct
// onClick() calls or new values in fx, and the tests then read parameters, enabled states, spoken
// text, descriptions and pixels. Pills and the STOP button act at once, whereas announcements and
// descriptions of a new live state wait for timerCallback(). Since live() writes straight into the
// effect, it can be called before or after the editor is built.
struct TapeStopEditorTest : ::testing::Test
{
    // Speed 1 in the running state is the resting picture, so a test that does not call live()
    // paints no dot.
    TapeStopEditorTest() { fx.initParamValues(); live (1.0f, TapeStopEffect::running, 0.0f); }

    /** Sets the speed, state and cycle time the editor reads, as the effect publishes them. */
    void live (float speed, int state, float seconds)
    {
        fx.meterValues[0] = speed;
        fx.meterValues[1] = (float) state;
        fx.meterValues[2] = seconds;
    }

    /** Counts the button's changes, keeping the editor's own follow-up. */
    static void countChanges (StopButton& button, int& count)
    {
        // The editor's handler is copied before it is replaced, because the new one has to call
        // it. The lambda keeps that copy by value, as this local ends with the function, but it
        // refers to the caller's count, which must stay alive while the button can still fire.
        auto editorsOwn = button.onStopChanged;
        button.onStopChanged = [editorsOwn, &count]
        {
            ++count;
            if (editorsOwn)
                editorsOwn();
        };
    }

    // Sends the mouse-down alone, straight to the button, so a test can look at the state between
    // press and release. Other mouse listeners do not hear it.
    static void press (StopButton& b, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        b.mouseDown (mouseAt (b, { 20.0f, 20.0f }, mods));
    }

    static void release (StopButton& b, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        b.mouseUp (mouseAt (b, { 20.0f, 20.0f }, mods));
    }

    TapeStop fx;
};

//==============================================================================
TEST_F (TapeStopEditorTest, IsLaidOutAtItsDesignSize)
{
    TapeStopEditor editor (fx);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 760, 536));
    EXPECT_EQ (editor.stopButton.getBounds(), juce::Rectangle<int> (550, 32, 190, 54));
    EXPECT_EQ (editor.meter.getBounds(), juce::Rectangle<int> (540, 153, 210, 127));
    EXPECT_EQ (editor.graph.getBounds(), juce::Rectangle<int> (20, 32, 500, 208));
    EXPECT_EQ (editor.bank.getItems().size(), 11);
    EXPECT_EQ (editor.bank.findItem (3)->knob.getBounds(), juce::Rectangle<int> (48, 344, 44, 44));
    EXPECT_EQ (editor.bank.findItem (7)->knob.getBounds(), juce::Rectangle<int> (422, 316, 44, 44));
    EXPECT_EQ (editor.bank.findItem (11)->knob.getBounds(), juce::Rectangle<int> (33, 450, 44, 44));

    ASSERT_EQ (editor.pillRows.size(), 2);
    // Three pills of 60 with gaps of 4 start 64 apart: 550, 614 and 678.
    EXPECT_EQ (editor.pillRows[0]->pills[0]->getBounds(), juce::Rectangle<int> (550, 94, 60, 26));
    EXPECT_EQ (editor.pillRows[0]->pills[2]->getBounds(), juce::Rectangle<int> (678, 94, 60, 26));
    EXPECT_EQ (editor.pillRows[1]->pills[1]->getBounds(), juce::Rectangle<int> (165, 312, 141, 26));
    EXPECT_EQ (editor.pillRows[0]->pills[1]->getTitle(), "Trigger Toggle");
    EXPECT_EQ (editor.stopButton.getButtonText(), "STOP");
    EXPECT_EQ (editor.accent, 0xffd9605au);
}

TEST_F (TapeStopEditorTest, InHoldModeThePressStopsAndTheReleaseRestartsWithOneChangeEach)
{
    TapeStopEditor editor (fx);
    int changes = 0;
    countChanges (editor.stopButton, changes);

    // Trigger is left at its default 0, which is Hold.
    press (editor.stopButton);
    EXPECT_EQ (fx.param (0), 1.0f);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (editor.stopButton.getToggleState());

    // The mouse-up both ends the hold and completes a button click. If that click toggled as well,
    // the count would reach 3 and Stop would be back at 1.
    release (editor.stopButton);
    EXPECT_EQ (fx.param (0), 0.0f);
    EXPECT_EQ (changes, 2) << "the release's click does not toggle a second time";
    EXPECT_FALSE (editor.stopButton.getToggleState());
}

TEST_F (TapeStopEditorTest, InToggleModeEachClickSwitches)
{
    fx.setParamClamped (1, 1.0f);
    TapeStopEditor editor (fx);
    int changes = 0;
    countChanges (editor.stopButton, changes);

    press (editor.stopButton);
    EXPECT_EQ (fx.param (0), 0.0f) << "the press alone does nothing";
    release (editor.stopButton);
    EXPECT_EQ (fx.param (0), 1.0f);

    press (editor.stopButton);
    release (editor.stopButton);
    EXPECT_EQ (fx.param (0), 0.0f);
    // One change for each full click: a press that also reported one would make this 4.
    EXPECT_EQ (changes, 2);
}

TEST_F (TapeStopEditorTest, ARightPressOpensLearnAndNeitherHoldsNorToggles)
{
    ScopedLearnHooks hooks;
    FakeFxOwner owner (fx);
    TapeStopEditor editor (fx);
    owner.addAndMakeVisible (editor);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // Both modes are tried because they act on different events: Hold (0) on the press, Toggle (1)
    // on the release.
    for (const auto trigger : { 0.0f, 1.0f })
    {
        fx.setParamClamped (1, trigger);
        press (editor.stopButton, right);
        release (editor.stopButton, right);
        EXPECT_EQ (fx.param (0), 0.0f) << trigger;
    }

    // In a window the clicker hears the same presses: learn for STOP and for a pill's parameter.
    editor.clicker.mouseDown (mouseAt (editor.stopButton, { 5.0f, 5.0f }, right));
    editor.clicker.mouseDown (mouseAt (*editor.pillRows[1]->pills[0], { 5.0f, 5.0f }, right));
    // The exact match also shows that the right presses sent straight to the button in the loop
    // opened no menu: the two entries come from the two clicker calls.
    EXPECT_EQ (hooks.menus.joinIntoString ("|"), "1:0/fx0/Stop|1:0/fx0/Motor");
}

TEST_F (TapeStopEditorTest, APillStoresItsChoiceAndGreysTheKnobsAtOnce)
{
    ScopedScreenReader reader (true);
    TapeStopEditor editor (fx);
    EXPECT_FALSE (editor.bank.findItem (7)->knob.isEnabled()) << "Tone Loss needs the Tape motor";
    EXPECT_FALSE (editor.bank.findItem (11)->knob.isEnabled()) << "Every needs the Tempo trigger";

    // The handler is called directly and no tick follows, so the greying has to be updated by the
    // click itself.
    editor.pillRows[1]->pills[1]->onClick();
    EXPECT_EQ (fx.param (2), 1.0f);
    EXPECT_TRUE (editor.bank.findItem (7)->knob.isEnabled());
    EXPECT_TRUE (editor.pillRows[1]->pills[1]->getToggleState());
    EXPECT_FALSE (editor.pillRows[1]->pills[0]->getToggleState());

    editor.pillRows[0]->pills[2]->onClick();
    EXPECT_EQ (fx.param (1), 2.0f);
    EXPECT_TRUE (editor.bank.findItem (13)->knob.isEnabled());
    EXPECT_EQ (reader.spoken.joinIntoString ("|"), "Motor Tape|Trigger Tempo");
}

TEST_F (TapeStopEditorTest, TicksWithoutAChangeAllocateNothing)
{
    // Stopped at half speed, so the quiet ticks are measured away from the resting state.
    live (0.5f, TapeStopEffect::stopped, 1.4f);
    TapeStopEditor editor (fx);

    // These ticks take up the new state and may allocate for its texts; they run before counting
    // starts.
    for (int i = 0; i < 15; ++i)
        editor.timerCallback();

    // Counting begins where this object is made, so it must come after the editor and the ticks
    // above.
    AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 14; ++i)
        editor.timerCallback();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST (TapeStopEditorTexts, StateNamesAndPitchText)
{
    // States 3 and 4 share a name, and a number outside the known states, such as 9, falls back to
    // "Running".
    const std::pair<int, const char*> states[] = { { 1, "Stopping" }, { 2, "Stopped" }, { 3, "Starting" },
                                                   { 4, "Starting" }, { 0, "Running" }, { 9, "Running" } };
    for (const auto& [state, name] : states)
        EXPECT_EQ (TapeStopEditor::stateName (state), name) << state;

    // The text is in semitones, 12 x log2 (speed): half speed is an octave down, -12.0. Speed 0
    // has no finite logarithm and gets a text of its own.
    EXPECT_EQ (TapeStopEditor::pitchText (0.5f), "-12.0");
    EXPECT_EQ (TapeStopEditor::pitchText (0.0f), "-inf");
    EXPECT_EQ (TapeStopEditor::pitchText (1.0f), "0.0");
}

TEST_F (TapeStopEditorTest, TheGraphNodesSitAtTheTimesOfTheDefaults)
{
    TapeStopEditor editor (fx);
    const auto nodes = editor.graphNodes();
    // The times are running sums of stop 1.2 s, hold 0.3 s and start 0.4 s: 0, 1.2, 1.5 and 1.9.
    // With x = (t + 0.228) x 488 / 2.356 + 26, the second node is 1.428 x 207.13 + 26 = 321.78.
    const float xs[] = { 73.23f, 321.78f, 383.92f, 466.77f };
    // Full speed is at the top, y = 50, and standstill 178 pixels lower, so the outer nodes are
    // high and the two around the hold are low.
    const float ys[] = { 50.0f, 228.0f, 228.0f, 50.0f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (nodes[i].x, xs[i], 0.01f) << i;
        EXPECT_NEAR (nodes[i].y, ys[i], 0.01f) << i;
    }
}

TEST_F (TapeStopEditorTest, AStateChangeIsAnnouncedAndDescribed)
{
    ScopedScreenReader reader (true);
    TapeStopEditor editor (fx);
    // The first tick speaks the state the editor finds, so "Stopping" below is the second entry,
    // spoken[1].
    editor.timerCallback();
    EXPECT_EQ (reader.spoken.joinIntoString ("|"), "Running");

    live (0.5f, TapeStopEffect::stopping, 0.6f);
    editor.timerCallback();
    EXPECT_EQ (reader.spoken[1], "Stopping");
    EXPECT_EQ (editor.graph.getDescription(),
               "Speed 50 percent, Stopping. Stop time 1.20 seconds, hold 0.30 seconds, start time 0.40 seconds.");
    EXPECT_EQ (editor.stopButton.getDescription(), "Stops the sound like a turntable switched off. Now: Stopping, speed 50 percent.");

    // A live value that is not finite reads as running speed.
    live (std::numeric_limits<float>::quiet_NaN(), TapeStopEffect::starting, std::numeric_limits<float>::infinity());
    editor.timerCallback();
    EXPECT_TRUE (editor.graph.getDescription().startsWith ("Speed 100 percent, Starting.")) << editor.graph.getDescription();
    const auto image = paintWhole (editor);
    // The infinite time is drawn as position 0, x = 0.228 x 488 / 2.356 + 26 = 73.2. The probe at
    // 76 is about 3 pixels right of that centre, still within the dot.
    EXPECT_TRUE (near (image.getPixelAt (76 + 0, 50), juce::Colours::white, 40)) << "the dot at position 0, speed 1";
}

//==============================================================================
TEST_F (TapeStopEditorTest, TheGraphPaintsItsBackgroundNodesAndADotOnlyWhileNotRunning)
{
    TapeStopEditor editor (fx);
    const auto running = paintWhole (editor);
    EXPECT_TRUE (near (running.getPixelAt (24, 36), juce::Colour (0xff101013), 1)) << describe (running.getPixelAt (24, 36));
    // The first node's centre is at (73.23, 50), so this pixel shows the node's own fill, which
    // differs from the background.
    EXPECT_TRUE (near (running.getPixelAt (73, 50), juce::Colour (0xff1c1c20), 1)) << describe (running.getPixelAt (73, 50));

    // Position 0.5 s at half speed: x = (0.5 + 0.228) x 488 / 2.356 + 26, y = 0.5 x 178 + 50.
    const juce::Point<int> dot (177, 139);
    // The checks for no dot use a wide tolerance, so even a nearly white pixel would count as a
    // dot and fail.
    EXPECT_FALSE (near (running.getPixelAt (dot.x, dot.y), juce::Colours::white, 30));

    live (0.5f, TapeStopEffect::stopping, 0.5f);
    const auto stopping = paintWhole (editor);
    EXPECT_TRUE (near (stopping.getPixelAt (dot.x, dot.y), juce::Colours::white, 2)) << describe (stopping.getPixelAt (dot.x, dot.y));

    // Speed and time stay as they were, so the state alone must hide the dot.
    live (0.5f, TapeStopEffect::running, 0.5f);
    EXPECT_FALSE (near (paintWhole (editor).getPixelAt (dot.x, dot.y), juce::Colours::white, 30));
}

TEST_F (TapeStopEditorTest, TheTextFreeGraphMatchesItsGoldenImage)
{
    // Both values are set away from their defaults before the editor is built, so the image covers
    // a different curve from the node test.
    fx.setParamClamped (4, -40.0f);
    fx.setParamClamped (5, 0.8f);
    TapeStopEditor editor (fx);
    auto image = blankImage (editor.getWidth(), editor.getHeight());
    {
        // Text is kept out of the image because glyph shapes differ between machines and fonts.
        // The inner scope ends the drawing before the pixels are read.
        TextFreeContext context (image);
        juce::Graphics g (context);
        // Calling paint() directly draws the editor's own content without its child components, so
        // button, pills and knobs cannot affect the image.
        editor.paint (g);
    }
    // getClippedImage() still refers to the full image's pixels; createCopy() turns the panel into
    // an image of its own for the comparison.
    expectMatchesGolden (image.getClippedImage (editor.speedPanel).createCopy(), "TapeStopGraph");
}

} // namespace
} // namespace ondrel::test
