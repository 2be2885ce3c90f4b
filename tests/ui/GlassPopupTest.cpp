/*
 * Checks a popup's placement as pure arithmetic on given screen areas, then its layout, painting
 * and closing without putting it on the desktop. The closing tests use modalPopup, which hands the
 * popup over to JUCE's modal handling; a dismissal deletes it once the message loop runs, and
 * deletedSoon waits for that. The last group closes a popup from a component inside it, with a
 * CallOutBox as the second choice.
 */
#include "ui/GlassPopup.h"
#include "ui/OndrelLookAndFeel.h"

#include "MessageLoop.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

DisplayAreas twoScreens()
{
    DisplayAreas a;
    a.userAreas.add ({ 0, 0, 1920, 1040 });
    a.userAreas.add ({ 1920, 0, 1280, 984 });
    a.mainIndex = 0;
    return a;
}

struct PopupPlacementRow
{
    const char* what;
    juce::Rectangle<int> anchor;
    juce::Point<int> size;
    juce::Rectangle<int> expected;
};

class GlassPopupPlacement : public ::testing::TestWithParam<PopupPlacementRow>
{
};

TEST_P (GlassPopupPlacement, Bounds)
{
    const auto& row = GetParam();
    EXPECT_EQ (GlassPopup::placement (row.anchor, row.size, twoScreens()), row.expected) << row.what;
}

// The first area ends at y 1040. An anchor at 1010 would need 1010 + 20 + 2 + 40 = 1072 below, so
// the popup goes above, at 1010 - 2 - 40 = 968. From 978 it ends exactly at 1040 and stays below.
// On the second screen, which ends at x 3200 and y 984, the same rules give 3200 - 96 = 3104 and
// 950 - 42 = 908. Excess height is cut, but excess width is kept.
INSTANTIATE_TEST_SUITE_P (Table, GlassPopupPlacement, ::testing::Values (
    PopupPlacementRow { "below the anchor, 2 px apart", { 100, 200, 40, 20 }, { 96, 40 }, { 100, 222, 96, 40 } },
    PopupPlacementRow { "at the bottom edge: above the anchor", { 100, 1010, 40, 20 }, { 96, 40 }, { 100, 968, 96, 40 } },
    PopupPlacementRow { "just fits below", { 100, 978, 40, 20 }, { 96, 40 }, { 100, 1000, 96, 40 } },
    PopupPlacementRow { "at the right edge: moved left", { 1900, 200, 20, 20 }, { 96, 40 }, { 1824, 222, 96, 40 } },
    PopupPlacementRow { "left of the area: moved right", { -50, 200, 20, 20 }, { 96, 40 }, { 0, 222, 96, 40 } },
    PopupPlacementRow { "higher than the area: cut, top of the area", { 100, 500, 20, 20 }, { 96, 1200 }, { 100, 0, 96, 1040 } },
    PopupPlacementRow { "second screen by the anchor's centre", { 3150, 950, 40, 20 }, { 96, 40 }, { 3104, 908, 96, 40 } },
    PopupPlacementRow { "anchor outside every screen: the main one", { 5000, 200, 20, 20 }, { 96, 40 }, { 1824, 222, 96, 40 } },
    PopupPlacementRow { "wider than the area: its left edge", { 500, 200, 20, 20 }, { 2000, 40 }, { 0, 222, 2000, 40 } }));

TEST (GlassPopupPlacementWithoutDisplays, OpensBelowTheAnchor)
{
    // With no area to fit into, nothing is moved or cut: the top is 20 + 40 + 2 = 62.
    EXPECT_EQ (GlassPopup::placement ({ 10, 20, 30, 40 }, { 50, 60 }, {}), juce::Rectangle<int> (10, 62, 50, 60));
}

//==============================================================================
std::unique_ptr<juce::Component> contentOfSize (int w, int h)
{
    auto c = std::make_unique<juce::Component>();
    c->setSize (w, h);
    return c;
}

/** A popup in its modal state, as launch leaves it, but not on the desktop. */
juce::Component::SafePointer<GlassPopup> modalPopup (std::unique_ptr<juce::Component> content)
{
    auto* popup = new GlassPopup (std::move (content));
    // The last argument asks JUCE to delete the popup when its modal state ends, which is why a
    // plain new is enough and callers get only a SafePointer. A popup that is not dismissed stays
    // modal into the next test.
    popup->enterModalState (false, nullptr, true);
    return popup;
}

bool deletedSoon (const juce::Component::SafePointer<GlassPopup>& popup)
{
    return runMessageLoopUntil ([&popup] { return popup == nullptr; }, 2000);
}

