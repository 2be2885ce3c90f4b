#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    One row of a preset menu: the preset's name, a tick when it is the current one and,
    for a deletable preset, a delete cross at the left edge and (when a rename function
    is given) a rename pencil at the right edge, shown while the row is highlighted.

    A click elsewhere on the row chooses it like any menu item. A click on the cross or
    the pencil calls its function with the name; the row does not close the menu itself
    (the caller does, before it opens a dialog). Message thread.
*/
class PresetMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    using NameAction = std::function<void (const juce::String&)>;

    static constexpr int zoneWidth = 26;    ///< the delete and rename zones, px
    static constexpr int rowHeight = 30;

    PresetMenuItem (const juce::String& presetName, bool isCurrent, bool deletable,
                    NameAction onDelete, NameAction onRename);

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    //==============================================================================
    /** Updates the over-zone flags for a pointer position; repaints when they change. */
    void pointerMovedTo (juce::Point<float> position);

    /** Clears both over-zone flags; repaints when either was set. */
    void pointerLeft();

    /** Runs the action of the zone under the position, if any: true when one ran. */
    bool clickAt (juce::Point<float> position);

    bool isOverDelete() const noexcept  { return overDelete; }
    bool isOverRename() const noexcept  { return overRename; }

    /** The area the name is drawn in: 26 px wider without a rename function. */
    juce::Rectangle<int> textArea() const;

private:
    bool inDeleteZone (juce::Point<float> p) const;
    bool inRenameZone (juce::Point<float> p) const;
    juce::Font nameFont();

    juce::String name;
    bool current, deletable;
    bool overDelete = false, overRename = false;
    NameAction onDelete, onRename;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenuItem)
};

/** Adds a PresetMenuItem under the item id, with the name as its item title (the rename
    function is used only for a deletable preset). Message thread. */
void addPresetMenuItem (juce::PopupMenu& menu, int itemId, const juce::String& name, bool isCurrent,
                        bool deletable, PresetMenuItem::NameAction onDelete,
                        PresetMenuItem::NameAction onRename = {});

/** Heads a preset menu: "Save Preset" under saveId and "Show in Explorer" under showId
    (translated; an id of 0 leaves its item out), then a separator when either was added.
    Callers call it first. Message thread. */
void addPresetMenuHeader (juce::PopupMenu& menu, int saveId, int showId);

} // namespace ondrel
