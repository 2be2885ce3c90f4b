#include "AppCaptureMixerRig.h"
#include "MessageLoop.h"

#include "core/AppFolders.h"
#include "engine/RoutingIds.h"
#include "strip/routing/OutputPickerHolder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** The rows of the open picker menus, found among the desktop's windows. */
std::vector<OutputPickerHolder::Item*> openRows()
{
    std::vector<OutputPickerHolder::Item*> rows;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* item = dynamic_cast<OutputPickerHolder::Item*> (&c))
            rows.push_back (item);

        for (auto* child : c.getChildren())
            walk (*child);
    };

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            walk (*c);

    return rows;
}

OutputPickerHolder::Item* openRowNamed (const juce::String& text)
{
    for (auto* row : openRows())
        if (row->displayText() == text)
            return row;
    return nullptr;
}

/** Moves the pointer onto a menu row and clicks it through the row's window. */
void clickRow (OutputPickerHolder::Item& row)
{
    auto* peer = row.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->globalToLocal (row.getScreenBounds().getCentre().toFloat());

    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        runMessageLoopFor (100);
    }
}

/** The mixer in a window on the test display, as the program shows it. */
std::unique_ptr<MainComponent> showCapturingMixer (const MainComponent::Options& options)
{
    auto mixer = std::make_unique<MainComponent> (options);
    mixer->setBounds (0, 0, 1400, 800);
    mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mixer->setVisible (true);
    runMessageLoopFor (100);
    mixer->grabKeyboardFocus();
    runMessageLoopFor (50);
    return mixer;
}

class AppCaptureDisplayTest : public AppCaptureMixerTest
{
protected:
    void SetUp() override
    {
        AppCaptureMixerTest::SetUp();
        if (IsSkipped())
            return;
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (50);
        AppCaptureMixerTest::TearDown();
    }
};

TEST_F (AppCaptureDisplayTest, AStripPicksThePlayerInItsPickerAndTakesItAgainAfterAReopen)
{
    auto tone = std::make_unique<TonePlayer> (tones);
    auto mixer = showCapturingMixer (capturingOptions());
    auto* device = fakeDeviceOf (*mixer);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (runInRealTimeUntil (*device, [&] { return isListed (player); }, 3000));

    // The strip's input button opens the picker, which lists the player.
    auto& strip = firstAudioStrip (*mixer);
    ASSERT_TRUE (strip.appCaptureButton.isShowing());
    strip.appCaptureButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRowNamed ("Tone Player") != nullptr; }, 3000));
    runMessageLoopFor (400);   // the menu ignores releases in its first 250 ms
    clickRow (*openRowNamed ("Tone Player"));
    EXPECT_EQ (strip.inputBox.getSelectedId(), (int) (RoutingId::applicationBase | player));
    juce::PopupMenu::dismissAllActiveMenus();

    // Its meter moves within a second of the capture's first audio.
    ASSERT_TRUE (runInRealTimeUntil (*device, [&]
    {
        const auto* ring = ringOf (*mixer, player);
        return ring != nullptr && ring->writeCount.load() > 4800;
    }, firstAudioMs));
    EXPECT_TRUE (runInRealTimeUntil (*device, [&] { return metersShowTheTone (strip); }, 1000))
        << strip.meterLevelL << " expected " << expectedToneDb (strip)[0];

    // Saved, quit, and the player stopped; the next run knows the application from "appInputs" only.
    const auto file = documentsFolder().getChildFile ("Capture.ondquen");
    mixer->project().saveAsChosen (file);
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    ASSERT_TRUE (file.existsAsFile());
    mixer.reset();
    tone.reset();
    appNameMap().clear();

    mixer = showCapturingMixer (capturingOptions());
    device = fakeDeviceOf (*mixer);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (mixer->currentFile, file);
    auto& reopened = firstAudioStrip (*mixer);
    EXPECT_EQ (reopened.inputBox.getSelectedId(), (int) (RoutingId::applicationBase | player));
    runInRealTimeUntil (*device, {}, 700);   // a listing without the player
    EXPECT_TRUE (reopened.inputBox.getText().startsWith ("Tone Player")) << reopened.inputBox.getText();
    EXPECT_EQ (ringOf (*mixer, player), nullptr);

    // The player plays again: the strip captures it again.
    tone = std::make_unique<TonePlayer> (tones);
    ASSERT_TRUE (runInRealTimeUntil (*device, [&]
    {
        const auto* ring = ringOf (*mixer, player);
        return ring != nullptr && ring->writeCount.load() > 4800;
    }, 3000 + firstAudioMs));
    EXPECT_TRUE (runInRealTimeUntil (*device, [&] { return metersShowTheTone (reopened); }, 1000))
        << reopened.meterLevelL << " expected " << expectedToneDb (reopened)[0];
}

} // namespace
} // namespace ondrel::test
