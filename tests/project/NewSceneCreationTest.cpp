/*
 * Checks how a request for a new scene is carried out on a document and its mixer. The fixture
 * hands createSceneFromRequest a set of step callbacks that note their calls or change the fake
 * host, so a test can check the order of steps as well as the resulting scenes, strips, tempo and
 * undo history. The port names and their change hook are reached through free functions and
 * outlive a single test, so they are reset around each one.
 */
#include "FakeMixerHost.h"
#include "ManualClock.h"

#include "engine/PortNames.h"
#include "project/MixerDocument.h"
#include "project/NewSceneRequest.h"
#include "project/SceneState.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;
using ondrel::test::ManualClock;

/** A document of three scenes over a fake mixer of Audio 1 and Master 1, the middle scene
    active, with the creation's steps recorded. */
struct Creation : ::testing::Test
{
    FakeMixerHost host;
    ManualClock clock;
    MixerDocument document { host, clock };
    NewSceneSteps steps;
    juce::StringArray calls;
    int fades = 0, fadesEnded = 0;
    std::vector<int> masterOutputs;

    void SetUp() override
    {
        host.addStrip (0, 1, -3.0);
        host.addStrip (4, 1);
        for (const char* name : { "A", "B", "C" })
            document.scenes.push_back ({ name, captureMixerState (host, true) });
        // A plain string replaces the captured state of A, so a copy taken from storage can be
        // told apart from one captured from the live mixer.
        document.scenes[0].state = juce::var ("stored A");
        document.activeSceneIndex = 1;
        // Called after the scenes are in place, so the undo history starts from this document and
        // not from the building of it.
        document.resetUndoHistory();

        // Each fade gets its own number, which endFade must hand back; "fade in 1" therefore shows
        // that the first fade was the one ended.
        steps.beginFade = [this] { calls.add ("fade out"); return ++fades; };
        steps.endFade = [this] (int g) { calls.add ("fade in " + juce::String (g)); ++fadesEnded; };
        // Rebuilds the host without adding to calls, so the expected call lists below show only
        // the fades, the template and the hardware request.
        steps.makeMasterOnly = [this]
        {
            host.deleteAllStripsNow();
            host.addStrip (4, 1);
        };
        steps.applyTemplate = [this] (const juce::String& name) { calls.add ("template " + name); };
        steps.applyHardwareRequest = [this] (const NewSceneRequest& r) { calls.add ("hardware " + r.hardware); };
        steps.setFirstMasterOutput = [this] (int id) { masterOutputs.push_back (id); };
        userPortNames().clear();
    }

    void TearDown() override
    {
        userPortNames().clear();
        // A test may install a hook that refers to its own local variables, so it must not stay
        // behind once the test has ended.
        portNamesChangedHook() = nullptr;
    }

    void create (const NewSceneRequest& r) { createSceneFromRequest (document, host, steps, r); }

    juce::StringArray sceneNames() const
    {
        juce::StringArray names;
        for (const auto& s : document.scenes)
            names.add (s.name);
        return names;
    }

    // Joins the strip types in order, so an audio strip followed by a master reads "04". The state
    // must hold a strips array, which the marker string of scene A does not.
    juce::String typesOf (const juce::var& state) const
    {
        juce::String types;
        for (const auto& e : *state["strips"].getArray())
            types << (int) e["type"];
        return types;
    }
};

TEST_F (Creation, EmptySceneIsOneMasterAndEveryKindFadesOnce)
{
    NewSceneRequest r;
    r.sceneName = "New";
    create (r);
    ASSERT_EQ (host.strips.size(), 1u);
    EXPECT_EQ (host.strips[0]->type, 4);
    // The new scene goes right after the active one: B is index 1, so New takes index 2 and C
    // moves to 3.
    EXPECT_EQ (sceneNames(), juce::StringArray ({ "A", "B", "New", "C" }));
    EXPECT_EQ (document.activeSceneIndex, 2);
    EXPECT_EQ (typesOf (document.scenes[2].state), "4");
    EXPECT_TRUE (document.documentDirty);
    EXPECT_EQ (host.titles, 1);
    // The hardware step runs between the two fades, so a device change happens while the sound is
    // faded out. It is called even when the request names no hardware, hence the empty text.
    EXPECT_EQ (calls, juce::StringArray ({ "fade out", "hardware ", "fade in 1" }));

    for (int kind : { 1, 2 })
    {
        r.startKind = kind;
        create (r);
    }
    // The kind is still 2 here. With the first empty scene and the two kinds of the loop this
    // makes four creations, and each must end the fade it began.
    r.templateName = "Missing";
    create (r);
    EXPECT_EQ (fades, 4);
    EXPECT_EQ (fadesEnded, 4);
}

