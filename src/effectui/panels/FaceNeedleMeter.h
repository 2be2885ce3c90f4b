#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::Face
{

//==============================================================================
/**
    An analogue moving-needle meter: a gain-reduction scale (20..0 dB of reduction, the
    needle at the right end for none) or a VU scale (-20..+3). The needle is a spring of
    6 Hz with a damping ratio of 0.8, advanced by exactly 1/60 s per setLevel whatever the
    time between calls; its position (0 the left end, 1 the right) stays within
    -0.05..1.05. Every 30th step the accessible description tells the rounded level when
    it changed. Drawn in code; a step repaints only the strip of the dial the needle swept,
    and none when it did not move. Message thread.
*/
class NeedleMeter : public juce::Component
{
public:
    /** The scale. */
    enum Face
    {
        gainReduction = 0,  ///< 20..0 dB of reduction
        vu = 1              ///< -20..+3 VU
    };

    NeedleMeter();
    ~NeedleMeter() override;

    /** Dark case colours; the owner repaints after changing it. */
    bool dark = false;

    /** The scale shown; the owner repaints after changing it. */
    Face face = gainReduction;

    /**
        One ballistic step of 1/60 s toward `levelDb` (VU for the VU face; 0 or below,
        the reduction, for the gain-reduction face). A level that is not finite (a block
        that went bad before the engine reset the effect) counts as the meter's rest
        reading for that step: no reduction, or the bottom of the VU scale.
    */
    void setLevel (float levelDb);

    /** The needle's target position for a level on a face. */
    static float targetFor (Face face, float levelDb) noexcept;

    /** The needle position: 0 the left end of the scale, 1 the right (-0.05..1.05). */
    float getPosition() const noexcept { return position; }

    /** The needle's speed in positions per second. */
    float getVelocity() const noexcept { return velocity; }

    /** A label of a scale: its text and its position on the scale. */
    struct ScaleLabel
    {
        const char* text;
        float position;
    };

    /** The labels of a face, left to right. */
    static juce::Array<ScaleLabel> labelsOf (Face face);

    /** Whether a position on a face lies in its red zone (for ticks; labels use 0.87 on
        the VU face). */
    static bool inRedZone (Face face, float position, bool forLabel) noexcept;

    /** The dial's window, the needle's pivot and the scale's radius for a meter of size w x h. */
    struct Geometry
    {
        juce::Rectangle<float> window;
        juce::Point<float> pivot;
        float radius = 0.0f;
    };
    static Geometry geometryFor (int w, int h) noexcept;

    /** The angle of a scale position in degrees (0 up, clockwise): -48..48. */
    static float angleFor (float position) noexcept { return position * 96.0f - 48.0f; }

    /** What a needle moving from position `from` to `to` covers on its way, with its shadow,
        in this meter's coordinates: a few rectangles along the needle, so that a slanted
        needle's small move stays a narrow strip. */
    juce::RectangleList<int> sweptArea (float from, float to) const;

    void paint (juce::Graphics&) override;

    /** Spring constants of the needle: (2 pi 6)^2 and 2 x 0.8 x 2 pi 6, per second. */
    static constexpr float stiffness = 1421.223f;
    static constexpr float damping = 60.31858f;
    static constexpr float stepSeconds = 1.0f / 60.0f;
    static constexpr int stepsPerDescription = 30;

private:
    void describe (float levelDb);

    float position = 1.0f;
    float velocity = 0.0f;
    int stepCount = 0;
    int lastSpokenDb = -99;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleMeter)
};

} // namespace ondrel::Face
