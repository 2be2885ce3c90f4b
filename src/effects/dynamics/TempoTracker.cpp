/*
 * Estimates a tempo from mono audio in stages that run inside the audio callback. Samples fill a
 * ring, and once per hop makeFrame reduces the newest window to one onset strength in a second
 * ring. At intervals beginAnalysis takes a snapshot of that ring, analysisStep correlates it a few
 * lags per frame, and decide turns the finished correlation into an estimate for takeEstimate,
 * which keeps the lock. The snapshot lets new onsets arrive while an analysis is still in
 * progress.
 */
#include "effects/dynamics/TempoTracker.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    /** Appends to a bounded history, dropping the oldest when it is full. */
    template <int size>
    void append (float (&history)[size], int& count, float value) noexcept
    {
        if (count == size)
        {
            std::move (history + 1, history + size, history);
            --count;
        }

        history[count++] = value;
    }

    /** The entry at count / 2 of a sorted copy of the first count entries. */
    template <int size>
    float median (const float (&history)[size], int count) noexcept
    {
        float sorted[size];

        for (int i = 0; i < count; ++i)   // an insertion sort: at most ten entries
        {
            int j = i;

            for (; j > 0 && sorted[j - 1] > history[i]; --j)
                sorted[j] = sorted[j - 1];

            sorted[j] = history[i];
        }

        // With an even count this is the upper of the two middle entries, so the result is a real
        // estimate rather than an average.
        return sorted[count / 2];
    }

    /** How many of the first count entries lie within share x m of m, and their sum. */
    template <int size>
    int countNear (const float (&history)[size], int count, float m, float share, float* sum = nullptr) noexcept
    {
        int k = 0;
        float total = 0.0f;

        for (int i = 0; i < count; ++i)
        {
            if (std::abs (history[i] - m) / m <= share)
            {
                ++k;
                total += history[i];
            }
        }

        if (sum != nullptr)
            *sum = total;

        return k;
    }
}

TempoTracker::TempoTracker() noexcept
{
    reset();
}

void TempoTracker::prepare (double newRate)
{
    sampleRate = newRate;
    // Doubling hop and frame at high rates keeps the frame rate alike: 48 kHz and 96 kHz both give
    // 187.5 frames per second, so lags mean the same time.
    const bool high = newRate >= 88200.0;
    hopSize = high ? 512 : 256;
    n = high ? 2048 : 1024;
    framesPerSecond = (float) (newRate / hopSize);
    // Limits the onset measure to roughly 40 Hz to 6 kHz. At 48 kHz that is bins 1 to 128; the
    // lower limit of 1 leaves out DC.
    lastBin = std::min ((int) ((double) n * 6000.0 / newRate), n / 2 - 1);
    firstBin = std::max ((int) ((double) n * 40.0 / newRate), 1);

    window.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / (n - 1)));

    inputRing.assign ((size_t) n, 0.0f);
    frame.assign ((size_t) n, 0.0f);
    previousLogs.assign ((size_t) n / 2, 0.0f);
    magnitudes.assign ((size_t) onsetRingSize, 0.0f);
    onsetRing.assign ((size_t) onsetRingSize, 0.0f);
    ordered.assign ((size_t) onsetRingSize, 0.0f);
    detrended.assign ((size_t) onsetRingSize, 0.0f);
    autocorrelation.assign ((size_t) maxLags, 0.0f);
    scores.assign ((size_t) maxLags, 0.0f);
    reset();
}

void TempoTracker::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    std::fill (previousLogs.begin(), previousLogs.end(), 0.0f);
    std::fill (onsetRing.begin(), onsetRing.end(), 0.0f);
    inputPos = onsetPos = 0;
    hopCounter = analysisCounter = 0;
    analysing = false;
    tempo = confidence = 0.0f;
    candidateCount = 0;
    locked = lockedResult = false;
    lockTempo = 0.0f;
    relockCount = 0;
    onsetMean = onsetVariance = power = 0.0f;
    refractory = 0;
    onsets = 0;
}

float TempoTracker::gateFor (float sensitivity) noexcept
{
    // A mean square in decibels: sensitivity 0 gives -60 dB, 50 gives -67.5 dB and 100 gives -75
    // dB.
    return std::pow (10.0f, ((100.0f - sensitivity) * 0.3f * 0.5f - 75.0f) / 10.0f);
}

