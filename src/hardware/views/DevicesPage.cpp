/*
 * Lets the user pick and order the audio devices that are to run together. The dialog info becomes
 * rows, the list component holds them while the user edits, and the summary line and the Apply
 * button read them back through free functions that count a row only when it is ticked and
 * connected. So the summary counts the same devices that Apply posts. Nothing reaches the owner
 * before Apply is clicked.
 */
#include "hardware/views/DevicesPage.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"

#include <algorithm>

namespace ondrel
{
namespace
{
const juce::Colour pageBackground { 0xff38383c };

// The name is the only key that ties a set-up's device to an offered one, so two devices sharing a
// name count as one here.
bool hasRowNamed (const std::vector<DeviceRow>& rows, const juce::String& name)
{
    return std::any_of (rows.begin(), rows.end(), [&name] (const DeviceRow& r) { return r.name == name; });
}

//==============================================================================
class Panel final : public juce::Component
{
public:
    Panel (HardwareDialogInfo infoIn, ApplySetupFunction applyIn)
        : info (std::move (infoIn)), applyFunction (std::move (applyIn))
    {
        list.rows = deviceRowsOf (info);
        list.clockMaster = info.current.master;
        list.ensureClockMaster();
        // The panel itself draws the summary line from the list's rows, so a change in the list
        // has to repaint the panel as well.
        list.onChange = [this] { repaint(); };

        // False, because the list is a member of this panel: the viewport must not delete it.
        viewport.setViewedComponent (&list, false);
        viewport.setScrollBarsShown (true, false);
        viewport.setWantsKeyboardFocus (false);
        viewport.setTitle (translate ("Devices"));
        list.setTitle (translate ("Devices"));
        addAndMakeVisible (viewport);

        moveUp.setButtonText (translate ("Move up"));
        moveUp.setTooltip (helpText ("h.hw.up"));
        moveUp.onClick = [this] { list.moveSelection (-1); };
        moveDown.setButtonText (translate ("Move down"));
        moveDown.setTooltip (helpText ("h.hw.down"));
        moveDown.onClick = [this] { list.moveSelection (1); };
        applyButton.setButtonText (translate ("Apply"));
        applyButton.setTooltip (helpText ("h.hw.apply"));
        applyButton.onClick = [this] { apply(); };

        for (auto* b : { &moveUp, &moveDown })
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4a4a50));
        applyButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a67b8));
        applyButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

        for (auto* b : { &moveUp, &moveDown, &applyButton })
            addAndMakeVisible (b);

        const int listHeight = list.preferredHeight();
        list.setSize (590, listHeight);
        // The page grows with the list up to a list height of 324: a list 200 high gives a page of
        // 390, one 500 high gives 514. Setting the size also runs resized, which replaces the
        // provisional list width of 590.
        setSize (700, juce::jmin (listHeight, 324) + 190);
    }

    void paint (juce::Graphics& g) override
    {
        const int w = getWidth(), h = getHeight();
        g.fillAll (pageBackground);

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText (translate ("Audio Hardware"), juce::Rectangle<int> (24, 14, 400, 26), juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (0xff909098));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (keyModifierText (translate ("Tick the devices to use together. Click a row to select it (Cmd = add, Shift = range), "
                                                      "then drag the selection by the bars on the left (or use Move up / Move down): "
                                                      "that is the channel order. Your routing and I/O names follow their hardware.")),
                          juce::Rectangle<int> (24, 42, w - 48, 34), juce::Justification::topLeft, 2, 1.0f);

        g.setColour (juce::Colour (0xffd8d8dc));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (devicesSummaryText (list.rows, list.clockMaster), juce::Rectangle<int> (24, h - 84, w - 48, 18),
                    juce::Justification::centredLeft, true);
    }

    void resized() override
    {
        const int w = getWidth(), h = getHeight();

        viewport.setBounds (20, 82, w - 40, h - 182);
        // Leaves the scroll bar's thickness free even when no bar shows, so the bar does not cover
        // the rows; no horizontal bar is there to reach hidden parts.
        list.setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()), list.preferredHeight());

        // "Apply" keeps its width longest, then "Move up"; "Move down" shrinks first.
        int room = w - 48;
        const int y = h - 44;
        // Each part takes at most the room still left. At w = 700 room falls from 652 to 556, 548
        // and 452, and all three buttons are 96 wide. At w = 200 it starts at 152: Apply takes 96,
        // the gap 8, Move up the last 48, and Move down gets no width.
        const int applyWidth = juce::jmin (room, 96);
        applyButton.setBounds (w - 24 - applyWidth, y, applyWidth, 32);
        room -= applyWidth;
        room -= juce::jmin (room, 8);

        const int upWidth = juce::jmin (room, 96);
        moveUp.setBounds (24, y, upWidth, 32);
        room -= upWidth;

        const int gap = juce::jmin (room, 6);
        moveDown.setBounds (24 + upWidth + gap, y, juce::jmin (room - gap, 96), 32);
    }

    void apply()
    {
        // Taken at the click, so edits made before the posted call runs do not change what is
        // applied.
        auto setup = setupOfDeviceRows (list.rows, list.clockMaster);
        if (setup.devices.empty())
            return;

        // Posted with copies: applying rebuilds the window and deletes this page.
        juce::MessageManager::callAsync ([function = applyFunction, setup = std::move (setup)]
        {
            // Calling an empty std::function would throw.
            if (function)
                function (setup);
        });
    }

