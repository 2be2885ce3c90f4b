/*
 * Checks how a change on one strip's fader, toggles, gain, pan or filter knobs reaches the other
 * strips of its group or selection, and which changes must stay local. The tests put strips into a
 * group or select them, set the targets' starting values silently, then move a control on one
 * strip and read the others. Notifications are synchronous or the handlers are called directly, so
 * results can be read at once without a message loop. The filter tests also cover the value
 * labels, whose display time is driven by a manual clock.
 */
#include "StripTestSupport.h"

#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Two or more strips of one channel group. */
struct Grouped : StripArea
{
    // The index runs on across types, so { audio, aux } gives audio 1 and aux 2. Each strip gets
    // group number 2, which makes all of them targets of one another.
    explicit Grouped (std::initializer_list<Type> types)
    {
        int index = 1;

        for (auto type : types)
            add (type, index++).groupNumber = 2;
    }

    ChannelStrip& operator[] (size_t i) { return *strips[i]; }
};

/** Moves a fader as the user does: its value, with synchronous notification. */
void moveFader (ChannelStrip& s, double db)
{
    // Synchronous notification means that the spreading to other strips is finished when this
    // returns.
    s.fader.setValue (db, juce::sendNotificationSync);
}

struct FanOutCase
{
    // Both starting values in dB, the value the first fader is then moved to, and where the second
    // must end up.
    double first, second, moveTo, expectedSecond;
};

class FaderFanOutTest : public ::testing::TestWithParam<FanOutCase> {};

TEST_P (FaderFanOutTest, TargetsMoveByTheSameChangeWithinTheRange)
{
    const auto c = GetParam();
    Grouped g ({ Type::audio, Type::audio });
    // This move already carries the second fader along, so the second one's start is set only
    // afterwards, silently, together with its recorded last value.
    moveFader (g[0], c.first);
    g[1].fader.setValue (c.second, juce::dontSendNotification);
    g[1].lastFaderValue = c.second;

    moveFader (g[0], c.moveTo);
    EXPECT_NEAR (g[1].fader.getValue(), c.expectedSecond, 1e-9);
}

// The second fader receives the first one's change, not its value. Row one: -10 to -5 is +5, so
// -20 becomes -15. Row two: +16 on 0 stops at the top, 6. Row three: -20 on -50 would be -70 and
// stops at -60.
INSTANTIATE_TEST_SUITE_P (Table, FaderFanOutTest,
                          ::testing::Values (FanOutCase { -10.0, -20.0, -5.0, -15.0 },
                                             FanOutCase { -10.0, 0.0, 6.0, 6.0 },
                                             FanOutCase { -10.0, -50.0, -30.0, -60.0 }));

TEST (FaderFanOutTest, AnOffsetIsLostOnceATargetWasClamped)
{
    Grouped g ({ Type::audio, Type::audio });
    moveFader (g[0], -10.0);
    g[1].fader.setValue (0.0, juce::dontSendNotification);

    // The change of +16 would take the target from 0 to 16, but it stops at 6. Going back applies
    // -16 to that 6 and gives -10, so the 10 dB between the strips is not restored.
    moveFader (g[0], 6.0);
    EXPECT_DOUBLE_EQ (g[1].fader.getValue(), 6.0);
    moveFader (g[0], -10.0);
    EXPECT_NEAR (g[1].fader.getValue(), -10.0, 1e-9);
}

TEST (FaderFanOutTest, TheTargetsMoveQuietlySoTheChangeSpreadsOnce)
{
    // Three strips of one group: if a target spread the change again, the third strip
    // would move twice.
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    a.groupNumber = b.groupNumber = c.groupNumber = 1;

    moveFader (a, -12.0);
    EXPECT_NEAR (b.fader.getValue(), -12.0, 1e-9);
    EXPECT_NEAR (c.fader.getValue(), -12.0, 1e-9);
}

