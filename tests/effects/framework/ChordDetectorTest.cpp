/*
 * Checks chord detection on three levels: the stateless scoring functions, the detector fed with
 * computed chroma, and the detector behind a ChromaAnalyser fed with synthesised tones. Pitch
 * classes count semitones from C = 0, types are small indices with 0 for major, and root -1 means
 * no chord. The detector carries state between updates, so the tests on holding, smoothing and
 * silence depend on the exact number and order of their update calls.
 */
#include "effects/framework/ChordDetector.h"
#include "effects/framework/ChromaAnalyser.h"
#include "effects/framework/PitchClassSets.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

using namespace ondrel;

namespace
{
    // The chroma that notes with eight harmonics (k^-0.7) leave, normalised to sum 1.
    void chromaOfNotes (const std::vector<int>& notes, float* chroma)
    {
        // Semitones of harmonics 1 to 8 above the note, folded into one octave: harmonic 3 lies 19
        // semitones up, so 7; harmonic 5 lies 28 up, so 4.
        constexpr int offsets[8] = { 0, 0, 7, 0, 4, 7, 10, 0 };
        double sum = 0.0, c[12] {};
        for (int n : notes)
            for (int k = 1; k <= 8; ++k)
                c[(n + offsets[k - 1]) % 12] += std::pow ((double) k, -0.7);
        for (double v : c)
            sum += v;
        // The sum is zero for an empty note list, so callers pass at least one note. For a single
        // C the shares are about C 0.63, G 0.21, E 0.09 and B flat 0.07.
        for (int i = 0; i < 12; ++i)
            chroma[i] = (float) (c[i] / sum);
    }

    void salienceOf (const std::vector<int>& classes, float* s)
    {
        std::fill (s, s + 12, 0.0f);
        for (int c : classes)
            s[c] = 1.0f / (float) classes.size();
    }
}

//==============================================================================
TEST (ChordDetector, EqualRootThirdAndFifthMatchTheMajorChord)
{
    float s[12];
    salienceOf ({ 0, 4, 7 }, s);
    const auto m = ChordDetector::matchChord (s);
    EXPECT_EQ (m.root, 0);
    EXPECT_EQ (m.type, 0);
    // This is a cosine similarity plus a bonus, about 0.996 + 0.03 = 1.026, so a score may exceed
    // 1.
    EXPECT_NEAR (m.score, 2.7 / (std::sqrt (3.0) * std::sqrt (2.45)) + 0.03, 1e-5);
}

TEST (ChordDetector, RootAndFifthOnlyGiveMajorBeforeMinorAndSus4)
{
    float s[12];
    salienceOf ({ 0, 7 }, s);
    // Without a third, types 0 and 1 score the same; a later tie must not replace the earlier
    // match.
    const auto m = ChordDetector::matchChord (s);
    EXPECT_EQ (m.root, 0);
    EXPECT_EQ (m.type, 0);
    EXPECT_FLOAT_EQ (ChordDetector::chordScore (0, 1, s), m.score);  // C minor ties and comes later
    EXPECT_LT (ChordDetector::chordScore (0, 5, s), m.score);        // sus4 loses by its bias
}

TEST (ChordDetector, EmptySalienceMatchesNoChord)
{
    float s[12] {};
    const auto m = ChordDetector::matchChord (s);
    EXPECT_EQ (m.root, -1);
    // The type is 0 here as for a major chord, so only the root tells that nothing matched.
    EXPECT_EQ (m.type, 0);
    EXPECT_EQ (m.score, 0.0f);
}

TEST (ChordDetector, SalienceRemovesOvertones)
{
    float chroma[12], s[12];
    chromaOfNotes ({ 0 }, chroma);  // one C: its harmonics also light G, E and B flat
    ChordDetector::noteSalience (chroma, s);
    // The raw chroma gives C only about 0.63; the rest must be credited back to the note that
    // caused it.
    EXPECT_NEAR (s[0], 1.0f, 0.05f);
    float total = 0.0f;
    for (float v : s)
        total += v;
    EXPECT_NEAR (total, 1.0f, 1e-5f);

    // A chroma that sums to zero must not lead to a division by zero: a NaN would fail the
    // comparison below.
    float silent[12] {}, none[12];
    ChordDetector::noteSalience (silent, none);
    for (float v : none)
    {
        EXPECT_LT (v, 0.1f);
    }
}

namespace
{
struct ChordRow
{
    const char* name;
    std::vector<int> notes;
    int root, type;
};

class ChordDetectorChords : public ::testing::TestWithParam<ChordRow> {};
} // namespace

TEST_P (ChordDetectorChords, FirstUpdateTakesTheChordAtOnce)
{
    float chroma[12];
    chromaOfNotes (GetParam().notes, chroma);
    ChordDetector d;
    // The hold count of 3 does not delay the first chord, because there is no held chord to
    // defend.
    EXPECT_TRUE (d.update (chroma, false, 3, 1.0f)) << GetParam().name;
    EXPECT_EQ (d.root(), GetParam().root) << GetParam().name;
    EXPECT_EQ (d.type(), GetParam().type) << GetParam().name;
    EXPECT_GE (d.score(), 0.7f);
}

// Some rows contain a smaller chord of another type: G7 includes B D F (Bdim) and Dm7 includes F A
// C (F major). The fuller chord has to win there.
INSTANTIATE_TEST_SUITE_P (Chords, ChordDetectorChords, ::testing::Values (
    ChordRow { "C", { 0, 4, 7 }, 0, 0 },
    ChordRow { "Am", { 9, 0, 4 }, 9, 1 },
    ChordRow { "G7", { 7, 11, 2, 5 }, 7, 2 },
    ChordRow { "Fmaj7", { 5, 9, 0, 4 }, 5, 3 },
    ChordRow { "Dm7", { 2, 5, 9, 0 }, 2, 4 },
    ChordRow { "Dsus4", { 2, 7, 9 }, 2, 5 },
    ChordRow { "Bdim", { 11, 2, 5 }, 11, 6 }));

