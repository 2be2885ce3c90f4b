#pragma once

#include "strip/routing/OutputPickerHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The App Capture picker of a strip: the running applications (and those the strip
    still refers to), the Sample Pads and the Player, each picked as the main input or
    added to the seven extra application slots whose audio is summed into the input.
    Message thread.
*/

/** The result id of "Clear extra applications". */
constexpr int clearExtraAppsId = -2;

/** The row id of an application: its hash, except that a hash of 0 (the dismissed
    result) gets an id no hash can have. */
int appRowId (int hash) noexcept;
/** The hash behind an application row id. */
int appHashOfRowId (int rowId) noexcept;

/** The hash of the main input when it is an application, else -1. */
int mainAppHash (const ChannelStrip& strip);

/** The picker's rows: Sample Pads and Player (Audio strips), the applications by name,
    and "Clear extra applications" while the main input is an application. */
std::vector<PickerItem> appCapturePickerItems (ChannelStrip& strip);

/** The row ids shown ticked: the slots in use, then the Sample Pads or Player marker
    when that is the main input. */
std::vector<int> appCaptureSelectedIds (ChannelStrip& strip);

/** One pick (row id `id`); the open window (when it still exists) gets the new rows. */
void onAppCapturePicked (juce::Component::SafePointer<ChannelStrip> strip, std::weak_ptr<OutputPickerHolder> window, int id);

/** The picker window with its rows and ticks, not yet launched. */
std::shared_ptr<OutputPickerHolder> makeAppCapturePicker (ChannelStrip& strip);

} // namespace ondrel
