/*
 * Checks a preset's row in a popup menu and the header entries above such rows. Pointer positions
 * go straight to the item, so no menu has to be open, and the delete and rename actions write the
 * names they receive into a Calls record. Positions in the tests rely on the 200 x 30 size that
 * makeItem sets.
 */
#include "effectui/PresetMenuItem.h"

#include "core/Translation.h"

#include <gtest/gtest.h>

using namespace ondrel;

namespace
{
    // The names each action was called with. The item's callbacks hold a reference to it, so
    // declare it before the item, which is then destroyed first.
    struct Calls
    {
        juce::StringArray deleted, renamed;
    };

    std::unique_ptr<PresetMenuItem> makeItem (Calls& calls, bool current, bool deletable, bool withRename)
    {
        auto item = std::make_unique<PresetMenuItem> (
            "Warm Vocal", current, deletable,
            [&calls] (const juce::String& n) { calls.deleted.add (n); },
            withRename ? PresetMenuItem::NameAction ([&calls] (const juce::String& n) { calls.renamed.add (n); })
                       : PresetMenuItem::NameAction());
        item->setSize (200, 30);
        return item;
    }

    // Paints the whole item onto a transparent image for each pixel read, so an alpha of 0 means
    // that nothing was drawn there.
    juce::Colour pixel (PresetMenuItem& item, int x, int y)
    {
        juce::Image image (juce::Image::ARGB, item.getWidth(), item.getHeight(), true);
        juce::Graphics g (image);
        item.paint (g);
        return image.getPixelAt (x, y);
    }

    //==============================================================================
    TEST (PresetMenuItem, TheEdgeZonesCallTheirActionsWithTheName)
    {
        Calls calls;
        auto item = makeItem (calls, false, true, true);

        EXPECT_TRUE (item->clickAt ({ 5.0f, 15.0f }));
        EXPECT_TRUE (item->clickAt ({ 190.0f, 15.0f }));
        EXPECT_FALSE (item->clickAt ({ 100.0f, 15.0f }));   // the row itself: chosen by the menu
        // The zones stop short of these points: x = 26 is already outside the left one, and 173.9
        // lies just before 200 - 26 on the right.
        EXPECT_FALSE (item->clickAt ({ 26.0f, 15.0f }));
        EXPECT_FALSE (item->clickAt ({ 173.9f, 15.0f }));
        // One entry in each list also shows that the three missed clicks called nothing.
        EXPECT_EQ (calls.deleted, juce::StringArray { "Warm Vocal" });
        EXPECT_EQ (calls.renamed, juce::StringArray { "Warm Vocal" });

        item->pointerMovedTo ({ 3.0f, 3.0f });
        EXPECT_TRUE (item->isOverDelete());
        // Moving straight from one zone to the other must drop the first without a pointerLeft
        // between.
        item->pointerMovedTo ({ 180.0f, 3.0f });
        EXPECT_FALSE (item->isOverDelete());
        EXPECT_TRUE (item->isOverRename());
        item->pointerLeft();
        EXPECT_FALSE (item->isOverRename());
    }

    TEST (PresetMenuItem, AFixedPresetHasNoZonesAndAWiderText)
    {
        Calls calls;
        auto item = makeItem (calls, true, false, false);
        EXPECT_FALSE (item->clickAt ({ 5.0f, 15.0f }));
        EXPECT_FALSE (item->clickAt ({ 190.0f, 15.0f }));
        EXPECT_TRUE (calls.deleted.isEmpty());

        auto editable = makeItem (calls, true, true, true);
        // This item lacks both actions, yet its text gains only 26 pixels, the width of one zone
        // and not of two.
        EXPECT_EQ (item->textArea().getWidth(), editable->textArea().getWidth() + 26);
        EXPECT_EQ (editable->textArea(), juce::Rectangle<int> (44, 0, 124, 30));

        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        item->getIdealSize (w1, h1);
        editable->getIdealSize (w2, h2);
        EXPECT_EQ (h1, 30);
        // Both items carry the same name, so the text's width cancels out and the zone's 26 pixels
        // remain.
        EXPECT_EQ (w2 - w1, 26);
        EXPECT_GT (w1, 58);
    }

    TEST (PresetMenuItem, PaintsTheHighlightAndTheHotCross)
    {
        Calls calls;
        auto item = makeItem (calls, true, true, true);
        EXPECT_EQ (pixel (*item, 100, 2).getAlpha(), 0);   // not highlighted: no fill

        item->setHighlighted (true);
        EXPECT_EQ (pixel (*item, 100, 2), juce::Colour (0xff5a5a62));
        item->pointerMovedTo ({ 5.0f, 5.0f });
        // The middle of the cross: half of the 26-pixel zone across and half of the 30-pixel row
        // down.
        const auto cross = pixel (*item, 13, 15);
        // Bounds instead of an exact colour ask only that the hovered cross is clearly red.
        EXPECT_GT (cross.getRed(), 0xa0);
        EXPECT_LT (cross.getGreen(), 0x80);
    }

    TEST (PresetMenuItem, TheMenuHeaderHoldsTheChosenItemsAndASeparator)
    {
        juce::PopupMenu menu;
        addPresetMenuHeader (menu, 7, 8);
        addPresetMenuItem (menu, 100, "Warm", false, true, {}, [] (const juce::String&) {});

        // The iterator also stops at separators, so the header's two entries, its separator and
        // the preset make four steps.
        juce::PopupMenu::MenuItemIterator it (menu);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().itemID, 7);
        EXPECT_EQ (it.getItem().text, translate ("Save Preset"));
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().itemID, 8);
        EXPECT_EQ (it.getItem().text, translate ("Show in Explorer"));
        ASSERT_TRUE (it.next());
        EXPECT_TRUE (it.getItem().isSeparator);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().itemID, 100);
        EXPECT_EQ (it.getItem().text, "Warm");
        EXPECT_NE (it.getItem().customComponent, nullptr);
        EXPECT_FALSE (it.next());

        juce::PopupMenu none;
        // An id of 0 leaves its entry out.
        addPresetMenuHeader (none, 0, 0);
        EXPECT_EQ (none.getNumItems(), 0);

        juce::PopupMenu saveOnly;
        addPresetMenuHeader (saveOnly, 3, 0);
        EXPECT_EQ (saveOnly.getNumItems(), 1);   // separators are not counted
    }
}
