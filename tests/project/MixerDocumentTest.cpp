/*
 * Runs MixerDocument against a fake host and a hand-moved clock, so that the scene list, the undo
 * history and the automatic check can be tested to the millisecond. A test moves the first strip's
 * fader, advances the clock and ticks; the document captures the mixer, compares it with its
 * baseline and turns a settled difference into a snapshot. Results are read back from the
 * document's fields and the host's controls. Through the automatic check a change needs two ticks,
 * one that sees it and a later one that commits it.
 */
#include "FakeMixerHost.h"
#include "ManualClock.h"

#include "project/MixerDocument.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;
using ondrel::test::ManualClock;

// The shared starting point is two strips and no scenes; tests assign `scenes` directly and then
// call the method they examine.
struct Document : ::testing::Test
{
    FakeMixerHost host;
    ManualClock clock;
    // Must stay below `host` and `clock`: members are constructed in declaration order and
    // destroyed in reverse, so both exist for the document's whole life.
    MixerDocument document { host, clock };

    void SetUp() override
    {
        host.addStrip (0, 1);
        host.addStrip (4, 1);
    }

    /** The box's items as "id:text". */
    juce::StringArray boxItems()
    {
        juce::StringArray items;
        for (int i = 0; i < host.sceneBox.getNumItems(); ++i)
            items.add (juce::String (host.sceneBox.getItemId (i)) + ":" + host.sceneBox.getItemText (i));
        return items;
    }
};

//==============================================================================
TEST_F (Document, StoreReplacesTheActiveScenesStateAndNothingWithoutScenes)
{
    document.storeIntoActiveScene();
    EXPECT_FALSE (document.documentDirty);
    EXPECT_EQ (host.titles, 0);

    const juce::var old ("old");
    // Both scenes share one value, so an edit in place of scene B's state would show up in scene A
    // as well.
    document.scenes = { { "A", old }, { "B", old } };
    document.activeSceneIndex = 1;
    host.strips[0]->fader = -5.0;
    document.storeIntoActiveScene();

    EXPECT_TRUE (document.documentDirty);
    EXPECT_EQ (host.titles, 1);
    EXPECT_EQ (document.scenes[0].state, old);   // a shared value is replaced, never edited
    EXPECT_TRUE (document.scenes[1].state.hasProperty ("ioNames"));   // the full form
    EXPECT_EQ ((double) document.scenes[1].state["strips"][0]["fader"], -5.0);
    EXPECT_EQ (host.sceneBox.getNumItems(), 0);   // the box is not refilled
}

TEST_F (Document, RefreshFillsTheBoxAndClampsTheActiveScene)
{
    // Without scenes the box stays empty; not even the import item is offered.
    document.refreshSceneList();
    EXPECT_EQ (host.sceneBox.getNumItems(), 0);

    document.scenes = { { "Intro", {} }, { "", {} }, { "Live", {} }, { "Outro", {} } };
    document.activeSceneIndex = 2;
    document.refreshSceneList();
    // A scene's item id is its index plus one. The unnamed scene at index 1 gets no item, and its
    // id 2 stays unused instead of the later scenes moving up, so index 2 is still id 3.
    EXPECT_EQ (boxItems().joinIntoString ("|"), "9001:Import from other scene...|1:Intro|3:Live|4:Outro");
    EXPECT_EQ (host.sceneBox.getSelectedId(), 3);
    EXPECT_EQ (host.sceneBox.getTooltip(), "Live");
    EXPECT_TRUE (host.previousButton.isEnabled());
    EXPECT_TRUE (host.nextButton.isEnabled());

    struct Row { int active; int clamped; bool previous; bool next; };
    // An index outside the four scenes is pulled to the nearest end: 9 becomes 3 and -2 becomes 0.
    // The buttons follow the clamped index, so there is no previous at 0 and no next at 3.
    const Row rows[] = { { 0, 0, false, true }, { 3, 3, true, false }, { 9, 3, true, false }, { -2, 0, false, true } };
    for (const auto& row : rows)
    {
        document.activeSceneIndex = row.active;
        document.refreshSceneList();
        EXPECT_EQ (document.activeSceneIndex, row.clamped) << row.active;
        EXPECT_EQ (host.sceneBox.getSelectedId(), row.clamped + 1);
        EXPECT_EQ (host.previousButton.isEnabled(), row.previous);
        EXPECT_EQ (host.nextButton.isEnabled(), row.next);
    }

    document.scenes = { { "Only", {} } };
    document.refreshSceneList();
    EXPECT_EQ (boxItems().joinIntoString ("|"), "9001:Import from other scene...|1:Only");
    EXPECT_FALSE (host.previousButton.isEnabled());
    EXPECT_FALSE (host.nextButton.isEnabled());
}

