#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel
{

class PluginHost;

//==============================================================================
/**
    The body of the plug-in manager: the framework's plug-in list (its options menu,
    scans and dialogs) over the host's format manager and known list, with an "On"
    column that switches single plug-ins off and on, a coloured "Type" column and a
    "Category" column with a choice box per plug-in; rows of switched-off plug-ins are
    dimmed. The search field above the list jumps to the next matching row.

    A scan runs in one pool thread of the framework's scanner, each file in the host's
    out-of-process scanner; the message thread keeps only the scan dialog's progress
    timer. The list of types is copied under the known list's lock before every use.
    Message thread.
*/
class ManagerContent : public juce::Component, private juce::TextEditor::Listener
{
public:
    //==============================================================================
    /** The table model of the list, over the framework's own one: the "On" toggles, the
        category boxes, the coloured format and the dimming are its own; the rest passes
        to the inner model. Clicks on rows do nothing (no row menu). */
    class WrapModel : public juce::TableListBoxModel
    {
    public:
        static constexpr int onColumn = 100;
        static constexpr int typeColumn = 2;
        static constexpr int categoryColumn = 3;
        /** The box item of a user category that is not among the category names. */
        static constexpr int customCategoryItem = 100;

        WrapModel (PluginHost& host, juce::KnownPluginList& list, juce::TableListBoxModel& inner);
        ~WrapModel() override;

        /** Makes or updates the category box of a row. */
        juce::ComboBox* categoryChoice (int row, const juce::PluginDescription& plugin, juce::Component* existing);

        int getNumRows() override;
        void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
        juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
        void sortOrderChanged (int column, bool forwards) override;
        juce::String getCellTooltip (int row, int column) override;
        void deleteKeyPressed (int lastRowSelected) override;
        void returnKeyPressed (int lastRowSelected) override;

    private:
        void onToggleClicked (juce::ToggleButton& toggle);
        void onCategoryChanged (juce::ComboBox& box);

        PluginHost& host;
        juce::KnownPluginList& list;
        juce::TableListBoxModel& inner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrapModel)
    };

    //==============================================================================
    ManagerContent (PluginHost& host, juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                    const juce::File& deadMansPedal);
    ~ManagerContent() override;

    juce::PluginListComponent& getPluginList() noexcept { return pluginList; }
    juce::TextEditor& getSearchField() noexcept { return search; }
    WrapModel& getWrapModel() noexcept { return *wrapModel; }
    int getLastFound() const noexcept { return lastFound; }

    /** Shows a message at the top of the manager (empty: none). */
    void showNotice (const juce::String& text);
    const juce::Label& getNotice() const noexcept { return notice; }

    /** The next row after the selection (and the last match) whose name, maker, format
        and category contain every word of the search field; nothing without a match. */
    void findNextMatch();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

    PluginHost& host;
    juce::KnownPluginList& list;
    std::unique_ptr<WrapModel> wrapModel;
    juce::PluginListComponent pluginList;
    juce::TextEditor search;
    int lastFound = -1;
    juce::Label notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagerContent)
};

//==============================================================================
/**
    The one plug-in manager window: made by the first PluginHostUi::showManager,
    afterwards only hidden (close button, Ctrl+W) and shown again; deleted when the
    framework shuts down. Message thread.
*/
class ManagerWindow : public juce::DocumentWindow, private juce::DeletedAtShutdown
{
public:
    ManagerWindow (PluginHost& host, juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                   const juce::File& deadMansPedal);
    ~ManagerWindow() override;

    ManagerContent* getContent() const;

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagerWindow)
};

} // namespace ondrel
