/*
 * Checks the lookups that turn a key or root plus a table index into a set of pitch classes, where
 * 0 is C and 11 is B. Each row lists the expected classes, setOf builds a set from them, and the
 * parameterised tests compare whole sets, so a surplus tone fails just as a missing one does. A
 * last test pins the names at chosen indices.
 */
#include "effects/framework/PitchClassSets.h"

#include <gtest/gtest.h>

#include <vector>

#include <string>

using namespace ondrel;

namespace
{
    PitchClassSet setOf (const std::vector<int>& classes)
    {
        // Starts with every class off. The listed classes must already lie in 0 to 11: nothing
        // wraps them here, and the cast would turn a negative one into a huge index.
        PitchClassSet s {};
        for (int c : classes)
            s[(size_t) c] = true;
        return s;
    }
}

namespace
{
struct ScaleRow
{
    int key, scale;
    std::vector<int> classes;
};

class ScalePitchClasses : public ::testing::TestWithParam<ScaleRow> {};
} // namespace

TEST_P (ScalePitchClasses, SetsTheScaleTonesAboveTheKey)
{
    EXPECT_EQ (scalePitchClasses (GetParam().key, GetParam().scale), setOf (GetParam().classes));
}

INSTANTIATE_TEST_SUITE_P (Scales, ScalePitchClasses, ::testing::Values (
    ScaleRow { 2, 0, { 2, 4, 6, 7, 9, 11, 1 } },   // D major
    ScaleRow { 9, 1, { 9, 11, 0, 2, 4, 5, 7 } },   // A minor
    ScaleRow { 0, 6, { 0, 2, 3, 5, 7, 8, 11 } },   // C harmonic minor
    ScaleRow { 0, 7, { 0, 2, 4, 7, 9 } },          // C major pentatonic
    ScaleRow { 4, 9, { 4, 7, 9, 10, 11, 2 } },     // E blues
    ScaleRow { -1, 0, { 11, 1, 3, 4, 6, 8, 10 } }, // a negative key wraps: B major
    ScaleRow { 0, 42, { 0, 3, 5, 6, 7, 10 } },     // index clamped to Blues
    ScaleRow { 0, -3, { 0, 2, 4, 5, 7, 9, 11 } })); // index clamped to Major

namespace
{
struct ChordSetRow
{
    int root, type;
    std::vector<int> classes;
};

class ChordPitchClasses : public ::testing::TestWithParam<ChordSetRow> {};
} // namespace

TEST_P (ChordPitchClasses, SetsTheChordTonesAboveTheRoot)
{
    EXPECT_EQ (chordPitchClasses (GetParam().root, GetParam().type), setOf (GetParam().classes));
}

// Root -1 gives the empty set, whereas key -1 wraps to 11 in the scale rows. Root 14 wraps to 2,
// so its triad is 2, 6, 9.
INSTANTIATE_TEST_SUITE_P (Chords, ChordPitchClasses, ::testing::Values (
    ChordSetRow { -1, 0, {} },
    ChordSetRow { 9, 1, { 9, 0, 4 } },
    ChordSetRow { 7, 2, { 7, 11, 2, 5 } },
    ChordSetRow { 11, 6, { 11, 2, 5 } },
    ChordSetRow { 0, 9, { 0, 3, 6 } },      // type clamped to dim
    ChordSetRow { 14, 0, { 2, 6, 9 } }));   // root wraps

TEST (PitchClassSets, NamesOfTheTables)
{
    EXPECT_STREQ (scaleName (0), "Major");
    EXPECT_STREQ (scaleName (6), "Harm Minor");
    EXPECT_STREQ (scaleName (9), "Blues");
    EXPECT_STREQ (chordSuffix (0), "");
    EXPECT_STREQ (chordSuffix (3), "maj7");
    EXPECT_STREQ (chordSuffix (6), "dim");
    EXPECT_STREQ (pitchClassName (1), "C#");
    // -3 + 12 = 9, the class of A.
    EXPECT_STREQ (pitchClassName (-3), "A");
}
