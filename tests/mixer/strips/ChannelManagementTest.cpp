/*
 * Covers how the mixer creates, places, duplicates and removes channel strips, and which indices,
 * names and ports they receive. Delayed work is caught in `scheduled` instead of running on a
 * timer, and runScheduled() carries it out one step at a time, so the state between marking a
 * strip and destroying it can be examined. A clock that moves on when it is read makes
 * time-limited work stop at the same point in every run. The last two tests exercise the id
 * helpers for ascending ports and imported key sources without a mixer.
 */
#include "MixerTestRig.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;
using test::StubEffect;
using Type = ChannelStrip::ChannelType;

/** A clock whose high-resolution reading moves on by `stepMs` at every read. */
class TickingClock final : public Clock
{
public:
    explicit TickingClock (int stepMs) : stepMicros (stepMs * 1000) {}
    std::uint32_t millisecondCounter() const noexcept override { return (std::uint32_t) (micros.load() / 1000); }
    // fetch_add returns the value before the addition, so the step is added again to report the
    // new time: with 4 ms the first reading is 1004.0. The other readings leave the time where it
    // is.
    double millisecondCounterHiRes() const noexcept override { return (double) (micros.fetch_add (stepMicros) + stepMicros) / 1000.0; }
    std::int64_t highResolutionTicks() const noexcept override { return micros.load(); }
    // Ticks are microseconds, hence a million per second.
    std::int64_t highResolutionTicksPerSecond() const noexcept override { return 1000000; }
    std::int64_t currentTimeMillis() const noexcept override { return micros.load() / 1000; }

private:
    const std::int64_t stepMicros;
    // Mutable because reading the time, a const call, also advances it.
    mutable std::atomic<std::int64_t> micros { 1000000 };
};

class ChannelManagementTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        // Keeps the delay next to the call, so tests can check how long the mixer asked to wait
        // without really waiting.
        mixer->callAfterDelay = [this] (int delay, std::function<void()> f) { scheduled.push_back ({ delay, std::move (f) }); };
    }

    void TearDown() override
    {
        // The mixer goes before the base fixture is taken down, and before the clock it was given.
        mixer.reset();
        MixerTest::TearDown();
    }

    /** Runs the first scheduled call; returns its delay. */
    int runScheduled()
    {
        // No real delay is negative, so -1 tells an empty queue from a step that ran.
        if (scheduled.empty())
            return -1;

        // The call is moved out and its entry erased before it runs, because it may schedule the
        // next step; that push could reallocate the vector while the call was still stored in it.
        auto [delay, call] = std::move (scheduled.front());
        scheduled.erase (scheduled.begin());
        call();
        return delay;
    }

    juce::StringArray names() const
    {
        juce::StringArray list;
        for (auto* strip : mixer->strips)
            list.add (strip->channelName);
        return list;
    }

    // Takes the position in the list, counted from 0. It differs from getIndex(), which counts
    // from 1 within a channel type.
    ChannelStrip& strip (int i) const { return *mixer->strips[i]; }

    static void selectOnly (ChannelStrip& s)
    {
        clearStripSelection();
        s.setSelected (true);
    }

    // Declared before the mixer so that it is constructed first and destroyed last.
    TickingClock clock { 4 };
    std::unique_ptr<MainComponent> mixer;
    std::vector<std::pair<int, std::function<void()>>> scheduled;
};

//==============================================================================
TEST_F (ChannelManagementTest, AFreshMixerHasTheDefaultChannelsRoutedToTheAuxBuses)
{
    EXPECT_EQ (names(), juce::StringArray ({ "Audio 1", "Audio 2", "Audio 3", "Audio 4", "Sample Pad", "Aux 1", "Aux 2",
                                             "Aux 3", "Aux 4", "Master" }));

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (strip (i).getType(), Type::audio);
        EXPECT_EQ (strip (i).getIndex(), i + 1);
        // Send k starts on id k + 2, so the four sends of a channel reach four different buses,
        // one for each default Aux.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (strip (i).sendBoxes[(size_t) k].getSelectedId(), k + 2) << i << " " << k;
    }

    EXPECT_EQ (strip (4).inputBox.getSelectedId(), 9001);
    EXPECT_TRUE (strip (4).padsChannel);
    EXPECT_FALSE (strip (3).padsChannel);

    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_EQ (strip (4 + n).getType(), Type::aux);
        // Aux n listens to bus n, whose input id is 12 + n: Aux 1 has 13, Aux 4 has 16.
        EXPECT_EQ (strip (4 + n).inputBox.getSelectedId(), 12 + n);
        EXPECT_EQ (userPortName (IoNames::bus, n), "Aux " + juce::String (n));
    }

    EXPECT_EQ (strip (9).getType(), Type::master);
    EXPECT_EQ (strip (9).outputBox.getSelectedId(), 10);

    // A rebuilt mixer keeps the names the user gave.
    userPortNames().clear();
    // One name is set and the others are left empty, so the rebuild has to fill the gaps and leave
    // this one alone.
    setUserPortName (IoNames::bus, 3, "Drums");
    mixer->strips.clear (true);
    mixer->buildDefaultChannels();
    EXPECT_EQ (userPortName (IoNames::bus, 1), "Aux 1");
    EXPECT_EQ (userPortName (IoNames::bus, 3), "Drums");
    EXPECT_EQ (mixer->strips.size(), 10);
}

