/*
 * Shows the known plug-ins in a table where each can be switched on or off and given a category.
 * ManagerContent takes the model the framework gave its table, wraps it in a WrapModel and
 * installs the wrapper, which fills some columns itself and hands the rest to the inner model. The
 * controls in the cells carry their row number as a property; on a change the row is looked up in
 * a fresh copy of the list and the choice goes to the PluginHost. The search walks the same list,
 * so list index and table row must agree. The window is built once and then only hidden and shown.
 */
#include "plugins/views/ManagerWindow.h"

#include "core/Translation.h"
#include "plugins/PluginCategories.h"
#include "plugins/views/PluginHostUi.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

namespace
{
const juce::Colour managerBackground (0xff38383c);

/** The row number a table component was last bound to. */
int boundRowOf (const juce::Component& c)
{
    // Gives -1 for a component that was never bound, which the callers' range checks refuse.
    return (int) c.getProperties().getWithDefault ("row", -1);
}

/** The categories a plug-in can be given by hand. */
const juce::StringArray& categoryNamesFor (const juce::PluginDescription& plugin)
{
    // The position in this list decides the item ids of the category box, so filling the box and
    // reading it back must both use this function.
    return plugin.isInstrument ? pluginInstrumentCategories() : pluginEffectCategories();
}

/** The lower-case text the manager's search looks in. */
juce::String managerSearchText (const juce::PluginDescription& d)
{
    // The blanks keep a search word from matching across the end of one field and the start of the
    // next. The category here is the one in the plug-in's description, not one chosen by hand.
    return (d.name + " " + d.manufacturerName + " " + d.pluginFormatName + " " + d.category).toLowerCase();
}

bool hasPrimaryDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

//==============================================================================
ManagerContent::WrapModel::WrapModel (PluginHost& hostIn, juce::KnownPluginList& listIn, juce::TableListBoxModel& innerIn)
    : host (hostIn), list (listIn), inner (innerIn)
{
}

ManagerContent::WrapModel::~WrapModel() = default;

// The inner model also counts the rows of failed files, which come after the plug-ins. A row
// number can therefore lie beyond the list of types, and each use as an index is checked first.
int ManagerContent::WrapModel::getNumRows()
{
    return inner.getNumRows();
}

void ManagerContent::WrapModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    inner.paintRowBackground (g, row, width, height, selected);
}

void ManagerContent::WrapModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    // This is a copy, so the references taken from it below stay valid for the whole call even if
    // a scan adds to the list meanwhile.
    const auto types = list.getTypes();
    const bool pluginRow = juce::isPositiveAndBelow (row, types.size());

    // The toggles and boxes cover their columns; rows of failed files have nothing there.
    if (column == categoryColumn || column == onColumn || (column == typeColumn && ! pluginRow))
        return;

    // The early return above has already sent away type cells without a plug-in, so the row is a
    // valid index here.
    if (column == typeColumn)
    {
        const auto& format = types.getReference (row).pluginFormatName;
        g.setColour (juce::Colour (format == "VST3" ? 0xff70a0e0 : 0xffe09040));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (format == "VST3" ? juce::String ("VST3") : format == "AudioUnit" ? juce::String ("AU") : format,
                    4, 0, width - 6, height, juce::Justification::centredLeft, true);
    }
    else
    {
        inner.paintCell (g, row, column, width, height, selected);
    }

    // Drawn last so that it lies over the text. Its alpha of 0x99 is 153 of 255, so the cell shows
    // through at about 40 per cent. The test of pluginRow must come first, as it guards the index.
    if (pluginRow && (! host.isEnabled (types.getReference (row)) || ! isUsableAsInsert (types.getReference (row))))
        g.fillAll (juce::Colour (0x99333338));
}

