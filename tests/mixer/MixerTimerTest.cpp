/*
 * Checks the work the mixer does in its interface timer and what its destructor finishes when no
 * further tick comes. The tests build a mixer with the device closed and the timer stopped, set
 * engine or process-wide state directly and call timerCallback() themselves. Time comes from the
 * manual clock and the tick number from tickCount, and the two move separately: advancing the
 * clock runs no tick. Periodic work goes by tickCount as it stood before the callback raised it.
 */
#include "MixerTestRig.h"

#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "mixer/learn/LearnedMaps.h"
#include "plugins/HostedPluginEffect.h"

#include "FakePluginInstance.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

class MixerTimerTest : public MixerTest
{
protected:
    std::unique_ptr<MainComponent> makeTimedMixer()
    {
        return makeStoppedMixer (clock);
    }

    /** Runs ticks until the counter reaches `n` (each tick sees the counter before its increment). */
    static void tickTo (MainComponent& mixer, int n)
    {
        // Ends with tick n still to come: from 20, tickTo (35) handles ticks 20 to 34 and the next
        // callback handles 35. A counter already at n or above runs nothing.
        while (mixer.tickCount < n)
            mixer.timerCallback();
    }

    static juce::uint32 activityColour (MainComponent& mixer)
    {
        return mixer.midiActivityLabel.findColour (juce::Label::textColourId).getARGB();
    }

    // Mixers hold this clock's address; they live in the test bodies and so end before the fixture
    // does.
    test::ManualClock clock;
};

//==============================================================================
TEST_F (MixerTimerTest, FarStripsArePushedOnEvenTicksOnlyNearAndSelectedOnesOnEveryTick)
{
    auto mixer = makeTimedMixer();
    mixer->setSize (600, 800);

    // Master 1 (x 900) lies 300 px right of the view, Aux 4 (x 800) 200 px.
    auto* far = mixer->strips[9];
    auto* near = mixer->strips[8];
    const auto view = mixer->viewport.getViewArea();
    // Puts the view's right edge 300 px left of far whatever the view's width: 900 - 300 = 600,
    // which leaves near, at 800, 200 px away. The asserts catch a clamped position.
    mixer->viewport.setViewPosition (far->getX() - 300 - view.getWidth(), 0);
    ASSERT_EQ (far->getX() - mixer->viewport.getViewArea().getRight(), 300);
    ASSERT_EQ (near->getX() - mixer->viewport.getViewArea().getRight(), 200);

    // Clears the active flags, then runs one tick under a chosen number. A push sets the flag
    // again, so true means that this very tick reached the strip.
    const auto pushedAt = [&] (int tick)
    {
        for (auto* strip : mixer->strips)
            strip->engineChannel.active.store (false);
        mixer->tickCount = tick;
        mixer->timerCallback();
        return std::make_pair (far->engineChannel.active.load(), near->engineChannel.active.load());
    };

    // Even tick 4 reaches both strips, odd ticks 5 and 7 only the one 200 px away. Tick 9 is odd
    // too, so there the selection alone accounts for the push to far.
    EXPECT_EQ (pushedAt (4), std::make_pair (true, true));
    EXPECT_EQ (pushedAt (5), std::make_pair (false, true));
    EXPECT_EQ (pushedAt (7), std::make_pair (false, true));

    far->setSelected (true);
    EXPECT_EQ (pushedAt (9), std::make_pair (true, true));
}

TEST_F (MixerTimerTest, PadEditsWaitForTheThirtyTickPhaseAndGoIntoOneSave)
{
    auto mixer = makeTimedMixer();
    const auto storedPads = [] { return storedSettings()->getValue ("samplePads"); };

    // Tick 5, one period of 30 before 35, has just gone by, so this edit waits almost a whole
    // period and is joined by the one made at 20.
    tickTo (*mixer, 6);
    mixer->engine.samplePads.setPadGain (0, -6.0f);
    tickTo (*mixer, 20);
    mixer->engine.samplePads.setPadGain (1, -3.0f);

    tickTo (*mixer, 35);
    EXPECT_TRUE (storedPads().isEmpty());
    EXPECT_TRUE (mixer->padBankDirty);

    mixer->timerCallback();   // n = 35
    EXPECT_FALSE (mixer->padBankDirty);

    const auto saved = juce::JSON::parse (storedPads());
    ASSERT_TRUE (saved.isObject());
    EXPECT_FLOAT_EQ ((float) saved["pads"][0]["gain"], -6.0f);
    EXPECT_FLOAT_EQ ((float) saved["pads"][1]["gain"], -3.0f);
    EXPECT_FALSE (storedPads().containsChar ('\n'));
}

