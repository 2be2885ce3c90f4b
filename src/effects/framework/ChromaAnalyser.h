#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Turns the spectrum of the last N input samples into a 12-bin pitch-class profile
    (chroma) and a level, one frame per hop.

    Bins between 90 and 3200 Hz are mapped to the pitch class of their nearest
    semitone, weighted down the further they lie from it. The owning effect feeds
    samples with pushSample (which windows the ring, runs the FFT and analyses every
    hop), or fills magnitudes() itself and calls analyse().
*/
class ChromaAnalyser
{
public:
    /** Sizes the buffers for 48 kHz, N 8192 and hop 2048 until prepared. Allocates. */
    ChromaAnalyser();

    //==============================================================================
    /** Chooses N (1024 doubled while rate x window > N) and the hop, builds the window and bin tables, resets. Message thread; allocates. */
    void prepare (double sampleRate, double windowSeconds, double hopSeconds);

    /** Clears the ring, its position and count, the chroma and the level. Audio thread. */
    void reset() noexcept;

    /** Adds one input sample; every hop it transforms the last N samples and analyses them. Returns true when a new frame was analysed. Audio thread. */
    bool pushSample (float sample) noexcept;

    /** Folds magnitudes() into the chroma and the level. Audio thread. */
    void analyse() noexcept;

    //==============================================================================
    /** The last pitch-class profile: sums to 1, or all 0 for a silent frame. */
    const float* chroma() const noexcept     { return chromaValues; }

    /** sqrt of the energy of the mapped bins, divided by N, of the last frame. */
    float level() const noexcept             { return frameLevel; }

    /** Magnitudes of bins 0..N/2 that analyse() reads. */
    float* magnitudes() noexcept             { return mags.data(); }

    /** The FFT size N and the hop, in samples. */
    int fftSize() const noexcept             { return size; }
    int hopSize() const noexcept             { return hop; }

    /** Pitch class (0..11, or -1 when unused) and weight of bin i (0..N/2). */
    int binClass (int i) const noexcept      { return binClasses[(size_t) i]; }
    float binWeight (int i) const noexcept   { return binWeights[(size_t) i]; }

    /** Pitch class and weight that a frequency in Hz maps to (ignoring the 90..3200 Hz range). */
    static void classifyFrequency (double frequencyHz, int& pitchClass, float& weight) noexcept;

private:
    void allocate();

    float chromaValues[12] {};
    float frameLevel = 0.0f;

    double sampleRate = 48000.0;
    int size = 8192;
    int hop = 2048;
    int writePosition = 0;
    int sampleCount = 0;

    std::vector<float> ring, window, mags, binWeights;
    std::vector<juce::dsp::Complex<float>> frame, spectrum;
    std::vector<int> binClasses;
    std::unique_ptr<juce::dsp::FFT> fft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaAnalyser)
};

} // namespace ondrel