TEST_F (ChannelManagementTest, ANewChannelGoesAfterTheLastSelectedStripOrBeforeATrailingMaster)
{
    struct Case
    {
        int selected;      // -1: none
        int expected;
    };
    // Nothing selected: before the Master; Aux 2 (6) selected: after it; the Master: before it.
    for (const auto& c : { Case { -1, 9 }, Case { 6, 7 }, Case { 9, 9 } })
    {
        clearStripSelection();
        if (c.selected >= 0)
            strip (c.selected).setSelected (true);

        auto* added = mixer->addChannel (Type::audio);
        // With the Master selected, the new strip takes position 9 and the Master moves to 10, so
        // it stays last.
        EXPECT_EQ (mixer->strips.indexOf (added), c.expected) << c.selected;
        EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> ({ added }));
        // Deletes the strip again, so that each case starts from the same ten channels.
        mixer->strips.removeObject (added, true);
    }

    auto* added = mixer->addChannel (Type::audio);
    // The strips added in the loop are gone and audio indices 1 to 5 remain, so the next one is 6.
    EXPECT_EQ (added->getIndex(), 6);
    EXPECT_EQ (added->channelName, "Audio 6");
    EXPECT_TRUE (added->isVisible());
    EXPECT_EQ (added->getParentComponent(), &mixer->stripContainer);
    // The strip reports drags and stack clicks through these callbacks; one added without them
    // would not respond. The cast is needed because std::function converts to bool only
    // explicitly.
    EXPECT_TRUE ((bool) added->onStripDragStart);
    EXPECT_TRUE ((bool) added->onToggleStackCollapsed);
}

TEST_F (ChannelManagementTest, IndicesFreedByDeletionAreNotReusedBelowAHigherOne)
{
    mixer->strips.clear (true);
    mixer->addChannel (Type::audio);
    auto* second = mixer->addChannel (Type::audio);
    mixer->addChannel (Type::audio);

    mixer->fadeOutThenRemove ({ second }, {});
    runScheduled();
    ASSERT_EQ (mixer->strips.size(), 2);
    // Indices 1 and 3 are left. The next is one above the highest, 4, and the gap at 2 stays open.
    EXPECT_EQ (mixer->addChannel (Type::audio)->getIndex(), 4);
}

TEST_F (ChannelManagementTest, ASecondMasterTakesTheNextFreePairThenAMonoOutputThenTheDefault)
{
    // The first Master holds pair 1 (id 10), so the second gets pair 2 (id 11). Unlike other
    // types, a Master is placed at the very end.
    auto* second = mixer->addChannel (Type::master);
    EXPECT_EQ (mixer->strips.indexOf (second), mixer->strips.size() - 1);
    EXPECT_EQ (second->getIndex(), 2);
    EXPECT_EQ (second->channelName, "Master 2");
    EXPECT_EQ (second->outputBox.getSelectedId(), 11);
    EXPECT_EQ (strip (9).channelName, "Master");

    // Pairs 1-4 and mono outputs 1-8 of the 8 outputs taken: the default output.
    for (int id : { 12, 13, 6, 7, 8, 9, 3005, 3006, 3007, 3008 })
        mixer->addChannel (Type::master)->setOutputId (id);

    EXPECT_EQ (mixer->addChannel (Type::master)->outputBox.getSelectedId(), defaultMasterOutput());
}

