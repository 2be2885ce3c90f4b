#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Lip Sync Delay's "Delay" picture: the delay in milliseconds and in video frames
    at the chosen frame rate, and an audio bar shifted against a video bar by the delay
    (the shift is largest, 0.22 of the width, from 2000 ms on). Accessible: titled
    translate ("Delay"), its description is replaced only when its text changes.
    Static: repainted when a parameter changes. Message thread.
*/
class LipSyncVisual : public Visual
{
public:
    LipSyncVisual (InsertEffect& effect, const juce::String& caption);
    ~LipSyncVisual() override;

    /** The frames per second of a "Frame Rate" choice: 24, 25, 30, 50 or 60 for the index
        rounded and kept within 0..4 (not a number: 30). Pure. */
    static int frameRateFor (float choice) noexcept;

    /** The frames a delay (ms) lasts at `fps`: delay x 0.001 x fps. Pure. */
    static float framesFor (float delayMs, int fps) noexcept;

    /** The audio bar's shift as a share of the usable width: 0.22 clamp (delay / 2000, 0, 1). Pure. */
    static float shiftFraction (float delayMs) noexcept;

    /** The frames text: translate ("{1} frames @ {2} fps") with the frames with one decimal and fps. */
    static juce::String framesText (float delayMs, int fps);

    /** The accessible description of a delay (ms) at `fps`. */
    static juce::String descriptionFor (float delayMs, int fps);

    /** The current "Delay" in ms (0 when absent or not finite). */
    float currentDelayMs() const noexcept;

    /** The frame rate of the current "Frame Rate". */
    int currentFrameRate() const noexcept;

    /** Sets the description of the current delay when it differs from the one set. */
    void updateDescription();

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LipSyncVisual)
};

} // namespace ondrel