TEST (FaderFanOutTest, ADoubleClickResetsEveryTargetAndMovesNothingElse)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& outsider = area.add (Type::audio, 3);
    a.groupNumber = b.groupNumber = 1;

    moveFader (a, -20.0);   // b follows to -20
    outsider.fader.setValue (-7.0, juce::dontSendNotification);

    // The strips in the group go to 0 dB, while the outsider, which has no group in common with
    // them, must keep its -7.
    a.fader.mouseDoubleClick (mouseAt (a.fader, {}));

    EXPECT_DOUBLE_EQ (a.fader.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (b.fader.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (outsider.fader.getValue(), -7.0);
    // The recorded values must be reset with the faders. Had a's stayed at -20, the move to -3
    // below would count as +17 instead of -3.
    EXPECT_DOUBLE_EQ (a.lastFaderValue, 0.0);
    EXPECT_DOUBLE_EQ (b.lastFaderValue, 0.0);
    EXPECT_FALSE (a.faderFanOutGuard);

    // The next move is relative to 0 dB on both.
    moveFader (a, -3.0);
    EXPECT_NEAR (b.fader.getValue(), -3.0, 1e-9);
}

// Here the targets come from the selection, not from a group, and the copying crosses channel
// types.
TEST (LevelControlsTest, TogglesCopyTheirStateToTheSelectionWithoutSpreadingFurther)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::aux, 1);
    auto& c = area.add (Type::master, 1);
    auto& outsider = area.add (Type::audio, 2);
    a.setSelected (true);
    b.setSelected (true);
    c.setSelected (true);

    // Counts runs of b's own click handler. Targets must take the new state without running it, or
    // each of them would spread the change again.
    int bClicks = 0;
    b.muteToggle.onClick = [&] { ++bClicks; };

    for (auto* toggle : { &a.muteToggle, &a.soloToggle, &a.safeToggle })
    {
        // A real click changes the state before it calls onClick, so both steps are done by hand
        // in that order.
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->onClick();
    }

    for (auto* s : { &b, &c })
    {
        EXPECT_TRUE (s->muteToggle.getToggleState());
        EXPECT_TRUE (s->soloToggle.getToggleState());
        EXPECT_TRUE (s->safeToggle.getToggleState());
    }

    EXPECT_FALSE (outsider.muteToggle.getToggleState());
    EXPECT_EQ (bClicks, 0);
}

TEST (LevelControlsTest, PhaseAndGainReachOnlyAudioAndAuxTargets)
{
    Grouped g ({ Type::audio, Type::aux, Type::instrument, Type::group, Type::master });

    g[0].phaseButton.setToggleState (true, juce::dontSendNotification);
    g[0].phaseButton.onClick();
    g[0].gainKnob.setValueByUser (-3.0f);

    // Indexed like the strips above; entry 0 is the source, so the loop starts at 1. Targets that
    // are not reached keep a gain of 0.
    const bool reached[] = { true, true, false, false, false };

    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ (g[i].phaseButton.getToggleState(), reached[i]) << i;
        EXPECT_FLOAT_EQ (g[i].gainKnob.getValue(), reached[i] ? -3.0f : 0.0f) << i;
    }

    // Puts the target out of step with the source, at -10 against -3. A reset passed on as a
    // change of +3 would leave it at -7, so ending at 0 shows that it takes the default itself.
    g[1].gainKnob.setValue (-10.0f);
    g[0].gainKnob.mouseDown (mouseAt (g[0].gainKnob, {}, altLeft));   // Alt-click: the default, on targets too
    EXPECT_FLOAT_EQ (g[0].gainKnob.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (g[1].gainKnob.getValue(), 0.0f);
}

TEST (LevelControlsTest, GainNudgesAreClampedByEachTarget)
{
    Grouped g ({ Type::audio, Type::audio });
    // setValue stays on its own strip, whereas setValueByUser spreads. The source's change of +3
    // on 5 would be 8, which the target limits to 6; copying the source's value would have given
    // 3.
    g[1].gainKnob.setValue (5.0f);
    g[0].gainKnob.setValueByUser (3.0f);
    EXPECT_FLOAT_EQ (g[1].gainKnob.getValue(), 6.0f);
}

