// The program on the private JACK server with a Test Tone, an Env Shaper and a Harmonizer
// in one strip's slots: each slot's body opens its effect window on its own editor at its
// own size; in the Env Shaper's window "+" zooms the curve, a drag with the Line tool rewrites the
// effect's curve points, and with the engine running the playhead moves between ticks.
#include "EditorsOnJackRig.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/space/EnvShaper.h"
#include "engine/BeatClock.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/graphs/EnvShaperEditor.h"
#include "effectui/graphs/HarmonizerEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

class CurveHarmonyEditorsOnJack : public test::EditorsOnJack
{
protected:
    /** Mouse events through the target's window peer at points local to the target: a
        move to the first, a press there, drags through the rest, a release at the last. */
    static void gestureThroughPeer (juce::Component& target, const std::vector<juce::Point<int>>& points)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        test::movePointerTo (target.localPointToGlobal (points.front()));

        const auto toPeer = [&] (juce::Point<int> local) { return peer->globalToLocal (target.localPointToGlobal (local).toFloat()); };
        auto* hit = peer->getComponent().getComponentAt (toPeer (points.front()).roundToInt());
        ASSERT_TRUE (hit == &target || target.isParentOf (hit)) << "the point is not on the component";

        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        test::sendThroughPeer (*peer, toPeer (points.front()), {}, 60);
        for (const auto& p : points)
            test::sendThroughPeer (*peer, toPeer (p), left, 60);
        test::sendThroughPeer (*peer, toPeer (points.back()), {}, 60);
    }
};

TEST_F (CurveHarmonyEditorsOnJack, EachSlotOpensItsEditorAndTheCurveIsEditedInTheWindow)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { test::testToneId }, { 20 }, { 17 } }));
    auto& effect = *strip.insertEffects[1];

    auto* shaper = dynamic_cast<EnvShaperEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (shaper, nullptr);
    EXPECT_EQ (shaper->getWidth(), 780);
    EXPECT_EQ (shaper->getHeight(), 520);
    const juce::Component::SafePointer<EnvShaperEditor> watched (shaper);

    // With the engine running on its internal clock the playhead moves between two ticks.
    const float firstHead = shaper->getCurve().playhead;
    EXPECT_TRUE (test::runMessageLoopUntil ([watched, firstHead] { return watched != nullptr && watched->getCurve().playhead != firstHead; }, 2000))
        << "the playhead stayed at " << firstHead << " beat " << beatClock::beatPosition().load() << " running "
        << beatClock::transportRunning().load() << " tempo " << beatClock::globalTempo().load() << " effect "
        << dynamic_cast<EnvShaperEffect&> (effect).playPosition() << " prepared rate " << effect.sampleRate;

    test::pressButtonThroughPeer (shaper->zoomInButton);
    ASSERT_NE (watched, nullptr);
    EXPECT_FLOAT_EQ (shaper->getCurve().getViewWidth(), 0.625f);
    test::pressButtonThroughPeer (shaper->zoomOutButton);
    EXPECT_FLOAT_EQ (shaper->getCurve().getViewWidth(), 1.0f);

    test::pressButtonThroughPeer (shaper->toolButtons[1]);
    EXPECT_EQ (shaper->getCurve().tool, (int) lineCurveTool);
    EXPECT_TRUE (shaper->toolButtons[1].getToggleState());
    EXPECT_FALSE (shaper->toolButtons[0].getToggleState());

    auto& curve = shaper->getCurve();
    const int x = curve.getWidth() * 3 / 4;
    gestureThroughPeer (curve, { { x, curve.getHeight() / 2 }, { x, curve.getHeight() - 20 }, { x, curve.getHeight() - 10 } });

    EXPECT_EQ (effect.param (EnvShaper::curveResolution), 1.0f);
    const int k = 47;   // the sample at x = 0.75 of the cycle
    EXPECT_LT (effect.param (EnvShaper::firstPoint + k), 10.0f) << "the effect's point at 75 percent";
    EXPECT_FLOAT_EQ (effect.param (EnvShaper::firstPoint + k), curve.getSamples()[(size_t) k] * 100.0f);
    EXPECT_FALSE (curve.isMouseDown());

    auto* harmonizer = dynamic_cast<HarmonizerEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (harmonizer, nullptr);
    EXPECT_EQ (harmonizer->getWidth(), 983);
    EXPECT_EQ (harmonizer->getHeight(), 433);
    EXPECT_TRUE (harmonizer->isTimerRunning());
    EXPECT_TRUE (harmonizer->isShowing());
}

} // namespace
