#pragma once

#include <array>

namespace ondrel
{

//==============================================================================
/** Twelve flags, one per pitch class (0 = C, 1 = C sharp, ... 11 = B). */
using PitchClassSet = std::array<bool, 12>;

/** Number of scales in the scale table. */
constexpr int numScales = 10;

/** Number of chord types in the chord table. */
constexpr int numChordTypes = 7;

/** Name of scale `index` ("Major", "Minor", ... "Blues"); the index is clamped to 0..9. Any thread. */
const char* scaleName (int index) noexcept;

/** Suffix shown after a chord's root name ("", "m", "7", "maj7", "m7", "sus4", "dim"); clamped to 0..6. Any thread. */
const char* chordSuffix (int type) noexcept;

/** Name of pitch class p ("C", "C#", ... "B"), wrapped into 0..11. Any thread. */
const char* pitchClassName (int p) noexcept;

/** The pitch classes of scale `scaleIndex` (clamped to 0..9) on the tonic `key`. Any thread. */
PitchClassSet scalePitchClasses (int key, int scaleIndex) noexcept;

/** The pitch classes of chord `type` (clamped to 0..6) on `root`; none when root < 0. Any thread. */
PitchClassSet chordPitchClasses (int root, int type) noexcept;

//==============================================================================
/** One chord type of the chord table: its tones above the root, their template weights and a score bias. */
struct ChordTemplate
{
    const char* suffix;
    int numTones;
    int intervals[4];
    float weights[4];
    float bias;
};

/** Chord type `type` (clamped to 0..6) of the chord table. Any thread. */
const ChordTemplate& chordTemplate (int type) noexcept;

} // namespace ondrel
