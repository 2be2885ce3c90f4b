/*
 * Follows the pitch of a mono stream and rebuilds it as up to four shifted voices. Samples enter a
 * full-rate ring and a low-passed, decimated one; at each hop a frame is analysed and given its
 * voice shifts; then pitch marks are extended, and grains cut around them are overlap-added into
 * the voices' rings. Frames, marks and output share one time axis, the running sample counter. A
 * change of rate needs prepare first, because setRange derives its sizes from the stored rate and
 * ends in a reset.
 */
#include "effects/framework/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // Ring slots are found with index & (size - 1), so this size and the two below must stay
    // powers of two.
    constexpr int numFrames = 1024;
    constexpr int numMarks = 4096;
    constexpr int decimatedLength = 4096;
    constexpr int maxChunk = 1024;      // longer calls are cut so the rings never overrun
    // Bounds the grain loop of renderVoice, so the work of one call stays finite however close
    // together the grains fall.
    constexpr int maxGrainsPerCall = 2000;
    // Indexed by range. prepare sizes the scratch buffers from entry 0, so that entry must remain
    // the lowest.
    constexpr float lowestFrequencies[5] = { 65.0f, 90.0f, 140.0f, 200.0f, 280.0f };

    // Doubles from 1 until both arguments are covered, so the result can serve as a mask size:
    // (1024, 10476) gives 16384.
    int powerOfTwoAtLeast (int a, int b) noexcept
    {
        int size = 1;
        while (size < a || size < b)
            size *= 2;
        return size;
    }

    bool near (double value, double target, double tolerance) noexcept
    {
        return std::abs (value - target) < tolerance;
    }

    // Sum of (a[j] - b[j])^2 over n samples; four running sums keep the adds independent.
    double squaredDifference (const float* a, const float* b, int n) noexcept
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = 0;
        for (; j + 3 < n; j += 4)
        {
            const double e0 = (double) a[j] - b[j];
            const double e1 = (double) a[j + 1] - b[j + 1];
            const double e2 = (double) a[j + 2] - b[j + 2];
            const double e3 = (double) a[j + 3] - b[j + 3];
            s0 += e0 * e0;
            s1 += e1 * e1;
            s2 += e2 * e2;
            s3 += e3 * e3;
        }
        // Takes the up to three samples left when n is not a multiple of four.
        for (; j < n; ++j)
        {
            const double e = (double) a[j] - b[j];
            s0 += e * e;
        }
        return (s0 + s1) + (s2 + s3);
    }

    // Fractional offset of the minimum of a parabola through (−1, a), (0, b), (1, c).
    double parabolicOffset (double a, double b, double c, double minimumDenominator) noexcept
    {
        // Curvature of the parabola. A flat or downward one has no usable minimum, so the offset
        // is then 0. For a = 3, b = 1, c = 2 it is 3 and the offset is 1 / 6, towards the lower
        // neighbour c.
        const double den = a - 2.0 * b + c;
        if (den <= minimumDenominator)
            return 0.0;
        return std::clamp ((a - c) / (2.0 * den), -0.5, 0.5);
    }
}

