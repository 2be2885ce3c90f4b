#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    A gain-reduction bar of an effect editor: a section panel "GR" with a well that
    fills downward from its top as deep as the effect's reduction (meterValues[0], dB at
    or below 0) over the effect's meter range, and a scale of 0, -6, -12 and -24 dB.

    Every 33 ms the bar jumps to a deeper reading at once and otherwise releases toward
    the reading by at most 1.5 dB a tick, so a steady reduction shows steady; a reading
    that is not finite counts as none. It repaints only when the bar moves by more than
    0.01 dB. Message thread; the effect outlives the meter.
*/
class GrMeter final : public juce::Component,
                      public juce::Timer
{
public:
    static constexpr int tickMillis = 33;
    static constexpr float releasePerTick = 1.5f;

    /** A meter of `effect`'s reduction; starts its timer. */
    explicit GrMeter (InsertEffect& effect);
    ~GrMeter() override;

    /** The shown value after a tick that read `readingDb` with `shownDb` shown. */
    static float nextShown (float shownDb, float readingDb) noexcept;

    /** The reduction the bar shows, dB (0 or below). */
    float getShown() const noexcept { return shown; }

    /** The well that the bar fills, for a meter of `size`. */
    static juce::Rectangle<int> wellArea (juce::Rectangle<int> size) noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** One tick: reads the reduction, moves the bar, repaints when it moved. */
    void timerCallback() override;

private:
    InsertEffect& effect;
    float shown = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrMeter)
};

} // namespace ondrel
