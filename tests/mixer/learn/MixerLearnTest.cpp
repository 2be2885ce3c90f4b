/*
 * Tests how learned MIDI slots and keys act on a whole mixer. MIDI events are recorded in the
 * shared table and take effect when pollMidiControls compares it with the counts and values of the
 * previous poll; keys enter through keyPressed. Strip controls end in the learned control
 * appliers, which the fixture replaces with recorders, while "app/" and "pads/" paths change the
 * mixer itself. Learn sessions, hooks and the table are process-wide, so setup and teardown have
 * to bring them to a known state.
 */
#include "MixerTestRig.h"

#include "engine/BeatClock.h"
#include "mixer/learn/FaderMidi.h"
#include "mixer/learn/LearnedControls.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"
#include "platform/ScreenReaderState.h"
#include "strip/StripServices.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** What reached the strips' appliers of learned controls. */
struct AppliedCall
{
    juce::String strip, control;
    int value = 0;
    bool press = false;
    // All four fields take part, so comparing whole vectors also checks the order and the number
    // of calls.
    bool operator== (const AppliedCall& o) const { return strip == o.strip && control == o.control && value == o.value && press == o.press; }
};

// GoogleTest finds this by argument type and prints readable calls in failures instead of raw
// bytes.
void PrintTo (const AppliedCall& c, std::ostream* os)
{
    *os << c.strip << " " << c.control << " " << c.value << (c.press ? " press" : "");
}

class MixerLearnTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);

        // The table is process-wide: start from what it holds now.
        midiControlState().readAll (mixer->lastMidiCounts, mixer->lastMidiValues);

        // The recorders report the control as handled but leave the strip alone, so the tests see
        // exactly what the mixer passed on.
        learnedControlAppliers().midi = [this] (ChannelStrip& s, const juce::String& control, int value, bool press)
        {
            midiCalls.push_back ({ s.idText(), control, value, press });
            return true;
        };
        // The step is stored in value: 1 for up, -1 for down and 0 for reset.
        learnedControlAppliers().keyStep = [this] (ChannelStrip& s, const juce::String& control, int step)
        {
            keyCalls.push_back ({ s.idText(), control, step, false });
            return true;
        };

        // Brings the list to five scenes, indexes 0 to 4, that share one state; recalling them
        // differs in the active index.
        for (const char* name : { "B", "C", "D", "E" })
            mixer->scenes.push_back ({ name, mixer->scenes[0].state });
    }

    // The mixer goes first, because its destruction can still cancel a pending learn and announce
    // it. The appliers and the sink capture this fixture and would dangle if they stayed set after
    // it.
    void TearDown() override
    {
        mixer.reset();
        learnedControlAppliers() = {};
        FaderMidi::learnSession().reset();
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
        MixerTest::TearDown();
    }

    // Recording alone moves nothing; the mixer acts at the next poll().
    void cc (int number, int value) { recordLearnMidi (juce::MidiMessage::controllerEvent (1, number, value)); }
    void poll() { mixer->pollMidiControls(); }

    // Tests call this late, so that spoken holds just the announcements that follow.
    void listen()
    {
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { spoken.add (text); });
    }

    test::ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
    std::vector<AppliedCall> midiCalls, keyCalls;
    juce::StringArray spoken;
};

//==============================================================================
TEST_F (MixerLearnTest, AButtonFiresOnceForEachRiseThroughTheMiddle)
{
    learnedMidiSlots()["app/sceneNext"] = 64;

    cc (64, 0);
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    cc (64, 127);
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    // From 127 to 100 the value stays above the middle, so nothing fires. It has to fall, here to
    // 20, before 90 counts as a new rise.
    cc (64, 100);
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    cc (64, 20);
    poll();
    cc (64, 90);
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 2);

    // Several events between two polls: one action with the latest value.
    cc (64, 0);
    poll();
    cc (64, 127);
    cc (64, 0);
    cc (64, 127);
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 3);
    // No event came in since the last poll, so the value still held at 127 must not fire again.
    poll();
    EXPECT_EQ (mixer->activeSceneIndex, 3);
}

