#pragma once

#include "effects/framework/BusCompEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The gain-reduction needle of the bus compressor's editor: a needle swinging from a
    pivot below the face over a curved scale of 0 to 20 dB, behind glass.

    Each tick is one step of a mass-spring needle (6 Hz, damping ratio 0.8) of a fixed
    1/60 s toward the angle of the effect's current reduction; every 30th step the
    accessible description takes the reduction in whole dB when that changed. A reading
    that is not finite counts as no reduction. Message thread; the effect outlives the face.
*/
class GrFace final : public juce::Component
{
public:
    /** The needle's angle at rest (no reduction), degrees from the vertical. */
    static constexpr float restAngle = -42.0f;

    /** Steps between two looks at the accessible description. */
    static constexpr int stepsPerDescription = 30;

    explicit GrFace (BusCompEffect& effect);
    ~GrFace() override;

    /** The angle (degrees, clockwise from the vertical) of a reduction of `reductionDb`
        (positive dB): -42 at none, +42 at 20 dB, at most about +56 from 24 dB on. */
    static float angleForReduction (float reductionDb) noexcept;

    /** One needle step toward the effect's current reduction, then a repaint. */
    void tick();

    float getNeedleAngle() const noexcept { return position; }
    float getNeedleVelocity() const noexcept { return velocity; }
    int getLastAnnounced() const noexcept { return lastAnnounced; }

    //==============================================================================
    void paint (juce::Graphics&) override;

private:
    BusCompEffect& effect;
    float position = restAngle;
    float velocity = 0.0f;
    int tickCount = 0;
    int lastAnnounced = -99;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrFace)
};

} // namespace ondrel
