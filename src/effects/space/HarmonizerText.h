#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
// The words the harmonizer's editor shows for notes, voice intervals and chords.

/** "C4" for 60, "A4" for 69: the pitch-class name and the octave (note / 12 - 1); "--"
    for a negative note. Any thread. */
juce::String noteNameOf (int note);

/** The wording of a voice interval in harmony mode 0 Scale (scale steps), 1 Chord (chord
    tones) or 2 Fixed (semitones), such as "Maj 3rd above", "Octave below", "5th above"
    or "Chord tone +2". Direction words and the chord texts are translated; interval names
    are not. Any thread. */
juce::String intervalText (int mode, int interval);

/** "Am7" for root 9 and type 4: the root's pitch-class name and the chord type's suffix
    (type clamped to 0..6); "N.C." for a negative root. Any thread. */
juce::String chordName (int root, int type);

} // namespace ondrel