TEST (LevelControlsTest, PanAndWidthChangesAndResetsSpreadToEveryType)
{
    Grouped g ({ Type::audio, Type::master, Type::group });
    g[1].panKnob.setMode (PanKnob::stereoPan);
    g[1].panKnob.setWidth (40.0f);
    g[2].panKnob.setWidth (40.0f);   // Balance mode keeps its width on a full reset

    // The knob's callbacks are called directly with amounts of change, so the targets move
    // relative to where they are: pan 0 - 20 = -20, width 40 - 10 = 30.
    g[0].panKnob.onPanNudged (-20.0f);
    g[0].panKnob.onWidthNudged (-10.0f);
    EXPECT_FLOAT_EQ (g[1].panKnob.getPan(), -20.0f);
    EXPECT_FLOAT_EQ (g[2].panKnob.getPan(), -20.0f);
    EXPECT_FLOAT_EQ (g[1].panKnob.getStereoWidth(), 30.0f);

    // With false only the pan is centred and the width stays at 30. With true the width returns to
    // 100 as well, but only on the target in stereo pan mode.
    g[0].panKnob.onCentred (false);
    EXPECT_FLOAT_EQ (g[1].panKnob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (g[1].panKnob.getStereoWidth(), 30.0f);

    g[0].panKnob.onCentred (true);
    EXPECT_FLOAT_EQ (g[1].panKnob.getStereoWidth(), 100.0f);
    EXPECT_FLOAT_EQ (g[2].panKnob.getStereoWidth(), 30.0f);
}

TEST (LevelControlsTest, ThePanMenuCarriesTheLearnItemsOfItsStrip)
{
    LearnRecorder learn;
    StripArea area;
    auto& s = area.add (Type::audio, 3);

    const auto menu = s.panKnob.buildModeMenu();
    ASSERT_EQ (learn.builtFor.size(), 1);
    EXPECT_EQ (learn.builtFor[0], "0:3/pan");

    bool found = false;

    // The iterator does not enter submenus by default, so the learn item has to be at the top
    // level of the menu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        found = found || it.getItem().itemID == 10;

    EXPECT_TRUE (found);

    // A result that belongs to the learn items must be handed on with the same strip and parameter
    // key that the menu was built for.
    s.panKnob.handleModeMenuResult (11);
    ASSERT_EQ (learn.handledIds.size(), 1u);
    EXPECT_EQ (learn.handledIds[0], 11);
    EXPECT_EQ (learn.handledFor[0], "0:3/pan");
}

//==============================================================================
TEST (FilterControlsTest, LabelTextsSwitchOffAtTheEnds)
{
    struct Row
    {
        double hz;
        const char* hpf;
        const char* lpf;
    };

    // The rows sit on both sides of each limit: the high-pass reads "off" at 20.5 but not at 20.6,
    // the low-pass at 19950 but not at 19949. Each limit affects one filter only, so at 20 Hz the
    // low-pass still shows its value.
    const Row rows[] = {
        { 20.0, "off", "20 Hz" },
        { 20.5, "off", "20.5 Hz" },
        { 20.6, "20.6 Hz", "20.6 Hz" },
        { 1000.0, "1.0 kHz", "1.0 kHz" },
        { 12500.0, "12.5 kHz", "12.5 kHz" },
        { 19949.0, "19.949 kHz", "19.949 kHz" },
        { 19950.0, "19.95 kHz", "off" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (ChannelStrip::hpfLabelText (row.hz), row.hpf) << row.hz;
        EXPECT_EQ (ChannelStrip::lpfLabelText (row.hz), row.lpf) << row.hz;
    }
}

TEST (FilterControlsTest, OnlyTheUsersOwnChangeSpreads)
{
    Grouped g ({ Type::audio, Type::audio });

    g[0].hpfKnob.setValue (150.0, juce::sendNotificationSync);   // a scene or preset: no gesture
    EXPECT_DOUBLE_EQ (g[1].hpfKnob.getValue(), 20.0);

    // 150 Hz plus 5 % is 157.5, rounded to 158. The target takes the value itself; adding the
    // change of 8 to its 20 would give 28.
    g[0].hpfKnob.mouseWheelMove (mouseAt (g[0].hpfKnob, {}), wheel (-1.0f));   // 5 % up, on whole hertz
    EXPECT_DOUBLE_EQ (g[0].hpfKnob.getValue(), 158.0);
    EXPECT_DOUBLE_EQ (g[1].hpfKnob.getValue(), 158.0);
    // The gesture flag must be down again afterwards, or a later change made by the program would
    // spread like a user's.
    EXPECT_FALSE (g[0].hpfKnob.userGesture);
    EXPECT_EQ (g[1].hpfLabel.getText(), "158 Hz");
}

TEST (FilterControlsTest, TheKnobThatIsNotMovedIsPushedAlong)
{
    Grouped g ({ Type::audio, Type::audio });
    g[0].lpfKnob.setValue (5000.0, juce::dontSendNotification);
    // The two low-pass knobs start at different values, so a push passed on from the first strip
    // would show on the second.
    g[1].lpfKnob.setValue (8000.0, juce::dontSendNotification);

    // Ctrl+Up: a user key on the high-pass knob.
    g[0].hpfKnob.setValue (4999.9, juce::dontSendNotification);
    // The two key presses together add 1.1 Hz, from 4999.9 to 5001. That is above the low-pass at
    // 5000, which therefore has to move up with it.
    g[0].hpfKnob.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0));
    g[0].hpfKnob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));

    EXPECT_NEAR (g[0].hpfKnob.getValue(), 5001.0, 1e-6);
    EXPECT_NEAR (g[0].lpfKnob.getValue(), 5001.0, 1e-6);
    EXPECT_EQ (g[0].lpfLabel.getText(), "5.0 kHz");
    // The other strip's high-pass followed, but its low-pass was not pushed through this strip.
    EXPECT_NEAR (g[1].hpfKnob.getValue(), 5001.0, 1e-6);
    EXPECT_DOUBLE_EQ (g[1].lpfKnob.getValue(), 8000.0);

    // The push works downwards too, and without a user gesture: the high-pass at 5001 is brought
    // down to 300.
    g[0].lpfKnob.setValue (300.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (g[0].hpfKnob.getValue(), 300.0);
    EXPECT_EQ (g[0].hpfLabel.getText(), "300 Hz");
}

