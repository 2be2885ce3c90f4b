// The program with a real window: an FX Chain picked for a strip's insert slot opens its
// effect window showing the chain's view; a double click on the slot's body brings it
// back; Compressor chosen in slot 1 through its effect box gets its own editor in the
// slot, whose Threshold knob changes the chain's stored value; a chip clicked after a
// short drag scrolls to its slot; Gate and EQ beside it stand in the same row; the layout
// switch resizes the window and back to its size.
#include "MessageLoop.h"
#include "MixerTestRig.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/ChannelStripEffect.h"
#include "effects/framework/FxChainParams.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectKnob.h"
#include "effectui/EffectWindow.h"
#include "effectui/StripContent.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

constexpr int fxChainTypeId = 37;
constexpr int gateEntry = 1, compressorEntry = 4, eqEntry = 5;

class FxChainWindowRoad : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        registerDynamicsEffects();
        registerSpaceEffects();
        registerFxChainEffect();
        savedLayout = fxChainHorizontal();
        fxChainHorizontal() = true;
        mixer = makeMixer();
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    void TearDown() override
    {
        mixer.reset();
        fxChainHorizontal() = savedLayout;
        MixerTest::TearDown();
    }

    ChannelStrip& audioStrip (int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == index)
                return *s;

        ADD_FAILURE() << "no Audio strip " << index;
        return *mixer->strips.getFirst();
    }

    /** Mouse events at a point of a component through its window's peer: a move, then
        presses at the point released at point + drag. */
    static void pressAt (juce::Component& target, juce::Point<int> local, int clicks = 1, juce::Point<int> drag = {})
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = [&] (juce::Point<int> p) { return peer->globalToLocal (target.localPointToGlobal (p).toFloat()); };
        const juce::ModifierKeys none, left (juce::ModifierKeys::leftButtonModifier);
        const auto send = [&] (juce::Point<int> p, juce::ModifierKeys mods)
        {
            // The framework asks the pointer itself whether it is over a button.
            juce::Desktop::setMousePosition (target.localPointToGlobal (p));
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (p), mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };

        send (local, none);
        test::runMessageLoopFor (40);

        for (int i = 0; i < clicks; ++i)
        {
            send (local, left);
            test::runMessageLoopFor (20);
            if (drag != juce::Point<int>())
            {
                send (local + drag, left);
                test::runMessageLoopFor (20);
            }
            send (local + drag, none);
            test::runMessageLoopFor (30);
        }
    }

    static StripContent* viewIn (EffectWindow* window)
    {
        if (window == nullptr || window->getFrame() == nullptr)
            return nullptr;
        return dynamic_cast<StripContent*> (window->getFrame()->getEditor());
    }

    static EffectKnob* knobNamed (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* knob = dynamic_cast<EffectKnob*> (child); knob != nullptr && name == knob->getParamDef().name)
                return knob;
            if (auto* found = knobNamed (*child, name))
                return found;
        }
        return nullptr;
    }

    std::unique_ptr<MainComponent> mixer;
    bool savedLayout = true;
};

