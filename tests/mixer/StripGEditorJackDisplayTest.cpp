// The program on the private JACK server with the Channel Strip effect in a strip's slot:
// the slot's body opens its effect window on the Channel Strip editor at its own size; a
// drag on the HPF knob through the window's peer raises the effect's HPF, and a change made
// through the effect shows on its knob at the next tick.
#include "EditorsOnJackRig.h"

#include "effectui/panels/StripGEditor.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class StripGEditorOnJack : public test::EditorsOnJack
{
protected:
    /** A press at `from` (local to `target`), drags through `steps` points to `to`, and a
        release there, through the target's window peer. */
    static void dragThroughPeer (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        test::movePointerTo (target.localPointToGlobal (from));

        const auto toPeer = [&] (juce::Point<int> local) { return peer->globalToLocal (target.localPointToGlobal (local).toFloat()); };
        auto* hit = peer->getComponent().getComponentAt (toPeer (from).roundToInt());
        ASSERT_TRUE (hit == &target) << "the point is not on the knob";

        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        test::sendThroughPeer (*peer, toPeer (from), {}, 60);
        test::sendThroughPeer (*peer, toPeer (from), left, 60);

        for (int i = 1; i <= steps; ++i)
            test::sendThroughPeer (*peer, toPeer (from + (to - from) * i / steps), left, 30);

        test::sendThroughPeer (*peer, toPeer (to), {}, 60);
    }
};

TEST_F (StripGEditorOnJack, TheSlotOpensTheChannelStripEditorAndItsKnobsEditTheEffect)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { 42 } }));
    auto& effect = *strip.insertEffects[0];
    ASSERT_EQ (effect.typeId(), 42);

    auto* editor = dynamic_cast<StripGEditor*> (openThroughSlot (strip, 0));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 763);
    EXPECT_TRUE (editor->isShowing());
    EXPECT_TRUE (editor->isTimerRunning());
    const juce::Component::SafePointer<StripGEditor> watched (editor);

    // The HPF starts at its end, "OFF"; a drag to the right through the peer raises it.
    EXPECT_FLOAT_EQ (effect.param (2), 20.0f);
    auto* hpf = editor->findKnob (2);
    ASSERT_NE (hpf, nullptr);
    EXPECT_EQ (hpf->valueLabel.getText(), "OFF");
    const auto centre = hpf->getLocalBounds().getCentre();
    dragThroughPeer (*hpf, centre, centre + juce::Point<int> (60, 0), 6);
    ASSERT_NE (watched, nullptr);
    EXPECT_GT (effect.param (2), 20.5f) << "the drag left the HPF at " << effect.param (2);
    EXPECT_DOUBLE_EQ (hpf->getValue(), (double) effect.param (2));
    EXPECT_NE (hpf->valueLabel.getText(), "OFF");

    // A change made through the effect (a preset, an undo) shows on its knob at the next tick.
    auto* threshold = editor->findKnob (9);
    ASSERT_NE (threshold, nullptr);
    effect.setParamClamped (9, -42.0f);
    EXPECT_TRUE (test::runMessageLoopUntil ([watched, threshold]
    {
        return watched != nullptr && threshold->getValue() == -42.0;
    }, 150)) << "the knob shows " << threshold->getValue();
    EXPECT_EQ (threshold->valueLabel.getText(), "-42.0 dB");
}

} // namespace
