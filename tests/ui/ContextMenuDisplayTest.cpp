// Context-menu key, focus forwarding and alerts in real windows on the test display.
#include "UiTestSupport.h"

#include "MessageLoop.h"
#include "ui/A11yProxy.h"
#include "ui/ContextMenuKey.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/WindowFocusForwarder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A button that counts the right clicks it receives and, when asked, opens a menu. */
struct MenuButton : public juce::TextButton
{
    using juce::TextButton::TextButton;

    // A popup click is counted and ends here, so the button does not also take it as a normal
    // press; other clicks go on to the base class.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu())
        {
            ++rightClicks;
            // Read from the global modifier state rather than from the event, because code that
            // runs on a click may look there too.
            lastShift = juce::ModifierKeys::currentModifiers.isShiftDown();

            if (opensMenu)
            {
                juce::PopupMenu menu;
                menu.addItem (1, "Item");
                // The menu opens asynchronously, so mouseDown returns while it is still on its
                // way.
                menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }));
            }

            return;
        }

        juce::TextButton::mouseDown (e);
    }

    int rightClicks = 0;
    // Starts as true, so that false proves a right click arrived with Shift up.
    bool lastShift = true;
    bool opensMenu = false;
};

/** A top-level window of its own on the test display. */
struct TestWindow : public juce::Component
{
    TestWindow()
    {
        setBounds (100, 100, 400, 300);
        addToDesktop (0);
        setVisible (true);
        // Gives the window system time to show the window; a component that is not showing cannot
        // take the keyboard focus.
        runMessageLoopFor (100);
    }

    ~TestWindow() override
    {
        // A menu is a window of its own and would otherwise stay open into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        removeFromDesktop();
    }
};

struct DisplayTest : public ::testing::Test
{
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so the tests may rely on a
        // display.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
    }
};

//==============================================================================
TEST_F (DisplayTest, ShiftF10OnAButtonWithoutAMenuClicksItAndSaysNoMenuHere)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;
    A11y::ContextMenuKey menuKey;
    TestWindow window;
    MenuButton button ("Play");
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 100, 30);
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    runMessageLoopFor (50);
    ASSERT_TRUE (button.hasKeyboardFocus (false));

    // The KeyPress below does not touch the global modifier state, so the held Shift is set by
    // hand.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // The key is reported for the window, yet the click has to land on the button, which holds the
    // focus.
    EXPECT_TRUE (menuKey.keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0),
                                     &window));
    runMessageLoopFor (50);
    // The state is global, so it is cleared before the next test can see a Shift that nobody
    // holds.
    juce::ModifierKeys::currentModifiers = {};

    EXPECT_EQ (button.rightClicks, 1);
    EXPECT_FALSE (button.lastShift) << "the Shift of Shift+F10 does not reach the click";
    EXPECT_EQ (popupAnchor().roundToInt(), button.getScreenBounds().getCentre()) << "anchored at the first sample point";
    EXPECT_TRUE (recorder.entries.empty()) << "not before 350 ms";

    // Waits for the announcement itself, with 1000 ms as the limit, so the test does not depend on
    // an exact delay.
    runMessageLoopUntil ([&] { return ! recorder.entries.empty(); }, 1000);
    ASSERT_EQ (recorder.entries.size(), 1u);
    EXPECT_EQ (recorder.entries[0].text, "No menu here");
    EXPECT_FALSE (recorder.entries[0].high);
}

TEST_F (DisplayTest, AMenuThatOpensIsNotReportedMissing)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;
    A11y::ContextMenuKey menuKey;
    TestWindow window;
    MenuButton button ("Play");
    button.opensMenu = true;
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 100, 30);
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    runMessageLoopFor (50);

    menuKey.trigger (&button);
    // Long enough to pass the 350 ms after which a missing menu would be announced.
    runMessageLoopFor (600);

    EXPECT_EQ (button.rightClicks, 1);
    EXPECT_TRUE (recorder.entries.empty());
}

TEST_F (DisplayTest, TheHookKeepsShiftF10FromOpeningAMenu)
{
    A11y::ContextMenuKey menuKey;
    TestWindow window;
    MenuButton button ("Play");
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 100, 30);
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    // The hook is global. While it returns true, Shift+F10 must be left unhandled and no click may
    // be sent.
    contextMenuKeyHook() = [] (const juce::KeyPress&) { return true; };

    EXPECT_FALSE (menuKey.keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0),
                                      &window));
    runMessageLoopFor (50);
    // Cleared at once, because the hook would outlive this test and block the key in later ones.
    contextMenuKeyHook() = nullptr;
    EXPECT_EQ (button.rightClicks, 0);
}

