/*
 * Sends command ids and menu choices to a mixer without a device and checks what they do to the
 * strip selection, the active scene and the quit counter. Work on strips ends in the replaceable
 * functions of stripCommandServices(); the fixture swaps in some that note each call as text, and
 * the tests compare those notes. The result of invokeCommand counts as much as the effect: false
 * means that the command is unknown or had nothing to act on. The selection lives outside the
 * mixer, so it is cleared around each test.
 */
#include "MixerTestRig.h"

#include "mixer/commands/StripCommandServices.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A mixer with the default strips (Audio 1-5, Aux 1-4, Master 1) and watched strip services. */
class CommandDispatchTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeMixerWithoutDevice();
        // With the timer stopped, no tick of the mixer comes between a command and its check.
        mixer->stopTimer();
        // Counts the requests to quit, so that the test program itself goes on.
        mixer->quitAction = [this] { ++quits; };
        clearStripSelection();

        auto& services = stripCommandServices();
        services.runStripKeyCommand = [this] (const juce::Array<ChannelStrip*>& list, const juce::String& command)
        {
            stripCalls.add (command + " " + namesOf (list));
            // This result is passed on as "handled" by invokeCommand.
            return true;
        };
        services.copyOrMoveSlots = [this] (ChannelStrip& source, ChannelStrip& target, bool inserts, bool copy)
        {
            stripCalls.add (juce::String (copy ? "copy " : "move ") + (inserts ? "inserts " : "sends ")
                            + source.idText() + ">" + target.idText());
        };
    }

    void TearDown() override
    {
        // The selection refers to strips of the mixer, so it is cleared while they still exist.
        clearStripSelection();
        mixer.reset();
        MixerTest::TearDown();
    }

    static juce::String namesOf (const juce::Array<ChannelStrip*>& list)
    {
        juce::StringArray ids;
        for (auto* s : list)
            ids.add (s->idText());
        return ids.joinIntoString (",");
    }

    juce::String selection() const { return namesOf (selectedStrips()); }
    // The index counts from zero over the default strips: 0 to 4 are Audio (ids 0:1 to 0:5), 5 to
    // 8 are Aux (2:1 to 2:4) and 9 is the Master (4:1).
    ChannelStrip& strip (int i) const { return *mixer->strips[i]; }

    std::unique_ptr<MainComponent> mixer;
    juce::StringArray stripCalls;
    int quits = 0;
};

TEST_F (CommandDispatchTest, ScenesStopAtTheEndsAndStillCountAsHandled)
{
    // The added scene makes 1 the last index, so the first scene.next has nowhere to go.
    mixer->scenes.push_back ({ "Second", juce::var() });
    mixer->activeSceneIndex = 1;
    EXPECT_TRUE (mixer->invokeCommand ("scene.next"));
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    EXPECT_TRUE (mixer->invokeCommand ("scene.prev"));
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    EXPECT_TRUE (mixer->invokeCommand ("scene.prev"));
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    EXPECT_TRUE (mixer->invokeCommand ("scene.next"));
    EXPECT_EQ (mixer->activeSceneIndex, 1);
}

TEST_F (CommandDispatchTest, CommandsThatCannotActFallThrough)
{
    // Nothing is selected yet, so even the known commands in this list have no target.
    for (const char* id : { "edit.delete", "edit.deselect", "channel.mute", "channel.bypass2",
                            "channel.copyInserts", "no.such.command", "" })
        EXPECT_FALSE (mixer->invokeCommand (id)) << id;
    for (const char* id : { "edit.copy", "edit.cut", "mixer.presetNext", "tempo.tap", "file.quit" })
        EXPECT_TRUE (mixer->invokeCommand (id)) << id;
    EXPECT_EQ (quits, 1);

    // Without a Master the master commands have no target.
    EXPECT_TRUE (mixer->invokeCommand ("master.mute"));
    // The master call is the only one noted: the channel.mute above never reached the service with
    // an empty selection.
    EXPECT_EQ (stripCalls.joinIntoString ("|"), "mute 4:1");
    mixer->strips.removeLast();
    EXPECT_FALSE (mixer->invokeCommand ("master.mute"));

    strip (1).setSelected (true);
    EXPECT_TRUE (mixer->invokeCommand ("edit.deselect"));
    EXPECT_EQ (selection(), "");
}

TEST_F (CommandDispatchTest, StripCommandsActOnTheSelection)
{
    strip (2).setSelected (true);
    strip (0).setSelected (true);
    EXPECT_TRUE (mixer->invokeCommand ("channel.sendUp3"));
    EXPECT_TRUE (mixer->invokeCommand ("channel.faderZero"));
    // The strips are passed in the order they were selected, not in the order of the mixer.
    EXPECT_EQ (stripCalls.joinIntoString ("|"), "sendUp3 0:3,0:1|faderZero 0:3,0:1");

    // An empty service makes the command count as not handled, even with strips selected.
    stripCommandServices().runStripKeyCommand = nullptr;
    EXPECT_FALSE (mixer->invokeCommand ("channel.mute"));
}

