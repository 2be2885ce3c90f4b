#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Non-Lin Reverb's "Reflections" picture: the burst of reflections after the
    pre-delay, shaped by "Shape" (gated, decaying or reverse) over "Length", as a mirrored
    envelope with a steady scatter of reflection lines for the left channel above and the
    right channel below the centre line, and a STOP marker whose handle sets "Length" when
    dragged. Static: repainted when a parameter changes, which a drag does at every step.
    Message thread.
*/
class NonLinVisual : public Visual
{
public:
    NonLinVisual (InsertEffect& effect, const juce::String& caption);
    ~NonLinVisual() override;

    /** The burst's level at position u (0 start .. 1 end) for a shape index: 0 gated
        0.85, 1 decaying (1 - u)^1.5, anything else reverse 0.85 u^2 + 0.15. */
    static float shapeLevel (int shape, float u) noexcept;

    /** The shape index of a "Shape" value: rounded to the nearest whole number, ties to even. */
    static int shapeOf (float value) noexcept;

    /** The number of reflection pairs drawn for a density of 0..1: 24 to 144. */
    static int reflectionCount (float density) noexcept;

    /** Whether a point (component coordinates) lies on the STOP handle: within 9 px of the
        STOP line, inside the timeline grown by 6 px left and right and 30 px above and
        below; never before the first paint. (Named apart from the component's own hitTest,
        which decides whether the visual takes a click at all.) */
    bool handleHitTest (float px, float py) const;

    /** The timeline of the last paint and what it was drawn for. */
    juce::Rectangle<float> getTimeArea() const noexcept { return timeArea; }
    float getTimeSpan() const noexcept { return timeSpan; }
    float getPreDelay() const noexcept { return preDelay; }
    bool isDragging() const noexcept { return dragging; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    float lengthSeconds() const noexcept;

    juce::Rectangle<float> timeArea;
    float timeSpan = 0.3f;
    float preDelay = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonLinVisual)
};

} // namespace ondrel
