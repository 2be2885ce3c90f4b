#include "UiTestSupport.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

DisplayAreas areas (std::initializer_list<juce::Rectangle<int>> rects, int mainIndex)
{
    DisplayAreas a;
    for (auto r : rects)
        a.userAreas.add (r);
    a.mainIndex = mainIndex;
    return a;
}

const DisplayAreas fullHd = areas ({ { 0, 0, 1920, 1040 } }, 0);

//==============================================================================
TEST (PopupAnchor, HoldsWhileTheMouseStaysWithinTwoUnits)
{
    ScopedMouse mouse ({ 100.0f, 100.0f });
    setPopupAnchor ({ 500.0f, 400.0f });

    EXPECT_EQ (popupAnchor(), juce::Point<float> (500.0f, 400.0f));

    mouse.position = { 103.0f, 100.0f };
    EXPECT_EQ (popupAnchor(), juce::Point<float> (103.0f, 100.0f)) << "3 units away: the mouse";

    mouse.position = { 101.0f, 101.0f };
    EXPECT_EQ (popupAnchor(), juce::Point<float> (500.0f, 400.0f)) << "back within 2 units: the anchor again";

    mouse.position = { 102.0f, 100.0f };
    EXPECT_EQ (popupAnchor(), juce::Point<float> (500.0f, 400.0f)) << "exactly 2 units still holds";

    mouse.position = { 101.5f, 101.5f }; // 2.12 units
    EXPECT_EQ (popupAnchor(), mouse.position);
}

TEST (PopupAnchor, ANewAnchorRemembersTheMouseOfItsOwnMoment)
{
    ScopedMouse mouse ({ 10.0f, 10.0f });
    setPopupAnchor ({ 1.0f, 1.0f });
    mouse.position = { 300.0f, 300.0f };
    setPopupAnchor ({ 2.0f, 2.0f });

    EXPECT_EQ (popupAnchor(), juce::Point<float> (2.0f, 2.0f));
    mouse.position = { 10.0f, 10.0f };
    EXPECT_EQ (popupAnchor(), mouse.position);
}

//==============================================================================
struct PlacementRow
{
    juce::Point<int> anchor, size;
    juce::Rectangle<int> expected;
};

class Placement : public ::testing::TestWithParam<PlacementRow> {};

TEST_P (Placement, CentresOnTheAnchorInsideTheUserArea)
{
    const auto& row = GetParam();
    EXPECT_EQ (placementBounds (row.anchor, row.size, fullHd), row.expected);
}

INSTANTIATE_TEST_SUITE_P (FullHdWorkArea, Placement, ::testing::Values (
    PlacementRow { { 10, 10 },     { 400, 300 },   { 8, 8, 400, 300 } },
    PlacementRow { { 1915, 1035 }, { 400, 300 },   { 1512, 732, 400, 300 } },
    PlacementRow { { 1915, 10 },   { 400, 300 },   { 1512, 8, 400, 300 } },
    PlacementRow { { 10, 1035 },   { 400, 300 },   { 8, 732, 400, 300 } },
    PlacementRow { { 960, 520 },   { 400, 300 },   { 760, 370, 400, 300 } },
    PlacementRow { { 961, 521 },   { 401, 301 },   { 761, 371, 401, 301 } },
    PlacementRow { { 960, 520 },   { 2000, 1200 }, { 8, 8, 1904, 1024 } },
    PlacementRow { { 1900, 1000 }, { 2000, 1200 }, { 8, 8, 1904, 1024 } },
    PlacementRow { { 960, 520 },   { 1904, 300 },  { 8, 370, 1904, 300 } }));

TEST (Placement, AnAnchorOutsideEveryDisplayUsesTheMainDisplay)
{
    const auto two = areas ({ { 0, 0, 1920, 1040 }, { 1920, 0, 1280, 1000 } }, 1);

    EXPECT_EQ (placementBounds ({ -500, -500 }, { 400, 300 }, two), juce::Rectangle<int> (1928, 8, 400, 300));
    EXPECT_EQ (placementBounds ({ 100, 100 }, { 400, 300 }, two), juce::Rectangle<int> (8, 8, 400, 300))
        << "an anchor on the first display stays there";
    EXPECT_EQ (placementBounds ({ 3100, 990 }, { 400, 300 }, two), juce::Rectangle<int> (2792, 692, 400, 300));
}

TEST (Placement, ATinyUserAreaGivesAnEmptyWindowAtItsCorner)
{
    const auto tiny = areas ({ { 100, 100, 16, 16 } }, 0);
    EXPECT_EQ (placementBounds ({ 108, 108 }, { 400, 300 }, tiny), juce::Rectangle<int> (108, 108, 0, 0));
}

TEST (Placement, WithoutDisplaysTheWindowIsOnlyCentred)
{
    EXPECT_EQ (placementBounds ({ 100, 100 }, { 40, 30 }, {}), juce::Rectangle<int> (80, 85, 40, 30));
}