//==============================================================================
struct Undo : Document
{
    // The history is reset after the scene and strips are in place, so the first snapshot holds
    // them. The wait matters too: inside the settling window a settled change would be merged into
    // that snapshot and not become a step.
    void SetUp() override
    {
        Document::SetUp();
        document.scenes = { { "Init Scene", {} } };
        document.resetUndoHistory();
        clock.advanceMillis (13000);   // past the settling window
    }

    void change (double fader) { host.strips[0]->fader = fader; }

    /** One automatic check after `ms`. */
    void tickAfter (double ms)
    {
        clock.advanceMillis (ms);
        document.autoSnapshotTick();
    }

    /** Changes, lets the change settle and commits it with the automatic check. */
    void settle (double fader)
    {
        // The first tick comes after 5000 ms, the longest check interval the tests expect, so a
        // check is due and sees the change. The second comes after the 500 ms of rest that a
        // commit needs.
        change (fader);
        tickAfter (5000);
        tickAfter (500);
    }

    double fader() const { return host.strips[0]->fader; }
};

TEST_F (Undo, ResetHoldsTheLiveMixerAndLeavesTheDocumentClean)
{
    EXPECT_EQ (document.undoHistory.size(), 1u);
    EXPECT_EQ (document.undoPosition, 0);
    EXPECT_EQ (sceneStateText (document.undoBaseline), document.liveStateText());
    EXPECT_EQ (sceneStateText (document.lastSeen), sceneStateText (document.undoBaseline));
    EXPECT_FALSE (document.documentDirty);
    EXPECT_FALSE (document.canUndo());
    EXPECT_FALSE (document.canRedo());
    // SetUp advanced the clock by 13000 ms after the reset, so subtracting that gives the moment
    // of the reset.
    EXPECT_EQ (document.undoResetTime, clock.currentTimeMillis() - 13000);
    EXPECT_EQ (document.undoMergeDeadline, 12000u);
}

TEST_F (Undo, AHundredStepsAreKeptAndNinetyNineUndone)
{
    // With the reset's snapshot this makes 101, one more than is kept. The oldest is dropped, the
    // front becomes the push of -1, and position 99 is the last of 100. Undo can therefore step
    // back 99 times, down to position 0, where a further undo changes nothing.
    for (int i = 1; i <= 100; ++i)
    {
        change (-(double) i);
        document.pushUndoSnapshot (captureMixerState (host, false));
    }
    ASSERT_EQ (document.undoHistory.size(), 100u);
    EXPECT_EQ (document.undoPosition, 99);
    EXPECT_EQ ((double) document.undoHistory.front()["strips"][0]["fader"], -1.0);   // the reset's snapshot went
    EXPECT_FALSE (document.documentDirty);   // push alone does not mark the document

    int undone = 0;
    while (document.canUndo())
    {
        document.undo();
        ++undone;
    }
    EXPECT_EQ (undone, 99);
    EXPECT_EQ (fader(), -1.0);
    EXPECT_EQ (document.undoPosition, 0);
    document.undo();
    EXPECT_EQ (document.undoPosition, 0);
    EXPECT_TRUE (document.documentDirty);

    document.redo();
    EXPECT_EQ (fader(), -2.0);
}

