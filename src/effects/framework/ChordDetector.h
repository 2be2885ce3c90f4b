#pragma once

namespace ondrel
{

class ChromaAnalyser;

//==============================================================================
/** A chord: root pitch class (-1 = none), chord type (0..6) and its template score. */
struct ChordMatch
{
    int root = -1;
    int type = 0;
    float score = 0.0f;
};

//==============================================================================
/**
    Follows the current chord: it estimates note salience from the chroma by removing
    the overtones of the first eight harmonics, smooths it, and matches it against the
    weighted chord templates, changing chord only when a rival wins for `holdCount`
    updates in a row.
*/
class ChordDetector
{
public:
    ChordDetector() noexcept { reset(); }

    /** Forgets the chord, the candidate and the smoothed salience. Audio thread. */
    void reset() noexcept;

    /** One update from the analyser's chroma (or a silent one); returns true when the chord changed. Audio thread. */
    bool update (const ChromaAnalyser& analyser, bool silent, int holdCount, float smoothing) noexcept;

    /** The same update from a 12-value chroma. Audio thread. */
    bool update (const float* chroma, bool silent, int holdCount, float smoothing) noexcept;

    //==============================================================================
    /** Root of the current chord, or -1 for none. */
    int root() const noexcept       { return current.root; }

    /** Type of the current chord (0..6). */
    int type() const noexcept       { return current.type; }

    /** Template score of the current chord. */
    float score() const noexcept    { return current.score; }

    //==============================================================================
    /** Note salience of a 12-value chroma (sums to 1, or all 0). Audio thread. */
    static void noteSalience (const float* chroma, float* salience) noexcept;

    /** Best chord for a 12-value salience (root -1 when the salience is empty). Any thread. */
    static ChordMatch matchChord (const float* salience) noexcept;

    /** Template score of chord (root, type) on a 12-value salience, bias included. Any thread. */
    static float chordScore (int root, int type, const float* salience) noexcept;

private:
    ChordMatch current;
    float smoothed[12] {};
    ChordMatch candidate;
    int candidateCount = 0;
    int silentCount = 0;
};

} // namespace ondrel
