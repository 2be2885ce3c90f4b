#pragma once

#include "ui/A11yProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The popup content in which the user picks a channel icon: a search box over a grid
    of nine cells to a row, "None" first, then the catalogue's groups under their
    headers; with a search, only the icons whose names contain it. A click, Return or
    Space on a cell (or a screen reader's press on the cell's proxy) calls onPick and
    closes the enclosing popup; the arrow keys move through the cells. Message thread.
*/
class IconPicker : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    struct Cell
    {
        juce::Rectangle<int> bounds;
        int id = 0;
    };

    struct Header
    {
        juce::Rectangle<int> bounds;
        juce::String title;
    };

    IconPicker (int currentIconId, std::function<void (int)> onPickCallback);
    ~IconPicker() override;

    /** Rebuilds the cells, headers and proxies from the search text. */
    void rebuild();

    /** Calls onPick with `id`, then closes the enclosing popup. */
    void pick (int id);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::vector<Cell> cells;
    std::vector<Header> headers;
    std::vector<std::unique_ptr<A11y::Proxy>> proxies;
    int keyboardIndex = -1;
    juce::TextEditor searchBox;
    int contentHeight = 0;
    int currentIcon = 0;
    std::function<void (int)> onPick;

    static constexpr int pickerWidth = 628;
    static constexpr int cellWidth = 68;
    static constexpr int cellHeight = 62;
    static constexpr int cellsPerRow = 9;

private:
    int cellAt (juce::Point<int> position) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (IconPicker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconPicker)
};

} // namespace ondrel