TEST_F (Undo, AnUncommittedChangeIsDroppedAndBlocksRedo)
{
    // The history is now the reset's snapshot, -3 and -6, at position 2. The undo goes to position
    // 1, leaving -6 as the redo tail.
    settle (-3.0);
    settle (-6.0);
    ASSERT_EQ (document.undoPosition, 2);
    document.undo();
    EXPECT_EQ (fader(), -3.0);
    EXPECT_TRUE (document.canRedo());

    change (-9.0);   // not committed yet
    EXPECT_FALSE (document.canRedo());
    EXPECT_TRUE (document.canUndo());
    // Redo is refused while the live mixer differs from the current snapshot, so the uncommitted
    // -9 survives the call.
    document.redo();
    EXPECT_EQ (fader(), -9.0);

    // With an uncommitted change, undo restores the current snapshot and does not step back: the
    // fader returns to -3 and the position stays 1, so -6 can be redone again.
    document.undo();
    EXPECT_EQ (fader(), -3.0);   // back to the current snapshot
    EXPECT_EQ (document.undoPosition, 1);
    EXPECT_TRUE (document.canRedo());

    // A push after an undo drops the redo tail.
    change (-12.0);
    document.commitIfChanged();
    // The commit at position 1 cuts off -6 and appends -12: the reset's snapshot, -3 and -12,
    // which is three entries again.
    EXPECT_EQ (document.undoHistory.size(), 3u);
    EXPECT_EQ (document.undoPosition, 2);
    EXPECT_FALSE (document.canRedo());
    EXPECT_TRUE (document.documentDirty);

    // Nothing to commit: nothing happens.
    document.commitIfChanged();
    EXPECT_EQ (document.undoHistory.size(), 3u);
}

TEST_F (Undo, AChangeBecomesAStepAfterHalfASecondOfRest)
{
    struct Row { double restMs; size_t steps; };
    for (const auto& row : { Row { 499, 1 }, Row { 500, 2 } })
    {
        document.resetUndoHistory();
        document.documentDirty = false;
        clock.advanceMillis (13000);

        // The rest time doubles as the fader value. The second row's reset takes the 499 left by
        // the first as its baseline, so 500 still counts as a change.
        change (row.restMs);
        tickAfter (5000);   // seen changing
        EXPECT_EQ (document.lastChangeTime, clock.millisecondCounter());
        tickAfter (row.restMs);
        EXPECT_EQ (document.undoHistory.size(), row.steps) << row.restMs;
        EXPECT_EQ (document.documentDirty, row.steps == 2);
        // Undo is enabled in both rows, because a change that is seen but not yet committed can be
        // dropped as well.
        EXPECT_EQ (host.undoButton.isEnabled(), true);
        EXPECT_FALSE (host.redoButton.isEnabled());
    }
}

TEST_F (Undo, AnEditorSizeTheWindowRemembersIsNoStepAndLeavesTheDocumentClean)
{
    document.documentDirty = false;
    const auto sizes = [] (int width, int height)
    {
        juce::Array<juce::var> list;
        for (const int v : { width, height, 0, 0, 0, 0, 0, 0 })
            list.add (v);
        return juce::var (list);
    };

    // An editor opened and closed: only its remembered size changed.
    host.strips[0]->editorSizes = sizes (460, 191);
    tickAfter (5000);
    tickAfter (500);
    EXPECT_EQ (document.undoHistory.size(), 1u);
    EXPECT_FALSE (document.documentDirty);
    EXPECT_FALSE (host.undoButton.isEnabled());
    EXPECT_FALSE (document.canUndo());

    // A real change is a step, and its snapshot keeps the sizes.
    change (-6.0);
    tickAfter (5000);
    tickAfter (500);
    ASSERT_EQ (document.undoHistory.size(), 2u);
    EXPECT_TRUE (document.documentDirty);
    EXPECT_EQ (juce::JSON::toString (document.undoHistory.back()["strips"][0]["fxWin"], true), "[460, 191, 0, 0, 0, 0, 0, 0]");
}

