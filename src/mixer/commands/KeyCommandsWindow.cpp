/*
 * Shows the commands as one flat list of category headers and command rows, lets the user filter
 * it, and changes keys through a short capture mode. rebuildRows fills entries with pointers into
 * the command catalogue and into learnedRows, so those pointers hold only until either set of rows
 * is rebuilt. captureRow is the shared state: while it is 0 or more, the next key press in the
 * list goes to captureKey, and the painting, the status line and the row names all follow it. A
 * key change is stored first, then reported through onKeysChanged, and then the list is refreshed.
 * Questions are answered through callbacks, possibly after the content is gone.
 */
#include "mixer/commands/KeyCommandsWindow.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/WindowPlacement.h"

namespace ondrel::KeyCommandsUi
{

using namespace KeyCommands;

namespace
{

const juce::Colour background (0xff38383c), panel (0xff2a2a2e), outline (0xff151517), lightText (0xffd8d8dc),
                   dimText (0xff909098), accent (0xff70a0e0), conflictRed (0xffe04040), selectedFill (0xff5a5a62),
                   keyBoxFill (0xff1a1a1e);

// The vertical numbers in paintListBoxItem and clickEntry are written for this height: the key box
// takes 3 + 22 + 3 = 28 pixels and the clear mark is centred on 14. Change them together.
constexpr int rowHeight = 28;

// The query must already be trimmed and in lower case, as rebuildRows passes it, because only the
// row's texts are lowered here. The untranslated and the translated names both count, so either
// one finds the row.
bool matchesQuery (const CommandInfo& row, const juce::String& query)
{
    if (query.isEmpty())
        return true;

    const juce::String texts[] = { row.nameText(), translate (row.nameText()), row.categoryText(),
                                   translate (row.categoryText()), keyDisplayText (row.idText()) };
    for (const auto& text : texts)
        if (text.toLowerCase().contains (query))
            return true;
    return false;
}

bool isPadRow (const juce::String& id) { return id.startsWith ("pad."); }

} // namespace

//==============================================================================
Content::Box::Box (Content& owner) : juce::ListBox ({}, &owner), content (owner) {}

// The capture must come before the list's own handling. Otherwise Return, Delete or an arrow
// pressed as the new key would act on the list instead of being assigned.
bool Content::Box::keyPressed (const juce::KeyPress& key)
{
    if (content.captureKey (key))
        return true;
    return juce::ListBox::keyPressed (key);
}

//==============================================================================
Content::Content()
{
    setTitle (translate ("Key Commands"));

    searchField.setTextToShowWhenEmpty (translate ("Search command or key..."), dimText);
    searchField.setTitle (translate ("Search commands"));
    searchField.setDescription (translate ("Type part of a command name, a category or a key to filter the list. Escape closes the window."));
    searchField.onTextChange = [this] { rebuildRows(); };
    searchField.onEscapeKey = [this] { if (onCloseRequest) onCloseRequest(); };
    addAndMakeVisible (searchField);

    list.setRowHeight (rowHeight);
    list.setTitle (translate ("Commands"));
    list.setDescription (translate ("Up and Down choose a command. Return = set a new key (then press the keys, "
                                    "Escape cancels), Delete = remove the key. Escape closes the window."));
    list.setColour (juce::ListBox::backgroundColourId, background);
    addAndMakeVisible (list);

    statusLine.setFont (juce::Font (12.0f));
    statusLine.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (statusLine);

    resetAllButton.setButtonText (translate ("Reset All"));
    resetAllButton.setDescription (translate ("Puts every command back to its default key."));
    resetAllButton.onClick = [this] { confirmResetAll(); };
    addAndMakeVisible (resetAllButton);

    closeButton.setButtonText (translate ("Close"));
    closeButton.setDescription (translate ("Closes the Key Commands window. The keys are saved already."));
    closeButton.onClick = [this] { if (onCloseRequest) onCloseRequest(); };
    addAndMakeVisible (closeButton);

    askQuestion = [] (const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)
    {
        showAlertAtPointer (options, std::move (onAnswer));
    };

    rebuildRows();
    setSize (680, 520);
}

//==============================================================================
void Content::rebuildRows()
{
    // Row numbers change meaning when the list is rebuilt, so a running capture is dropped. The
    // entries are cleared before the learned rows are rebuilt because they may point into those
    // rows.
    captureRow = -1;
    entries.clear();

    const auto query = searchField.getText().trim().toLowerCase();
    learnedRows.rebuildLearned();

    juce::String lastCategory;
    bool first = true;
    const auto add = [&] (const CommandInfo& row)
    {
        if (! matchesQuery (row, query))
            return;
        // A header is added when the category differs from that of the last matching row, so a
        // category with no match gets none. Matches of categories A, A, B give five entries:
        // header A, two rows, header B, one row. The first flag gives the first row a header even
        // if its category is empty.
        if (first || row.categoryText() != lastCategory)
            entries.push_back ({ nullptr, translate (row.categoryText()) });
        first = false;
        lastCategory = row.categoryText();
        entries.push_back ({ &row, {} });
    };

    // The loops take references because add stores the address of each row. A copy here would
    // leave the entries pointing at a dead local.
    for (const auto& row : commandCatalogue())
        add (row);
    for (const auto& row : learnedRows.rows)
        add (row);

    refreshStatus();
}

void Content::refreshStatus()
{
    if (captureRow >= 0)
    {
        statusLine.setText (captureStatus, juce::dontSendNotification);
        statusLine.setColour (juce::Label::textColourId, dimText);
    }
    else
    {
        juce::String conflictKey;
        const auto findConflict = [&] (const std::vector<CommandInfo>& rows)
        {
            // Goes through all commands, not just the filtered ones, so a conflict hidden by the
            // search is still reported. Once a key text is found, the isEmpty test keeps it and
            // skips further conflict checks.
            for (const auto& row : rows)
                if (conflictKey.isEmpty() && hasKeyConflict (row.idText()))
                    conflictKey = keyDisplayText (row.idText());
        };
        findConflict (commandCatalogue());
        findConflict (learnedRows.rows);

        if (conflictKey.isNotEmpty())
        {
            statusLine.setText (translate ("Conflict: \"{1}\" is used by more than one command.", conflictKey),
                                juce::dontSendNotification);
            statusLine.setColour (juce::Label::textColourId, conflictRed);
        }
        else
        {
            statusLine.setText (translate ("Click a key (or press Return on a row), then press the new keys."), juce::dontSendNotification);
            statusLine.setColour (juce::Label::textColourId, dimText);
        }
    }

    // updateContent makes the list ask for the row count again. The repaint is needed too, since a
    // new key or a capture changes what a row shows while the count stays the same.
    list.updateContent();
    list.repaint();
}

const CommandInfo* Content::rowAt (int entry) const
{
    // The range check also covers captureRow's idle value of -1, so captureKey can pass it in and
    // read null as "no capture".
    return juce::isPositiveAndBelow (entry, (int) entries.size()) ? entries[(size_t) entry].row : nullptr;
}

void Content::endCapture()
{
    captureRow = -1;
    refreshStatus();
}

void Content::refreshEntries()
{
    // Rebuilding also ends a capture and replaces the learned rows, so a row pointer taken before
    // this call must not be used after it. Refreshing the status leaves the entries and a capture
    // as they are.
    if (! learnedRows.rows.empty())
        rebuildRows();
    else
        refreshStatus();
}

void Content::startCapture (int entry)
{
    const auto* row = rowAt (entry);
    if (row == nullptr)
        return;

    const auto name = translate (row->nameText());
    // The row and its prompt are set before refreshStatus, which reads both. Starting on another
    // row during a capture simply moves the capture there.
    captureRow = entry;
    captureStatus = translate ("Press the new keys for \"{1}\" (Esc = cancel).", name);
    list.selectRow (entry);
    refreshStatus();

    // The keys reach the list through the focus, which a hidden window cannot give.
    if (list.isShowing())
        list.grabKeyboardFocus();

    announce (translate ("Press the new keys for {1}. Escape cancels.", name), true);
}

bool Content::captureKey (const juce::KeyPress& key)
{
    const auto* row = rowAt (captureRow);
    if (row == nullptr)
    {
        captureRow = -1;
        return false;
    }

    // The id and name are held as own values because the row may be replaced by the time they are
    // needed, either after keysChanged or when the conflict question is answered.
    const auto id = row->idText();
    const auto name = translate (row->nameText());
    const auto mods = key.getModifiers();

    // Escape held with Shift, Ctrl or Alt is not a cancel and goes on to be assigned like another
    // key.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        endCapture();
        announce (translate ("Cancelled. {1} keeps {2}.", name, keyTextOrNoKey (id)));
        return true;
    }

