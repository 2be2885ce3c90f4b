/*
 * Shows a popup in which the user filters plug-ins by typing, narrows them by scope and picks one.
 * Each change of text or scope runs refilter, which rebuilds a list of indices into the fixed
 * entries and selects the first match. The keyboard focus stays in the search field, and the panel
 * listens to the field's keys to move the list selection from there. A pick closes the popup first
 * and delivers the id in a later message. The launch functions at the end build the panel and
 * place it at an anchor or at the mouse.
 */
#include "plugins/views/SearchPanel.h"

#include "core/Translation.h"
#include "plugins/views/PluginHostUi.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"
#include "ui/GlassPopup.h"

namespace ondrel
{

namespace
{
const juce::Colour searchTextColour (0xffd8d8dc);
const juce::Colour searchDimColour (0xff909098);
const juce::Colour searchSelection (0x29d8d8dc);

struct ScopeButtonRow
{
    // The number handed to PluginSearch::filter; the two strings are passed through translate when
    // the buttons are made.
    int scope;
    const char* text;
    const char* where;
};

// Audio Units exist only on macOS: elsewhere the row has no AU scope.
const ScopeButtonRow scopeButtonRows[] = {
    { 0, "All", "everything" },
    { 1, "Default", "the built-in effects" },
#if JUCE_MAC
    { 2, "AU", "the Audio Units" },
#endif
    { 3, "VST3", "the VST3 plug-ins" },
};

// Kind 1 is a built-in effect and 2 an Audio Unit; other kinds count as VST3, matching badgeText.
juce::Colour badgeColourOf (int kind)
{
    if (kind == 1)
        return juce::Colour (0xffe8963a);

    return juce::Colour (kind == 2 ? 0xff5aa0e6 : 0xff6bc46b);
}

int badgeWidthOf (int kind) noexcept
{
    return kind == 1 ? 56 : 44;
}

bool hasNoModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}
} // namespace

//==============================================================================
SearchPanel::SearchPanel (std::vector<PluginSearch::Entry> entriesIn, int initialScope, bool instruments,
                          std::function<void (int)> onPickIn)
    : entries (std::move (entriesIn)), onPick (std::move (onPickIn))
{
    setOpaque (false);

    search.setFont (juce::Font (14.0f));
    search.setTextToShowWhenEmpty (translate ("Search plug-ins (name, maker, category, format)"), searchDimColour);
    search.setTitle (translate ("Search plug-ins"));
    search.setDescription (translate ("Type to filter. Up and Down choose, Tab changes where to search, Enter picks, Escape closes."));
    search.addListener (this);
    // A key listener is asked before the field handles the key itself, so the arrows and Tab can
    // drive the list and scopes while letters still reach the text.
    search.addKeyListener (this);
    addAndMakeVisible (search);

    for (const auto& row : scopeButtonRows)
    {
        // Instruments have no built-in entries, so that scope would be empty for them.
        if (instruments && row.scope == 1)
            continue;

        auto* button = scopeButtons.add (new juce::TextButton (translate (row.text)));
        const auto title = translate ("Search in {1}", translate (row.where));
        button->setTitle (title);
        button->setTooltip (title);
        // applyScope alone sets the toggle states, so exactly the current scope's button is lit,
        // also after a second click on it.
        button->setClickingTogglesState (false);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x47d8d8dc));
        button->onClick = [this, scopeOfButton = row.scope] { applyScope (scopeOfButton); };
        // Runs parallel to scopeButtons: the same index means the same button, which applyScope
        // and the Tab key rely on.
        buttonScopes.add (row.scope);
        addAndMakeVisible (button);
    }

    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOpaque (false);
    list.setModel (this);
    addAndMakeVisible (list);

    hint.setText (translate ("Enter = pick   Up / Down = move   Tab = where to search   Esc = close"), juce::dontSendNotification);
    hint.setFont (juce::Font (11.0f));
    hint.setColour (juce::Label::textColourId, searchDimColour);
    hint.setAccessible (false);
    addAndMakeVisible (hint);

    setSize (panelWidth, panelHeight);
    // A scope without a button falls back to 0, for example 1 with instruments, or 2 outside
    // macOS. This call also fills the list for the first time.
    applyScope (buttonScopes.contains (initialScope) ? initialScope : 0);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

SearchPanel::~SearchPanel()
{
    // The desktop outlives the panel and would otherwise keep calling a deleted listener. The list
    // and the field are members that live on past this body, so they are detached too.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    list.setModel (nullptr);
    search.removeKeyListener (this);
    search.removeListener (this);
}

