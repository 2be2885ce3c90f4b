#pragma once

#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The tempo tracker of the Tempo Detector: note onsets from the rise of the
    log-magnitude spectrum (one frame per hop), about eleven seconds of onset strength
    in a 2048-frame ring, and every half second an autocorrelation of the detrended
    strength, spread over the following frames 48 lags at a time, whose best lag
    (weighted towards 120 BPM) gives an estimate. Five agreeing estimates lock it; a
    locked tempo follows close estimates slowly and jumps to a new median only when five
    recent ones agree on it.

    Everything is sized in prepare; process, the analysis and decide never allocate.
    Audio thread, except prepare.
*/
class TempoTracker
{
public:
    /** The spectrum of one frame: N windowed samples in, N / 2 magnitudes out. */
    struct Spectrum
    {
        virtual ~Spectrum() = default;
        virtual void spectrumOfFrame (const float* frame, float* magnitudes) noexcept = 0;
    };

    static constexpr int onsetRingSize = 2048;
    static constexpr int maxLags = 802;
    static constexpr int lagsPerStep = 48;
    static constexpr int maxCandidates = 8;
    static constexpr int maxRelock = 10;

    TempoTracker() noexcept;

    /** Sizes the frame and the rings for a rate (hop 256 and N 1024, or 512 and 2048 from
        88.2 kHz), then resets. Allocates. */
    void prepare (double sampleRate);
    /** Clears the rings, the statistics, the candidates and the lock. */
    void reset() noexcept;
    /** Feeds mono samples; lowBpm..highBpm bounds the lags, sensitivity (0..100) the onset
        test and the level gate. Needs prepare. */
    void process (const float* mono, int numSamples, float lowBpm, float highBpm, float sensitivity,
                  Spectrum& spectrum) noexcept;

    /** Orders and detrends the onset ring and starts the autocorrelation. */
    void beginAnalysis (float lowBpm, float highBpm) noexcept;
    /** Up to 48 lags of the autocorrelation; decides after the last. */
    void analysisStep() noexcept;
    /** Scores the lags, refines the best and takes its estimate. */
    void decide() noexcept;
    /** The end of decide: an estimate (BPM, within 75..170) with its confidence (before
        limiting to 1) updates the candidates, the lock and the results. */
    void takeEstimate (float estimateBpm, float confidence) noexcept;

    /** The mean square of the input above which the tracker listens, for a sensitivity. */
    static float gateFor (float sensitivity) noexcept;

    // Results, read by the effect after each block.
    float tempoOut() const noexcept { return tempo; }
    float confidenceOut() const noexcept { return confidence; }
    bool lockedOut() const noexcept { return lockedResult; }
    int onsetCount() const noexcept { return onsets; }

    // The analysis as it stands (for the editor's read-outs and for tests).
    double rate() const noexcept { return sampleRate; }
    int hop() const noexcept { return hopSize; }
    int frameSize() const noexcept { return n; }
    float fps() const noexcept { return framesPerSecond; }
    int lowBin() const noexcept { return firstBin; }
    int highBin() const noexcept { return lastBin; }
    int minLag() const noexcept { return lagMin; }
    int maxLag() const noexcept { return lagMax; }
    int maxLag2() const noexcept { return lagMax2; }
    bool isAnalysing() const noexcept { return analysing; }
    bool isLocked() const noexcept { return locked; }
    float lockedTempo() const noexcept { return lockTempo; }

private:
    void makeFrame (float sensitivity, float gate, Spectrum& spectrum) noexcept;

    double sampleRate = 48000.0;
    int hopSize = 256, n = 1024;
    float framesPerSecond = 187.5f;
    int firstBin = 1, lastBin = 128;

    std::vector<float> window, inputRing, frame, previousLogs, magnitudes, onsetRing, ordered, detrended;
    std::vector<float> autocorrelation, scores;
    int inputPos = 0, onsetPos = 0;
    int hopCounter = 0, analysisCounter = 0;
    bool analysing = false;
    int currentLag = 0, lagMin = 8, lagMax = 100, lagMax2 = 400;
    double energy = 0.0;

    float candidates[maxCandidates] = {};
    int candidateCount = 0;
    bool locked = false;
    float lockTempo = 0.0f;
    float relock[maxRelock] = {};
    int relockCount = 0;

    float onsetMean = 0.0f, onsetVariance = 0.0f, power = 0.0f;
    int refractory = 0;

    float tempo = 0.0f, confidence = 0.0f;
    bool lockedResult = false;
    int onsets = 0;
};

} // namespace ondrel