// Second-order section in transposed direct form II: z1 and z2 carry the state, so samples must
// arrive in order and without gaps.
double PitchTracker::DoubleBiquad::process (double x) noexcept
{
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

//==============================================================================
PitchTracker::PitchTracker()
{
    prepare (48000.0);
}

void PitchTracker::prepare (double rate)
{
    sampleRate = rate;
    // Rounds to the nearest whole factor, at least 1. 48000 Hz gives 4 and exactly 12000 Hz; 44100
    // Hz also gives 4, hence 11025 Hz, which is why analysisRate is derived from the factor.
    decimation = std::max (1, (int) std::lround (rate / 12000.0));
    analysisRate = rate / decimation;
    hop = std::max (64, (int) std::lround (rate * 0.0027));

    // Ring sizes come from a 55 Hz period, longer than that of any range, so they hold for every
    // setRange. At 48 kHz it is 873 samples and both rings become 16384 long.
    const int perLowest = (int) std::ceil (rate / 55.0);
    ringLength = powerOfTwoAtLeast (1024, 12 * perLowest);
    voiceRingLen = powerOfTwoAtLeast (1024, 10 * perLowest);

    ring.assign ((size_t) ringLength, 0.0f);
    decimated.assign ((size_t) decimatedLength, 0.0f);
    frames.assign ((size_t) numFrames, PitchFrame {});
    marks.assign ((size_t) numMarks, PitchMark {});

    for (auto& v : voices)
    {
        v.output.assign ((size_t) voiceRingLen, 0.0f);
        v.windowSum.assign ((size_t) voiceRingLen, 0.0f);
    }

    // Falling half of a raised cosine, 1 at entry 0 and 0 at entry 1024. Grains look it up by
    // distance from their centre, so one half serves both sides.
    grainWindow.resize (1025);
    for (int k = 0; k <= 1024; ++k)
        grainWindow[(size_t) k] = (float) ((std::cos (juce::MathConstants<double>::pi * k / 1024.0) + 1.0) * 0.5);

    // The detector's scratch is sized for the widest range, so setRange never allocates.
    const int widestLongest = (int) std::ceil (rate / lowestFrequencies[0]);
    const int widestLags = (int) std::ceil ((double) widestLongest / decimation) + 2;
    windowCopy.assign ((size_t) (2 * widestLags), 0.0f);
    // One entry more than the lag count, because the detector indexes lags 0 to L inclusive.
    diff.assign ((size_t) (widestLags + 1), 0.0f);
    cmnd.assign ((size_t) (widestLags + 1), 1.0f);
    // A mark search needs about 1.5 periods: half a period of template on each side plus a quarter
    // of travel each way. Two periods leave room to spare.
    markRegion.assign ((size_t) (2 * widestLongest + 16), 0.0f);

    // These two counters are cleared only here; reset leaves them running.
    lowWindowSums = 0;
    underruns = 0;

    // Must come last, since the reset inside it fills the buffers sized above. It also means that
    // prepare discards an earlier choice of range.
    setRange (1);
}

int PitchTracker::latencyFor (double rate, int rangeIndex) noexcept
{
    // At 48 kHz, range 1 has a longest period of ceil (533.3) = 534 samples, so the delay is ceil
    // (1495.2) + 32 = 1528.
    const int perLowest = (int) std::ceil (rate / lowestFrequencies[std::clamp (rangeIndex, 0, 4)]);
    return (int) std::ceil (perLowest * 2.8) + 32;
}

void PitchTracker::setRange (int index) noexcept
{
    range = std::clamp (index, 0, 4);
    const double lowest = lowestFrequencies[range];
    const int perLowest = (int) std::ceil (sampleRate / lowest);

    longest = perLowest;
    // The upper pitch limit is 1000 Hz in every range, with a floor of 8 samples for low rates.
    shortest = std::max (8, (int) std::floor (sampleRate / 1000.0));
    // Unvoiced input has no period of its own, so its marks are spaced 6 ms apart.
    defaultPer = (int) std::lround (sampleRate * 0.006);
    latency = latencyFor (sampleRate, range);
    // The detector accepts candidates up to lag L - 2, because it compares both neighbours. The
    // two extra lags keep the longest period within that reach: 534 samples give 134 + 2 = 136.
    lags = (int) std::ceil ((double) longest / decimation) + 2;
    // The analysis window is 2 * lags decimated samples long, so its centre lies this many input
    // samples before its end.
    centreOffset = lags * decimation;

    reset();
}

// Designs a fourth-order Butterworth low-pass as two cascaded sections, one per Q value, and
// clears their state. The cutoff stays below half the analysis rate: 4800 Hz at 48 kHz, where
// decimated content folds above 6000 Hz.
void PitchTracker::designAntiAlias() noexcept
{
    const double cutoff = std::min (sampleRate * 0.45, analysisRate * 0.4);
    const double qs[2] = { 0.5412, 1.3066 };
    const double w = 2.0 * juce::MathConstants<double>::pi * cutoff / sampleRate;
    const double c = std::cos (w);

    for (int i = 0; i < 2; ++i)
    {
        const double alpha = std::sin (w) / (2.0 * qs[i]);
        const double a0 = 1.0 + alpha;
        auto& f = antiAlias[i];
        f.b0 = f.b2 = (1.0 - c) * 0.5 / a0;
        f.b1 = (1.0 - c) / a0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        f.z1 = f.z2 = 0.0;
    }
}

void PitchTracker::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    // Time restarts at 0, so frame numbers will repeat. Old frames have to be emptied below, or
    // frame() could take one for a new frame with the same number.
    counter = 0;
    std::fill (decimated.begin(), decimated.end(), 0.0f);
    decimatedWrite = 0;
    decimatedValid = 0;
    designAntiAlias();

    for (auto& f : frames)
        f = PitchFrame {};

    prevVoiced = false;
    prevPeriod = prevNote = 0.0f;
    holdFrames = unvoicedRun = octaveHoldRun = octaveGuardRun = 0;
    hasReference = false;
    referenceNote = 0.0f;
    // The history values may stay, because only the first medianCount entries are read.
    medianCount = medianNext = 0;

    // A seed mark at position 0: placeMarks steps forward from the last mark and so needs at least
    // one.
    marks[0] = { 0, (float) defaultPer, false };
    marksPlaced = 1;

    // An inactive voice clears its rings and takes a new time anchor at its next renderVoice call.
    for (auto& v : voices)
        v.active = false;
}