TEST_F (MixerTimerTest, TheActivityLightIsGreenFor150MsAfterAMessageAndGreyBeforeAny)
{
    auto mixer = makeTimedMixer();
    clock.setMillis (10000.0);

    mixer->timerCallback();
    EXPECT_EQ (activityColour (*mixer), 0xff909098u);

    mixer->midiRouter.deliver ("port", juce::MidiMessage::controllerEvent (1, 7, 64));
    // The message came at 10000. At 10149 it is 149 ms old and the light is green; at 10150 it is
    // 150 ms old and the light is grey, so the limit itself is outside.
    clock.advanceMillis (149.0);
    mixer->timerCallback();
    EXPECT_EQ (activityColour (*mixer), 0xff40c040u);

    clock.advanceMillis (1.0);
    mixer->timerCallback();
    EXPECT_EQ (activityColour (*mixer), 0xff909098u);
}

TEST_F (MixerTimerTest, TheSyncIndicatorFollowsTheExternalClock)
{
    auto mixer = makeTimedMixer();
    auto& external = mixer->engine.externalClock;
    clock.setMillis (5000.0);

    const auto stateNow = [&]
    {
        mixer->timerCallback();
        return mixer->syncIndicator.state;
    };
    const auto send = [&] (std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        external.handleMessage (juce::MidiMessage (data.data(), (int) data.size()), clock.millisecondCounterHiRes());
    };

    EXPECT_EQ (stateNow(), 0);

    // The steps show the states: 0 without a clock port, 1 with a port but nothing arriving, 2 for
    // clock messages while stopped, 3 when running.
    mixer->setClockPort ("port", false);
    EXPECT_EQ (stateNow(), 1);

    send ({ 0xf8 });   // clock while stopped
    EXPECT_EQ (stateNow(), 2);

    send ({ 0xfa });   // start
    send ({ 0xf8 });
    EXPECT_EQ (stateNow(), 3);

    // Silence counts for more than the earlier start: after 600 ms the state drops from 3 to 1,
    // not to 2.
    clock.advanceMillis (600.0);   // the clock went quiet
    EXPECT_EQ (stateNow(), 1);

    // The mtc: prefix asks for time code from the port. 0xf1 is a MIDI quarter-frame message, and
    // a single one is enough for state 3.
    mixer->setClockPort ("mtc:port", false);
    send ({ 0xf1, 0x00 });
    EXPECT_EQ (stateNow(), 3);
    EXPECT_TRUE (mixer->syncIndicator.timeCode);
}

TEST_F (MixerTimerTest, TheTempoFieldFollowsChangesOfAtLeastFiveHundredthsAndSourceSwitches)
{
    auto mixer = makeTimedMixer();
    const auto shownAfter = [&] (float tempo, int source)
    {
        beatClock::globalTempo().store (tempo);
        beatClock::tempoSource().store (source);
        mixer->timerCallback();
        return mixer->bpmLabel.getText();
    };

    EXPECT_EQ (shownAfter (120.04f, 0), "120.0 BPM");
    // Only 0.01 above the previous tick's tempo, yet the text changes: what counts is the distance
    // from the 120.0 on show, which is now 0.05.
    EXPECT_EQ (shownAfter (120.05f, 0), "120.1 BPM");
    EXPECT_EQ (mixer->bpmLabel.getTooltip(), "Mixer tempo (BPM). Double-click to type a value, or use Tap.");
    // The tempo is unchanged, so the new source alone must update the field. The text stays equal;
    // shownTempoAutomatic tells the difference.
    EXPECT_EQ (shownAfter (120.05f, 1), "120.1 BPM");
    EXPECT_TRUE (mixer->shownTempoAutomatic);
    EXPECT_EQ (shownAfter (120.05f, 0), "120.1 BPM");
    EXPECT_FALSE (mixer->shownTempoAutomatic);
}

