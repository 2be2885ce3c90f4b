#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The scenes of another project to tick in the scene import dialog: one toggle a row,
    all ticked at the start, in a list that scrolls vertically once it holds more than
    ten rows. Message thread.
*/
class ImportScenesList final : public juce::Component
{
public:
    static constexpr int rowHeight = 26;
    static constexpr int width = 420;
    static constexpr int visibleRows = 10;

    explicit ImportScenesList (const juce::StringArray& rowTexts);

    /** The indices of the ticked rows, in row order. */
    juce::Array<int> tickedRows() const;

    juce::ToggleButton& rowToggle (int row) { return *toggles[(size_t) row]; }
    int rowCount() const noexcept { return (int) toggles.size(); }
    juce::Viewport& listViewport() noexcept { return viewport; }

    void resized() override;

private:
    juce::Component content;
    juce::Viewport viewport;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportScenesList)
};

} // namespace ondrel