TEST (GlassPopup, SizesItselfToTheContentAndInsetsIt)
{
    auto content = contentOfSize (84, 28);
    // Taken before the move, which leaves the unique_ptr empty.
    auto* raw = content.get();
    GlassPopup popup (std::move (content));

    EXPECT_EQ (popup.getWidth(), 96);
    EXPECT_EQ (popup.getHeight(), 40);
    EXPECT_EQ (raw->getBounds(), juce::Rectangle<int> (6, 6, 84, 28));
    EXPECT_EQ (popup.getContent(), raw);
    EXPECT_FALSE (popup.isOpaque());

    // 8 px less two insets of 6 would be -4, so the content is held at 0.
    popup.setSize (8, 8);
    EXPECT_EQ (raw->getBounds(), juce::Rectangle<int> (6, 6, 0, 0)) << "never negative";
}

TEST (GlassPopup, PaintsThePanelCardWithClearCorners)
{
    GlassPopup popup (contentOfSize (20, 20));
    auto image = blankImage (popup.getWidth(), popup.getHeight());
    {
        juce::Graphics g (image);
        popup.paint (g);
    }

    EXPECT_TRUE (near (image.getPixelAt (16, 16), juce::Colour (OndrelColours::panel))) << describe (image.getPixelAt (16, 16));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (GlassPopup, EscapeWithoutModifiersDismissesAndDeletes)
{
    auto popup = modalPopup (contentOfSize (20, 20));

    EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));
    // Deletion would come late, so the loop must run before the popup can be said to have
    // survived.
    runMessageLoopFor (20);
    ASSERT_NE (popup, nullptr);

    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (deletedSoon (popup));
}

TEST (GlassPopup, AClickOutsideDismisses)
{
    auto popup = modalPopup (contentOfSize (20, 20));
    // JUCE calls this on the modal component when input aimed at something else is blocked, such
    // as a click outside.
    popup->inputAttemptWhenModal();
    EXPECT_TRUE (deletedSoon (popup));
}

TEST (GlassPopup, DismissDoesNothingUnlessItIsTheTopmostModal)
{
    auto popup = modalPopup (contentOfSize (20, 20));
    auto above = modalPopup (contentOfSize (10, 10));

    // The popup is covered by another modal one, so this call is dropped, not remembered: once the
    // upper one is gone, dismiss must be called again.
    popup->dismiss();
    runMessageLoopFor (20);
    EXPECT_NE (popup, nullptr);

    above->dismiss();
    EXPECT_TRUE (deletedSoon (above));
    popup->dismiss();
    EXPECT_TRUE (deletedSoon (popup));
}

//==============================================================================
TEST (DismissEnclosingPopup, ClosesTheNearestGlassPopupFromDeepInside)
{
    struct Nested : juce::Component
    {
        Nested()
        {
            addAndMakeVisible (middle);
            middle.addAndMakeVisible (inner);
            setSize (40, 40);
        }

        juce::Component middle, inner;
    };

    auto content = std::make_unique<Nested>();
    auto* inner = &content->inner;
    auto popup = modalPopup (std::move (content));

    dismissEnclosingPopup (inner);
    EXPECT_TRUE (deletedSoon (popup));
}

TEST (DismissEnclosingPopup, FallsBackToACallOutBox)
{
    juce::Component parent;
    parent.setSize (400, 400);
    juce::Component content;
    content.setSize (50, 50);
    juce::Component inner;
    content.addAndMakeVisible (inner);

    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    // The box lives on the stack, so it enters its modal state without asking to be deleted. Its
    // closing is therefore seen by its becoming invisible, not by a null pointer. It is declared
    // last and so destroyed before its content and parent.
    box.enterModalState (false);
    ASSERT_TRUE (box.isVisible());

    dismissEnclosingPopup (&inner);
    EXPECT_TRUE (runMessageLoopUntil ([&box] { return ! box.isVisible(); }, 2000));
    EXPECT_FALSE (box.isCurrentlyModal());
}

TEST (DismissEnclosingPopup, NothingWithoutAPopup)
{
    juce::Component alone;
    dismissEnclosingPopup (&alone);
    dismissEnclosingPopup (nullptr);

    auto popup = modalPopup (contentOfSize (10, 10));
    dismissEnclosingPopup (&alone);  // not inside it: stays open
    runMessageLoopFor (20);
    ASSERT_NE (popup, nullptr);
    popup->dismiss();
    EXPECT_TRUE (deletedSoon (popup));
}

} // namespace
} // namespace ondrel::test
