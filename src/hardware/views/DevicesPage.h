#pragma once

#include "hardware/HardwareSetup.h"
#include "hardware/views/RowList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One device the device list offers now. */
struct AvailableDevice
{
    juce::String name;
    int ins = 0;
    int outs = 0;
    bool isVirtualCable = false;
};

/** What the devices page is given: the devices offered now, in the list's order, and a
    copy of the set-up the mixer uses now. */
struct HardwareDialogInfo
{
    std::vector<AvailableDevice> devices;
    HardwareSetup current;
};

/** What "Apply" hands on: the set-up to open. */
using ApplySetupFunction = std::function<void (const HardwareSetup&)>;

//==============================================================================
/** The rows of the page: the set-up's devices first, in their order, ticked (connected,
    with the offered counts, when the list offers their name; else with their stored
    counts), then the other offered devices that are not virtual cables, then the other
    virtual cables. Pure. */
std::vector<DeviceRow> deviceRowsOf (const HardwareDialogInfo& info);

/** The summary line: "Choose at least one device", or the number of ticked connected
    devices with their summed inputs and outputs (and the clock master from two on). */
juce::String devicesSummaryText (const std::vector<DeviceRow>& rows, const juce::String& clockMaster);

/** The set-up "Apply" makes: the ticked connected rows in order, the clock master kept
    when it is one of them, else the first. No devices when none is ticked and connected. */
HardwareSetup setupOfDeviceRows (const std::vector<DeviceRow>& rows, const juce::String& clockMaster);

/** The "Hardware" page of the hardware set-up window: the title, the help, the device
    list in a viewport, the summary, and "Move up", "Move down" and "Apply". "Apply"
    posts the set-up to `apply` (the page itself is not referred to by the posted call,
    so applying may delete it) and does nothing when no device is ticked and connected.
    Message thread. */
std::unique_ptr<juce::Component> createDevicesPage (HardwareDialogInfo info, ApplySetupFunction apply);

} // namespace ondrel