TEST_F (MixerLearnTest, ContinuousStripControlsFollowEveryChangeAndPathsShareASlot)
{
    learnedMidiSlots()["0:1/fader"] = 7;
    learnedMidiSlots()["0:2/pan"] = 7;
    learnedMidiSlots()["0:9/fader"] = 7;   // no such strip

    // The 10 is overwritten before the poll and never reaches a strip; the second poll finds no
    // new event and adds no call.
    cc (7, 10);
    cc (7, 30);
    poll();
    poll();
    cc (7, 31);
    poll();
    // Paths on one slot are served in map order, 0:1 before 0:2.
    EXPECT_EQ (midiCalls, (std::vector<AppliedCall> { { "0:1", "fader", 30, false }, { "0:2", "pan", 30, false },
                                                      { "0:1", "fader", 31, false }, { "0:2", "pan", 31, false } }));
}

TEST_F (MixerLearnTest, ANoteCompletesAPendingLearnAndMovesNothingAtTheNextPoll)
{
    // The slot to be learned is already in use. Learning adds 0:3/fader beside 0:1/fader and does
    // not take the old binding away.
    learnedMidiSlots()["0:1/fader"] = 188;
    learnedMidiSlots()["0:2/mute"] = 20;
    bool learning = false;
    // The callback gets true when the learn starts and false when it ends.
    FaderMidi::LearnTarget { "0:3/fader" }.startLearn ([&] (bool on) { learning = on; });

    poll();
    EXPECT_EQ (mixer->midiActivityLabel.getText(), "LRN");
    EXPECT_TRUE (learning);

    listen();
    cc (20, 127);   // would press 0:2/mute, but a learn is pending
    // Both events fall into the same poll. The learn takes slot 188 of the later one, not slot 20.
    recordLearnMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    poll();
    EXPECT_FALSE (learning);
    EXPECT_EQ (FaderMidi::learnSession(), nullptr);
    EXPECT_EQ (learnedMidiSlots()["0:3/fader"], 188);
    EXPECT_EQ (spoken, juce::StringArray ("Audio 3 fader: Note C3"));
    // The new binding is in the stored settings by the time the poll returns, with no separate
    // save.
    EXPECT_EQ (storedSettings()->getValue ("faderCcMap"), writeFaderCcMap());

    poll();
    EXPECT_EQ (mixer->midiActivityLabel.getText(), "CC");
    // Events that arrived during the learn count as seen. Neither the note's 100 nor the 127 on
    // slot 20 may be applied once the learn is over, or finishing a learn would make faders jump.
    EXPECT_TRUE (midiCalls.empty());

    // The release writes 0 into slot 188, and now the old and the new binding both follow it.
    recordLearnMidi (juce::MidiMessage::noteOff (1, 60));
    poll();
    EXPECT_EQ (midiCalls, (std::vector<AppliedCall> { { "0:1", "fader", 0, false }, { "0:3", "fader", 0, false } }));
}

