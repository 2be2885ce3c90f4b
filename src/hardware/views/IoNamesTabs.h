#pragma once

#include "hardware/HardwareSetup.h"
#include "hardware/views/PortTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

/** The rows of the Inputs (or Outputs) tab: for every device of the set-up with channels
    in that direction a header (its name, "In 1 - 8" / "Out 9 - 10"), its channels and
    the pairs over them; a pair that straddles two devices is listed under both. Pure. */
std::vector<PortTable::Row> portNameRows (const HardwareSetup& setup, bool inputs);

/** The rows of the Buses (1 - 4) or Groups (1 - 16) tab. Pure. */
std::vector<PortTable::Row> busOrGroupRows (bool groups);

//==============================================================================
/**
    The "Names" page of the hardware set-up window: the tabs "Inputs", "Outputs",
    "Buses" and "Groups", each a PortTable. The rows follow the set-up it was made with.
    Message thread.
*/
class IoNamesTabs final : public juce::TabbedComponent
{
public:
    explicit IoNamesTabs (const HardwareSetup& setup);
    ~IoNamesTabs() override;

    /** The table of tab `index` (0 Inputs .. 3 Groups), or null. */
    PortTable* table (int index) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IoNamesTabs)
};

} // namespace ondrel