TEST (ChordDetector, RivalNeedsHoldCountUpdatesInARow)
{
    float c[12], am[12];
    chromaOfNotes ({ 0, 4, 7 }, c);
    chromaOfNotes ({ 9, 0, 4 }, am);

    ChordDetector d;
    ASSERT_TRUE (d.update (c, false, 3, 1.0f));
    // Updates one and two for the rival only count; the third in a row makes the change and is the
    // one that returns true.
    EXPECT_FALSE (d.update (am, false, 3, 1.0f));
    EXPECT_FALSE (d.update (am, false, 3, 1.0f));
    EXPECT_EQ (d.root(), 0);
    EXPECT_TRUE (d.update (am, false, 3, 1.0f));
    EXPECT_EQ (d.root(), 9);
    EXPECT_EQ (d.type(), 1);
}

TEST (ChordDetector, SmoothingDelaysTheChange)
{
    float c[12], am[12];
    chromaOfNotes ({ 0, 4, 7 }, c);
    chromaOfNotes ({ 9, 0, 4 }, am);

    ChordDetector d;
    for (int i = 0; i < 10; ++i)
        d.update (c, false, 2, 0.5f);
    ASSERT_EQ (d.root(), 0);
    EXPECT_FALSE (d.update (am, false, 2, 0.5f));
    // Starts at 1 for the A minor update just made. The cap of 20 ends the loop if the chord never
    // changes, and the root check then fails.
    int updates = 1;
    while (d.root() != 9 && updates < 20)
    {
        d.update (am, false, 2, 0.5f);
        ++updates;
    }
    EXPECT_EQ (d.root(), 9);
    EXPECT_GE (updates, 2);
}

namespace
{
class ChordDetectorSilence : public ::testing::TestWithParam<int> {};
} // namespace

TEST_P (ChordDetectorSilence, ThirteenSilentUpdatesClearTheChord)
{
    float c[12];
    chromaOfNotes ({ 0, 4, 7 }, c);
    ChordDetector d;
    ASSERT_TRUE (d.update (c, false, 3, 0.5f));

    const int silent = GetParam();
    bool changed = false;
    for (int i = 1; i <= silent; ++i)
    {
        // The chroma still holds a clear C chord, so the silent flag alone must drive the count.
        changed = d.update (c, true, 3, 0.5f);
        if (i < 13)
        {
            ASSERT_FALSE (changed) << i;
        }
    }
    // With 12 updates nothing has changed yet; with 13 the last one returns true and the root
    // becomes -1.
    EXPECT_EQ (changed, silent == 13);
    EXPECT_EQ (d.root(), silent >= 13 ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Counts, ChordDetectorSilence, ::testing::Values (12, 13));

TEST (ChordDetector, SoundBetweenSilencesRestartsTheCount)
{
    float c[12];
    chromaOfNotes ({ 0, 4, 7 }, c);
    ChordDetector d;
    d.update (c, false, 3, 0.5f);
    // Twelve silent updates stop one short of clearing. If the sound that follows did not restart
    // the count, the first update of the second run would be the 13th and clear the chord.
    for (int i = 0; i < 12; ++i)
        d.update (c, true, 3, 0.5f);
    d.update (c, false, 3, 0.5f);
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (d.update (c, true, 3, 0.5f));
    EXPECT_EQ (d.root(), 0);
}

namespace
{
struct AudioChordRow
{
    const char* name;
    std::vector<double> hz;
    int harmonics;
    int root, type;
};

class ChordDetectorAudio : public ::testing::TestWithParam<AudioChordRow> {};
} // namespace

TEST_P (ChordDetectorAudio, FollowsTheAnalyserChroma)
{
    const auto row = GetParam();
    ChromaAnalyser analyser;
    analyser.prepare (48000.0, 0.17, 0.043);
    ChordDetector d;
    for (int i = 0; i < 48000; ++i)
    {
        double v = 0.0;
        for (double f : row.hz)
            for (int k = 1; k <= row.harmonics; ++k)
                v += 0.2 / k * std::sin (2.0 * juce::MathConstants<double>::pi * f * k * i / 48000.0);
        // The detector is updated once per analysed frame, not per sample: with a hop of 2064
        // samples, one second gives 23 updates.
        if (analyser.pushSample ((float) v))
            d.update (analyser, analyser.level() < 2e-4f, 3, 0.5f);
    }
    EXPECT_EQ (d.root(), row.root) << row.name;
    EXPECT_EQ (d.type(), row.type) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Chords, ChordDetectorAudio, ::testing::Values (
    AudioChordRow { "C4 E4 G4, sines", { 261.63, 329.63, 392.00 }, 1, 0, 0 },
    AudioChordRow { "C4 E4 G4, 8 harmonics", { 261.63, 329.63, 392.00 }, 8, 0, 0 },
    AudioChordRow { "A3 C4 E4, sines", { 220.00, 261.63, 329.63 }, 1, 9, 1 },
    AudioChordRow { "A3 C4 E4, 8 harmonics", { 220.00, 261.63, 329.63 }, 8, 9, 1 },
    AudioChordRow { "G3 B3 D4, sines", { 196.00, 246.94, 293.66 }, 1, 7, 0 }));