TEST_F (MixerLearnTest, LearnedKeysStepContinuousTargetsAndPressButtons)
{
    learnedKeys()["0:1/fader"] = "F";
    learnedKeys()["app/sceneNext"] = "ctrl + N";

    // A continuous target is bound to the bare key, and the modifier picks the step: none is up,
    // Shift is down, Alt is reset. Ctrl is not one of these, so that press is left unhandled.
    EXPECT_TRUE (mixer->keyPressed (juce::KeyPress ('F', {}, 'f')));
    EXPECT_TRUE (mixer->keyPressed (juce::KeyPress ('F', juce::ModifierKeys::shiftModifier, 'F')));
    EXPECT_TRUE (mixer->keyPressed (juce::KeyPress ('F', juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (mixer->keyPressed (juce::KeyPress ('F', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (keyCalls, (std::vector<AppliedCall> { { "0:1", "fader", 1, false }, { "0:1", "fader", -1, false },
                                                     { "0:1", "fader", 0, false } }));

    // A button target needs its exact chord: N alone does not match "ctrl + N".
    EXPECT_FALSE (mixer->keyPressed (juce::KeyPress ('N', {}, 'n')));
    EXPECT_TRUE (mixer->keyPressed (juce::KeyPress ('N', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (mixer->activeSceneIndex, 1);

    // While a learn is pending the key goes to the learn, not to its bound path.
    FaderMidi::LearnTarget { "0:2/pan" }.startLearn ({});
    EXPECT_TRUE (mixer->keyPressed (juce::KeyPress ('G', {}, 'g')));
    EXPECT_EQ (learnedKeys()["0:2/pan"], "G");
    // Still the three calls from above: the G was used up by the learn and moved nothing.
    EXPECT_EQ (keyCalls.size(), 3u);
}

TEST_F (MixerLearnTest, PadGainsFollowTheirControllerAndStepWithKeys)
{
    learnedMidiSlots()["pads/gain0"] = 21;
    cc (21, 64);
    poll();
    // The range 0 to 127 maps linearly onto -60 to +6 dB: 64 / 127 * 66 is about 33.26, and less
    // 60 that gives -26.74.
    EXPECT_NEAR (mixer->engine.samplePads.pads[0].gainDb, 64.0 / 127.0 * 66.0 - 60.0, 1e-4);
    EXPECT_NEAR (mixer->engine.samplePads.pads[0].gainDb, -26.74, 0.005);

    // A gain is continuous, so it follows the value even though press is false.
    mixer->runLearnedMidiTarget ("pads/gain3", 127, false);
    EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[3].gainDb, 6.0f);
    // At the top of the range a step up is held at 6 dB. A step down then gives 5, and step 0
    // resets to 0 dB.
    mixer->runLearnedKeyTarget ("pads/gain3", 1);
    EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[3].gainDb, 6.0f);
    mixer->runLearnedKeyTarget ("pads/gain3", -1);
    EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[3].gainDb, 5.0f);
    mixer->runLearnedKeyTarget ("pads/gain3", 0);
    EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[3].gainDb, 0.0f);

    // Indexes outside the bank, or not numbers, change no pad.
    for (const char* path : { "pads/gain16", "pads/gain-1", "pads/gainX", "pads/gain", "pads/gain99999999999" })
    {
        // Value 0 stands for -60 dB, so a path wrongly taken for some pad would show up in the
        // loop below. The eleven-digit index does not fit into 32 bits and must be refused, not
        // wrapped to a valid one.
        mixer->runLearnedMidiTarget (path, 0, true);
        mixer->runLearnedKeyTarget (path, -1);
    }
    // Pad 0 is left out because the controller moved it above; pad 3 is back at 0 dB after its
    // reset.
    for (size_t i = 1; i < mixer->engine.samplePads.pads.size(); ++i)
        EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[i].gainDb, 0.0f) << i;
}

TEST_F (MixerLearnTest, MixerActionsActOnPressesWithinTheSceneList)
{
    // Stepping back from the first scene stays there and does not wrap to the last.
    mixer->runLearnedMidiTarget ("app/scenePrev", 127, true);
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    // Buttons go by the press flag, so even a value of 127 does nothing without it.
    mixer->runLearnedMidiTarget ("app/scene2", 127, false);
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    // Scene paths count from 1, so with five scenes 0 and 6 lie just outside. "scene2x" must not
    // be read as scene 2.
    for (const char* outside : { "app/scene0", "app/scene6", "app/scene-1", "app/scene2x", "app/scene99999999999" })
        mixer->runLearnedMidiTarget (outside, 127, true);
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    mixer->runLearnedMidiTarget ("app/scene5", 127, true);
    EXPECT_EQ (mixer->activeSceneIndex, 4);
    mixer->runLearnedMidiTarget ("app/sceneNext", 127, true);
    EXPECT_EQ (mixer->activeSceneIndex, 4);
    mixer->runLearnedMidiTarget ("app/scenePrev", 127, true);
    EXPECT_EQ (mixer->activeSceneIndex, 3);

    mixer->runLearnedMidiTarget ("app/transposeUp", 127, true);
    mixer->runLearnedMidiTarget ("app/transposeUp", 127, true);
    mixer->runLearnedMidiTarget ("app/transposeDown", 127, true);
    EXPECT_EQ (mixer->currentKey, 1);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key +1");

    // The action toggles, so the check after it has a meaning only if ducking starts switched on.
    ASSERT_TRUE (beatClock::duckingEnabled().load());
    mixer->runLearnedMidiTarget ("app/ducking", 127, true);
    EXPECT_FALSE (beatClock::duckingEnabled().load());
    EXPECT_EQ (mixer->duckingButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffe04040u);

    // Neither an unknown action nor a strip path without a control part may reach the strips'
    // appliers.
    mixer->runLearnedMidiTarget ("app/other", 127, true);
    mixer->runLearnedMidiTarget ("0:1", 127, true);
    EXPECT_TRUE (midiCalls.empty());
}

TEST_F (MixerLearnTest, TheMixerNamesStripPathsListsLearnedKeysAndServesTheStripsLearnHooks)
{
    EXPECT_EQ (FaderMidi::learnPathDisplayName ("0:1/sendmute2"), "Audio 1 send 2 mute");
    // With no strip 77 to name, just the control part is left.
    EXPECT_EQ (FaderMidi::learnPathDisplayName ("0:77/fader"), "fader");

    learnedKeys().clear();   // the default scene keys
    learnedKeys()["app/scene10"] = "0";
    learnedKeys()["app/scene2"] = "2";
    learnedKeys()["app/ducking"] = "D";
    learnedKeys()["0:1/fader"] = "F";
    learnedKeys()["pads/gain1"] = "P";
    const auto rows = mixer->learnedKeyRows();
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);
    // Rows are sorted by shown name, ignoring case and comparing digits as numbers, so scene 2
    // comes before scene 10. The map itself holds "app/scene10" first.
    EXPECT_EQ (names, juce::StringArray ({ "Audio 1 - fader (key: up, Shift: down, Alt: reset)", "Ducking on or off",
                                           "pads/gain1 (key: up, Shift: down, Alt: reset)", "Recall scene 2", "Recall scene 10" }));

    // The Key Commands window's assignment drops Shift and Alt of a continuous target.
    learnKeyHook() ("0:2/pan", "shift + alt + Q");
    learnKeyHook() ("0:2/mute", "shift + Q");
    // Shift and Alt mean down and reset for a continuous target, so they cannot be part of its
    // key. A button such as mute keeps the whole chord.
    EXPECT_EQ (learnedKeys()["0:2/pan"], "Q");
    EXPECT_EQ (learnedKeys()["0:2/mute"], "shift + Q");

    // Effect editors find the learn path of a parameter through the strip that holds the effect.
    mixer->strips[2]->insertEffects[1] = std::make_unique<test::StubEffect> (4);
    const void* effect = mixer->strips[2]->insertEffects[1].get();
    // The effect is found by its address: slot index 1 of that strip gives "fx1". An address that
    // belongs to no effect, as in the next check, gives an empty path.
    EXPECT_EQ (paramLearnHook() (effect, "Drive"), mixer->strips[2]->idText() + "/fx1/Drive");
    EXPECT_EQ (paramLearnHook() (&spoken, "Drive"), "");

    auto& strip = stripLearnHooks();
    ASSERT_TRUE (strip.handleMenuResult && strip.pendingLearnTarget && strip.cancelLearn && strip.buildLearnMenu);
    EXPECT_TRUE (strip.handleMenuResult ("0:1/fader", 10, 10, {}));
    EXPECT_EQ (strip.pendingLearnTarget(), "0:1/fader");
    // While the learn is pending, even the unbound key Z counts as taken.
    EXPECT_TRUE (mixer->keyBelongsElsewhere (juce::KeyPress ('Z', {}, 'z')));

    listen();
    // Destroying the mixer ends the learn with an announcement and empties the hooks, which would
    // otherwise call into a mixer that is gone.
    mixer.reset();
    EXPECT_EQ (FaderMidi::learnSession(), nullptr);
    EXPECT_EQ (spoken, juce::StringArray ("Audio 1 fader: learn cancelled"));
    EXPECT_FALSE (stripLearnHooks().pendingLearnTarget);
    EXPECT_FALSE (FaderMidi::menuAtMouseHook());
}

TEST_F (MixerLearnTest, RightClicksOnTheSceneKeyAndDuckingButtonsOpenTheirLearnMenus)
{
    juce::StringArray opened;
    // This replacement refers to the local list; the hook is emptied when TearDown destroys the
    // mixer.
    FaderMidi::menuAtMouseHook() = [&] (const juce::String& path) { opened.add (path); };

    // Builds a click by hand with the button as the event's component, which is what the listeners
    // tell their targets by.
    const auto press = [] (juce::Component& c, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
        return e;
    };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    mixer->sceneLearnClicker.mouseDown (press (mixer->scenePrevButton, right));
    mixer->sceneLearnClicker.mouseDown (press (mixer->sceneNextButton, right));
    // Of the eight clicks five open a menu. This left click, the scene listener given the key
    // button and the ducking listener given the key button are ignored.
    mixer->sceneLearnClicker.mouseDown (press (mixer->sceneNextButton, left));
    mixer->sceneLearnClicker.mouseDown (press (mixer->keyUpButton, right));
    mixer->keyUpLearn.mouseDown (press (mixer->keyUpButton, right));
    mixer->keyDownLearn.mouseDown (press (mixer->keyDownButton, right));
    mixer->duckingLearn.mouseDown (press (mixer->duckingButton, right));
    mixer->duckingLearn.mouseDown (press (mixer->keyUpButton, right));
    EXPECT_EQ (opened, juce::StringArray ({ "app/scenePrev", "app/sceneNext", "app/transposeUp", "app/transposeDown", "app/ducking" }));
}

} // namespace
