#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The value a drag on a visual stores into the parameter `def`: on the parameter's step
    when that is 1 or more, else on tenths while Ctrl is held or when the range spans less
    than 10, else on whole units; kept within the range (snapToInterval). Pure.
*/
double snapDraggedValue (const ParamDef& def, double value, juce::ModifierKeys mods) noexcept;

//==============================================================================
/**
    The Gate Reverb's "Gate" picture: a timeline of one hit with the reverb tail that the
    gate lets through, the tail as it would ring without the gate (dashed), the gate's
    open, hold and release shape with two handles that set "Hold" and "Release" when
    dragged, the key level beside the threshold in a strip at the left, and a lamp that
    shows whether the gate is open now. Animated, so the lamp and the key level follow
    the audio. Message thread.
*/
class GateReverbVisual : public Visual
{
public:
    enum Handle
    {
        noHandle = 0,
        holdHandle = 1,
        releaseHandle = 2
    };

    GateReverbVisual (InsertEffect& effect, const juce::String& caption);
    ~GateReverbVisual() override;

    /** The seconds across the timeline for the settings (seconds): 1.45 times the gate's
        end, at least 0.3 s. */
    static float timeSpanFor (float preSeconds, float holdSeconds, float releaseSeconds) noexcept;

    /** The handle under a point (component coordinates): the release handle within 9 px
        of the gate's end in the lower half of the timeline (it wins where both are near),
        else the hold handle within 9 px of the hold's end; none outside the timeline grown
        by 6 px, and none before the first paint. (Named apart from the component's own
        hitTest, which decides whether the visual takes a click at all.) */
    int handleHitTest (float px, float py) const;

    /** The timeline of the last paint and what it was drawn for. */
    juce::Rectangle<float> getTimeArea() const noexcept { return timeArea; }
    float getTimeSpan() const noexcept { return timeSpan; }
    float getPreDelay() const noexcept { return preDelay; }
    float getHold() const noexcept { return hold; }
    int getDragHandle() const noexcept { return dragHandle; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Rectangle<float> timeArea;
    float timeSpan = 0.7f;
    float preDelay = 0.0f;
    float hold = 0.25f;
    int dragHandle = noHandle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateReverbVisual)
};

} // namespace ondrel
