#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

/** Titles a tabbed component for accessibility clients: the component gets `title`, its
    tab bar `title` and the translated " pages", the bar is no focus container of either
    kind, and each tab button takes the keyboard focus without a click grabbing it. Call
    it after the tabs are added. Message thread. */
void setTabsTitle (juce::TabbedComponent& tabs, const juce::String& title);

} // namespace ondrel
