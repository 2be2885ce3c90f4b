/*
 * Gives a tabbed component its accessible names and lets the keyboard reach its tab buttons.
 */
#include "hardware/views/TabsTitle.h"

#include "core/Translation.h"

namespace ondrel
{

void setTabsTitle (juce::TabbedComponent& tabs, const juce::String& title)
{
    tabs.setTitle (title);

    auto& bar = tabs.getTabbedButtonBar();
    bar.setTitle (translate ("{1} pages", title));
    bar.setFocusContainerType (juce::Component::FocusContainerType::none);

    // Reaches only the buttons present now; tabs added later keep their default focus behaviour.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton (i))
        {
            button->setWantsKeyboardFocus (true);
            button->setMouseClickGrabsKeyboardFocus (false);
        }
}

} // namespace ondrel
