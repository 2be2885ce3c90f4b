#include "../mixer/MixerTestRig.h"
#include "ManualClock.h"

#include "project/SceneState.h"
#include "engine/RoutingIds.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/StripCapture.h"

#include <functional>

namespace
{
using namespace ondrel;
using namespace ondrel::test;

/** The real mixer as the document's host: strips taken over, made and faded out, and
    whole-mixer undo driven by the mixer's own clock. */
class MixerSceneHostTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        mixer->callAfterDelay = [this] (int, std::function<void()> f) { scheduled.push_back (std::move (f)); };
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    void runScheduled()
    {
        while (! scheduled.empty())
        {
            auto call = std::move (scheduled.front());
            scheduled.erase (scheduled.begin());
            call();
        }
    }

    /** The automatic checks of `ticks` interface ticks, 100 ms apart. */
    void checkOver (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            clock.advanceMillis (100);
            mixer->autoSnapshotTick();
        }
    }

    ChannelStrip* find (ChannelStrip::ChannelType type, int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == type && s->getIndex() == index)
                return s;
        return nullptr;
    }

    ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
    std::vector<std::function<void()>> scheduled;
};

TEST_F (MixerSceneHostTest, AStateOfOneStripKeepsItAndFadesTheOthersOut)
{
    using Type = ChannelStrip::ChannelType;
    auto* audio3 = find (Type::audio, 3);
    ASSERT_NE (audio3, nullptr);
    audio3->fader.setValue (-12.0, juce::dontSendNotification);

    const auto full = captureMixerState (*mixer, true);
    ASSERT_EQ (full["strips"].size(), mixer->strips.size());
    EXPECT_TRUE (full.hasProperty ("ioNames"));
    EXPECT_FALSE (full.hasProperty ("samplePads"));

    // Only Audio 3, at another level.
    auto entry = mixer->entryOfStrip (reinterpret_cast<HostStrip*> (audio3)).clone();
    entry["settings"].getDynamicObject()->setProperty ("fader", -3.0);
    auto* state = new juce::DynamicObject();
    state->setProperty ("strips", juce::Array<juce::var> { entry });
    const juce::var oneStrip (state);
    applyMixerState (*mixer, oneStrip);

    EXPECT_EQ (mixer->strips[0], audio3);
    EXPECT_DOUBLE_EQ (audio3->fader.getValue(), -3.0);
    EXPECT_TRUE (keepPluginStateInline());
    EXPECT_EQ (routingBatchDepth(), 0);
    EXPECT_EQ (captureMixerState (*mixer, false)["strips"].size(), 1);

    // The full state again, before the removal ran: every strip is taken back.
    auto* audio1 = find (Type::audio, 1);
    applyMixerState (*mixer, full);
    runScheduled();
    EXPECT_EQ (mixer->strips.size(), full["strips"].size());
    EXPECT_EQ (find (Type::audio, 1), audio1);
    EXPECT_DOUBLE_EQ (audio3->fader.getValue(), -12.0);
    EXPECT_EQ (mixer->strips[2], audio3);

    // And the one-strip state with the removal run to its end.
    applyMixerState (*mixer, oneStrip);
    runScheduled();
    ASSERT_EQ (mixer->strips.size(), 1);
    EXPECT_EQ (mixer->strips[0], audio3);

    resetMixer (*mixer);
    EXPECT_EQ (mixer->strips.size(), full["strips"].size());
    EXPECT_EQ (mixer->strips.getLast()->getType(), Type::master);
}

TEST_F (MixerSceneHostTest, AFaderMoveBecomesOneUndoStep)
{
    clock.advanceMillis (13000);
    auto* strip = mixer->strips[0];
    const double before = strip->fader.getValue();

    strip->fader.setValue (-20.0, juce::dontSendNotification);
    checkOver (10);
    EXPECT_EQ (mixer->undoHistory.size(), 2u);
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_TRUE (mixer->undoButton.isEnabled());
    EXPECT_TRUE (mixer->canUndo());

    mixer->undo();
    EXPECT_DOUBLE_EQ (strip->fader.getValue(), before);
    EXPECT_TRUE (mixer->canRedo());
    EXPECT_TRUE (mixer->redoButton.isEnabled());
    mixer->redo();
    EXPECT_DOUBLE_EQ (strip->fader.getValue(), -20.0);
}