// The table hands over the existing component with its ownership. Each path must return it, or
// delete it and return a new one or null; anything else leaks it or leaves the table with a dead
// pointer.
juce::Component* ManagerContent::WrapModel::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    const auto types = list.getTypes();

    if (juce::isPositiveAndBelow (row, types.size()))
    {
        const auto& plugin = types.getReference (row);

        if (column == onColumn)
        {
            auto* toggle = dynamic_cast<juce::ToggleButton*> (existing);

            if (toggle == nullptr)
            {
                delete existing;
                toggle = new juce::ToggleButton();
                toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffffffff));
                toggle->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff909098));
                // The row is not captured, because the table reuses the toggle for other rows
                // while scrolling. The handler reads the row from the property set below. The
                // toggle owns this function, so the captured pointer cannot outlive it.
                toggle->onClick = [this, toggle] { onToggleClicked (*toggle); };
            }

            toggle->getProperties().set ("row", row);
            toggle->setTitle (translate ("{1} enabled", plugin.name));

            // A plug-in without audio buses is listed but never offered as an insert.
            const bool usable = isUsableAsInsert (plugin);
            toggle->setEnabled (usable);
            // No notification is sent, since this only mirrors the host's state. With one, each
            // refresh would run the click handler and write the state back.
            toggle->setToggleState (usable && host.isEnabled (plugin), juce::dontSendNotification);

            // The order matters: a plug-in without audio buses gets the first text even when it is
            // also kept off, because ticking could not help it.
            if (! usable)
                toggle->setTooltip (translate ("Not usable as an insert: this plug-in has no audio inputs or outputs."));
            else if (host.isKeptOff (plugin))
                toggle->setTooltip (translate ("Kept off: this plug-in stopped Ondrel Quen. Slots keep it bypassed with "
                                               "their settings; tick to load it again."));
            else
                toggle->setTooltip (translate ("Enabled: shown in the INSERT menu and plug-in search. Untick to hide this "
                                               "plug-in (slots already using it keep working)."));
            toggle->setDescription (usable ? translate ("Untick to hide this plug-in from the INSERT menu. Slots already "
                                                        "using it keep working.")
                                           : toggle->getTooltip());
            return toggle;
        }

        if (column == categoryColumn)
            return categoryChoice (row, plugin, existing);
    }

    // Reached for the columns the inner model paints and for rows without a plug-in. A toggle or
    // box left over from a row that now shows a failed file is removed here.
    delete existing;
    return nullptr;
}

// Item ids are 1 for automatic, list index + 2 for the named categories, and customCategoryItem
// for a category outside the list. onCategoryChanged undoes this numbering, so both must change
// together.
juce::ComboBox* ManagerContent::WrapModel::categoryChoice (int row, const juce::PluginDescription& plugin,
                                                           juce::Component* existing)
{
    auto* box = dynamic_cast<juce::ComboBox*> (existing);

    if (box == nullptr)
    {
        delete existing;
        box = new juce::ComboBox();
        box->setJustificationType (juce::Justification::centredLeft);
        box->onChange = [this, box] { onCategoryChanged (*box); };
    }

    box->getProperties().set ("row", row);
    // The box may have served another row, so it is filled anew each time. This drops that row's
    // custom item and also covers a change between the instrument and the effect list.
    box->clear (juce::dontSendNotification);

    const auto& names = categoryNamesFor (plugin);
    box->addItem (translate ("Automatic") + " (" + translate (PluginHost::automaticCategory (plugin)) + ")", 1);

    // Index 0 becomes id 2 and index 3 becomes id 5. The id 0 is not available, as a combo box
    // uses it for no selection. Up to 98 names fit below customCategoryItem, which is 100.
    for (int i = 0; i < names.size(); ++i)
        box->addItem (translate (names[i]), i + 2);

    int selected = 1;

    // Asks for the override first, so that a category found automatically stays on item 1 even
    // when its name is in the list.
    if (host.hasCategoryOverride (plugin))
    {
        const auto own = host.categoryFor (plugin);
        const int index = names.indexOf (own);

        if (index >= 0)
        {
            selected = index + 2;
        }
        else
        {
            // Added untranslated, because onCategoryChanged reads this text back as the category
            // itself.
            box->addItem (own, customCategoryItem);
            selected = customCategoryItem;
        }
    }

    // Silent for the same reason as the toggle's state: a refresh must not store a category.
    box->setSelectedId (selected, juce::dontSendNotification);
    box->setTitle (translate ("{1} category", plugin.name));
    box->setTooltip (translate ("The category of this plug-in in the INSERT menu. Automatic uses the category the plug-in "
                                "gives, or a guess from its name; choose one to set it by hand."));
    box->setDescription (translate ("Choose the category of this plug-in in the INSERT menu."));
    return box;
}

