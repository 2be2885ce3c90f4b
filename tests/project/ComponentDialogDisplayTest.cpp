/*
 * Shows a real modal alert through the presenter and answers it with key presses. The fixture puts
 * an owner component on the desktop; show() opens the dialog with two components in it and pumps
 * the message loop until the alert is modal. The answer comes back through a callback into
 * results, so the tests pump the loop again before they compare it.
 */
#include "project/DialogPresenter.h"
#include "project/ImportPositionPicker.h"
#include "project/ImportScenesList.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

juce::AlertWindow* openAlert()
{
    // Null when nothing is modal and also when the modal component is of another class, so it
    // serves as a wait condition.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** A key pressed on the window (its handler is protected in the alert window's class). */
bool press (juce::Component& window, int keyCode)
{
    return window.keyPressed (juce::KeyPress (keyCode));
}

/** The real component dialog in a window on the test display. */
struct ComponentDialogTest : public ::testing::Test
{
    ComponentDialogTest()
    {
        owner.setBounds (100, 100, 900, 600);
        owner.addToDesktop (0);
        owner.setVisible (true);
    }

    ~ComponentDialogTest() override
    {
        // A test that stopped at a failed assertion can leave the alert open. The loop runs here,
        // while results and the other members still exist, because the dialog's callback writes to
        // them.
        if (auto* alert = openAlert())
            alert->exitModalState (0);
        test::runMessageLoopFor (20);
    }

    void show()
    {
        DialogPresenter::ComponentDialog dialog;
        dialog.title = "Import Scene";
        dialog.message = "Choose the scenes to import from \"f.ondquen\":";
        dialog.confirmButton = "Import";
        dialog.cancelButton = "Cancel";
        dialog.components = { list, picker };
        presenter.showComponents (dialog, [this] (int result) { results.push_back (result); });
        // A failed ASSERT returns from show() only, not from the test, so the tests check
        // openAlert() again before they use it.
        ASSERT_TRUE (test::runMessageLoopUntil ([] { return openAlert() != nullptr; }, 2000));
    }

    juce::Component owner;
    WindowDialogPresenter presenter { owner };
    std::shared_ptr<ImportScenesList> list = std::make_shared<ImportScenesList> (juce::StringArray { "A   (1 channel)", "B   (2 channels)" });
    std::shared_ptr<ImportPositionPicker> picker = std::make_shared<ImportPositionPicker> (juce::StringArray { "Live" });
    std::vector<int> results;
};

TEST_F (ComponentDialogTest, ShowsTheComponentsBelowTheMessageAndAnswersItsButtons)
{
    show();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Import Scene");
    EXPECT_TRUE (alert->isParentOf (list.get()));
    EXPECT_TRUE (alert->isParentOf (picker.get()));
    // For whole pixels this means bottom <= y: a list ending at 120 passes with the picker at 120
    // and fails with it at 119.
    EXPECT_LT (list->getBottom(), picker->getY() + 1);
    EXPECT_EQ (alert->getNumButtons(), 2);

    // Return presses "Import".
    EXPECT_TRUE (press (*alert, juce::KeyPress::returnKey));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! results.empty(); }, 2000));
    EXPECT_EQ (results, std::vector<int> { 1 });
}

TEST_F (ComponentDialogTest, EscapeCancelsAndTheComponentsOutliveTheWindow)
{
    // Watches the list without owning it. Once the fixture's own pointers are reset, expired()
    // tells whether anything else still holds it.
    std::weak_ptr<ImportScenesList> watched = list;
    show();
    list.reset();
    picker.reset();
    EXPECT_FALSE (watched.expired());   // the dialog holds them while it shows them

    ASSERT_NE (openAlert(), nullptr);
    EXPECT_TRUE (press (*openAlert(), juce::KeyPress::escapeKey));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! results.empty(); }, 2000));
    EXPECT_EQ (results, std::vector<int> { 0 });

    test::runMessageLoopFor (20);
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_TRUE (watched.expired());
}
} // namespace