    // Tab ends the capture but is reported as unused, so it can still move the focus. It therefore
    // cannot be assigned here.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        endCapture();
        return false;
    }

    if (isPadRow (id) && (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        endCapture();
        announce (translate ("A pad key is a single key without Shift, Command, Control or Option. {1} keeps {2}.",
                             name, keyDisplayText (id)),
                  true);
        return true;
    }

    const auto keyText = keyDescriptionOf (key);
    const auto pressed = normaliseKeyPress (key);

    const CommandInfo* conflict = nullptr;
    const auto findConflict = [&] (const std::vector<CommandInfo>& rows)
    {
        for (const auto& other : rows)
        {
            if (conflict != nullptr)
                return;
            const auto otherId = other.idText();
            const auto otherKey = keyTextForCommand (otherId);
            // The command's own key is skipped, so pressing the present key again is no conflict.
            // Both sides are normalised before the comparison, and commands without a key are left
            // out.
            if (otherId != id && otherKey.isNotEmpty() && normaliseKeyText (otherKey) == pressed)
                conflict = &other;
        }
    };
    findConflict (commandCatalogue());
    findConflict (learnedRows.rows);

    // The capture ends before the question appears, so keys pressed while it is open are not taken
    // as the new key. This refreshes only the status, which keeps the conflict pointer valid for
    // the lines below.
    endCapture();

    if (conflict != nullptr)
    {
        const auto otherId = conflict->idText();
        const auto message = translate ("The key {1} is already used by \"{2}\".\nReplace it with \"{3}\"?",
                                        keyText, translate (conflict->nameText()), name);
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (translate ("Shortcut already used"))
                                 .withMessage (message)
                                 .withButton (translate ("Replace"))
                                 .withButton (translate ("Cancel"))
                                 .withAssociatedComponent (this);
        // The answer may arrive after the window is closed, hence the SafePointer. Ids and texts
        // go in by value, since row pointers could be stale by then. Nothing is changed yet, but
        // the key press counts as used.
        askQuestion (options, [safe = juce::Component::SafePointer<Content> (this), id, name, otherId, keyText] (int answer)
        {
            if (safe != nullptr)
                safe->conflictAnswered (answer, id, name, otherId, keyText);
        });
        return true;
    }

    setCommandKey (id, keyText);
    keysChanged();
    announce (translate ("{1} is now {2}.", name, keyDisplayText (id)), true);
    return true;
}

