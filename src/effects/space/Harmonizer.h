#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/ChordDetector.h"
#include "effects/framework/ChromaAnalyser.h"
#include "effects/framework/KeyDetector.h"
#include "effects/framework/PitchTracker.h"
#include "effects/space/HarmonizerEffect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The harmonizer (type 17, "Harmonizer"): up to four harmony voices from one sung
    voice. The pitch tracker follows the input; each analysis hop settles a held note
    (with hysteresis), works out every voice's target note from the scale, the detected
    chord or a fixed interval, and hands the tracker the shift that resynthesises the
    voice there. The key is set by hand or detected from the sung notes and the key
    input's chroma, which also feeds chord detection. The dry path is delayed by the
    tracker's latency, so dry and voices stay aligned.

    Threads: prepare on the message thread (allocates); process, processWithKey and reset
    on the audio thread; getStatus on the message thread, from relaxed atomics.
*/
class Harmonizer final : public BuiltInInsertEffect<EffectTypeId::harmonizer, HarmonizerEffect>,
                         public PitchFrameHandler
{
public:
    enum Param
    {
        range, gate, keyMode, key, scale, mode, chordResp, voices,
        v1Interval, v1Level, v1Pan, v2Interval, v2Level, v2Pan,
        v3Interval, v3Level, v3Pan, v4Interval, v4Level, v4Pan,
        pitchLock, glide, humanize, formant, consonants, dry, harmony, keySource,
        v1Mute, v2Mute, v3Mute, v4Mute, v1Solo, v2Solo, v3Solo, v4Solo,
        numHarmonizerParams
    };

    enum HarmonyMode { scaleMode, chordMode, fixedMode };

    static constexpr int numVoices = 4;
    static constexpr int chunkSize = 512;   ///< samples analysed and mixed at a time

    Harmonizer();

    /** Sizes the tracker, the chroma analyser, the rings and the work buffers for the
        rate, takes the range and resets. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the tracker, detectors, rings and note tracking. Audio thread. */
    void reset() noexcept override;

    /** Without a key input. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** Stereo in place; the key (a null right side means a mono key) feeds the chroma, the
        chord and the key detection. Audio thread. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    /** The tracker's delay for the current "Range" at the prepared rate, in samples. */
    int latencySamples() const override;

    int keyParamIndex() const override { return keySource; }
    bool hasGrMeter() const override { return false; }

    HarmonizerStatus getStatus() const override;

    /** Note tracking, once per analysis hop of the tracker: holds a note, picks every
        voice's target and writes its shift into the frame. Audio thread. */
    void handlePitchFrame (PitchFrame& frame) noexcept override;

    //==============================================================================
    /** Sizes, for tests and the editor: dry and voice ring lengths, chroma frame and hop. */
    int dryRingLength() const noexcept     { return (int) dryLeft.size(); }
    int voiceRingLength() const noexcept   { return (int) voiceRings[0].size(); }
    int chromaFrameSize() const noexcept   { return chroma.fftSize(); }
    int chromaHopSize() const noexcept     { return chroma.hopSize(); }

    /** Whether the last block's key input was usable (given and finite). Audio thread. */
    bool keyInputUsed() const noexcept     { return keyUsed; }

private:
    void readDerivedValues() noexcept;
    void clearRings() noexcept;
    void analyseChromaFrame() noexcept;
    void mixChunk (float* left, float* right, int n, float dryGain) noexcept;

    PitchTracker tracker;
    ChromaAnalyser chroma;
    ChordDetector chords;
    KeyDetector keys;

    std::vector<float> monoWork, keyWork;
    std::vector<float> voiceWork[numVoices];

    std::vector<float> dryLeft, dryRight;
    std::uint64_t dryWrite = 0;
    std::uint64_t dryMask = 0;

    std::vector<float> voiceRings[numVoices];
    std::uint64_t voiceWrite = 0;
    std::uint64_t voiceMask = 0;

    struct Voice
    {
        float smoothedGain = 0.0f;
        float smoothedDelay = 0.0f;   // humanize delay, samples
        double phase = 0.0;           // humanize phase, 0..1
        float targetGain = 0.0f, targetDelay = 0.0f;
        float leftWeight = 0.7071068f, rightWeight = 0.7071068f;
    };
    Voice voiceState[numVoices];

    // Derived from the parameters at the top of every block.
    int rangeIndex = 1;
    int voiceCount = 2;
    int harmonyMode = scaleMode;
    bool keyAuto = true;
    int manualKey = 0;
    int manualScale = 0;
    int confirmationFrames = 6;
    int intervals[numVoices] { 2, 4, -3, 7 };
    float pitchLockAmount = 0.3f;
    float humanizeAmount = 0.35f;

    // Note tracking.
    int heldNote = -1;
    int candidateNote = -1;
    int candidateCount = 0;
    int unvoicedHops = 0;

    int keyFrameCounter = 0;
    bool keyUsed = false;

    // Readings for getStatus, written by the audio thread.
    std::atomic<bool> lastVoiced { false };
    std::atomic<float> lastPitch { 0.0f };
    std::atomic<int> shownNote { -1 };
    std::atomic<int> keyInUse { -1 };
    std::atomic<bool> keyIsMinor { false };
    std::atomic<bool> keyFromDetection { false };
    std::atomic<float> keyConfidence { 0.0f };
    std::atomic<int> chordRoot { -1 };
    std::atomic<int> chordType { 0 };
    std::atomic<int> voiceNotes[numVoices];
    std::atomic<float> chromaValues[12];
    std::atomic<int> latencyInUse { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Harmonizer)
};

/** A new Harmonizer at its defaults. */
std::unique_ptr<InsertEffect> makeHarmonizer();

} // namespace ondrel
