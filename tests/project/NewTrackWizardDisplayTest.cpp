/*
 * Opens the real New Channel dialog on the desktop and drives it through the JUCE message loop, so
 * that showing it, closing it and handing over the requests are tested together. The fixture opens
 * the dialog in its constructor; a test then types a count and triggers a button, and the callback
 * records what arrives in the fixture. Clicks and text changes are posted, so the loop has to run
 * before their results are checked.
 */
#include "project/NewTrackWizard.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

juce::DialogWindow* openDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

struct WizardDialogTest : public ::testing::Test
{
    WizardDialogTest()
    {
        owner.setBounds (100, 100, 900, 600);
        owner.addToDesktop (0);
        owner.setVisible (true);

        NewTrackWizard::MixerFacts facts;
        facts.hardwareInputs = 2;
        facts.hardwareOutputs = 2;
        NewTrackWizard::showNewChannelWizard (&owner, facts, [this] (const std::vector<NewTrackRequest>& r)
        {
            // Taken inside the callback, since a check made after the wait could not tell which of
            // the two came first.
            dialogGoneAtCall = openDialog() == nullptr;
            received.push_back (r);
        });
        test::runMessageLoopUntil ([] { return openDialog() != nullptr; }, 2000);
    }

    ~WizardDialogTest() override
    {
        // The dialog's callback holds a pointer to this fixture, so a dialog left open is ended
        // while the members still exist.
        if (auto* dialog = openDialog())
            dialog->exitModalState (0);
        test::runMessageLoopFor (20);
    }

    NewTrackWizard::Wizard* wizard() const
    {
        auto* dialog = openDialog();
        return dialog != nullptr ? dynamic_cast<NewTrackWizard::Wizard*> (dialog->getContentComponent()) : nullptr;
    }

    juce::Component owner;
    std::vector<std::vector<NewTrackRequest>> received;
    bool dialogGoneAtCall = false;
};

TEST_F (WizardDialogTest, CreateClosesTheDialogThenHandsOverTheRequests)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "New Channel");
    ASSERT_NE (wizard(), nullptr);
    EXPECT_FALSE (dialog->isResizable());

    wizard()->countEditor().setText ("2", true);
    test::runMessageLoopFor (10);
    wizard()->createButton().triggerClick();
    test::runMessageLoopUntil ([this] { return ! received.empty(); }, 2000);

    ASSERT_EQ (received.size(), 1u);
    ASSERT_EQ (received[0].size(), 1u);
    EXPECT_EQ (received[0][0].count, 2);
    EXPECT_TRUE (dialogGoneAtCall);
    EXPECT_EQ (openDialog(), nullptr);
}

TEST_F (WizardDialogTest, CancelCallsNothing)
{
    ASSERT_NE (wizard(), nullptr);
    wizard()->countEditor().setText ("2", true);
    test::runMessageLoopFor (10);
    wizard()->cancelButton().triggerClick();
    test::runMessageLoopFor (100);

    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_TRUE (received.empty());
}

} // namespace
