/*
 * Covers the strip area: dragging strips to a new place, scrolling at its edges, strip widths and
 * container size, and the painted bands and drop marker. A drag runs through beginStripDrag,
 * stripDragMoved and dropDraggedStrips; the move turns a screen point into a drop slot, and the
 * drop reorders the list. Slots count visible strips from the left, with one more after the last.
 * Most figures rest on the ten default strips, each 100 px wide, so slot 5 starts at x 500.
 */
#include "MixerTestRig.h"

#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class StripAreaTest : public test::MixerWindowTest
{
protected:
    /** The screen point over container x (half-way down the strips). */
    juce::Point<int> screenAt (int x) const
    {
        return mixer->stripContainer.localPointToGlobal (juce::Point<int> (x, 400));
    }

    juce::StringArray order() const
    {
        juce::StringArray names;
        for (auto* strip : mixer->strips)
            names.add (strip->channelName);
        return names;
    }

    /** Drags strip `i` and drops it at container x. */
    void dragTo (int i, int x)
    {
        auto& strip = *mixer->strips[i];
        // The begin call has to come first, since a move is ignored for a strip that is not the
        // dragged one.
        mixer->beginStripDrag (strip);
        mixer->stripDragMoved (strip, screenAt (x));
        mixer->dropDraggedStrips (strip, screenAt (x));
    }

    // Builds the expected order. The index counts in the list after the moved names are taken out,
    // not in the original: with A B C D, moving B to 2 gives A C B D. Names are inserted in the
    // order given.
    static juce::StringArray moved (juce::StringArray names, const juce::StringArray& which, int at)
    {
        for (const auto& name : which)
            names.removeString (name);
        for (int i = 0; i < which.size(); ++i)
            names.insert (at + i, which[i]);
        return names;
    }

};

//==============================================================================
TEST_F (StripAreaTest, AnUnselectedStripMovesAloneASelectedOneTakesTheSelection)
{
    const auto start = order();
    for (int i : { 1, 2, 3 })
        mixer->strips[i]->setSelected (true);

    dragTo (6, 50);   // Aux 2 to the front
    EXPECT_EQ (order(), moved (start, { "Aux 2" }, 0));

    // One of Audio 2, Audio 4 and Aux 1 dragged before Aux 4: all three go, in their order.
    const auto before = order();
    clearStripSelection();
    for (auto* name : { "Audio 2", "Audio 4", "Aux 1" })
        mixer->strips[before.indexOf (name)]->setSelected (true);

    // x 850 lies on Aux 4, slot 8. The three moved strips all stand to its left, so once they are
    // out the slot becomes 8 - 3 = 5.
    dragTo (before.indexOf ("Audio 4"), 850);
    EXPECT_EQ (order(), moved (before, { "Audio 2", "Audio 4", "Aux 1" }, 5));
    EXPECT_EQ (order()[8], "Aux 4");
    EXPECT_EQ (mixer->draggedStrip, nullptr);
    EXPECT_EQ (mixer->dropSlot, -1);
}

TEST_F (StripAreaTest, AChannelSumHeadTakesItsMembersAlong)
{
    const auto start = order();
    auto& head = *mixer->strips[2];
    // The stack fields are set without the routing that belongs to them. No layoutStrips call may
    // stand between here and the drag, because a layout clears the fields of strips that are not
    // routed to the stack's bus.
    head.stackHead = true;
    head.stackOf = 257;
    mixer->strips[3]->stackOf = 257;
    mixer->strips[4]->stackOf = 257;
    mixer->strips[7]->stackOf = 258;   // another stack's member stays

    // x 950 is slot 9, the master. The head and its two members come from the left of it, so they
    // land at 9 - 3 = 6.
    dragTo (2, 950);
    EXPECT_EQ (order(), moved (start, { "Audio 3", "Audio 4", "Sample Pad" }, 6));
    EXPECT_EQ (order()[9], "Master");
}

