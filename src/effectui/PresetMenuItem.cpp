/*
 * Draws and hit-tests one menu row whose two edge zones act on a preset instead of choosing it.
 * Mouse events are passed on to pointerMovedTo, pointerLeft and clickAt, which take plain
 * positions and so can be driven without a mouse. The zone tests decide both the hot colours and
 * the clicks, while getIdealSize, textArea and paint share fixed pixel offsets that have to change
 * together.
 */
#include "effectui/PresetMenuItem.h"

#include "core/Translation.h"
#include "ui/PencilMark.h"

#include <cmath>

namespace ondrel
{
namespace
{
    const juce::Colour highlightFill (0xff5a5a62);
    const juce::Colour idleIcon (0xff909098);
    const juce::Colour deleteHot (0xffe04040);
    const juce::Colour renameHot (0xff70a0e0);
    const juce::Colour plainText (0xffd8d8dc);
    constexpr float nameHeight = 14.0f;
}

// The true passed to the base lets the menu trigger the item on a click, so the row has no
// choosing code of its own.
PresetMenuItem::PresetMenuItem (const juce::String& presetName, bool isCurrent, bool isDeletable,
                                NameAction deleteAction, NameAction renameAction)
    : juce::PopupMenu::CustomComponent (true),
      name (presetName),
      current (isCurrent),
      deletable (isDeletable),
      onDelete (std::move (deleteAction)),
      onRename (std::move (renameAction))
{
}

//==============================================================================
juce::Font PresetMenuItem::nameFont()
{
    // The program's look-and-feel gives menus its semibold face.
    return getLookAndFeel().getPopupMenuFont().withHeight (nameHeight);
}

bool PresetMenuItem::inDeleteZone (juce::Point<float> p) const
{
    return deletable && p.x >= 0.0f && p.x < (float) zoneWidth && p.y >= 0.0f && p.y < (float) getHeight();
}

bool PresetMenuItem::inRenameZone (juce::Point<float> p) const
{
    // The range is half open: in a row 200 px wide the zone covers x from 174 up to, but not
    // including, 200.
    const float w = (float) getWidth();
    return onRename != nullptr && p.x >= w - (float) zoneWidth && p.x < w && p.y >= 0.0f && p.y < (float) getHeight();
}

juce::Rectangle<int> PresetMenuItem::textArea() const
{
    // With a rename function a 200 px row gives the name 124 px, ending at 168, 6 px before the
    // pencil's zone; without one it gets 150 px and ends at 194.
    return { 44, 0, getWidth() - 76 + (onRename != nullptr ? 0 : zoneWidth), getHeight() };
}

void PresetMenuItem::pointerMovedTo (juce::Point<float> position)
{
    const bool d = inDeleteZone (position), r = inRenameZone (position);

    // Repaints only when a flag flips, since moves within one zone change nothing on screen.
    if (d != overDelete || r != overRename)
    {
        overDelete = d;
        overRename = r;
        repaint();
    }
}

void PresetMenuItem::pointerLeft()
{
    if (overDelete || overRename)
    {
        overDelete = overRename = false;
        repaint();
    }
}

bool PresetMenuItem::clickAt (juce::Point<float> position)
{
    // Delete is tested first, so it wins where the zones overlap, in a row narrower than 52 px.
    if (inDeleteZone (position))
    {
        if (onDelete)
            onDelete (name);

        return true;
    }

    if (inRenameZone (position))
    {
        // Needs no null check: inRenameZone is false without a rename function.
        onRename (name);
        return true;
    }

    return false;
}

void PresetMenuItem::mouseMove (const juce::MouseEvent& e)  { pointerMovedTo (e.position); }
void PresetMenuItem::mouseExit (const juce::MouseEvent&)    { pointerLeft(); }
void PresetMenuItem::mouseDown (const juce::MouseEvent& e)  { clickAt (e.position); }

//==============================================================================
void PresetMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // A name 100.2 px wide gives 101 + 84 = 185, or 159 without a rename function. textArea then
    // yields 109 px either way, 8 more than the rounded name, so it isn't cut short.
    idealWidth = (int) std::ceil (nameFont().getStringWidthFloat (name)) + 84 - (onRename != nullptr ? 0 : zoneWidth);
    idealHeight = rowHeight;
}

void PresetMenuItem::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool highlighted = isItemHighlighted();

    if (highlighted)
        g.fillAll (highlightFill);

    if (deletable && highlighted)
    {
        // The cross is centred on x = 13, the middle of the 26 px zone; these literals don't
        // follow zoneWidth.
        g.setColour (overDelete ? deleteHot : idleIcon);
        g.drawLine (9.5f, h / 2 - 3.5f, 16.5f, h / 2 + 3.5f, 1.6f);
        g.drawLine (9.5f, h / 2 + 3.5f, 16.5f, h / 2 - 3.5f, 1.6f);
    }

    if (onRename != nullptr && highlighted)
    {
        const float cx = w - 13.0f, cy = h / 2;
        g.setColour (overRename ? renameHot : idleIcon);
        g.strokePath (pencilMark ({ cx, cy }), juce::PathStrokeType (1.3f));
    }

    const auto text = highlighted ? juce::Colours::white : plainText;
    g.setColour (text);

    if (current)
    {
        // In a 30 px row m is 15, and the tick runs (29, 15), (32, 18.5), (38, 11), between the
        // delete zone and the name at 44.
        const float m = std::floor (h / 2);
        juce::Path tick;
        tick.startNewSubPath (29.0f, m);
        tick.lineTo (32.0f, m + 3.5f);
        tick.lineTo (38.0f, m - 4.0f);
        g.strokePath (tick, juce::PathStrokeType (1.5f));
    }

    g.setFont (nameFont());
    g.drawText (name, textArea(), juce::Justification::centredLeft, true);
}

//==============================================================================
void addPresetMenuItem (juce::PopupMenu& menu, int itemId, const juce::String& name, bool isCurrent,
                        bool deletable, PresetMenuItem::NameAction onDelete, PresetMenuItem::NameAction onRename)
{
    // Dropping the rename function here also takes away the pencil, its zone and its share of the
    // width, as the row tests only the function.
    menu.addCustomItem (itemId,
                        std::make_unique<PresetMenuItem> (name, isCurrent, deletable, std::move (onDelete),
                                                          deletable ? std::move (onRename) : PresetMenuItem::NameAction()),
                        nullptr, name);
}

void addPresetMenuHeader (juce::PopupMenu& menu, int saveId, int showId)
{
    if (saveId != 0)
        menu.addItem (saveId, translate ("Save Preset"));

    if (showId != 0)
        menu.addItem (showId, translate ("Show in Explorer"));

    if (saveId != 0 || showId != 0)
        menu.addSeparator();
}

} // namespace ondrel