TEST_F (MixerTimerTest, TheGlitchLogIsWrittenOnlyForANewRecordOrEffectReset)
{
    auto mixer = makeTimedMixer();
    auto& engine = mixer->engine;

    // Handles ticks 0 to 14. The log is looked at on ticks 14, 29, 44 and so on, and at 14 there
    // is nothing to write.
    tickTo (*mixer, 15);
    EXPECT_EQ (mixer->glitchLogWrites, 0);

    BlockRecord record;
    record.kind = 1;
    engine.pushBlockRecord (record);
    engine.overrunCount.store (1);
    tickTo (*mixer, 29);
    EXPECT_EQ (mixer->glitchLogWrites, 0);   // only on the fifteenth tick
    mixer->timerCallback();
    EXPECT_EQ (mixer->glitchLogWrites, 1);
    EXPECT_EQ (mixer->cpuMeter.xr, 1);

    // Clearing the counters is no new event: ticks 44 and 59 pass in the next stretch without a
    // write. The raised reset count after it is picked up on tick 74.
    mixer->resetCpuCounters();
    tickTo (*mixer, 60);
    EXPECT_EQ (mixer->glitchLogWrites, 1);
    EXPECT_EQ (mixer->cpuMeter.xr, 0);

    engine.nonFiniteResetCount.fetch_add (1);
    tickTo (*mixer, 75);
    EXPECT_EQ (mixer->glitchLogWrites, 2);
}

//==============================================================================
TEST_F (MixerTimerTest, TheWantedApplicationsAreTheApplicationInputsAndExtraEntries)
{
    auto mixer = makeTimedMixer();
    auto& first = *mixer->strips[0];
    auto& second = *mixer->strips[1];

    first.setInputId (sourceIdForApplication (0x123));
    // Only 0x456 and 0x789 count as applications here; -1, 0, the pads and the player are left
    // out. The second strip's input is 0x456 too, and the set holds it once.
    first.extraAppHashes = { 0x456, -1, EngineChannel::extraSourcePads, EngineChannel::extraSourcePlayer, 0, -1, 0x789 };
    second.setInputId (sourceIdForApplication (0x456));
    second.extraAppHashes.fill (-1);

    EXPECT_EQ (mixer->wantedApplicationIds(), (std::set<AppHash> { 0x123, 0x456, 0x789 }));

    // The sync itself reports no change while no application is listed.
    mixer->syncAppInputs();
    EXPECT_FALSE (storedSettings()->containsKey ("appInputs"));
}

TEST_F (MixerTimerTest, TheMidiRoutesAreThePadsLearnAndOnlyWithExternalSyncTheClock)
{
    auto mixer = makeTimedMixer();
    auto& pads = mixer->engine.samplePads;

    pads.midiPort = {};
    pads.midiChannel = 3;
    auto routes = mixer->buildMidiRoutes();
    ASSERT_EQ (routes.size(), 2u);
    EXPECT_EQ (routes[0].device, "*");
    EXPECT_EQ (routes[0].channel, 3);
    EXPECT_TRUE ((bool) routes[0].callback);
    EXPECT_EQ (routes[1].device, "*");
    EXPECT_EQ (routes[1].channel, 0);
    EXPECT_TRUE ((bool) routes[1].callback);

    pads.midiPort = "pad port";
    mixer->setClockPort ("mtc:clock port", false);
    // The list is built anew, so it is fetched again after the changes. The clock route comes
    // last, and its device name has lost the mtc: prefix.
    routes = mixer->buildMidiRoutes();
    ASSERT_EQ (routes.size(), 3u);
    EXPECT_EQ (routes[0].device, "pad port");
    EXPECT_EQ (routes[2].device, "clock port");
    EXPECT_EQ (routes[2].channel, 0);

    // The clock route hands its messages to the clock with the interface clock's time.
    clock.setMillis (2000.0);
    routes[2].callback (juce::MidiMessage (0xf1, 0x00));
    EXPECT_DOUBLE_EQ (mixer->engine.externalClock.lastMessageTime.load(), 2000.0);
}

