/*
 * Estimates a musical key from twelve decaying pitch-class weights. accumulate and addNote feed
 * the evidence, and detectKey correlates it with the major and minor profiles on each tonic. The
 * first key found is taken at once, while a later change has to win repeatedly through the
 * candidate fields, so the reported key does not flicker between close scores.
 */
#include "effects/framework/KeyDetector.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // Krumhansl-Kessler probe-tone profiles, from the tonic upwards.
    constexpr double majorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    constexpr double minorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    // Pearson correlation, with the evidence rotated so that the tonic meets profile[0]: for tonic
    // 7, j = 5 reads evidence[0], so C is weighed as the fourth of G. The tonic must not be
    // negative here; keyScore wraps it first.
    double correlation (const float* evidence, int tonic, const double* profile) noexcept
    {
        double evMean = 0.0, prMean = 0.0;
        for (int j = 0; j < 12; ++j)
        {
            evMean += evidence[j];
            prMean += profile[j];
        }
        evMean /= 12.0;
        prMean /= 12.0;

        double num = 0.0, evSq = 0.0, prSq = 0.0;
        for (int j = 0; j < 12; ++j)
        {
            const double e = evidence[(tonic + j) % 12] - evMean;
            const double p = profile[j] - prMean;
            num += e * p;
            evSq += e * e;
            prSq += p * p;
        }

        const double den = std::sqrt (evSq * prSq);
        // Flat evidence has no variance, and returning 0 avoids dividing by zero.
        return den > 0.0 ? num / den : 0.0;
    }
}

void KeyDetector::reset() noexcept
{
    tonic = -1;
    minor = false;
    keyConfidence = 0.0f;
    std::fill (std::begin (evidenceValues), std::end (evidenceValues), 0.0f);
    candidateKey = -1;
    candidateCount = 0;
    candidateMinor = false;
}

void KeyDetector::accumulate (const float* chroma, float weight, float decay) noexcept
{
    for (int i = 0; i < 12; ++i)
        evidenceValues[i] = weight * chroma[i] + decay * evidenceValues[i];
}

void KeyDetector::addNote (int pitchClass, float weight, float decay) noexcept
{
    for (auto& e : evidenceValues)
        e *= decay;
    // Added after the decay, so the new note enters at full weight. The double remainder maps
    // negative input too: -1 becomes 11.
    evidenceValues[((pitchClass % 12) + 12) % 12] += weight;
}

float KeyDetector::keyScore (int keyTonic, bool keyMinor) const noexcept
{
    return (float) correlation (evidenceValues, ((keyTonic % 12) + 12) % 12, keyMinor ? minorProfile : majorProfile);
}

bool KeyDetector::detectKey() noexcept
{
    double sum = 0.0;
    for (float e : evidenceValues)
        sum += e;
    const double mean = sum / 12.0;

    double deviation = 0.0;
    for (float e : evidenceValues)
        deviation += (e - mean) * (e - mean);

    // Too little or too even evidence ends the call with key, confidence and candidate count
    // untouched, so a candidate's run resumes afterwards.
    if (sum < 0.5 || deviation < 1e-9)
        return false;

    // Majors fill 0..11 and minors 12..23, so a best index of 21 means tonic 9, minor.
    double scores[24];
    for (int k = 0; k < 12; ++k)
    {
        scores[k] = correlation (evidenceValues, k, majorProfile);
        scores[12 + k] = correlation (evidenceValues, k, minorProfile);
    }

    int best = 0;
    for (int i = 1; i < 24; ++i)
        if (scores[i] > scores[best])
            best = i;

    // Starts below -1, the lowest possible correlation, so any other key replaces it.
    double second = -2.0;
    for (int i = 0; i < 24; ++i)
        if (i != best)
            second = std::max (second, scores[i]);

    // A lead of 0.2 or more gives full confidence; a lead of 0.06 gives 0.3.
    keyConfidence = (float) std::clamp ((scores[best] - second) * 5.0, 0.0, 1.0);

    const int bestTonic = best % 12;
    const bool bestMinor = best >= 12;

    if (tonic < 0)
    {
        tonic = bestTonic;
        minor = bestMinor;
        return true;
    }

    const double currentScore = scores[(minor ? 12 : 0) + tonic];
    if ((bestTonic == tonic && bestMinor == minor) || scores[best] - currentScore < 0.06)
    {
        candidateKey = -1;
        candidateCount = 0;
        return false;
    }

    if (bestTonic == candidateKey && bestMinor == candidateMinor)
    {
        // The first win set the count to 1, so the sixth one reaches 6 and switches the key. A
        // different challenger starts again at 1.
        if (++candidateCount > 5)
        {
            tonic = bestTonic;
            minor = bestMinor;
            candidateKey = -1;
            candidateCount = 0;
            return true;
        }
        return false;
    }

    candidateKey = bestTonic;
    candidateMinor = bestMinor;
    candidateCount = 1;
    return false;
}

} // namespace ondrel
