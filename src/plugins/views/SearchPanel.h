#pragma once

#include "plugins/PluginSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The type-to-filter chooser of effects and plug-ins: a search field, scope buttons
    ("All", "Default", "AU", "VST3"; no "Default" for instruments), the list of matching
    entries with their maker, category and format, and a hint line. It is shown in a
    glass popup; picking an entry closes the popup and then hands the entry's id to the
    pick callback through a posted message, so the callback runs after the popup and the
    panel are gone. The entries are fixed for the panel's life (PluginSearch::filter
    orders them). Message thread.
*/
class SearchPanel : public juce::Component,
                    public juce::TextEditor::Listener,
                    public juce::ListBoxModel,
                    public juce::KeyListener,
                    private juce::FocusChangeListener
{
public:
    static constexpr int panelWidth = 460, panelHeight = 540;
    static constexpr int rowHeight = 42;

    /** Scope 0 every entry, 1 built-in effects, 2 Audio Units, 3 VST3 plug-ins. */
    SearchPanel (std::vector<PluginSearch::Entry> entries, int scope, bool instruments, std::function<void (int id)> onPick);
    ~SearchPanel() override;

    /** Shows only the entries of this scope and refilters. */
    void applyScope (int scope);
    int getScope() const noexcept { return scope; }

    /** Hands the selected row's id to the pick callback (posted) after closing the
        enclosing popup; nothing without a selected row. */
    void pick();

    /** The shown rows: indices into the entries, in display order. */
    const juce::Array<int>& getShownRows() const noexcept { return shown; }
    const std::vector<PluginSearch::Entry>& getEntries() const noexcept { return entries; }
    /** The shown entry of a row, or null. */
    const PluginSearch::Entry* entryOfRow (int row) const;
    /** The selected row, -1 when none. */
    int selectedRow() const { return list.getSelectedRow(); }

    juce::TextEditor& getSearchField() noexcept { return search; }
    juce::ListBox& getList() noexcept { return list; }
    juce::Label& getHint() noexcept { return hint; }
    const juce::OwnedArray<juce::TextButton>& getScopeButtons() const noexcept { return scopeButtons; }

    /** The badge text of an entry's kind: "Default", "AU" or "VST3". */
    static juce::String badgeText (int kind);
    /** The second line of a row: the maker, then "   -   " and the translated category. */
    static juce::String detailText (const PluginSearch::Entry& entry);

    //==============================================================================
    void parentHierarchyChanged() override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void refilter();
    void selectShownRow (int row);

    std::vector<PluginSearch::Entry> entries;
    juce::Array<int> shown;
    int scope = 0;
    std::function<void (int)> onPick;
    juce::TextEditor search;
    juce::OwnedArray<juce::TextButton> scopeButtons;
    juce::Array<int> buttonScopes;
    juce::Label hint;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchPanel)
};

//==============================================================================
/** Shows a search panel (scope 1, not for instruments) over the caller's entries in a
    glass popup at the anchor, or at the mouse position without one; the pick callback
    receives the picked entry's id after the popup has closed. Message thread. */
void showPluginSearchCallout (juce::Component* anchor, std::vector<PluginSearch::Entry> entries,
                              std::function<void (int id)> onPick);

/** Shows a search panel over the entries in a glass popup at the anchor (its bounds on
    the screen), or at the mouse position without one. Message thread. */
void launchSearchPanel (juce::Component* anchor, std::vector<PluginSearch::Entry> entries, int scope, bool instruments,
                        std::function<void (int id)> onPick);

} // namespace ondrel
