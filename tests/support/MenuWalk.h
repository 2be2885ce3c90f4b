#pragma once

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <typeinfo>

namespace ondrel::test
{

/** The ids of the menu's top-level items that have one, in order. */
inline juce::Array<int> idsOf (const juce::PopupMenu& menu)
{
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            ids.add (it.getItem().itemID);
    return ids;
}

/** The item of this id anywhere in the menu, its submenus searched too, or null. */
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().subMenu == nullptr)
            return &it.getItem();
    return nullptr;
}

/** The submenu of this text at the menu's top level, or null. */
inline const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

/** The item of this text in an open menu window, found among its descendants by what they
    tell a screen reader, or null. */
inline juce::AccessibilityHandler* findOpenMenuItem (juce::Component& menuWindow, const juce::String& text)
{
    for (auto* child : menuWindow.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
                return handler;
        if (auto* inner = findOpenMenuItem (*child, text))
            return inner;
    }
    return nullptr;
}

/** Waits for a menu to open and picks its item of this text the way a screen reader presses
    it, so that neither the pointer resting where the menu opened nor the keyboard's starting
    highlight decide which item is picked; succeeds once that menu has closed (what the item
    opened may be modal in its place). Fails, saying what was open, if no such item appears
    or it is disabled. */
inline testing::AssertionResult pickFromOpenMenu (const juce::String& text, int timeoutMs = 2000)
{
    auto* modal = juce::ModalComponentManager::getInstance();
    juce::Component::SafePointer<juce::Component> menu;
    juce::AccessibilityHandler* item = nullptr;
    juce::StringArray seen;
    const auto found = runMessageLoopUntil ([&]
    {
        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* c = modal->getModalComponent (i))
            {
                seen.addIfNotAlreadyThere (typeid (*c).name());
                if ((item = findOpenMenuItem (*c, text)) != nullptr)
                {
                    menu = c;
                    return true;
                }
            }
        return false;
    }, timeoutMs);
    if (! found)
        return testing::AssertionFailure() << "no open menu has \"" << text << "\"; modal: "
                                           << (seen.isEmpty() ? juce::String ("nothing") : seen.joinIntoString (", "));
    if (! item->getActions().invoke (juce::AccessibilityActionType::press))
        return testing::AssertionFailure() << "\"" << text << "\" is disabled";
    if (! runMessageLoopUntil ([&menu] { return menu == nullptr || ! menu->isCurrentlyModal (false); }, timeoutMs))
        return testing::AssertionFailure() << "the menu stayed open after \"" << text << "\"";
    return testing::AssertionSuccess();
}
} // namespace ondrel::test
