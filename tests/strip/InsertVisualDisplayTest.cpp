/*
 * Runs insert effects with their windows on a real desktop: a double click through the window peer
 * opens the generic editor, and the test then works with the visual inside it. The two tests share
 * openFromTheSlot, which fills slot 0 and returns the editor. Each registers a creator for its
 * effect id first and clears it last, with the strip living in an inner scope between the two.
 * Since windows open, paint and close through messages, results are awaited with time limits, and
 * a machine without a display skips the tests.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "PeerClicks.h"
#include "effects/dynamics/VoiceChanger.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/Tremolo.h"
#include "effectui/GenericEffectEditor.h"
#include "effectui/visuals/ModVisual.h"
#include "effectui/visuals/VoiceVisual.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
// Searches depth first and returns the first match: a child is tested before its own descendants,
// and those before the next sibling. The root itself is not tested, and null means that nothing
// below it has the type.
template <typename T>
T* findInsertDescendant (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;

        if (auto* deeper = findInsertDescendant<T> (*child))
            return deeper;
    }

    return nullptr;
}

/**
    A strip on the desktop whose slot 0 holds a new effect of `typeId`: its window, which
    the choice opens, is closed again, and a double click on the slot's body opens it.
    Returns the generic editor inside the window, or null.
*/
GenericEffectEditor* openFromTheSlot (ChannelStrip& s, int typeId)
{
    s.addInsertSlotItem (0, typeId, {});
    // The choice is set without notification, so the explicit syncInsertSlots call has to act on
    // it; the window must exist straight afterwards.
    s.insertBoxes[0].setSelectedId (typeId, juce::dontSendNotification);
    s.syncInsertSlots();

    if (s.insertEditors[0] == nullptr)
        return nullptr;

    s.insertEditors[0]->closeButtonPressed();

    // The old window has to be gone first. Otherwise the last wait could be met by the window that
    // the choice opened, and the double click would prove nothing.
    if (! runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000))
        return nullptr;

    auto& slot = s.insertBoxes[0];
    clickThroughPeer (slot, { 10, slot.getHeight() / 2 }, 2, juce::ModifierKeys::leftButtonModifier, 0);
    runMessageLoopFor (100);

    if (! runMessageLoopUntil ([&s] { return s.insertEditors[0] != nullptr && s.insertEditors[0]->isShowing(); }, 3000))
        return nullptr;

    juce::Component& window = *s.insertEditors[0];
    return findInsertDescendant<GenericEffectEditor> (window);
}

TEST (InsertVisualDisplay, TheVoiceChangersPadSetsPitchAndFormantAndTheKnobsFollow)
{
    // Skipping comes before the creator is registered, so there is nothing to undo.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    registerEffectCreator (55, [] { return makeVoiceChanger(); });

    {
        // This scope destroys the strip and its effect before the creator is cleared below.
        StripArea area;
        area.parent.addToDesktop (0);
        area.parent.setVisible (true);
        auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
        s.resized();

        auto* editor = openFromTheSlot (s, 55);
        ASSERT_NE (editor, nullptr);
        auto* pad = dynamic_cast<VoiceVisual*> (editor->getVisual());
        ASSERT_NE (pad, nullptr);
        // The click position is taken from the plot area, which is empty until the pad has been
        // laid out and painted.
        ASSERT_TRUE (runMessageLoopUntil ([pad] { return pad->isShowing() && ! pad->getPlotArea().isEmpty(); }, 3000))
            << "the pad is shown and painted";

        const auto plot = pad->getPlotArea();
        // The top right corner stands for the maximum of both parameters. getRight() lies one past
        // the last column, so with a plot from x = 10 and 200 wide it gives 210, and the click
        // lands on 209, still inside.
        clickThroughPeer (*pad, { plot.getRight() - 1, plot.getY() }, 1, juce::ModifierKeys::leftButtonModifier, 0);
        runMessageLoopFor (100);

        auto& effect = *s.insertEffects[0];
        EXPECT_FLOAT_EQ (effect.param (VoiceChanger::pitch), 12.0f);
        EXPECT_FLOAT_EQ (effect.param (VoiceChanger::formant), 12.0f);

        auto& pitchKnob = editor->getControls()[VoiceChanger::pitch]->knob;
        auto& formantKnob = editor->getControls()[VoiceChanger::formant]->knob;
        // The effect has its values already, but the knobs are given time to pick them up.
        // Comparing exactly works because 12 has an exact floating-point form.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return pitchKnob.getValue() == 12.0 && formantKnob.getValue() == 12.0; }, 2000))
            << pitchKnob.getValue() << " " << formantKnob.getValue();

        s.insertEditors[0]->closeButtonPressed();
        EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000));
        area.parent.removeFromDesktop();
    }

    // An empty creator takes the id out of the registry again, so that later tests do not find it.
    registerEffectCreator (55, {});
}

TEST (InsertVisualDisplay, TheTremolosPlayHeadMoves)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    registerEffectCreator (26, [] { return makeTremolo(); });

    {
        StripArea area;
        area.parent.addToDesktop (0);
        area.parent.setVisible (true);
        auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
        s.resized();

        auto* editor = openFromTheSlot (s, 26);
        ASSERT_NE (editor, nullptr);
        auto* lfo = dynamic_cast<ModVisual*> (editor->getVisual());
        ASSERT_NE (lfo, nullptr);
        EXPECT_EQ (lfo->getTypeId(), 26);
        // The play head's x stays negative until the visual has been painted, so a start position
        // is taken only after that.
        ASSERT_TRUE (runMessageLoopUntil ([lfo] { return lfo->getPlayHead().x >= 0.0f; }, 3000)) << "painted on screen";

        // Any difference from this copy counts as movement. At 4 Hz a cycle lasts 250 ms, so the
        // 2000 ms limit spans about eight cycles.
        const auto first = lfo->getPlayHead();
        EXPECT_TRUE (runMessageLoopUntil ([lfo, first] { return lfo->getPlayHead() != first; }, 2000))
            << "the head runs at the tremolo's 4 Hz";

        s.insertEditors[0]->closeButtonPressed();
        EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000));
        area.parent.removeFromDesktop();
    }

    registerEffectCreator (26, {});
}

} // namespace
} // namespace ondrel::test
