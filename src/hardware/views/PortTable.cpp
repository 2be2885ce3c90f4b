/*
 * Shows the ports of one tab as table rows and lets their custom names be edited in place. The
 * table component asks its model, PortTable, for everything: headers and default names are
 * painted, while each editable name gets a NameCell from refreshComponentForCell. A cell writes to
 * the name store as the user types, so a row only carries the kind and index that address its
 * name. Pair renames and resets end in updateContent, which loads the stored names into the cells
 * again. The cell's updating flag keeps that loading apart from typing.
 */
#include "hardware/views/PortTable.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "ui/Fonts.h"
#include "ui/WindowPlacement.h"

#include <utility>

namespace ondrel
{
namespace
{
// Column ids, not positions: the user can drag the columns into another order, and JUCE reserves
// id 0.
constexpr int portColumn = 1;
constexpr int nameColumn = 2;

bool isPairKind (int kind)
{
    return kind == IoNames::inputPair || kind == IoNames::outputPair;
}
} // namespace

//==============================================================================
NameCell::NameCell()
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setFont (juce::Font (13.0f));
    setIndents (6, 2);
    setBorder (juce::BorderSize<int> (0));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2e));
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    // Stored at every keystroke; the store trims the name and keeps 24 characters.
    onTextChange = [this]
    {
        if (updating)
            return;

        // Kind and index are read when the change arrives, because refreshComponentForCell may
        // have pointed a reused cell at another row since it was created.
        setIoUserName (static_cast<IoNames::Kind> (kind), index, getText());

        if (isPairKind (kind) && onPairRenamed)
            onPairRenamed();
    };

    // Both keys end in onFocusLost. Escape is no undo, since the text has been stored while
    // typing.
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };

    // Leaving the cell shows the name as stored (trimmed, cut to 24 characters). What was
    // typed last is stored first: its own change message may still be on its way.
    onFocusLost = [this]
    {
        if (updating)
            return;

        const auto stored = userPortName (kind, index);
        // The text is cut the way the store cuts it before comparing, so " Kick " against a stored
        // "Kick" writes nothing.
        if (getText().trim().substring (0, IoNames::maxUserNameLength) != stored)
            setIoUserName (static_cast<IoNames::Kind> (kind), index, getText());

        // Read again after the possible write, because the store decides the final form of the
        // name.
        const auto now = userPortName (kind, index);
        if (getText() != now)
        {
            updating = true;
            setText (now, false);
            updating = false;
        }
    };
}

NameCell::~NameCell() = default;

//==============================================================================
PortTable::PortTable (std::vector<Row> rowsIn, bool isHardware)
    : rows (std::move (rowsIn)), hardware (isHardware)
{
    showAlert = [] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        showAlertAtPointer (options, std::move (done));
    };

    // The model's row count comes from rows, which the initialiser list has already filled at this
    // point.
    table.setModel (this);
    table.setTitle (translate ("Port names"));
    table.setRowHeight (26);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff333338));

    // Neither resizable nor sortable: rows keep the order they were passed in, and resized sets
    // the width of the name column.
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable
                      | juce::TableHeaderComponent::appearsOnColumnMenu;
    table.getHeader().addColumn (translate ("Port"), portColumn, 150, 80, 300, flags);
    table.getHeader().addColumn (translate ("Custom name (empty = default)"), nameColumn, 280, 120, 600, flags);
    addAndMakeVisible (table);

    resetButton.setButtonText (translate ("Reset names"));
    resetButton.setTooltip (translate ("Back to the default names for every port of this tab"));
    resetButton.onClick = [this] { confirmReset(); };
    addAndMakeVisible (resetButton);

    if (hardware)
    {
        followSwitch.setButtonText (translate ("Names follow hardware"));
        followSwitch.setTooltip (translate ("On: ports without a custom name use the channel names the device reports"));
        followSwitch.setToggleState (namesFollowHardware(), juce::dontSendNotification);
        followSwitch.onClick = [this]
        {
            // The setting is written before the hook runs, so a listener that reads it finds the
            // new value. The hook may be empty.
            namesFollowHardware() = followSwitch.getToggleState();

            if (auto& hook = portNamesChangedHook())
                hook();

            // The default names of the Port column follow at once.
            table.updateContent();
            table.repaint();
        };
        addAndMakeVisible (followSwitch);
    }
}

PortTable::~PortTable()
{
    // The table is a member and is destroyed after this body, so it must let go of its model while
    // that is still whole.
    table.setModel (nullptr);
}

