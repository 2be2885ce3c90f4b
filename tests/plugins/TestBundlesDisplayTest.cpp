// Test Gain's own editor, shown through the framework's VST3 hosting on the test display.
#include "MessageLoop.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class TestBundlesDisplay : public test::TempHomeTest
{
};

TEST_F (TestBundlesDisplay, TestGainsEditorIs400By300AndItsParameterResizesItDownTo160PixelsWide)
{
    // Only Test Gain is installed, so its bundle is the one entry of the returned array.
    const auto bundles = test::installTestBundles (test::userVst3Folder(), { "Test Gain" });
    auto gain = test::loadTestPlugin (bundles[0]);
    ASSERT_NE (gain, nullptr);
    auto* size = test::findParameter (*gain, "Editor Size");
    ASSERT_NE (size, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (gain->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // A new size arrives through the message loop, so the loop runs until width and height both
    // match or 5 s have passed.
    const auto hasSize = [&] (int w, int h)
    { return test::runMessageLoopUntil ([&] { return editor->getWidth() == w && editor->getHeight() == h; }, 5000); };

    EXPECT_TRUE (hasSize (400, 300)) << editor->getWidth() << "x" << editor->getHeight();

    struct Row { float value; int w, h; };
    // The values are thirds of the normalised range. Each row's size differs from the one before,
    // so a size left over from the last step cannot pass, and the last row returns to the opening
    // size.
    for (const auto& row : { Row { 1.0f / 3.0f, 600, 300 }, Row { 2.0f / 3.0f, 80, 40 }, Row { 1.0f, 160, 300 },
                             Row { 0.0f, 400, 300 } })
    {
        size->setValueNotifyingHost (row.value);
        EXPECT_TRUE (hasSize (row.w, row.h)) << row.value << ": " << editor->getWidth() << "x" << editor->getHeight();
    }

    // The editor belongs to the processor and has to be deleted before it.
    editor.reset();
    gain.reset();
}

} // namespace
