#pragma once

#include "effectui/panels/FaceEditor.h"

namespace ondrel
{

//==============================================================================
/**
    The Bass Contour (type 74) as a black face plate, 1000 x 330: four large knobs
    (level, drive, tune, mix), three lit push buttons below them (AutoTrace, Phase,
    Solo) and a dark gain-reduction needle meter at the right fed by the effect's
    largest reduction of each block. Message thread; the effect outlives the editor.
*/
class BassContourEditor final : public FaceEditor
{
public:
    static constexpr int editorHeight = 330;

    /** Where the needle meter stands on the plate. */
    static juce::Rectangle<int> meterBounds() noexcept { return { 680, 40, 290, 190 }; }

    explicit BassContourEditor (InsertEffect& effect);

private:
    static void paintLettering (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassContourEditor)
};

} // namespace ondrel
