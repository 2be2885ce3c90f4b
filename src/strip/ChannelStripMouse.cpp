/*
 * Turns presses on a strip's body into clicks, selection, lasso, strip drags and section drags,
 * and paints the frame around a stack. mouseDown resets the gesture flags, serves the click zones
 * first and then handles selection; mouseDrag starts the armed gesture once the pointer has moved
 * far enough; mouseUp ends it. A plain press on a selected strip waits in pendingToggle until the
 * release, so a drag can begin without breaking up a multiple selection. The selection, its anchor
 * and the lasso's owner are shared between strips.
 */
#include "strip/ChannelStrip.h"

#include "strip/StripSelection.h"
#include "strip/StripServices.h"

namespace ondrel
{
namespace
{
// Pixels of travel that turn a press into a drag: 4 is still a click, 5 starts the gesture.
constexpr int dragThreshold = 5;

bool altHeld (const juce::ModifierKeys& mods)
{
    return mods.isAltDown() || currentModifiers().isAltDown();
}

bool ctrlHeld (const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() || currentModifiers().isCtrlDown();
}

using Type = ChannelStrip::ChannelType;
} // namespace

// Presses, drags, releases and double clicks on the strip's body, and the stack frame.

juce::Rectangle<int> ChannelStrip::stackFoldZone() const
{
    // The right half of the latency row, grown by 5 px above and below. It is larger than the
    // chevron drawn in paintStackFrame, so the fold is easier to hit.
    const auto row = areas.latency;
    return row.withLeft (row.getCentreX()).expanded (0, 5);
}

void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    const bool rightClick = e.mods.isRightButtonDown();
    const auto p = e.getPosition();

    if (! rightClick && presetCaptionLine().contains (p))
        enterPresetMode();

    pressPosition = p;
    sectionDragging = false;
    lassoArmed = false;
    lassoActive = false;
    stripDragging = false;
    // Stays true through the early returns below, so dragging after a press on the peak readout,
    // the icon or the badge cannot move the strip.
    pressedOutsideName = true;
    sectionDragKind = 0;

    if (! rightClick)
    {
        // Only the top 16 px of a section, or all of a lower one, start a section drag: 1 is
        // inserts, 2 is sends. The press still goes on to the selection code.
        if (areas.insert.withHeight (juce::jmin (16, areas.insert.getHeight())).contains (p))
            sectionDragKind = 1;
        else if (areas.sends.withHeight (juce::jmin (16, areas.sends.getHeight())).contains (p))
            sectionDragKind = 2;
    }

    // A right press opens one menu and returns, so it never changes the selection. The strip menu
    // is the fallback where no more specific area is hit.
    if (rightClick)
    {
        if (areas.name.contains (p))
            showColourPicker();
        else if (meterArea.contains (p))
            showMeterMenu();
        else if (const int section = sectionAtPoint (p); section >= 0)
            showSectionMenu (section);
        else
            showStripMenu();
        return;
    }

    if (peakArea.contains (p))
    {
        if (altHeld (e.mods))
        {
            for (auto* s : siblingStrips (*this))
                s->resetPeakHold();
        }
        else
        {
            resetPeakHold();
        }
        return;
    }

    if (stackHead && stackFoldZone().contains (p))
    {
        if (onToggleStackCollapsed)
            onToggleStackCollapsed();
        return;
    }

    if (areas.icon.contains (p))
    {
        showIconPicker();
        return;
    }

    if ((channelType == Type::audio || channelType == Type::aux) && ! areas.input.isEmpty() && areas.badge.contains (p))
    {
        toggleInputWidth();
        return;
    }

    // Selection.
    const bool shift = e.mods.isShiftDown();
    const bool ctrl = e.mods.isCtrlDown();
    pressedOutsideName = ! areas.name.contains (p);

