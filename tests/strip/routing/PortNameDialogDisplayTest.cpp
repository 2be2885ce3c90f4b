/*
 * Opens the rename dialog for an output pair twice and ends it through its modal result, 0 to
 * cancel and 1 to accept, then checks the stored name and that the completion ran both times.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "engine/PortNames.h"
#include "strip/routing/PortRenaming.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
TEST (PortNameDialogTest, OpensEmptyWithTheDefaultNameAndCancelStillCompletes)
{
    userPortNames().clear();
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    int done = 0;

    askPortName (&s, IoNames::outputPair, 2, [&done] { ++done; });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Port");
    EXPECT_TRUE (dialog->getTextEditorContents ("name").isEmpty());
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);

    // Ending the modal state does not delete the dialog on the spot. The SafePointer turns null
    // once it is gone, and by then the completion must have run.
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->getTextEditor ("name")->setText ("Stream");
    dialog->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (userPortName (IoNames::outputPair, 2).isEmpty());

    askPortName (&s, IoNames::outputPair, 2, [&done] { ++done; });
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    watch = dialog;
    // The spaces around the text must be missing from the stored name.
    dialog->getTextEditor ("name")->setText (" Stream ");
    dialog->exitModalState (1);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    EXPECT_EQ (done, 2);
    EXPECT_EQ (userPortName (IoNames::outputPair, 2), "Stream");
    userPortNames().clear();
}

} // namespace
} // namespace ondrel::test