// The button has already flipped when this runs, so its state is the one the user wants. The row
// is checked again because the list may have become shorter since the toggle was bound.
void ManagerContent::WrapModel::onToggleClicked (juce::ToggleButton& toggle)
{
    const auto types = list.getTypes();
    const int row = boundRowOf (toggle);

    if (juce::isPositiveAndBelow (row, types.size()))
        host.setEnabled (types.getReference (row), toggle.getToggleState());
}

void ManagerContent::WrapModel::onCategoryChanged (juce::ComboBox& box)
{
    const auto types = list.getTypes();
    const int row = boundRowOf (box);

    if (! juce::isPositiveAndBelow (row, types.size()))
        return;

    // Refers to the local copy, so it stays valid while the host takes the change.
    const auto& plugin = types.getReference (row);
    const auto& names = categoryNamesFor (plugin);
    const int id = box.getSelectedId();
    juce::String category;

    // Id 5 gives index 3. The custom id 100 gives 98, which is past the end of the list, and falls
    // to the next branch. Id 1 meets neither branch, so automatic is passed on as an empty text.
    if (id > 1 && juce::isPositiveAndBelow (id - 2, names.size()))
        category = names[id - 2];
    else if (id == customCategoryItem)
        category = box.getItemText (box.indexOfItemId (customCategoryItem));   // the user's own category stays

    host.setCategory (plugin, category);
}

// The framework's model sorts the known list itself and not a view of it, so row numbers still
// match the list's indexes afterwards.
void ManagerContent::WrapModel::sortOrderChanged (int column, bool forwards)
{
    inner.sortOrderChanged (column, forwards);
}

// This call and the two key calls below have default versions in the base class that do nothing.
// Without passing them on, the inner model's behaviour would be lost silently.
juce::String ManagerContent::WrapModel::getCellTooltip (int row, int column)
{
    return inner.getCellTooltip (row, column);
}

void ManagerContent::WrapModel::deleteKeyPressed (int lastRowSelected)
{
    inner.deleteKeyPressed (lastRowSelected);
}

void ManagerContent::WrapModel::returnKeyPressed (int lastRowSelected)
{
    inner.returnKeyPressed (lastRowSelected);
}