//==============================================================================
const PitchFrame* PitchTracker::frame (std::int64_t number) const noexcept
{
    // A slot is shared by all numbers that are equal modulo 1024. The stored number tells whether
    // the wanted frame is still there or has been overwritten.
    if (number < 0)
        return nullptr;
    const auto& f = frames[(size_t) (number & (numFrames - 1))];
    return f.number == number ? &f : nullptr;
}

const PitchMark* PitchTracker::mark (std::int64_t index) const noexcept
{
    // Rejects marks not placed yet and those whose slot a later mark has taken.
    if (index < 0 || index >= marksPlaced || index < marksPlaced - numMarks)
        return nullptr;
    return &marks[(size_t) (index & (numMarks - 1))];
}

// Finds the frame whose window centre is nearest to the position, by rounding position +
// centreOffset to a whole hop. With offset 544 and hop 130, position 1000 gives 1609 / 130 = 12;
// frame 12 ends at 1560 and is centred on 1016. Returns null when that frame is not held.
PitchFrame* PitchTracker::frameCovering (std::int64_t position) noexcept
{
    const auto number = (position + centreOffset + hop / 2) / hop;
    return const_cast<PitchFrame*> (frame (number));
}

// Reads the input by absolute position. Positions before the start, not yet received or already
// overwritten read as 0, so callers may reach past the edges.
float PitchTracker::inputAt (std::int64_t position) const noexcept
{
    if (position < 0 || position >= counter || position < counter - ringLength)
        return 0.0f;
    return ring[(size_t) (position & (ringLength - 1))];
}

//==============================================================================
void PitchTracker::analyseForVoiceChanger (const float* mono, int n, float* out, const PitchVoiceParams& params,
                                           float shiftSemitones, float flatten) noexcept
{
    float* outs[1] = { out };
    analyse (mono, n, outs, 1, params, Variant::voiceChanger, nullptr, shiftSemitones, flatten);
}

void PitchTracker::analyseForPitchCorrector (const float* mono, int n, float* out, const PitchVoiceParams& params,
                                             PitchFrameHandler& owner) noexcept
{
    float* outs[1] = { out };
    analyse (mono, n, outs, 1, params, Variant::pitchCorrector, &owner, 0.0f, 0.0f);
}

void PitchTracker::analyseForHarmonizer (const float* mono, int n, float* const* outs, int numVoices,
                                         const PitchVoiceParams& params, PitchFrameHandler& owner) noexcept
{
    analyse (mono, n, outs, std::clamp (numVoices, 0, 4), params, Variant::harmonizer, &owner, 0.0f, 0.0f);
}

void PitchTracker::analyse (const float* mono, int n, float* const* outs, int numVoices, const PitchVoiceParams& params,
                            Variant variant, PitchFrameHandler* owner, float shift, float flatten) noexcept
{
    // Stored in a member because analyseFrame reads the gate from there, not from its parameter.
    levelGateDb = params.levelGateDb;

    for (int done = 0; done < n;)
    {
        // Frames, marks and voices are completed for one chunk before the next is read. A chunk's
        // input is consumed before its output is written, so an output may be the same buffer as
        // mono.
        const int chunk = std::min (maxChunk, n - done);
        const auto blockStart = counter;

        for (int i = 0; i < chunk; ++i)
        {
            const float x = mono[done + i];
            ring[(size_t) (counter & (ringLength - 1))] = x;

            float kept = x;
            bool keep = true;
            if (decimation > 1)
            {
                // The filter has to run on every sample, including those dropped on the next line,
                // or its state would break.
                kept = (float) antiAlias[1].process (antiAlias[0].process (x));
                keep = counter % decimation == 0;
            }
            if (keep)
            {
                decimated[(size_t) decimatedWrite] = kept;
                decimatedWrite = (decimatedWrite + 1) & (decimatedLength - 1);
                decimatedValid = std::min (decimatedLength, decimatedValid + 1);
            }

            ++counter;

            // Tested after the increment, so a frame ends on the newest sample and the first one
            // after a reset is number 1, not 0.
            if (counter % hop == 0)
            {
                analyseFrame (params);
                // The slot analyseFrame has just filled. Shifts must be set here, before marks and
                // voices read the frame.
                auto& f = frames[(size_t) ((counter / hop) & (numFrames - 1))];

                // Blends a fixed shift with one that moves the detected note to 48 + shift. For
                // note 57 and shift 0, flatten 1 gives -9 semitones, 0.5 gives -4.5 and 0 gives
                // none.
                if (variant == Variant::voiceChanger)
                    f.voiceShift[0] = f.voiced ? flatten * (shift + 48.0f - f.note) + (1.0f - flatten) * shift : 0.0f;
                else if (owner != nullptr)
                    owner->handlePitchFrame (f);
            }
        }

        // Runs once the chunk's frames are complete, because the step to a new mark comes from the
        // frame around the last one.
        placeMarks();

        // Visits all four voices so that those beyond numVoices are switched off and start afresh
        // when requested again, instead of resuming with stale ring contents.
        for (int v = 0; v < 4; ++v)
        {
            if (v < numVoices)
                renderVoice (v, blockStart, outs[v] + done, chunk, params);
            else
                voices[v].active = false;
        }

        done += chunk;
    }
}