void Content::conflictAnswered (int answer, const juce::String& id, const juce::String& name,
                                const juce::String& otherId, const juce::String& keyText)
{
    if (answer != 1)
    {
        announce (translate ("Cancelled. {1} keeps {2}.", name, keyDisplayText (id)), true);
        return;
    }

    // The other command loses the key before this one gets it, and both changes are made before
    // onKeysChanged, so one save covers the finished swap.
    setCommandKey (otherId, {});
    setCommandKey (id, keyText);
    if (onKeysChanged)
        onKeysChanged();
    refreshEntries();
    announce (translate ("{1} is now {2}. The other command has no key.", name, keyDisplayText (id)), true);
}

void Content::clearKey (int entry)
{
    const auto* row = rowAt (entry);
    if (row == nullptr)
        return;

    // The name is read before the change because keysChanged can rebuild the learned rows and
    // leave the row pointer dangling.
    const auto name = translate (row->nameText());
    setCommandKey (row->idText(), {});
    keysChanged();
    announce (name + translate (": key removed."));
}

void Content::keysChanged()
{
    if (onKeysChanged)
        onKeysChanged();
    refreshEntries();
}

void Content::confirmResetAll()
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Reset all keys"))
                             .withMessage (translate ("Put every command back to its default key? Keys you changed are lost."))
                             .withButton (translate ("Reset"))
                             .withButton (translate ("Cancel"))
                             .withAssociatedComponent (this);
    askQuestion (options, [safe = juce::Component::SafePointer<Content> (this)] (int answer)
    {
        if (safe != nullptr)
            safe->resetAllAnswered (answer);
    });
}