TEST_F (MixerSceneHostTest, UndoBringsARemovedChannelBackInItsPlace)
{
    clock.advanceMillis (13000);
    auto* audio2 = find (ChannelStrip::ChannelType::audio, 2);
    audio2->fader.setValue (-30.0, juce::dontSendNotification);
    mixer->commitIfChanged();
    ASSERT_EQ (mixer->undoHistory.size(), 2u);

    mixer->fadeOutThenRemove ({ audio2 }, {});
    runScheduled();
    ASSERT_EQ (find (ChannelStrip::ChannelType::audio, 2), nullptr);

    // The removal becomes a step at the next checks (the strip list changed at once).
    checkOver (6);
    ASSERT_EQ (mixer->undoHistory.size(), 3u);

    mixer->undo();
    auto* back = find (ChannelStrip::ChannelType::audio, 2);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (mixer->strips[1], back);
    EXPECT_DOUBLE_EQ (back->fader.getValue(), -30.0);
    EXPECT_EQ (mixer->undoPosition, 1);
    EXPECT_TRUE (mixer->canRedo());
}

//==============================================================================
/** The live mixer's comparison capture with one strip's settings changed by `change`. */
juce::var withSettingsOf (const juce::var& state, int strip, const std::function<void (juce::DynamicObject&)>& change)
{
    auto copy = state.clone();
    change (*copy["strips"][strip]["settings"].getDynamicObject());
    return copy;
}

/** Every strip's settings changed by `change`. */
juce::var withEverySettings (const juce::var& state, const std::function<void (juce::DynamicObject&)>& change)
{
    auto copy = state.clone();
    for (auto& entry : *copy["strips"].getArray())
        change (*entry["settings"].getDynamicObject());
    return copy;
}

TEST_F (MixerSceneHostTest, AStripThatStaysAsItIsGivesTheSameEntryToEachCapture)
{
    const auto first = captureMixerState (*mixer, false);
    const auto second = captureMixerState (*mixer, false);
    ASSERT_EQ (first["strips"].size(), mixer->strips.size());

    for (int i = 0; i < mixer->strips.size(); ++i)
        EXPECT_EQ (first["strips"][i].getDynamicObject(), second["strips"][i].getDynamicObject()) << i;

    // A changed strip gives a new entry; the others keep theirs. Changed back, its entry
    // is a new one again, equal to the first.
    auto* strip = mixer->strips[1];
    const double level = strip->fader.getValue();
    strip->fader.setValue (-17.0, juce::dontSendNotification);
    const auto changed = captureMixerState (*mixer, false);
    EXPECT_NE (changed["strips"][1].getDynamicObject(), first["strips"][1].getDynamicObject());
    EXPECT_EQ ((double) changed["strips"][1]["settings"]["fader"], -17.0);
    EXPECT_EQ (changed["strips"][0].getDynamicObject(), first["strips"][0].getDynamicObject());
    EXPECT_DOUBLE_EQ ((double) first["strips"][1]["settings"]["fader"], level);   // the first capture stays

    strip->fader.setValue (level, juce::dontSendNotification);
    const auto back = captureMixerState (*mixer, false);
    EXPECT_NE (back["strips"][1].getDynamicObject(), changed["strips"][1].getDynamicObject());
    EXPECT_EQ (sceneStateText (back), sceneStateText (first));
    EXPECT_TRUE (sameSceneStateText (back, first));

    // The full form holds plug-in states inline, never the entries kept for undo.
    const auto full = captureMixerState (*mixer, true);
    EXPECT_NE (full["strips"][0].getDynamicObject(), back["strips"][0].getDynamicObject());
}

