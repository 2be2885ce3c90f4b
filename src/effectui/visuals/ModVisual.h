#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The picture's own LFO shape by the "Shape" choice text at `phase` (cycles; only the
    fraction q counts): "Triangle" 2 |2q - 1| - 1, "Square" 1 for q < 0.5 else -1,
    "Saw Up" 2q - 1, "Saw Down" 1 - 2q, "Random" cos (7q) sin (23q) (one fixed squiggle,
    the same in every cycle), anything else sin (2 pi q). A phase that is not finite
    counts as 0. Pure.
*/
float lfoShapeValue (const juce::String& shape, double phase) noexcept;

//==============================================================================
/**
    The one picture of the modulation effects, chosen by the type id it keeps: the
    Chorus's voices as phase-shifted sines (7), the moving response of the Phaser (21) or
    the Flanger (22), or the LFO curve of the Auto Pan (18), the Tremolo (26) and any
    other type with a play head running along it at the effect's rate. Animated.
    Message thread.
*/
class ModVisual : public Visual
{
public:
    ModVisual (InsertEffect& effect, const juce::String& caption);
    ~ModVisual() override;

    /** The type id given at construction, which picks the picture. */
    int getTypeId() const noexcept { return typeId; }

    /** The modulation rate in cycles a second: the "Note" length at `tempo` when
        `tempoSynced`, else `rateHz`; 0 (standing still) where that is not a finite
        number, as for a NaN rate. Pure. */
    static double modulationRate (bool tempoSynced, const juce::String& noteText, float rateHz, float tempo);

    /** The rate of the effect shown: synced when its "Sync" reads "Tempo", at the global tempo. */
    double currentRate() const;

    /** The phase in cycles at `ms` milliseconds for `rate`, reduced to 0..2 (the play head
        crosses the plot once in two cycles); 0 where it is not finite. Pure. */
    static double phaseAt (double ms, double rate) noexcept;

    /** What the response picture needs. */
    struct Sweep
    {
        bool flanger = false;
        float depth = 0.7f;      ///< 0..1
        float mix = 0.5f;        ///< 0..1
        float delayMs = 2.0f;    ///< the flanger's delay
        float centreHz = 800.0f; ///< the phaser's centre, above 0
        int notches = 2;         ///< the phaser's notch count, 1..5
    };

    /** The response settings of the effect shown. */
    Sweep currentSweep() const noexcept;

    /** The response (1 = untouched, towards 0 in a notch) at s (0..1 across the plot)
        with the LFO at `lfo` (-1..1). Pure. */
    static float sweepResponse (const Sweep& sweep, float s, float lfo) noexcept;

    /** The Chorus's voice count, "Voices" rounded and held within 1..4. */
    int voiceCount() const noexcept;

    /** The clock the picture moves by, in milliseconds (the framework's high-resolution
        counter unless a test sets another). */
    using Clock = double (*)();
    void setClock (Clock newClock) noexcept { clock = newClock; }

    /** The rate label of the picture: "<voices> VOICES  <rate> Hz" for the Chorus,
        "<rate> Hz" for the Phaser and Flanger, none for the LFO pictures. */
    juce::String currentLabel() const;

    /** The play head's centre in the last paint (component coordinates); (-1, -1) before
        one and for the pictures without a play head. */
    juce::Point<float> getPlayHead() const noexcept { return playHead; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    void drawVoices (juce::Graphics& g, juce::Rectangle<float> plot);
    void drawSweep (juce::Graphics& g, juce::Rectangle<float> plot, double phase);
    void drawLfo (juce::Graphics& g, juce::Rectangle<float> plot, double phase);

    const int typeId;
    Clock clock;
    juce::Point<float> playHead { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModVisual)
};

} // namespace ondrel
