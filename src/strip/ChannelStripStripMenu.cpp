/*
 * Builds the strip's popup menu, opens it asynchronously and turns the picked item id into a call.
 * The ids are the only link between buildStripMenu and onStripMenuResult, so both must change
 * together. Adding, deleting and duplicating leave through the strip's callbacks; the other items
 * run the strip's own methods.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/StripSelection.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/PopupAnchor.h"

namespace ondrel
{

// The strip's own menu: channel actions, copy and paste, rename and colour.

juce::PopupMenu ChannelStrip::buildStripMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, translate ("Add Channel"));
    menu.addItem (2, translate ("Delete"));
    menu.addItem (7, translate ("Duplicate"));
    menu.addItem (3, translate ("Copy"));
    menu.addItem (4, translate ("Paste"), channelClipboard().holdsStrip);
    menu.addSeparator();
    menu.addItem (5, translate ("Rename"));
    menu.addItem (6, translate ("Color"));
    return menu;
}

void ChannelStrip::onStripMenuResult (int result)
{
    const auto call = [] (const std::function<void()>& callback)
    {
        // Calling an empty std::function throws, so an item whose callback is not set does
        // nothing.
        if (callback)
            callback();
    };

    switch (result)
    {
        case 1: call (onAddChannel); break;
        case 2: call (onDeleteSelected); break;
        case 7: call (onDuplicateSelected); break;
        case 3: showCopyChannelDialog(); break;
        case 4: pasteChannelToSelection(); break;
        case 5: showNameEditor(); break;
        case 6: showColourPicker(); break;
        default: break;
    }
}

void ChannelStrip::showStripMenu()
{
    // An already selected strip leaves the selection as it is, so a multiple selection survives
    // opening the menu.
    if (! selected)
    {
        clearStripSelection();
        setSelected (true);
        selectionAnchor() = this;
    }

    const int itemHeight = beginBigMenu();
    const auto at = popupAnchor().roundToInt();
    const auto options = juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }).withStandardItemHeight (itemHeight);

    // The strip may be deleted while the menu is open: the SafePointer is then null. Result 0
    // means the menu was dismissed.
    buildStripMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<ChannelStrip> (this)] (int result)
    {
        if (auto* strip = safe.getComponent(); strip != nullptr && result != 0)
            strip->onStripMenuResult (result);
    });
}

} // namespace ondrel