//==============================================================================
void PitchTracker::analyseFrame (const PitchVoiceParams&) noexcept
{
    const auto number = counter / hop;
    auto& f = frames[(size_t) (number & (numFrames - 1))];
    f = PitchFrame {};
    f.number = number;

    const int windowLength = 2 * lags;
    // Until the window has filled once after a reset, frames count as unvoiced: at 48 kHz in range
    // 1 that takes 272 decimated samples, about 1088 input samples.
    if (decimatedValid < windowLength)
    {
        finishUnvoiced (f);
        return;
    }

    double sumSquares = 0.0;
    // May be negative; the mask wraps it. With a write index of 10 and a window of 272, -262
    // becomes slot 3834.
    const int start = decimatedWrite - windowLength;
    for (int j = 0; j < windowLength; ++j)
    {
        const float x = decimated[(size_t) ((start + j) & (decimatedLength - 1))];
        windowCopy[(size_t) j] = x;
        sumSquares += (double) x * x;
    }

    const double rms = std::sqrt (sumSquares / windowLength);
    f.rms = (float) rms;
    // The small constant keeps the logarithm finite for digital silence, which reads as -180 dB.
    // Gated frames go straight to unvoiced, without the short hold that a failed detection gets.
    if (20.0 * std::log10 (rms + 1e-9) < levelGateDb)
    {
        finishUnvoiced (f);
        return;
    }

    float period = 0.0f, confidence = 0.0f;
    if (detectPeriod (f, period, confidence))
        finishVoiced (f, period, confidence);
    else
        finishWithoutPitch (f);
}

// Searches the copied window for its period using the YIN difference function. Local minima are
// scored by depth and by distance from a slowly moving reference note, and the winner is refined
// at full rate. Returns false, leaving both outputs unfit for use, when no lag matches well or the
// period is out of range.
bool PitchTracker::detectPeriod (PitchFrame&, float& periodOut, float& confidenceOut) noexcept
{
    const int L = lags;
    const int W = L;
    const float* x = windowCopy.data();

    // Cumulative mean normalised difference.
    cmnd[0] = 1.0f;
    double running = 0.0;
    for (int t = 1; t <= L; ++t)
    {
        const double d = squaredDifference (x, x + t, W);
        diff[(size_t) t] = (float) d;
        running += d;
        // Divides each difference by the mean of all differences up to that lag, so short lags
        // gain no advantage. Differences 4, 4, 4, 1 give 1 * 4 / 13 = 0.31 at lag 4. Silence
        // yields 1, meaning no match.
        cmnd[(size_t) t] = running <= 1e-12 ? 1.0f : (float) (d * t / running);
    }

    const int m = std::max (2, (int) (analysisRate / 1000.0));
    if (m > L - 1)
        return false;

    // The deepest point over all lags; on a tie the shorter lag stays.
    int minLag = m;
    for (int t = m + 1; t <= L - 1; ++t)
        if (cmnd[(size_t) t] < cmnd[(size_t) minLag])
            minLag = t;

    const float h = cmnd[(size_t) minLag];
    // Even the best lag matches poorly, so the frame has no usable pitch.
    if (h >= 0.25f)
    {
        octaveGuardRun = 0;
        return false;
    }

    int winner = -1, remembered = -1;
    double bestScore = 1.0e30;
    // Candidates may lie up to 0.25 above the deepest point but not above 0.4: a minimum of 0.05
    // admits 0.30, one of 0.20 admits 0.40.
    const float ceiling = std::min (h + 0.25f, 0.4f);

    for (int j = m; j <= L - 2; ++j)
    {
        const float nj = cmnd[(size_t) j];
        if (nj > ceiling || nj > cmnd[(size_t) (j - 1)] || nj > cmnd[(size_t) (j + 1)])
            continue;

        // Depth and pitch distance share one scale: an excess of 0.05 costs as much as one
        // semitone. Since the excess is at most 0.25, depth costs at most 5, while a lag an octave
        // from the reference pays 12.
        double score = 20.0 * (nj - h);
        if (hasReference)
        {
            const double note = 69.0 + 12.0 * std::log2 (analysisRate / j / 440.0);
            score += std::abs (note - referenceNote);
            // Extra cost for a lag that does not continue the previous voiced frame within 4
            // semitones.
            if (! (prevVoiced && std::abs (note - prevNote) <= 4.0))
                score += 4.0;
        }
        else
        {
            // Without a reference the shorter of two equal minima wins, and the 100 shuts out lags
            // clearly above the deepest point whenever a better one exists.
            score += 0.001 * j;
            if (nj > h + 0.02f)
                score += 100.0;
        }

        if (score < bestScore)
        {
            bestScore = score;
            winner = j;
        }
        // The shortest lag that is practically as deep as the minimum, kept for the octave guard.
        if (remembered < 0 && nj <= h + 0.02f)
            remembered = j;
    }

    // No local minimum may qualify, for instance when the deepest point is at lag L - 1, which the
    // scan leaves out.
    if (winner < 0)
        winner = minLag;

    // Octave guard: a reference that keeps pulling away from the clear minimum is dropped.
    if (hasReference && remembered >= 0 && std::abs (remembered - winner) > 3)
    {
        // Counts consecutive frames in which the two lags disagree. On the 61st the reference is
        // dropped and the clear minimum wins.
        if (++octaveGuardRun > 60)
        {
            hasReference = false;
            winner = remembered;
        }
    }
    else
    {
        octaveGuardRun = 0;
    }

    // Optional test of the doubled lag, two lags either way; the last condition keeps the reads
    // inside the table. A winner at lag 50 with value 0.10 gives way only to a lag from 98 to 102
    // with a value below 0.04.
    if (preferLowerOctave && cmnd[(size_t) winner] > 0.06f && 2 * winner + 2 < L)
    {
        int lowest = 2 * winner - 2;
        for (int j = 2 * winner - 1; j <= 2 * winner + 2; ++j)
            if (cmnd[(size_t) j] < cmnd[(size_t) lowest])
                lowest = j;
        if (cmnd[(size_t) lowest] < 0.4f * cmnd[(size_t) winner])
            winner = lowest;
    }

    confidenceOut = 1.0f - cmnd[(size_t) winner];

    double t = winner;
    if (winner > 1 && winner < L)
        t += parabolicOffset (cmnd[(size_t) (winner - 1)], cmnd[(size_t) winner], cmnd[(size_t) (winner + 1)], 1e-9);

    float period = (float) (t * decimation);
    if (decimation > 1)
        period = refineAtFullRate (period);

    if (period < (float) shortest || period > (float) longest)
        return false;

    periodOut = period;
    return true;
}