//==============================================================================
TEST_F (MixerTimerTest, AnEditInAPlugInsOwnWindowIsTheUsersInputFromTheNextTick)
{
    // A plug-in's own window is not one of the program's: only its edit says the user's
    // hand was on the program (and so that a change is theirs, not one settling by itself).
    auto mixer = makeTimedMixer();
    auto fake = test::FakePluginInstance::stereoEffect();
    // Ownership passes to fake and from there into hosted, so this pointer is good only while
    // hosted lives.
    auto* knob = new juce::AudioParameterFloat (juce::ParameterID { "knob", 1 }, "Knob", 0.0f, 1.0f, 0.5f);
    fake->addHostedParameter (std::unique_ptr<juce::AudioParameterFloat> (knob));
    HostedPluginEffect hosted (std::move (fake), EffectTypeId::firstPlugin, false);
    ASSERT_TRUE (hosted.layoutOk());

    clock.advanceMillis (5000.0);
    mixer->timerCallback();
    // The baseline. The tick 2 s later must leave it alone, which shows that a tick by itself is
    // not taken for input.
    const auto before = mixer->lastUserInputMillis();
    clock.advanceMillis (2000.0);
    mixer->timerCallback();
    ASSERT_EQ (mixer->lastUserInputMillis(), before) << "input without an edit";

    // The knob turned in the plug-in's window, as its editor tells the host.
    clock.advanceMillis (1000.0);
    knob->beginChangeGesture();
    knob->setValueNotifyingHost (0.75f);
    knob->endChangeGesture();
    ASSERT_GT (hosted.editCount(), 0);
    mixer->timerCallback();
    EXPECT_EQ (mixer->lastUserInputMillis(), clock.currentTimeMillis());

    // Counted once: a later tick without an edit leaves it.
    const auto noted = mixer->lastUserInputMillis();
    clock.advanceMillis (1000.0);
    mixer->timerCallback();
    EXPECT_EQ (mixer->lastUserInputMillis(), noted);
}

//==============================================================================
TEST_F (MixerTimerTest, TeardownWritesThePadBankAndLearnedMapsThatWaitedToBeSaved)
{
    auto mixer = makeTimedMixer();
    // No tick follows these changes, so only the destructor can write them.
    mixer->engine.samplePads.setPadGain (2, -12.0f);
    learnedMidiSlots()["0:1/fader"] = 7;
    learnedKeys()["app/scene2"] = "X";
    learnMapsDirty() = true;
    // Must happen in the test body, because the reset in TearDown clears the learned maps.
    mixer.reset();

    auto stored = storedSettings();
    EXPECT_FLOAT_EQ ((float) juce::JSON::parse (stored->getValue ("samplePads"))["pads"][2]["gain"], -12.0f);
    EXPECT_EQ ((int) juce::JSON::parse (stored->getValue ("faderCcMap"))["0:1/fader"], 7);
    EXPECT_EQ (juce::JSON::parse (stored->getValue ("faderKeyMap"))["app/scene2"].toString(), "X");
    EXPECT_FALSE (learnMapsDirty().load());
}

TEST_F (MixerTimerTest, TeardownDestroysTheStripsWhileTheEngineRunsThemAndEmptiesEveryStripReference)
{
    // Notes whether the engine is still the current one as each strip dies. engineWasCurrent never
    // returns to true, so one late strip fails the test. Declared before the mixer, since the
    // strips call it while being destroyed.
    struct Witness : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component&) override
        {
            ++deleted;
            engineWasCurrent = engineWasCurrent && AudioEngine::current() == engine;
        }
        AudioEngine* engine = nullptr;
        int deleted = 0;
        bool engineWasCurrent = true;
    } witness;

    auto mixer = makeTimedMixer();
    witness.engine = &mixer->engine;
    for (auto* strip : mixer->strips)
        strip->addComponentListener (&witness);

    // Leaves a drag under way, so that the destructor meets a mixer still referring to a strip.
    mixer->beginStripDrag (*mixer->strips[2]);
    mixer.reset();

    // The count matters as well: engineWasCurrent would stay true if no strip had reported at all.
    EXPECT_EQ (witness.deleted, 10);
    EXPECT_TRUE (witness.engineWasCurrent);
    EXPECT_EQ (AudioEngine::current(), nullptr);
}

} // namespace
