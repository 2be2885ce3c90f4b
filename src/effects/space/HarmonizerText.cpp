/*
 * Builds the short display texts for notes, voice intervals and chords from plain numbers. The
 * functions share no state, so they can be called in any order. Each settles out-of-range input
 * before using it: negative notes and roots return a placeholder ahead of any modulo or lookup,
 * and modes and chord types are clamped.
 */
#include "effects/space/HarmonizerText.h"

#include "core/Translation.h"
#include "effects/framework/PitchClassSets.h"

#include <algorithm>
#include <cstdlib>

namespace ondrel
{

namespace
{
    const char* const semitoneNames[12] = { "Min 2nd", "Maj 2nd", "Min 3rd", "Maj 3rd", "Perfect 4th", "Tritone",
                                            "Perfect 5th", "Min 6th", "Maj 6th", "Min 7th", "Maj 7th", "Octave" };

    // 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st, 22nd, 23rd.
    juce::String ordinal (int n)
    {
        const int lastTwo = n % 100;
        const char* suffix = "th";

        // 11, 12 and 13 keep "th" despite their last digit, and so does 111, because the last two
        // digits are tested. 21 passes on to the switch and gets "st".
        if (lastTwo < 11 || lastTwo > 13)
        {
            switch (n % 10)
            {
                case 1: suffix = "st"; break;
                case 2: suffix = "nd"; break;
                case 3: suffix = "rd"; break;
                default: break;
            }
        }

        return juce::String (n) + suffix;
    }
}

juce::String noteNameOf (int note)
{
    if (note < 0)
        return "--";

    return juce::String (pitchClassName (note % 12)) + juce::String (note / 12 - 1);
}

juce::String intervalText (int mode, int interval)
{
    mode = std::clamp (mode, 0, 2);

    if (mode == 1)
    {
        if (interval == 0)
            return translate ("Same note");

        return translate ("Chord tone {1}", (interval > 0 ? "+" : "") + juce::String (interval));
    }

    if (interval == 0)
        return translate ("Unison");

    // The interval's name stays English; the words around it are translated.
    const bool up = interval > 0;
    const int m = std::abs (interval);

    if (mode == 2)
    {
        // The table starts at one semitone, hence the minus one: 12 takes index 11, "Octave", and
        // 15 wraps to index 2, "Min 3rd", with the extra octave added by the wording below.
        const juce::String name = semitoneNames[(m - 1) % 12];

        if (m <= 12)
            return translate (up ? "{1} above" : "{1} below", name);

        return translate (up ? "{1} + oct above" : "{1} + oct below", name);
    }

    // Steps count from zero but ordinals from one, so 2 steps read "3rd". 14 steps fail this test
    // and read as 14 / 7 = 2 octaves.
    if (m % 7 != 0 || m == 7)
        return translate (up ? "{1} above" : "{1} below", m == 7 ? juce::String ("Octave") : ordinal (m + 1));

    return translate (up ? "{1} octaves above" : "{1} octaves below", juce::String (m / 7));
}

juce::String chordName (int root, int type)
{
    if (root < 0)
        return "N.C.";

    return juce::String (pitchClassName (root)) + chordSuffix (std::clamp (type, 0, numChordTypes - 1));
}

} // namespace ondrel
