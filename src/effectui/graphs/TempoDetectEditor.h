#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/KnobBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

/** The colour of the Tempo Detector's confidence bar: green above 0.6, amber above 0.3,
    else grey. */
juce::Colour tempoConfidenceColour (float confidence) noexcept;

/** The Tempo Detector's accessible description: "120.0 beats per minute, locked" (or
    "listening"), "No tempo detected yet" for no tempo. */
juce::String tempoDescription (float shownTempo, bool locked);

//==============================================================================
/**
    The Tempo Detector's editor (715 x 123): the DETECTED display (tempo, lock state, a
    beat lamp that flashes at each beat and fades over five ticks, the confidence bar),
    Min, Max and Sens knobs, APPLY, FOLLOW / ONCE, the three octave buttons, RE-DETECT and
    the output meter. It reads the effect's published values (shown tempo, confidence,
    beat count, lock) on its 33 ms timer; message thread only.
*/
class TempoDetectEditor : public juce::Component,
                          public juce::Timer
{
public:
    explicit TempoDetectEditor (InsertEffect& effect);
    ~TempoDetectEditor() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** One tick without the repaint: the beat lamp, the buttons and the description. */
    void tick();

    /** The buttons follow the parameters, without notifications. */
    void updateButtons();

    /** The knob entry k (0 Min, 1 Max, 2 Sens). */
    KnobBank::Item& getKnob (int k) const noexcept { return *knobs.getItems()[k]; }

    const juce::Rectangle<int> displayArea { 4, 4, 190, 115 }, rangeArea { 197, 4, 236, 115 },
        controlArea { 436, 4, 200, 115 }, meterArea { 639, 4, 72, 115 };

    juce::TextButton applyButton, modeButton, redetectButton;
    juce::TextButton octaveButtons[3];
    float lastBeatCount = 0.0f;
    float beatFlash = 0.0f;
    int tickCount = 0;

private:
    InsertEffect& effect;
    OutLevelMeter meter;
    KnobBank knobs { effect, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoDetectEditor)
};

} // namespace ondrel