//==============================================================================
void SearchPanel::applyScope (int newScope)
{
    scope = newScope;

    for (int i = 0; i < scopeButtons.size(); ++i)
        scopeButtons[i]->setToggleState (buttonScopes[i] == scope, juce::dontSendNotification);

    refilter();
}

void SearchPanel::refilter()
{
    // Holds indices into entries, not copies: if only entries 2 and 5 match, shown is {2, 5} and
    // row 1 stands for entry 5.
    shown.clearQuick();

    for (const auto index : PluginSearch::filter (entries, search.getText(), scope))
        shown.add (index);

    list.updateContent();

    // Selecting the top match lets Enter pick it straight after typing.
    if (shown.isEmpty())
        list.deselectAllRows();
    else
        list.selectRow (0);

    // Another search can give the same number of rows and the same selected row with different
    // entries, so the rows are redrawn regardless.
    list.repaint();
}

void SearchPanel::selectShownRow (int row)
{
    if (juce::isPositiveAndBelow (row, shown.size()))
        list.selectRow (row);
}

const PluginSearch::Entry* SearchPanel::entryOfRow (int row) const
{
    // Row -1, which the list reports when nothing is selected, ends here as null, as does a row
    // past the end.
    if (! juce::isPositiveAndBelow (row, shown.size()))
        return nullptr;

    return &entries[(size_t) shown[row]];
}

void SearchPanel::pick()
{
    const auto* entry = entryOfRow (list.getSelectedRow());

    if (entry == nullptr)
        return;

    // The callback may delete whatever opened the panel: it runs once the popup is gone.
    auto callback = onPick;
    // The id is copied because the entry lives inside the panel; the queued call then uses nothing
    // of the panel, which may be gone by then.
    const int id = entry->id;
    dismissEnclosingPopup (this);
    juce::MessageManager::callAsync ([callback, id]
    {
        if (callback)
            callback (id);
    });
}

//==============================================================================
juce::String SearchPanel::badgeText (int kind)
{
    if (kind == 1)
        return "Default";

    return kind == 2 ? "AU" : "VST3";
}

juce::String SearchPanel::detailText (const PluginSearch::Entry& entry)
{
    // The separator appears only between two non-empty parts: maker "M" and category "Reverb" give
    // "M   -   Reverb", and a missing maker gives just "Reverb". The category is translated, the
    // maker is not.
    auto detail = entry.maker;

    if (entry.category.isNotEmpty())
    {
        if (detail.isNotEmpty())
            detail << "   -   ";

        detail << translate (entry.category);
    }

    return detail;
}

//==============================================================================
void SearchPanel::parentHierarchyChanged()
{
    // The panel may be deleted before the message runs; the safe pointer then reads null. This
    // also runs when the panel is taken out of its parent, where the isShowing test stops it.
    juce::Component::SafePointer<juce::TextEditor> field (&search);

    // Asynchronous: the popup shows only once it is on the desktop and has taken the focus.
    juce::MessageManager::callAsync ([field]
    {
        if (field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
    });
}

void SearchPanel::globalFocusChanged (juce::Component* focused)
{
    // The popup takes the focus itself whenever its window is activated (which the window
    // system may report after the field took it): the typing belongs in the field.
    if (focused != nullptr && focused == getParentComponent() && isShowing())
        search.grabKeyboardFocus();
}

void SearchPanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    search.setBounds (area.removeFromTop (30));
    area.removeFromTop (8);

    auto buttonRow = area.removeFromTop (26);
    const int n = scopeButtons.size();

    if (n > 0)
    {
        // Buttons share the width left after gaps of 6, up to 76 each. Four buttons in a row 200
        // wide get (200 - 18) / 4 = 45; in one 400 wide the share of 95 is cut to 76.
        const int w = juce::jmin (76, juce::jmax (0, (buttonRow.getWidth() - 6 * (n - 1)) / n));
        int x = buttonRow.getX();

        for (auto* button : scopeButtons)
        {
            button->setBounds (x, buttonRow.getY(), w, buttonRow.getHeight());
            x += w + 6;
        }
    }

    area.removeFromTop (6);
    // The hint is cut from the bottom first, so the list gets whatever height remains.
    hint.setBounds (area.removeFromBottom (18));
    list.setBounds (area);
}

//==============================================================================
void SearchPanel::textEditorTextChanged (juce::TextEditor&)
{
    refilter();
}

void SearchPanel::textEditorReturnKeyPressed (juce::TextEditor&)
{
    pick();
}

