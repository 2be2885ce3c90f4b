// A write the user asks for fails on a full disk (a small file system of the test's own):
// the box says why and opens centred on the mixer window, though the pointer rests near
// the window's corner. Through the program's own roads: the scene menu's Save as Template,
// a strip's Save Preset button, and Ctrl+S.

#include "MixerTestRig.h"

#include "core/AppFolders.h"
#include "platform/DurableWriter.h"
#include "project/ProjectDocument.h"
#include "project/SceneTemplates.h"
#include "ui/PopupAnchor.h"

#include "MessageLoop.h"
#include "PeerClicks.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

juce::AlertWindow* topAlertWindow()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** Waits for a modal alert window of that title; null when none came. */
juce::AlertWindow* awaitAlertTitled (const juce::String& title)
{
    test::runMessageLoopUntil ([&title] { return topAlertWindow() != nullptr && topAlertWindow()->getName() == title; }, 10000);
    auto* alert = topAlertWindow();
    return alert != nullptr && alert->getName() == title ? alert : nullptr;
}

/** Closes the modal alert with that result and waits until it is gone (it deletes itself
    on a later turn of the message loop). */
void closeAlertWith (juce::AlertWindow& alert, int result)
{
    juce::Component::SafePointer<juce::Component> safe (&alert);
    alert.exitModalState (result);
    test::runMessageLoopUntil ([&safe] { return safe == nullptr; }, 2000);
}

/** The mixer in a window of its own on the test display, the pointer 30 px inside its
    top-left corner. */
class WriteFailureBoxes : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        mixer = showMixerWithoutDevice ({ 100, 80, 1400, 800 });
        mixer->stopTimer();
        ASSERT_TRUE (test::focusWindowOf (*mixer));

        const auto corner = mixer->getScreenBounds().getTopLeft().toFloat() + juce::Point<float> (30.0f, 30.0f);
        setMousePositionSource ([corner] { return corner; });
    }

    void TearDown() override
    {
        setMousePositionSource (nullptr);
        for (int i = 0; i < 4 && topAlertWindow() != nullptr; ++i)
            closeAlertWith (*topAlertWindow(), 0);
        test::runMessageLoopUntilWritten();
        mixer.reset();
        MixerTest::TearDown();
    }

    /** The box's middle is the window's (a pixel either way for odd sizes). */
    void expectCentredOnTheMixer (const juce::AlertWindow& box) const
    {
        const auto centre = box.getScreenBounds().getCentre();
        const auto window = mixer->getScreenBounds().getCentre();
        EXPECT_LE (std::abs (centre.x - window.x), 1) << "box at " << box.getScreenBounds().toString() << ", window "
                                                     << mixer->getScreenBounds().toString();
        EXPECT_LE (std::abs (centre.y - window.y), 1) << "box at " << box.getScreenBounds().toString() << ", window "
                                                     << mixer->getScreenBounds().toString();
    }

    std::unique_ptr<MainComponent> mixer;
};

TEST_F (WriteFailureBoxes, SaveAsTemplateOntoAFullDiskSaysWhyOnTheMixerWindow)
{
    test::SmallFileSystem disk (sceneTemplatesFolder(), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    ASSERT_TRUE (disk.fill());

    mixer->runSceneMenuItem (5);
    auto* named = awaitAlertTitled ("Save as Template");
    ASSERT_NE (named, nullptr);
    closeAlertWith (*named, 1);

    auto* box = awaitAlertTitled ("Save Failed");
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().endsWith ("\nThere is no space left on the disk.")) << box->getDescription();
    expectCentredOnTheMixer (*box);
}

TEST_F (WriteFailureBoxes, AChannelPresetSavedOntoAFullDiskSaysWhyOnTheMixerWindow)
{
    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (strip.presetFolder().createDirectory());
    test::SmallFileSystem disk (strip.presetFolder(), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    ASSERT_TRUE (disk.fill());

    strip.savePresetButton.triggerClick();
    auto* named = awaitAlertTitled ("Save Channel Preset");
    ASSERT_NE (named, nullptr);
    closeAlertWith (*named, 1);

    auto* box = awaitAlertTitled ("Save Preset");
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().endsWith ("\nThere is no space left on the disk.")) << box->getDescription();
    expectCentredOnTheMixer (*box);
}

TEST_F (WriteFailureBoxes, CtrlSOntoAFullDiskSaysWhyOnTheMixerWindow)
{
    test::SmallFileSystem disk (tempHome.home().getChildFile ("stick"), 2048);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const auto file = disk.folder().getChildFile ("Show.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));
    ASSERT_TRUE (mixer->project().openSession (file));
    ASSERT_TRUE (disk.fill());

    ASSERT_TRUE (mixer->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0), mixer.get()));
    auto* box = awaitAlertTitled ("Save Failed");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getDescription(), "Save Failed. Could not write \"Show.ondquen\".\nThere is no space left on the disk.");
    expectCentredOnTheMixer (*box);
}

} // namespace
