/*
 * Builds a preset box's menu from its current items, shows it asynchronously and applies the
 * choice. The rows use the box's own item ids, and the two header actions use reserved ids, so
 * handleResult can tell them apart by number alone. The box is held through a SafePointer, since
 * it may be deleted while the menu is open.
 */
#include "strip/widgets/PresetPopup.h"

#include "effectui/PresetMenuItem.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

juce::PopupMenu PresetPopup::build (PresetComboBox& box)
{
    juce::PopupMenu menu;
    addPresetMenuHeader (menu, box.onSave ? saveId : 0, box.onShowFolder ? showFolderId : 0);

    const int selected = box.getSelectedId();

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const int id = box.getItemId (i);

        // A menu result of 0 means dismissed, so an item with that id could not be chosen.
        if (id == 0)
            continue;

        const auto text = box.getItemText (i);
        // Without an isDeletable callback no row is editable; a row that is not editable also gets
        // an empty rename action.
        const bool editable = box.isDeletable ? box.isDeletable (text) : false;
        addPresetMenuItem (menu, id, text, id == selected, editable, box.onDelete,
                           editable ? box.onRename : PresetMenuItem::NameAction());
    }

    return menu;
}

bool PresetPopup::show (PresetComboBox& box)
{
    if (box.onMove)
        return false;

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&box)
                             .withTargetScreenArea (box.getScreenBounds())
                             .withMinimumWidth (box.getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (beginBigMenu())
                             .withItemThatMustBeVisible (box.getSelectedId());

    build (box).showMenuAsync (options, [safe = juce::Component::SafePointer<PresetComboBox> (&box)] (int result)
    {
        handleResult (safe, result);
    });
    return true;
}

void PresetPopup::handleResult (juce::Component::SafePointer<PresetComboBox> safe, int result)
{
    auto* box = safe.getComponent();

    if (box == nullptr)
        return;

    // Done before the result is examined, so dismissing the menu clears the mark too.
    if (box->isPopupActive())
        box->hidePopup();

    // The reserved ids are positive, so they must be caught before the preset selection below.
    if (result == saveId || result == showFolderId)
    {
        // The action runs once the menu has gone.
        juce::MessageManager::callAsync ([safe, result]
        {
            // Both the box and its callback are tested again, as either may have gone since the
            // call was posted.
            if (auto* b = safe.getComponent())
            {
                if (result == saveId && b->onSave)
                    b->onSave();
                else if (result == showFolderId && b->onShowFolder)
                    b->onShowFolder();
            }
        });
        return;
    }

    if (result > 0)
        box->setSelectedId (result, juce::sendNotificationAsync);
}

} // namespace ondrel