void TempoTracker::process (const float* mono, int numSamples, float lowBpm, float highBpm, float sensitivity,
                            Spectrum& spectrum) noexcept
{
    if (inputRing.empty())
        return;

    const float gate = gateFor (sensitivity);

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = mono[i];
        inputRing[(size_t) inputPos] = x;
        inputPos = (inputPos + 1) % n;
        // A running mean square with a time constant of 20000 samples, about 0.4 s at 48 kHz.
        power = power + (x * x - power) * 0.00005f;

        if (++hopCounter < hopSize)
            continue;

        hopCounter = 0;
        makeFrame (sensitivity, gate, spectrum);

        // The half-second count stands still during an analysis. At 48 kHz, 60 to 200 BPM means
        // lags 56 to 752, which takes 15 frames at 48 lags each.
        if (analysing)
        {
            analysisStep();
            continue;
        }

        if (++analysisCounter >= (int) (framesPerSecond * 0.5f))
        {
            analysisCounter = 0;

            if (power > gate)
            {
                beginAnalysis (lowBpm, highBpm);
            }
            else
            {
                // Too quiet to analyse: a lock and its tempo survive the pause, while an unlocked
                // estimate is dropped.
                confidence = 0.0f;
                tempo = locked ? lockTempo : 0.0f;
            }
        }
    }
}

void TempoTracker::makeFrame (float sensitivity, float gate, Spectrum& spectrum) noexcept
{
    // inputPos is the next slot to overwrite and so the oldest sample, which puts the frame in
    // time order.
    for (int j = 0; j < n; ++j)
        frame[(size_t) j] = inputRing[(size_t) ((inputPos + j) % n)] * window[(size_t) j];

    spectrum.spectrumOfFrame (frame.data(), magnitudes.data());

    float h = 0.0f;

    for (int b = firstBin; b <= lastBin; ++b)
    {
        const float v = std::log (3.0f * magnitudes[(size_t) b] + 1.0f);
        // Only rises count, so a decaying note adds nothing.
        h += std::max (0.0f, v - previousLogs[(size_t) b]);
        previousLogs[(size_t) b] = v;
    }

    onsetRing[(size_t) onsetPos] = h;
    onsetPos = (onsetPos + 1) % onsetRingSize;

    onsetMean = onsetMean + (h - onsetMean) * 0.02f;
    onsetVariance = onsetVariance + ((h - onsetMean) * (h - onsetMean) - onsetVariance) * 0.02f;

    if (refractory > 0)
        --refractory;

    // The threshold lies 3.5 deviations above the mean at sensitivity 0 and 1 at 100. The variance
    // floor keeps it above the mean in a steady signal.
    const float spread = std::sqrt (std::max (onsetVariance, 0.000000001f)) * (3.5f - sensitivity * 0.025f);

    if (h > onsetMean + spread && refractory == 0 && power > gate)
    {
        ++onsets;
        // Blocks a second count for about 80 ms. This affects the onset counter alone; the tempo
        // comes from the onset ring.
        refractory = (int) (framesPerSecond * 0.08f);
    }
}

void TempoTracker::beginAnalysis (float lowBpm, float highBpm) noexcept
{
    if (ordered.empty())
        return;

    for (int k = 0; k < onsetRingSize; ++k)
        ordered[(size_t) k] = onsetRing[(size_t) ((onsetPos + k) & (onsetRingSize - 1))];

    int w = (int) (framesPerSecond * 0.8f);

    if (w < 5)
        w = 4;

    double t = 0.0;
    energy = 0.0;

    // Subtracts the mean of the last 0.8 s and clips at zero, leaving the peaks that stand out
    // locally. Until w frames have passed, the mean covers the k + 1 frames so far.
    for (int k = 0; k < onsetRingSize; ++k)
    {
        t += ordered[(size_t) k];

        if (k >= w)
            t -= ordered[(size_t) (k - w)];

        const int span = std::min (w, k + 1);
        const auto d = (float) std::max (0.0, (double) ordered[(size_t) k] - t / span);
        detrended[(size_t) k] = d;
        energy += (double) d * d;
    }

    const float beatFrames = framesPerSecond * 60.0f;
    // A lag is the number of frames per beat: at 187.5 frames per second, 200 BPM gives 56 and 60
    // BPM gives 188.
    lagMin = std::max (8, (int) std::floor (beatFrames / std::max (lowBpm + 1.0f, highBpm)));
    lagMax = std::min (200, (int) std::ceil (beatFrames / lowBpm));
    // The lags reach four times lagMax because decide also reads the double and quadruple of a
    // lag. The limit of 800 stays inside the maxLags entries.
    lagMax2 = std::min (800, 4 * lagMax);
    currentLag = lagMin;
    // A flat ring stops here, which also keeps analysisStep from dividing by a zero norm.
    analysing = energy > 0.000000001;

    if (! analysing)
        confidence = 0.0f;
}