void Content::resetAllAnswered (int answer)
{
    if (answer != 1)
    {
        announce (translate ("Cancelled. The keys are unchanged."));
        return;
    }

    keyOverrides().clear();
    // Needed because refreshEntries rebuilds the list only when there are learned rows. Without
    // them a running capture would survive the reset.
    captureRow = -1;
    keysChanged();
    announce (translate ("All keys are back to their defaults."));
}

//==============================================================================
int Content::getNumRows()
{
    return (int) entries.size();
}

void Content::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // ListBox may ask for a row number past the end of the list, so the number is checked before
    // indexing.
    if (! juce::isPositiveAndBelow (rowNumber, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) rowNumber];
    const float w = (float) width;

    if (entry.row == nullptr)
    {
        g.fillAll (panel);
        g.setColour (dimText);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (entry.header.toUpperCase(), 10, 0, width - 20, height, juce::Justification::centredLeft);
        return;
    }

    const auto id = entry.row->idText();
    const bool capturing = rowNumber == captureRow;
    const bool conflict = hasKeyConflict (id);
    const bool hasKey = keyTextForCommand (id).isNotEmpty();

    if (rowIsSelected)
        g.fillAll (selectedFill);

    g.setColour (lightText);
    g.setFont (juce::Font (13.0f));
    g.drawText (translate (entry.row->nameText()), 12, 0, width - 260, height, juce::Justification::centredLeft, true);

    if (! usesDefaultKey (id))
    {
        g.setColour (accent);
        g.setFont (juce::Font (10.0f));
        g.drawText (translate ("changed"), width - 310, 0, 70, height, juce::Justification::centredRight);
    }

    // clickEntry tests the same rectangle, so move both together. At a width of 600 the box runs
    // from x = 370 to 540 and the clear mark from 556 to 566.
    const juce::Rectangle<float> keyBox (w - 230.0f, 3.0f, 170.0f, 22.0f);
    g.setColour (keyBoxFill);
    g.fillRoundedRectangle (keyBox, 4.0f);
    g.setColour (capturing ? accent : conflict ? conflictRed : outline);
    // Inset by half a pixel and one pixel smaller, so the one pixel line, drawn centred on its
    // path, stays inside the filled box.
    g.drawRoundedRectangle ({ w - 229.5f, 3.5f, 169.0f, 21.0f }, 4.0f, 1.0f);

    g.setFont (juce::Font (12.0f));
    if (capturing)
    {
        g.setColour (accent);
        g.drawText (translate ("Press keys..."), keyBox, juce::Justification::centred);
    }
    else
    {
        g.setColour (conflict ? conflictRed : hasKey ? lightText : dimText);
        g.drawText (keyDisplayText (id), keyBox, juce::Justification::centred);
    }

    if (hasKey)
    {
        g.setColour (dimText);
        g.drawLine (w - 44.0f, 9.0f, w - 34.0f, 19.0f, 1.5f);
        g.drawLine (w - 44.0f, 19.0f, w - 34.0f, 9.0f, 1.5f);
    }
}

// Puts into words for a screen reader what the painting shows by colour. A row with a changed,
// conflicting key reads as name, key, conflict, changed.
juce::String Content::getNameForRow (int rowNumber)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) entries.size()))
        return {};

    const auto& entry = entries[(size_t) rowNumber];
    if (entry.row == nullptr)
        return translate ("{1} commands", entry.header);

    const auto id = entry.row->idText();
    auto name = translate (entry.row->nameText()) + ", "
                + (rowNumber == captureRow ? juce::String ("press the new keys") : keyTextOrNoKey (id));
    if (hasKeyConflict (id))
        name << translate (", conflict");
    if (! usesDefaultKey (id))
        name << ", changed";
    return name;
}

