/*
 * Turns a hardware set-up into rows of nameable ports and shows them in four tabbed tables.
 * Channels are numbered on through all devices in set-up order, so a port's number depends on the
 * devices before it, while buses and groups have fixed lists. The rows are built once in the
 * constructor; a changed set-up needs a new object.
 */
#include "hardware/views/IoNamesTabs.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "hardware/views/TabsTitle.h"

namespace ondrel
{
namespace
{
const juce::Colour tabColour { 0xff38383c };
} // namespace

// Pair p covers channels 2p - 1 and 2p. With devices of 3 and 2 inputs, the first lists channels 1
// to 3 and pairs 1 and 2, the second channels 4 and 5 and pairs 2 and 3. Pair 2 joins channels 3
// and 4 and so appears twice; pair 3 is listed although only channel 5 exists.
std::vector<PortTable::Row> portNameRows (const HardwareSetup& setup, bool inputs)
{
    std::vector<PortTable::Row> rows;
    const int channelKind = inputs ? IoNames::inputChannel : IoNames::outputChannel;
    const int pairKind = inputs ? IoNames::inputPair : IoNames::outputPair;
    int before = 0;

    for (const auto& device : setup.devices)
    {
        const int count = inputs ? device.ins : device.outs;
        // Skipped without a header, and the numbering of later devices does not move.
        if (count <= 0)
            continue;

        const int first = before, last = before + count;

        PortTable::Row header;
        header.header = true;
        header.title = device.name;
        const auto from = juce::String (first + 1), to = juce::String (last);
        header.range = inputs ? "In " + from + " - " + to : translate ("Out {1} - {2}", from, to);
        rows.push_back (header);

        for (int channel = first + 1; channel <= last; ++channel)
            rows.push_back ({ channelKind, channel, {}, false, {} });

        // A device that starts on an even channel shares its first pair with the one before.
        for (int pair = (first + 2) / 2; pair <= (last + 1) / 2; ++pair)
            rows.push_back ({ pairKind, pair, {}, false, {} });

        before = last;
    }

    return rows;
}

std::vector<PortTable::Row> busOrGroupRows (bool groups)
{
    std::vector<PortTable::Row> rows;
    const int count = groups ? 16 : 4;

    for (int n = 1; n <= count; ++n)
        rows.push_back ({ groups ? IoNames::group : IoNames::bus, n, {}, false, {} });

    return rows;
}

//==============================================================================
IoNamesTabs::IoNamesTabs (const HardwareSetup& setup) : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (30);
    setColour (juce::TabbedComponent::backgroundColourId, tabColour);
    setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0xff151517));

    // The order of these calls sets the indexes that table() takes.
    addTab (translate ("Inputs"), tabColour, new PortTable (portNameRows (setup, true), true), true);
    addTab (translate ("Outputs"), tabColour, new PortTable (portNameRows (setup, false), true), true);
    addTab (translate ("Buses"), tabColour, new PortTable (busOrGroupRows (false), false), true);
    addTab (translate ("Groups"), tabColour, new PortTable (busOrGroupRows (true), false), true);

    setTabsTitle (*this, translate ("Port names"));
}

IoNamesTabs::~IoNamesTabs() = default;

PortTable* IoNamesTabs::table (int index) const
{
    // Null for an index without a tab.
    return dynamic_cast<PortTable*> (getTabContentComponent (index));
}

} // namespace ondrel
