#pragma once

#include "strip/routing/OutputPickerHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel::test
{

/** One entry of a built picker menu as the tests read it. */
struct MenuEntry
{
    bool separator = false;
    int id = 0;                    ///< the item's result id (0 for a section)
    juce::String text;             ///< the row's or header's text
    bool ticked = false;           ///< the menu item's own tick (section headers)
    std::vector<MenuEntry> sub;    ///< the section's rows
    juce::PopupMenu::CustomComponent* component = nullptr;
};

/** The entries of a menu, sections with their rows. */
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu);

/** The id idsOf gives a separator row. */
constexpr int sep = -999;

/** The result ids of the rows at one level (separators read as `sep`). */
std::vector<int> idsOf (const std::vector<MenuEntry>& entries);

/** Records the picker windows launched while it lives, instead of opening menus; runs
    the messages still posted before it goes. */
struct LaunchRecorder
{
    LaunchRecorder();
    ~LaunchRecorder();

    struct Launch
    {
        std::shared_ptr<OutputPickerHolder> window;
        juce::PopupMenu menu;              ///< keeps the row components alive
        std::vector<MenuEntry> entries;
        juce::Rectangle<int> area;
        int minimumWidth = 0;
    };

    std::vector<Launch> launches;
};

} // namespace ondrel::test