// Compares input with itself at every full-rate lag within one decimation step of the coarse
// period, since a decimated lag resolves only that finely. For period 200 and decimation 4 it
// tries lags 196 to 204.
float PitchTracker::refineAtFullRate (float period) const noexcept
{
    const int rounded = (int) std::lround (period);
    const int lo = std::max (shortest, rounded - decimation);
    // At most 64 lags, the size of the scores array.
    const int hi = std::min (rounded + decimation, lo + 63);
    if (hi < lo)
        return period;

    const std::int64_t start = counter - (std::int64_t) 2 * lags * decimation;
    // One and a half periods are enough for the comparison, bounded by half the analysis window.
    std::int64_t length = std::min ((std::int64_t) decimation * lags, (std::int64_t) std::lround (1.5 * period));
    length = std::min (length, counter - start - hi);  // never read past the newest sample
    if (length < 2)
        return period;

    double scores[64];
    int best = lo;
    const auto mask = (std::int64_t) ringLength - 1;
    // Direct ring reads are valid only if the start exists and has not been overwritten; the
    // length limit covers the other end. Otherwise the checked loop below does all the work.
    const bool inRing = start >= 0 && start >= counter - ringLength;
    for (int lag = lo; lag <= hi; ++lag)
    {
        double num0 = 0.0, num1 = 0.0, den0 = 0.0, den1 = 0.0;
        std::int64_t k = start;
        if (inRing)
        {
            // Uses every second sample, two pairs per pass; the next loop continues from k with
            // the same spacing.
            for (; k + 2 < start + length; k += 4)
            {
                const double a0 = ring[(size_t) (k & mask)], b0 = ring[(size_t) ((k + lag) & mask)];
                const double a1 = ring[(size_t) ((k + 2) & mask)], b1 = ring[(size_t) ((k + 2 + lag) & mask)];
                num0 += (a0 - b0) * (a0 - b0);
                num1 += (a1 - b1) * (a1 - b1);
                den0 += a0 * a0 + b0 * b0;
                den1 += a1 * a1 + b1 * b1;
            }
        }
        for (; k < start + length; k += 2)
        {
            const double a = inputAt (k);
            const double b = inputAt (k + lag);
            num0 += (a - b) * (a - b);
            den0 += a * a + b * b;
        }
        const double num = num0 + num1, den = den0 + den1;
        // Dividing by the energy makes lags comparable: 0 is a perfect repeat, 2 an exact
        // inversion. The tiny constant avoids 0 / 0 in silence.
        scores[lag - lo] = num / (1e-12 + den);
        if (scores[lag - lo] < scores[best - lo])
            best = lag;
    }

    double refined = best;
    if (best > lo && best < hi)
        refined += parabolicOffset (scores[best - lo - 1], scores[best - lo], scores[best - lo + 1], 1e-12);

    return std::abs (refined - period) <= decimation + 1 ? (float) refined : period;
}