TEST_F (DisplayTest, AnAccessibleMenuActionIsUsedFirst)
{
    TestWindow window;
    int menus = 0;
    A11y::ProxyActions actions;
    actions.onShowMenu = [&menus] { ++menus; };
    A11y::Proxy proxy ("Fader", {}, actions);
    window.addAndMakeVisible (proxy);
    proxy.setBounds (200, 40, 40, 120);

    // The proxy lets mouse clicks through, so only its accessible action can raise the count here.
    EXPECT_TRUE (A11y::openContextMenuFor (proxy));
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (popupAnchor().roundToInt(), proxy.getScreenBounds().getCentre());
}

TEST_F (DisplayTest, AControlScrolledOutOfViewIsScrolledInFirst)
{
    TestWindow window;
    juce::Viewport viewport;
    juce::Component content;
    MenuButton button ("Far");
    window.addAndMakeVisible (viewport);
    viewport.setBounds (0, 0, 200, 100);
    content.setSize (180, 1000);
    content.addAndMakeVisible (button);
    button.setBounds (10, 800, 100, 30);
    // False leaves the ownership here: content lives on the stack and the viewport must not delete
    // it.
    viewport.setViewedComponent (&content, false);

    EXPECT_TRUE (A11y::openContextMenuFor (button));
    // The button covers 800 to 830 in a view 100 high that starts at 0. Scrolling to 730 is just
    // enough to show its lower edge.
    EXPECT_EQ (viewport.getViewPositionY(), 830 - 100) << "its far edge aligned, as little as possible";
    EXPECT_EQ (button.rightClicks, 1);
}

struct Rows : public juce::ListBoxModel
{
    int getNumRows() override { return 100; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    // Only popup clicks are recorded, so a plain click that selects a row would not count as a
    // menu.
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu())
            clicked.push_back (row);
    }

    std::vector<int> clicked;
};

TEST_F (DisplayTest, AListBoxOpensTheMenuOfItsSelectedRow)
{
    TestWindow window;
    Rows model;
    juce::ListBox list ("list", &model);
    window.addAndMakeVisible (list);
    list.setBounds (10, 10, 200, 200);
    list.setRowHeight (20);
    list.updateContent();
    list.selectRow (50, true, true);
    // Puts the selected row out of sight: ten rows of 20 fit into the 200 px, and row 50 starts at
    // 1000.
    list.getViewport()->setViewPosition (0, 0);

    EXPECT_TRUE (A11y::openContextMenuFor (list));

    // Taken after the call, because scrolling moves the row on the screen.
    const auto rowArea = list.localAreaToGlobal (list.getRowPosition (50, true));
    EXPECT_TRUE (rowArea.contains (popupAnchor().roundToInt())) << "the anchor lies on the row";
    EXPECT_TRUE (list.getViewport()->getViewArea().intersects (juce::Rectangle<int> (0, 1000, 200, 20))) << "scrolled into view";
    EXPECT_EQ (model.clicked, std::vector<int> { 50 });
}

//==============================================================================
void focusWindowAndWait (bool withForwarder, bool& fieldFocused)
{
    // Declared before the window, so it is there when the window takes the focus and goes only
    // after the window has. It lasts for this call alone, which keeps the run without it
    // unaffected.
    std::unique_ptr<A11y::WindowFocusForwarder> forwarder;

    if (withForwarder)
        forwarder = std::make_unique<A11y::WindowFocusForwarder>();

    juce::DocumentWindow window ("Test", juce::Colours::black, juce::DocumentWindow::closeButton, true);
    auto* content = new juce::Component();
    auto* field = new juce::TextEditor();
    content->setSize (300, 200);
    content->addAndMakeVisible (field);
    field->setBounds (10, 10, 100, 24);
    content->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // The window now owns content and deletes it; true makes the window fit the content's size.
    window.setContentOwned (content, true);
    window.setVisible (true);
    runMessageLoopFor (100);
    window.setWantsKeyboardFocus (true);

    window.grabKeyboardFocus();
    // Returns as soon as the field has the focus. Without the forwarder the full 500 ms pass,
    // which also gives a late change of focus the chance to show.
    runMessageLoopUntil ([&] { return field->hasKeyboardFocus (false); }, 500);

    fieldFocused = field->hasKeyboardFocus (false);
    // A JUCE component does not delete its children, so the window frees content but not the
    // field. Its destructor takes it out of content first.
    delete field;
}