TEST_F (MixerSceneHostTest, AChangeMadeAndUndoneBetweenChecksIsNoStep)
{
    clock.advanceMillis (13000);
    auto* strip = mixer->strips[0];
    const double level = strip->fader.getValue();

    // Undone before the next check: nothing was seen.
    strip->fader.setValue (-25.0, juce::dontSendNotification);
    strip->fader.setValue (level, juce::dontSendNotification);
    checkOver (10);
    EXPECT_EQ (mixer->undoHistory.size(), 1u);
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_FALSE (mixer->lastCheckDiffered);

    // Seen by a check, then undone before it settled: still no step. (Nobody pressed the
    // mouse, so the checks are 3 s apart while nothing is pending.)
    strip->fader.setValue (-25.0, juce::dontSendNotification);
    clock.advanceMillis (3000);
    mixer->autoSnapshotTick();
    EXPECT_TRUE (mixer->lastCheckDiffered);
    EXPECT_TRUE (mixer->canUndo());
    strip->fader.setValue (level, juce::dontSendNotification);
    checkOver (10);
    EXPECT_EQ (mixer->undoHistory.size(), 1u);
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_FALSE (mixer->canUndo());
    EXPECT_FALSE (mixer->undoButton.isEnabled());
}

TEST_F (MixerSceneHostTest, AStateThatLeavesTheRoutingKeepsTheListsAndOneThatChangesItRebuildsThem)
{
    using Type = ChannelStrip::ChannelType;
    auto& queue = ListRebuildQueue::instance();
    const auto drain = [&queue] { while (queue.size() > 0) queue.runTick(); };
    const auto queued = [this]
    {
        int n = 0;
        for (auto* s : mixer->strips)
            n += s->listRebuildQueued ? 1 : 0;
        return n;
    };

    drain();
    auto* audio1 = find (Type::audio, 1);
    auto* audio2 = find (Type::audio, 2);
    const int inputItems = audio1->inputBox.getNumItems();
    const int sendItems = audio1->sendBoxes[0].getNumItems();
    ASSERT_GT (inputItems, 2);   // a full list, not the chosen entry alone
    const auto live = captureMixerState (*mixer, false);

    // Every strip's level and pan change, no routing: the lists stay whole and unqueued.
    applyMixerState (*mixer, withEverySettings (live, [] (juce::DynamicObject& s)
                                                 { s.setProperty ("fader", -9.0); s.setProperty ("panValue", 20.0); }));
    EXPECT_DOUBLE_EQ (audio2->fader.getValue(), -9.0);
    EXPECT_EQ (queued(), 0);
    EXPECT_EQ (audio1->inputBox.getNumItems(), inputItems);
    EXPECT_EQ (audio1->sendBoxes[0].getNumItems(), sendItems);
    EXPECT_EQ (routingBatchDepth(), 0);
    EXPECT_FALSE (keepingUnchangedLists());

    // One strip's extra output changes (the routing signature does not see it): that strip
    // and every other strip the apply touched are rebuilt, as before.
    const auto second = captureMixerState (*mixer, false);
    auto moved = withEverySettings (second, [] (juce::DynamicObject& s) { s.setProperty ("fader", -3.0); });
    moved = withSettingsOf (moved, 1, [] (juce::DynamicObject& s)
                            { s.setProperty ("outputExtra", juce::Array<juce::var> { destinationIdForOutputPair (1), 0, 0, 0, 0, 0, 0 }); });
    applyMixerState (*mixer, moved);
    EXPECT_EQ (audio2->outputExtra[0], destinationIdForOutputPair (1));
    EXPECT_EQ (queued(), mixer->strips.size());
    drain();
    EXPECT_EQ (audio1->inputBox.getNumItems(), inputItems);

    // A state that adds an Aux strip and changes no one's routing: every input list that
    // offers Aux strips is rebuilt and offers it.
    auto withAux = captureMixerState (*mixer, false);
    auto aux = withAux["strips"][mixer->strips.size() - 2].clone();   // Aux 4, before Master 1
    ASSERT_EQ ((int) aux["type"], (int) Type::aux);
    aux.getDynamicObject()->setProperty ("index", 7);
    aux.getDynamicObject()->setProperty ("name", "Aux Seven");
    withAux["strips"].getArray()->insert (mixer->strips.size() - 1, aux);
    applyMixerState (*mixer, withAux);
    ASSERT_NE (find (Type::aux, 7), nullptr);
    EXPECT_GT (queued(), 0);
    drain();

    bool offered = false;
    for (int i = 0; i < audio1->inputBox.getNumItems(); ++i)
        offered = offered || audio1->inputBox.getItemText (i) == "Aux Seven";
    EXPECT_TRUE (offered);
}