private:
    HardwareDialogInfo info;
    ApplySetupFunction applyFunction;
    RowList list;
    juce::Viewport viewport;
    juce::TextButton moveUp, moveDown, applyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace

//==============================================================================
std::vector<DeviceRow> deviceRowsOf (const HardwareDialogInfo& info)
{
    std::vector<DeviceRow> rows;

    // A device of the set-up that is not offered now still gets a ticked row in its place; only a
    // match in the offered list marks it connected.
    for (const auto& device : info.current.devices)
    {
        DeviceRow row;
        row.name = device.name;
        row.ins = device.ins;
        row.outs = device.outs;
        row.used = true;

        // When several offered devices have the name, the last one decides.
        for (const auto& offered : info.devices)
            if (offered.name == device.name)
            {
                // The offered counts replace the stored ones, so Apply passes on the counts
                // offered now.
                row.ins = offered.ins;
                row.outs = offered.outs;
                row.isVirtualCable = offered.isVirtualCable;
                row.connected = true;
            }

        rows.push_back (row);
    }

    // The first pass adds real devices, the second virtual cables. hasRowNamed also sees rows
    // added here, so of several offered devices with one name only the first one reached adds a
    // row. With B in the set-up and A, cable V and B offered, the rows are B, A, V.
    for (const bool virtualCables : { false, true })
        for (const auto& offered : info.devices)
            if (offered.isVirtualCable == virtualCables && ! hasRowNamed (rows, offered.name))
            {
                DeviceRow row;
                row.name = offered.name;
                row.ins = offered.ins;
                row.outs = offered.outs;
                row.isVirtualCable = offered.isVirtualCable;
                row.connected = true;
                rows.push_back (row);
            }

    return rows;
}

// Ticked rows that are not connected stay out of the sums: 8 in / 8 out and 2 in / 2 out plus a
// ticked but absent device give 2 devices, 10 inputs and 10 outputs.
juce::String devicesSummaryText (const std::vector<DeviceRow>& rows, const juce::String& clockMaster)
{
    int n = 0, ins = 0, outs = 0;

    for (const auto& row : rows)
        if (row.used && row.connected)
        {
            ++n;
            ins += row.ins;
            outs += row.outs;
        }

    if (n == 0)
        return translate ("Choose at least one device");

    if (n == 1)
        return translate ("{1} device:  {2} inputs  /  {3} outputs", juce::String (n), juce::String (ins), juce::String (outs));

    return translate ("{1} devices:  {2} inputs  /  {3} outputs   (clock: {4})", juce::String (n), juce::String (ins),
                      juce::String (outs), clockMaster);
}

// Absent devices are dropped even when ticked, so applying while one is unplugged gives a set-up
// without it.
HardwareSetup setupOfDeviceRows (const std::vector<DeviceRow>& rows, const juce::String& clockMaster)
{
    HardwareSetup setup;

    for (const auto& row : rows)
        if (row.used && row.connected)
            setup.devices.push_back ({ row.name, row.ins, row.outs });

    // Leaves before the master is chosen, since front() below needs at least one device.
    if (setup.devices.empty())
        return setup;

    // With A as master but unticked, and B and C ticked in that order, B becomes the master.
    setup.master = setup.deviceNames().contains (clockMaster) ? clockMaster : setup.devices.front().name;
    return setup;
}

std::unique_ptr<juce::Component> createDevicesPage (HardwareDialogInfo info, ApplySetupFunction apply)
{
    return std::make_unique<Panel> (std::move (info), std::move (apply));
}

} // namespace ondrel