TEST_F (ChannelManagementTest, GroupAndAuxStripsAreMadeOnDemandOnce)
{
    // Added first so that the list ends in two Masters, which shows where the new strips go in
    // relation to both.
    mixer->addChannel (Type::master);
    setUserPortName (IoNames::group, 3, "Band");

    mixer->ensureGroupChannel (2);
    // The repeated call finds the group strip and adds nothing; group 0 does not exist and is
    // ignored.
    mixer->ensureGroupChannel (2);
    mixer->ensureGroupChannel (0);
    mixer->ensureGroupChannel (3);
    EXPECT_EQ (names(), juce::StringArray ({ "Audio 1", "Audio 2", "Audio 3", "Audio 4", "Sample Pad", "Aux 1", "Aux 2",
                                             "Aux 3", "Aux 4", "Group 2", "Band", "Master", "Master 2" }));

    mixer->ensureAuxForBus (3);     // Aux 3 takes bus 3 already
    mixer->ensureAuxForBus (257);   // out of range
    mixer->ensureAuxForBus (6);
    ASSERT_EQ (mixer->strips.size(), 14);
    // The Aux lands between Master at 11 and Master 2 at 13, whereas the groups went in front of
    // both.
    auto& aux = strip (12);
    EXPECT_EQ (aux.getType(), Type::aux);
    // Index and bus are separate numbers: this is the fifth Aux strip, but it serves bus 6 and is
    // named after that.
    EXPECT_EQ (aux.getIndex(), 5);
    EXPECT_EQ (aux.channelName, "Aux 6");
    EXPECT_EQ (aux.inputBox.getSelectedId(), sourceIdForBus (6));
    EXPECT_EQ (strip (13).channelName, "Master 2");
}

TEST_F (ChannelManagementTest, DuplicatesLandAfterTheirSourcesAndAreSelected)
{
    // Each property set here differs from a fresh strip, so the checks below show which ones a
    // copy takes over: mute, level and sends do, while group membership and solo are reset.
    auto& source = strip (2);
    source.groupNumber = 2;
    source.soloToggle.setToggleState (true, juce::dontSendNotification);
    source.muteToggle.setToggleState (true, juce::dontSendNotification);
    source.fader.setValue (-6.0, juce::dontSendNotification);
    selectOnly (source);

    mixer->duplicateSelectedChannels();
    auto& copy = strip (3);
    EXPECT_EQ (copy.channelName, "Audio 3 copy");
    EXPECT_EQ (copy.getIndex(), 6);
    EXPECT_EQ (copy.groupNumber, 0);
    EXPECT_FALSE (copy.soloToggle.getToggleState());
    EXPECT_TRUE (copy.muteToggle.getToggleState());
    EXPECT_DOUBLE_EQ (copy.fader.getValue(), -6.0);
    EXPECT_EQ (copy.sendBoxes[0].getSelectedId(), 2);
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> ({ &copy }));
    // The anchor must move along with the selection, or it would still point at the source strip.
    EXPECT_EQ (selectionAnchor().getComponent(), &copy);

    selectOnly (strip (10));
    mixer->duplicateSelectedChannels();
    auto& master = strip (11);
    // A copied Master gets a fresh name and the next free pair, since pair 1 is still held by its
    // source.
    EXPECT_EQ (master.channelName, "Master 2");
    EXPECT_EQ (master.outputBox.getSelectedId(), 11);
}

//==============================================================================
TEST_F (ChannelManagementTest, RemovalSilencesAtOnceHandsUnbypassedTailsToTheEngineAndDestroysLater)
{
    // Slot 0 holds an active effect that the engine also points to, slot 1 a bypassed one, and
    // slot 2 one that was not placed in an engine slot. Only the first is expected to be handed
    // over; the others stay with the strip.
    auto& doomed = strip (1);
    auto* reverb = new StubEffect (5);
    doomed.insertEffects[0].reset (reverb);
    doomed.engineChannel.inserts[0].store (reverb);
    doomed.insertEffects[1] = std::make_unique<StubEffect> (40);
    doomed.engineChannel.insertBypass[1].store (true);
    doomed.insertEffects[2] = std::make_unique<StubEffect> (4);
    const int generation = doomed.engineChannel.generation.load();

    int done = 0;
    mixer->fadeOutThenRemove ({ &doomed }, [&] { ++done; });

    EXPECT_EQ (doomed.insertEffects[0], nullptr);
    // The engine slot has to be empty as well, or the channel would go on using an effect it no
    // longer owns. The effect now waits in the retirement list.
    EXPECT_EQ (doomed.engineChannel.inserts[0].load(), nullptr);
    EXPECT_NE (doomed.insertEffects[1], nullptr);
    EXPECT_NE (doomed.insertEffects[2], nullptr);
    EXPECT_EQ (mixer->engine.retirement.numWaiting(), 1);
    EXPECT_TRUE (doomed.engineChannel.removed.load());
    // The changed generation marks this use of the engine channel as ended, so later steps can
    // tell it from a newer one.
    EXPECT_EQ (doomed.engineChannel.generation.load(), generation + 1);
    EXPECT_FALSE (doomed.isVisible());
    // So far the strip is only hidden and silenced. It stays in the list, and the completion
    // callback waits for its destruction.
    EXPECT_EQ (mixer->strips.size(), 10);
    EXPECT_EQ (done, 0);

    // The 30 ms leave time for the fade before the strip is destroyed; the callback then runs
    // once.
    EXPECT_EQ (runScheduled(), 30);
    EXPECT_EQ (mixer->strips.size(), 9);
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (scheduled.empty());

    int emptyDone = 0;
    // With nothing to remove, the callback runs within the call itself, so callers can rely on it
    // in both cases.
    mixer->fadeOutThenRemove ({}, [&] { ++emptyDone; });
    EXPECT_EQ (emptyDone, 1);
}

