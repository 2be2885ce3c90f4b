#pragma once

#include "effects/framework/PitchCorrectorEffect.h"
#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The name of the note nearest `note` (a MIDI note number, 69 = A4): its pitch class
    name (pitchClassName, so "C#" and not "Db") followed by the octave n / 12 - 1 with
    the division taken towards zero, so that 60 is "C4", 11 is "B-1" and -1 is "B-1" too.
    "-" for a NaN or an infinite note. Pure.
*/
juce::String pitchNoteName (float note);

//==============================================================================
/**
    The Pitch Corrector's tuner: the detected note in large type, the deviation in cents
    beside it and on a tuning bar, the key and chord line, and a strip of twelve boxes
    from the key's root with the scale's notes light, the target note in the accent
    colour and the held chord's tones outlined. Its accessible description says the same
    in words and is refreshed by each paint. Animated. Message thread.
*/
class PitchVisual : public Visual
{
public:
    PitchVisual (InsertEffect& effect, const juce::String& caption);
    ~PitchVisual() override;

    /** Scales of the strip, the choices of the corrector's "Scale". */
    enum Scale
    {
        majorScale = 0,
        minorScale = 1,
        chromaticScale = 2
    };

    /** Whether the semitone `semitone` above the root (taken in 0..11) is in `scale`
        (kept within 0..2). Pure. */
    static bool scaleHasSemitone (int scale, int semitone) noexcept;

    /** What one paint shows, read from the meters, the corrector's status and "Key" and
        "Scale"; every number finite and every pitch class within 0..11 or -1. */
    struct Reading
    {
        bool voiced = false;
        float detected = 0.0f;      ///< meter 0, a note number
        float target = 0.0f;        ///< meter 1, a note number
        float cents = 0.0f;         ///< meter 2
        int targetClass = -1;       ///< the target note's pitch class when voiced, else -1
        int chordRoot = -1;         ///< -1 none or without a key source
        int chordType = 0;          ///< 0..6
        bool keySource = false;     ///< a key source is connected
        bool detectedKey = false;   ///< a detected key is shown (and the strip starts at it)
        bool detectedMinor = false;
        int stripRoot = 0;          ///< the strip's first pitch class
        int stripScale = 0;         ///< the strip's scale, 0..2
    };

    /** The reading of `meters` (the four meter values), `status` (null when the effect is
        not a corrector) and the "Key" and "Scale" values. Pure. */
    static Reading readingOf (const float (&meters)[4], const PitchCorrectorStatus* status, float keyValue,
                              float scaleValue) noexcept;

    /** The reading of the effect shown now. */
    Reading currentReading() const noexcept;

    /** The big note: the detected note's name, "-" while unvoiced. */
    static juce::String noteText (const Reading& r);
    /** Beside it: "<cents> cents  >  <target>" while voiced, else "no pitch". */
    static juce::String deviationText (const Reading& r);
    /** The key and chord line under the bar. */
    static juce::String keyChordLine (const Reading& r);
    /** The accessible description: "Detected ... . " or "No pitch detected. ", then the line. */
    static juce::String descriptionText (const Reading& r);

    /** Where the parts of the tuner lie in a plot. */
    struct Layout
    {
        juce::Rectangle<int> note;      ///< the big note's box
        juce::Rectangle<int> side;      ///< the deviation text's box
        juce::Rectangle<float> bar;     ///< the tuning bar
        juce::Rectangle<float> line;    ///< the key and chord line
        float stripTop = 0.0f, stripHeight = 0.0f, boxPitch = 0.0f;
    };

    /** The layout in `plot`. Pure. */
    static Layout layoutFor (juce::Rectangle<float> plot) noexcept;

    /** The centre of the tuning marker for `cents` (held within -50..50) on `bar`. */
    static float markerCentre (juce::Rectangle<float> bar, float cents) noexcept;

    /** Box i (0..11) of the strip: the box of pitch class (strip root + i) mod 12. */
    static juce::Rectangle<float> boxArea (const Layout& layout, int i) noexcept;

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchVisual)
};

} // namespace ondrel
