#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One row a routing picker offers. */
struct PickerItem
{
    juce::String text;
    int id = 0;              ///< the routing id the row picks
    bool enabled = true;     ///< a disabled row is drawn inactive and cannot be picked
    bool separator = false;  ///< stands for a separator of the source list; never shown
};

//==============================================================================
/**
    The window of one routing picker: a popup menu whose rows are custom components.
    Rows can be grouped into sections that open as submenus, are drawn ticked or
    disabled, can be divided by separators, and a right-click can rename the port
    behind a row. A click on a row applies the pick and leaves the menu open; a pick
    that arrives as the menu's result (the keyboard, a screen reader) is applied and the
    menu opens again in place, so several rows can be picked in one visit.

    What the rows are, which are ticked and what a pick does come from the picker that
    makes the window, as data and hooks; every hook is optional. Always made with
    std::make_shared: rows, headers and posted messages share its ownership.
    Message thread.
*/
class OutputPickerHolder : public std::enable_shared_from_this<OutputPickerHolder>
{
public:
    OutputPickerHolder (std::vector<PickerItem> items, std::vector<int> selectedIds, int minimumWidth,
                        std::function<void (int id)> onPick);
    ~OutputPickerHolder();

    /** The caption ids of the source lists; rows with them are never shown. */
    static constexpr int auxCaptionId = 999998;
    static constexpr int appCaptionId = 999999;
    static constexpr int rowHeight = 30;

    //==============================================================================
    /** (id, done): renames the port behind a row; done is called when the rename ends. */
    std::function<void (int id, std::function<void()> done)> onRename;
    /** Recomputes the rows and ticks and hands them to setItems. */
    std::function<void()> onRefresh;
    /** Whether the port behind a row takes a user name. */
    std::function<bool (int id)> canRename;
    /** The live name of a renamable row. */
    std::function<juce::String (int id)> displayName;
    /** The section of a row; outside 0 .. captions - 1 it sits at the top level. Empty: one flat list. */
    std::function<int (int id)> sectionOf;
    juce::StringArray sectionCaptions;
    /** The group of a row; a separator is drawn where the positive group changes. */
    std::function<int (int id)> separatorGroupOf;

    std::vector<PickerItem> items;
    std::vector<int> selectedIds;
    int minimumWidth = 0;
    std::function<void (int id)> onPick;
    juce::Rectangle<int> lastTargetArea;   ///< screen coordinates
    juce::Array<juce::Component::SafePointer<juce::Component>> rowComponents;

    //==============================================================================
    /** Builds the menu and opens it asynchronously at `area` (screen coordinates). */
    void launch (juce::Rectangle<int> area);

    /** Replaces the rows and ticks and repaints every row component still open; the open
        menu keeps its rows and sections, which now draw from the new data. */
    void setItems (std::vector<PickerItem> newItems, std::vector<int> newSelectedIds);

    /** The menu launch opens: the flat form without sectionOf, else the sectioned form. */
    juce::PopupMenu buildMenu();

    /** What the closed menu's result does: any non-zero result of an enabled row is
        picked and the menu opens again in place; 0 (dismissed) or any other id ends it. */
    void handleMenuResult (int result);

    /** Replaces the opening of the menu (tests): launch hands it the built menu and the
        options instead of showing it. Empty: the menu is shown. */
    using MenuOpener = std::function<void (OutputPickerHolder&, juce::PopupMenu&, const juce::PopupMenu::Options&)>;
    static MenuOpener& menuOpener();

    /** Whether `id` is drawn ticked. */
    bool isSelected (int id) const;

    /** Whether a row is one the menu shows (not a separator row, not a caption id). */
    static bool isShown (const PickerItem& item) noexcept;

    /** The text a row shows: the live name of a renamable row, else its own text. */
    juce::String displayTextOf (const PickerItem& item) const;

    /** The caption of section s, empty outside the captions. */
    juce::String captionOf (int section) const;

    /** Whether any shown row of section s is ticked (its header then is). */
    bool sectionHasTick (int section) const;

    //==============================================================================
    /** The component of one row; the menu does not trigger it by itself. */
    class Item : public juce::PopupMenu::CustomComponent
    {
    public:
        Item (std::shared_ptr<OutputPickerHolder> holder, int position);
        ~Item() override;

        const PickerItem* row() const;
        juce::String displayText() const;

        void paint (juce::Graphics&) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void parentHierarchyChanged() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        /** The keys of the menu window: Up and Down move the highlight over the enabled
            rows and section headers; Return or Space on the highlighted row closes the menu
            with the row's id. */
        bool triggerFromKey (const juce::KeyPress& key);

        std::shared_ptr<OutputPickerHolder> holder;
        int position = 0;
        bool rightClickPending = false;

    private:
        struct KeyRelay;
        std::unique_ptr<KeyRelay> keyRelay;
        juce::Component::SafePointer<juce::Component> keyWindow;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
    };

    /** The component of one section's menu item, which opens the section's submenu. */
    class GroupHeader : public juce::PopupMenu::CustomComponent
    {
    public:
        GroupHeader (std::shared_ptr<OutputPickerHolder> holder, int section);

        juce::String caption() const;

        void paint (juce::Graphics&) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;

        std::shared_ptr<OutputPickerHolder> holder;
        int section = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupHeader)
    };

private:
    void addRow (juce::PopupMenu& menu, int position);
    void reopenSoon();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPickerHolder)
};

} // namespace ondrel
