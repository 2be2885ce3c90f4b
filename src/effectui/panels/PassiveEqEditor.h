#pragma once

#include "effectui/panels/FaceEditor.h"

namespace ondrel
{

//==============================================================================
/**
    The Passive EQ (type 57) as a green-grey face plate, 1000 x 490: the low section
    (boost, frequency steps, attenuation) and the high section (boost, frequency steps,
    boost, bandwidth; attenuation frequency and attenuation below) under ruled headings,
    the output knob in the middle of the lower row and the "EQ in" lever switch between
    the sections. Message thread; the effect outlives the editor.
*/
class PassiveEqEditor final : public FaceEditor
{
public:
    static constexpr int editorHeight = 490;

    explicit PassiveEqEditor (InsertEffect& effect);

private:
    static void paintLettering (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassiveEqEditor)
};

} // namespace ondrel
