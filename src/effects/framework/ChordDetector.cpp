/*
 * Turns a stream of chroma frames into one held chord. Each sounding update removes the overtones
 * from the chroma, blends the resulting salience into a running average, scores that average
 * against the chord templates at all twelve roots, and then decides whether the winner may replace
 * the current chord. The static functions keep nothing between calls, while update and reset share
 * the smoothed salience, the candidate and the counters, so updates must arrive in time order and
 * not from two threads at once.
 */
#include "effects/framework/ChordDetector.h"

#include "effects/framework/ChromaAnalyser.h"
#include "effects/framework/PitchClassSets.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // M[h][i]: the share of a note of pitch class i that lands in chroma bin h through
    // its first eight harmonics, harmonic k weighing k^-0.7.
    struct HarmonicMatrix
    {
        double m[12][12] {};

        HarmonicMatrix()
        {
            // Pitch-class offset of harmonics 1..8 above the fundamental.
            constexpr int offsets[8] = { 0, 0, 7, 0, 4, 7, 10, 0 };
            double total = 0.0;
            for (int k = 1; k <= 8; ++k)
                total += std::pow ((double) k, -0.7);

            // Dividing by the total makes each column sum to 1. For i = 9, harmonics 1, 2, 4 and 8
            // add to row 9, 3 and 6 to row 4, 5 to row 1 and 7 to row 7.
            for (int i = 0; i < 12; ++i)
                for (int k = 1; k <= 8; ++k)
                    m[(i + offsets[k - 1]) % 12][i] += std::pow ((double) k, -0.7) / total;
        }
    };

    const HarmonicMatrix& harmonicMatrix() noexcept
    {
        // Built on the first call and only read after that.
        static const HarmonicMatrix matrix;
        return matrix;
    }

    double norm12 (const float* v) noexcept
    {
        double s = 0.0;
        for (int i = 0; i < 12; ++i)
            s += (double) v[i] * v[i];
        return std::sqrt (s);
    }

    double templateNorm (const ChordTemplate& t) noexcept
    {
        double s = 0.0;
        for (int i = 0; i < t.numTones; ++i)
            s += (double) t.weights[i] * t.weights[i];
        return std::sqrt (s);
    }

    // Cosine similarity of template and salience, plus the template's bias. The caller passes the
    // salience norm so that matchChord computes it once for all chords; it must not be zero, and
    // root must not be negative. Root 9 with interval 4 reads bin 1.
    double scoreWithNorm (int root, const ChordTemplate& t, const float* salience, double salienceNorm) noexcept
    {
        double dot = 0.0;
        for (int i = 0; i < t.numTones; ++i)
            dot += t.weights[i] * salience[(root + t.intervals[i]) % 12];
        return dot / (templateNorm (t) * salienceNorm) + t.bias;
    }
}

void ChordDetector::reset() noexcept
{
    current = {};
    candidate = {};
    candidateCount = 0;
    silentCount = 0;
    std::fill (std::begin (smoothed), std::end (smoothed), 0.0f);
}

void ChordDetector::noteSalience (const float* chroma, float* salience) noexcept
{
    const auto& M = harmonicMatrix().m;

    double x[12], v[12];
    for (int i = 0; i < 12; ++i)
    {
        // The update below multiplies, so a bin that started at 0 could never grow; the small
        // floor lets each note take part.
        x[i] = std::max ((double) chroma[i], 1e-4);
        v[i] = 0.0;
        for (int h = 0; h < 12; ++h)
            v[i] += M[h][i] * chroma[h];
    }

    // Each step scales x by the ratio of what the chroma holds to what x would produce through M,
    // which keeps x non-negative. The fixed step count keeps the cost per update constant.
    for (int step = 0; step < 80; ++step)
    {
        double mx[12];
        for (int h = 0; h < 12; ++h)
        {
            mx[h] = 0.0;
            for (int i = 0; i < 12; ++i)
                mx[h] += M[h][i] * x[i];
        }

        double next[12];
        for (int i = 0; i < 12; ++i)
        {
            double mtmx = 0.0;
            for (int h = 0; h < 12; ++h)
                mtmx += M[h][i] * mx[h];
            // The small constant keeps the division finite when x predicts almost nothing.
            next[i] = x[i] * v[i] / (mtmx + 1e-6);
        }
        std::copy (std::begin (next), std::end (next), std::begin (x));
    }

    double sum = 0.0;
    for (double value : x)
        sum += value;

    for (int i = 0; i < 12; ++i)
        salience[i] = sum <= 1e-9 ? 0.0f : (float) (x[i] / sum);
}

float ChordDetector::chordScore (int root, int type, const float* salience) noexcept
{
    const double n = norm12 (salience);
    if (root < 0 || n < 1e-9)
        return 0.0f;
    return (float) scoreWithNorm (root % 12, chordTemplate (type), salience, n);
}

ChordMatch ChordDetector::matchChord (const float* salience) noexcept
{
    ChordMatch best;
    const double n = norm12 (salience);
    if (n < 1e-9)
        return best;

    double bestScore = -1.0e30;
    for (int t = 0; t < numChordTypes; ++t)
    {
        const auto& tmpl = chordTemplate (t);
        for (int r = 0; r < 12; ++r)
        {
            const double s = scoreWithNorm (r, tmpl, salience, n);
            // A strict comparison, so on a tie the earlier type, and within a type the lower root,
            // is kept.
            if (s > bestScore)
            {
                bestScore = s;
                best.root = r;
                best.type = t;
            }
        }
    }
    best.score = (float) bestScore;
    return best;
}

bool ChordDetector::update (const ChromaAnalyser& analyser, bool silent, int holdCount, float smoothing) noexcept
{
    return update (analyser.chroma(), silent, holdCount, smoothing);
}

bool ChordDetector::update (const float* chroma, bool silent, int holdCount, float smoothing) noexcept
{
    if (silent)
    {
        // Twelve silent updates in a row keep the chord; the thirteenth clears it and reports the
        // change once.
        if (++silentCount > 12 && current.root >= 0)
        {
            current = {};
            return true;
        }
        return false;
    }

    silentCount = 0;

    float salience[12];
    noteSalience (chroma, salience);
    for (int i = 0; i < 12; ++i)
        smoothed[i] += (salience[i] - smoothed[i]) * smoothing;

    const auto best = matchChord (smoothed);
    // A weak match leaves the chord, the candidate and its count as they are.
    if (best.root < 0 || best.score < 0.7f)
        return false;

    if (current.root >= 0)
    {
        if (best.root == current.root && best.type == current.type)
        {
            current.score = best.score;
            candidateCount = 0;
            return false;
        }

        // The rival must lead the current chord by 0.015 on the same smoothed salience. Against
        // 0.80, a rival at 0.81 is refused and one at 0.82 is counted.
        if (best.score < chordScore (current.root, current.type, smoothed) + 0.015f)
        {
            candidateCount = 0;
            return false;
        }

        if (candidateCount > 0 && best.root == candidate.root && best.type == candidate.type)
        {
            ++candidateCount;
        }
        else
        {
            candidate = best;
            candidateCount = 1;
        }

        // With holdCount 3 the third qualifying update switches. With no current chord this whole
        // block is skipped, so the first good match is taken at once.
        if (candidateCount < holdCount)
            return false;
    }

    current = best;
    candidateCount = 0;
    return true;
}

} // namespace ondrel
