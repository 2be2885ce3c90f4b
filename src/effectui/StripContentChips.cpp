/*
 * Runs the chip row that navigates and reorders the chain. A chip tells click, drag and right
 * click apart and reports each through a callback, which the view turns into a scroll, a drop test
 * or a menu. Drops and menu choices both end in moveSlot(), which changes the model and then
 * refreshes the whole view. Chip texts are rewritten by the view's regular sync, and only where a
 * chip's recorded state has changed.
 */
#include "effectui/StripContent.h"

#include "effects/framework/EffectRegistry.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

// The chip row of the FX Chain view: one chip per shown slot, clicked to scroll there,
// dragged onto another chip or moved from its menu to reorder the chain.

namespace
{
// Item ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
constexpr int chipMoveLeft = 1;
constexpr int chipMoveRight = 2;

juce::String chipEntryName (int entry)
{
    return entry >= 0 && entry < catalogueSize ? juce::String (catalogueName (entry)) : juce::String ("- Empty -");
}

// Gives the drop point and the chips' areas one common space; each chip's own coordinates start at
// its own corner.
juce::Point<int> inTopLevelSpace (const juce::Component& c, juce::Point<int> local)
{
    return c.getTopLevelComponent()->getLocalPoint (&c, local);
}
} // namespace

//==============================================================================
void StripContent::SlotChip::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;

    // The base class never sees the right button, so it cannot count as a click that scrolls to
    // the slot.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::TextButton::mouseDown (e);
}

void StripContent::SlotChip::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // Up to 6 pixels of movement still count as a click. Once past that the gesture stays a drag,
    // even if the pointer returns to where it began.
    if (! dragging && juce::roundToInt (e.getDistanceFromDragStart()) > 6)
    {
        dragging = true;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    if (! dragging)
        juce::TextButton::mouseDrag (e);
}

void StripContent::SlotChip::mouseUp (const juce::MouseEvent& e)
{
    // In JUCE a mouse-up event still carries the button being released, so this matches the right
    // press that mouseDown() handled.
    if (e.mods.isRightButtonDown())
        return;

    if (! dragging)
    {
        juce::TextButton::mouseUp (e);
        return;
    }

    dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // The base class saw the press but is not told of the release, as that would fire onClick; its
    // pressed look has to be cleared by hand.
    setState (juce::Button::buttonNormal);

    if (onDrop)
        onDrop (inTopLevelSpace (*this, e.getPosition()));
}

//==============================================================================
void StripContent::layoutChips()
{
    const int n = std::max (shownSlotCount(), 1);
    // Shares the space left of the layout button. With that button at 912 and six chips, each is
    // (912 - 40) / 6 = 145 wide and the last ends at 900. A negative width is cut to 0 below.
    const int cw = (layoutButton.getX() - (4 * n + 16)) / n;

    for (int i = 0; i < chips.size(); ++i)
    {
        chips[i]->setBounds (10 + i * (cw + 4), 48, std::max (0, cw), 28);
        chips[i]->setVisible (i < n);
    }
}

void StripContent::refreshChips()
{
    for (int i = 0; i < chips.size(); ++i)
    {
        auto* chip = chips[i];
        const int c = model->slotEffect (i);
        const bool bypassed = c >= 0 && model->isBypassed (c);
        // Packs entry and bypass into one number: entry 5 gives 10, or 11 when bypassed, and an
        // empty slot gives -1.
        const int shown = c < 0 ? -1 : c * 2 + (bypassed ? 1 : 0);

        // Texts and colours change only with the chip's entry or bypass.
        if (i < (int) chipEntries.size())
        {
            if (chipEntries[(size_t) i] == shown)
                continue;

            chipEntries[(size_t) i] = shown;
        }

        const auto name = chipEntryName (c);
        const auto text = c < 0 ? juce::String ("***") : juce::String (i + 1) + " " + name;

        chip->setButtonText (text);

        chip->setColour (juce::TextButton::buttonColourId, juce::Colour (bypassed ? 0xff141416 : 0xff4a4a50));
        chip->setColour (juce::TextButton::textColourOffId, juce::Colour (bypassed ? 0xff909098 : 0xffffffff));

        auto title = "Go to slot " + juce::String (i + 1);
        title += c < 0 ? juce::String (", empty") : ", " + name;

        if (bypassed)
            title += ", bypassed";

        chip->setTitle (title);
    }
}

void StripContent::dropChip (int source, juce::Point<int> point)
{
    for (int i = 0; i < chips.size(); ++i)
    {
        auto* chip = chips[i];

        // Hidden chips keep bounds inside the row and must not catch a drop. A drop on the source
        // itself or outside the chips changes nothing.
        if (i == source || ! chip->isVisible())
            continue;

        const auto topLeft = inTopLevelSpace (*chip, {});
        const juce::Rectangle<int> area (topLeft.x, topLeft.y, chip->getWidth(), chip->getHeight());

        if (area.contains (point))
        {
            moveSlot (source, i);
            return;
        }
    }
}

void StripContent::moveSlot (int from, int to)
{
    const int count = model->slotCount();

    // Also catches the menu's neighbour positions when they fall outside the chain, such as -1
    // from the first slot.
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;

    // Moves by swaps of neighbours, so the slots in between shift by one and keep their order.
    // From 1 to 4 it swaps 1 with 2, 2 with 3 and 3 with 4; a single swap of 1 and 4 would throw
    // slot 4's effect back to 1. A refused swap ends the loop.
    for (int e = from;;)
    {
        const int f = from < to ? e + 1 : e - 1;

        if (! model->swapSlots (e, f) || f == to)
            break;

        e = f;
    }

    const int c = model->slotEffect (to);
    const auto name = c < 0 ? juce::String ("Empty slot") : chipEntryName (c);
    announce (name + " moved to slot " + juce::String (to + 1));
    fullRefresh();
}

juce::PopupMenu StripContent::buildChipMenu (int slot) const
{
    juce::PopupMenu menu;
    menu.addItem (chipMoveLeft, "Move left", slot > 0);
    menu.addItem (chipMoveRight, "Move right", slot < model->slotCount() - 1);
    return menu;
}

void StripContent::chipMenuChosen (int slot, int result)
{
    if (result == chipMoveLeft)
        moveSlot (slot, slot - 1);
    else if (result == chipMoveRight)
        moveSlot (slot, slot + 1);
}

void StripContent::showChipMenu (int slot)
{
    if (! juce::isPositiveAndBelow (slot, chips.size()))
        return;

    // The menu is asynchronous and the view may be deleted while it is open; the safe pointer then
    // turns null and the choice is dropped.
    const juce::Component::SafePointer<StripContent> safe (this);
    const auto itemHeight = beginBigMenu();

    buildChipMenu (slot).showMenuAsync (juce::PopupMenu::Options()
                                            .withTargetComponent (chips[slot])
                                            .withStandardItemHeight (itemHeight),
                                        [safe, slot] (int result)
                                        {
                                            if (auto* view = safe.getComponent(); view != nullptr && result > 0)
                                                view->chipMenuChosen (slot, result);
                                        });
}

void StripContent::goToSlot (int slot)
{
    if (slot < 0 || slot >= slotPanels.size())
        return;

    // Panel positions are already in the column's coordinates, which the view position uses too.
    // The panel lands 6 below the top edge, or as near as the start of the chain allows.
    chainViewport.setViewPosition (std::max (slotPanels[slot]->getX() - 6, 0), std::max (slotPanels[slot]->getY() - 6, 0));
    announce ("Slot " + juce::String (slot + 1) + ", " + chipEntryName (model->slotEffect (slot)));
}

} // namespace ondrel
