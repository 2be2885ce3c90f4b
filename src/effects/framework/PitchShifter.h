#pragma once

#include "effects/framework/BandPassBiquad.h"
#include "effects/framework/Biquad.h"
#include "effects/framework/PitchTracker.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/** What the Voice Changer hands the shifter each block, and the running state the shifter keeps for it. */
struct VoiceChangerState
{
    // Set by the effect before each call.
    float shiftSemitones = 0.0f;  // s: shift of the voice, in semitones
    float flatten = 0.0f;         // c: 1 holds the voice on MIDI note 48 + s
    float mix = 1.0f;             // target wet share 0..1
    float outputGain = 1.0f;      // target output gain, linear
    float envelopeCoef = 0.01f;   // one-pole coefficient of the dry-level follower
    float noiseAmount = 0.0f;     // a: share of band-passed noise shaped by the dry level
    int characterMode = 0;        // 0 clean, 1 soft clip, 2 through `character` then soft clip
    BandPassBiquad noiseFilter;   // band-pass of the noise, designed by the effect
    Biquad character[2];          // the two filters of character mode 2, designed by the effect

    // Kept by the shifter.
    float smoothedMix = 1.0f;
    float smoothedGain = 1.0f;
    float envelope = 0.0f;
    std::uint32_t noiseState = 12345;
    bool primed = false;          // false: the smoothers start at their targets
};

/** What the Pitch Corrector hands the shifter each block, and its smoother. */
struct PitchCorrectorState
{
    float mix = 1.0f;             // target wet share 0..1
    float smoothedMix = 1.0f;
    bool primed = false;
};

//==============================================================================
/**
    One pitch-shifted voice mixed back into a stereo signal, for the Voice Changer and
    the Pitch Corrector: folds the input to mono, runs the PitchTracker in chunks of
    256 samples, delays the dry signal by the tracker's latency and mixes the shifted
    voice into both channels.
*/
class PitchShifter
{
public:
    PitchShifter();

    //==============================================================================
    /** Sizes the tracker and the dry delay for the rate. Message thread; allocates. */
    void prepare (double sampleRate);

    /** Clears the tracker and the dry delay. Audio thread. */
    void reset() noexcept;

    /** Picks the tracker's detection range (0..4); resets the tracker. Audio thread. */
    void setRange (int rangeIndex) noexcept     { tracker.setRange (rangeIndex); }

    /** Shifts left and right in place as the Voice Changer does. Audio thread. */
    void processVoiceChanger (float* left, float* right, int n, const PitchVoiceParams& params,
                              VoiceChangerState& state) noexcept;

    /** Shifts left and right in place as the Pitch Corrector does; `owner` sets each frame's shift. Audio thread. */
    void processPitchCorrector (float* left, float* right, int n, const PitchVoiceParams& params,
                                PitchFrameHandler& owner, PitchCorrectorState& state) noexcept;

    //==============================================================================
    /** Delay of the output behind the input, in samples (the tracker's latency). */
    int latencySamples() const noexcept         { return tracker.latencySamples(); }

    /** Length of each dry delay ring, in samples. */
    int dryRingLength() const noexcept          { return (int) dryLeft.size(); }

    /** The tracker inside. */
    PitchTracker& pitchTracker() noexcept       { return tracker; }
    const PitchTracker& pitchTracker() const noexcept { return tracker; }

private:
    static constexpr int chunkSize = 256;

    void delayDry (const float* left, const float* right, float* dryL, float* dryR, int n) noexcept;

    double sampleRate = 48000.0;
    PitchTracker tracker;
    std::vector<float> dryLeft, dryRight;
    std::int64_t dryWrite = 0;
    std::array<float, chunkSize> monoBuffer {}, voiceBuffer {}, dryBufferL {}, dryBufferR {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifter)
};

} // namespace ondrel
