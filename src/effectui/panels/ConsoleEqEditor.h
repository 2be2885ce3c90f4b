#pragma once

#include "effectui/panels/FaceEditor.h"

namespace ondrel
{

//==============================================================================
/**
    The Console EQ (type 72) as a blue-grey face plate, 1000 x 440: two rows of knobs
    (input gain, high pass, low shelf, mid band; mid frequency, high shelf, drive, output)
    and the "EQ in" lever switch at the right. Message thread; the effect outlives the
    editor.
*/
class ConsoleEqEditor final : public FaceEditor
{
public:
    static constexpr int editorHeight = 440;

    explicit ConsoleEqEditor (InsertEffect& effect);

private:
    static void paintLettering (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleEqEditor)
};

} // namespace ondrel
