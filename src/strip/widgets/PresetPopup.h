#pragma once

#include "ui/ArrowSafeComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/*
    The popup of a channel preset box: "Save Preset" and "Show in Explorer" at the top
    (each only when the box has its callback), then one row per preset carrying a delete
    zone and, for a preset with a file, a rename zone. Installed as the box's onShowPopup
    by the strip; a box with onMove (the scene box) is left to the layer that owns its
    picker. Message thread.
*/

namespace PresetPopup
{
    constexpr int saveId = 0x7ffffff0;
    constexpr int showFolderId = 0x7ffffff1;

    /** The menu the box shows now. */
    juce::PopupMenu build (PresetComboBox& box);

    /** Opens the menu at the box (asynchronous); false, showing nothing, when the box has
        onMove. */
    bool show (PresetComboBox& box);

    /** The menu's result for the box (nothing once the box is gone): the box's popup mark
        is cleared; Save and Show run on a later turn of the message loop; a preset id is
        selected with an asynchronous change notification; 0 does nothing. */
    void handleResult (juce::Component::SafePointer<PresetComboBox> box, int result);
}

} // namespace ondrel