TEST_F (ChannelManagementTest, RemovalWorksInSlicesOfAtMostTenMilliseconds)
{
    // Every reading of the clock moves it on by 4 ms: two strips fit into a slice.
    juce::Array<ChannelStrip*> list;
    for (int i = 0; i < 5; ++i)
        list.add (&strip (i));

    int done = 0;
    mixer->fadeOutThenRemove (list, [&] { ++done; });

    std::vector<int> delays, sizes;
    while (! scheduled.empty())
    {
        delays.push_back (runScheduled());
        sizes.push_back (mixer->strips.size());
    }

    // The first wait covers the fade; the 1 ms waits just return control between slices. Ten
    // strips become 8, then 6, then 5, and the callback runs after the last slice.
    EXPECT_EQ (delays, (std::vector<int> { 30, 1, 1 }));
    EXPECT_EQ (sizes, (std::vector<int> { 8, 6, 5 }));
    EXPECT_EQ (done, 1);
}

TEST_F (ChannelManagementTest, AStripTakenBackBeforeTheRemovalStepSurvives)
{
    auto& kept = strip (3);
    auto& gone = strip (4);
    mixer->fadeOutThenRemove ({ &kept, &gone }, {});

    // What the scene code does when it reuses a strip.
    kept.engineChannel.removed.store (false);
    kept.engineChannel.generation.fetch_add (1);
    kept.setVisible (true);

    // The pending step still names both strips, so it has to look at their present state: one was
    // taken back, the other is still marked and goes.
    runScheduled();
    EXPECT_TRUE (mixer->strips.contains (&kept));
    EXPECT_EQ (mixer->strips.size(), 9);

    // A step after the mixer is gone does nothing.
    mixer->fadeOutThenRemove ({ &kept }, {});
    // Moved out of the queue so that it can run after the mixer is destroyed, when it must not
    // touch the mixer or its strips.
    auto step = std::move (scheduled.front().second);
    scheduled.clear();
    mixer.reset();
    step();
}

TEST_F (ChannelManagementTest, RemovingADraggedStripEndsTheDrag)
{
    auto& dragged = strip (2);
    mixer->beginStripDrag (dragged);
    mixer->fadeOutThenRemove ({ &dragged }, {});
    runScheduled();
    // Both the dragged strip and the moving list hold plain pointers, which would dangle once the
    // strip is deleted.
    EXPECT_EQ (mixer->draggedStrip, nullptr);
    EXPECT_TRUE (mixer->movingStrips.isEmpty());
}

TEST_F (ChannelManagementTest, AGroupLeavesTheOutputsOfTheStripsThatFedIt)
{
    auto& s = strip (0);
    s.setOutputId (destinationIdForGroup (1));
    // The strip now feeds group 1, output 10 and group 2. The first sits in the box, the rest in
    // seven extra slots where 0 means empty.
    s.outputExtra = { 10, destinationIdForGroup (2), 0, 0, 0, 0, 0 };

    s.dropOutputDestination (3);   // not among its outputs
    EXPECT_EQ (s.outputBox.getSelectedId(), destinationIdForGroup (1));

    s.dropOutputDestination (1);
    // The next output moves up into the box and the rest close the gap: {group 1, 10, group 2}
    // becomes {10, group 2}.
    EXPECT_EQ (s.outputBox.getSelectedId(), 10);
    EXPECT_EQ (s.outputExtra[0], destinationIdForGroup (2));
    EXPECT_EQ (s.outputExtra[1], 0);

    s.outputExtra.fill (0);
    s.setOutputId (destinationIdForGroup (4));
    s.dropOutputDestination (4);
    // Group 4 was the last remaining output, so the strip falls back to the Master (1) instead of
    // ending without one.
    EXPECT_EQ (s.outputBox.getSelectedId(), 1);
}