TEST (FilterControlsTest, ALabelShowsWhileHoveredAndForAMomentAfterAChange)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Labels need a size here, because one without a size is never shown.
    s.hpfLabel.setBounds (10, 120, 40, 12);
    s.lpfLabel.setBounds (50, 120, 40, 12);

    s.hpfKnob.setValue (200.0, juce::sendNotificationSync);
    EXPECT_TRUE (s.hpfLabel.isVisible());
    EXPECT_FALSE (s.lpfLabel.isVisible());

    // Time moves only through this clock, and the labels are updated only by the explicit refresh.
    // The label is still there after 1499 ms and gone after 1501 ms.
    area.clock.advanceMillis (1499.0);
    s.refreshFilterLabels();
    EXPECT_TRUE (s.hpfLabel.isVisible());

    area.clock.advanceMillis (2.0);
    s.refreshFilterLabels();
    EXPECT_FALSE (s.hpfLabel.isVisible());

    // Hovering needs no refresh call: the label appears on entry and goes on exit, without the
    // delay that follows a value change.
    s.filterHover[1].mouseEnter (mouseAt (s.lpfKnob, {}));
    EXPECT_TRUE (s.lpfLabel.isVisible());
    s.filterHover[1].mouseExit (mouseAt (s.lpfKnob, {}));
    EXPECT_FALSE (s.lpfLabel.isVisible());

    // Settings being applied move the knobs without starting the display.
    s.filterLabelPin = true;
    s.lpfKnob.setValue (9000.0, juce::sendNotificationSync);
    s.filterLabelPin = false;
    EXPECT_FALSE (s.lpfLabel.isVisible());
    EXPECT_EQ (s.lpfLabel.getText(), "9.0 kHz");
}

TEST (FilterControlsTest, ALabelWithoutASizeStaysHidden)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    s.hpfLabel.setSize (0, 0);   // as on a strip too short for the filter caption row
    // Hovering would normally show the label. With an empty size, both the component and the
    // strip's own record of what is shown must stay off.
    s.setFilterHover (0, true);
    EXPECT_FALSE (s.hpfLabel.isVisible());
    EXPECT_FALSE (s.filterLabelShown[0]);
}

TEST (FilterControlsTest, TheSideChainChipIsLitWhileAFollowerSourceIsChosen)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    EXPECT_FALSE (s.scChips[0].lit());
    // The chip follows the source field directly, with no refresh in between, and each filter has
    // its own: choosing a source for the first leaves the second unlit.
    s.filterSc[0].src = 101;
    EXPECT_TRUE (s.scChips[0].lit());
    EXPECT_FALSE (s.scChips[1].lit());
    EXPECT_EQ (s.scChips[1].getTitle(), "LPF sidechain");
}

} // namespace
} // namespace ondrel::test
