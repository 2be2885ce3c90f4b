#pragma once

#include "ui/A11yProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{
class PresetComboBox;
}

namespace ondrel::ScenePicker
{

//==============================================================================
/** One row of the picker: a box item. */
struct Row
{
    juce::String name;        ///< the text shown
    int id = 0;               ///< the box item id
    bool active = false;      ///< the box's current selection
    bool hasActions = false;  ///< offers delete and rename
    bool movable = false;     ///< can be reordered; picked without closing the picker
};

/** What the picker does through its owner; each may be empty. */
struct Callbacks
{
    std::function<std::vector<Row>()> rows;
    std::function<void (int id)> pick;
    std::function<void (const juce::String& name)> remove;
    std::function<void (const juce::String& name)> rename;
    std::function<void (int fromId, int toId)> move;
};

/** The part of a row under a point. */
enum class Zone : int { none = 0, removeMark = 1, body = 2, renameMark = 3, grip = 4 };

//==============================================================================
/**
    The list of rows: choose, delete, rename and reorder with mouse and keys, each row
    stood in for by an accessible proxy. Rows are 36 pixels high below a 6 pixel margin.
    Message thread.
*/
class Panel : public juce::Component
{
public:
    static constexpr int rowHeight = 36;
    static constexpr int margin = 6;

    explicit Panel (Callbacks callbacks);
    ~Panel() override;

    void rebuildRows();
    void rebuildProxies();
    void layoutProxies();
    int preferredWidth() const;
    void pickRow (int row);
    void moveRow (int a, int b);
    void selectRow (int row);
    void selectActiveRow();
    int firstMovableRow() const;
    /** Closes the enclosing popup, then runs `call` from a posted message. */
    void closeAndCall (std::function<void()> call);

    /** The zone of a point in panel coordinates. */
    Zone zoneAt (juce::Point<int> point) const;
    /** The row under a y position, or -1. */
    int rowAt (int y) const;

    const std::vector<Row>& getRows() const noexcept { return rows; }
    int getHoverRow() const noexcept { return hoverRow; }
    Zone getHoverZone() const noexcept { return hoverZone; }
    int getDragRow() const noexcept { return dragRow; }
    int getDropIndex() const noexcept { return dropIndex; }
    A11y::Proxy* proxy (int row) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    bool isRow (int row) const noexcept { return row >= 0 && row < (int) rows.size(); }
    int panelHeight() const noexcept { return rowHeight * (int) rows.size() + 2 * margin; }
    void closeAndCallWithName (const std::function<void (const juce::String&)>& callback, int row);

    Callbacks callbacks;
    std::vector<Row> rows;
    std::vector<std::unique_ptr<A11y::Proxy>> proxies;
    int hoverRow = -1, pressRow = -1, dragRow = -1, dropIndex = -1;
    Zone hoverZone = Zone::none, pressZone = Zone::none;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Panel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

//==============================================================================
/** The panel in a vertically scrolling viewport, sized for its popup (at most 520 high). */
class Holder : public juce::Component
{
public:
    static constexpr int maxHeight = 520;

    Holder (Callbacks callbacks, int requestedWidth);
    ~Holder() override;

    Panel& getPanel() noexcept { return *panel; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void parentHierarchyChanged() override;

private:
    std::unique_ptr<Panel> panel;
    juce::Viewport viewport;
    bool focusPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Holder)
};

//==============================================================================
/** The callbacks of a scene box's picker: one row per item (active when selected; actions
    and moving where the box's isDeletable allows), pick selects with an asynchronous change
    notification, remove, rename and move call the box's own. They hold the box safely:
    once it has gone they do nothing. */
Callbacks boxCallbacks (PresetComboBox& box);

} // namespace ondrel::ScenePicker