//==============================================================================
TEST_F (ChannelManagementTest, WizardRequestsArriveEightChannelsPerTurnAndEndSelected)
{
    // Asks for 20 audio channels with ascending inputs and one Aux. The third entry has a type
    // that does not exist, and its four channels must not appear.
    mixer->applyTrackRequests ({ { (int) Type::audio, 20, 1, 10, true, false }, { (int) Type::aux, 1, 1, 1, false, false },
                                 { 9, 4, 17, 1, false, false } });

    std::vector<int> sizes { mixer->strips.size() };
    std::vector<int> delays;
    while (! scheduled.empty())
    {
        delays.push_back (runScheduled());
        sizes.push_back (mixer->strips.size());
    }

    // The first eight are made during the call itself: 10 + 8 = 18. The other thirteen follow in
    // two turns, eight and then five, which ends at 10 + 21 = 31.
    EXPECT_EQ (sizes, (std::vector<int> { 18, 26, 31 }));
    EXPECT_EQ (delays, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (selectedStrips().size(), 21);

    juce::Array<ChannelStrip*> made;
    for (auto* s : mixer->strips)
        if (s->isSelected())
            made.add (s);
    ASSERT_EQ (made.size(), 21);

    // Inputs 1..8 ascend to the last of the 8 hardware inputs, then None.
    EXPECT_EQ (made[0]->inputBox.getSelectedId(), 1);
    EXPECT_EQ (made[7]->inputBox.getSelectedId(), 8);
    EXPECT_EQ (made[8]->inputBox.getSelectedId(), 17);
    // Only the inputs ascend in this request, so the twentieth channel still has the output of the
    // first.
    EXPECT_EQ (made[19]->outputBox.getSelectedId(), 10);

    // An Aux channel takes no hardware input.
    EXPECT_EQ (made[20]->getType(), Type::aux);
    EXPECT_EQ (made[20]->inputBox.getSelectedId(), 17);
}

TEST (NewTrackRequests, PortsAscendWithinTheDeviceAndOtherIdsStay)
{
    struct Case
    {
        bool input;
        int id, n;
        bool ascending;
        int count, expected;
    };
    // The id ranges are not continuous, so a step has to work on the port number. Input 7 plus 3
    // is input 10, id 1010 on a device with 16; with 8 it does not exist and gives 17, None.
    // Outputs likewise jump from 9 to 3005, while 13 plus 1 gives 26, because four pairs already
    // use up 8 outputs. Buses (13, 7003) and the Master (1) do not ascend.
    const Case cases[] = {
        { true, 1, 3, true, 16, 4 },        { true, 7, 3, true, 16, 1010 },  { true, 7, 3, true, 8, 17 },
        { true, 9, 1, true, 8, 10 },        { true, 12, 1, true, 8, 17 },    { true, 13, 2, true, 8, 13 },
        { true, 1, 3, false, 8, 1 },        { false, 2, 2, true, 8, 4 },     { false, 25, 1, true, 8, 26 },
        { false, 6, 3, true, 8, 9 },        { false, 9, 1, true, 8, 3005 },  { false, 10, 3, true, 8, 13 },
        { false, 13, 1, true, 8, 26 },      { false, 1, 5, true, 8, 1 },     { false, 7003, 2, true, 8, 7003 },
        { false, 6, 0, true, 8, 6 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.input ? offsetInputId (c.id, c.n, c.ascending, c.count) : offsetOutputId (c.id, c.n, c.ascending, c.count),
                   c.expected)
            << (c.input ? "input " : "output ") << c.id << " + " << c.n;
}

TEST (ImportedKeySources, BusesStayStripReferencesFollowTheImportedStrips)
{
    // Maps the type and index a strip had in the imported file to its index here: audio 3 became 7
    // and Aux 1 became 5.
    const std::map<std::pair<int, int>, int> imported { { { 0, 3 }, 7 }, { { 2, 1 }, 5 } };

    // Bus sources are 5000 plus the bus number, up to bus 256, so 5257 names none. The result -1
    // means that no source is left to follow.
    EXPECT_EQ (remapImportedKeySource (5257, imported), -1);
    EXPECT_EQ (remapImportedKeySource (5300, imported), -1);
    EXPECT_EQ (remapImportedKeySource (5003, imported), 5003);
    // Audio strip n is id n + 1 and Aux n is 201 + n, so only the index part changes while the
    // type's base stays.
    EXPECT_EQ (remapImportedKeySource (4, imported), 8);      // Audio 3 -> Audio 7
    EXPECT_EQ (remapImportedKeySource (202, imported), 206);  // Aux 1 -> Aux 5
    EXPECT_EQ (remapImportedKeySource (5, imported), -1);     // Audio 4 was not imported
}

} // namespace
