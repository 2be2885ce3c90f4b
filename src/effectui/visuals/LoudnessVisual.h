#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Loudness Target's "Loudness" picture: a big read-out of the short-term loudness,
    the gain the effect applies, and a bar of the loudness from -30 to 0 LUFS with the
    target marked, green near the target, yellow a little above it and red well above.
    Accessible: titled translate ("Loudness"), its description says the same in words
    and is replaced only when its text changes. Animated. Message thread.
*/
class LoudnessVisual : public Visual
{
public:
    LoudnessVisual (InsertEffect& effect, const juce::String& caption);
    ~LoudnessVisual() override;

    /** The readings of one paint (LUFS and dB), each not-finite one at its silent value. */
    struct Readings
    {
        float shortTerm = -70.0f;
        float gain = 0.0f;
        float momentary = -70.0f;
        float target = -16.0f;
    };

    /** The effect's current readings and "Target". */
    Readings currentReadings() const noexcept;

    /** Whether a loudness (LUFS) counts as silence: -69 or below. Pure. */
    static bool isSilent (float lufs) noexcept;

    /** A loudness with one decimal, or "--" for silence. */
    static juce::String loudnessText (float lufs);

    /** The applied gain: translate ("{1} dB applied") with the gain with one decimal, "+" before
        it when 0 or more. */
    static juce::String gainText (float gainDb);

    /** The bar's share (0..1) for a loudness: -30 LUFS empty, 0 LUFS full. Pure. */
    static float barFraction (float lufs) noexcept;

    /** The bar's colour: red above target + 3, yellow above target + 1, else green. Pure. */
    static juce::Colour barColour (float lufs, float target) noexcept;

    /** The footer: translate ("target {1}     momentary {2}") with the target with one decimal
        and the momentary loudness as loudnessText gives it. */
    static juce::String footerText (const Readings& r);

    /** The accessible description of these readings. */
    static juce::String descriptionFor (const Readings& r);

    /** Sets the description of the current readings when it differs from the one set. */
    void updateDescription();

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessVisual)
};

} // namespace ondrel