//==============================================================================
ManagerContent::ManagerContent (PluginHost& hostIn, juce::AudioPluginFormatManager& formats, juce::KnownPluginList& listIn,
                                const juce::File& deadMansPedal)
    : host (hostIn), list (listIn), pluginList (formats, listIn, deadMansPedal, nullptr)
{
    auto& table = pluginList.getTableListBox();
    pluginList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff333338));
    pluginList.setColour (juce::ListBox::textColourId, juce::Colour (0xffd8d8dc));
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff333338));
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff151517));

    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (0xff2a2a2e));
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colour (0xffd8d8dc));
    header.setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (0xff151517));
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colour (0xff5a5a62));

    if (auto* frameworkModel = table.getModel())
    {
        // wrapModel is declared before pluginList, so it is destroyed after it. The table
        // therefore never holds a pointer to a deleted model.
        wrapModel = std::make_unique<WrapModel> (host, list, *frameworkModel);
        table.setModel (wrapModel.get());
    }

    // Equal minimum and maximum fix the width at 36, and index 0 puts the column first. The
    // sortable flag is left out, so a click on this header does not ask the inner model to sort by
    // a column it does not know.
    header.addColumn ("On", WrapModel::onColumn, 36, 36, 36,
                      juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable
                          | juce::TableHeaderComponent::appearsOnColumnMenu,
                      0);

    // The framework's format column has a fixed width of 80: it is made again at 60.
    if (const int typeIndex = header.getIndexOfColumnId (WrapModel::typeColumn, false); typeIndex >= 0)
    {
        // The index was taken after the On column went in and counts hidden columns too, as the
        // insert position does. The new column keeps the old id, by which paintCell and the inner
        // model know it.
        header.removeColumn (WrapModel::typeColumn);
        header.addColumn ("Type", WrapModel::typeColumn, 60, 60, 60, juce::TableHeaderComponent::notResizable, typeIndex);
    }

    header.setColumnName (WrapModel::categoryColumn, translate ("Category"));
    header.setColumnWidth (WrapModel::categoryColumn, 190);

    pluginList.setScanDialogText (translate ("Scanning plug-ins"),
                                  translate ("Looking for VST3 plug-ins. A plug-in that crashes will be skipped next time."));
    // With 0 threads the framework would scan on the message thread.
    pluginList.setNumberOfThreadsForScanning (1);

    // The options menu is drawn with the large menu font.
    auto& options = pluginList.getOptionsButton();
    options.getProperties().set ("menuFont", true);
    // The capture copies the framework's handler before the assignment replaces it, so the options
    // menu still opens. The call for the large font has to come before that.
    options.onClick = [frameworkAction = options.onClick]
    {
        beginBigMenu();

        if (frameworkAction)
            frameworkAction();
    };

    table.setTitle (translate ("Plug-in list"));
    table.setDescription (translate ("Plug-Ins found on this computer. The On column shows a plug-in in the INSERT menu."));

    search.setTextToShowWhenEmpty (translate ("Search (name, maker, format) - Enter = next match"), juce::Colour (0xff909098));
    search.setTitle (translate ("Search plug-ins"));
    search.setDescription (translate ("Type to jump to the next match in the list."));
    search.addListener (this);

    notice.setColour (juce::Label::textColourId, juce::Colour (0xfff0b44a));
    notice.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (search);
    addAndMakeVisible (pluginList);
    // Added hidden; showNotice makes it visible once there is a text.
    addChildComponent (notice);

    // Comes last because it runs resized(), which places the children added above. The window
    // later takes its first size from this.
    setSize (1100, 700);
}

ManagerContent::~ManagerContent()
{
    search.removeListener (this);
}

void ManagerContent::showNotice (const juce::String& text)
{
    notice.setText (text, juce::dontSendNotification);
    notice.setVisible (text.isNotEmpty());
    // The component's own size has not changed, so the framework would not lay it out again by
    // itself. The call opens or closes the strip for the notice.
    resized();
}

void ManagerContent::paint (juce::Graphics& g)
{
    g.fillAll (managerBackground);
}

void ManagerContent::resized()
{
    // At 1100 by 700 without a notice, the search field is 26 high at y = 4 and the list takes 666
    // from y = 34. A notice takes 26 from the top first, so the list starts at 60 and is 640 high.
    // The limits keep sizes from going negative in a tiny window.
    auto area = getLocalBounds();

    if (notice.isVisible())
        notice.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 26)).reduced (8, 0));

    const int w = area.getWidth();
    const int h = area.getHeight();
    const int top = juce::jmin (h, 34);
    search.setBounds (area.getX() + 6, area.getY() + 4, juce::jmax (w - 12, 0), juce::jmax (top - 8, 0));
    pluginList.setBounds (area.getX(), area.getY() + top, w, h - top);
}

