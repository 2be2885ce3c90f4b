#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The editor of one custom port name: a single-line text editor that stores every
    change at once through setIoUserName (trimmed, at most 24 characters). A pair's
    rename also calls onPairRenamed, because the pair's two channel names changed with
    it. Return and Escape give the focus away. Message thread.
*/
class NameCell final : public juce::TextEditor
{
public:
    NameCell();
    ~NameCell() override;

    /** Called after the name of an input or output pair changed. */
    std::function<void()> onPairRenamed;
    int kind = 4;
    int index = 0;
    /** True while the table loads the stored name, so that it is not stored back. */
    bool updating = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameCell)
};

//==============================================================================
/**
    One tab of the port names editor: a table of the ports' default names and their
    editable custom names, above a strip with "Names follow hardware" (hardware tabs
    only) and "Reset names". Header rows name a device and its channel range and have
    no editor. The names live in the engine's port-name store; the table keeps no copy.
    Message thread.
*/
class PortTable final : public juce::Component,
                        public juce::TableListBoxModel
{
public:
    /** One line of the table. */
    struct Row
    {
        int kind = 4;              ///< an IoNames kind; not used on header rows
        int index = 0;             ///< channel, pair, bus or group number from 1; 0 on header rows
        juce::String title;        ///< on a header row the device's name
        bool header = false;       ///< heads one device's channels: no editor, skipped by a reset
        juce::String range;        ///< on a header row the channel range ("In 1 - 8")
    };

    /** `hardware`: the tab of inputs or outputs, which shows the follow-hardware switch. */
    PortTable (std::vector<Row> rows, bool hardware);
    ~PortTable() override;

    /** Asks "Reset names" and, on "Reset", removes the names of every row of this tab
        that is not a header; the mixer hears of it once. */
    void confirmReset();

    /** Shows the question of confirmReset; tests replace it. Default: showAlertAtPointer. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showAlert;

    const std::vector<Row>& getRows() const noexcept { return rows; }
    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::ToggleButton& getFollowSwitch() noexcept { return followSwitch; }
    bool showsFollowSwitch() const noexcept { return hardware; }

    /** The text a cell of the table draws (the editor column of a port row draws none). */
    juce::String cellText (int row, int columnId) const;

    //==============================================================================
    void resized() override;
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;

private:
    std::vector<Row> rows;
    juce::TableListBox table;
    juce::TextButton resetButton;
    juce::ToggleButton followSwitch;
    const bool hardware;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PortTable)
};

} // namespace ondrel