TEST_F (Undo, ChangesSettlingAfterAResetJoinTheFirstSnapshotUntilTheUsersInput)
{
    document.resetUndoHistory();
    change (-4.0);
    // The first tick sees the change and the second finds it settled, 6000 ms after the reset and
    // still inside the window. The first snapshot is replaced and the baseline moves along, so
    // there is nothing to undo.
    tickAfter (3000);
    tickAfter (3000);
    EXPECT_EQ (document.undoHistory.size(), 1u);
    EXPECT_FALSE (document.documentDirty);
    EXPECT_EQ ((double) document.undoHistory[0]["strips"][0]["fader"], -4.0);
    EXPECT_EQ (sceneStateText (document.undoBaseline), document.liveStateText());
    EXPECT_FALSE (document.canUndo());

    // Any input of the user's ends the window: the next settled change is a step.
    host.userInput = clock.currentTimeMillis();
    change (-8.0);
    tickAfter (100);
    tickAfter (500);
    EXPECT_EQ (document.undoHistory.size(), 2u);
    EXPECT_TRUE (document.documentDirty);
}

TEST_F (Undo, AChangeSeenIsUnsavedBeforeItIsAStepAndItsCommitCountsNoChangeAgain)
{
    // What the recovery copy waits on: the change as the check saw it, not its commit.
    change (-4.0);
    tickAfter (100);
    const auto seen = document.liveChangeCount;
    EXPECT_FALSE (document.documentDirty);
    EXPECT_TRUE (document.hasUnsavedChanges());
    tickAfter (500);
    EXPECT_TRUE (document.documentDirty);
    // The count rose when the check saw the change; the commit of that same change must not raise
    // it a second time.
    EXPECT_EQ (document.liveChangeCount, seen);

    // An undo is a change; so is a commit of one no check saw.
    document.undo();
    EXPECT_EQ (document.liveChangeCount, seen + 1);
    change (-6.0);
    document.commitIfChanged();
    EXPECT_EQ (document.liveChangeCount, seen + 2);

    // Inside the settling window, without the user's hand, a difference is nobody's change.
    document.resetUndoHistory();
    document.documentDirty = false;
    // One millisecond before the reset, so this input does not end the settling window. The later
    // input, 100 ms after the reset, does, and the same difference then counts as unsaved.
    host.userInput = clock.currentTimeMillis() - 1;
    change (-8.0);
    tickAfter (100);
    EXPECT_TRUE (document.settlingWindowOpen());
    EXPECT_TRUE (document.lastCheckDiffered);
    EXPECT_FALSE (document.hasUnsavedChanges());
    host.userInput = clock.currentTimeMillis();
    EXPECT_FALSE (document.settlingWindowOpen());
    EXPECT_TRUE (document.hasUnsavedChanges());
}

