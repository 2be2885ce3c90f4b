/*
 * Opens JUCE's real chooser, alert and text dialogs for a 90 by 70 view and checks that they
 * become desktop windows instead of being squeezed into the view's window. The fixture shows the
 * window and makes the dialog set for the view; a test then asks the set for a dialog, waits for
 * it among JUCE's modal components and ends it. Opening and answering pass through the message
 * loop, so the tests run that loop between steps. Without a display the tests are skipped.
 */
#include "MessageLoop.h"

#include "pads/views/PadDialogs.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A small view in a window of its own on the test display, like a pad cell in the pad
    window, and the program's own dialogs for it. */
class PadDialogsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        window.setBounds (1000, 40, 300, 200);
        window.addAndMakeVisible (view);
        view.setBounds (10, 10, 90, 70);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        test::runMessageLoopFor (50);
        dialogs = PadDialogs::createJuceDialogs (&view);
    }

    void TearDown() override
    {
        // A dialog whose opening was still on its way when the test ended opens first.
        test::runMessageLoopFor (30);
        auto* modal = juce::ModalComponentManager::getInstance();
        // TearDown runs after a skipped test too. Counting down keeps the remaining indices valid
        // if the list shrinks, and result 0 ends a dialog as cancelled.
        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* c = modal->getModalComponent (i))
                c->exitModalState (0);
        dialogs.reset();
        test::runMessageLoopFor (30);
    }

    template <typename Dialog>
    static Dialog* openDialog()
    {
        Dialog* dialog = nullptr;
        // Polls for up to two seconds until the front modal component is a Dialog. The cast gives
        // null both for no component and for one of another type, so the wait goes on in either
        // case.
        test::runMessageLoopUntil ([&dialog]
        {
            dialog = dynamic_cast<Dialog*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            return dialog != nullptr;
        }, 2000);
        return dialog;
    }

    /** On the desktop by itself, outside the view's window. */
    void expectAWindowOfItsOwn (juce::Component& dialog)
    {
        EXPECT_TRUE (dialog.isOnDesktop());
        EXPECT_EQ (dialog.getParentComponent(), nullptr);
        EXPECT_FALSE (window.isParentOf (&dialog));
    }

    juce::Component window, view;
    std::unique_ptr<PadDialogs> dialogs;
};

//==============================================================================
TEST_F (PadDialogsDisplayTest, AChooserOfASmallViewIsAWindowOfItsOwnAtItsNormalSize)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own file chooser is installed: it runs as a program of its own";

    int answers = 0;
    dialogs->chooseSampleFile ({}, [&answers] (const juce::File&) { ++answers; });
    auto* box = openDialog<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    expectAWindowOfItsOwn (*box);
    EXPECT_EQ (box->getName(), "Load sample");
    EXPECT_EQ (box->getWidth(), 600);
    EXPECT_EQ (box->getHeight(), 500);

    // A second chooser ends the first, whose answer never comes; the set's end closes it.
    const juce::Component::SafePointer<juce::Component> first (box);
    dialogs->chooseKitToLoad ("Load sample pad kit", {}, [&answers] (const juce::File&) { ++answers; });
    auto* second = openDialog<juce::FileChooserDialogBox>();
    ASSERT_NE (second, nullptr);
    // The SafePointer turns null once its component is deleted, so the first box is gone and not
    // just hidden.
    EXPECT_EQ (first, nullptr);
    expectAWindowOfItsOwn (*second);
    EXPECT_EQ (second->getName(), "Load sample pad kit");

    dialogs.reset();
    test::runMessageLoopFor (30);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Neither the replaced chooser nor the one closed by the reset calls back, not even with an
    // empty file.
    EXPECT_EQ (answers, 0);
}

TEST_F (PadDialogsDisplayTest, BoxesAndTheTextDialogOfAViewAreWindowsOfTheirOwn)
{
    int pressed = -1;
    PadDialogs::Box box;
    box.title = "Load kit";
    box.message = "Kit.ondrelkit is not a sample pad kit.";
    dialogs->showBox (box, [&pressed] (int b) { pressed = b; });
    auto* alert = openDialog<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    expectAWindowOfItsOwn (*alert);
    // Modal result 1 is the first button, which the callback gets as index 0; the start value -1
    // can't be mistaken for it.
    alert->exitModalState (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&pressed] { return pressed == 0; }, 2000));

    // Starts as true, so the false awaited below can come only from the callback.
    bool confirmed = true;
    PadDialogs::TextRequest rename;
    rename.title = "Rename sample";
    rename.text = "kick";
    dialogs->askText (rename, [&confirmed] (bool c, const juce::String&) { confirmed = c; });
    auto* text = openDialog<juce::AlertWindow>();
    ASSERT_NE (text, nullptr);
    expectAWindowOfItsOwn (*text);
    text->exitModalState (0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&confirmed] { return ! confirmed; }, 2000));
}

} // namespace