TEST_F (StripAreaTest, ADropLandsBeforeTheStripUnderThePointerOnEitherHalf)
{
    const auto start = order();

    // The pointer is on slot 5. Audio 1 leaves from index 0, which shifts the target to 4.
    dragTo (0, 510);   // left half of Aux 1 (x 500..600)
    const auto left = order();
    EXPECT_EQ (left, moved (start, { "Audio 1" }, 4));

    // Brings back the starting order. The new strips need a layout before the drag, since slots
    // are found from their widths.
    mixer->strips.clear (true);
    mixer->buildDefaultChannels();
    mixer->layoutStrips();
    dragTo (0, 590);   // right half of the same strip
    EXPECT_EQ (order(), left);
}

TEST_F (StripAreaTest, DroppingOnItsOwnSlotOrTheNextKeepsTheOrderAndTheEndsClamp)
{
    const auto start = order();
    // Strip 4 covers x 400 to 500. Slot 4 is its own, and slot 5 becomes 5 - 1 = 4 once the strip
    // is taken out, so both drops leave it in place.
    dragTo (4, 450);
    EXPECT_EQ (order(), start);
    dragTo (4, 550);
    EXPECT_EQ (order(), start);

    auto& strip = *mixer->strips[3];
    mixer->beginStripDrag (strip);
    mixer->stripDragMoved (strip, screenAt (-200));
    EXPECT_EQ (mixer->dropSlot, 0);
    mixer->stripDragMoved (strip, screenAt (5000));
    // 10 is the slot after the last of ten strips. Removing the dragged strip turns it into index
    // 9 for the drop.
    EXPECT_EQ (mixer->dropSlot, 10);
    mixer->dropDraggedStrips (strip, screenAt (5000));
    EXPECT_EQ (order(), moved (start, { "Audio 4" }, 9));

    // Only the dragged strip moves the drop slot.
    mixer->beginStripDrag (*mixer->strips[0]);
    mixer->stripDragMoved (*mixer->strips[1], screenAt (700));
    EXPECT_EQ (mixer->dropSlot, -1);
}

TEST_F (StripAreaTest, TheEdgesOfTheStripAreaScrollWhileDragging)
{
    mixer->setSize (600, 800);
    const auto area = mixer->viewport.getScreenBounds();
    juce::Point<int> mouse (area.getRight() - 10, area.getCentreY());
    // The lambda reads the local by reference, so changing mouse further down moves the pointer
    // the mixer sees.
    mixer->mouseScreenPosition = [&mouse] { return mouse; };

    // No drag, no scroll.
    mixer->autoScrollWhileDragging();
    EXPECT_EQ (mixer->viewport.getViewPositionX(), 0);

    mixer->beginStripDrag (*mixer->strips[0]);
    std::vector<int> positions;
    // 20 steps of 27 px would make 540 px, more than 1000 px of strips leave to scroll in a window
    // 600 px wide. The last calls therefore stop at the end of the content.
    for (int i = 0; i < 20; ++i)
    {
        mixer->autoScrollWhileDragging();
        positions.push_back (mixer->viewport.getViewPositionX());
    }

    const int end = mixer->stripContainer.getWidth() - mixer->viewport.getViewWidth();
    EXPECT_EQ (positions[0], 27);
    EXPECT_EQ (positions[1], 54);
    EXPECT_EQ (positions.back(), end);
    // The mouse has not moved, yet the strips have passed under it, so scrolling must update the
    // drop slot as well. The container x is the pointer's offset in the viewport plus the scroll
    // position.
    EXPECT_EQ (mixer->dropSlot, mixer->visibleIndexAt (mouse.x - area.getX() + end));

    // Deep in the left zone the step is larger, and the start of the content stops it.
    mouse.x = area.getX();
    // At the very edge the step is 32 px, against 27 px at 10 px inside it.
    mixer->autoScrollWhileDragging();
    EXPECT_EQ (mixer->viewport.getViewPositionX(), end - 32);
    for (int i = 0; i < 20; ++i)
        mixer->autoScrollWhileDragging();
    EXPECT_EQ (mixer->viewport.getViewPositionX(), 0);
}

