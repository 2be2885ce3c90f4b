#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/ChordDetector.h"
#include "effects/framework/ChromaAnalyser.h"
#include "effects/framework/KeyDetector.h"
#include "effects/framework/PitchClassSets.h"
#include "effects/framework/PitchCorrectorEffect.h"
#include "effects/framework/PitchShifter.h"

#include <array>
#include <atomic>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The pitch corrector (type 56): pulls every detected pitch of a monophonic voice toward
    the nearest allowed note of a key and scale (set by hand or detected), optionally the
    notes of a chord followed on the key (side-chain) input, which is analysed but never
    heard. "Natural" corrects partly and smoothly, "Hard Tune" at once and completely,
    "Robot" holds every voiced sound on the key's root. The dry signal is delayed by the
    shifter's latency, which "Latency" shortens by raising the lowest detectable pitch.

    Meter values, written at every analysis frame: detected note, target note, deviation
    in cents, 1 while voiced. Status and meters are relaxed atomics for the editor.
*/
class PitchCorrector final : public BuiltInInsertEffect<EffectTypeId::pitchCorrector, PitchCorrectorEffect>,
                             public PitchFrameHandler
{
public:
    enum Param
    {
        key, scale, style, retune, amount, formant, range, mix, latency, snapTo, keyMode, chordResp, keySource,
        numParameters
    };

    enum Style { natural, hardTune, robotStyle };
    enum Snap { snapScale, snapChord, snapBoth };

    PitchCorrector();
    ~PitchCorrector() override;

    /** Sizes the shifter, the chroma analyser and its transform for the rate, takes the
        range and resets. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;
    /** Audio thread. */
    void reset() noexcept override;
    /** Without a key input. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    /** The shifter's delay for the current "Latency" and "Range" at the prepared rate. Any thread. */
    int latencySamples() const override;
    int keyParamIndex() const override { return keySource; }
    /** In place; the key (a null right side means a mono key) feeds the chord and key
        analysis only. Audio thread. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    PitchCorrectorStatus status() const override;

    /** The shifter's range index of a "Latency" and a "Range" value: Low 3, Ultra Low 4,
        else the range (0..2). */
    static int rangeIndexFor (float latencyValue, float rangeValue) noexcept;

    /** The correction of one analysis frame: returns the shift in semitones for a voiced
        frame with pitch `note` (MIDI note number) and its confidence, 0 for an unvoiced one.
        Uses the values the current block read. Audio thread. */
    float onPitchFrame (bool voiced, float confidence, float note) noexcept;

    /** The tracker's frame handler: sets the frame's shift from onPitchFrame. Audio thread. */
    void handlePitchFrame (PitchFrame& frame) noexcept override;

    /** The nearest allowed note to x among floor (x) - 3 .. ceil (x) + 3: cost |note - x|,
        0.7 less for a preferred pitch class; the lower note on equal cost; x rounded when no
        candidate is allowed. */
    static float snapToAllowedNote (float x, const PitchClassSet& allowed, const PitchClassSet* preferred = nullptr) noexcept;

    /** Reads the parameters as a block does (for tests that call onPitchFrame directly). */
    void readBlockValues() noexcept;

    /** The analysers, for tests. */
    ChordDetector& chordDetector() noexcept  { return chords; }
    KeyDetector& keyDetector() noexcept      { return keys; }
    int chordHoldFrames() const noexcept     { return holdFrames; }
    int rangeInUse() const noexcept          { return rangeIndex; }
    float smoothedShift() const noexcept     { return smoothed; }

private:
    void analyseKey (const float* keyLeft, const float* keyRight, int numSamples) noexcept;

    PitchShifter shifter;
    PitchVoiceParams settings;
    PitchCorrectorState mixStage;
    ChromaAnalyser chroma;
    ChordDetector chords;
    KeyDetector keys;
    std::array<float, 256> keyChunk {};

    double rate = 48000.0;
    int rangeIndex = 1;

    // Read once per block.
    int manualKey = 0;
    int scaleIndex = 0;
    int styleIndex = natural;
    int snapMode = snapBoth;
    int holdFrames = 6;
    bool automaticKey = false;
    float amountShare = 1.0f;
    float retuneCoef = 1.0f;

    int chunkCounter = 0;
    float smoothed = 0.0f;

    std::atomic<int> publishedChordRoot { -1 };
    std::atomic<int> publishedChordType { 0 };
    std::atomic<int> publishedKey { -1 };
    std::atomic<bool> publishedMinor { false };
    std::atomic<bool> publishedAutomatic { false };
    std::atomic<bool> publishedKeyInput { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchCorrector)
};

/** A new Pitch Corrector with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makePitchCorrector();

} // namespace ondrel