void TempoTracker::analysisStep() noexcept
{
    const float* d = detrended.data();
    const double norm = energy / onsetRingSize;

    for (int step = 0; step < lagsPerStep && currentLag <= lagMax2; ++step, ++currentLag)
    {
        const int lag = currentLag;
        const int terms = onsetRingSize - lag;
        double sum = 0.0;

        for (int k = 0; k < terms; ++k)
            sum += (double) d[k] * d[k + lag];

        // Dividing by the number of terms keeps long lags, which have fewer products, comparable
        // with short ones.
        autocorrelation[(size_t) lag] = (float) (sum / terms / norm);
    }

    if (currentLag > lagMax2)
    {
        analysing = false;
        decide();
    }
}

void TempoTracker::decide() noexcept
{
    std::fill (scores.begin(), scores.begin() + std::min (maxLags, lagMax + 2), 0.0f);

    int best = -1;
    float bestWeighted = 0.0f;
    double sum = 0.0;
    int scored = 0;

    for (int i = lagMin; i <= lagMax; ++i)
    {
        float s = autocorrelation[(size_t) i];

        if (2 * i <= lagMax2)
            s += 0.25f * autocorrelation[(size_t) (2 * i)];

        if (4 * i <= lagMax2)
            s += 0.1f * autocorrelation[(size_t) (4 * i)];

        scores[(size_t) i] = s;
        const float b = framesPerSecond * 60.0f / (float) i;
        // A bell curve over octaves around 120 BPM: 60 and 240 BPM keep about 0.82 of their score.
        // It affects the choice of lag, not the stored scores.
        const float f = std::log2 (b / 120.0f) / 1.6f;
        const float weighted = s * std::exp (-0.5f * f * f);
        sum += s;
        ++scored;

        if (best < 0 || weighted > bestWeighted)
        {
            best = i;
            bestWeighted = weighted;
        }
    }

    if (best < 0)
        return;

    float lag = (float) best;

    // Fits a parabola through the peak and its neighbours, since whole lags are coarse: 93 and 94
    // frames are 121.0 and 119.7 BPM. Scores 0.6, 1.0 and 0.8 move the peak by +0.17. At either
    // end of the range a neighbour is missing, so the whole lag stands.
    if (lagMin < best && best < lagMax)
    {
        const float y0 = scores[(size_t) (best - 1)], y1 = scores[(size_t) best], y2 = scores[(size_t) (best + 1)];
        const float m = y0 - 2.0f * y1 + y2;

        if (std::abs (m) > 0.000000001f)
            lag = (float) best + std::clamp (0.5f * (y0 - y2) / m, -1.0f, 1.0f);
    }

    float e = framesPerSecond * 60.0f / lag;

    while (e < 75.0f)
        e *= 2.0f;

    while (e >= 170.0f)
        e *= 0.5f;

    const float meanScore = (float) (sum / scored);
    // Confidence measures how far the best score rises above the mean: 1.5 times gives 0, 3 times
    // gives 0.5 and 4.5 times gives 1.
    takeEstimate (e, (scores[(size_t) best] / (meanScore + 0.000000001f) - 1.5f) / 3.0f);
}

void TempoTracker::takeEstimate (float e, float c) noexcept
{
    if (c < 0.0f)
    {
        confidence = 0.0f;
    }
    else
    {
        confidence = std::min (c, 1.0f);

        if (confidence >= 0.2f)
        {
            if (locked)
            {
                // A close estimate pulls the lock a quarter of the way, so 120 and 122 give 120.5,
                // and discards the outliers gathered so far. A jump therefore needs five outliers
                // with no confident close estimate between them.
                if (std::abs (e - lockTempo) / lockTempo <= 0.03f)
                {
                    lockTempo = lockTempo + (e - lockTempo) * 0.25f;
                    relockCount = 0;
                }
                else
                {
                    append (relock, relockCount, e);

                    if (relockCount >= 5)
                    {
                        const float m = median (relock, relockCount);

                        if (countNear (relock, relockCount, m, 0.025f) >= 5)
                        {
                            lockTempo = m;
                            relockCount = 0;
                        }
                    }
                }
            }
            else
            {
                append (candidates, candidateCount, e);

                if (candidateCount >= 5)
                {
                    const int held = std::min (candidateCount, maxCandidates);
                    const float h = median (candidates, held);
                    float near = 0.0f;
                    const int k = countNear (candidates, held, h, 0.02f, &near);

                    // Five estimates within 2 % of the median lock, or four once the history holds
                    // all eight. The lock starts at the mean of those that agree, so strays do not
                    // shift it.
                    if (k >= 5 || (held == maxCandidates && k >= 4))
                    {
                        locked = true;
                        lockTempo = near / (float) k;
                        relockCount = 0;
                    }
                }
            }
        }
    }

    lockedResult = locked;
    // Without a lock the latest estimate is shown even at zero confidence; with one, weak
    // estimates leave the tempo alone.
    tempo = locked ? lockTempo : e;
}

} // namespace ondrel
