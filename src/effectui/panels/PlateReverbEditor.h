#pragma once

#include "effectui/panels/FaceEditor.h"

namespace ondrel
{

//==============================================================================
/**
    The Plate Reverb (type 73) as a grey face plate, 1000 x 340: a metal plate strip with
    its pick-up rivets across the top, carrying the title, and one row of six knobs
    (decay, damping, pre-delay, low cut, width, mix). Message thread; the effect
    outlives the editor.
*/
class PlateReverbEditor final : public FaceEditor
{
public:
    static constexpr int editorHeight = 340;

    explicit PlateReverbEditor (InsertEffect& effect);

private:
    static void paintLettering (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateReverbEditor)
};

} // namespace ondrel