//==============================================================================
TEST_F (StripAreaTest, TheContainerFillsTheViewportAndIsAtLeast880High)
{
    struct Case
    {
        int mixerW, mixerH;
        bool withStrips;
        // A scroll bar takes 10 px from the other direction. A mixer 760 high leaves a 700 px
        // viewport, below the minimum of 880, so the vertical bar cuts 600 px of width to 590. At
        // 1060 the viewport is 1000 high, and 1000 px of strips in 600 px bring a horizontal bar
        // that leaves 990.
        int containerW, containerH;
    };
    // The viewport is the mixer less 60 px of bars.
    const Case cases[] = {
        { 600, 760, false, 590, 880 },    // 700 high: a vertical bar, no strips
        { 1400, 760, true, 1390, 880 },   // 700 high, the strips fit
        { 600, 1060, true, 1000, 990 },   // 1000 high, the strips overflow: a horizontal bar
        { 1400, 1060, true, 1400, 1000 }, // 1000 high, everything fits
    };

    for (const auto& c : cases)
    {
        if (! c.withStrips)
            mixer->strips.clear (true);
        else if (mixer->strips.isEmpty())
            mixer->buildDefaultChannels();

        // The strips are in place before this call, because the resize is what lays them out.
        mixer->setSize (c.mixerW, c.mixerH);
        EXPECT_EQ (mixer->stripContainer.getWidth(), c.containerW) << c.mixerW << "x" << c.mixerH;
        EXPECT_EQ (mixer->stripContainer.getHeight(), c.containerH) << c.mixerW << "x" << c.mixerH;

        for (auto* strip : mixer->strips)
            EXPECT_EQ (strip->getHeight(), c.containerH);
    }
}

TEST_F (StripAreaTest, StripsSitSideBySideWithTheirWidthsHiddenOnesTakingNoRoom)
{
    // Strip 4 is hidden as the only member of a folded Channel Sum stack whose head is
    // the first Aux strip.
    constexpr int bus = 300;
    ChannelStrip* head = nullptr;
    for (auto* strip : mixer->strips)
        if (head == nullptr && strip->getType() == ChannelStrip::ChannelType::aux)
            head = strip;
    ASSERT_NE (head, nullptr);
    // The head's input and the member's output must both be on bus 300. Otherwise the layout would
    // clear the stack fields and strip 4 would show.
    head->setInputId (sourceIdForBus (bus));
    head->stackHead = true;
    head->stackOf = bus;
    head->stackCollapsed = true;
    mixer->strips[4]->setOutputId (destinationIdForBus (bus));
    mixer->strips[4]->stackOf = bus;

    // A strip's own width wins over the default width set on the next line.
    mixer->strips[2]->ownWidth = 150;
    setDefaultStripWidth (76);
    mixer->layoutStrips();

    std::vector<int> xs, widths;
    for (auto* strip : mixer->visibleStrips())
    {
        xs.push_back (strip->getX());
        widths.push_back (strip->getWidth());
    }

    // Strip 2 starts at 2 * 76 = 152 and is 150 wide, so the next visible one starts at 302. Strip
    // 4 leaves no gap.
    EXPECT_EQ (xs, (std::vector<int> { 0, 76, 152, 302, 378, 454, 530, 606, 682 }));
    EXPECT_EQ (widths, (std::vector<int> { 76, 76, 150, 76, 76, 76, 76, 76, 76 }));
    EXPECT_EQ (mixer->strips[4]->getWidth(), 100);   // the hidden strip keeps its old bounds

    // The position counts visible strips from 1: strips 0 to 3 come before this one and strip 4 is
    // hidden, so it is number 5 of 9.
    EXPECT_EQ (mixer->strips[5]->stripPosition, 5);
    EXPECT_EQ (mixer->strips[5]->stripCount, 9);

    // Out-of-range points clamp to 0 and to the visible count. An edge belongs to the strip on its
    // right: 151 is still strip 1, 152 is strip 2.
    EXPECT_EQ (mixer->visibleIndexAt (-5), 0);
    EXPECT_EQ (mixer->visibleIndexAt (151), 1);
    EXPECT_EQ (mixer->visibleIndexAt (152), 2);
    EXPECT_EQ (mixer->visibleIndexAt (5000), 9);
    EXPECT_EQ (mixer->visibleStripsWidth (3), 302);
    // A count beyond the nine visible strips gives the full width, 8 * 76 + 150 = 758.
    EXPECT_EQ (mixer->visibleStripsWidth (20), 758);
}