//==============================================================================
/** One routing field a recalled state changes: the id the strip's engine channel must
    take, and what its box must show (the id, or for an extra output the box's count). */
struct RecalledRouting
{
    const char* what;
    std::function<void (juce::DynamicObject&)> change;
    std::function<int (ChannelStrip&)> routed;
    std::function<int (ChannelStrip&)> shown;
    std::function<juce::ComboBox* (ChannelStrip&)> box;   ///< the box whose list offers it, or null
    int routedId, shownValue;
};

TEST_F (MixerSceneHostTest, ARecalledStateThatChangesOneRouteRoutesItAndShowsItAndUndoTakesItBack)
{
    using Type = ChannelStrip::ChannelType;
    auto& queue = ListRebuildQueue::instance();
    const auto drain = [&queue] { while (queue.size() > 0) queue.runTick(); };

    const int send = sendIdForBus (3), input = sourceIdForInputPair (3), output = destinationIdForOutputPair (2),
              extra = destinationIdForOutputPair (3);
    const std::vector<RecalledRouting> rows {
        { "send", [send] (juce::DynamicObject& s) { s.setProperty ("sendId", juce::Array<juce::var> { send, 1, 1, 1 }); },
          [] (ChannelStrip& s) { return (int) s.engineChannel.sendIds[0].load(); },
          [] (ChannelStrip& s) { return s.sendBoxes[0].getSelectedId(); },
          [] (ChannelStrip& s) { return &s.sendBoxes[0]; }, send, send },
        { "input", [input] (juce::DynamicObject& s) { s.setProperty ("inputId", input); },
          [] (ChannelStrip& s) { return (int) s.engineChannel.inputId.load(); },
          [] (ChannelStrip& s) { return s.inputBox.getSelectedId(); },
          [] (ChannelStrip& s) { return &s.inputBox; }, input, input },
        { "output", [output] (juce::DynamicObject& s) { s.setProperty ("outputId", output); },
          [] (ChannelStrip& s) { return (int) s.engineChannel.outputId.load(); },
          [] (ChannelStrip& s) { return s.outputBox.getSelectedId(); },
          [] (ChannelStrip& s) { return &s.outputBox; }, output, output },
        { "extra output",
          [extra] (juce::DynamicObject& s) { s.setProperty ("outputExtra", juce::Array<juce::var> { extra, 0, 0, 0, 0, 0, 0 }); },
          [] (ChannelStrip& s) { return (int) s.engineChannel.extraOutputs[0].load(); },
          [] (ChannelStrip& s) { return (int) s.outputBox.getProperties().getWithDefault ("extraCount", 0); },
          [] (ChannelStrip&) { return (juce::ComboBox*) nullptr; }, extra, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        drain();
        auto* strip = find (Type::audio, 2);
        ASSERT_NE (strip, nullptr);
        strip->pushToEngine();
        const int routedBefore = row.routed (*strip), shownBefore = row.shown (*strip);
        ASSERT_NE (routedBefore, row.routedId);

        // The recalled scene is the live mixer with this one change on Audio 2.
        const auto live = captureMixerState (*mixer, false);
        mixer->scenes.push_back ({ row.what, withSettingsOf (live, mixer->strips.indexOf (strip), row.change) });
        mixer->recallScene ((int) mixer->scenes.size() - 1);

        // Routed and shown at once, and still once the lists were rebuilt.
        for (const bool rebuilt : { false, true })
        {
            SCOPED_TRACE (rebuilt ? "after the rebuilds" : "at once");
            if (rebuilt)
                drain();

            strip->pushToEngine();
            EXPECT_EQ (row.routed (*strip), row.routedId);
            EXPECT_EQ (row.shown (*strip), row.shownValue);
        }

        if (auto* box = row.box (*strip))
        {
            EXPECT_TRUE (box->getText().isNotEmpty());
            EXPECT_GT (box->getNumItems(), 2);   // the full list, with the new choice in it
        }

        // Undo puts the route back as it was, shown too.
        mixer->undo();
        drain();
        strip->pushToEngine();
        EXPECT_EQ (row.routed (*strip), routedBefore);
        EXPECT_EQ (row.shown (*strip), shownBefore);
    }
}

} // namespace
