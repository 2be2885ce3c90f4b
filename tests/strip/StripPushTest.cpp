/*
 * Checks what one push of a channel strip does: pushToEngine() copies the controls into the
 * strip's engine record, takes the peaks out of that record for the meters, and refreshes labels
 * and slot marks. PushRig publishes an engine, builds a strip inside a parent that records
 * repaints and pushes once, so a test starts from a settled strip and an empty list. A test then
 * moves controls, or writes to the record in place of the audio side, pushes, and compares the
 * record, the readouts or the recorded areas. The current engine, pan law and peak hold time are
 * shared beyond the rig, so it sets them before building the strip.
 */
#include "StripTestSupport.h"

#include "AllocationCounter.h"
#include "core/HelpTexts.h"
#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripReadouts.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Records the areas that children of the component it is installed on repaint. */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // JUCE calls this when the whole component is invalidated and invalidate() when a part is.
    // Returning true from either lets the repaint carry on as it would without a recorder.
    bool invalidateAll() override
    {
        ++wholes;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        areas.clear();
        wholes = 0;
    }

    // In the coordinates of the component the recorder is installed on: a child's repaint arrives
    // here already converted from the child's own space.
    std::vector<juce::Rectangle<int>> areas;
    int wholes = 0;
};

/** An effect that may make sound of its own. */
struct GeneratorEffect : InsertEffect
{
    explicit GeneratorEffect (bool generates) : generates (generates) { initParamValues(); }
    int typeId() const override { return 27; }
    juce::String name() const override { return "Gen"; }
    int numParams() const override { return 0; }
    const ParamDef* paramDef (int) const override { return nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    // Counts its calls, so a test can tell that one push runs this work once for an effect.
    void updateOffAudioThread() override { ++updates; }
    bool isGenerator() const override { return generates; }

    bool generates;
    int updates = 0;
};

/**
    A running engine (published as the current one, no device) and a strip of `type`
    in a visible parent that records what repaints. The strip has been pushed once.
*/
struct PushRig
{
    explicit PushRig (Type type = Type::audio, int index = 1)
    {
        // Comes before the strip is made, because the strip joins the engine that is current.
        AudioEngine::setCurrent (&engine);
        beatClock::panLawDb().store (-3.0f);
        peakHoldSeconds().store (0);

        parent.setBounds (0, 0, 300, 900);
        // A JUCE component starts out invisible, and repaints of its children stop at an invisible
        // parent, so without this the recorder would see nothing.
        parent.setVisible (true);
        recorder = new RepaintRecorder();
        // The parent owns the recorder from here on and deletes it; the raw pointer is kept for
        // reading the lists.
        parent.setCachedComponentImage (recorder);

        strip = std::make_unique<ChannelStrip> (type, index);
        strip->setBounds (0, 0, 100, 880);
        parent.addAndMakeVisible (*strip);
        // The first push brings the starting values over and may repaint for them; clearing
        // afterwards leaves only what a test itself causes.
        strip->pushToEngine();
        recorder->clear();
    }

    ~PushRig()
    {
        // The strip leaves the engine it joined, whatever a test made current since.
        AudioEngine::setCurrent (&engine);
        // Deleted by hand while the engine and the parent still exist, and before the current
        // engine is cleared, rather than left to the order of the members.
        strip.reset();
        AudioEngine::setCurrent (nullptr);
        peakHoldSeconds().store (0);
    }

    EngineChannel& record() { return strip->engineChannel; }

    /** Whether every recorded repaint lies inside `area` (parent coordinates). */
    bool repaintsOnlyInside (juce::Rectangle<int> area) const
    {
        // A repaint of the whole parent cannot lie inside a smaller area. With nothing recorded
        // the answer is true, so a caller that expects repaints must also check that the list is
        // not empty.
        if (recorder->wholes > 0)
            return false;

        for (const auto& a : recorder->areas)
            if (! area.contains (a))
                return false;

        return true;
    }