void Content::listBoxItemClicked (int rowNumber, const juce::MouseEvent& e)
{
    // The hit areas are measured from the right edge, so this must be the width the row is painted
    // with, without the scroll bar.
    clickEntry (rowNumber, e.x, e.y, list.getVisibleRowWidth());
}

void Content::clickEntry (int entry, int x, int y, int width)
{
    if (rowAt (entry) == nullptr)
        return;

    // The clear area is a little larger than the drawn mark. At a width of 600, a click at x =
    // 560, y = 10 removes the key, one at x = 400 starts a capture, and one at x = 100 does
    // neither.
    if (x >= width - 50 && x < width - 28 && y > 2 && y < 25)
        clearKey (entry);
    else if (juce::Rectangle<int> (width - 230, 3, 170, 22).contains (x, y))
        startCapture (entry);
}

void Content::returnKeyPressed (int lastRowSelected)
{
    if (rowAt (lastRowSelected) != nullptr)
        startCapture (lastRowSelected);
}

void Content::deleteKeyPressed (int lastRowSelected)
{
    if (rowAt (lastRowSelected) != nullptr)
        clearKey (lastRowSelected);
}

bool Content::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so only plain Escape closes. During a capture Escape
    // belongs to captureKey and must not close the window.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && captureRow < 0)
    {
        if (onCloseRequest)
            onCloseRequest();
        return true;
    }
    return false;
}

void Content::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void Content::resized()
{
    // Each size is limited to the space still left, so a tiny window gives empty bounds rather
    // than negative ones. At 680 x 520, w is 660 and h is 500; the bottom row starts at y = 480
    // and the list covers y = 46 to 472.
    const int w = juce::jmax (0, getWidth() - 20), h = juce::jmax (0, getHeight() - 20);
    const int e = juce::jmin (h, 28);
    searchField.setBounds (10, 10, w, e);

    const int gap = juce::jmin (h - e, 8);
    const int d = h - e - gap;
    const int r = juce::jmin (d, 30);
    const int bottomY = 10 + h - r;

    const int closeW = juce::jmin (w, 90);
    closeButton.setBounds (10 + w - closeW, bottomY, closeW, r);
    const int resetGap = juce::jmin (8, w - closeW);
    const int resetW = juce::jmin (90, juce::jmax (0, w - closeW - resetGap));
    const int resetX = 10 + w - closeW - resetGap - resetW;
    resetAllButton.setBounds (resetX, bottomY, resetW, r);
    statusLine.setBounds (10, bottomY, juce::jmax (0, resetX - 10), r);

    const int listGap = juce::jmin (d - r, 8);
    list.setBounds (10, 10 + e + gap, w, juce::jmax (0, d - r - listGap));
}

//==============================================================================
Window::Window()
    : juce::DocumentWindow (translate ("Key Commands"), juce::Colour (0xff38383c), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (520, 300, 1200, 1000);

    auto* c = new Content();
    c->onCloseRequest = [this] { closeButtonPressed(); };
    // The window takes ownership of the content and adopts its size. The callback above may hold
    // this because the content does not outlive the window.
    setContentOwned (c, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);

    // Runs from the message loop after the constructor has returned, by which time the window may
    // already be gone. Entry 0 is a header, so the loop looks for the first real command to
    // select.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Content> (c)]
    {
        if (safe == nullptr)
            return;
        for (int i = 0; i < (int) safe->entries.size(); ++i)
            if (safe->rowAt (i) != nullptr)
            {
                safe->list.selectRow (i);
                break;
            }
        safe->list.grabKeyboardFocus();
    });
}

// The title bar button, Escape and the Close button all end here. The window neither hides nor
// deletes itself; that is left to onClose.
void Window::closeButtonPressed()
{
    if (onClose)
        onClose();
}

} // namespace ondrel::KeyCommandsUi