TEST_F (Undo, TheCheckIntervalFollowsTheSerialisationAndTheStripList)
{
    struct Row { double serialiseMs; bool idle; double expected; };
    // The interval is four times the serialisation time, at least 100 ms, or 3000 ms when idle,
    // and at most 5000 ms. So 100 ms gives 400, 10 ms gives 40 and is raised to 100, and 2000 ms
    // gives 8000 and is cut to 5000.
    const Row rows[] = { { 0.0, false, 100 }, { 10.0, false, 100 }, { 100.0, false, 400 }, { 2000.0, false, 5000 },
                         { 0.0, true, 3000 }, { 1000.0, true, 4000 } };

    for (const auto& row : rows)
    {
        // An input 2500 ms ago already counts as idle; one at the present moment does not.
        host.userInput = row.idle ? clock.currentTimeMillis() - 2500 : clock.currentTimeMillis();
        document.autoSnapshotTick();   // the strip list is known, the check time is now
        const auto checked = document.lastCheckTime;

        // A check measures its own serialisation; set the figure it leaves behind.
        document.lastSerialiseMs = row.serialiseMs;
        document.lastCheckDiffered = false;
        clock.advanceMillis (row.expected - 1);
        document.autoSnapshotTick();
        EXPECT_EQ (document.lastCheckTime, checked) << row.serialiseMs << " " << row.idle;
        clock.advanceMillis (1);
        document.autoSnapshotTick();
        EXPECT_NE (document.lastCheckTime, checked) << row.serialiseMs << " " << row.idle;
        // Longer than the longest interval, so the first tick of the next row is sure to run a
        // check.
        clock.advanceMillis (6000);
    }

    // A strip added inside a long interval is checked at once.
    document.autoSnapshotTick();
    const auto checked = document.lastCheckTime;
    document.lastSerialiseMs = 2000.0;
    clock.advanceMillis (100);
    host.addStrip (0, 2);
    document.autoSnapshotTick();
    EXPECT_NE (document.lastCheckTime, checked);
    EXPECT_TRUE (document.lastCheckDiffered);
}

TEST_F (Undo, TheStripListHashSeesAStripMadeAgainAndTheCounterMayWrap)
{
    document.autoSnapshotTick();
    const auto hash = document.lastStripListHash;

    // The same type and index, a new strip: another identity.
    host.strips.erase (host.strips.begin());
    host.addStrip (0, 1);
    // The new strip was appended; rotating the last element to the front restores the old order.
    // Type, index and position then match the strip that was erased, which leaves identity as the
    // difference the hash has to see.
    std::rotate (host.strips.begin(), host.strips.end() - 1, host.strips.end());
    clock.advanceMillis (1);
    document.autoSnapshotTick();
    EXPECT_NE (document.lastStripListHash, hash);

    // Just below 2^32: the window and the rest are measured across the wrap.
    clock.setMillis (4294967295.0 - 3000.0);
    document.resetUndoHistory();
    // An input just after the reset closes the settling window, so the change can become a step at
    // once.
    host.userInput = clock.currentTimeMillis() + 1;
    change (-7.0);
    // This tick sees the change 200 ms below the counter's maximum. The next is past the wrap with
    // 400 ms of rest, too few for a step; the last 100 ms complete the 500.
    tickAfter (2800);
    tickAfter (400);   // the counter wrapped
    EXPECT_LT (clock.millisecondCounter(), 1000u);
    EXPECT_EQ (document.undoHistory.size(), 1u);
    tickAfter (100);
    EXPECT_EQ (document.undoHistory.size(), 2u);
    EXPECT_TRUE (document.documentDirty);
}

TEST_F (Undo, TheButtonsFollowTheHistory)
{
    EXPECT_FALSE (host.undoButton.isEnabled());
    EXPECT_FALSE (host.redoButton.isEnabled());
    settle (-2.0);
    EXPECT_TRUE (host.undoButton.isEnabled());
    document.undo();
    EXPECT_FALSE (host.undoButton.isEnabled());
    EXPECT_TRUE (host.redoButton.isEnabled());

    // A new change after the undo turns both buttons round before it is committed: it can be
    // dropped, and it blocks redo.
    change (-5.0);
    tickAfter (5000);
    EXPECT_TRUE (host.undoButton.isEnabled());
    EXPECT_FALSE (host.redoButton.isEnabled());
}

TEST_F (Undo, UndoRefreshesTheTitleAndTheBoxButNotTheActiveScene)
{
    document.scenes = { { "A", {} }, { "B", {} } };
    document.activeSceneIndex = 1;
    settle (-2.0);
    // Read after the commit, so that a title refresh from settling is not mistaken for the undo's.
    const int titles = host.titles;
    document.undo();
    EXPECT_EQ (document.activeSceneIndex, 1);
    EXPECT_EQ (host.sceneBox.getSelectedId(), 2);
    EXPECT_GT (host.titles, titles);
}

} // namespace
