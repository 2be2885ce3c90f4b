#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    A combo box's selected id, read as ComboBox::getSelectedId reads it, but without
    walking the item list (which takes two heap blocks a call) while the stored id and
    the shown text stay as they were at the last read. For code that reads the same boxes
    every interface tick. Message thread.
*/
class SelectedIdCache
{
public:
    int read (juce::ComboBox& box);

private:
    juce::var storedId;
    juce::String shownText;
    int selected = 0;
    bool valid = false;
};

} // namespace ondrel
