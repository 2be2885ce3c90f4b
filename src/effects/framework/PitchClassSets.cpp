/*
 * Holds the fixed scale and chord tables and turns a row plus a root into twelve pitch-class
 * flags. Row indices are clamped and pitch classes wrapped, so out-of-range arguments still land
 * inside the tables. The returned names and templates point into static data and stay valid for
 * the whole run.
 */
#include "effects/framework/PitchClassSets.h"

#include <algorithm>

namespace ondrel
{

namespace
{
    struct ScaleRow
    {
        const char* name;
        int numIntervals;
        int intervals[7];
    };

    // The row order is the scale index that callers pass, so reordering rows changes what a stored
    // index means. numScales must match the row count: a missing row would be zero-filled and have
    // a null name.
    const ScaleRow scales[numScales] = {
        { "Major",      7, { 0, 2, 4, 5, 7, 9, 11 } },
        { "Minor",      7, { 0, 2, 3, 5, 7, 8, 10 } },
        { "Dorian",     7, { 0, 2, 3, 5, 7, 9, 10 } },
        { "Mixolydian", 7, { 0, 2, 4, 5, 7, 9, 10 } },
        { "Lydian",     7, { 0, 2, 4, 6, 7, 9, 11 } },
        { "Phrygian",   7, { 0, 1, 3, 5, 7, 8, 10 } },
        { "Harm Minor", 7, { 0, 2, 3, 5, 7, 8, 11 } },
        { "Pent Major", 5, { 0, 2, 4, 7, 9 } },
        { "Pent Minor", 5, { 0, 3, 5, 7, 10 } },
        { "Blues",      6, { 0, 3, 5, 6, 7, 10 } },
    };

    // Row order is the chord type. Three-note rows leave their fourth interval and weight at zero,
    // so loops must stop at numTones.
    const ChordTemplate chords[numChordTypes] = {
        { "",     3, { 0, 4, 7 },     { 1.0f, 0.9f, 0.8f },       0.03f },
        { "m",    3, { 0, 3, 7 },     { 1.0f, 0.9f, 0.8f },       0.03f },
        { "7",    4, { 0, 4, 7, 10 }, { 1.0f, 0.9f, 0.8f, 0.6f }, 0.0f },
        { "maj7", 4, { 0, 4, 7, 11 }, { 1.0f, 0.9f, 0.8f, 0.6f }, 0.0f },
        { "m7",   4, { 0, 3, 7, 10 }, { 1.0f, 0.9f, 0.8f, 0.6f }, 0.0f },
        { "sus4", 3, { 0, 5, 7 },     { 1.0f, 0.8f, 0.8f },       -0.02f },
        { "dim",  3, { 0, 3, 6 },     { 1.0f, 0.9f, 0.8f },       -0.02f },
    };

    const char* const pitchNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    int wrap12 (int v) noexcept
    {
        // The remainder keeps the sign of v, hence the added 12: -1 gives 11 and 14 gives 2.
        return ((v % 12) + 12) % 12;
    }
}

const char* scaleName (int index) noexcept
{
    return scales[std::clamp (index, 0, numScales - 1)].name;
}

const char* chordSuffix (int type) noexcept
{
    return chordTemplate (type).suffix;
}

const char* pitchClassName (int p) noexcept
{
    return pitchNames[wrap12 (p)];
}

const ChordTemplate& chordTemplate (int type) noexcept
{
    return chords[std::clamp (type, 0, numChordTypes - 1)];
}

PitchClassSet scalePitchClasses (int key, int scaleIndex) noexcept
{
    PitchClassSet set {};
    const auto& scale = scales[std::clamp (scaleIndex, 0, numScales - 1)];
    // Key 9 with scale 1 sets 9, 11, 0, 2, 4, 5 and 7, the notes of A minor.
    for (int i = 0; i < scale.numIntervals; ++i)
        set[(size_t) wrap12 (key + scale.intervals[i])] = true;
    return set;
}

PitchClassSet chordPitchClasses (int root, int type) noexcept
{
    PitchClassSet set {};
    // Has to precede the wrapping, which would turn a root of -1 (no chord) into 11, a chord on B.
    if (root < 0)
        return set;

    const auto& chord = chordTemplate (type);
    for (int i = 0; i < chord.numTones; ++i)
        set[(size_t) wrap12 (root + chord.intervals[i])] = true;
    return set;
}

} // namespace ondrel