    if (pressedOutsideName && ! shift && ! ctrl)
    {
        lassoArmed = true;
        // Kept in the parent's coordinates so that it can be compared with other strips. Without a
        // parent, adding getX() to the local position gives the same value.
        lassoStartX = getParentComponent() != nullptr ? e.getEventRelativeTo (getParentComponent()).getPosition().x
                                                      : p.x + getX();
    }

    auto& anchor = selectionAnchor();

    if (shift)
    {
        auto* from = anchor.getComponent();

        // A range needs another strip as anchor that is still selected, visible and in the same
        // parent. Otherwise the shift press acts as a plain one and this strip becomes the anchor.
        if (from != nullptr && from != this && from->isSelected() && from->isVisible()
            && from->getParentComponent() == getParentComponent())
        {
            clearStripSelection();
            // Set again after the clear, so a later shift press extends from the same fixed end.
            anchor = from;
            extendSelectionTo (*from, *this);
        }
        else
        {
            clearStripSelection();
            setSelected (true);
            anchor = this;
        }
    }
    else if (ctrl)
    {
        if (selected)
        {
            setSelected (false);

            // The anchor must not stay on a deselected strip; it moves to the last selected one,
            // or to none.
            if (anchor.getComponent() == this)
                anchor = selectedStrips().isEmpty() ? nullptr : selectedStrips().getLast();
        }
        else
        {
            setSelected (true);
            anchor = this;
        }
    }
    else if (selected)
    {
        // Decided in mouseUp, because this press may yet become a drag of the whole selection.
        pendingToggle = true;
    }
    else
    {
        clearStripSelection();
        setSelected (true);
        anchor = this;
    }
}

void ChannelStrip::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (sectionDragKind != 0)
    {
        if (! sectionDragging && p.getDistanceFrom (pressPosition) >= dragThreshold)
        {
            sectionDragging = true;
            lassoArmed = false;
            lassoActive = false;
            pendingToggle = false;
        }

        // Evaluated on each drag event, so pressing Alt or Ctrl midway switches to the copy
        // cursor.
        if (sectionDragging)
            setMouseCursor (altHeld (e.mods) || ctrlHeld (e.mods) ? juce::MouseCursor::CopyingCursor
                                                                   : juce::MouseCursor::DraggingHandCursor);
        return;
    }

    if (lassoArmed)
    {
        // Only horizontal travel counts, since the lasso selects by x range; moving 40 px straight
        // down starts nothing.
        if (! lassoActive && std::abs (p.x - pressPosition.x) >= dragThreshold)
        {
            lassoActive = true;
            lassoStrip() = this;
            pendingToggle = false;
        }

        if (lassoActive)
            if (auto* parent = getParentComponent())
                selectStripsInRange (*parent, lassoStartX, e.getEventRelativeTo (parent).getPosition().x);
        return;
    }

    if (! pressedOutsideName)
    {
        if (! stripDragging && p.getDistanceFrom (pressPosition) >= dragThreshold)
        {
            stripDragging = true;
            pendingToggle = false;

            if (onStripDragStart)
                onStripDragStart (*this);
        }

        if (stripDragging && onStripDragMove)
            onStripDragMove (*this, e.getScreenPosition());
    }
}

void ChannelStrip::mouseUp (const juce::MouseEvent& e)
{
    // The release belongs to dropSection alone. No click is pending here, as starting the section
    // drag cleared pendingToggle.
    if (sectionDragging)
    {
        dropSection (e);
        return;
    }

    sectionDragKind = 0;
    lassoArmed = false;
    lassoActive = false;

    if (lassoStrip().getComponent() == this)
        lassoStrip() = nullptr;

    if (stripDragging)
    {
        stripDragging = false;
        pendingToggle = false;

        if (onStripDragEnd)
            onStripDragEnd (*this, e.getScreenPosition());
    }

    if (pendingToggle)
    {
        pendingToggle = false;

        // With one strip selected, a click on its name deselects it and a click elsewhere leaves
        // it selected. With several, the click keeps just this strip.
        if (selectedStrips().size() <= 1)
        {
            if (! pressedOutsideName && selected)
            {
                setSelected (false);
                selectionAnchor() = nullptr;
            }
        }
        else
        {
            clearStripSelection();
            setSelected (true);
            selectionAnchor() = this;
        }
    }
}

void ChannelStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (areas.name.contains (e.getPosition()))
        showNameEditor();
}

//==============================================================================
void ChannelStrip::paintStackFrame (juce::Graphics& g)
{
    const bool member = stackOf > 0 && ! stackHead;

    if (! stackHead && ! (member && stackPosition > 0))
        return;

    const float w = (float) getWidth();
    const float b = (float) (muteToggle.getBottom() + 8);
    auto frameColour = juce::Colour (0xff7a7a80);
    bool memberVisible = false;

    // One pass serves both cases: a member looks for its head's colour, keeping the grey if there
    // is none, and a head learns whether any member is visible.
    for (auto* s : siblingStrips (*this))
    {
        if (s == this || s->stackOf != stackOf)
            continue;

        if (member && s->stackHead)
            frameColour = s->colour.withAlpha ((juce::uint8) 0xff);
        else if (stackHead && ! s->stackHead && s->isVisible())
            memberVisible = true;
    }

    if (stackHead)
    {
        frameColour = colour;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w - 1.0f, (float) getHeight()));
    }

    // A head closes the frame itself when no member is shown beside it; otherwise the member at
    // position 3 or 4 does.
    const bool rightEnd = stackHead ? (stackCollapsed || getParentComponent() == nullptr || ! memberVisible)
                                    : (stackPosition == 3 || stackPosition == 4);

    // Each strip draws its own slice. The top and bottom lines span the full width so that
    // neighbouring slices join, the head adds the rounded left side and the last strip the right.
    juce::Path frame;
    frame.startNewSubPath (0.0f, 5.0f);
    frame.lineTo (w - 1.0f, 5.0f);
    frame.startNewSubPath (0.0f, b - 1.0f);
    frame.lineTo (w - 1.0f, b - 1.0f);

    if (stackHead)
    {
        frame.startNewSubPath (8.0f, 5.0f);
        frame.quadraticTo (1.0f, 5.0f, 1.0f, 12.0f);
        frame.lineTo (1.0f, b - 8.0f);
        frame.quadraticTo (1.0f, b - 1.0f, 8.0f, b - 1.0f);
    }

    if (rightEnd)
    {
        frame.startNewSubPath (w - 8.0f, 5.0f);
        frame.quadraticTo (w - 1.0f, 5.0f, w - 1.0f, 12.0f);
        frame.lineTo (w - 1.0f, b - 8.0f);
        frame.quadraticTo (w - 1.0f, b - 1.0f, w - 8.0f, b - 1.0f);
    }

    g.setColour (frameColour);
    g.strokePath (frame, juce::PathStrokeType (2.0f));

    if (! stackHead)
        return;

    const auto row = areas.latency;
    // The box is 22 by 18 px and ends 4 px before the row's right edge. In a row lower than 18 px
    // the offset would be negative, so it is held at 0.
    foldChevronBox = { row.getRight() - 26, row.getY() + juce::jmax ((row.getHeight() - 18) / 2, 0), 22, 18 };
    const float cx = (float) foldChevronBox.getX() + 11.0f, cy = (float) foldChevronBox.getY() + 9.0f;

    juce::Path chevron;
    // Points up while the stack is collapsed and to the right while it is open.
    if (stackCollapsed)
    {
        chevron.startNewSubPath (cx - 4.5f, cy + 2.0f);
        chevron.lineTo (cx, cy - 2.5f);
        chevron.lineTo (cx + 4.5f, cy + 2.0f);
    }
    else
    {
        chevron.startNewSubPath (cx - 2.0f, cy - 4.5f);
        chevron.lineTo (cx + 2.5f, cy);
        chevron.lineTo (cx - 2.0f, cy + 4.5f);
    }

    g.setColour (juce::Colour (0xffe6e6ea));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace ondrel