void PitchTracker::finishVoiced (PitchFrame& f, float period, float confidence) noexcept
{
    bool octaveHeld = false;
    if (prevVoiced && prevPeriod > 0.0f)
    {
        const double r = period / prevPeriod;
        // Ratios near 2, 1/2, 3 and 1/3 are typical detector slips. From 200 samples, 400 is
        // treated as a slip, while 300 (ratio 1.5) passes.
        const bool octaveJump = near (r, 2.0, 0.16) || near (r, 0.5, 0.04) || near (r, 3.0, 0.25) || near (r, 1.0 / 3.0, 0.03);
        if (octaveJump && octaveHoldRun < 24)
        {
            period = prevPeriod;
            ++octaveHoldRun;
            octaveHeld = true;
        }
        else
        {
            octaveHoldRun = 0;
        }
    }
    else
    {
        octaveHoldRun = 0;
    }

    // Median of the last five log periods.
    medianHistory[medianNext] = (float) std::log2 (period);
    // The entry above was stored before any median replacement, so a lasting change of pitch can
    // win the median after a few frames.
    medianNext = (medianNext + 1) % 5;
    medianCount = std::min (5, medianCount + 1);

    float sorted[5];
    for (int i = 0; i < medianCount; ++i)
    {
        // Insertion sort of at most five entries.
        int j = i;
        for (; j > 0 && sorted[j - 1] > medianHistory[i]; --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = medianHistory[i];
    }
    // An even count averages the two middle logarithms, which is the geometric mean of the
    // periods.
    const float median = (medianCount % 2 == 1) ? sorted[medianCount / 2]
                                                : 0.5f * (sorted[medianCount / 2 - 1] + sorted[medianCount / 2]);
    const float medianPeriod = std::exp2 (median);

    bool medianReplaced = false;
    // An eighth of an octave is 1.5 semitones. After four periods of 200, a single 300 is replaced
    // by 200.
    if (std::abs (std::log2 (period / medianPeriod)) > 0.125f)
    {
        period = medianPeriod;
        medianReplaced = true;
    }

    f.voiced = true;
    f.period = period;
    f.confidence = confidence;
    f.note = (float) (69.0 + 12.0 * std::log2 (sampleRate / period / 440.0));

    prevVoiced = true;
    prevPeriod = period;
    prevNote = f.note;
    holdFrames = 0;
    unvoicedRun = 0;

    // The reference learns only from confident, unaltered frames. It moves 0.4 % of the way per
    // frame, so half of a steady difference takes about 173 frames, and vibrato hardly shifts it.
    if (confidence > 0.85f && ! octaveHeld && ! medianReplaced)
    {
        if (! hasReference)
        {
            referenceNote = f.note;
            hasReference = true;
        }
        else
        {
            referenceNote += 0.004f * (f.note - referenceNote);
        }
    }
}

void PitchTracker::finishWithoutPitch (PitchFrame& f) noexcept
{
    // Bridges up to six failed detections with the last period and note, so a brief dropout does
    // not break a voiced stretch. prevVoiced stays true meanwhile, and the next detected pitch
    // restarts the count.
    if (prevVoiced && holdFrames < 6)
    {
        f.voiced = true;
        f.period = prevPeriod;
        f.note = prevNote;
        f.confidence = 0.3f;
        ++holdFrames;
        return;
    }

    finishUnvoiced (f);
}

void PitchTracker::finishUnvoiced (PitchFrame& f) noexcept
{
    f.voiced = false;
    prevVoiced = false;
    octaveGuardRun = 0;

    // Short gaps keep the median history; from the fourth unvoiced frame on, a new note starts
    // without the old one's periods. The reference note survives.
    if (++unvoicedRun >= 4)
        medianCount = medianNext = 0;
}

//==============================================================================
void PitchTracker::placeMarks() noexcept
{
    const auto currentFrame = counter / hop;

    for (int placed = 0; placed < numMarks; ++placed)
    {
        const auto& last = marks[(size_t) ((marksPlaced - 1) & (numMarks - 1))];
        const auto p = last.position;

        // The frame centred on the last mark; while that one is not analysed yet, the newest.
        const auto number = std::min ((p + centreOffset + hop / 2) / hop, currentFrame);
        // A missing frame is handled as unvoiced and gives the default step.
        const PitchFrame* f = number >= currentFrame - 1022 ? frame (number) : nullptr;
        const bool voiced = f != nullptr && f->voiced;
        const double step = voiced ? (double) f->period : (double) defaultPer;
        const auto roundedStep = (std::int64_t) std::lround (step);

        // The search below reads up to a quarter period of travel plus half a period of template
        // beyond the predicted place. With the last mark at 1000 and a step of 200, the next one
        // waits until the counter reaches 1354.
        if ((double) counter < (double) (p + roundedStep) + 0.75 * step + 4.0)
            break;

        auto position = p + roundedStep;

        if (voiced)
        {
            // The template is about one period around the last mark, thinned to at most 64 points.
            // A step of 200 gives a stride of 4 and 50 points.
            const int half = std::max (4, (int) (step / 2.0));
            const int stride = std::max (1, 2 * half / 48);
            float templ[64];
            int count = 0;
            for (; count < 64 && count * stride < 2 * half; ++count)
                templ[count] = inputAt (p - half + count * stride);

            // The new mark may move a quarter period either way from its predicted place.
            const int r = std::max (2, (int) (step / 4.0));

            // Copy the input that the candidates read once, so the search reads plain memory.
            const auto regionStart = p + roundedStep - r - half;
            const int regionLength = std::min ((int) markRegion.size(), 2 * r + 2 * half + 1);
            for (int i = 0; i < regionLength; ++i)
                markRegion[(size_t) i] = inputAt (regionStart + i);

            double bestScore = -1.0e30;
            for (int o = -r; o <= r; ++o)
            {
                const auto centre = p + roundedStep + o;
                const int first = o + r;  // index of centre - half in the region
                double dot0 = 0.0, dot1 = 0.0, energy0 = 0.0, energy1 = 0.0;
                int i = 0;
                for (; i + 1 < count; i += 2)
                {
                    const int at = first + i * stride;
                    const double s0 = at < regionLength ? markRegion[(size_t) at] : 0.0;
                    const double s1 = at + stride < regionLength ? markRegion[(size_t) (at + stride)] : 0.0;
                    dot0 += templ[i] * s0;
                    dot1 += templ[i + 1] * s1;
                    energy0 += s0 * s0;
                    energy1 += s1 * s1;
                }
                if (i < count)
                {
                    const int at = first + i * stride;
                    const double s0 = at < regionLength ? markRegion[(size_t) at] : 0.0;
                    dot0 += templ[i] * s0;
                    energy0 += s0 * s0;
                }
                const double dot = dot0 + dot1, energy = energy0 + energy1;
                const double ratio = (double) o / r;
                // Normalised correlation; the template's own energy is left out because it is the
                // same for all candidates. The last factor takes up to 10 % off at the edges,
                // favouring the predicted spacing between similar matches.
                const double score = dot / std::sqrt (1e-9 + energy) * (1.0 - 0.1 * ratio * ratio);
                if (score > bestScore)
                {
                    bestScore = score;
                    position = centre;
                }
            }
        }

        // Stores the distance actually travelled, not the frame's period; renderVoice uses it as
        // the input period.
        marks[(size_t) (marksPlaced & (numMarks - 1))] = { position, (float) (position - p), voiced };
        ++marksPlaced;
    }
}

// Rebuilds one voice on a time line that runs latency samples behind the input. Grains are taken
// from the mark nearest the synthesis time and laid down at the shifted spacing; then the finished
// stretch is divided by its summed windows and cleared from the ring. Must run after placeMarks
// for the same chunk.
void PitchTracker::renderVoice (int v, std::int64_t blockStart, float* out, int n, const PitchVoiceParams& params) noexcept
{
    auto& voice = voices[v];
    const auto endPosition = counter - latency;
    const int ringMask = voiceRingLen - 1;

    std::fill (out, out + n, 0.0f);

    // Anchors a new voice at the first output position of this block, with empty rings and no
    // glide from an earlier shift.
    if (! voice.active)
    {
        std::fill (voice.output.begin(), voice.output.end(), 0.0f);
        std::fill (voice.windowSum.begin(), voice.windowSum.end(), 0.0f);
        voice.synthesisTime = (double) (blockStart - latency);
        voice.readPosition = blockStart - latency;
        voice.lastMark = marksPlaced - 1;
        voice.shift = 0.0f;
        voice.lastVoiced = false;
        voice.active = true;
    }

    const auto oldest = std::max ((std::int64_t) 0, marksPlaced - 4094);
    const auto newest = marksPlaced - 1;
    const int maxHalf = (int) std::floor (1.35 * longest);
    const double formantRatio = std::exp2 (params.formantSemitones / 12.0);
    const bool resample = params.formantSemitones != 0.0f;
    const double glideSamples = std::max (1.0, params.glideMs * sampleRate / 1000.0);
    const auto newestInput = counter - 2;

    for (int grain = 0; grain < maxGrainsPerCall; ++grain)
    {
        const double st = voice.synthesisTime;

        auto idx = std::clamp (voice.lastMark, oldest, newest);
        auto distance = [&] (std::int64_t i) { return std::abs ((double) marks[(size_t) (i & (numMarks - 1))].position - st); };
        // Walks from the mark used last to the nearest one. Ties move forward only, so the two
        // loops cannot undo each other.
        while (idx < newest && distance (idx + 1) <= distance (idx))
            ++idx;
        while (idx > oldest && distance (idx - 1) < distance (idx))
            --idx;

        const auto& mk = marks[(size_t) (idx & (numMarks - 1))];

        // The synthesis time has run past the newest mark, so the grain waits for a later call. It
        // counts as an underrun only if it would have reached samples that are due now.
        if (idx == newest && st > (double) mk.position + mk.period * 0.5 + 1.0)
        {
            if (st - std::max (16.0, (double) mk.period) < (double) endPosition)
                ++underruns;
            break;
        }

        const double X = std::clamp ((double) mk.period, (double) shortest, (double) longest);
        double S = 0.0, Y = X;
        if (mk.voiced)
        {
            const auto* f = frameCovering (mk.position);
            S = f != nullptr ? f->voiceShift[v] : 0.0;
            // Glides exponentially from the last grain's shift; the first voiced grain takes its
            // target at once. With 10 ms at 48 kHz and a period of 240 samples, a grain covers 1 -
            // exp (-0.5) = 39 % of the remaining way.
            if (voice.lastVoiced && params.glideMs > 0.5f)
                S = voice.shift + (S - voice.shift) * (1.0 - std::exp (-X / glideSamples));
            // The spacing of grains sets the output pitch: with a period of 200, +12 semitones
            // gives 100 and -12 gives 400.
            Y = X / std::exp2 (S / 12.0);
        }

        // Half the grain length. At zero shift it equals the spacing, so neighbouring windows add
        // up to 1.
        const int N = std::clamp ((int) std::ceil (params.keepInputGrain ? X : std::max (X, Y)), 16, maxHalf);
        // This grain starts after the samples due now, so it can wait.
        if (st - N >= (double) endPosition)
            break;

        double centre = st;
        // At the start of a voiced stretch the grain is put exactly on its mark, which lines the
        // output up with the delayed input.
        if (mk.voiced && ! voice.lastVoiced)
            centre = (double) mk.position;

        const float gain = mk.voiced ? 1.0f : params.unvoicedGain;
        const double centreFloor = std::floor (centre);
        const auto baseSlot = (std::int64_t) centreFloor;
        // A grain rarely falls on a whole sample, so its values are shared between two slots:
        // centre 1000.25 puts 0.75 in the slot and 0.25 in the next.
        const float frac = (float) (centre - centreFloor);

        for (int k = -N; k < N; ++k)
        {
            // floor (1024 |k| / N) in integers, so no rounding moves an entry across a step.
            const float w = grainWindow[(size_t) std::min (1024, (1024 * std::abs (k)) / N)];

            float x = 0.0f;
            if (resample)
            {
                // Reading the grain faster or slower moves the formants, while the spacing of
                // grains still sets the pitch.
                const double q = (double) mk.position + k * formantRatio;
                const double qf = std::floor (q);
                const auto qi = (std::int64_t) qf;
                if (qi + 1 <= newestInput)
                {
                    const float t = (float) (q - qf);
                    x = inputAt (qi) + (inputAt (qi + 1) - inputAt (qi)) * t;
                }
            }
            else
            {
                const auto q = mk.position + k;
                if (q <= newestInput)
                    x = inputAt (q);
            }

            // The gain goes into the signal but not the window sum, or the later division would
            // cancel it.
            const float weighted = w * x * gain;
            const auto slot = baseSlot + k;
            // Earlier slots have already been output and cleared. Writing there would leak into
            // the position that uses the slot one ring length later.
            if (slot >= voice.readPosition)
            {
                voice.output[(size_t) (slot & ringMask)] += (1.0f - frac) * weighted;
                voice.windowSum[(size_t) (slot & ringMask)] += (1.0f - frac) * w;
            }
            if (slot + 1 >= voice.readPosition)
            {
                voice.output[(size_t) ((slot + 1) & ringMask)] += frac * weighted;
                voice.windowSum[(size_t) ((slot + 1) & ringMask)] += frac * w;
            }
        }

        // Continues from the centre actually used, so a realignment at a voiced onset carries on.
        voice.synthesisTime = centre + Y;
        voice.shift = (float) S;
        voice.lastVoiced = mk.voiced;
        voice.lastMark = idx;
    }

    const auto outputStart = blockStart - latency;
    for (auto pos = voice.readPosition; pos < endPosition; ++pos)
    {
        const auto slot = (size_t) (pos & ringMask);
        const float sum = voice.windowSum[slot];
        if (sum < 0.3f)
            ++lowWindowSums;
        // Evens out the varying overlap of the grains. The floor of 0.3 lets sparse spots fade
        // instead of boosting them strongly.
        const float sample = voice.output[slot] / std::max (sum, 0.3f);
        // Grains add into the slots, so both must be zero before the ring comes round again.
        voice.output[slot] = 0.0f;
        voice.windowSum[slot] = 0.0f;

        const auto index = pos - outputStart;
        if (index >= 0 && index < n)
            out[index] = sample;
    }
    voice.readPosition = endPosition;
}

} // namespace ondrel