TEST_F (FxChainWindowRoad, TheChainsViewHostsASlotsEditorAndSwitchesItsLayout)
{
    auto& strip = audioStrip (1);

    strip.onInsertListOpening (0);
    strip.insertBoxes[0].setSelectedId (fxChainTypeId, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));
    ASSERT_NE (viewIn (strip.insertEditors[0].get()), nullptr);

    // Closed, then a double click on the slot's body opens it again.
    strip.closeInsertEditor (0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] == nullptr; }, 3000));
    auto& box = strip.insertBoxes[0];
    pressAt (box, { box.getWidth() / 3, box.getHeight() / 2 }, 2);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));

    auto* window = strip.insertEditors[0].get();
    auto* view = viewIn (window);
    ASSERT_NE (view, nullptr);
    auto* chain = dynamic_cast<EffectStrip::Effect*> (strip.insertEffects[0].get());
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (view->isShowing());

    // Compressor in slot 1 through the slot's effect box.
    auto& slot = *view->slotPanels[0];
    slot.effectBox.setSelectedId (compressorEntry + 2, juce::sendNotificationSync);
    EXPECT_EQ (view->getModel().slotEffect (0), compressorEntry);
    ASSERT_TRUE (test::runMessageLoopUntil ([&slot]
    {
        return slot.getShownPanel() != nullptr && slot.getShownPanel()->isShowing();
    }, 3000));
    EXPECT_NE (chain->getCore().createdEffect (compressorEntry), nullptr);

    auto* knob = knobNamed (*slot.getShownPanel(), "Threshold");
    ASSERT_NE (knob, nullptr);
    auto* module = view->getModel().moduleEffect (compressorEntry);
    ASSERT_NE (module, nullptr);
    const int threshold = module->findParam ("Threshold");
    const int stored = EffectStrip::FxChainParams::get().chainIndexOf (compressorEntry, threshold);
    ASSERT_GE (stored, 0);
    knob->setValue (-31.0, juce::sendNotificationSync);
    EXPECT_TRUE (test::runMessageLoopUntil ([chain, stored] { return std::abs (chain->param (stored) + 31.0f) < 0.01f; }, 2000));

    // A switch to one column and back gives the window its first size again: the column
    // fits the screen only at a smaller scale, which the window does not keep.
    {
        const auto first = window->getBounds().getBottomRight() - window->getPosition();
        view->layoutButton.triggerClick();
        ASSERT_TRUE (test::runMessageLoopUntil ([window, first]
        {
            return window->getBounds().getBottomRight() - window->getPosition() != first;
        }, 2000));
        view->layoutButton.triggerClick();
        EXPECT_TRUE (test::runMessageLoopUntil ([window, first]
        {
            return window->getBounds().getBottomRight() - window->getPosition() == first;
        }, 2000)) << window->getBounds().toString() << " against " << first.toString();
    }

    // Gate and EQ beside it through their slots' effect boxes: the three stand in one row
    // at their modules' legible widths, and the view widens for them as far as the screen
    // allows (the window follows), rather than giving each a row of its own.
    view->slotPanels[1]->effectBox.setSelectedId (gateEntry + 2, juce::sendNotificationSync);
    view->slotPanels[2]->effectBox.setSelectedId (eqEntry + 2, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([view]
    {
        return view->slotPanels[1]->getShownPanel() != nullptr && view->slotPanels[2]->getShownPanel() != nullptr;
    }, 3000));
    test::runMessageLoopFor (200);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ (view->slotPanels[i]->getY(), view->slotPanels[0]->getY()) << i;
        EXPECT_GE (view->slotPanels[i]->getWidth(), view->slotPanels[i]->minimumWidth()) << i;
    }
    EXPECT_GT (view->getWidth(), 1240);
    EXPECT_EQ (view->getWidth(), view->horizontalDesignWidth());
    const auto screen = EffectWindow::userAreaHolding (window->getScreenBounds());
    EXPECT_LE (window->getWidth(), screen.getWidth());

    // The layout switch: the view's designed size changes and the window follows; switched
    // back, the view and the window have their sizes again.
    const auto horizontalView = view->getBounds();
    const auto horizontalSize = window->getBounds().getBottomRight() - window->getPosition();
    const auto horizontalWindow = window->getBounds().getHeight();
    view->layoutButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([view] { return ! view->isHorizontal(); }, 2000));
    EXPECT_EQ (view->getWidth(), 780);
    EXPECT_EQ (view->getHeight(), 900);
    EXPECT_TRUE (test::runMessageLoopUntil ([window, horizontalWindow] { return window->getHeight() != horizontalWindow; }, 2000));
    EXPECT_NEAR ((window->getHeight() - BypassFrame::headerHeight) / (double) window->getWidth(), 900.0 / 780.0, 0.02);

    // A press on a chip, moved 5 px and released, is a click: the chain scrolls to its slot.
    auto& chip = *view->chips[2];
    pressAt (chip, chip.getLocalBounds().getCentre(), 1, { 5, 0 });
    const int lowest = view->column.getHeight() - view->chainViewport.getMaximumVisibleHeight();
    ASSERT_GT (lowest, 0);
    EXPECT_EQ (view->chainViewport.getViewPositionY(), std::min (view->slotPanels[2]->getY() - 6, lowest));
    EXPECT_GT (view->chainViewport.getViewPositionY(), 0);

    view->layoutButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([view] { return view->isHorizontal(); }, 2000));
    EXPECT_EQ (view->getBounds(), horizontalView);
    EXPECT_TRUE (test::runMessageLoopUntil ([window, horizontalSize]
    {
        return window->getBounds().getBottomRight() - window->getPosition() == horizontalSize;
    }, 2000)) << window->getBounds().toString() << " against " << horizontalSize.toString();
}

} // namespace
