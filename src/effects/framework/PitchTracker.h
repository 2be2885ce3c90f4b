#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One analysis frame of the pitch tracker. */
struct PitchFrame
{
    std::int64_t number = -1;   // frame number (sample counter / hop); -1 = empty slot
    float period = 0.0f;        // period in samples
    float confidence = 0.0f;    // 1 - the detector's minimum
    float note = 0.0f;          // detected note as a fractional MIDI note (69 = 440 Hz)
    float rms = 0.0f;           // RMS level of the frame
    bool voiced = false;
    float voiceShift[4] {};     // pitch shift of each voice in semitones, set by the owner
};

/** A pitch mark on the full-rate input: one per period. */
struct PitchMark
{
    std::int64_t position = 0;  // in input samples
    float period = 0.0f;        // distance to the previous mark, in samples
    bool voiced = false;
};

/** The voice settings an owner hands to every analysis call (shared by all voices). */
struct PitchVoiceParams
{
    float levelGateDb = -50.0f;      // frames quieter than this are unvoiced
    float formantSemitones = 0.0f;   // grains are resampled by 2^(formant / 12)
    float glideMs = 0.0f;            // shift glide between voiced grains
    float unvoicedGain = 1.0f;       // gain of grains taken at unvoiced marks
    bool keepInputGrain = false;     // grain length = input period (else the longer of input and output periods)
};

/** What an owner does with every analysed frame: usually set the frame's voice shifts. */
class PitchFrameHandler
{
public:
    virtual ~PitchFrameHandler() = default;

    /** Called once per analysis frame, on the audio thread, inside the analysis call. */
    virtual void handlePitchFrame (PitchFrame& frame) noexcept = 0;
};

//==============================================================================
/**
    Follows the pitch of a mono signal and resynthesises up to four pitch-shifted
    voices of it.

    A difference-function period detector runs on a copy decimated to about 12 kHz,
    one frame per hop, with octave guards, a median and a short hold; pitch marks are
    placed one period apart on the full-rate signal, and each voice is rebuilt by
    pitch-synchronous overlap-add of windowed grains, delayed by latencySamples().
*/
class PitchTracker
{
public:
    PitchTracker();

    //==============================================================================
    /** Sizes every ring for the rate, builds the grain window, then setRange (1). Message thread; allocates. */
    void prepare (double sampleRate);

    /** Picks the detection range (0..4: lowest pitch 65, 90, 140, 200, 280 Hz), derives the sizes and resets. Audio thread; no allocation. */
    void setRange (int rangeIndex) noexcept;

    /** Clears the rings, frames, marks, voices, filters and detector state. Audio thread. */
    void reset() noexcept;

    /** Analyses n samples and renders voice 0 into out; each voiced frame's voice-0 shift is c x (s + 48 - note) + (1 - c) x s. Audio thread. */
    void analyseForVoiceChanger (const float* mono, int n, float* out, const PitchVoiceParams& params,
                                 float shiftSemitones, float flatten) noexcept;

    /** Analyses n samples and renders voice 0 into out; the owner sets each frame's voice-0 shift. Audio thread. */
    void analyseForPitchCorrector (const float* mono, int n, float* out, const PitchVoiceParams& params,
                                   PitchFrameHandler& owner) noexcept;

    /** Analyses n samples and renders voices 0..numVoices-1 (at most 4) into outs; the owner sets the shifts. Audio thread. */
    void analyseForHarmonizer (const float* mono, int n, float* const* outs, int numVoices,
                               const PitchVoiceParams& params, PitchFrameHandler& owner) noexcept;

    //==============================================================================
    /** Delay of the resynthesised voices behind the input, in samples. */
    int latencySamples() const noexcept         { return latency; }

    /** The delay that range `rangeIndex` (clamped to 0..4) gives at `sampleRate`: three periods
        of its lowest pitch, less a fifth, plus 32 samples. Any thread. */
    static int latencyFor (double sampleRate, int rangeIndex) noexcept;

    /** Ratio of the sample rate to the detector's analysis rate (about 12 kHz). */
    int decimationFactor() const noexcept       { return decimation; }

    /** Input samples between analysis frames. */
    int hopSize() const noexcept                { return hop; }

    /** The detection range in use (0..4). */
    int rangeIndex() const noexcept             { return range; }

    /** Longest, shortest and fallback periods, in samples at the full rate. */
    int longestPeriod() const noexcept          { return longest; }
    int shortestPeriod() const noexcept         { return shortest; }
    int defaultPeriod() const noexcept          { return defaultPer; }