    AudioEngine engine;
    juce::Component parent;
    RepaintRecorder* recorder = nullptr;
    std::unique_ptr<ChannelStrip> strip;
};

// Chooses effect `id` in a slot without telling the box's listeners. The item has to be added
// first, since a box does not select an id it has no item for.
void useInsert (ChannelStrip& s, int slot, int id)
{
    auto& box = s.insertBoxes[(size_t) slot];
    box.addItem ("Effect " + juce::String (id), id);
    box.setSelectedId (id, juce::dontSendNotification);
}

//==============================================================================
TEST (StripPushTest, ANewRecordStartsFromItsListedValues)
{
    EngineChannel c;
    EXPECT_EQ (c.type.load(), 0);
    EXPECT_EQ (c.index.load(), 1);
    int n = 0;
    EXPECT_EQ (decodeSourceId (c.inputId.load(), n), SourceKind::none);
    EXPECT_EQ (c.outputId.load(), 1);

    for (auto& e : c.extraSources)
        EXPECT_EQ (e.load(), -1);

    for (auto& e : c.extraOutputs)
        EXPECT_EQ (e.load(), 0);

    EXPECT_FLOAT_EQ (c.inputGain.load(), 1.0f);
    EXPECT_FLOAT_EQ (c.hpfHz.load(), 20.0f);
    EXPECT_FLOAT_EQ (c.lpfHz.load(), 20000.0f);
    EXPECT_FLOAT_EQ (c.fader.load(), 1.0f);

    // The four gains run left to left, right to left, left to right, right to right, so this
    // passes both channels through unchanged.
    const float identity[] = { 1.0f, 0.0f, 0.0f, 1.0f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (c.panDry[i].load(), identity[i]);
        EXPECT_FLOAT_EQ (c.panWet[i].load(), identity[i]);
    }

    // Each filter follower: source 0, amount 0, range 3, threshold -34, attack 15,
    // release 400, no live cutoff, source level -120, state 0.
    for (auto* f : { &c.hpfFollower, &c.lpfFollower })
    {
        EXPECT_EQ (f->keySource.load(), 0);
        EXPECT_FLOAT_EQ (f->direction.load(), 0.0f);
        EXPECT_FLOAT_EQ (f->depth.load(), 3.0f);
        EXPECT_FLOAT_EQ (f->threshold.load(), -34.0f);
        EXPECT_FLOAT_EQ (f->attack.load(), 15.0f);
        EXPECT_FLOAT_EQ (f->release.load(), 400.0f);
        EXPECT_FLOAT_EQ (f->cutoff.load(), 0.0f);
        EXPECT_FLOAT_EQ (f->level.load(), -120.0f);
        EXPECT_FLOAT_EQ (f->envelope.load(), 0.0f);
        EXPECT_FALSE (f->isActive());
    }

    EXPECT_FALSE (c.active.load());
    EXPECT_FALSE (c.hasGenerator.load());
    EXPECT_EQ (c.latency.load(), 0);
    EXPECT_EQ (c.inputDelay.load(), 0);
}

TEST (StripPushTest, CopiesTheControlsIntoTheRecord)
{
    PushRig rig (Type::aux, 3);
    auto& s = *rig.strip;
    auto& r = rig.record();

    buildRoutingCandidates (s, 13, 10, true);  // bus 1 (an Aux takes buses only), output pair 1
    const std::array<int, 4> sends { 2, 3, 1, 1 };
    rebuildSendBoxes (s, &sends, true);
    s.extraAppHashes[2] = 0x1234;
    s.extraInputIds[14] = 11;
    s.outputExtra[6] = 7001;
    s.phaseButton.setToggleState (true, juce::dontSendNotification);
    s.soloToggle.setToggleState (true, juce::dontSendNotification);
    s.gainKnob.setValue (-24.0f);
    s.hpfKnob.setValue (120.0, juce::dontSendNotification);
    s.lpfKnob.setValue (9000.0, juce::dontSendNotification);
    // Just above the point where a send falls silent: -59.98 dB still gives 10^(-2.999) =
    // 0.0010023, while the untouched third send at -60 dB gives exactly 0.
    s.sendKnobs[0].setValue (-59.98f);
    s.sendKnobs[1].setValue (-6.0f);
    s.sendKnobs[1].setMuted (true);
    s.prePostButtons[0].setToggleState (true, juce::dontSendNotification);
    s.fader.setValue (0.0, juce::dontSendNotification);

    s.pushToEngine();

    EXPECT_EQ (r.type.load(), (int) Type::aux);
    EXPECT_EQ (r.index.load(), 3);
    EXPECT_EQ (r.inputId.load(), 13);
    EXPECT_EQ (r.outputId.load(), 10);
    EXPECT_EQ (r.extraSources[2].load(), 0x1234);
    EXPECT_EQ (r.extraSources[0].load(), -1);
    EXPECT_EQ (r.extraInputs[14].load(), 11);
    EXPECT_EQ (r.extraOutputs[6].load(), 7001);
    EXPECT_TRUE (r.phase.load());
    EXPECT_FALSE (r.mute.load());
    EXPECT_TRUE (r.solo.load());
    EXPECT_FALSE (r.safe.load());
    EXPECT_NEAR (r.inputGain.load(), 0.063096f, 1e-6f);
    EXPECT_FLOAT_EQ (r.hpfHz.load(), 120.0f);
    EXPECT_FLOAT_EQ (r.lpfHz.load(), 9000.0f);

    EXPECT_EQ (r.sendIds[0].load(), 2);
    EXPECT_EQ (r.sendIds[1].load(), 3);
    EXPECT_EQ (r.sendIds[2].load(), 1);
    EXPECT_NEAR (r.sendGains[0].load(), 0.0010023f, 1e-7f);
    // Muting leaves the gain alone: -6 dB still arrives as 0.501187, and the mute travels
    // separately in sendOff.
    EXPECT_NEAR (r.sendGains[1].load(), 0.501187f, 1e-6f);
    EXPECT_FLOAT_EQ (r.sendGains[2].load(), 0.0f);   // -60 dB
    EXPECT_TRUE (r.sendPre[0].load());
    EXPECT_FALSE (r.sendOff[0].load());
    EXPECT_TRUE (r.sendOff[1].load());
    EXPECT_EQ (r.sendIds[5].load(), 0);               // entries 4..7 are never written

    // An id without an item selects nothing, as the box itself answers.
    s.sendBoxes[2].setSelectedId (77, juce::dontSendNotification);
    s.pushToEngine();
    EXPECT_EQ (s.sendBoxes[2].getSelectedId(), 0);
    EXPECT_EQ (r.sendIds[2].load(), 0);
    EXPECT_EQ (r.sendIds[1].load(), 3);

    EXPECT_FLOAT_EQ (r.fader.load(), 1.0f);
    EXPECT_TRUE (r.active.load());

    // A muted send's mute button follows the knob, and its box is veiled.
    EXPECT_TRUE (s.sendMuteButtons[1].getToggleState());
    EXPECT_EQ ((int) s.sendBoxes[1].getProperties()["slotOff"], 2);
    EXPECT_EQ ((int) s.sendBoxes[0].getProperties().getWithDefault ("slotOff", 0), 0);

    // The bottom of the fader is silence, so the gain is 0 and not the 0.001 that -60 dB would
    // give by the formula.
    s.fader.setValue (-60.0, juce::dontSendNotification);
    s.pushToEngine();
    EXPECT_FLOAT_EQ (r.fader.load(), 0.0f);
}

TEST (StripPushTest, PanMatricesFollowTheModeAndAMonoSource)
{
    PushRig rig;
    auto& s = *rig.strip;
    auto& r = rig.record();

    s.panKnob.setMode (PanKnob::stereoPan);
    s.panKnob.setPan (50.0f);
    s.panKnob.setWidth (80.0f);
    buildRoutingCandidates (s, 9, 1, true);   // a stereo pair
    s.pushToEngine();

    // In the same order as the record: the 0 in second place means that the right channel, pushed
    // against the right edge, sends nothing to the left output.
    const float expected[] = { 0.8877f, 0.0f, 0.2896f, 0.9333f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (r.panWet[i].load(), expected[i], 2e-4f) << i;
        EXPECT_NEAR (r.panDry[i].load(), expected[i], 2e-4f) << i;
    }

    // A hardware mono input fully left: only the left input reaches the left output.
    buildRoutingCandidates (s, 1, 1, true);
    s.panKnob.setPan (-100.0f);
    s.pushToEngine();
    const float mono[] = { 1.0f, 0.0f, 0.0f, 0.0f };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (r.panDry[i].load(), mono[i], 1e-6f) << i;

    EXPECT_NEAR (r.panWet[0].load(), 0.93325f, 1e-4f);   // the stereo matrix stays for inserts

    // A Group strip with that input id is not a mono source.
    PushRig group (Type::group, 1);
    buildRoutingCandidates (*group.strip, 1, 1, true);
    group.strip->pushToEngine();
    EXPECT_FLOAT_EQ (group.record().panDry[3].load(), 1.0f);

    // An application source counts as mono only with its flag.
    buildRoutingCandidates (s, 0x50000010, 1, true);
    s.pushToEngine();
    // The right to right gain tells the two matrices apart: the mono one leaves the right input
    // out, so it is 0 there, while the stereo one keeps it above 0.5 at this pan and width.
    EXPECT_GT (r.panDry[3].load(), 0.5f);
    s.appMono = true;
    s.pushToEngine();
    EXPECT_FLOAT_EQ (r.panDry[3].load(), 0.0f);
    EXPECT_TRUE (r.appMono.load());
}

TEST (StripPushTest, MetersReadTheChosenSourceAndResetEveryPeak)
{
    PushRig rig;
    auto& s = *rig.strip;
    auto& r = rig.record();

    // Half of full scale is 20 log10(0.5) = -6.0206 dB. The right peak lies below the smallest
    // level the meter shows and so reads as the floor, -100 dB. The input and post peaks are not
    // displayed here, but must be cleared by the same push.
    r.outPeakL = 0.5f;
    r.outPeakR = 0.0000001f;
    r.inPeakL = 0.9f;
    r.postPeakR = 0.7f;
    s.pushToEngine();

    EXPECT_NEAR (s.meterLevelL, -6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ (s.meterLevelR, -100.0f);
    EXPECT_FLOAT_EQ (r.outPeakL.load(), 0.0f);
    EXPECT_FLOAT_EQ (r.inPeakL.load(), 0.0f);     // the other sources start fresh
    EXPECT_FLOAT_EQ (r.postPeakR.load(), 0.0f);
    EXPECT_EQ (s.peakLabel.getText(), "-6.0");

    // Silence: the shown level falls by 1.5 dB a push, the held peak stays (hold 0).
    s.pushToEngine();
    // The last push emptied the peaks, so this one sees silence and the level takes one step down:
    // -6.0206 - 1.5 = -7.5206.
    EXPECT_NEAR (s.meterLevelL, -7.5206f, 1e-3f);
    EXPECT_EQ (s.peakLabel.getText(), "-6.0");

    // The input source.
    s.meterSource = 0;
    r.inPeakR = 1.0f;
    s.pushToEngine();
    // A rise is shown at once, without steps. The label follows the louder side, here the right
    // one, as the left input peak is 0.
    EXPECT_FLOAT_EQ (s.meterLevelR, 0.0f);
    EXPECT_EQ (s.peakLabel.getText(), "0.0");
}

TEST (StripPushTest, HeldPeakFallsAfterTheHoldTime)
{
    PushRig rig;
    auto& s = *rig.strip;
    peakHoldSeconds().store (2);

    rig.record().outPeakL = 0.5f;
    s.pushToEngine();

    // A hold of 2 s lasts 60 pushes, 30 to the second, so the label keeps -6.0 through this loop
    // and gives way at the 61st push. The peak is written again each time because a push resets it
    // to 0.
    for (int i = 1; i <= 60; ++i)
    {
        rig.record().outPeakL = 0.1f;   // -20 dB
        s.pushToEngine();
    }

    EXPECT_EQ (s.peakLabel.getText(), "-6.0");
    rig.record().outPeakL = 0.1f;
    s.pushToEngine();
    EXPECT_EQ (s.peakLabel.getText(), "-20.0");
}

TEST (StripPushTest, AnIdlePushNeitherRepaintsNorAllocates)
{
    PushRig rig;
    auto& s = *rig.strip;
    useInsert (s, 0, 4);
    s.bypassButtons[0].setToggleState (true, juce::dontSendNotification);
    s.sendKnobs[0].setMuted (true);
    s.resized();
    // These pushes deliver the bypass, the mute and the new layout before counting starts, so the
    // five below find nothing changed.
    s.pushToEngine();
    s.pushToEngine();
    rig.recorder->clear();

    AllocationCounter::ScopedArm arm;

    for (int i = 0; i < 5; ++i)
        s.pushToEngine();

    // The count is read here, before the later checks can allocate anything themselves.
    EXPECT_EQ (arm.allocations(), 0u);
    EXPECT_TRUE (rig.recorder->areas.empty());
    EXPECT_EQ (rig.recorder->wholes, 0);
}

TEST (StripPushTest, MovingMetersRepaintOnlyTheOverlay)
{
    PushRig rig;
    auto& s = *rig.strip;
    // The overlay is the strip's sibling and not its child, so its bounds are in the same
    // coordinates as the recorded areas.
    ASSERT_EQ (s.meterOverlay.getParentComponent(), &rig.parent);
    ASSERT_FALSE (s.meterOverlay.getBounds().isEmpty());

    for (int i = 0; i < 10; ++i)
    {
        // Both peaks grow from push to push, and a higher level is taken at once, so the meters
        // move each time.
        rig.record().outPeakL = 0.05f * (float) (i + 1);
        rig.record().outPeakR = 0.02f * (float) (i + 1);
        s.pushToEngine();
    }

    ASSERT_FALSE (rig.recorder->areas.empty());
    EXPECT_TRUE (rig.repaintsOnlyInside (s.meterOverlay.getBounds()));
}

TEST (StripPushTest, SlotVeilsAndScrollMarksChangeOnlyOnChange)
{
    PushRig rig;
    auto& s = *rig.strip;

    useInsert (s, 1, 4);
    s.resized();
    s.pushToEngine();
    EXPECT_EQ ((int) s.insertBoxes[1].getProperties().getWithDefault ("slotOff", 0), 0);

    s.bypassButtons[1].setToggleState (true, juce::dontSendNotification);
    rig.recorder->clear();
    s.pushToEngine();
    EXPECT_EQ ((int) s.insertBoxes[1].getProperties()["slotOff"], 1);
    EXPECT_FALSE (rig.recorder->areas.empty());

    rig.recorder->clear();
    s.pushToEngine();
    EXPECT_TRUE (rig.recorder->areas.empty());

    // A bypassed empty slot is not veiled.
    s.bypassButtons[2].setToggleState (true, juce::dontSendNotification);
    s.pushToEngine();
    EXPECT_EQ ((int) s.insertBoxes[2].getProperties().getWithDefault ("slotOff", 0), 0);

    // Rows squeezed out of a short strip: the insert caption band repaints once.
    useInsert (s, 3, 5);
    s.setSize (100, 373);   // a 60 px insert section shows 42 of 86 px of rows
    // The view now spans 20 to 62 of the 86 px, which hides 20 px of rows above and 24 px below; 3
    // is the value expected when both ends are cut off.
    s.insertViewport.setViewPosition (0, 20);
    rig.recorder->clear();
    s.pushToEngine();
    EXPECT_EQ (s.insertMoreRowsDrawn, 3);
    // The strip sits at the parent's origin, so an area in strip coordinates can be looked up
    // among the recorded ones without conversion.
    const auto band = s.areas.insert.withHeight (14);
    EXPECT_NE (std::find (rig.recorder->areas.begin(), rig.recorder->areas.end(), band), rig.recorder->areas.end());
}

TEST (StripPushTest, LatencyLabelFollowsTheEngine)
{
    PushRig rig;
    auto& s = *rig.strip;
    EXPECT_EQ (s.latencyLabel.getText(), "0.0 ms");

    // 256 samples at 48000 Hz are 5.33 ms, and the 512 samples of input delay further down are
    // 10.67 ms.
    rig.record().latency = 256;
    s.pushToEngine();
    EXPECT_EQ (s.latencyLabel.getText(), "5.3 ms");
    EXPECT_EQ (s.latencyLabel.getTooltip(), helpText ("h.s.latency") + "\nInsert latency: 5.3 ms");

    rig.record().inputDelay = 512;
    s.pushToEngine();
    EXPECT_EQ (s.latencyLabel.getText(), "5.3 +10.7 ms");
    EXPECT_TRUE (s.latencyLabel.getTooltip().endsWith ("\nPDC delay added: 10.7 ms"));

    // Without a rate, or without an engine, the label stays as it is.
    rig.engine.publishedRate = 0.0;
    // A changed latency makes the check tell something: had the label been refreshed at 48000 Hz,
    // 48 samples would read 1.0 ms.
    rig.record().latency = 48;
    s.pushToEngine();
    EXPECT_EQ (s.latencyLabel.getText(), "5.3 +10.7 ms");

    AudioEngine::setCurrent (nullptr);
    // The rate is valid again, so the missing engine alone has to keep the label from changing.
    rig.engine.publishedRate = 48000.0;
    s.pushToEngine();
    EXPECT_EQ (s.latencyLabel.getText(), "5.3 +10.7 ms");
    EXPECT_TRUE (rig.record().active.load());   // everything else is pushed
}

TEST (StripPushTest, GeneratorsAndEffectsWorkOffTheAudioThread)
{
    PushRig rig;
    auto& s = *rig.strip;

    // The slots follow their choosers: the choosers name the effects' type.
    auto* plain = new GeneratorEffect (false);
    auto* generator = new GeneratorEffect (true);
    useInsert (s, 0, plain->typeId());
    useInsert (s, 2, generator->typeId());
    // The strip takes ownership; the plain pointers stay only to read the counters, and dangle
    // once the slots are reset at the end of the test.
    s.insertEffects[0].reset (plain);
    s.insertEffects[2].reset (generator);

    s.pushToEngine();
    EXPECT_TRUE (rig.record().hasGenerator.load());
    EXPECT_EQ (plain->updates, 1);
    EXPECT_EQ (generator->updates, 1);

    s.bypassButtons[2].setToggleState (true, juce::dontSendNotification);
    s.pushToEngine();
    EXPECT_FALSE (rig.record().hasGenerator.load());

    // An instrument in slot 0 of an Instrument strip makes sound, and a bypassed one none.
    PushRig instrument (Type::instrument, 1);
    auto* hosted = new GeneratorEffect (true);
    useInsert (*instrument.strip, 0, hosted->typeId());
    instrument.strip->insertEffects[0].reset (hosted);
    instrument.strip->pushToEngine();
    EXPECT_TRUE (instrument.record().hasGenerator.load());
    instrument.strip->bypassButtons[0].setToggleState (true, juce::dontSendNotification);
    instrument.strip->pushToEngine();
    EXPECT_FALSE (instrument.record().hasGenerator.load());

    s.insertEffects[0].reset();
    s.insertEffects[2].reset();
    instrument.strip->insertEffects[0].reset();
}

TEST (StripPushTest, FaderValueTextIsKeptAndRepaintedOnChange)
{
    PushRig rig;
    auto& s = *rig.strip;
    EXPECT_EQ (s.faderValueText, "0.0");

    s.fader.setValue (-12.3, juce::dontSendNotification);
    s.pushToEngine();
    EXPECT_EQ (s.faderValueText, "-12.3");

    // Learning replaces the number although the fader has not moved, so the text cannot depend on
    // the fader value alone.
    s.faderValueBox.setLearning (true);
    s.pushToEngine();
    EXPECT_EQ (s.faderValueText, "CC?");
}

} // namespace
} // namespace ondrel::test