TEST_F (DisplayTest, AWindowThatTakesTheFocusHandsItToItsContent)
{
    // Each flag starts as the opposite of what is expected, so it has to be changed by the call to
    // pass.
    bool withForwarder = false, without = true;
    focusWindowAndWait (true, withForwarder);
    focusWindowAndWait (false, without);
    EXPECT_TRUE (withForwarder);
    EXPECT_FALSE (without) << "the framework alone leaves the focus on the window";
}

TEST_F (DisplayTest, AnAlertOpensAtThePointerAndReportsItsButton)
{
    OndrelLookAndFeel lf;
    // JUCE keeps only a pointer to the default look-and-feel, so it is set back to null before lf
    // goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    ScopedMouse mouse ({ 600.0f, 400.0f });
    int result = -1;

    showAlertAtPointer (juce::MessageBoxOptions().withTitle ("Delete").withMessage ("Delete the preset?")
                                                 .withButton ("Delete").withButton ("Cancel"),
                        [&result] (int r) { result = r; });

    auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (alert, nullptr);
    // One pixel of tolerance, since centring an odd size has to round.
    EXPECT_NEAR (alert->getBounds().getCentreX(), 600, 1);
    EXPECT_NEAR (alert->getBounds().getCentreY(), 400, 1);

    // The result is delivered through the message loop, not from this call; -1 marks that it has
    // not come yet.
    alert->exitModalState (1);
    runMessageLoopUntil ([&] { return result != -1; }, 1000);
    EXPECT_EQ (result, 1);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (DisplayTest, AnAlertOfAViewOpensOnItsWindowUnlessThePointerIsInsideIt)
{
    OndrelLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    TestWindow window;
    window.setBounds (200, 150, 800, 600);
    juce::Component view;
    window.addAndMakeVisible (view);
    // Small and off the middle, so that an alert centred on the view, around (60, 35) in the
    // window, could not pass for one centred on the window.
    view.setBounds (10, 10, 100, 50);
    runMessageLoopFor (50);
    const auto middle = window.getScreenBounds().getCentre();

    // Opens one alert, notes its centre on the screen and closes it again. It waits until no modal
    // component is left, because the next call takes the one in front and must not find the old
    // alert.
    const auto alertCentre = [&view] (bool overWindow) -> juce::Point<int>
    {
        const auto options = juce::MessageBoxOptions().withTitle ("Delete").withMessage ("Delete the preset?")
                                                      .withButton ("Delete").withButton ("Cancel")
                                                      .withAssociatedComponent (&view);
        if (overWindow)
            showAlertOverWindow (options, nullptr);
        else
            showAlertAtPointer (options, nullptr);

        auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        if (alert == nullptr)
            return { -1, -1 };
        EXPECT_TRUE (alert->isOnDesktop());
        const auto centre = alert->getScreenBounds().getCentre();
        alert->exitModalState (0);
        auto* modal = juce::ModalComponentManager::getInstance();
        runMessageLoopUntil ([modal] { return modal->getNumModalComponents() == 0; }, 1000);
        return centre;
    };

    // With the window at (200, 150) and 800 x 600 in size, middle is (600, 450). The pointer at
    // (500, 400) is inside, so the alert opens there; the next two positions are outside and give
    // middle. The last row repeats the first pointer, so only overWindow makes the difference.
    const struct
    {
        const char* what;
        juce::Point<float> pointer;
        bool overWindow;
        juce::Point<int> expected;
    } rows[] = {
        { "the pointer inside the window", { 500.0f, 400.0f }, false, { 500, 400 } },
        { "the pointer in the screen's bottom right corner", { 1910.0f, 1070.0f }, false, middle },
        { "the pointer above the window", { 600.0f, 20.0f }, false, middle },
        { "asked over the window", { 500.0f, 400.0f }, true, middle },
    };

    for (const auto& row : rows)
    {
        // The pointer has to be in place before the alert opens, because its position decides
        // where the alert goes.
        ScopedMouse mouse (row.pointer);
        const auto centre = alertCentre (row.overWindow);
        EXPECT_NEAR (centre.x, row.expected.x, 1) << row.what;
        EXPECT_NEAR (centre.y, row.expected.y, 1) << row.what;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace
} // namespace ondrel::test