TEST_F (CommandDispatchTest, SlotsGoToTheNeighbourOnTheRightElseTheLeft)
{
    strip (8).setVisible (false); // Aux 4, between Aux 3 and the Master
    strip (7).setSelected (true);
    EXPECT_TRUE (mixer->invokeCommand ("channel.moveSends"));
    clearStripSelection();
    strip (9).setSelected (true);
    EXPECT_TRUE (mixer->invokeCommand ("channel.copyInserts"));
    // Aux 3 skips the hidden Aux 4 and reaches the Master. The Master has nothing on its right, so
    // it turns left and skips Aux 4 again.
    EXPECT_EQ (stripCalls.joinIntoString ("|"), "move sends 2:3>4:1|copy inserts 4:1>2:3");

    // A hidden source or a single visible strip has no target.
    clearStripSelection();
    strip (8).setSelected (true);
    EXPECT_FALSE (mixer->invokeCommand ("channel.copySends"));
    for (int i = 0; i < 9; ++i)
        strip (i).setVisible (false);
    clearStripSelection();
    strip (9).setSelected (true);
    EXPECT_FALSE (mixer->invokeCommand ("channel.moveInserts"));
}

TEST_F (CommandDispatchTest, KeyboardSelectionMoves)
{
    EXPECT_TRUE (mixer->invokeCommand ("mixer.next"));
    EXPECT_EQ (selection(), "0:1");
    clearStripSelection();
    // Forgetting the cursor makes the next move start afresh; with nothing selected, "next" begins
    // at the first strip and "prev" at the last.
    mixer->keyboardCursorStrip = nullptr;
    EXPECT_TRUE (mixer->invokeCommand ("mixer.prev"));
    EXPECT_EQ (selection(), "4:1");

    // Hidden strips are skipped.
    strip (8).setVisible (false);
    strip (7).setVisible (false);
    mixer->invokeCommand ("mixer.prev");
    // From the Master at index 9 the move passes the hidden 8 and 7 and lands on 6, which is 2:2.
    EXPECT_EQ (selection(), "2:2");

    // Extending goes from the anchor.
    mixer->invokeCommand ("mixer.next");
    EXPECT_EQ (selection(), "4:1");
    clearStripSelection();
    strip (1).setSelected (true);
    mixer->keyboardCursorStrip = nullptr;
    mixer->invokeCommand ("mixer.next");
    mixer->invokeCommand ("mixer.extNext");
    mixer->invokeCommand ("mixer.extNext");
    EXPECT_EQ (selection(), "0:3,0:4,0:5");
    // The end that moves is pulled back from strip 4 to 3; the selection does not grow on the
    // other side of the anchor.
    mixer->invokeCommand ("mixer.extPrev");
    EXPECT_EQ (selection(), "0:3,0:4");
    EXPECT_EQ (selectionAnchor().getComponent(), &strip (2));

    // A hidden end strip stops the move.
    clearStripSelection();
    mixer->keyboardCursorStrip = nullptr;
    strip (0).setVisible (false);
    mixer->invokeCommand ("mixer.next");
    EXPECT_EQ (selection(), "");

    // Strips 0, 7 and 8 are hidden at this point and are selected all the same; the anchor even
    // goes to the hidden first one.
    EXPECT_TRUE (mixer->invokeCommand ("edit.selectAll"));
    EXPECT_EQ (selectedStrips().size(), mixer->strips.size());
    EXPECT_EQ (selectionAnchor().getComponent(), &strip (0));
}

TEST_F (CommandDispatchTest, ArrowsOnAFocusedStripStepItsPresetInstead)
{
    strip (3).setSelected (true);
    mixer->focusedComponent = [this] { return &strip (3); };
    EXPECT_TRUE (mixer->invokeCommand ("mixer.prev"));
    EXPECT_TRUE (mixer->invokeCommand ("mixer.next"));
    EXPECT_EQ (selection(), "0:4");

    // Focus on a part of the strip, such as its fader, is not focus on the strip, so the arrow
    // moves the selection again.
    mixer->focusedComponent = [this] { return &strip (3).fader; };
    EXPECT_TRUE (mixer->invokeCommand ("mixer.next"));
    EXPECT_EQ (selection(), "0:5");
}

TEST_F (CommandDispatchTest, EditMenuChoices)
{
    int pastes = 0;
    juce::String grouped;
    auto& services = stripCommandServices();
    services.pasteChannelToSelection = [&] { ++pastes; };
    services.setStripsGroup = [&] (const juce::Array<ChannelStrip*>& list, int group) { grouped << namesOf (list) << "=" << group << ";"; };
    services.showNewGroupDialog = [&] (const juce::Array<ChannelStrip*>& list) { grouped << "new " << namesOf (list) << ";"; };

    // Both group choices need a selection and pass over an empty one without calling a service.
    mixer->runEditMenuChoice (9);
    mixer->runEditMenuChoice (10);
    EXPECT_EQ (grouped, "");
    strip (1).setSelected (true);
    mixer->runEditMenuChoice (9);
    mixer->runEditMenuChoice (10);
    // Choice 9 asks for a new group, while choice 10 puts the selected strips in group 0.
    EXPECT_EQ (grouped, "new 0:2;0:2=0;");
    mixer->runEditMenuChoice (4);
    mixer->invokeCommand ("edit.paste");
    // The menu choice and the command end in the same paste service, one call each.
    EXPECT_EQ (pastes, 2);
    mixer->runEditMenuChoice (6);
    EXPECT_EQ (selectedStrips().size(), mixer->strips.size());
    mixer->runEditMenuChoice (7);
    EXPECT_EQ (selection(), "");
}

TEST_F (CommandDispatchTest, FileMenuChoices)
{
    mixer->runFileMenuChoice (209);
    EXPECT_EQ (quits, 1);
    // Recent files beyond the list do nothing.
    mixer->runFileMenuChoice (1005);
    // Zero is what a JUCE menu returns when it is closed without a choice.
    mixer->runFileMenuChoice (0);
    EXPECT_EQ (quits, 1);
}

} // namespace