TEST (Placement, PlaceAtPointerUsesTheRoundedAnchor)
{
    ScopedDisplays displays (fullHd);
    ScopedMouse mouse ({ 1914.6f, 1034.6f });
    juce::Component window;
    window.setSize (400, 300);

    placeAtPointer (window);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1512, 732, 400, 300));

    mouse.position = { 700.4f, 500.4f };
    placeAtPointer (window);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (500, 350, 400, 300));
}

TEST (Placement, OpenAtPointerPlacesAgainWithTheSizeTheWindowHasLater)
{
    ScopedDisplays displays (fullHd);
    ScopedMouse mouse ({ 700.0f, 500.0f });
    juce::Component window;
    window.setSize (400, 300);

    openAtPointer (window);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (500, 350, 400, 300));

    window.setSize (200, 100);
    mouse.position = { 20.0f, 20.0f }; // the second placement keeps the first point
    runMessageLoopFor (30);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (600, 450, 200, 100));
}

TEST (Placement, AWindowDeletedBeforeTheSecondPlacementIsLeftAlone)
{
    ScopedDisplays displays (fullHd);
    ScopedMouse mouse ({ 700.0f, 500.0f });

    {
        juce::Component window;
        window.setSize (400, 300);
        openAtPointer (window);
    }

    runMessageLoopFor (30); // must not touch the deleted window
    SUCCEED();
}

//==============================================================================
struct DialogCentreRow
{
    const char* what;
    juce::Point<int> pointer;
    juce::Rectangle<int> window;
    bool overWindow;
    juce::Point<int> expected;
};

void PrintTo (const DialogCentreRow& row, std::ostream* os) { *os << row.what; }

class DialogCentre : public ::testing::TestWithParam<DialogCentreRow> {};

TEST_P (DialogCentre, IsThePointerInsideTheViewsWindowElseTheWindowsMiddle)
{
    const auto& row = GetParam();
    EXPECT_EQ (dialogCentre (row.pointer, row.window, row.overWindow), row.expected) << row.what;
}

// The mixer window of a 1920 x 1080 screen, below a 30-pixel panel.
const juce::Rectangle<int> mixerWindow { 100, 30, 1370, 900 };

INSTANTIATE_TEST_SUITE_P (MixerWindow, DialogCentre, ::testing::Values (
    DialogCentreRow { "inside", { 400, 300 }, mixerWindow, false, { 400, 300 } },
    DialogCentreRow { "on its top left edge", { 100, 30 }, mixerWindow, false, { 100, 30 } },
    DialogCentreRow { "just past its right edge", { 1470, 300 }, mixerWindow, false, { 785, 480 } },
    DialogCentreRow { "in the screen's bottom right corner", { 1918, 1078 }, mixerWindow, false, { 785, 480 } },
    DialogCentreRow { "in the panel above it", { 1900, 10 }, mixerWindow, false, { 785, 480 } },
    DialogCentreRow { "not known to the display", { -10, -10 }, mixerWindow, false, { 785, 480 } },
    DialogCentreRow { "inside, asked over the window", { 400, 300 }, mixerWindow, true, { 785, 480 } },
    DialogCentreRow { "no window", { 1918, 1078 }, {}, false, { 1918, 1078 } },
    DialogCentreRow { "no window, asked over it", { 1918, 1078 }, {}, true, { 1918, 1078 } }));

TEST (DialogCentre, AViewOnNoDesktopWindowHasNoWindowSoItsDialogsStayAtThePointer)
{
    ScopedDisplays displays (fullHd);
    ScopedMouse mouse ({ 1900.0f, 1030.0f });
    juce::Component view, dialog;
    view.setBounds (0, 0, 300, 200);
    dialog.setSize (400, 300);

    EXPECT_TRUE (ownerWindowBounds (&view).isEmpty());
    EXPECT_TRUE (ownerWindowBounds (nullptr).isEmpty());
    placeAtPointer (dialog, &view);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (1512, 732, 400, 300));
}

//==============================================================================
struct NoAlertLookAndFeel : public juce::LookAndFeel_V4
{
    juce::AlertWindow* createAlertWindow (const juce::String&, const juce::String&, const juce::String&,
                                          const juce::String&, const juce::String&, juce::MessageBoxIconType,
                                          int, juce::Component*) override
    {
        ++calls;
        return nullptr;
    }

    int calls = 0;
};

TEST (ShowAlertAtPointer, CallsBackWithZeroWhenNoAlertCanBeMade)
{
    NoAlertLookAndFeel lookAndFeel;
    juce::Component parent, child;
    parent.setLookAndFeel (&lookAndFeel);
    parent.addChildComponent (child);

    int result = -1;
    showAlertAtPointer (juce::MessageBoxOptions().withTitle ("Title").withMessage ("Message")
                                                 .withButton ("OK").withAssociatedComponent (&child),
                        [&result] (int r) { result = r; });

    EXPECT_EQ (lookAndFeel.calls, 1) << "the associated component's inherited look-and-feel makes the alert";
    EXPECT_EQ (result, 0);

    showAlertAtPointer (juce::MessageBoxOptions().withAssociatedComponent (&child), {}); // no callback: no crash
    parent.setLookAndFeel (nullptr);
}

} // namespace
} // namespace ondrel::test