TEST_F (Creation, CopyHoldsTheLiveMixerWithUnstoredEdits)
{
    // Changes the live mixer only. Scene B's stored state keeps -3.0, so a copy holding -12.0 can
    // only come from the live mixer.
    host.strips[0]->fader = -12.0;
    NewSceneRequest r;
    r.startKind = 1;
    r.sourceScene = 1;
    r.sceneName = "Copy";
    // A master output and a tempo are requested on purpose: a copy has to ignore both, which the
    // empty list and the unchanged 120 below confirm.
    r.masterOutput = 12;
    r.tempo = 60.0;
    create (r);

    EXPECT_EQ (sceneNames(), juce::StringArray ({ "A", "B", "Copy", "C" }));
    EXPECT_EQ (document.activeSceneIndex, 2);
    EXPECT_EQ (host.strips.size(), 2u);
    EXPECT_EQ ((double) document.scenes[2].state["strips"][0]["fader"], -12.0);
    EXPECT_EQ ((double) document.scenes[1].state["strips"][0]["fader"], -3.0) << "the old scene keeps its stored state";
    EXPECT_TRUE (masterOutputs.empty());
    EXPECT_DOUBLE_EQ (host.tempo, 120.0);
    EXPECT_EQ (calls, juce::StringArray ({ "fade out", "fade in 1" }));
    EXPECT_EQ (document.undoHistory.size(), 3u) << "the edit became a step before the copy, then the copy one";

    // Another scene's stored state is copied as it is stored.
    r.sourceScene = 0;
    r.atEnd = true;
    create (r);
    EXPECT_EQ (document.scenes.back().state, juce::var ("stored A"));
    EXPECT_EQ (document.activeSceneIndex, 4);
}

TEST_F (Creation, StartsFromTemplatesAndTheBuiltInMixer)
{
    NewSceneRequest r;
    r.startKind = 2;
    // With neither a built-in start nor a template name, the creation falls back to the default
    // channels.
    r.builtInStart = -1;
    create (r);
    EXPECT_EQ (host.strips.size(), 10u) << "the default channel set";

    r.templateName = "Podcast";
    create (r);
    EXPECT_TRUE (calls.contains ("template Podcast"));
}

TEST_F (Creation, PortNamesAreTrimmedCutAndErasedWithTheHookCalledOnce)
{
    int hookCalls = 0;
    portNamesChangedHook() = [&hookCalls] { ++hookCalls; };
    // The three entries cover the three outcomes: im:1 has a blank name in the request and is
    // erased, im:3 lies past the end of the two-entry list and is kept, and op:2 is erased by the
    // empty second pair name.
    userPortNames()["im:1"] = "Old mic";
    userPortNames()["im:3"] = "Kept";
    userPortNames()["op:2"] = "Gone";

    NewSceneRequest r;
    r.inputNames = { "   ", "  " + juce::String::repeatedString ("n", 30) };
    r.outputPairNames = { "Stream", "" };
    create (r);

    const PortNameMap expected { { "im:2", juce::String::repeatedString ("n", 24) }, { "im:3", "Kept" }, { "op:1", "Stream" } };
    EXPECT_EQ (userPortNames(), expected);
    EXPECT_EQ (hookCalls, 1);
    // The hook has to be in place still after the creation, although it ran only once for several
    // changed names.
    EXPECT_TRUE (portNamesChangedHook() != nullptr);

    NewSceneRequest none;
    create (none);
    EXPECT_EQ (hookCalls, 1) << "no lists, no hook call";
}

TEST_F (Creation, MasterOutputTempoAndPosition)
{
    NewSceneRequest r;
    // Tempos are held within 30 to 300, so 500 becomes 300 and the 10 used further down becomes
    // 30. The first request leaves the master output at 0, which means the output step is not
    // called.
    r.tempo = 500.0;
    create (r);
    EXPECT_TRUE (masterOutputs.empty());
    EXPECT_DOUBLE_EQ (host.tempo, 300.0);
    EXPECT_EQ (host.tempoSource, 0);

    document.activeSceneIndex = (int) document.scenes.size() - 1;
    r.masterOutput = 12;
    r.tempo = 10.0;
    create (r);
    EXPECT_EQ (masterOutputs, std::vector<int> ({ 12 }));
    EXPECT_DOUBLE_EQ (host.tempo, 30.0);
    EXPECT_EQ (document.activeSceneIndex, (int) document.scenes.size() - 1) << "after the last scene is the end";
}

TEST_F (Creation, WithoutSwitchingTheLiveMixerStaysAndPadsStillReset)
{
    host.pads = juce::var ("kit");
    // Turns the pad change into an undo step of its own first, so the count taken next is not
    // disturbed by it and any growth would come from the creation.
    document.commitIfChanged();
    const auto steps = document.undoHistory.size();

    NewSceneRequest r;
    r.switchTo = false;
    r.keepPads = false;
    r.sceneName = "Later";
    create (r);

    EXPECT_EQ (document.activeSceneIndex, 1);
    EXPECT_EQ (sceneNames()[2], "Later");
    EXPECT_EQ (typesOf (document.scenes[2].state), "4");
    // The stored scene holds just a master while the host still has both strips and the fader at
    // -3.0, so the live mixer has to come out of the creation as it went in.
    ASSERT_EQ (host.strips.size(), 2u);
    EXPECT_EQ ((double) host.strips[0]->fader, -3.0);
    EXPECT_EQ (document.undoHistory.size(), steps);
    EXPECT_TRUE (host.pads.isVoid()) << "pads belong to the project";
    // Fading out, the hardware request and fading in also take place when the new scene is not
    // switched to.
    EXPECT_EQ (calls.size(), 3);
}

} // namespace
