// The program with a real window: Delay chosen for a strip's first insert slot opens its
// effect window with the frame, the preset bar and the generic editor; the slot's body
// brings it back; bypass goes both ways; a preset is saved; Ctrl+W closes it and a
// reopened window shows the preset at the size the user gave it.
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "MixerTestRig.h"
#include "SmallFileSystem.h"

#include "core/AppFolders.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/GenericEffectEditor.h"
#include "ui/PopupAnchor.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

constexpr int delayTypeId = 6;

class InsertEffectWindowRoad : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        registerSpaceEffects();
        test::parkPointer();
        mixer = makeMixer();
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->isShowing(); }, 3000));
        test::runMessageLoopFor (200);
    }

    void TearDown() override
    {
        mixer.reset();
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

    /** A left click at a point of a component, through its window's peer, with the real
        pointer parked. */
    static void clickAt (juce::Component& target, juce::Point<int> local)
    {
        test::clickThroughPeer (target, local);
    }

    static int windowsTitled (const juce::String& title)
    {
        int count = 0;
        for (auto* window : effectWindowList())
            if (window->getName() == title)
                ++count;
        return count;
    }

    std::unique_ptr<MainComponent> mixer;
};

TEST_F (InsertEffectWindowRoad, ADelayOpensInItsFramedWindowAndComesBackWithItsPresetAndSize)
{
    auto& strip = audioStrip (1);
    const auto title = strip.channelName + " - Delay";

    // The user's pick in the first slot's list; the mixer's tick makes the effect and its window.
    strip.onInsertListOpening (0);
    strip.insertBoxes[0].setSelectedId (delayTypeId, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));

    auto* window = strip.insertEditors[0].get();
    EXPECT_EQ (windowsTitled (title), 1);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE ((bool) strip.insertBoxes[0].getProperties()["fxOpen"]);

    auto* frame = window->getFrame();
    ASSERT_NE (frame, nullptr);
    auto* editor = dynamic_cast<GenericEffectEditor*> (frame->getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->getEffect(), strip.insertEffects[0].get());
    EXPECT_EQ (editor->getBoundsInParent().getY(), BypassFrame::headerHeight);
    EXPECT_TRUE (frame->presetButton.isShowing());
    EXPECT_TRUE (frame->savePresetButton.isShowing());
    EXPECT_EQ (frame->presetButton.getButtonText(), "Default");

    // The slot's body (left of its arrow zone) brings the same window back.
    auto& box = strip.insertBoxes[0];
    ASSERT_TRUE (box.isShowing());
    clickAt (box, { box.getWidth() / 3, box.getHeight() / 2 });
    EXPECT_EQ (strip.insertEditors[0].get(), window);
    EXPECT_EQ (windowsTitled (title), 1);

    // Bypass: the frame writes the strip's button, and follows it on its tick.
    frame->bypassButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.bypassButtons[0].getToggleState(); }, 2000));
    strip.bypassButtons[0].setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (test::runMessageLoopUntil ([frame] { return ! frame->bypassButton.getToggleState(); }, 2000));

    // Save with no preset current asks for the name in an alert window.
    frame->savePresetButton.triggerClick();
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (test::runMessageLoopUntil ([&alert]
    {
        alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        return alert != nullptr;
    }, 3000));
    EXPECT_EQ (alert->getName(), "Save Preset");
    ASSERT_NE (alert->getTextEditor ("name"), nullptr);
    alert->getTextEditor ("name")->setText ("Warm");
    alert->exitModalState (1);

    const auto warm = documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Delay").getChildFile ("Warm.ondrelfxpreset");
    ASSERT_TRUE (test::runMessageLoopUntil ([&warm] { return warm.existsAsFile(); }, 3000));
    EXPECT_TRUE (test::runMessageLoopUntil ([frame] { return frame->getCurrentPreset() == "Warm"; }, 2000));

    // The user resizes the window; the strip remembers the size it settled at.
    window->setBoundsConstrained ({ window->getX(), window->getY(), window->getWidth() + 60, window->getHeight() });
    const auto remembered = juce::Point<int> (window->getWidth(), window->getHeight());
    EXPECT_EQ (strip.editorSizes[0].width, remembered.x);
    EXPECT_EQ (strip.editorSizes[0].height, remembered.y);

    // Ctrl+W in the window closes it and clears the slot's mark.
    window->grabKeyboardFocus();
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return window->hasKeyboardFocus (true); }, 2000));
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] == nullptr; }, 3000));
    EXPECT_FALSE ((bool) strip.insertBoxes[0].getProperties()["fxOpen"]);
    EXPECT_EQ (windowsTitled (title), 0);

    // Opened again from the slot's body: the preset and the remembered size.
    clickAt (box, { box.getWidth() / 3, box.getHeight() / 2 });
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));
    auto* again = strip.insertEditors[0].get();
    ASSERT_NE (again->getFrame(), nullptr);
    EXPECT_EQ (again->getFrame()->presetButton.getButtonText(), "Warm");
    EXPECT_EQ (juce::Point<int> (again->getWidth(), again->getHeight()), remembered);
}

TEST_F (InsertEffectWindowRoad, APresetSavedOntoAFullDiskSaysWhyOnTheEffectsWindow)
{
    auto& strip = audioStrip (1);
    strip.onInsertListOpening (0);
    strip.insertBoxes[0].setSelectedId (delayTypeId, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip] { return strip.insertEditors[0] != nullptr; }, 3000));
    auto* window = strip.insertEditors[0].get();
    auto* frame = window->getFrame();
    ASSERT_NE (frame, nullptr);

    // The Delay's preset folder on a full disk; the pointer near the window's corner.
    const auto folder = documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("Delay");
    test::SmallFileSystem disk (folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    ASSERT_TRUE (disk.fill());
    const auto corner = window->getScreenBounds().getTopLeft().toFloat() + juce::Point<float> (20.0f, 20.0f);
    setMousePositionSource ([corner] { return corner; });
    const struct Restore
    {
        ~Restore() { setMousePositionSource (nullptr); }
    } restore;

    const auto modalAlert = [] { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };
    frame->savePresetButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return modalAlert() != nullptr; }, 3000));
    auto* named = modalAlert();
    ASSERT_NE (named->getTextEditor ("name"), nullptr);
    named->getTextEditor ("name")->setText ("Full");
    juce::Component::SafePointer<juce::Component> asked (named);
    named->exitModalState (1);

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return asked == nullptr && modalAlert() != nullptr; }, 5000));
    auto* box = modalAlert();
    EXPECT_EQ (box->getName(), "Save Preset");
    EXPECT_TRUE (box->getDescription().endsWith ("\nThere is no space left on the disk.")) << box->getDescription();
    const auto centre = box->getScreenBounds().getCentre(), middle = window->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (centre.x - middle.x), 1) << box->getScreenBounds().toString() << " on " << window->getScreenBounds().toString();
    EXPECT_LE (std::abs (centre.y - middle.y), 1) << box->getScreenBounds().toString() << " on " << window->getScreenBounds().toString();

    juce::Component::SafePointer<juce::Component> shown (box);
    box->exitModalState (0);
    EXPECT_TRUE (test::runMessageLoopUntil ([&shown] { return shown == nullptr; }, 2000));
    EXPECT_EQ (frame->presetButton.getButtonText(), "Default");
}

} // namespace
