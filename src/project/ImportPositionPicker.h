#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    Where imported scenes go in the scene list: at the top, after one of the open
    project's scenes, or at the end (chosen at the start). Message thread.
*/
class ImportPositionPicker final : public juce::Component
{
public:
    static constexpr int width = 420;
    static constexpr int height = 50;

    /** The open project's scene names, in list order. */
    explicit ImportPositionPicker (const juce::StringArray& sceneNames);

    /** The chosen position in the scene list: 0 at the top, i + 1 after scene i, the
        number of scenes + 1 at the end (-1 with nothing chosen). */
    int insertIndex() const;

    juce::ComboBox& positionBox() noexcept { return box; }

    void resized() override;

private:
    juce::Label caption;
    juce::ComboBox box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportPositionPicker)
};

} // namespace ondrel
