#pragma once

#include "effectui/EffectKnob.h"

namespace ondrel::Face
{

//==============================================================================
/**
    The metal knob of the face-plate editors: an EffectKnob in every way (range, steps,
    keys, mouse, learn, value entry, tooltip) that only paints differently. Style 2, the
    one look of the plates: a black body with a spun-metal centre of 48 shaded wedges and
    a light pointer, turning through 300 degrees; an amber ring while it has the keyboard
    focus. Message thread.
*/
class Knob : public EffectKnob
{
public:
    /** A knob for the parameter `def` (copied), as EffectKnob makes it. */
    explicit Knob (const ParamDef& def);
    ~Knob() override;

    /** The look; set by the editor that places the knob. */
    int style = 2;

    /** The pointer angle in degrees for a travel position 0..1 (0 up, clockwise): -150..150. */
    static float angleForPosition (double position) noexcept;

    /** Paints the black knob of size w x h with its pointer at `angleDegrees`. */
    static void paintBlackKnob (juce::Graphics& g, float w, float h, float angleDegrees);

    void paint (juce::Graphics&) override;

    /** The focus ring's colour. */
    static constexpr juce::uint32 focusColour = 0xffe8963a;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace ondrel::Face