void SearchPanel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismissEnclosingPopup (this);
}

//==============================================================================
int SearchPanel::getNumRows()
{
    return shown.size();
}

void SearchPanel::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    const auto* entry = entryOfRow (row);

    if (entry == nullptr)
        return;

    if (selected)
    {
        g.setColour (searchSelection);
        g.fillRoundedRectangle (3.0f, 1.0f, (float) (w - 6), (float) (h - 2), 8.0f);
    }

    // The badge sits 12 from the right edge and the texts stop 4 before it. For a row 300 wide
    // with kind 1, the badge starts at 300 - 56 - 12 = 232 and the texts run from 12 to 228.
    const int b = badgeWidthOf (entry->kind);
    const juce::Rectangle<float> badge ((float) (w - b - 12), (float) (h - 18) / 2.0f, (float) b, 18.0f);
    g.setColour (badgeColourOf (entry->kind));
    g.drawRoundedRectangle (badge, 9.0f, 1.2f);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (badgeText (entry->kind), badge, juce::Justification::centred, false);

    g.setColour (searchTextColour);
    g.setFont (semiboldFont (14.0f));
    g.drawText (entry->name, 12, 4, w - b - 28, 18, juce::Justification::centredLeft, true);

    g.setColour (searchDimColour);
    g.setFont (juce::Font (11.0f));
    g.drawText (detailText (*entry), 12, 22, w - b - 28, 14, juce::Justification::centredLeft, true);
}

juce::String SearchPanel::getNameForRow (int row)
{
    // Spoken by screen readers, so it puts into words what the row paints: name, badge, then maker
    // and category if there are any.
    const auto* entry = entryOfRow (row);

    if (entry == nullptr)
        return {};

    auto name = entry->name + ", " + badgeText (entry->kind);

    if (const auto detail = detailText (*entry); detail.isNotEmpty())
        name << ", " << detail;

    return name;
}

void SearchPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The selection has to come first, since pick reads the list's selected row.
    selectShownRow (row);
    pick();
}

bool SearchPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Shift+Tab or a Shift+arrow, for example, is left to the field's normal handling.
    if (! hasNoModifier (key))
        return false;

    const int rows = shown.size();
    const int selected = list.getSelectedRow();

    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        // Stops at the last row without wrapping. With nothing selected, -1 + 1 selects row 0.
        if (rows > 0)
            selectShownRow (juce::jmin (selected + 1, rows - 1));

        // Consumed even when the list is empty, so the arrow never moves the caret in the field.
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        if (rows > 0)
            selectShownRow (juce::jmax (selected - 1, 0));

        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        const int current = buttonScopes.indexOf (scope);

        if (current >= 0 && ! buttonScopes.isEmpty())
        {
            // Wraps round in button order: with scopes 0, 1 and 3, Tab on 3 returns to 0.
            const int next = (current + 1) % buttonScopes.size();
            applyScope (buttonScopes[next]);

            // The focus does not move on Tab, so a screen reader would have no focus change to
            // report.
            if (isScreenReaderActive())
                announce (translate ("Search in {1}", scopeButtons[next]->getButtonText()));
        }

        return true;
    }

    return false;
}

//==============================================================================
void launchSearchPanel (juce::Component* anchor, std::vector<PluginSearch::Entry> entries, int scope, bool instruments,
                        std::function<void (int)> onPick)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto panel = std::make_unique<SearchPanel> (std::move (entries), scope, instruments, std::move (onPick));
    // Without an anchor the area is an empty rectangle at the mouse position.
    const auto area = anchor != nullptr ? anchor->getScreenBounds()
                                        : juce::Rectangle<int> (juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition());
    GlassPopup::launch (std::move (panel), area);
}

void showPluginSearchCallout (juce::Component* anchor, std::vector<PluginSearch::Entry> entries,
                              std::function<void (int)> onPick)
{
    // Opens on the built-in effects (scope 1); the other scopes stay one Tab or click away.
    launchSearchPanel (anchor, std::move (entries), 1, false, std::move (onPick));
}

//==============================================================================
void PluginHostUi::showSearch (juce::Component* anchor, std::function<void (int)> onPick, bool instruments, int scope)
{
    // Must come before the entries are read below, so that the host's plug-in list is there to
    // search.
    pluginHost.ensureLoaded();
    launchSearchPanel (anchor, pluginHost.searchPanelEntries (instruments), instruments && scope == 1 ? 0 : scope, instruments,
                       std::move (onPick));
}

} // namespace ondrel