//==============================================================================
juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

TEST_F (StripAreaTest, TheBandsLieBehindTheBarsAndNeverTakeNegativeSizes)
{
    mixer->strips.clear (true);
    // Without strips, nothing covers the middle band at the sampled points.
    mixer->setSize (400, 300);
    auto image = mixer->createComponentSnapshot (mixer->getLocalBounds(), false);
    const juce::Colour panel (0xff2a2a2e), middle (0xff3a3a3f);

    EXPECT_EQ (pixel (image, 200, 0), panel);
    EXPECT_EQ (pixel (image, 200, 30), panel);
    EXPECT_EQ (pixel (image, 200, 150), middle);
    EXPECT_EQ (pixel (image, 200, 299), panel);
    EXPECT_EQ (pixel (image, 200, 273), panel);

    // 50 px high: no middle, the bands overlap (no section, so no item runs over them).
    mixer->handleToolbarMenuResult (1997);
    mixer->setSize (400, 50);
    image = mixer->createComponentSnapshot (mixer->getLocalBounds(), false);
    for (int y : { 0, 10, 40, 49 })
        EXPECT_EQ (pixel (image, 397, y), panel) << y;
    // Every row is checked, because a middle band with a wrong size could show up at any height.
    for (int y = 0; y < 50; ++y)
        EXPECT_NE (pixel (image, 397, y), middle) << y;
}

TEST_F (StripAreaTest, TheDropMarkerStandsAtTheLeftEdgeOfTheSlotInsideTheStripArea)
{
    const juce::Colour marker (0xff70a0e0);
    // Collects the columns of row 300, which runs through the strip area, whose pixels have
    // exactly the marker colour.
    const auto markerColumns = [this, marker]
    {
        auto image = mixer->createComponentSnapshot (mixer->getLocalBounds(), false);
        juce::Array<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 300) == marker)
                columns.add (x);
        return columns;
    };

    auto& strip = *mixer->strips[0];
    mixer->beginStripDrag (strip);
    EXPECT_TRUE (markerColumns().isEmpty());   // no slot yet

    mixer->stripDragMoved (strip, screenAt (250));   // middle of the third strip
    // The marker is 4 px wide and centred on the slot's left edge: slot 2 starts at 200, which
    // gives 198 to 201.
    EXPECT_EQ (markerColumns(), juce::Array<int> ({ 198, 199, 200, 201 }));

    mixer->stripDragMoved (strip, screenAt (3000));  // beyond the last strip
    EXPECT_EQ (markerColumns(), juce::Array<int> ({ 998, 999, 1000, 1001 }));

    // A narrower window keeps the marker inside the strip area.
    mixer->setSize (600, 800);
    // The slot after the last strip is at x 1000, outside a window 600 px wide, so the marker is
    // held at the viewport's right edge.
    mixer->stripDragMoved (strip, screenAt (3000));
    const auto columns = markerColumns();
    ASSERT_FALSE (columns.isEmpty());
    EXPECT_LE (columns.getLast(), mixer->viewport.getRight());
    EXPECT_GE (columns.getFirst(), mixer->viewport.getRight() - 2);
}

} // namespace
