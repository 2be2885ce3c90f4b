#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Voice denoise (type 30): removes steady background noise from a voice by short-time
    spectral gain. The noise spectrum is tracked all the time, or learned on request from
    two seconds of noise; a Wiener-style gain per bin with a floor is smoothed across
    frequency and time, and the signal is rebuilt by overlap-add of square-root Hann frames
    at 75 % overlap. The output is the input delayed by the frame size N. Both channels share
    one complex transform each way (left real, right imaginary): their power is read from
    the two halves of its spectrum, and the real gains, the same on both channels and
    symmetric in frequency, keep them apart in the inverse.

    The base size M is 512 below 70 kHz, 1024 below 180 kHz and 2048 above; "Latency" picks
    N = M, M / 2 or M / 4. All three transforms, windows and buffers are made in prepare,
    so a latency switch on the audio thread only selects among them.

    The learned noise profile travels as 258 extra values: a "present" flag, then 257
    points, the noise power per 93.75 Hz step from 0 to 24 kHz divided by N (so the same
    profile fits every frame size and rate). Restored values gather on the message thread
    and are handed over whole, through a sequence-checked staging copy, when the last point
    arrives; the audio thread takes them at its next block. A profile the audio thread
    learns is published the same way for extraValue. Neither side ever waits.

    meterValues[0] is the smoothed mean gain between 100 Hz and 10 kHz in dB (0 or below).
*/
class VoiceDenoise final : public BuiltInInsertEffect<EffectTypeId::voiceDenoise>
{
public:
    enum Param
    {
        amount, range, attack, release, learn, latency,
        numParameters
    };

    static constexpr int profilePoints = 257;
    static constexpr int extraValueCount = profilePoints + 1;
    static constexpr double profileStepHz = 93.75;

    VoiceDenoise();
    ~VoiceDenoise() override;

    /** Chooses the base size for the rate and, when it changed, makes the transforms,
        windows and buffers; then forgets the noise estimate (a stored profile is applied
        again at the next block) and applies the "Latency" choice. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the frames, the smoothed gains and a learning run; the noise estimate and
        the profile stay. Audio thread. */
    void reset() noexcept override;

    /** In place, delayed by N. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** N: the frame size of the current "Latency" choice. Any thread. */
    int latencySamples() const override { return publishedLatency.load (std::memory_order_relaxed); }

    int numExtraValues() const override { return extraValueCount; }

    /** 0: 1.0 while a profile is present, else 0.0; 1..257: the profile points. Message thread. */
    double extraValue (int i) const override;

    /** Restores in index order: 0 the flag, 1..257 the points; the last point hands the set
        over to the audio thread. Message thread. */
    void setExtraValue (int i, double v) override;

    float grMeterRangeDb() const override { return 40.0f; }

    //==============================================================================
    // Readings of the audio thread's state, for tests.

    int baseSize() const noexcept               { return baseN; }
    int frameSize() const noexcept              { return frameN; }
    int hopSize() const noexcept                { return hop; }
    int learningFramesLeft() const noexcept     { return learnFramesLeft; }
    int learnedFrameCount() const noexcept      { return learnFrames; }
    bool hasNoiseEstimate() const noexcept      { return noiseInitialised; }
    bool noiseFromProfile() const noexcept      { return noiseFromLearned; }
    bool profileIsPresent() const noexcept      { return profilePresent; }
    float noiseEstimate (int bin) const noexcept { return noise[(size_t) bin]; }
    float smoothedGain (int bin) const noexcept { return smoothedGains[(size_t) bin]; }

    /** The over-subtraction factor the next frame uses at the current "Amount". */
    float overSubtraction() const noexcept;

    /** The stored form of noise powers per bin of frame size n at rate fs (n / 2 + 1 bins in,
        257 points out), and back. Any thread. */
    static void binsToProfile (const float* bins, int n, double fs, float* points) noexcept;
    static void profileToBins (const float* points, int n, double fs, float* bins) noexcept;

private:
    /** 258 values one thread writes and another reads without a lock: the writer makes
        the sequence odd while it writes; a read that saw it odd or changed is not valid. */
    struct SequencedValues
    {
        SequencedValues() noexcept;

        void write (const float* source) noexcept;                          // one writer only
        bool tryRead (float* dest, std::uint32_t& sequenceRead) const noexcept;
        float read (int i) const noexcept;                                  // retries until valid
        std::uint32_t sequenceNow() const noexcept { return sequence.load (std::memory_order_acquire); }

        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<float> values[extraValueCount];
    };

    struct FrameSize
    {
        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> window;
    };

    struct Channel
    {
        std::vector<float> input, output, overlap;
    };

    void allocate();
    void selectFrameSize (int index) noexcept;
    void takeStagedProfile() noexcept;
    void applyProfile() noexcept;
    void startLearning() noexcept;
    void publishProfile() noexcept;
    void processFrame() noexcept;
    void computeGains (float share, float floorGain, float powerFloor) noexcept;
    void smoothGains (float attackCoef, float releaseCoef) noexcept;
    void updateMeter() noexcept;
    void resynthesise() noexcept;

    double rate = 48000.0;
    bool prepared = false;
    int baseN = 0;
    int latencyIndex = -1;
    int frameN = 512, hop = 128, bins = 257;
    int writePosition = 384;

    FrameSize sizes[3];
    const FrameSize* current = nullptr;
    Channel channels[2];
    // Both channels in one transform: left in the real part, right in the imaginary part.
    std::vector<juce::dsp::Complex<float>> frameTime, frameSpectrum;

    std::vector<float> power, smoothedPower, noise, prior, gains, smoothedGains;
    std::vector<double> learnSum;
    int learnFramesLeft = 0;
    int learnFrames = 0;

    bool noiseInitialised = false;
    bool noiseFromLearned = false;
    bool smoothedPowerInitialised = false;
    bool profilePresent = false;
    bool applyPending = false;
    bool learnFinished = false;

    std::array<float, profilePoints> profile {};     // the audio thread's stored form
    std::array<float, profilePoints> profileWork {}; // a conversion on a latency switch
    float meterDb = 0.0f;
    float previousLearn = 0.0f;

    std::atomic<int> publishedLatency { 512 };

    // Restores: the message thread gathers values here, stages the whole set, and the audio
    // thread marks the staging sequence it took.
    std::array<float, extraValueCount> incoming {};
    SequencedValues staged;
    std::atomic<std::uint32_t> stagedTaken { 0 };
    SequencedValues published;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceDenoise)
};

/** A new Voice Denoise with its parameters at their defaults and no profile. */
std::unique_ptr<InsertEffect> makeVoiceDenoise();

} // namespace ondrel
