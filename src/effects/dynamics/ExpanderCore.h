#pragma once

#include "effects/dynamics/LookaheadRing.h"
#include "effects/dynamics/KeyInput.h"

#include <vector>

namespace ondrel
{

//==============================================================================
/** The settings of one expander block, in the units of the Expander's parameters. */
struct ExpanderSettings
{
    float thresholdDb = -45.0f;
    float ratio = 3.0f;              ///< 1 = no expansion; dB of reduction per dB below is ratio - 1
    float rangeDb = 40.0f;           ///< the deepest reduction; 0 = none
    float kneeDb = 6.0f;
    float attackMs = 1.0f;
    float holdMs = 30.0f;
    float releaseMs = 150.0f;
    float lookaheadMs = 1.0f;
    bool rms = true;                 ///< RMS (10 ms) detection, else peak (5 ms decay)
    float linkPercent = 100.0f;
    float mixPercent = 100.0f;
    float keyHighPassHz = 20.0f;     ///< at or below 20.5 Hz: off
    float keyLowPassHz = 20000.0f;   ///< at or above 19950 Hz: off
    bool keyListen = false;          ///< output the filtered key instead of the audio
    bool keepLookahead = false;      ///< keep the look-ahead while the mixer is in live mode
};

//==============================================================================
/**
    The downward expander's processing, apart from any parameter table, so that a host
    effect (the Expander insert, the Channel Strip effect) can run it on its own buffers
    with a settings record of its own making.

    Below the threshold the level falls by (ratio - 1) dB per dB, down to the "Range" floor,
    with a soft knee; each side's gain opens with the attack, stays open for the hold time
    after the key falls and then closes with the release. The audio is delayed by the
    look-ahead; the key (each channel separately, the own input where a key channel is
    absent) passes the key filters first. Linking pulls each side's level towards the
    louder one.

    prepare allocates (message thread); everything else runs on the audio thread and never
    allocates. Unprepared, process leaves the audio untouched.
*/
class ExpanderCore
{
public:
    /** Sizes the look-ahead rings for 10 ms (and 8 samples) at the rate, then resets. */
    void prepare (double sampleRate);

    /** Clears the rings, the key filters and the detectors; the gains start open. */
    void reset() noexcept;

    /** Processes one block in place with the key (null key channels: the own input).
        Returns the smallest gain of the block (1 when nothing was processed). */
    float process (const ExpanderSettings& s, float* left, float* right, const float* keyLeft,
                   const float* keyRight, int numSamples) noexcept;

    /** The look-ahead in samples for these settings: 0 unprepared or in live mode unless
        the settings keep it; else the look-ahead time, at most ring length - 3. Any thread. */
    int lookaheadSamples (const ExpanderSettings& s) const noexcept;

    /** The gain in dB that the static curve gives a level (dB) for these settings, before
        the "Range" floor. */
    static float curveGainDb (const ExpanderSettings& s, float levelDb) noexcept;

    /** The look-ahead rings' length in samples (0 until prepared). */
    int ringLength() const noexcept { return ring.length(); }

    double sampleRate() const noexcept { return rate; }

    /** The smoothed gain of one side (0 left, 1 right). */
    float smoothedGain (int side) const noexcept { return gain[side & 1]; }

private:
    struct Block;

    /** The gains (each side's, in target, which starts at 1) that the detectors ask for
        below the curve's top, with the link; kept out of the sample loop, which needs it
        only while closing. */
    static void closingTargets (const Block& b, const float* detectors, bool rms, float* target) noexcept;
    template <bool filtered, bool listening, bool rmsDetector>
    float run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
               int numSamples) noexcept;

    double rate = 48000.0;
    dynamics::StereoLookaheadRing ring;
    int writePos = 0;
    KeyFilters keyFilters;
    float detector[2] {};
    float gain[2] { 1.0f, 1.0f };
    int holdCounter[2] {};
};

} // namespace ondrel
