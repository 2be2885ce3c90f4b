#pragma once

#include "mixer/commands/CommandCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel::KeyCommandsUi
{

//==============================================================================
/**
    The Key Commands window's content: a search field, the list of every command, pad
    key and learned key grouped by category, a status line and the Reset All and Close
    buttons. A row gets a new key by a click on its key box (or Return) and the next key
    press; Delete removes a key. Every change is announced and handed to onKeysChanged,
    which saves. Message thread.
*/
class Content final : public juce::Component,
                      public juce::ListBoxModel
{
public:
    /** The list: every key press goes to the capture first. */
    class Box final : public juce::ListBox
    {
    public:
        explicit Box (Content& owner);
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        Content& content;
    };

    /** One visible entry: a command row, or a category header (row null). */
    struct Entry
    {
        const KeyCommands::CommandInfo* row = nullptr;
        juce::String header;
    };

    Content();

    /** Fills the visible entries from the catalogue and the learned rows by the search text. */
    void rebuildRows();
    /** The status line (a conflict, the hint, or the capture's text kept), then the list. */
    void refreshStatus();
    /** Starts waiting for the new key of this entry. */
    void startCapture (int entry);
    /** The key press while a capture runs; false lets the list have it. */
    bool captureKey (const juce::KeyPress& key);
    /** The answer to the conflict question: 1 replaces, anything else keeps. */
    void conflictAnswered (int answer, const juce::String& id, const juce::String& name,
                           const juce::String& otherId, const juce::String& keyText);
    /** Removes the key of this entry's command. */
    void clearKey (int entry);
    /** After a change: onKeysChanged, then the entries refreshed. */
    void keysChanged();
    void confirmResetAll();
    void resetAllAnswered (int answer);

    /** The command row of an entry, or null for a header or a number outside the list. */
    const KeyCommands::CommandInfo* rowAt (int entry) const;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::String getNameForRow (int rowNumber) override;
    void listBoxItemClicked (int rowNumber, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    /** A click at x, y of an entry of this width: clear mark, key box or only a selection. */
    void clickEntry (int entry, int x, int y, int width);

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Called after every key change (the mixer saves there). */
    std::function<void()> onKeysChanged;
    /** Escape and Close (the window closes). */
    std::function<void()> onCloseRequest;
    /** Shows a question and hands over the chosen button (1 the first, 0 dismissed);
        by default an alert at the pointer. Replaceable for tests. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> askQuestion;

    juce::TextEditor searchField;
    Box list { *this };
    juce::Label statusLine;
    juce::TextButton resetAllButton, closeButton;
    KeyCommands::CommandRowStore learnedRows;
    std::vector<Entry> entries;
    int captureRow = -1;

private:
    void endCapture();
    /** Rebuilt when there are learned rows (their keys may have moved), else the status. */
    void refreshEntries();
    juce::String captureStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

//==============================================================================
/** The Key Commands document window; its close button runs onClose. */
class Window final : public juce::DocumentWindow
{
public:
    Window();
    void closeButtonPressed() override;

    Content& content() { return *static_cast<Content*> (getContentComponent()); }

    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};

} // namespace ondrel::KeyCommandsUi
