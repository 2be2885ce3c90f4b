#include "effects/framework/KeyDetector.h"

#include "effects/framework/ChromaAnalyser.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

using namespace ondrel;

namespace
{
    // Sets the evidence to equal weight on the given pitch classes.
    void setEvidence (KeyDetector& k, const std::vector<int>& classes)
    {
        float chroma[12] {};
        for (int c : classes)
            chroma[c] = 1.0f / (float) classes.size();
        k.accumulate (chroma, 1.0f, 0.0f);
    }

    struct KeyRow
    {
        const char* name;
        std::vector<int> classes;
        int tonic;
        bool minor;
    };
}

namespace
{
class KeyDetectorTriads : public ::testing::TestWithParam<KeyRow> {};
} // namespace

TEST_P (KeyDetectorTriads, TriadEvidenceGivesItsKey)
{
    KeyDetector k;
    setEvidence (k, GetParam().classes);
    EXPECT_TRUE (k.detectKey());
    EXPECT_EQ (k.key(), GetParam().tonic) << GetParam().name;
    EXPECT_EQ (k.isMinor(), GetParam().minor) << GetParam().name;
    EXPECT_GT (k.confidence(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Triads, KeyDetectorTriads, ::testing::Values (
    KeyRow { "C-E-G", { 0, 4, 7 }, 0, false },
    KeyRow { "A-C-E", { 9, 0, 4 }, 9, true },
    KeyRow { "D-F#-A", { 2, 6, 9 }, 2, false }));

TEST (KeyDetector, FlatOrWeakEvidenceChangesNothing)
{
    KeyDetector k;
    float flat[12];
    std::fill (std::begin (flat), std::end (flat), 1.0f / 12.0f);
    k.accumulate (flat, 1.0f, 0.0f);
    EXPECT_FALSE (k.detectKey());
    EXPECT_EQ (k.key(), -1);

    KeyDetector weak;
    float c[12] {};
    c[0] = 0.4f;  // sum below 0.5
    weak.accumulate (c, 1.0f, 0.0f);
    EXPECT_FALSE (weak.detectKey());
    EXPECT_EQ (weak.key(), -1);
}

TEST (KeyDetector, NewKeyIsAdoptedOnTheSixthConsecutiveWin)
{
    KeyDetector k;
    setEvidence (k, { 0, 4, 7 });
    ASSERT_TRUE (k.detectKey());
    ASSERT_EQ (k.key(), 0);

    setEvidence (k, { 2, 6, 9 });
    ASSERT_GE (k.keyScore (2, false) - k.keyScore (0, false), 0.06f);
    for (int call = 1; call <= 5; ++call)
    {
        EXPECT_FALSE (k.detectKey()) << "call " << call;
        EXPECT_EQ (k.key(), 0) << "call " << call;
    }
    EXPECT_TRUE (k.detectKey());
    EXPECT_EQ (k.key(), 2);
    EXPECT_FALSE (k.isMinor());
}

TEST (KeyDetector, InterruptedRunStartsCountingAgain)
{
    KeyDetector k;
    setEvidence (k, { 0, 4, 7 });
    k.detectKey();

    setEvidence (k, { 2, 6, 9 });
    for (int call = 0; call < 5; ++call)
        k.detectKey();
    setEvidence (k, { 0, 4, 7 });  // C major wins again: the candidate is forgotten
    EXPECT_FALSE (k.detectKey());
    setEvidence (k, { 2, 6, 9 });
    for (int call = 0; call < 5; ++call)
        EXPECT_FALSE (k.detectKey());
    EXPECT_TRUE (k.detectKey());
}

TEST (KeyDetector, LeadBelowTheMarginIsIgnored)
{
    // Blend C major and D major evidence until another key leads C major by about 0.05.
    KeyDetector probe;
    float blend[12] {};
    bool found = false;
    for (int step = 0; step <= 1000 && ! found; ++step)
    {
        const float d = step / 1000.0f;
        float c[12] {};
        for (int p : { 0, 4, 7 })
            c[p] += (1.0f - d) / 3.0f;
        for (int p : { 2, 6, 9 })
            c[p] += d / 3.0f;
        probe.accumulate (c, 1.0f, 0.0f);

        float best = -2.0f;
        for (int t = 0; t < 12; ++t)
            best = std::max ({ best, probe.keyScore (t, false), probe.keyScore (t, true) });
        const float lead = best - probe.keyScore (0, false);
        if (lead > 0.045f && lead < 0.055f)
        {
            std::copy (c, c + 12, blend);
            found = true;
        }
    }
    ASSERT_TRUE (found);

    KeyDetector k;
    setEvidence (k, { 0, 4, 7 });
    k.detectKey();
    k.accumulate (blend, 1.0f, 0.0f);
    for (int call = 0; call < 20; ++call)
        EXPECT_FALSE (k.detectKey());
    EXPECT_EQ (k.key(), 0);
    EXPECT_FALSE (k.isMinor());
}

TEST (KeyDetector, AccumulateAndAddNoteDecayTheEvidence)
{
    KeyDetector k;
    float c[12] {};
    c[3] = 1.0f;
    k.accumulate (c, 0.7f, 0.5f);
    k.accumulate (c, 0.7f, 0.5f);
    EXPECT_NEAR (k.evidence()[3], 0.7f + 0.5f * 0.7f, 1e-6f);

    k.addNote (15, 0.063f, 0.5f);  // 15 wraps to pitch class 3
    EXPECT_NEAR (k.evidence()[3], 0.5f * 1.05f + 0.063f, 1e-6f);
    k.addNote (-1, 1.0f, 1.0f);    // -1 wraps to 11
    EXPECT_NEAR (k.evidence()[11], 1.0f, 1e-6f);

    k.reset();
    EXPECT_EQ (k.evidence()[3], 0.0f);
    EXPECT_EQ (k.key(), -1);
}

TEST (KeyDetector, SungNotesOfTheScaleFindTheKey)
{
    // Notes of G major, as the effects add them from voiced pitch frames.
    KeyDetector k;
    const int melody[] = { 7, 11, 2, 7, 9, 11, 0, 2, 4, 6, 7, 2, 11, 7 };
    for (int round = 0; round < 40; ++round)
        for (int note : melody)
            k.addNote (note, 0.063f, std::exp (-0.000225f));
    EXPECT_TRUE (k.detectKey());
    EXPECT_EQ (k.key(), 7);
    EXPECT_FALSE (k.isMinor());
}

//==============================================================================
namespace
{
    // Notes (MIDI numbers) with `harmonics` harmonics falling by 1/k, at 0.1 per note.
    float chordSample (const std::vector<int>& notes, int harmonics, int i)
    {
        double v = 0.0;
        for (int n : notes)
        {
            const double hz = 440.0 * std::pow (2.0, (n - 69) / 12.0);
            for (int k = 1; k <= harmonics; ++k)
                v += 0.1 / k * std::sin (2.0 * juce::MathConstants<double>::pi * hz * k * i / 48000.0);
        }
        return (float) v;
    }

    struct AudioKeyRow
    {
        const char* name;
        std::vector<int> notes;
        int harmonics;
        int tonic;
        bool minor;
    };
}

namespace
{
class KeyDetectorAudio : public ::testing::TestWithParam<AudioKeyRow> {};
} // namespace

// Chroma frames of held chords, accumulated as the Pitch Corrector does. A bare C-E-G
// triad below about C5 is not used: there the low C spreads into its neighbouring
// bins, the overtones of E and G add B and D, and E minor correlates slightly better
// than C major. With the root doubled the triad reads as C major.
TEST_P (KeyDetectorAudio, ChordThroughTheAnalyserGivesItsKey)
{
    const auto row = GetParam();
    ChromaAnalyser analyser;
    analyser.prepare (48000.0, 0.17, 0.043);
    KeyDetector k;

    for (int i = 0; i < 48000 * 3; ++i)
    {
        if (analyser.pushSample (chordSample (row.notes, row.harmonics, i)) && analyser.level() >= 2e-4f)
        {
            k.accumulate (analyser.chroma(), 0.7f, std::exp (-0.0035833335f));
            k.detectKey();
        }
    }
    EXPECT_EQ (k.key(), row.tonic) << row.name;
    EXPECT_EQ (k.isMinor(), row.minor) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Chords, KeyDetectorAudio, ::testing::Values (
    AudioKeyRow { "C4 E4 G4 C5, sines", { 60, 64, 67, 72 }, 1, 0, false },
    AudioKeyRow { "C4 E4 G4 C5, 8 harmonics", { 60, 64, 67, 72 }, 8, 0, false },
    AudioKeyRow { "A3 C4 E4, sines", { 57, 60, 64 }, 1, 9, true },
    AudioKeyRow { "A3 C4 E4, 8 harmonics", { 57, 60, 64 }, 8, 9, true },
    AudioKeyRow { "A4 C5 E5, 4 harmonics", { 69, 72, 76 }, 4, 9, true }));