    /** Lags searched by the detector, in analysis samples (also its difference window). */
    int lagCount() const noexcept               { return lags; }

    /** Distance from a frame's analysis window centre to the sample that ends it, in samples. */
    int frameCentreOffset() const noexcept      { return centreOffset; }

    /** Lengths of the full-rate input ring and of each voice's output rings, in samples. */
    int inputRingLength() const noexcept        { return ringLength; }
    int voiceRingLength() const noexcept        { return voiceRingLen; }

    /** Input samples taken since the last reset. */
    std::int64_t sampleCount() const noexcept   { return counter; }

    /** Frame `number` when it is still held, else nullptr. */
    const PitchFrame* frame (std::int64_t number) const noexcept;

    /** Number of the newest frame (sample count / hop). */
    std::int64_t latestFrameNumber() const noexcept { return counter / hop; }

    /** Marks placed since the last reset (the first is at position 0), and mark i when still held. */
    std::int64_t markCount() const noexcept     { return marksPlaced; }
    const PitchMark* mark (std::int64_t index) const noexcept;

    /** Output samples whose window sum was below 0.3, and voice underruns, since prepare. */
    std::int64_t lowWindowSumCount() const noexcept { return lowWindowSums; }
    std::int64_t underrunCount() const noexcept     { return underruns; }

    /** Turns on the check at the octave below for frames with a weak minimum. */
    void setPreferLowerOctave (bool shouldPrefer) noexcept { preferLowerOctave = shouldPrefer; }

private:
    enum class Variant { voiceChanger, pitchCorrector, harmonizer };

    struct Voice
    {
        std::vector<float> output, windowSum;
        double synthesisTime = 0.0;
        std::int64_t lastMark = 0;
        std::int64_t readPosition = 0;
        float shift = 0.0f;
        bool lastVoiced = false;
        bool active = false;
    };

    struct DoubleBiquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double process (double x) noexcept;
    };

    void analyse (const float* mono, int n, float* const* outs, int numVoices, const PitchVoiceParams& params,
                  Variant variant, PitchFrameHandler* owner, float shift, float flatten) noexcept;
    void analyseFrame (const PitchVoiceParams& params) noexcept;
    bool detectPeriod (PitchFrame& f, float& period, float& confidence) noexcept;
    float refineAtFullRate (float period) const noexcept;
    void finishVoiced (PitchFrame& f, float period, float confidence) noexcept;
    void finishWithoutPitch (PitchFrame& f) noexcept;
    void finishUnvoiced (PitchFrame& f) noexcept;
    void placeMarks() noexcept;
    void renderVoice (int v, std::int64_t blockStart, float* out, int n, const PitchVoiceParams& params) noexcept;
    void designAntiAlias() noexcept;

    float inputAt (std::int64_t position) const noexcept;
    PitchFrame* frameCovering (std::int64_t position) noexcept;

    // Sizes
    double sampleRate = 48000.0;
    double analysisRate = 12000.0;
    int decimation = 4;
    int hop = 130;
    int range = 1;
    int ringLength = 16384;
    int longest = 534, shortest = 48, defaultPer = 288, latency = 1528, lags = 136, centreOffset = 544;
    int voiceRingLen = 16384;
    bool preferLowerOctave = false;

    // Input
    std::vector<float> ring;
    std::int64_t counter = 0;
    std::vector<float> decimated;
    int decimatedWrite = 0;
    int decimatedValid = 0;
    DoubleBiquad antiAlias[2];
    float levelGateDb = -50.0f;

    // Frames and detector state
    std::vector<PitchFrame> frames;
    std::vector<float> windowCopy, diff, cmnd;
    std::vector<float> markRegion;  // input around a mark's candidate positions, for the refinement
    bool prevVoiced = false;
    float prevPeriod = 0.0f, prevNote = 0.0f;
    int holdFrames = 0;
    int unvoicedRun = 0;
    int octaveHoldRun = 0;
    int octaveGuardRun = 0;
    bool hasReference = false;
    float referenceNote = 0.0f;
    float medianHistory[5] {};
    int medianCount = 0, medianNext = 0;

    // Marks
    std::vector<PitchMark> marks;
    std::int64_t marksPlaced = 0;

    // Synthesis
    Voice voices[4];
    std::vector<float> grainWindow;
    std::int64_t lowWindowSums = 0, underruns = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchTracker)
};

} // namespace ondrel