//==============================================================================
void ManagerContent::findNextMatch()
{
    juce::StringArray words;
    // Two blanks in a row give an empty word, which the loop below counts as found. An empty field
    // gives no words at all, and the search ends there.
    words.addTokens (search.getText().toLowerCase().trim(), " ", "");

    const auto types = list.getTypes();
    const int n = types.size();

    if (words.isEmpty() || n == 0)
        return;

    auto& table = pluginList.getTableListBox();
    // Both values are -1 when nothing was found or selected, and the walk then begins at row 0.
    const int start = juce::jmax (lastFound, table.getSelectedRow());

    for (int i = 1; i <= n; ++i)
    {
        // With n = 5 and start = 3 the rows tested are 4, 0, 1, 2, 3. The starting row comes last,
        // so a single match is found again. Adding n keeps the sum positive for a start of -1, and
        // the remainder brings back a start beyond a list that has become shorter.
        const int candidate = (n + start + i) % n;
        const auto text = managerSearchText (types.getReference (candidate));
        bool all = true;

        for (const auto& word : words)
            all = all && (word.isEmpty() || text.contains (word));

        if (all)
        {
            lastFound = candidate;
            table.selectRow (candidate);
            table.scrollToEnsureRowIsOnscreen (candidate);
            return;
        }
    }
}

void ManagerContent::textEditorTextChanged (juce::TextEditor&)
{
    // Forgets the match of the old text, so the search goes on from the table's selection alone.
    lastFound = -1;
    findNextMatch();
}

void ManagerContent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // lastFound is kept here, so each Enter moves on to the next match and wraps round at the end.
    findNextMatch();
}

//==============================================================================
ManagerWindow::ManagerWindow (PluginHost& host, juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                              const juce::File& deadMansPedal)
    : juce::DocumentWindow (translate ("Plug-In Manager"), managerBackground, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    // The window owns the content and, through the second argument, takes its size.
    setContentOwned (new ManagerContent (host, formats, list, deadMansPedal), true);
    setResizable (true, false);
    setResizeLimits (640, 360, 4000, 3000);

    // Keeps the window inside the usable screen. On an area of 1280 by 720 the width stays 1100,
    // and the height of 700 is cut to 660.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setSize (juce::jmin (getWidth(), display->userArea.getWidth() - 40),
                 juce::jmin (getHeight(), display->userArea.getHeight() - 60));

    // The base class was told not to do this, so the native window is made only now, after title
    // bar and size are settled. Without a display it is not made at all.
    if (hasPrimaryDisplay())
        addToDesktop();

    setVisible (true);
}

ManagerWindow::~ManagerWindow() = default;

// Null when the content is missing or of another type, so callers test the result.
ManagerContent* ManagerWindow::getContent() const
{
    return dynamic_cast<ManagerContent*> (getContentComponent());
}

bool ManagerWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    // Alt is excluded because AltGr arrives as Ctrl with Alt on some keyboards, and typing a
    // character that way must not close the window.
    if (mods.isCtrlDown() && ! mods.isAltDown() && (code == 'w' || code == 'W'))
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void ManagerWindow::closeButtonPressed()
{
    // Only hides the window, so its size, sorting and search text are still there next time. The
    // notice is cleared so that an old message does not come back with it.
    setVisible (false);

    if (auto* content = getContent())
        content->showNotice ({});
}

//==============================================================================
void PluginHostUi::showManager (juce::Component* near)
{
    JUCE_ASSERT_MESSAGE_THREAD

    pluginHost.ensureLoaded();
    auto* window = dynamic_cast<ManagerWindow*> (managerWindow.getComponent());

    if (window == nullptr)
    {
        // Nothing here deletes the window: its DeletedAtShutdown base does that. The member only
        // remembers it for later calls.
        window = new ManagerWindow (pluginHost, pluginHost.formatManager(), pluginHost.knownList(),
                                    pluginHost.folder().getChildFile ("ScanDeadMans.txt"));
        managerWindow = window;
    }

    // An empty text is not passed on, so a notice still showing in an open window stays.
    if (auto* content = window->getContent())
        if (const auto problem = pluginHost.takeListProblem(); problem.isNotEmpty())
            content->showNotice (problem);

    // Screen coordinates are needed because the window lies on the desktop and not inside another
    // component. With null the window stays where it was last.
    if (near != nullptr)
        window->setCentrePosition (near->getScreenBounds().getCentre());

    // Needed for a window that was closed before, as that one is only hidden. toFront then also
    // gives it the keyboard focus.
    window->setVisible (true);
    window->toFront (true);
}

} // namespace ondrel
