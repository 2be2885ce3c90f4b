// The program on the private JACK server with a Vinyl Noise, a VU Meter, a Tape Stop and a
// Sub Booster in one strip's slots: each slot's body opens its effect window on its own
// editor at its own size; the vinyl's noise moves the VU needle off its rest, and a press and
// release of STOP through the window stops the Tape Stop and starts it again.
#include "EditorsOnJackRig.h"

#include "effects/framework/EffectRegistry.h"
#include "effects/space/TapeStopEffect.h"
#include "effectui/panels/SubBoosterEditor.h"
#include "effectui/panels/TapeStopEditor.h"
#include "effectui/panels/VinylNoiseEditor.h"
#include "effectui/panels/VuMeterEditor.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class PanelEditorsOnJack : public test::EditorsOnJack
{
};

TEST_F (PanelEditorsOnJack, EachSlotOpensItsEditorAndStopHoldsTheTapeWhilePressed)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";

    // The vinyl makes the signal: its noise raised so that the VU meter after it reads it.
    auto vinyl = createEffect (45);
    ASSERT_NE (vinyl, nullptr);
    vinyl->initParamValues();
    std::vector<double> vinylValues;
    for (int i = 0; i < vinyl->numParams(); ++i)
        vinylValues.push_back ((double) vinyl->param (i));
    vinylValues[6] = -20.0;   // Hiss
    vinylValues[17] = 12.0;   // Noise

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { 45, vinylValues }, { 43 }, { 46 }, { 68 } }));

    auto* record = dynamic_cast<VinylNoiseEditor*> (openThroughSlot (strip, 0));
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getWidth(), 760);
    EXPECT_EQ (record->getHeight(), 393);

    auto* vu = dynamic_cast<VuMeterEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (vu, nullptr);
    EXPECT_EQ (vu->getWidth(), 870);
    EXPECT_EQ (vu->getHeight(), 424);
    const juce::Component::SafePointer<VuMeterEditor> vuWatched (vu);
    EXPECT_TRUE (test::runMessageLoopUntil ([vuWatched] { return vuWatched != nullptr && vuWatched->leftFace.needleDeg > -55.0f; }, 1000))
        << "the left needle stands at " << (vuWatched != nullptr ? vuWatched->leftFace.needleDeg : 0.0f);

    auto* sub = dynamic_cast<SubBoosterEditor*> (openThroughSlot (strip, 3));
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (sub->getWidth(), 900);
    EXPECT_EQ (sub->getHeight(), 520);

    auto* tape = dynamic_cast<TapeStopEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (tape, nullptr);
    EXPECT_EQ (tape->getWidth(), 760);
    EXPECT_EQ (tape->getHeight(), 536);
    auto* effect = dynamic_cast<TapeStopEffect*> (strip.insertEffects[2].get());
    ASSERT_NE (effect, nullptr);
    ASSERT_EQ (effect->currentState(), TapeStopEffect::running);

    // Hold mode (the default trigger): the press stops the tape, the release starts it again.
    auto& stop = tape->stopButton;
    auto* peer = stop.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto global = stop.localPointToGlobal (stop.getLocalBounds().getCentre());
    test::movePointerTo (global);
    const auto at = peer->globalToLocal (global.toFloat());
    test::sendThroughPeer (*peer, at, {}, 60);
    test::sendThroughPeer (*peer, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0);
    EXPECT_EQ (effect->param (0), 1.0f) << "the press did not store Stop";
    EXPECT_TRUE (test::runMessageLoopUntil ([effect] { return effect->currentState() != TapeStopEffect::running; }, 2000))
        << "the tape kept running while STOP was held";

    test::sendThroughPeer (*peer, at, {}, 0);
    EXPECT_EQ (effect->param (0), 0.0f) << "the release did not clear Stop";
    EXPECT_TRUE (test::runMessageLoopUntil ([effect] { return effect->currentState() == TapeStopEffect::running; }, 4000))
        << "the tape did not start again; state " << effect->currentState();
    EXPECT_EQ (effect->param (0), 0.0f);
}

} // namespace