//==============================================================================
void PortTable::confirmReset()
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (translate ("Reset names"))
                             .withMessage (translate ("Reset all names in this tab to the default names?"))
                             .withButton (translate ("Reset"))
                             .withButton (translate ("Cancel"))
                             .withAssociatedComponent (&table);

    // The question is answered later, when this tab may already be closed; the safe pointer is
    // then null. Only result 1 resets, and any other answer leaves the names alone.
    showAlert (options, [safe = juce::Component::SafePointer<PortTable> (this)] (int result)
    {
        auto* self = safe.getComponent();
        if (result != 1 || self == nullptr)
            return;

        // The names go quietly; the mixer hears of it once, with every name gone.
        auto hook = std::exchange (portNamesChangedHook(), nullptr);

        // An empty name removes the custom one. Header rows are passed over because their kind and
        // index are mere defaults and address no port.
        for (const auto& row : self->rows)
            if (! row.header)
                setUserPortName (row.kind, row.index, {});

        // The hook goes back into its place before it is called, so it is installed again for
        // later changes even if the call itself makes some.
        portNamesChangedHook() = std::move (hook);
        if (auto& restored = portNamesChangedHook())
            restored();

        self->table.updateContent();
        self->table.repaint();
    });
}

//==============================================================================
void PortTable::resized()
{
    auto area = getLocalBounds();
    // The strip takes its 38 pixels first, which leaves 26 for the buttons inside the margins. A
    // component lower than 38 pixels gives its whole height to the strip and none to the table.
    auto strip = area.removeFromBottom (juce::jmin (38, area.getHeight())).reduced (8, 6);
    table.setBounds (area);

    resetButton.setBounds (strip.removeFromRight (110));
    followSwitch.setBounds (strip.removeFromLeft (200));

    // The name column takes what the Port column's initial 150 pixels and a rest of 18 leave over:
    // a table 500 wide gives 332. Below a width of 288 it stays at 120.
    table.getHeader().setColumnWidth (nameColumn, juce::jmax (120, table.getWidth() - 168));
}

int PortTable::getNumRows()
{
    return (int) rows.size();
}

void PortTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return;

    // The stripes count header rows too, so the first port under a header can have either shade.
    if (rows[(size_t) rowNumber].header)
        g.fillAll (juce::Colour (0xff2a2a2e));
    else
        g.fillAll (rowNumber % 2 == 0 ? juce::Colour (0xff333338) : juce::Colour (0x8c3f3f44));
}

// Kept apart from paintCell, which draws exactly this text, so that the content of a cell can be
// read without painting. A row outside the table gives an empty string.
juce::String PortTable::cellText (int rowNumber, int columnId) const
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return {};

    const auto& row = rows[(size_t) rowNumber];

    if (row.header)
        return columnId == portColumn ? row.title : row.range;

    // The default name, never the custom one: that is the editor's.
    return columnId == portColumn ? portDisplayName (row.kind, row.index) : juce::String();
}

void PortTable::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return;

    const bool header = rows[(size_t) rowNumber].header;

    if (header && columnId == portColumn)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
    }
    else if (header)
    {
        g.setColour (juce::Colour (0xff909098));
        g.setFont (juce::Font (12.0f));
    }
    else if (columnId == portColumn)
    {
        g.setColour (juce::Colour (0xffd8d8dc));
        g.setFont (semiboldFont (13.0f));
    }
    else
    {
        // The NameCell covers this cell and shows the custom name itself.
        return;
    }

    g.drawText (cellText (rowNumber, columnId), juce::Rectangle<int> (10, 0, width - 12, height),
                juce::Justification::centredLeft, true);
}

// By JUCE's contract the table owns the returned component, and the existing one must be either
// returned or deleted here. Every path below does one of the two.
juce::Component* PortTable::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    if (columnId != nameColumn || ! juce::isPositiveAndBelow (rowNumber, (int) rows.size()) || rows[(size_t) rowNumber].header)
    {
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<NameCell*> (existing);
    if (cell == nullptr)
    {
        // Reached with null or with a component of another type; deleting null does nothing.
        delete existing;
        cell = new NameCell();
    }

    // A pair's rename changed its channels' names too: the whole table is refreshed later.
    cell->onPairRenamed = [safe = juce::Component::SafePointer<PortTable> (this)]
    {
        // Posted because the caller is the cell's own text handler, and a refresh assigns
        // onPairRenamed anew while that very function would still be running.
        juce::MessageManager::callAsync ([safe]
        {
            if (auto* self = safe.getComponent())
                self->table.updateContent();
        });
    };

    const auto& row = rows[(size_t) rowNumber];
    // Raised before kind and index change, so that no callback can store the old row's text under
    // the new row's port.
    cell->updating = true;
    cell->kind = row.kind;
    cell->index = row.index;

    // The cell being typed into keeps its text: a refresh between a keystroke and its
    // posted change message would otherwise lose the keystroke. It shows the stored name
    // again when it loses the focus.
    const auto stored = userPortName (row.kind, row.index);
    if (cell->getText() != stored && ! cell->hasKeyboardFocus (true))
        cell->setText (stored, false);

    // An empty field shows the default name in grey, which is the name that applies when no custom
    // one is stored.
    cell->setTextToShowWhenEmpty (portDisplayName (row.kind, row.index), juce::Colour (0xff909098));
    cell->updating = false;
    return cell;
}

} // namespace ondrel
