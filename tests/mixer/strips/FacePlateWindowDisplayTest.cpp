// The program with a real window: every face-plate effect of the editor table in a strip's
// insert slots.
// A click on a slot's body opens the effect window whose frame holds the plate at its
// design size; a knob dragged there changes the effect, and a right click on the Passive
// EQ's "EQ in" switch opens the learn menu without switching it.
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "MixerTestRig.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/space/SpaceEffects.h"
#include "effects/framework/EffectRegistry.h"
#include "effectui/BypassFrame.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/EffectWindow.h"
#include "effectui/panels/FaceEditor.h"
#include "effectui/panels/PassiveEqEditor.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ondrel;

struct PlateSlot
{
    int typeId;
    const char* effectName;
    int height;
};

/** The built-in effects whose editor is a face plate, with the plate's design height, as
    the editor table makes them (the effects registered). */
std::vector<PlateSlot> facePlateSlots()
{
    std::vector<PlateSlot> plates;

    for (const auto& row : editorRows())
    {
        const auto* builtIn = findBuiltInEffect (row.typeId);
        auto fx = createEffect (row.typeId);

        if (builtIn == nullptr || fx == nullptr)
            continue;

        const auto editor = createCustomEditor (*fx);

        if (const auto* face = dynamic_cast<const FaceEditor*> (editor.get()))
            plates.push_back ({ row.typeId, builtIn->name, face->getHeight() });
    }

    return plates;
}

class FacePlateWindowRoad : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        registerDynamicsEffects();
        registerSpaceEffects();
        mixer = makeMixer();
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->isShowing(); }, 3000));
        test::parkPointer();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mixer.reset();
        MixerTest::TearDown();
    }

    /** A press and release at a point of a component, through its window's peer, moving
        by `drag` between them. A left click without a drag sends its press and release
        back to back: a pointer event of the display taken between them would end the
        click elsewhere. */
    static void pressAt (juce::Component& target, juce::Point<int> local, juce::ModifierKeys button,
                         juce::Point<int> drag = {})
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        test::parkPointer();
        const auto at = [&] (juce::Point<int> p) { return peer->globalToLocal (target.localPointToGlobal (p).toFloat()); };
        const auto send = [peer] (juce::Point<float> p, juce::ModifierKeys mods, bool thenRun = true)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            if (thenRun)
                test::runMessageLoopFor (60);
        };

        send (at (local), {});
        send (at (local), button, drag != juce::Point<int>() || ! button.isLeftButtonDown());

        for (int step = 1; step <= 4 && drag != juce::Point<int>(); ++step)
            send (at (local + drag * step / 4), button);

        send (at (local + drag), {});
    }

    std::unique_ptr<MainComponent> mixer;
};

TEST_F (FacePlateWindowRoad, EachPlateOpensFromItsSlotAtItsDesignSizeAndEditsItsEffect)
{
    auto& strip = test::firstAudioStrip (*mixer);
    const auto plates = facePlateSlots();
    ASSERT_FALSE (plates.empty());

    for (std::size_t i = 0; i < plates.size(); ++i)
    {
        const auto& plate = plates[i];
        const int slot = (int) (i % (std::size_t) ChannelStrip::numInsertSlots);

        // The user's pick in the slot's list; the mixer's tick makes the effect and opens its window.
        strip.onInsertListOpening (slot);
        strip.insertBoxes[(size_t) slot].setSelectedId (plate.typeId, juce::sendNotificationSync);
        ASSERT_TRUE (test::runMessageLoopUntil ([&strip, slot] { return strip.insertEditors[(size_t) slot] != nullptr; }, 3000))
            << plate.effectName;

        // Closed, then opened again by a click on the slot's body.
        // The display's focus and crossing events of the closed window arrive first, so
        // none of them ends the press below half way.
        strip.closeInsertEditor (slot);
        ASSERT_EQ (strip.insertEditors[(size_t) slot], nullptr);
        test::runMessageLoopFor (200);
        auto& box = strip.insertBoxes[(size_t) slot];
        ASSERT_TRUE (box.isShowing());
        pressAt (box, { box.getWidth() / 3, box.getHeight() / 2 }, juce::ModifierKeys::leftButtonModifier);
        ASSERT_TRUE (test::runMessageLoopUntil ([&strip, slot] { return strip.insertEditors[(size_t) slot] != nullptr; }, 3000))
            << plate.effectName;

        auto* window = strip.insertEditors[(size_t) slot].get();
        EXPECT_EQ (window->getName(), strip.channelName + " - " + plate.effectName);
        EXPECT_TRUE (window->isShowing());
        auto* frame = window->getFrame();
        ASSERT_NE (frame, nullptr);
        auto* editor = dynamic_cast<FaceEditor*> (frame->getEditor());
        ASSERT_NE (editor, nullptr) << plate.effectName;
        EXPECT_EQ (&editor->getEffect(), strip.insertEffects[(size_t) slot].get());
        EXPECT_EQ (editor->getWidth(), 1000) << "the design size, whatever the frame's scale";
        EXPECT_EQ (editor->getHeight(), plate.height);
        EXPECT_TRUE (editor->isShowing());

        // The first knob, dragged to the right through the window, raises its parameter.
        auto* knob = editor->getKnobs()[0];
        const auto index = editor->getKnobSpecs()[0].paramIndex;
        auto& effect = *strip.insertEffects[(size_t) slot];
        effect.setParamClamped (index, effect.paramDef (index)->minValue);
        editor->syncFromEffect();
        const auto before = effect.param (index);
        pressAt (*knob, knob->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier, { 60, 0 });
        EXPECT_GT (effect.param (index), before) << plate.effectName;

        strip.closeInsertEditor (slot);
    }
}

TEST_F (FacePlateWindowRoad, ARightClickOnThePassiveEqSwitchOpensTheLearnMenu)
{
    auto& strip = test::firstAudioStrip (*mixer);
    strip.onInsertListOpening (0);
    strip.insertBoxes[0].setSelectedId (57, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));

    auto* editor = dynamic_cast<PassiveEqEditor*> (strip.insertEditors[0]->getFrame()->getEditor());
    ASSERT_NE (editor, nullptr);
    auto* eqIn = editor->getButtons()[0];
    ASSERT_TRUE (eqIn->isShowing());
    auto& effect = *strip.insertEffects[0];
    ASSERT_EQ (effect.param (9), 1.0f);

    // The mixer's own learn menu, watched: the path it opens for and whether its menu showed.
    auto& menuHook = FaderMidi::menuAtMouseHook();
    ASSERT_TRUE ((bool) menuHook) << "the mixer installs the learn menu";
    const auto mixerMenu = menuHook;
    juce::StringArray opened;
    bool menuShown = false;
    menuHook = [&] (const juce::String& path)
    {
        opened.add (path);
        mixerMenu (path);
        menuShown = menuShown || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    };

    pressAt (*eqIn, eqIn->getLocalBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    juce::PopupMenu::dismissAllActiveMenus();
    test::runMessageLoopFor (50);
    menuHook = mixerMenu;

    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].endsWith ("/fx0/EQ In")) << opened[0] << ": the slot's learn id of the parameter";
    EXPECT_EQ (opened[0], paramLearnHook() (&effect, "EQ In"));
    EXPECT_TRUE (menuShown) << "the learn menu showed";
    EXPECT_EQ (effect.param (9), 1.0f) << "the right click did not switch the equaliser";

    // A left click switches it, and the lever follows.
    pressAt (*eqIn, eqIn->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (effect.param (9), 0.0f);
    EXPECT_FALSE (eqIn->getToggleState());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

} // namespace
